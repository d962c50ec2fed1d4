// The program under PipeWire's JACK library (pw-jack), as a desktop runs
// it: a PipeWire of the test's own, on its dummy driver in a runtime folder
// of its own, so that no desktop session or sound card is needed.

#include "display/window/XvfbTest.h"
#include "host/jack/JackTestRig.h"
#include "host/jack/MHostJackStateFile.h"
#include "support/TempHome.h"
#include "support/Unavailable.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using namespace vellisant::test;
using namespace std::chrono_literals;
using vellisant::platform::Installed;

class VellisantJackPipeWireTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    if (!Installed("pipewire") || !Installed("pw-jack"))
      VELLISANT_UNAVAILABLE("PipeWire's JACK is not installed (Debian packages pipewire-bin, pipewire-jack)");
    runtime = Home() + "/runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    // Its socket is the sign that it takes clients.
    ASSERT_TRUE(pipewire.Start({"pipewire"}, {"XDG_RUNTIME_DIR=" + runtime}, Home() + "/pipewire.log"));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!std::filesystem::exists(runtime + "/pipewire-0") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(std::filesystem::exists(runtime + "/pipewire-0")) << ReadText(Home() + "/pipewire.log");
  }
  void TearDown() override {
    int status = 0;
    if (program.Running()) {
      program.Signal(SIGTERM);
      program.Wait(20s, status);
    }
    if (pipewire.Running()) {
      pipewire.Signal(SIGTERM);
      pipewire.Wait(20s, status);
    }
    TempHome::TearDown();
  }

  std::string runtime;
  ChildProcess pipewire;
  ChildProcess program;
};

// It joins the graph, is run period after period by the dummy driver, and
// saves its state at SIGTERM as under jackd.
TEST_F(VellisantJackPipeWireTest, RunsUnderPwJackAndSavesItsStateAtSigterm) {
  const std::string state = Home() + "/pw.state";
  const std::string log = Home() + "/vellisant-jack.log";
  // PipeWire's JACK library keeps what it allocates until the process
  // ends: a leak check at the exit would report the library, not us.
  ASSERT_TRUE(program.Start({"pw-jack", VELLISANT_JACK_FILE, "--name", "vlpw", "--state", state, "--no-editor"},
                            {"XDG_RUNTIME_DIR=" + runtime, "ASAN_OPTIONS=detect_leaks=0"}, log));
  ASSERT_TRUE(WaitForText(log, "vellisant-jack: running as vlpw")) << ReadText(log);
  program.Signal(SIGTERM);
  int status = -1;
  ASSERT_TRUE(program.Wait(20s, status)) << ReadText(log);
  EXPECT_EQ(status, 0) << ReadText(log);
  const std::string text = ReadText(log);
  EXPECT_NE(text.find("state saved to " + state), std::string::npos) << text;
  // The end's line counts the periods the graph ran it for.
  const std::size_t at = text.find(" periods of ");
  ASSERT_NE(at, std::string::npos) << text;
  const std::size_t from = text.rfind(": ", at);
  ASSERT_NE(from, std::string::npos);
  EXPECT_GT(std::stoull(text.substr(from + 2, at - from - 2)), 0u) << text;
  std::vector<uint8_t> document;
  std::string why;
  EXPECT_EQ(MHostJackStateFile::Load(state, document, why), MHostJackStateFile::Read::kLoaded) << why;
}

// PipeWire killed under it: PipeWire's JACK tells no reason and keeps the
// client's calls answering from what it knew, yet the program says the
// server has gone, saves the state and ends with status 1 within 2 s, as
// under jackd.
TEST_F(VellisantJackPipeWireTest, WhenPipeWireIsKilledItEndsWithOneWithinTwoSecondsWithTheStateSaved) {
  const std::string state = Home() + "/pw.state";
  const std::string log = Home() + "/vellisant-jack.log";
  ASSERT_TRUE(program.Start({"pw-jack", VELLISANT_JACK_FILE, "--name", "vlpw", "--state", state, "--no-editor"},
                            {"XDG_RUNTIME_DIR=" + runtime, "ASAN_OPTIONS=detect_leaks=0"}, log));
  ASSERT_TRUE(WaitForText(log, "vellisant-jack: running as vlpw")) << ReadText(log);
  std::this_thread::sleep_for(200ms);
  pipewire.Signal(SIGKILL);
  const auto killed = std::chrono::steady_clock::now();
  int status = 0;
  const bool ended = program.Wait(2s, status);
  const auto took = std::chrono::steady_clock::now() - killed;
  ASSERT_TRUE(ended) << "still running 2 s after PipeWire's end\n" << ReadText(log);
  EXPECT_EQ(status, 1) << ReadText(log);
  EXPECT_LE(took, 2s);
  const std::string text = ReadText(log);
  EXPECT_NE(text.find("vellisant-jack: the JACK server has gone"), std::string::npos) << text;
  EXPECT_NE(text.find("state saved to " + state), std::string::npos) << text;
  std::vector<uint8_t> document;
  std::string why;
  EXPECT_EQ(MHostJackStateFile::Load(state, document, why), MHostJackStateFile::Read::kLoaded) << why;
}

// Without a server it says so in one line of its own, nothing of the
// library's before it, and under pw-jack it asks for PipeWire, not for the
// pw-jack it already runs under.
TEST_F(VellisantJackPipeWireTest, WithoutAServerItSaysWhichOneInALineOfItsOwn) {
  const std::string empty = Home() + "/no-server";
  std::filesystem::create_directories(empty);
  ::chmod(empty.c_str(), 0700);
  const struct {
    const char* what;
    std::vector<std::string> argv;
    std::vector<std::string> environment;
    const char* says;
  } cases[] = {
      {"jackd's library",
       {VELLISANT_JACK_FILE, "--no-editor"},
       {"JACK_DEFAULT_SERVER=" + JackTestServer::UniqueName() + "-none"},
       "vellisant-jack: no JACK server is running (start jackd, or run under pw-jack)"},
      {"pw-jack",
       {"pw-jack", VELLISANT_JACK_FILE, "--no-editor"},
       {"XDG_RUNTIME_DIR=" + empty},
       "vellisant-jack: no PipeWire server answers PipeWire's JACK library (start pipewire, or run without pw-jack "
       "under jackd)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string log = Home() + "/none-" + std::to_string(&c - cases) + ".log";
    ChildProcess alone;
    std::vector<std::string> environment = c.environment;
    environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    ASSERT_TRUE(alone.Start(c.argv, environment, log));
    int status = 0;
    ASSERT_TRUE(alone.Wait(20s, status)) << ReadText(log);
    EXPECT_EQ(status, 1);
    const std::string text = ReadText(log);
    EXPECT_EQ(text.substr(0, text.find(" (JACK status")), c.says) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
}

}  // namespace
