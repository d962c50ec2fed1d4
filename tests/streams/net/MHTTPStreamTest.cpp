/*
 * Runs MHTTPStream against an in-process server and compares the raw request bytes, the parsed
 * reply and the exceptions; ParseURL and the escaping functions are tested without a network. A
 * network test gives the server a script of exchanges, which connections use up in order, so the
 * order of requests must match the script and a followed redirect takes one exchange more. A
 * stream goes through BeginRequest or BeginGetRequest, then SendRequest, whose argument is the
 * number of redirects it may follow, then the header getters or ReadBody.
 */
#include "streams/StreamTestSupport.h"
#include "streams/net/MHTTPStream.h"
#include "streams/net/NetTestFixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using net_test::Exchange;
using net_test::FakeWebServer;
using streams_test::ExpectFailure;

class MHTTPStreamTest : public net_test::NetTest {};

MHTTPStream::VariableList Variables(std::initializer_list<std::pair<const char*, const char16_t*>> pairs) {
  MHTTPStream::VariableList list;
  for (const auto& [name, value] : pairs) list.Add(MAttribute(MString(name), MString(value)));
  return list;
}

// Collects the body until Read returns less than a full piece, which is taken as the end. A body
// of 4000 bytes needs five calls: four full pieces and a last one that returns 0. If Read throws,
// the part read so far is lost.
std::string ReadBody(MHTTPStream& http) {
  std::string body;
  uint8_t piece[1000];
  for (;;) {
    const int32_t n = http.Read(piece, sizeof(piece));
    if (n > 0) body.append(reinterpret_cast<char*>(piece), static_cast<size_t>(n));
    // The size is cast to a signed type so that a negative count would end the loop too; compared
    // as unsigned it would look huge and the loop would go on.
    if (n < static_cast<int32_t>(sizeof(piece))) return body;
  }
}

// Pins the request byte for byte: lines end in a bare newline, the Host line carries the port, and
// Content-Length is the size of the encoded form, 7 for a=1&b=2.
TEST_F(MHTTPStreamTest, PostSendsTheExactRequestBytes) {
  FakeWebServer server({Exchange{"HTTP/1.0 200 OK\n\nthanks"}});
  MHTTPStream http;
  const auto form = Variables({{"a", u"1"}, {"b", u"2"}});
  http.BeginRequest(MString("localhost"), MString("/p.php"), &form, server.Port(), false);
  EXPECT_TRUE(http.SendRequest(1));
  EXPECT_EQ(ReadBody(http), "thanks");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0],
            "POST /p.php HTTP/1.0\n"
            "Content-Type: application/x-www-form-urlencoded\n"
            "Content-Length: 7\n"
            "Host: localhost:" +
                std::to_string(server.Port()) +
                "\n"
                "Connection: Close\n"
                "\n"
                "a=1&b=2");
}

// Variables of a GET go into the query, and a space becomes %20, not a plus sign. A POST with a
// null list still announces a Content-Length of 0, whereas a GET has no such line.
TEST_F(MHTTPStreamTest, GetEscapesTheQueryAndPostsWithoutVariablesSendNoBody) {
  FakeWebServer server({Exchange{"HTTP/1.0 200 OK\n\n"}, Exchange{"HTTP/1.0 200 OK\n\n"}});
  MHTTPStream get;
  const auto query = Variables({{"a", u"1"}, {"b", u"x y"}});
  get.BeginGetRequest(MString("127.0.0.1"), MString("/p"), &query, server.Port(), false);
  EXPECT_TRUE(get.SendRequest(1));
  MHTTPStream post;
  post.BeginRequest(MString("127.0.0.1"), MString("/p q"), nullptr, server.Port(), false);
  EXPECT_TRUE(post.SendRequest(1));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].substr(0, requests[0].find('\n')), "GET /p?a=1&b=x%20y HTTP/1.0");
  EXPECT_EQ(requests[0].find("Content-Length"), std::string::npos);
  EXPECT_EQ(requests[1].substr(0, requests[1].find('\n')), "POST /p%20q HTTP/1.0");
  EXPECT_NE(requests[1].find("\nContent-Length: 0\n"), std::string::npos);
  EXPECT_EQ(net_test::BodyOf(requests[1]), "");
}

