/*
 * Sends notes and presets with the submission functions to an in-process server and checks the
 * form fields that arrive and how the server's answer becomes acceptance or an error text. Fake
 * windows supply the texts a user would have typed; the submission functions read them, post the
 * form, and return quietly on acceptance or throw MException. The tests then wait for the recorded
 * request, decode it with FormOf and compare the fields by position, so their order on the wire is
 * fixed here too.
 */
#include "streams/MMemoryStream.h"
#include "streams/StreamTestSupport.h"
#include "streams/net/MNoteSubmission.h"
#include "streams/net/NetTestFixture.h"
#include "streams/xml/MXMLItem.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using net_test::Exchange;
using net_test::FakeWebServer;
using streams_test::ExpectFailure;
using Fields = std::vector<std::pair<std::string, std::string>>;

class MNoteSubmissionTest : public net_test::NetTest {
 protected:
  MString Url(const FakeWebServer& server, const char* scheme = "") {
    return FromUTF8String(std::string(scheme) + "127.0.0.1:" + std::to_string(server.Port()) + "/submitnoteprog.php");
  }
};

// MD5 by OpenSSL, as upper-case hexadecimal.
std::string ReferenceMD5(const std::string& text) {
  unsigned char digest[16];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
  std::string hex;
  char pair[3];
  for (unsigned char byte : digest) {
    std::snprintf(pair, sizeof(pair), "%02X", byte);
    hex += pair;
  }
  return hex;
}

class FakeNoteWindow : public MNoteTexts {
 public:
  FakeNoteWindow(const char* email, const char* note) : email_(email), note_(note) {}
  MString GetEmailText() override { return email_; }
  MString GetNoteText() override { return note_; }

 private:
  MString email_;
  MString note_;
};

class FakePresetWindow : public MPresetAuthorTexts {
 public:
  FakePresetWindow(const char* name, const char* email, const char* website, const char* notes)
      : name_(name), email_(email), website_(website), notes_(notes) {}
  MString GetNameText() override { return name_; }
  MString GetEmailText() override { return email_; }
  MString GetWebsiteText() override { return website_; }
  MString GetNotesText() override { return notes_; }

 private:
  MString name_, email_, website_, notes_;
};

// Waits until the connection numbered index has been served, since the server's thread may still
// be busy when the client returns; index 1 waits for two requests. If too few arrive in time, at()
// throws and the test fails.
Fields FormOf(FakeWebServer& server, size_t index = 0) {
  return net_test::DecodeForm(net_test::BodyOf(server.WaitForRequests(index + 1).at(index)));
}

TEST_F(MNoteSubmissionTest, ANoteSendsFourFieldsAndTheBindingHash) {
  FakeWebServer server({Exchange{"HTTP/1.0 200 OK\n\n"}, Exchange{"HTTP/1.0 200 OK\n\n"}});
  SubmitNote(Url(server), MString("VELLISANT (PROG)"), MString("271828"), MString("It hums & buzzes"),
             MString("me@example.org"), MString(), MString(), false);
  const Fields fields = FormOf(server);
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"email", "me@example.org"}));
  EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"text", "It hums & buzzes"}));
  EXPECT_EQ(fields[2], (std::pair<std::string, std::string>{"subject", "VELLISANT (PROG)"}));
  // The hash covers the code, the subject and the e-mail address, joined without separators. A
  // receiver that knows the code can recompute it, though the code is not among the fields.
  EXPECT_EQ(fields[3],
            (std::pair<std::string, std::string>{"hash", ReferenceMD5("271828VELLISANT (PROG)me@example.org")}));
  // The code itself never travels.
  EXPECT_EQ(server.Requests()[0].find("271828"), std::string::npos);

  // Without an e-mail address the hash covers code and subject only.
  FakeNoteWindow window("", "note");
  SubmitNoteFromWindow(window, Url(server), MString("S"), MString("42"));
  const Fields second = FormOf(server, 1);
  ASSERT_EQ(second.size(), 4u);
  // The empty address is still sent as a field, so the positions of the others do not shift.
  EXPECT_EQ(second[0].second, "");
  EXPECT_EQ(second[3].second, ReferenceMD5("42S"));
}

