#pragma once
// An in-process web server for the network tests: a thread with a listening
// socket on 127.0.0.1 (an ephemeral port) that serves a fixed script of
// exchanges, one per connection, plain or over TLS, and records the raw
// request bytes it received. Test certificates are made at run time.
//
// Every wait of the server thread is bounded (5 s per socket operation),
// and the destructor wakes and joins it.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <openssl/ssl.h>
#include <string>
#include <thread>
#include <vector>

namespace net_test {

struct Exchange {
  std::string reply;           // sent once the request has been read
  size_t fillerBytes = 0;      // then this many 'x' bytes
  bool stall = false;          // read the request, then answer nothing
  bool replyAtOnce = false;    // answer without reading a request
  bool closeAtOnce = false;    // hang up as soon as the connection stands
  bool noCloseNotify = false;  // TLS: hang up after the reply without the closing alert
  int byteIntervalMs = 0;      // the reply one byte at a time, this far apart
};

class FakeWebServer {
 public:
  // tls null: plain TCP. The server takes its own reference on tls.
  explicit FakeWebServer(std::vector<Exchange> script, SSL_CTX* tls = nullptr);
  ~FakeWebServer();
  FakeWebServer(const FakeWebServer&) = delete;
  FakeWebServer& operator=(const FakeWebServer&) = delete;

  uint16_t Port() const { return port_; }
  // The raw requests received so far, one per connection served.
  std::vector<std::string> Requests();
  // The requests once `count` connections have been served (at most 5 s).
  std::vector<std::string> WaitForRequests(size_t count);
  int ConnectionCount();

 private:
  void Run();
  void Serve(int connection, const Exchange& exchange);

  std::vector<Exchange> script_;
  SSL_CTX* tls_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable served_;
  std::vector<std::string> requests_;
  int connections_ = 0;
  std::thread thread_;
};

// A certificate authority and server certificates signed by it (EC P-256).
class TestAuthority {
 public:
  TestAuthority();
  ~TestAuthority();
  TestAuthority(const TestAuthority&) = delete;
  TestAuthority& operator=(const TestAuthority&) = delete;

  // Writes the authority's certificate as PEM; returns the path.
  std::string WritePem(const std::string& path) const;
  // A server context whose certificate names `subjectAltName` (for example
  // "DNS:localhost,IP:127.0.0.1"); the caller frees it.
  SSL_CTX* MakeServerContext(const char* subjectAltName) const;

 private:
  EVP_PKEY* key_ = nullptr;
  X509* certificate_ = nullptr;
};

// Decodes one application/x-www-form-urlencoded body into name/value pairs.
std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& body);
// The body of a raw request (after the blank line).
std::string BodyOf(const std::string& request);
// A TCP port on 127.0.0.1 that nothing listens on.
uint16_t ClosedPort();

}  // namespace net_test