// The value holds characters that have a meaning in a form. Left as they are, the & would start a
// second subject field and the + would decode to a space. The % is escaped as well, so the literal
// %41 travels as %2541 and comes back as %41 instead of A.
TEST_F(MHTTPStreamTest, FormFieldsCannotAddOrReplaceFields) {
  FakeWebServer server({Exchange{"HTTP/1.0 200 OK\n\n"}});
  MHTTPStream http;
  const auto form = Variables({{"text", u"1&subject=evil=x+%41 \u00E9\u4E2D"}, {"subject", u"s"}});
  http.BeginRequest(MString("127.0.0.1"), MString("/"), &form, server.Port(), false);
  http.SendRequest(1);
  const std::string body = net_test::BodyOf(server.Requests().at(0));
  EXPECT_EQ(body, "text=1%26subject%3Devil%3Dx%2B%2541%20%C3%A9%E4%B8%AD&subject=s");
  const auto fields = net_test::DecodeForm(body);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].second, "1&subject=evil=x+%41 \xC3\xA9\xE4\xB8\xAD");
  EXPECT_EQ(fields[1].second, "s");
}

TEST_F(MHTTPStreamTest, StatusLinesAndHeaders) {
  struct Case {
    const char* reply;
    int32_t status;
    const char* reason;
    bool result;
    int64_t size;
  };
  // The 404 and 500 make SendRequest return false rather than throw, and status and reason stay
  // readable. The size is the announced Content-Length, or 0 without one, so the body after the
  // 204 does not count and 1234 is reported though no body follows. A missing reason gives an
  // empty string, and a UTF-8 byte order mark before the status line is skipped.
  const Case cases[] = {
      {"HTTP/1.1 200 OK\n\n", 200, "OK", true, 0},
      {"HTTP/1.0 404 Not Found\n\n", 404, "Not Found", false, 0},
      {"HTTP/1.0 204 No Content\r\nServer: x\r\n\r\nbody", 204, "No Content", true, 0},
      {"HTTP/1.0 200 OK\ncontent-LENGTH: 1234\n\n", 200, "OK", true, 1234},
      {"HTTP/1.0 500\n\n", 500, "", false, 0},
      {"\xEF\xBB\xBFHTTP/1.0 201 Made  \n\n", 201, "Made", true, 0},
  };
  std::vector<Exchange> script;
  for (const Case& c : cases) script.push_back(Exchange{c.reply});
  FakeWebServer server(script);
  for (const Case& c : cases) {
    MHTTPStream http;
    http.BeginGetRequest(MString("127.0.0.1"), MString("/"), nullptr, server.Port(), false);
    EXPECT_EQ(http.SendRequest(1), c.result) << c.reply;
    EXPECT_EQ(http.GetStatus(), c.status) << c.reply;
    EXPECT_EQ(ToUTF8String(http.GetReason()), c.reason) << c.reply;
    EXPECT_EQ(http.GetSize(), c.size) << c.reply;
  }
}

TEST_F(MHTTPStreamTest, HeaderNamesAndValuesAreTrimmedAndFoundWithoutCase) {
  FakeWebServer server({Exchange{"HTTP/1.0 200 OK\nZeta :  last \ncontent-LENGTH: 5\nAlpha: first\n\nhello"}});
  MHTTPStream http;
  http.BeginGetRequest(MString("127.0.0.1"), MString("/"), nullptr, server.Port(), false);
  ASSERT_TRUE(http.SendRequest(1));
  ASSERT_EQ(http.GetReplyHeaderCount(), 3);
  EXPECT_EQ(ToUTF8String(http.GetReplyHeaderAt(0).name), "Alpha");  // sorted
  // By character code Zeta would come before content-LENGTH, as capitals precede small letters;
  // index 1 therefore shows that the sort ignores case.
  EXPECT_EQ(ToUTF8String(http.GetReplyHeaderAt(1).name), "content-LENGTH");
  EXPECT_EQ(ToUTF8String(http.GetReplyHeader(MString("zeta"))), "last");
  ExpectFailure([&] { http.GetReplyHeader(MString("Location")); }, MException::CodeWebReply,
                "Requested HTTP header not found.");
  EXPECT_EQ(ReadBody(http), "hello");  // the header reader took no body byte
}