// A 200 with text is a refusal that shows the text, and the text also goes before the status, as
// with the 403. The empty 500 gives the message with the status. The last reply holds only line
// breaks and a tab: they are not dropped like the control characters, so the body counts as an
// answer, but no text is left to show and the general message is used.
TEST_F(MNoteSubmissionTest, OnlyA2xxWithAnEmptyBodyIsAcceptance) {
  FakeWebServer server({Exchange{"HTTP/1.0 200 OK\n\nWrong hash.\n"}, Exchange{"HTTP/1.0 500 Oops\n\n"},
                        Exchange{"HTTP/1.0 200 OK\n\n\x01\x02\x1B"}, Exchange{"HTTP/1.0 403 No\n\nGo away"},
                        Exchange{"HTTP/1.0 200 OK\n\n\n\t\n"}});
  const MString url = Url(server);
  // Each call opens a connection and so takes the next reply; the calls must stay in script order.
  auto submit = [&] {
    SubmitNote(url, MString("s"), MString("1"), MString("t"), MString(""), MString(), MString(), false);
  };
  ExpectFailure(submit, 0, "Wrong hash.");
  ExpectFailure(submit, 0, "The web server did not accept the message (status 500).");
  submit();  // a body of nothing but dropped control characters
  ExpectFailure(submit, 0, "Go away");
  ExpectFailure(submit, 0, "The web server did not accept the message.");
}

TEST_F(MNoteSubmissionTest, ServerTextsAreShownPlainAndShort) {
  // The escape character and the CR LF pair each become one space, runs of space shrink to one,
  // and both ends are trimmed. The rest of the colour sequence, [31m, stays as ordinary text.
  EXPECT_EQ(ToUTF8String(MakeServerMessageText(MString(u"  bad\x1B[31m\r\nline\u202E two\t\u0085 "))),
            "bad [31m line two");
  const std::string longText(1000, 'w');
  const std::string shown = ToUTF8String(MakeServerMessageText(FromUTF8String(longText)));
  EXPECT_EQ(shown, std::string(static_cast<size_t>(kMaxServerMessageLength), 'w') + "...");

  FakeWebServer server({Exchange{"HTTP/1.0 200 OK\n\n\xC3\xA9rror\x07 " + std::string(2000, 'z')}});
  try {
    SubmitNote(Url(server), MString("s"), MString("1"), MString("t"), MString(""), MString(), MString(), false);
    ADD_FAILURE() << "no exception";
  } catch (const MException& e) {
    // The reply's two bytes C3 A9 are read as UTF-8 and make one character. The 3 added to the
    // length below is for the dots.
    EXPECT_EQ(e.GetMessage().GetChar(0), u'\u00E9');
    EXPECT_EQ(e.GetMessage().GetLength(), kMaxServerMessageLength + 3);
  }
}

TEST_F(MNoteSubmissionTest, AnEmptyNoteSendsNothing) {
  FakeWebServer server({Exchange{"HTTP/1.0 200 OK\n\n"}});
  FakeNoteWindow window("me@example.org", "");
  ExpectFailure([&] { SubmitNoteFromWindow(window, Url(server), MString("s"), MString("1")); }, 0,
                "You did not specify any note.");
  // The note is checked before a connection is opened, so nothing reaches the server, not even the
  // address that was filled in.
  EXPECT_EQ(server.ConnectionCount(), 0);
}

// A server that answers one byte a second: the note's wait check runs all
// along and its Cancel ends the exchange at once; without one, the
// exchange's deadline does.
TEST_F(MNoteSubmissionTest, ATricklingServerEndsAtCancelOrTheDeadline) {
  // Header and body make 86 bytes, so the reply would take well over a minute; cancel and deadline
  // both strike while the header is still arriving.
  Exchange slow{"HTTP/1.0 200 OK\nContent-Length: 50\n\n" + std::string(50, 'x')};
  slow.byteIntervalMs = 1000;
  FakeWebServer server({slow, slow});
  ChangeSettings([](MWebSettings& settings) { settings.exchangeTimeoutMs = 2500; });
  FakeNoteWindow window("me@example.org", "hello");
  using Clock = std::chrono::steady_clock;
  Clock::time_point start = Clock::now();
  int checks = 0;
  ExpectFailure(
      [&] { SubmitNoteFromWindow(window, Url(server), MString("s"), MString("1"), [&] { return ++checks < 10; }); }, 0,
      "Processing has been cancelled.");
  EXPECT_EQ(checks, 10);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.5);
  start = Clock::now();
  ExpectFailure([&] { SubmitNoteFromWindow(window, Url(server), MString("s"), MString("1")); },
                MException::CodeNetworkTransport, "The exchange with the network peer took too long.");
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_GT(seconds, 2.0);
  EXPECT_LT(seconds, 4.0);
}

