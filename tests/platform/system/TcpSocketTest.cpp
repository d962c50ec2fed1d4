/*
 * Checks IPv4 text parsing, name resolution and the timed calls of a TCP socket against a real
 * listener on the loopback interface. The second test takes one client through its whole life:
 * open, connect, a receive that times out, a receive after the peer closes, and a send once the
 * client itself is closed.
 */
#include "platform/system/tcp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace vellisant::platform {
namespace {

TEST(TcpSocketTest, DottedAddressesAreParsedStrictly) {
  std::uint32_t address = 0;
  ASSERT_TRUE(parse_ipv4("127.0.0.1", address));
  // Views the same variable as bytes in memory order, so the later resolve_ipv4 result shows
  // through it too. 127 first and 1 last means network byte order.
  const unsigned char* octets = reinterpret_cast<const unsigned char*>(&address);
  EXPECT_EQ(octets[0], 127);
  EXPECT_EQ(octets[3], 1);
  for (const char* text : {"localhost", "127.1", "1.2.3.256", "", "1.2.3.4 ", "0x7f.0.0.1"}) {
    EXPECT_FALSE(parse_ipv4(text, address)) << text;
  }
  std::string canonical;
  ASSERT_EQ(resolve_ipv4("localhost", address, canonical), 0);
  EXPECT_EQ(octets[0], 127);
  EXPECT_FALSE(canonical.empty());
}

TEST(TcpSocketTest, WaitsEndAtTheirTimeOut) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof(where)), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t size = sizeof(where);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &size);

  tcp_socket client;
  ASSERT_EQ(client.open(), 0);
  // The kernel finishes the handshake through the listen backlog, so this succeeds before accept
  // is called. The port is the one the kernel chose at bind and getsockname read back.
  ASSERT_EQ(client.connect(where.sin_addr.s_addr, ntohs(where.sin_port), 1000), 0);
  EXPECT_EQ(client.local_address(), htonl(INADDR_LOOPBACK));
  char byte = 0;
  const io_result silent = client.receive(&byte, 1, 50);
  EXPECT_EQ(silent.count, -1);
  EXPECT_EQ(silent.error, ETIMEDOUT);

  const int accepted = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  ::close(accepted);
  // A closed peer gives count 0, distinct from the -1 of a time-out.
  const io_result closed = client.receive(&byte, 1, 1000);
  EXPECT_EQ(closed.count, 0);
  client.close();
  EXPECT_FALSE(client.is_open());
  EXPECT_EQ(client.send("x", 1, 10).error, EBADF);
  ::close(listener);
}

}  // namespace
}  // namespace vellisant::platform