TEST_F(MHTTPStreamTest, MalformedRepliesFailWithTheirMessages) {
  struct Case {
    const char* reply;
    const char* message;
  };
  // The messages tell the stages apart: no reply at all, a bad status line, a header line without
  // a colon, and a connection that ends before the blank line. The last reply is well formed, but
  // a redirect is allowed and there is no Location to follow, so the header lookup fails.
  const Case cases[] = {
      {"", "Invalid HTTP reply header."},
      {"garbage\n\n", "Invalid HTTP reply header line."},
      {"\n\n", "Invalid HTTP reply header line."},
      // Status codes are three digits from 100 to 599.
      {"HTTP/1.0 2000000 OK\n\n", "Invalid HTTP reply header line."},
      {"HTTP/1.0 20 OK\n\n", "Invalid HTTP reply header line."},
      {"HTTP/1.0 099 Low\n\n", "Invalid HTTP reply header line."},
      {"HTTP/1.0 600 High\n\n", "Invalid HTTP reply header line."},
      {"HTTP/1.0 -20 OK\n\n", "Invalid HTTP reply header line."},
      {"HTTP/1.0 200 OK\nno colon here\n\n", "MHTTPStream invalid HTTP reply header line."},
      {"HTTP/1.0 200 OK\nServer: x\n", "MHTTPStream reading HTTP reply header."},
      {"HTTP/1.0 302 Found\n\n", "Requested HTTP header not found."},
  };
  std::vector<Exchange> script;
  for (const Case& c : cases) script.push_back(Exchange{c.reply});
  FakeWebServer server(script);
  for (const Case& c : cases) {
    MHTTPStream http;
    http.BeginGetRequest(MString("127.0.0.1"), MString("/"), nullptr, server.Port(), false);
    ExpectFailure([&] { http.SendRequest(1); }, MException::CodeWebReply, c.message);
  }
}

