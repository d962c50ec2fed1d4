/*
 * Runs the online preset exchange against a scripted web server on the local machine and checks
 * the requests sent, the presets file left behind and what the progress window saw. An exchange
 * posts a receive request, merges the offered presets into the file's tree, posts the user's own
 * presets if there are any to send, and then stores the file. The helpers build replies and decode
 * requests with zlib directly, so the product's own compression code is not used to check itself.
 * Clock and web settings are shared by the whole process, so the fixture sets them before each
 * test and restores them afterwards.
 */
#include "PresetTestTools.h"
#include "foundation/MDateTime.h"
#include "presets/MPresetManagerBase.h"
#include "presets/MPresetManagerT.h"
#include "presets/MPresetUserInterface.h"
#include "streams/net/FakeWebServer.h"
#include "streams/net/MWebSettings.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

using presettest::Dump;
using presettest::FakeControl;
using presettest::FakeSubject;
using presettest::MessageOf;
using presettest::Parse;
using presettest::U8;
using xmltest::Text;

namespace {

using Manager = MPresetManagerT<FakeSubject>;

// These two texts are compared exactly. They also tell the outcomes apart: a failed connection, a
// bad reply and a cancel during the receive all give the first, a later cancel gives the second.
constexpr char kUnreachable[] = "Could not access the preset exchange server.";
constexpr char kCancelled[] = "Processing has been cancelled.";
constexpr char kStamp[] = "2026-12-27 10:00:00";  // the fixed clock's time as the file stores it

// The casts only narrow to the field types; nothing checks the ranges, so callers have to pass a
// real date and time.
MDateTime At(int year, int month, int day, int hour, int minute, int second) {
  MDateTime t;
  t.date.year = int16_t(year);
  t.date.month = uint8_t(month);
  t.date.day = uint8_t(day);
  t.time.hour = uint8_t(hour);
  t.time.minute = uint8_t(minute);
  t.time.second = uint8_t(second);
  return t;
}

// Kept at namespace scope because the clock set in SetUp is a lambda without captures. A test
// moves time by assigning here, and the next reading of the clock sees it.
MDateTime gNow;

// --- the reply and request forms, worked out with zlib itself ------------------

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // unsigned char matters: with a signed char a byte such as 0x9C would be negative and c >> 4
  // would index before the digits. Here it gives "9" and then "C".
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Reads two digits per byte, so "78DA" becomes the bytes 0x78 and 0xDA. A single digit left at the
// end is ignored, and a pair that does not start with a number makes stoi throw.
std::string Unhex(const std::string& text) {
  std::string out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(char(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

std::string Deflate(const std::string& text) {
  // size goes in as the capacity, the worst case for this input, and comes back as the number of
  // bytes written. Without the resize below, the result would end in zero bytes.
  uLongf size = compressBound(uLong(text.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                      uLong(text.size()), 9),
            Z_OK);
  out.resize(size);
  return out;
}

std::string Inflate(const std::string& bytes) {
  // A zlib stream does not say how long its content is, so the buffer grows fourfold while it
  // proves too small: 4096, 16384 and so on up to 64 MiB. At that size a further Z_BUF_ERROR fails
  // the expectation instead of looping on.
  for (uLongf capacity = 4096;; capacity *= 4) {
    std::string out(capacity, '\0');
    // Set anew in each round, because uncompress overwrites it.
    uLongf size = capacity;
    const int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                                  reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()));
    if (result == Z_BUF_ERROR && capacity < (64u << 20)) continue;
    EXPECT_EQ(result, Z_OK);
    out.resize(size);
    return out;
  }
}

std::string Document(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><presets>" + body + "</presets>";
}

// What the server offers for a receive request: hexadecimal text of the
// zlib-compressed document.
std::string Offer(const std::string& body) { return Hex(Deflate(Document(body))); }

net_test::Exchange Reply(const std::string& body, const std::string& status = "200 OK") {
  net_test::Exchange exchange;
  // No Content-Length is sent, so the body ends where the server closes the connection, as
  // HTTP/1.0 allows.
  exchange.reply = "HTTP/1.0 " + status + "\r\nContent-Type: text/plain\r\n\r\n" + body;
  return exchange;
}

net_test::Exchange Stall() {
  net_test::Exchange exchange;
  // The reply stays empty. Tests that use this shorten the read timeout to 300 ms, so that they do
  // not wait out the fixture's 2000 ms.
  exchange.stall = true;
  return exchange;
}

using Form = std::vector<std::pair<std::string, std::string>>;

Form FormOf(const std::string& request) { return net_test::DecodeForm(net_test::BodyOf(request)); }

// The tree a send request carried.
std::string SentTree(const std::string& request) {
  const Form form = FormOf(request);
  EXPECT_EQ(form.size(), 3u);
  // EXPECT_EQ does not stop the function, so this return keeps form[2] from being read when fields
  // are missing.
  if (form.size() != 3) return "";
  EXPECT_EQ(form[2].first, "data");
  // The data has to be upper-case hexadecimal throughout. The next line then undoes the layers
  // from the outside in: hexadecimal, zlib, XML.
  EXPECT_EQ(form[2].second.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  return Dump(*Parse(Inflate(Unhex(form[2].second))));
}

// --- the progress window --------------------------------------------------------

struct ProgressLog {
  // The log lives outside the window object, which is gone by the time a test looks. It is not
  // cleared between exchanges either: counts add up until a test assigns a fresh ProgressLog.
  int opened = 0;
  bool open = false;
  std::vector<std::string> texts;  // the opening text, then every change
  MObject* parent = nullptr;
  int32_t range = 0;
  int32_t advanced = 0;
  // A negative value means never. Zero cancels at the very first check, because advanced starts at
  // 0 and 0 >= 0 holds.
  int32_t cancelAfter = -1;       // Cancel is pressed once this many units were added
  int keptAlive = 0;              // KeepAlive calls, made while the exchange waits
  int cancelAfterKeptAlive = -1;  // Cancel is pressed at this KeepAlive call
};

class RecordingProgress : public MPresetProgress {
 public:
  explicit RecordingProgress(ProgressLog& log) : log_(log) {}
  // Closing is recorded by the destructor, so a test can see that the window went away even when
  // the exchange ended with an exception.
  ~RecordingProgress() override { log_.open = false; }
  void SetText(const MString& text) override { log_.texts.push_back(U8(text)); }
  bool IsCancelled() override {
    // Two independent triggers: progress units added, or KeepAlive calls made. Once one is reached
    // the answer stays true, since both counters only grow here.
    return (log_.cancelAfter >= 0 && log_.advanced >= log_.cancelAfter) ||
           (log_.cancelAfterKeptAlive >= 0 && log_.keptAlive >= log_.cancelAfterKeptAlive);
  }
  void Advance(int32_t delta) override { log_.advanced += delta; }
  void KeepAlive() override { ++log_.keptAlive; }

 private:
  ProgressLog& log_;
};

class ProgressUserInterface : public presettest::FakeUserInterface {
 public:
  std::unique_ptr<MPresetProgress> OpenProgress(const MString& text, MObject* parent, int32_t range) override {
    ++log.opened;
    log.open = true;
    log.texts.push_back(U8(text));
    log.parent = parent;
    log.range = range;
    // The window holds a reference to log, so this object has to outlive it.
    return std::make_unique<RecordingProgress>(log);
  }
  ProgressLog log;
};

// --- fixture --------------------------------------------------------------------

class PresetExchangeTest : public presettest::PresetFolderTest {
 protected:
  void SetUp() override {
    PresetFolderTest::SetUp();
    // Has to come before the first ChangeSettings, or TearDown would restore the test values.
    savedSettings_ = GetWebSettings();
    ChangeSettings([&](MWebSettings& settings) {
      // Makes the test authority the one that https certificates are checked against. Only the
      // certificate test relies on it; the others use plain http.
      settings.caFile = Text(authority_.WritePem(Home() + "/test-ca.pem"));
      settings.connectTimeoutMs = 2000;
      settings.readTimeoutMs = 2000;
    });
    // Must stay the same moment as kStamp, which the expected file contents are built from.
    gNow = At(2026, 12, 27, 10, 0, 0);
    MPresetManagerBase::SetClock([] { return gNow; });
    // The id shows up twice in the tests: as the "id" field of both requests and as the start of
    // the file name "Fakepresets.xml".
    manager.SetId("Fake");
    manager.SetOwner(&subject);
  }
  void TearDown() override {
    // Without these two resets, later tests in the same process would run with the frozen clock
    // and the short timeouts.
    MPresetManagerBase::SetClock(nullptr);
    SetWebSettings(savedSettings_);
    PresetFolderTest::TearDown();
  }

  // Works on a copy of the current settings and sets the whole of it, so fields the callback
  // leaves alone keep their values.
  template <class Change>
  void ChangeSettings(Change&& change) {
    MWebSettings settings = GetWebSettings();
    change(settings);
    SetWebSettings(settings);
  }

  std::string FilePath() const { return FolderPath("Fakepresets.xml"); }
  // rootAttributes is put right behind the element name, so it has to begin with a blank, as in "
  // ExchangeIndex=\"2\"". The body is raw XML and is not escaped, which lets a test write a broken
  // file on purpose.
  void WritePresets(const std::string& body, const std::string& rootAttributes = "") {
    WriteText(FilePath(), "<?xml version=\"1.0\" encoding=\"utf-8\"?><Fakepresets" + rootAttributes + ">" + body +
                              "</Fakepresets>");
  }
  std::string FileTree() const { return Dump(*Load(FilePath())); }
  std::string FileBytes() const { return ReadFile(FilePath()); }

  // The numeric host has to match the IP entry in the certificates that the https test makes.
  static std::string Address(uint16_t port, const char* scheme = "http") {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + "/monlinepresetexchange.php";
  }
  int32_t Exchange(const std::string& address) {
    return MPresetManagerBase::ExchangePresetsOnline(manager, Text(address), FakeControl(3));
  }
  // Gives the message of the exception the exchange threw, or an empty string if it went through.
  std::string ExchangeFailure(const std::string& address) {
    return MessageOf([&] { Exchange(address); });
  }

  net_test::TestAuthority authority_;
  ProgressUserInterface ui;
  // Declared before manager, which is given its address in SetUp, so it is destroyed after the
  // manager.
  FakeSubject subject;
  Manager manager;

 private:
  MWebSettings savedSettings_;
};

// Own presets of every kind: one to send, one named like a proposed name,
// one already exchanged, one unnamed, one in a folder, and a named folder
// holding an unnamed empty one.
constexpr char kOwnPresets[] =
    "<preset name=\"Mine\" value=\"m\"/>"
    "<preset name=\"My Preset 3\" value=\"p\"/>"
    "<preset name=\"Old\" ExchangeIndex=\"0\"/>"
    "<preset name=\"\"/>"
    "<Directory Name=\"F\"><preset name=\"Deep\"/></Directory>"
    "<Directory Name=\"Empty\"><Directory/></Directory>";

TEST_F(PresetExchangeTest, ReceivesMergesSendsOwnPresetsAndStoresTheIndex) {
  // With index 2 in the file, the offer below splits up: R1 with index 1 is old, while R5, R6 and
  // R3 are new. "mine" has a new index but is skipped because its name equals "Mine" apart from
  // case. That leaves 3 added.
  WritePresets(kOwnPresets, " ExchangeIndex=\"2\"");
  net_test::FakeWebServer server({Reply(Offer("<preset name=\"R1\" ExchangeIndex=\"1\"/>"
                                              "<preset name=\"R5\" ExchangeIndex=\"5\" value=\"r5\"/>"
                                              "<preset name=\"mine\" ExchangeIndex=\"4\"/>"
                                              "<Directory Name=\"New\"><preset name=\"R6\" ExchangeIndex=\"6\"/>"
                                              "</Directory>"
                                              "<Directory Name=\"f\"><preset name=\"R3\" ExchangeIndex=\"3\"/>"
                                              "</Directory>")),
                                  Reply("OK\n")});

  // R1 was received before (1 < 2) and "mine" is there already.
  EXPECT_EQ(Exchange(Address(server.Port())), 3);

  const auto requests = server.WaitForRequests(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].rfind("POST /monlinepresetexchange.php HTTP/1.0\n", 0), 0u) << requests[0];
  EXPECT_EQ(FormOf(requests[0]), (Form{{"id", "Fake"}, {"cmd", "receive"}}));
  // The sent tree shows the order of work. The folder "New" exists only after the merge, so the
  // merge comes first; R6 is missing from it because received presets are not sent back. Folders
  // stay even when nothing in them is sent, except the unnamed one inside "Empty".
  const Form send = FormOf(requests[1]);
  ASSERT_GE(send.size(), 2u);
  EXPECT_EQ(send[0], (std::pair<std::string, std::string>{"id", "Fake"}));
  EXPECT_EQ(send[1], (std::pair<std::string, std::string>{"cmd", "send"}));
  // Only own presets never exchanged and not named like proposed names; the
  // root still has the old index and the new attempt time.
  EXPECT_EQ(SentTree(requests[1]), std::string("Fakepresets{ExchangeIndex=2,LastOnlineExchange=") + kStamp +
                                       "}\"\"(preset{name=Mine,value=m}\"\"() "
                                       "Directory{Name=F}\"\"(preset{name=Deep}\"\"()) "
                                       "Directory{Name=Empty}\"\"() Directory{Name=New}\"\"())");

  // New presets carry the new index 6 + 1, every own preset "0".
  EXPECT_EQ(FileTree(), std::string("Fakepresets{ExchangeIndex=7,LastOnlineExchange=") + kStamp +
                            "}\"\"("
                            "preset{ExchangeIndex=0,name=Mine,value=m}\"\"() "
                            "preset{ExchangeIndex=0,name=My Preset 3,value=p}\"\"() "
                            "preset{ExchangeIndex=0,name=Old}\"\"() "
                            "preset{ExchangeIndex=0,name=}\"\"() "
                            "Directory{Name=F}\"\"(preset{ExchangeIndex=0,name=Deep}\"\"() "
                            "preset{ExchangeIndex=7,name=R3}\"\"()) "
                            "Directory{Name=Empty}\"\"(Directory{}\"\"()) "
                            "preset{ExchangeIndex=7,name=R5,value=r5}\"\"() "
                            "Directory{Name=New}\"\"(preset{ExchangeIndex=7,name=R6}\"\"()))");

  EXPECT_EQ(ui.log.opened, 1);
  // The window has to be closed by the time the exchange returns.
  EXPECT_FALSE(ui.log.open);
  EXPECT_EQ(ui.log.parent, FakeControl(3));
  EXPECT_EQ(ui.log.range, 5);
  EXPECT_EQ(ui.log.advanced, 6);
  EXPECT_EQ(ui.log.texts, (std::vector<std::string>{"Searching for internet connection for online preset exchange",
                                                    "Performing online preset exchange"}));
}

TEST_F(PresetExchangeTest, AnOfferSeenBeforeAddsNothingAndNothingOwnSendsNothing) {
  // Five presets with the indexes 1 to 5, so the first exchange stores 5 + 1 = 6 on the root and
  // on each preset.
  std::string offer;
  for (int i = 1; i <= 5; ++i) {
    offer += "<preset name=\"A" + std::to_string(i) + "\" ExchangeIndex=\"" + std::to_string(i) + "\"/>";
  }
  net_test::FakeWebServer server({Reply(Offer(offer)), Reply(Offer(offer))});
  // No presets file yet.
  EXPECT_EQ(Exchange(Address(server.Port())), 5);
  EXPECT_EQ(FileTree(), std::string("presets{ExchangeIndex=6,LastOnlineExchange=") + kStamp +
                            "}\"\"(preset{ExchangeIndex=6,name=A1}\"\"() preset{ExchangeIndex=6,name=A2}\"\"() "
                            "preset{ExchangeIndex=6,name=A3}\"\"() preset{ExchangeIndex=6,name=A4}\"\"() "
                            "preset{ExchangeIndex=6,name=A5}\"\"())");
  // In the second round all offered indexes lie below the stored 6, so nothing is added. Every
  // preset already carries an index, so there is nothing to send either.
  const std::string first = FileTree();

  gNow = At(2027, 1, 5, 8, 30, 0);
  EXPECT_EQ(Exchange(Address(server.Port())), 0);
  std::string expected = first;
  // The time of the attempt is the one difference allowed: it moves on even when an exchange
  // brings nothing.
  expected.replace(expected.find(kStamp), std::string(kStamp).size(), "2027-01-05 08:30:00");
  EXPECT_EQ(FileTree(), expected);
  EXPECT_EQ(server.ConnectionCount(), 2);  // two receive requests, no send request
}

// Every way a receive can fail stores the attempt's time and nothing else.
TEST_F(PresetExchangeTest, AReceiveThatFailsStoresOnlyTheAttemptTime) {
  // 240 presets with names and values spread by multiplication, so that they compress badly
  // enough. The "larger than the reply limit" case needs more than 2048 hexadecimal digits, which
  // the assertion below makes certain.
  std::string many;
  for (int i = 10; i < 250; ++i) {
    many += "<preset name=\"Server preset " + std::to_string(i * 7919) + "\" ExchangeIndex=\"" + std::to_string(i) +
            "\" value=\"" + std::to_string(i * 104729) + "\"/>";
  }
  const std::string compressed = Deflate(Document(many));
  const std::string offerHex = Hex(compressed);
  ASSERT_GT(offerHex.size(), 2048u);
  // A complete document, then more than the zlib stream may inflate.
  const std::string bomb =
      Hex(Deflate(Document("<preset name=\"X\" ExchangeIndex=\"9\"/>") + std::string((size_t(64) << 20) + 4096, ' ')));
  // The preset in the middle is valid and new, so the 300 folders around it are the one reason for
  // this offer to fail.
  std::string deep = "<preset name=\"X\" ExchangeIndex=\"9\"/>";
  for (int i = 0; i < 300; ++i) deep = "<Directory Name=\"d\">" + deep + "</Directory>";
  const struct {
    const char* what;
    std::vector<net_test::Exchange> script;  // empty: nothing listens
    // Zero here, as in the next field, keeps the value the fixture has set.
    int64_t maxBodyBytes;
    int32_t readTimeoutMs;
  } cases[] = {
      {"empty reply", {Reply("")}, 0, 0},
      {"not hexadecimal", {Reply("78DA0G")}, 0, 0},
      {"neither zlib nor XML", {Reply(Hex("this is no document"))}, 0, 0},
      {"compressed document cut short", {Reply(Hex(compressed.substr(0, compressed.size() / 2)))}, 0, 0},
      {"plain document cut short",
       {Reply(Hex("<presets><preset name=\"X\" ExchangeIndex=\"9\"/><preset name=\"Y\""))},
       0,
       0},
      {"root without anything", {Reply(Offer(""))}, 0, 0},
      {"inflates beyond the limit", {Reply(bomb)}, 0, 0},
      {"nested deeper than the reader allows", {Reply(Offer(deep))}, 0, 0},
      {"error status", {Reply(offerHex, "500 Internal Server Error")}, 0, 0},
      {"larger than the reply limit", {Reply(offerHex)}, 2048, 0},
      {"announcing more than the reply limit",
       {net_test::Exchange{"HTTP/1.0 200 OK\r\nContent-Length: 9999999999\r\n\r\n" + offerHex}},
       0,
       0},
      {"server stalls", {Stall()}, 0, 300},
      {"nothing listens", {}, 0, 0},
  };
  const std::string own = "<preset name=\"Mine\"/>";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written afresh for each case, because the case before has changed the time. The old time
    // differs from kStamp, so the check below shows that the attempt was stored.
    WritePresets(own, " ExchangeIndex=\"3\" LastOnlineExchange=\"2026-01-01 00:00:00\"");
    const MWebSettings before = GetWebSettings();
    ChangeSettings([&](MWebSettings& settings) {
      if (c.maxBodyBytes > 0) settings.maxBodyBytes = c.maxBodyBytes;
      if (c.readTimeoutMs > 0) settings.readTimeoutMs = c.readTimeoutMs;
    });
    std::unique_ptr<net_test::FakeWebServer> server;
    // Used as it is only by the case with an empty script. Otherwise the port of the running
    // server replaces it.
    uint16_t port = net_test::ClosedPort();
    if (!c.script.empty()) {
      server = std::make_unique<net_test::FakeWebServer>(c.script);
      port = server->Port();
    }

    EXPECT_EQ(ExchangeFailure(Address(port)), kUnreachable);
    // Put back before the next case, or the 2048-byte limit would make the cases after it fail for
    // the wrong reason.
    SetWebSettings(before);

    // The index stays 3 and "Mine" gets no index of its own, so a later exchange still asks for
    // the same presets and still sends this one.
    EXPECT_EQ(FileTree(), std::string("Fakepresets{ExchangeIndex=3,LastOnlineExchange=") + kStamp +
                              "}\"\"(preset{name=Mine}\"\"())");
    if (server) {
      EXPECT_EQ(server->ConnectionCount(), 1);  // and no send request
    }
    EXPECT_FALSE(ui.log.open);
  }
}

TEST_F(PresetExchangeTest, ASendThatFailsOrIsRefusedChangesNothing) {
  // The receive succeeds in every case here, so the failure comes from the send.
  const std::string offer = Offer("<preset name=\"R5\" ExchangeIndex=\"5\"/>");
  const struct {
    const char* what;
    net_test::Exchange reply;
  } cases[] = {
      {"refused", Reply("FAIL\nOK\n")}, {"a longer word", Reply("OKAY\n")},
      {"empty reply", Reply("")},       {"error status", Reply("OK\n", "503 Service Unavailable")},
      {"server stalls", Stall()},
  };
  ChangeSettings([](MWebSettings& settings) { settings.readTimeoutMs = 300; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WritePresets("<preset name=\"Mine\"/>", " ExchangeIndex=\"3\"");
    const std::string before = FileBytes();
    net_test::FakeWebServer server({Reply(offer), c.reply});
    EXPECT_EQ(ExchangeFailure(Address(server.Port())), kUnreachable);
    // Compared byte by byte: unlike after a failed receive, not even the time of the attempt is
    // stored, and the R5 already merged is lost with the rest.
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(server.ConnectionCount(), 2);
  }

  // Case and blanks around the first line do not matter.
  WritePresets("<preset name=\"Mine\"/>", " ExchangeIndex=\"3\"");
  net_test::FakeWebServer server({Reply(offer), Reply("  ok \r\nanything\n")});
  EXPECT_EQ(Exchange(Address(server.Port())), 1);
  // R5 had index 5, so the new index is 6. "Mine" gets 0, which marks it as exchanged and keeps it
  // from being sent again.
  EXPECT_EQ(FileTree(), std::string("Fakepresets{ExchangeIndex=6,LastOnlineExchange=") + kStamp +
                            "}\"\"(preset{ExchangeIndex=0,name=Mine}\"\"() preset{ExchangeIndex=6,name=R5}\"\"())");
}

TEST_F(PresetExchangeTest, ANamelessReceivedPresetDropsTheWholeExchange) {
  WritePresets("<preset name=\"Mine\"/>");
  const std::string before = FileBytes();
  net_test::FakeWebServer server({Reply(Offer("<preset name=\"R5\" ExchangeIndex=\"5\"/>"
                                              "<Directory Name=\"D\"><preset ExchangeIndex=\"6\"/></Directory>")),
                                  Reply("OK\n")});
  // No exception in this case: the result is 0, R5 is dropped although it is valid, and the time
  // of the attempt is not stored. The single connection shows that the send was not reached.
  EXPECT_EQ(Exchange(Address(server.Port())), 0);
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(server.ConnectionCount(), 1);
  EXPECT_FALSE(ui.log.open);
}

TEST_F(PresetExchangeTest, CancelInTheProgressWindow) {
  const std::string offer = Offer("<preset name=\"R5\" ExchangeIndex=\"5\"/>");
  const std::string stored = std::string("Fakepresets{ExchangeIndex=6,LastOnlineExchange=") + kStamp +
                             "}\"\"(preset{ExchangeIndex=0,name=Mine}\"\"() preset{ExchangeIndex=6,name=R5}\"\"())";
  const struct {
    // Units of progress, not milliseconds: the exchange is cancelled at its first check after that
    // many units were added.
    int32_t cancelAfter;
    const char* message;  // "" for success
    bool unchanged;       // the file is as before
  } cases[] = {
      // The first check lies inside the receive: it ends as an unreachable
      // server does.
      {0, kUnreachable, false},
      {1, kCancelled, true},
      {2, kCancelled, true},
      {3, kCancelled, true},
      {4, kCancelled, true},
      // Once the file is written nothing is left to cancel.
      {5, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cancelAfter);
    WritePresets("<preset name=\"Mine\"/>");
    const std::string before = FileBytes();
    // The counters have to start at zero again, or the units of the case before would trigger the
    // cancel too early.
    ui.log = ProgressLog();
    ui.log.cancelAfter = c.cancelAfter;
    net_test::FakeWebServer server({Reply(offer), Reply("OK\n")});
    // Stays -1 when the exchange throws. Only the case that runs to its end reads it.
    int32_t added = -1;
    EXPECT_EQ(MessageOf([&] { added = Exchange(Address(server.Port())); }), c.message);
    EXPECT_FALSE(ui.log.open);
    if (c.unchanged) {
      EXPECT_EQ(FileBytes(), before);
    } else if (c.cancelAfter == 0) {
      // The receive counts as failed, so the time of the attempt is stored, but no index and no
      // R5.
      EXPECT_EQ(FileTree(), std::string("Fakepresets{LastOnlineExchange=") + kStamp + "}\"\"(preset{name=Mine}\"\"())");
    } else {
      EXPECT_EQ(added, 1);
      EXPECT_EQ(FileTree(), stored);
    }
  }
}

// A server that answers one byte a second: the progress window is kept
// alive all along, Cancel ends the exchange at once, and without it the
// exchange's deadline does; both as an unreachable server.
TEST_F(PresetExchangeTest, ATricklingServerLeavesTheWindowAliveAndEndsAtCancelOrTheDeadline) {
  net_test::Exchange slow = Reply(Offer("<preset name=\"R5\" ExchangeIndex=\"5\"/>"));
  // One second between bytes is less than the 2000 ms read timeout, so that timeout does not end
  // the exchange. Only Cancel or the deadline for the whole exchange, set to 2500 ms below, can.
  slow.byteIntervalMs = 1000;
  net_test::FakeWebServer server({slow, slow});
  ChangeSettings([](MWebSettings& settings) { settings.exchangeTimeoutMs = 2500; });
  using Clock = std::chrono::steady_clock;
  // First a cancel at the 20th KeepAlive call, then a round without one.
  for (int cancelAt : {20, -1}) {
    SCOPED_TRACE(cancelAt);
    WritePresets("<preset name=\"Mine\"/>");
    ui.log = ProgressLog();
    ui.log.cancelAfterKeptAlive = cancelAt;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(ExchangeFailure(Address(server.Port())), kUnreachable);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (cancelAt > 0) {
      // Equal and not merely at least: after the call at which Cancel is pressed, no further one
      // may follow.
      EXPECT_EQ(ui.log.keptAlive, cancelAt);
      // Less than the 2.5 seconds of the deadline, so it was Cancel that ended this round.
      EXPECT_LT(seconds, 2.0);
    } else {
      // At one call per 100 ms, 2500 ms would give 25; the lower figure leaves room for a slow
      // machine, as do the 2.0 and 4.0 seconds below.
      EXPECT_GE(ui.log.keptAlive, 20);  // some every 100 ms at least
      EXPECT_GT(seconds, 2.0);
      EXPECT_LT(seconds, 4.0);
    }
    EXPECT_FALSE(ui.log.open);
  }
}

TEST_F(PresetExchangeTest, AnUnreadablePresetsFileIsLeftAloneAndNothingIsAsked) {
  WritePresets("<preset name=\"Mine\"><unclosed>");
  const std::string before = FileBytes();
  net_test::FakeWebServer server({Reply(Offer("<preset name=\"R5\" ExchangeIndex=\"5\"/>"))});
  const std::string message = ExchangeFailure(Address(server.Port()));
  // The error has to come from reading the file, not from the network. With no connection made and
  // no window opened, the file must have been read before either.
  EXPECT_NE(message, "");
  EXPECT_NE(message, kUnreachable);
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(server.ConnectionCount(), 0);
  EXPECT_EQ(ui.log.opened, 0);
}

TEST_F(PresetExchangeTest, ReceivedNamesStayPlainText) {
  WritePresets("");
  // One reply is enough: the file holds no presets of the user, so no send request follows.
  net_test::FakeWebServer server(
      {Reply(Offer("<preset name=\"&lt;b&gt;&amp;&quot;x&quot;&lt;/b&gt;\" "
                   "ExchangeIndex=\"1\"/>"
                   "<Directory Name=\"../../outside\">"
                   "<preset name=\"..\\evil&#10;line\" ExchangeIndex=\"2\"/></Directory>"))});
  EXPECT_EQ(Exchange(Address(server.Port())), 2);
  // The entities are decoded and "&#10;" becomes a real line break, yet names stay names: the
  // folder called "../../outside" is an element in the tree, and the listing below finds no entry
  // besides the presets file.
  EXPECT_EQ(FileTree(), std::string("Fakepresets{ExchangeIndex=3,LastOnlineExchange=") + kStamp +
                            "}\"\"(preset{ExchangeIndex=3,name=<b>&\"x\"</b>}\"\"() "
                            "Directory{Name=../../outside}\"\"(preset{ExchangeIndex=3,name=..\\evil\nline}\"\"()))");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Fakepresets.xml"}));
}

// Packing keeps only "name" and "compressed" outside a preset: a packed
// preset that came from the server is still never sent back.
TEST_F(PresetExchangeTest, PackedPresetsKeepTheirExchangeState) {
  auto root = Parse(
      "<Fakepresets><preset name=\"Got\" ExchangeIndex=\"3\" v=\"1\"/><preset name=\"Own\" v=\"2\"/></Fakepresets>");
  // The result is the number of presets packed: "Got" and "Own".
  ASSERT_EQ(PackPresets(*root), 2);
  MPresetStore::Write(*root, Text(FilePath()));
  net_test::FakeWebServer server({Reply(Offer("<preset name=\"R5\" ExchangeIndex=\"5\"/>")), Reply("OK\n")});
  EXPECT_EQ(Exchange(Address(server.Port())), 1);
  const auto requests = server.WaitForRequests(2);
  ASSERT_EQ(requests.size(), 2u);
  const auto sent = Parse(Inflate(Unhex(FormOf(requests[1])[2].second)));
  // One item is left: "Got" is held back although its index now lies inside the packed data.
  ASSERT_EQ(sent->GetSubItemCount(), 1);
  MXMLItem plain{MString()};
  // A packed preset is sent in packed form, so it has to be unpacked before its attributes can be
  // compared.
  UnpackPreset(*sent->GetSubItemAt(0), plain);
  EXPECT_EQ(Dump(plain), "preset{name=Own,v=2}\"\"()");
}

TEST_F(PresetExchangeTest, HttpsChecksTheServerCertificate) {
  const std::string offer = Offer("<preset name=\"R5\" ExchangeIndex=\"5\"/>");
  {
    SSL_CTX* trusted = authority_.MakeServerContext("IP:127.0.0.1");
    net_test::FakeWebServer server({Reply(offer)}, trusted);
    // Gives up the test's own reference while the server is still running. An SSL_CTX is counted
    // by references, so the server needs one of its own.
    SSL_CTX_free(trusted);
    WritePresets("");
    EXPECT_EQ(Exchange(Address(server.Port(), "https")), 1);
  }
  {
    // A second authority, not the one in the settings. The certificate names the same IP address
    // as before, so the issuer is the one difference between the two halves.
    net_test::TestAuthority stranger;
    SSL_CTX* untrusted = stranger.MakeServerContext("IP:127.0.0.1");
    net_test::FakeWebServer server({Reply(offer)}, untrusted);
    SSL_CTX_free(untrusted);
    WritePresets("");
    EXPECT_EQ(ExchangeFailure(Address(server.Port(), "https")), kUnreachable);
    // A rejected certificate ends like an unreachable server: the time of the attempt is stored
    // and R5 is not.
    EXPECT_EQ(FileTree(), std::string("Fakepresets{LastOnlineExchange=") + kStamp + "}\"\"()");
  }
}

// --- the interval ---------------------------------------------------------------

TEST_F(PresetExchangeTest, TheIntervalCountsWholeSecondsOfLocalTime) {
  // An exchange is due when strictly more than days * 86400 seconds have passed. For 7 days that
  // is 604800: from December 20 at 10:00:00 to December 27 at 10:00:00 is exactly that and not
  // due, while starting one second earlier gives 604801 and is.
  const struct {
    const char* last;  // null: no attribute
    int32_t days;
    MDateTime now;
    bool due;
  } cases[] = {
      {nullptr, 7, At(2026, 12, 27, 10, 0, 0), true},
      {"2026-12-21 10:00:00", 7, At(2026, 12, 27, 10, 0, 0), false},  // six days
      {"2026-12-20 10:00:00", 7, At(2026, 12, 27, 10, 0, 0), false},  // seven days exactly
      {"2026-12-20 09:59:59", 7, At(2026, 12, 27, 10, 0, 0), true},   // and one second
      {"2026-12-26 09:59:59", 7, At(2027, 1, 2, 10, 0, 0), true},     // across the year
      {"2024-02-28 10:00:00", 1, At(2024, 2, 29, 10, 0, 0), false},   // a leap day
      {"2024-02-28 10:00:00", 1, At(2024, 3, 1, 10, 0, 0), true},
      {"2026-12-27 10:00:00", 0, At(2026, 12, 27, 10, 0, 1), true},
      {"not a time", 7, At(2026, 12, 27, 10, 0, 0), true},  // unreadable: exchange and write a good one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last != nullptr ? c.last : "(none)");
    // Neither file nor clock takes part: the stored time comes from this bare root and the present
    // from the table.
    MXMLItem root{MString("presets")};
    if (c.last != nullptr) root.SetAttribute("LastOnlineExchange", Text(c.last));
    EXPECT_EQ(MPresetManagerBase::IsOnlineExchangeDue(root, c.days, c.now), c.due);
  }
}

TEST_F(PresetExchangeTest, TheAutomaticExchangeRunsOnlyWhenTurnedOnAndDue) {
  WritePresets("<preset name=\"My preset\"/>");
  // Has no LastOnlineExchange, so an exchange would be due at once. The first call below does
  // nothing solely because no address is set.
  auto document = Load(FilePath());
  net_test::FakeWebServer server({Reply(Offer("<preset name=\"R5\" ExchangeIndex=\"5\"/>"))});

  // Off (no address): never, however long ago.
  EXPECT_EQ(manager.ExchangeOnlineWhenDue(*document, FakeControl(3)), 0);
  EXPECT_EQ(ui.log.opened, 0);

  // An unreachable server: dropped silently, and the attempt time moves on.
  manager.SetExchangeAddress(Text(Address(net_test::ClosedPort())));
  EXPECT_EQ(manager.ExchangeOnlineWhenDue(*document, FakeControl(3)), 0);
  EXPECT_EQ(ui.log.opened, 1);
  // The exchange wrote the new time to the file, so the document is loaded again. The checks below
  // then count from kStamp.
  document = Load(FilePath());
  EXPECT_EQ(U8(document->GetAttributeOrDefault("LastOnlineExchange", "")), kStamp);

  manager.SetExchangeAddress(Text(Address(server.Port())));
  // Exactly seven days after kStamp is not yet due, and one second later is. This fixes the
  // manager's own interval at 7 days.
  gNow = At(2027, 1, 3, 10, 0, 0);  // seven days on
  EXPECT_EQ(manager.ExchangeOnlineWhenDue(*document, FakeControl(3)), 0);
  EXPECT_EQ(ui.log.opened, 1);
  gNow = At(2027, 1, 3, 10, 0, 1);
  EXPECT_EQ(manager.ExchangeOnlineWhenDue(*document, FakeControl(3)), 1);
  // One connection, so no send request was made: "My preset" counts as a proposed name whatever
  // its case, and is not sent.
  EXPECT_EQ(server.ConnectionCount(), 1);

  EXPECT_EQ(U8(MPresetManagerBase::GetExchangeServerAddress()), "https://www.quorvane.com/monlinepresetexchange.php");
}

}  // namespace