TEST_F(MNoteSubmissionTest, PresetsTravelAsHexAttachmentsOverHttps) {
  SSL_CTX* tls = authority_.MakeServerContext("DNS:localhost,IP:127.0.0.1");
  FakeWebServer server({Exchange{"HTTP/1.0 200 OK\n\n"}, Exchange{"HTTP/1.0 200 OK\n\n"}}, tls);
  SSL_CTX_free(tls);
  const MString url = Url(server, "https://");

  FakePresetWindow window("Ann", "", "", "warm");
  MMemoryStream preset;
  const uint8_t bytes[] = {0x00, 0xAB, 0x7F};
  preset.Write(bytes, 3);  // read from its start, whatever the position
  SubmitPresetAttachment(window, preset, url, MString("PRESET"), MString("9"), MString("a.preset"));
  const Fields fields = FormOf(server);
  ASSERT_EQ(fields.size(), 6u);
  // Lines for empty fields are left out, here the e-mail address and the website; the second
  // preset below shows the full set in order.
  EXPECT_EQ(fields[1].second, "TESTING PRESET\nName: Ann\nNotes: warm\n");
  EXPECT_EQ(fields[4], (std::pair<std::string, std::string>{"attachementname", "a.preset"}));
  EXPECT_EQ(fields[5], (std::pair<std::string, std::string>{"attachementhex", "00AB7F"}));

  MXMLItem item(MString("preset"));
  item.SetAttribute(MString("Name"), MString("x"));
  FakePresetWindow full("Ann", "a@b.c", "w.example", "n");
  SubmitPreset(full, item, url, MString("PRESET"), MString("9"), MString("x.preset"));
  const Fields second = FormOf(server, 1);
  ASSERT_EQ(second.size(), 6u);
  EXPECT_EQ(second[1].second, "TESTING PRESET\nName: Ann\nE-mail: a@b.c\nWWW: w.example\nNotes: n\n");
  std::string document;
  // Turns each pair of hexadecimal digits back into a byte, 3C into < for example; the i + 1 in
  // the condition keeps a lone last digit from being read as a pair.
  for (size_t i = 0; i + 1 < second[5].second.size(); i += 2) {
    document.push_back(static_cast<char>(std::stoi(second[5].second.substr(i, 2), nullptr, 16)));
  }
  EXPECT_EQ(document.rfind("<?xml", 0), 0u) << document;
  EXPECT_NE(document.find("<preset Name=\"x\""), std::string::npos) << document;
}

TEST_F(MNoteSubmissionTest, StorePresetAuthorCopiesOnlyFilledFields) {
  MXMLItem item(MString("Author"));
  item.SetAttribute(MString("Name"), MString("old name"));
  item.SetAttribute(MString("Email"), MString("old@mail"));
  item.value = MString("old notes");
  FakePresetWindow window("", "", "www.example", "new notes");
  // An empty window field leaves the stored value alone, so name and address survive, while the
  // website is added as WWW and the notes replace the item's value.
  StorePresetAuthor(window, item);
  EXPECT_EQ(ToUTF8String(item.GetAttributeOrDefault(MString("Name"), MString())), "old name");
  EXPECT_EQ(ToUTF8String(item.GetAttributeOrDefault(MString("Email"), MString())), "old@mail");
  EXPECT_EQ(ToUTF8String(item.GetAttributeOrDefault(MString("WWW"), MString())), "www.example");
  EXPECT_EQ(ToUTF8String(item.value), "new notes");

  MXMLItem fresh(MString("Author"));
  FakePresetWindow empty("", "", "", "");
  StorePresetAuthor(empty, fresh);
  // Empty fields must not create empty attributes either.
  EXPECT_EQ(fresh.GetAttributeCount(), 0);
  EXPECT_TRUE(fresh.value.IsEmpty());
}

}  // namespace