TEST_F(MHTTPStreamTest, RedirectsStayOnTheSameServer) {
  FakeWebServer target(
      {Exchange{"HTTP/1.0 200 OK\n\nmoved"}, Exchange{"HTTP/1.0 200 OK\n\n"}, Exchange{"HTTP/1.0 200 OK\n\n"}});
  const std::string elsewhere = "http://127.0.0.1:" + std::to_string(target.Port()) + "/x/y.php";
  // The first server's requests are counted across the streams below: 0 is the redirect to the
  // other port, 1 and 2 belong to the relative location, 3 and 4 to the absolute path, and 5 is
  // the one that is not followed.
  FakeWebServer first({Exchange{"HTTP/1.0 302 Found\nLocation: " + elsewhere + "\n\n"},
                       Exchange{"HTTP/1.0 302 Found\nLocation: z.php\n\n"}, Exchange{"HTTP/1.0 200 OK\n\n"},
                       Exchange{"HTTP/1.0 301 Moved\nLocation: /top\n\n"}, Exchange{"HTTP/1.0 200 OK\n\n"},
                       Exchange{"HTTP/1.0 302 Found\nLocation: " + elsewhere + "\n\n"}});

  // Same host, another port: the same method and body go there.
  MHTTPStream http;
  const auto form = Variables({{"a", u"1"}});
  http.BeginRequest(MString("127.0.0.1"), MString("/p.php"), &form, first.Port(), false);
  EXPECT_TRUE(http.SendRequest(1));
  EXPECT_EQ(ReadBody(http), "moved");
  const std::string moved = target.Requests().at(0);
  EXPECT_EQ(moved.substr(0, moved.find('\n')), "POST /x/y.php HTTP/1.0");
  EXPECT_NE(moved.find("Host: 127.0.0.1:" + std::to_string(target.Port())), std::string::npos);
  EXPECT_EQ(net_test::BodyOf(moved), "a=1");

  // A relative location replaces the last part of the path.
  MHTTPStream relative;
  relative.BeginGetRequest(MString("127.0.0.1"), MString("/a/b.php"), nullptr, first.Port(), false);
  EXPECT_TRUE(relative.SendRequest(1));
  // Request 1 got the 302, so the followed one is request 2. The comparison runs into the next
  // line to show that nothing follows the version.
  EXPECT_EQ(first.Requests().at(2).substr(0, 23), "GET /a/z.php HTTP/1.0\nH");

  // A location with an absolute path replaces the whole path.
  MHTTPStream absolute;
  absolute.BeginGetRequest(MString("127.0.0.1"), MString("/a/b.php"), nullptr, first.Port(), false);
  EXPECT_TRUE(absolute.SendRequest(1));
  EXPECT_EQ(first.Requests().at(4).substr(0, 21), "GET /top HTTP/1.0\nHos");

  // With no redirects left the 302 is the answer.
  MHTTPStream none;
  none.BeginGetRequest(MString("127.0.0.1"), MString("/"), nullptr, first.Port(), false);
  EXPECT_FALSE(none.SendRequest(0));
  EXPECT_EQ(none.GetStatus(), 302);
}

TEST_F(MHTTPStreamTest, RedirectsToAnotherHostOrSchemeAreRefused) {
  FakeWebServer other({Exchange{"HTTP/1.0 200 OK\n\n"}});
  const std::string port = std::to_string(other.Port());
  SSL_CTX* tls = authority_.MakeServerContext("DNS:localhost,IP:127.0.0.1");
  FakeWebServer plain({Exchange{"HTTP/1.0 302 Found\nLocation: http://localhost:" + port + "/\n\n"},
                       Exchange{"HTTP/1.0 302 Found\nLocation: https://127.0.0.1:" + port + "/\n\n"}});
  FakeWebServer secure({Exchange{"HTTP/1.0 302 Found\nLocation: http://localhost:" + port + "/\n\n"}}, tls);
  // Our reference can go right away because the server took its own in the constructor.
  SSL_CTX_free(tls);
  const auto form = Variables({{"secret", u"body"}});
  for (int i = 0; i < 2; ++i) {
    MHTTPStream http;
    http.BeginRequest(MString("127.0.0.1"), MString("/"), &form, plain.Port(), false);
    ExpectFailure([&] { http.SendRequest(1); }, MException::CodeWebReply,
                  "MHTTPStream will not follow a redirect to another server.");
  }
  MHTTPStream https;
  https.BeginRequest(MString("localhost"), MString("/"), &form, secure.Port(), true);
  ExpectFailure([&] { https.SendRequest(1); }, MException::CodeWebReply,
                "MHTTPStream will not follow a redirect to another server.");
  EXPECT_EQ(other.ConnectionCount(), 0);
}

