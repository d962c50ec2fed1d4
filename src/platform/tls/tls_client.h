#pragma once
// A TLS client session (OpenSSL) over a connected non-blocking socket: TLS
// 1.2 or newer, the server's certificate chain checked against the system's
// CA store (or a CA file the caller names) and its name against the host
// that was asked for. A session that fails any check is never used, and
// nothing falls back to clear text. OpenSSL is loaded by the first start
// (libssl, found as the system finds libraries); where it cannot be, start
// fails with EPROTO.
//
// Time-outs are milliseconds; a negative one waits without limit.

#include "platform/system/tcp_socket.h"

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace vellisant::platform {

class tls_client {
 public:
  tls_client() noexcept = default;
  ~tls_client() { close(); }
  tls_client(const tls_client&) = delete;
  tls_client& operator=(const tls_client&) = delete;

  // Runs the handshake over `descriptor` for `host` (a name or a dotted
  // address). ca_file empty: the system's store. 0 when the session stands;
  // otherwise ETIMEDOUT, the bounds' ETIME or ECANCELED, or EPROTO with a
  // description in error_text, and the session is closed.
  int start(int descriptor, const std::string& host, const std::string& ca_file, std::int32_t timeout_ms,
            std::string& error_text);
  bool is_started() const noexcept { return ssl_ != nullptr; }
  // Bounds every later wait, the handshake's too (null: none); kept by the
  // caller.
  void set_bounds(const wait_bounds* bounds) noexcept { bounds_ = bounds; }

  // As tcp_socket's: count > 0 bytes, 0 the peer closed the session, -1 a
  // failure (ETIMEDOUT, EPROTO or the socket's errno). A close without the
  // closing alert is count 0 with error ECONNABORTED: the data may have
  // been cut short there.
  io_result send(const void* data, std::size_t count, std::int32_t timeout_ms);
  io_result receive(void* buffer, std::size_t count, std::int32_t timeout_ms);

  // Sends the closing alert without waiting for an answer and frees the
  // session; the socket stays open.
  void close() noexcept;

  // What the session's socket BIO reads from: the descriptor, and whether
  // the connection has ended (the BIO's end of file).
  struct socket_link {
    int descriptor = -1;
    bool end_of_file = false;
  };

 private:
  socket_link link_;
  const wait_bounds* bounds_ = nullptr;
  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
  int descriptor_ = -1;
};

}  // namespace vellisant::platform
