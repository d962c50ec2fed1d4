#pragma once
// The network transport: an IPv4 TCP client connection as a byte stream,
// optionally spoken over TLS. Every wait is bounded by the stream's
// time-outs, and a peer that stops answering is an error, never the end of
// the data.
//
// Threads: one thread uses a stream at a time; calls block that thread,
// which the wait check keeps alive (a GUI thread pumps its window there).

#include "foundation/MString.h"
#include "streams/MStream.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vellisant::platform {
class tcp_socket;
class tls_client;
struct wait_bounds;
}  // namespace vellisant::platform

// One end point of a connection.
class MNetEntity {
 public:
  // Looks the name up (IPv4); throws code 512 "Could not resolve network
  // name "{0}"." when it does not resolve, and before any lookup when it is
  // no host name at all (blanks, controls, empty labels). With bounds (a
  // stream's) the lookup waits as the stream's waits do, and throws as
  // they do when they stop it.
  void Resolve(const MString& name, const vellisant::platform::wait_bounds* bounds = nullptr);
  // A numeric address (network byte order). The name is left empty: nothing
  // reads it, and a reverse lookup could stall.
  void SetAddress(uint32_t address);
  // This computer's host name, then Resolve of it.
  void ResolveLocalHost();

  // "a.b.c.d" of the address, first octet first.
  MString GetAddressText() const;

  uint32_t valid = 0;
  MString name;
  uint32_t address = 0;  // network byte order
};

class MSocketStream : public MStream, public MNetEntity {
 public:
  static constexpr int32_t kDefaultConnectTimeoutMs = 10000;
  static constexpr int32_t kDefaultReadTimeoutMs = 30000;

  MSocketStream();
  ~MSocketStream() override;
  MSocketStream(const MSocketStream&) = delete;
  MSocketStream& operator=(const MSocketStream&) = delete;

  // Keeps receiving until count bytes have arrived or the connection ends:
  // a short count, then -1. Throws code 512 when the peer is silent longer
  // than the read time-out.
  int32_t Read(uint8_t* buffer, int32_t count) override;
  // Sends all bytes or throws code 512.
  void Write(const uint8_t* data, int32_t count) override;

  // A fresh socket, closing the one held before.
  void InitSocket();
  void CloseSocket();
  // Throws code 512 "The network socket stream has not been initialized."
  // without a socket.
  void CheckOpen() const;
  bool HasSocket() const;

  // Connect and read time-outs in milliseconds (negative: no limit). The
  // read time-out bounds every wait of a send or receive.
  void SetTimeouts(int32_t connectTimeoutMs, int32_t readTimeoutMs);
  int32_t GetConnectTimeout() const { return connectTimeoutMs_; }
  int32_t GetReadTimeout() const { return readTimeoutMs_; }

  // The whole exchange from now on ends within totalMs (negative: no end):
  // every later wait, a connection's and a handshake's too, then throws
  // code 512 "The exchange with the network peer took too long.".
  void SetExchangeDeadline(int32_t totalMs);
  // Runs at least every 50 ms while the stream waits for the network, on
  // the waiting thread. False, or an exception, ends the exchange at once:
  // the wait throws "Processing has been cancelled." (code 0).
  void SetWaitCheck(std::function<bool()> check);
  // Throws what ends a wait that the deadline (ETIME) or the check
  // (ECANCELED) stopped; any other error returns.
  static void ThrowIfStopped(int error);

  // Speaks TLS over the connected socket from now on, with the server's
  // certificate checked for host (caFile empty: the system's store). Throws
  // code 512 and closes the socket when the session cannot be set up.
  void StartSecureSession(const MString& host, const MString& caFile);
  bool IsSecure() const;
  // Whether a secure connection ended without the closing alert: the end
  // of the data only where their length says so (Read returned what it
  // had as usual).
  bool EndedWithoutClosingAlert() const { return endedWithoutAlert_; }

 protected:
  // Fills the local end point from the connected socket (no name lookup).
  void TakeLocalEndPoint();
  vellisant::platform::tcp_socket& Socket() { return *socket_; }
  const vellisant::platform::wait_bounds* Bounds() const { return bounds_.get(); }
  const std::function<bool()>& WaitCheck() const { return waitCheck_; }

 private:
  static int RunWaitCheck(void* stream);

  std::unique_ptr<vellisant::platform::wait_bounds> bounds_;
  std::function<bool()> waitCheck_;
  std::unique_ptr<vellisant::platform::tcp_socket> socket_;
  std::unique_ptr<vellisant::platform::tls_client> tls_;
  int32_t connectTimeoutMs_ = kDefaultConnectTimeoutMs;
  int32_t readTimeoutMs_ = kDefaultReadTimeoutMs;
  bool endedWithoutAlert_ = false;
};

class MTCPClient : public MSocketStream {
 public:
  ~MTCPClient() override;

  // Connects the socket to the remote end point; port 0 keeps the port of
  // an earlier call. Throws code 512.
  void Connect(uint16_t port);
  // InitSocket, the remote end point from a dotted address (no lookup) or
  // a name lookup, then Connect.
  void ConnectTo(uint16_t port, const MString& host);

  MNetEntity& GetRemote() { return remote_; }
  uint16_t GetPort() const { return port_; }

 private:
  MNetEntity remote_;
  uint16_t port_ = 0;
};