TEST_F(MHTTPStreamTest, OversizedRepliesAreCut) {
  // The exchanges are, in order: a header line of over 9000 characters, 101 header lines, a body
  // of 5000 bytes without an announced length, one of exactly the limit, and one that announces
  // 4001 but sends only 10.
  FakeWebServer server({Exchange{"HTTP/1.0 200 OK\nX: " + std::string(9000, 'a') + "\n\n"}, Exchange{[] {
                          std::string reply = "HTTP/1.0 200 OK\n";
                          for (int i = 0; i < 101; ++i) reply += "X: y\n";
                          return reply + "\n";
                        }()},
                        Exchange{"HTTP/1.0 200 OK\n\n", 5000}, Exchange{"HTTP/1.0 200 OK\n\n", 4000},
                        Exchange{"HTTP/1.0 200 OK\nContent-Length: 4001\n\n", 10}});
  ChangeSettings([](MWebSettings& settings) { settings.maxBodyBytes = 4000; });
  MHTTPStream longLine;
  longLine.BeginGetRequest(MString("127.0.0.1"), MString("/"), nullptr, server.Port(), false);
  ExpectFailure([&] { longLine.SendRequest(1); }, MException::CodeWebReply, "MHTTPStream reply header line too long.");
  MHTTPStream manyLines;
  manyLines.BeginGetRequest(MString("127.0.0.1"), MString("/"), nullptr, server.Port(), false);
  ExpectFailure([&] { manyLines.SendRequest(1); }, MException::CodeWebReply,
                "MHTTPStream reply has too many header lines.");
  MHTTPStream longBody;
  longBody.BeginGetRequest(MString("127.0.0.1"), MString("/"), nullptr, server.Port(), false);
  // Nothing in the header tells the length, so SendRequest succeeds and the limit is only met
  // while the body is read.
  ASSERT_TRUE(longBody.SendRequest(1));
  ExpectFailure([&] { ReadBody(longBody); }, MException::CodeWebReply, "MHTTPStream reply body too long.");
  MHTTPStream justFits;
  justFits.BeginGetRequest(MString("127.0.0.1"), MString("/"), nullptr, server.Port(), false);
  ASSERT_TRUE(justFits.SendRequest(1));
  // The limit is inclusive: the fifth Read, which finds the end after 4000 bytes, must not count
  // as going over.
  EXPECT_EQ(ReadBody(justFits).size(), 4000u);
  // A body announced beyond the limit is refused before any of it is read.
  MHTTPStream announced;
  announced.BeginGetRequest(MString("127.0.0.1"), MString("/"), nullptr, server.Port(), false);
  ExpectFailure([&] { announced.SendRequest(1); }, MException::CodeWebReply, "MHTTPStream reply body too long.");
}

TEST_F(MHTTPStreamTest, ASilentServerTimesOut) {
  // The server reads the request and stays silent. The client's 200 ms must be shorter than the
  // server's own 5 s bound, or the server could give up first.
  FakeWebServer server({Exchange{"", 0, true}});
  ChangeSettings([](MWebSettings& settings) { settings.readTimeoutMs = 200; });
  MHTTPStream http;
  http.BeginGetRequest(MString("127.0.0.1"), MString("/"), nullptr, server.Port(), false);
  ExpectFailure([&] { http.SendRequest(1); }, MException::CodeNetworkTransport,
                "The network peer did not answer in time.");
}

// One byte a second never trips the wait for a piece of the reply; the
// bound on the whole exchange ends it, and a check keeps running while it
// waits (where the progress window pumps) and can end it at once.
TEST_F(MHTTPStreamTest, ATricklingReplyEndsAtTheExchangesDeadlineOrAtCancel) {
  // The reply has 37 bytes of header and 100 of body, over two minutes at one byte a second. The
  // header alone outlasts the deadline and the cancel, which is why SendRequest is the call that
  // fails.
  const std::string reply = "HTTP/1.0 200 OK\nContent-Length: 100\n\n" + std::string(100, 'x');
  Exchange slow{reply};
  slow.byteIntervalMs = 1000;
  FakeWebServer server({slow, slow});
  ChangeSettings([](MWebSettings& settings) { settings.exchangeTimeoutMs = 2500; });
  using Clock = std::chrono::steady_clock;
  {
    const Clock::time_point start = Clock::now();
    MHTTPStream http;
    http.BeginGetRequest(MString("127.0.0.1"), MString("/"), nullptr, server.Port(), false);
    ExpectFailure([&] { http.SendRequest(1); }, MException::CodeNetworkTransport,
                  "The exchange with the network peer took too long.");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The margins enclose the 2.5 s set above: ending earlier would mean that another limit
    // struck, ending later that arriving bytes extend the deadline.
    EXPECT_GT(seconds, 2.0);
    EXPECT_LT(seconds, 4.0);
  }
  {
    const Clock::time_point start = Clock::now();
    // Declared before the stream, whose check refers to it, so it outlives the stream.
    int checks = 0;
    MHTTPStream http;
    http.SetWaitCheck([&] { return ++checks < 10; });  // Cancel after some 0.5 s
    http.BeginGetRequest(MString("127.0.0.1"), MString("/"), nullptr, server.Port(), false);
    ExpectFailure([&] { http.SendRequest(1); }, 0, "Processing has been cancelled.");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(checks, 10);
    EXPECT_LT(seconds, 1.5);
  }
}

