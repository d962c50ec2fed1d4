#include "platform/system/tcp_socket.h"
#include "streams/StreamTestSupport.h"
#include "streams/net/MSocketStream.h"
#include "streams/net/NetTestFixture.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using net_test::Exchange;
using net_test::FakeWebServer;
using streams_test::ExpectFailure;

class MSocketStreamTest : public net_test::NetTest {};

int OpenDescriptors() {
  int count = 0;
  DIR* folder = opendir("/proc/self/fd");
  while (dirent* entry = readdir(folder)) count += entry->d_name[0] != '.';
  closedir(folder);
  return count;
}

TEST_F(MSocketStreamTest, WithoutASocket) {
  MTCPClient client;
  uint8_t byte = 0;
  ExpectFailure([&] { client.Read(&byte, 0); }, MException::CodeNetworkTransport,
                "The network socket stream has not been initialized.");
  ExpectFailure([&] { client.Write(&byte, 1); }, MException::CodeNetworkTransport, "Could not write to socket stream.");
  ExpectFailure([&] { client.Connect(80); }, MException::CodeNetworkTransport,
                "The network socket stream has not been initialized.");
  ExpectFailure([&] { client.GetPosition(); }, MException::CodeNotImplemented,
                "Service \"get stream position\" is not implemented.");
}

TEST_F(MSocketStreamTest, RefusedConnectNamesHostPortAndCode) {
  const uint16_t port = net_test::ClosedPort();
  MTCPClient client;
  ExpectFailure([&] { client.ConnectTo(port, MString("127.0.0.1")); }, MException::CodeNetworkTransport,
                "Could not connect to a TCP server (host 127.0.0.1, port " + std::to_string(port) + ", code -1).");
}

TEST_F(MSocketStreamTest, NumericHostsNeedNoLookupAndBadNamesFailFirst) {
  FakeWebServer server({Exchange{"abc"}, Exchange{"abc"}});
  MTCPClient client;
  client.ConnectTo(server.Port(), MString("127.0.0.1"));
  EXPECT_TRUE(client.GetRemote().name.IsEmpty());
  EXPECT_EQ(ToUTF8String(client.GetRemote().GetAddressText()), "127.0.0.1");
  EXPECT_EQ(client.GetPort(), server.Port());
  EXPECT_EQ(client.valid, 1u);  // the local end point, from the socket

  client.ConnectTo(server.Port(), MString("localhost"));
  EXPECT_EQ(ToUTF8String(client.GetRemote().name), "localhost");

  // Not a host name: refused before any lookup or connect.
  MTCPClient other;
  ExpectFailure([&] { other.ConnectTo(server.Port(), MString("no such host")); }, MException::CodeNetworkTransport,
                "Could not resolve network name \"no such host\".");
  ExpectFailure([&] { other.ConnectTo(server.Port(), MString("")); }, MException::CodeNetworkTransport,
                "Could not resolve network name \"\".");
}

TEST_F(MSocketStreamTest, ZeroCountsTouchNothing) {
  FakeWebServer server({Exchange{"abc", 0, false, true}});
  MTCPClient client;
  client.ConnectTo(server.Port(), MString("127.0.0.1"));
  uint8_t buffer[3];
  EXPECT_EQ(client.Read(buffer, 0), 0);
  client.Write(buffer, 0);
  EXPECT_EQ(client.Read(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, buffer + 3), "abc");
}

TEST_F(MSocketStreamTest, ShortCountThenMinusOneAfterTheClose) {
  FakeWebServer server({Exchange{"abc"}});
  MTCPClient client;
  client.ConnectTo(server.Port(), MString("127.0.0.1"));
  // The server answers once it has a whole request, then closes.
  const std::string request = "GET / HTTP/1.0\n\n";
  client.Write(reinterpret_cast<const uint8_t*>(request.data()), static_cast<int32_t>(request.size()));
  uint8_t buffer[10];
  EXPECT_EQ(client.Read(buffer, 10), 3);
  EXPECT_EQ(client.Read(buffer, 10), -1);
}

TEST_F(MSocketStreamTest, ConnectingAgainKeepsOneSocket) {
  // A listener that never accepts: connections complete in its queue, and
  // no server thread opens descriptors while they are counted.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  socklen_t size = sizeof(address);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  const uint16_t port = ntohs(address.sin_port);

  MTCPClient client;
  client.ConnectTo(port, MString("127.0.0.1"));
  const int open = OpenDescriptors();
  client.ConnectTo(0, MString("127.0.0.1"));  // port 0: the stored port
  EXPECT_EQ(OpenDescriptors(), open);
  EXPECT_EQ(client.GetPort(), port);
  client.InitSocket();
  client.Connect(0);
  EXPECT_EQ(OpenDescriptors(), open);
  client.CloseSocket();
  EXPECT_EQ(OpenDescriptors(), open - 1);
  ::close(listener);
}

TEST_F(MSocketStreamTest, SilentPeerTimesOut) {
  FakeWebServer server({Exchange{"", 0, true, true}});
  MTCPClient client;
  client.SetTimeouts(2000, 200);
  client.ConnectTo(server.Port(), MString("127.0.0.1"));
  uint8_t byte = 0;
  ExpectFailure([&] { client.Read(&byte, 1); }, MException::CodeNetworkTransport,
                "The network peer did not answer in time.");
}

TEST_F(MSocketStreamTest, ConnectTimesOutWhenNoAnswerComes) {
  // A listener with a full queue that never accepts drops further
  // connection requests, so the connect waits for an answer.
  using vellisant::platform::tcp_socket;
  const uint16_t port = net_test::ClosedPort();
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  uint32_t loopback = 0;
  ASSERT_TRUE(vellisant::platform::parse_ipv4("127.0.0.1", loopback));
  std::vector<std::unique_ptr<tcp_socket>> fillers;
  for (int i = 0; i < 2; ++i) {
    fillers.push_back(std::make_unique<tcp_socket>());
    fillers.back()->open();
    fillers.back()->connect(loopback, port, 100);
  }
  MTCPClient client;
  client.SetTimeouts(200, 200);
  ExpectFailure([&] { client.ConnectTo(port, MString("127.0.0.1")); }, MException::CodeNetworkTransport,
                "Could not connect to a TCP server in time (host 127.0.0.1, port " + std::to_string(port) + ").");
  ::close(listener);
}

TEST_F(MSocketStreamTest, WritingToAClosedPeerThrowsWithoutSignal) {
  FakeWebServer server({Exchange{"", 0, false, false, true}});
  MTCPClient client;
  client.ConnectTo(server.Port(), MString("127.0.0.1"));
  const std::vector<uint8_t> block(1 << 16, 7);
  bool failed = false;
  for (int i = 0; i < 200 && !failed; ++i) {
    try {
      client.Write(block.data(), static_cast<int32_t>(block.size()));
    } catch (const MException& e) {
      failed = true;
      EXPECT_EQ(e.GetCode(), MException::CodeNetworkTransport);
    }
  }
  EXPECT_TRUE(failed);  // and the process is still here: no SIGPIPE
}

}  // namespace
