// Feeds arbitrary bytes as a web server's whole reply (status line, header
// lines, body) to the web client, over a real connection to an in-process
// server on 127.0.0.1. Redirects, which come back to the same server, get
// the same reply. The client must give a status or an error, never more
// body than its limit.

#include "foundation/MException.h"
#include "streams/net/MHTTPStream.h"
#include "streams/net/MWebSettings.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::mutex replyLock;
std::string reply;
int listener = -1;
uint16_t port = 0;

// Answers every connection with the current reply once its request (up to
// the blank line) has been read, then closes.
void Serve() {
  for (;;) {
    const int connection = ::accept(listener, nullptr, nullptr);
    if (connection < 0) continue;
    std::string request;
    char buffer[1024];
    while (request.find("\n\n") == std::string::npos && request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, size_t(got));
    }
    std::string answer;
    {
      std::lock_guard<std::mutex> guard(replyLock);
      answer = reply;
    }
    for (size_t sent = 0; sent < answer.size();) {
      const ssize_t put = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
      if (put <= 0) break;
      sent += size_t(put);
    }
    ::shutdown(connection, SHUT_RDWR);
    ::close(connection);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 64) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    std::abort();
  port = ntohs(address.sin_port);
  std::thread(Serve).detach();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  {
    std::lock_guard<std::mutex> guard(replyLock);
    reply.assign(reinterpret_cast<const char*>(data), size);
  }
  const int64_t limit = GetWebSettings().maxBodyBytes;
  try {
    MHTTPStream stream;
    stream.BeginGetRequest(MString("127.0.0.1"), MString("/fuzz"), nullptr, port, false);
    stream.SendRequest(2);
    (void)stream.GetStatus();
    uint8_t buffer[4096];
    int64_t total = 0;
    for (int32_t got; (got = stream.Read(buffer, int32_t(sizeof buffer))) > 0;) {
      total += got;
      if (limit > 0 && total > limit) __builtin_trap();
    }
  } catch (const MException&) {
  }
  return 0;
}