TEST_F(MHTTPStreamTest, HttpsIsVerifiedAndNeverFallsBack) {
  SSL_CTX* good = authority_.MakeServerContext("DNS:localhost,IP:127.0.0.1");
  SSL_CTX* wrongName = authority_.MakeServerContext("DNS:other.test");
  FakeWebServer secure({Exchange{"HTTP/1.0 200 OK\nContent-Length: 6\n\nsecret"}, Exchange{"HTTP/1.0 200 OK\n\n"},
                        Exchange{"HTTP/1.0 200 OK\n\n"}},
                       good);
  FakeWebServer misnamed({Exchange{"HTTP/1.0 200 OK\n\n"}}, wrongName);
  // This server speaks no TLS and sends its reply at once, so the client finds plain HTTP text
  // where the answer to its handshake should be.
  FakeWebServer clear({Exchange{"HTTP/1.0 200 OK\n\n", 0, false, true}});
  SSL_CTX_free(good);
  SSL_CTX_free(wrongName);

  const auto form = Variables({{"a", u"1"}});
  MHTTPStream http;
  http.BeginRequest(MString("localhost"), MString("/p.php"), &form, secure.Port(), true);
  EXPECT_TRUE(http.IsSecure());
  EXPECT_TRUE(http.SendRequest(1));
  EXPECT_EQ(ReadBody(http), "secret");
  EXPECT_EQ(net_test::BodyOf(secure.Requests().at(0)), "a=1");

  // By address, the certificate's IP entry is checked.
  MHTTPStream numeric;
  numeric.BeginGetRequest(MString("127.0.0.1"), MString("/"), nullptr, secure.Port(), true);
  EXPECT_TRUE(numeric.SendRequest(1));

  // The refusal must come from BeginRequest, before there is a chance to send the form, so
  // SendRequest is not called here. The stream must also have given up its socket.
  auto expectRefused = [&](uint16_t port) {
    MHTTPStream refused;
    try {
      refused.BeginRequest(MString("localhost"), MString("/"), &form, port, true);
      ADD_FAILURE() << "no exception";
    } catch (const MException& e) {
      EXPECT_EQ(e.GetCode(), MException::CodeNetworkTransport);
      EXPECT_EQ(ToUTF8String(e.GetMessage()).rfind("Could not set up a secure connection to localhost (", 0), 0u)
          << ToUTF8String(e.GetMessage());
    }
    EXPECT_FALSE(refused.HasSocket());
  };
  expectRefused(misnamed.Port());
  expectRefused(clear.Port());
  // Without the test authority the system's store does not trust it.
  ChangeSettings([](MWebSettings& settings) { settings.caFile = MString(); });
  expectRefused(secure.Port());

  // The server in clear never saw a request, only the handshake attempt.
  EXPECT_EQ(clear.WaitForRequests(1).at(0).find("POST"), std::string::npos);
}

// Many servers close without the closing alert: a body of the announced
// length is whole then; one shorter, or of no announced length, may have
// been cut off and is refused.
TEST_F(MHTTPStreamTest, HttpsWithoutTheClosingAlertNeedsTheWholeAnnouncedBody) {
  const struct {
    const char* reply;
    const char* body;  // null: refused
  } cases[] = {
      {"HTTP/1.0 200 OK\nContent-Length: 6\n\nsecret", "secret"},
      {"HTTP/1.0 200 OK\nContent-Length: 0\n\n", ""},
      {"HTTP/1.0 200 OK\nContent-Length: 10\n\nsecret", nullptr},
      {"HTTP/1.0 200 OK\n\nsecret", nullptr},
  };
  SSL_CTX* context = authority_.MakeServerContext("DNS:localhost,IP:127.0.0.1");
  std::vector<Exchange> script;
  for (const auto& c : cases) {
    Exchange exchange{c.reply};
    exchange.noCloseNotify = true;
    script.push_back(exchange);
  }
  FakeWebServer server(script, context);
  SSL_CTX_free(context);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    MHTTPStream http;
    http.BeginGetRequest(MString("localhost"), MString("/"), nullptr, server.Port(), true);
    // The header is whole in all four cases, so SendRequest succeeds; a refusal shows only when
    // the body is read to its end.
    ASSERT_TRUE(http.SendRequest(1));
    if (c.body != nullptr) {
      EXPECT_EQ(ReadBody(http), c.body);
    } else {
      ExpectFailure([&] { ReadBody(http); }, MException::CodeNetworkTransport, "The secure connection failed.");
    }
  }
}

// A port of 0 counts as none and gives the scheme's default, 80 or 443. The ftp scheme is cut off
// and treated as plain http, and an address without a path gets /, even an empty one.
TEST(ParseURLTest, SplitsHostPathPortAndScheme) {
  struct Case {
    const char* url;
    const char* host;
    const char* path;
    uint16_t port;
    bool secure;
  };
  const Case cases[] = {
      {"h/x", "h", "/x", 80, false},
      {"h:8080", "h", "/", 8080, false},
      {"h:0/x", "h", "/x", 80, false},
      {"http://h/a/b.php", "h", "/a/b.php", 80, false},
      {"HTTP://h:81/", "h", "/", 81, false},
      {"https://h/x", "h", "/x", 443, true},
      {"HTTPS://h:8443/x?y=1", "h", "/x?y=1", 8443, true},
      {"ftp://h/x", "h", "/x", 80, false},
      {"", "", "/", 80, false},
  };
  for (const Case& c : cases) {
    MString host, path;
    // The outputs start with values no case expects, port 1 and the opposite of secure, so one
    // that ParseURL leaves unset shows up.
    uint16_t port = 1;
    bool secure = !c.secure;
    ParseURL(MString(c.url), host, path, port, secure);
    EXPECT_EQ(ToUTF8String(host), c.host) << c.url;
    EXPECT_EQ(ToUTF8String(path), c.path) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
    EXPECT_EQ(secure, c.secure) << c.url;
  }
}

// A path keeps /, ?, = and &, so it may carry a query, but a newline becomes %0A and cannot break
// the request line. A value escapes those too, and even - _ . and ~. In both, U+00E9 or U+00FF
// goes out as one byte, while U+4E2D needs its three UTF-8 bytes. A form value differs: there
// U+00E9 is written as UTF-8, C3 A9.
TEST(ParseURLTest, Escapes) {
  EXPECT_EQ(ToUTF8String(EscapeURLPath(MString(u"/a b\n/\u00E9?x=1&y"))), "/a%20b%0A/%E9?x=1&y");
  EXPECT_EQ(ToUTF8String(EscapeURLValue(MString(u"aZ09 -_.~&=+%\u00FF"))), "aZ09%20%2D%5F%2E%7E%26%3D%2B%25%FF");
  EXPECT_EQ(ToUTF8String(EscapeURLValue(MString(u"\u4E2D"))), "%E4%B8%AD");
  EXPECT_EQ(ToUTF8String(EscapeFormValue(MString(u"a b\u00E9"))), "a%20b%C3%A9");
}

}  // namespace
