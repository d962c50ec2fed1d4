// The JACK client (tools/jack) as a user runs it, under a jackd of each
// test's own on the dummy backend at 48 kHz and 256 frames a period: its
// output against the render tool's, a period size changed under it, its
// state file across runs and refused, and the server's end under it.

#include "display/window/XvfbTest.h"
#include "host/Vst2Render.h"
#include "host/WavFile.h"
#include "host/jack/JackTestRig.h"
#include "host/jack/MHostJackStateFile.h"
#include "multiband/MLinearPhaseCrossover.h"
#include "support/StateChunks.h"
#include "support/TempHome.h"
#include "support/Unavailable.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vellisant::test;
using namespace std::chrono_literals;
using vellisant::platform::Installed;

constexpr const char* kClient = "vlj";
constexpr double kRate = 48000.0;
constexpr int32_t kPeriod = 256;

constexpr const char* kRunning = "vellisant-jack: running as ";

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

template <class Done>
bool WaitFor(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  const std::string text = ReadText(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class VellisantJackTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    if (!Installed("jackd")) VELLISANT_UNAVAILABLE("jackd is not installed (Debian package jackd2)");
    std::string why;
    ASSERT_TRUE(server.Start(JackTestServer::UniqueName(), kPeriod, Home() + "/jackd.log", why)) << why;
    statePath = Home() + "/vellisant.state";
    log = Home() + "/vellisant-jack.log";
  }

  // The program on the test's server, headless, until it says it runs (or,
  // with `untilPorts`, until its ports are there, before its activation);
  // with `connect`, joined to the system's ports.
  void StartProgram(bool connect = false, bool untilPorts = false) {
    std::vector<std::string> argv = {VELLISANT_JACK_FILE, "--name", kClient, "--state", statePath, "--no-editor"};
    if (connect) argv.push_back("--connect");
    const std::size_t runs = Count(ReadText(log), kRunning);
    ASSERT_TRUE(program.Start(argv, {"JACK_DEFAULT_SERVER=" + server.Name()}, log));
    if (watcher == nullptr) watcher = OpenTestClient(server.Name(), "watcher");
    ASSERT_NE(watcher, nullptr);
    ASSERT_TRUE(WaitForPort(watcher, std::string(kClient) + ":midi_out")) << ReadText(log);
    if (!untilPorts) {
      ASSERT_TRUE(WaitFor([&] { return Count(ReadText(log), kRunning) > runs; })) << ReadText(log);
    }
  }
  // SIGTERM, as a session manager ends it: answers its exit status.
  int EndProgram() {
    program.Signal(SIGTERM);
    int status = -1;
    EXPECT_TRUE(program.Wait(20s, status)) << ReadText(log);
    if (status != 0) ADD_FAILURE() << "status " << status << ":\n" << ReadText(log);
    return status;
  }
  void TearDown() override {
    if (watcher != nullptr) jack_client_close(watcher);
    watcher = nullptr;
    int status = 0;
    if (program.Running()) {
      program.Signal(SIGTERM);
      program.Wait(20s, status);
    }
    server.Stop();
    TempHome::TearDown();
  }

  // A program change on the program's midi_in, by a client of the test;
  // true once 20 periods went by after the one that carried it.
  bool SendProgramChange(uint8_t number, bool freewheel) {
    jack_client_t* sender = OpenTestClient(server.Name(), "sender");
    if (sender == nullptr) return false;
    struct Sender {
      jack_port_t* port = nullptr;
      uint8_t message[2] = {0xC0, 0};
      // -1 until connected. The server takes a new connection into its
      // graph at a cycle's start, maybe not the next one: the change goes
      // in several periods after the first (a repeat picks the same slot).
      std::atomic<int32_t> periods{-1};
    } state;
    state.message[1] = number;
    state.port = jack_port_register(sender, "midi", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(
        sender,
        [](jack_nframes_t frames, void* arg) {
          auto& s = *static_cast<Sender*>(arg);
          void* buffer = jack_port_get_buffer(s.port, frames);
          jack_midi_clear_buffer(buffer);
          const int32_t n = s.periods.load();
          if (n < 0) return 0;
          if (n >= 4 && n < 12) jack_midi_event_write(buffer, 0, s.message, 2);
          s.periods.store(n + 1);
          return 0;
        },
        &state);
    bool sent = state.port != nullptr && jack_activate(sender) == 0 &&
                (!freewheel || jack_set_freewheel(sender, 1) == 0) &&
                jack_connect(sender, jack_port_name(state.port), (std::string(kClient) + ":midi_in").c_str()) == 0;
    if (sent) {
      state.periods.store(0);
      const auto deadline = std::chrono::steady_clock::now() + 20s;
      while (state.periods.load() < 20 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
      sent = state.periods.load() >= 20;
    }
    if (freewheel) jack_set_freewheel(sender, 0);
    jack_deactivate(sender);
    jack_client_close(sender);
    return sent;
  }

  JackTestServer server;
  ChildProcess program;
  jack_client_t* watcher = nullptr;
  std::string statePath;
  std::string log;
};

// A tool of the build run to its end: its exit status (its output in log).
int RunTool(const std::vector<std::string>& argv, const std::string& log) {
  ChildProcess tool;
  int status = -1;
  if (!tool.Start(argv, {}, log) || !tool.Wait(120s, status)) return -1;
  return status;
}

// The parameters that lock each band's sweep to the host's time, by their
// names as the host tool lists them ("  26: Band 1 - Synchronization -
// Synchronization = Off  (0)").
std::vector<std::string> SyncSwitches(const std::string& info) {
  std::vector<std::string> indices;
  std::istringstream lines(info);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" - Synchronization - Synchronization = ") == std::string::npos) continue;
    indices.push_back(line.substr(line.find_first_not_of(' '), line.find(':') - line.find_first_not_of(' ')));
  }
  return indices;
}

// In freewheel (JACK's offline render) with the transport rolling from 0 at
// the render tool's tempo, the client's output is the render tool's at the
// same rate, block size and settings: the same plug-in, prepared and fed
// the same. The settings lock every band's sweep to the host's position,
// as the client has played silence before the signal and a free sweep
// would have moved on by then.
TEST_F(VellisantJackTest, FreewheelOutputEqualsTheRenderToolsAtTheSameSettings) {
  const std::string toolLog = Home() + "/tools.log";
  ASSERT_EQ(RunTool({VELLISANT_HOST_FILE, "info", VELLISANT_PLUGIN_FILE}, Home() + "/info.txt"), 0);
  const std::vector<std::string> switches = SyncSwitches(ReadText(Home() + "/info.txt"));
  ASSERT_EQ(switches.size(), 6u) << ReadText(Home() + "/info.txt");
  std::vector<std::string> settings;
  for (const std::string& index : switches) settings.insert(settings.end(), {"--set", index + "=1"});
  // The same settings as a state of the client's: the host tool's chunk is
  // the plug-in's state document.
  std::vector<std::string> host = {VELLISANT_HOST_FILE, "render", VELLISANT_PLUGIN_FILE, Home() + "/host.wav",
                                   "--seconds",         "0.1",    "--state-out",         Home() + "/chunk.bin"};
  host.insert(host.end(), settings.begin(), settings.end());
  ASSERT_EQ(RunTool(host, toolLog), 0) << ReadText(toolLog);
  const std::vector<uint8_t> chunk = FileBytes(Home() + "/chunk.bin");
  ASSERT_FALSE(chunk.empty());
  WriteBytes(statePath, MHostJackStateFile::Encode(chunk.data(), chunk.size()));

  constexpr double kSeconds = 1.5;  // inside the first bar: the bar start is 0 in both
  const vellisant::tools::WavAudio demo = vellisant::tools::DemoSignal(kRate, kSeconds);
  const std::string rendered = Home() + "/render.wav";
  std::vector<std::string> render = {VELLISANT_RENDER_FILE,
                                     "--demo",
                                     rendered,
                                     "--rate",
                                     "48000",
                                     "--seconds",
                                     "1.5",
                                     "--block",
                                     std::to_string(kPeriod),
                                     "--plugin",
                                     VELLISANT_PLUGIN_FILE};
  render.insert(render.end(), settings.begin(), settings.end());
  ASSERT_EQ(RunTool(render, toolLog), 0) << ReadText(toolLog);
  vellisant::tools::WavAudio expected;
  std::string error;
  ASSERT_TRUE(vellisant::tools::ReadWav(rendered, expected, error)) << error;
  ASSERT_EQ(expected.channels.size(), 2u);
  ASSERT_EQ(expected.Frames(), demo.Frames());

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_TRUE(WaitForText(log, "state loaded from " + statePath)) << ReadText(log);
  JackLoop loop(demo.channels, JackLoop::Mode::kTransport);
  ASSERT_TRUE(loop.Start(server.Name(), kClient, error)) << error;
  ASSERT_EQ(jack_set_freewheel(loop.Player(), 1), 0);
  jack_transport_start(loop.Player());
  const bool recorded = loop.WaitForRecording(120s);
  jack_set_freewheel(loop.Player(), 0);
  jack_transport_stop(loop.Player());
  ASSERT_TRUE(recorded) << ReadText(log);
  double worst = 0.0, level = 0.0;
  std::size_t worstAt = 0;
  for (std::size_t c = 0; c < 2; ++c) {
    for (std::size_t i = 0; i < expected.Frames(); ++i) {
      const double difference = std::fabs(double(loop.Recording()[c][i]) - double(expected.channels[c][i]));
      level = std::max(level, std::fabs(double(expected.channels[c][i])));
      if (difference > worst) worst = difference, worstAt = i;
    }
  }
  EXPECT_GT(level, 0.01) << "the render is silent: the comparison would prove nothing";
  EXPECT_LE(worst, 1e-6) << "at frame " << worstAt;
}

// The server's period changes while the client plays (as a user's
// jack_bufsize does): it prepares again off the audio thread, never gives
// a sample that is not finite, and plays again within one period.
TEST_F(VellisantJackTest, ABufferSizeChangeKeepsTheOutputFiniteAndBackWithinOnePeriod) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  std::vector<std::vector<float>> tone(2, std::vector<float>(4800));
  for (std::size_t i = 0; i < tone[0].size(); ++i)
    tone[0][i] = tone[1][i] = float(0.5 * std::sin(2.0 * M_PI * 440.0 * double(i) / kRate));
  JackLoop loop(tone, JackLoop::Mode::kContinuous);
  std::string error;
  ASSERT_TRUE(loop.Start(server.Name(), kClient, error)) << error;
  ASSERT_TRUE(loop.WaitForPeriods(100, 30s));
  for (jack_nframes_t size : {128u, 512u, 64u, 256u}) {
    SCOPED_TRACE(size);
    const std::size_t before = loop.PeriodCount();
    ASSERT_EQ(jack_set_buffer_size(loop.Player(), size), 0);
    ASSERT_TRUE(loop.WaitForPeriods(50, 30s));
    ASSERT_EQ(program.Running(), true) << ReadText(log);
    std::size_t first = before;
    while (first < loop.PeriodCount() && loop.PeriodAt(first).frames != size) ++first;
    ASSERT_LT(first + 20, loop.PeriodCount()) << "no period of the new size";
    // The periods of the new size: finite throughout, and sound from the
    // second on at the latest.
    for (std::size_t i = before; i < loop.PeriodCount(); ++i) EXPECT_TRUE(loop.PeriodAt(i).finite) << i;
    for (std::size_t i = first + 1; i < first + 20; ++i) EXPECT_GT(loop.PeriodAt(i).peak, 0.01f) << i - first;
  }
  EXPECT_EQ(EndProgram(), 0);
}

// A program change on midi_in switches the slot, which the state holds:
// the state saved at SIGTERM is the one the next start loads (its own save
// at the next SIGTERM gives it back unchanged), and it differs from a
// fresh start's.
TEST_F(VellisantJackTest, TheStateSavedOnSigtermLoadsAtTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_EQ(EndProgram(), 0);
  const std::vector<uint8_t> fresh = FileBytes(statePath);
  std::vector<uint8_t> document;
  std::string why;
  ASSERT_EQ(MHostJackStateFile::Load(statePath, document, why), MHostJackStateFile::Read::kLoaded) << why;

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  // In freewheel the program change is carried by the next block.
  ASSERT_TRUE(SendProgramChange(1, true));
  ASSERT_EQ(EndProgram(), 0);
  const std::vector<uint8_t> changed = FileBytes(statePath);
  EXPECT_NE(changed, fresh) << "the program change left the state as a fresh start's";

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  EXPECT_TRUE(WaitForText(log, "state loaded from " + statePath));
  ASSERT_EQ(EndProgram(), 0);
  EXPECT_EQ(FileBytes(statePath), changed);
}

// What saves killed while they wrote left beside the state file goes at the
// next start, and only that: another file of the folder named alike stays.
TEST_F(VellisantJackTest, TheStartRemovesTheTemporaryFilesOfKilledSaves) {
  const std::string stale = statePath + ".Ab12Cd", other = statePath + ".Ab12Cd.keep";
  std::ofstream(stale) << "VLSJACK1";
  std::ofstream(other) << "the user's";
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_TRUE(WaitForText(log, "removed 1 temporary file of an interrupted save beside " + statePath));
  ASSERT_EQ(EndProgram(), 0);
}

jack_latency_range_t RangeOf(jack_client_t* client, const std::string& port, jack_latency_callback_mode_t mode) {
  jack_latency_range_t range{~0u, ~0u};
  if (jack_port_t* p = jack_port_by_name(client, port.c_str())) jack_port_get_latency_range(p, mode, &range);
  return range;
}

// The ports announce the signal's latency through the client plus the
// plug-in's own (jack_port_set_latency_range), and announce it anew when a
// setting changes it while the client runs: here the second slot, which
// has the linear-phase crossover on, chosen by a program change (JACK is
// asked to recompute the latencies, jack_recompute_total_latencies).
TEST_F(VellisantJackTest, ThePortsAnnounceThePluginsLatencyAndFollowItsChanges) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_EQ(EndProgram(), 0);
  std::vector<uint8_t> document;
  std::string why;
  ASSERT_EQ(MHostJackStateFile::Load(statePath, document, why), MHostJackStateFile::Read::kLoaded) << why;
  std::string text = InflateChunk(document);
  const std::size_t slot = text.find("<Preset1 ");
  const std::string off = " LinearPhaseCrossover=\"0\"";
  const std::size_t at = text.find(off, slot);
  ASSERT_NE(slot, std::string::npos) << text.substr(0, 400);
  ASSERT_LT(at, text.find('>', slot)) << "the second slot's element holds no crossover setting";
  text.replace(at, off.size(), " LinearPhaseCrossover=\"1\"");
  const std::vector<uint8_t> changed = DeflateChunk(text);
  WriteBytes(statePath, MHostJackStateFile::Encode(changed.data(), changed.size()));

  ASSERT_NO_FATAL_FAILURE(StartProgram(true));
  ASSERT_TRUE(WaitForText(log, "state loaded from"));
  const std::string in = std::string(kClient) + ":in_1", out = std::string(kClient) + ":out_1";
  // --connect joined the first two of each to the system's (before the
  // program says it runs).
  const struct {
    const char* ours;
    const char* theirs;
  } joined[] = {{"in_1", "system:capture_1"},
                {"in_2", "system:capture_2"},
                {"out_1", "system:playback_1"},
                {"out_2", "system:playback_2"}};
  for (const auto& j : joined) {
    jack_port_t* port = jack_port_by_name(watcher, (std::string(kClient) + ":" + j.ours).c_str());
    ASSERT_NE(port, nullptr) << j.ours;
    const char** connections = jack_port_get_all_connections(watcher, port);
    bool found = false;
    for (const char** c = connections; c != nullptr && *c != nullptr; ++c) found = found || std::string(*c) == j.theirs;
    if (connections != nullptr) jack_free(connections);
    EXPECT_TRUE(found) << j.ours << " to " << j.theirs;
  }
  const auto capture = RangeOf(watcher, "system:capture_1", JackCaptureLatency);
  const auto playback = RangeOf(watcher, "system:playback_1", JackPlaybackLatency);
  ASSERT_GT(capture.max, 0u);
  ASSERT_GT(playback.max, 0u);
  auto waitForLatency = [&](uint32_t own) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      const auto o = RangeOf(watcher, out, JackCaptureLatency), i = RangeOf(watcher, in, JackPlaybackLatency);
      if (o.min == capture.min + own && o.max == capture.max + own && i.min == playback.min + own &&
          i.max == playback.max + own)
        return true;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "out_1 capture [" << o.min << ", " << o.max << "], in_1 playback [" << i.min << ", " << i.max
                      << "], the plug-in's own " << own;
        return false;
      }
      std::this_thread::sleep_for(5ms);
    }
  };
  EXPECT_TRUE(waitForLatency(0));
  ASSERT_TRUE(SendProgramChange(1, false));
  EXPECT_TRUE(waitForLatency(uint32_t(MLinearPhaseCrossover::kLatency)));
  ASSERT_TRUE(SendProgramChange(0, false));
  EXPECT_TRUE(waitForLatency(0));
  EXPECT_EQ(EndProgram(), 0);
}

// Without --state the state lives in the product's configuration folder,
// beside the other files it writes there (Vellisant/Style.cfg among them).
TEST_F(VellisantJackTest, TheDefaultStateFileIsInTheProductsConfigurationFolder) {
  ASSERT_TRUE(program.Start({VELLISANT_JACK_FILE, "--name", kClient, "--no-editor"},
                            {"JACK_DEFAULT_SERVER=" + server.Name()}, log));
  watcher = OpenTestClient(server.Name(), "watcher");
  ASSERT_NE(watcher, nullptr);
  ASSERT_TRUE(WaitForPort(watcher, std::string(kClient) + ":midi_out")) << ReadText(log);
  ASSERT_EQ(EndProgram(), 0);
  const std::string path = Home() + "/.config/Quorvane/Vellisant/JackClient.state";
  std::vector<uint8_t> document;
  std::string why;
  EXPECT_EQ(MHostJackStateFile::Load(path, document, why), MHostJackStateFile::Read::kLoaded) << why << ReadText(log);
  EXPECT_NE(ReadText(log).find("state saved to " + path), std::string::npos) << ReadText(log);
}

// SIGTERM as soon as the ports are there, before JACK has activated the
// client: the signal waits for the main loop (JACK's activation fails when
// a signal interrupts it), which saves the state and ends with 0.
TEST_F(VellisantJackTest, ASigtermDuringTheStartSavesTheStateAndEndsWithZero) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(false, true));
  EXPECT_EQ(EndProgram(), 0);
  std::vector<uint8_t> document;
  std::string why;
  EXPECT_EQ(MHostJackStateFile::Load(statePath, document, why), MHostJackStateFile::Read::kLoaded) << why;
}

// A file that is not a state of ours, or is damaged or newer, is refused
// with a message; the program starts at the defaults and never writes over
// the file, not at the end either.
struct RefusedCase {
  const char* name;
  std::vector<uint8_t> (*make)();
  const char* message;
};

std::vector<uint8_t> NotOurs() {
  const std::string text = "<settings>not a state file</settings>";
  return std::vector<uint8_t>(text.begin(), text.end());
}
std::vector<uint8_t> CutShort() {
  const uint8_t document[] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> bytes = MHostJackStateFile::Encode(document, sizeof document);
  bytes.resize(bytes.size() - 3);
  return bytes;
}
std::vector<uint8_t> FlippedByte() {
  const uint8_t document[] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> bytes = MHostJackStateFile::Encode(document, sizeof document);
  bytes.back() ^= 0x40;
  return bytes;
}
std::vector<uint8_t> Newer() {
  const uint8_t document[] = {1, 2, 3};
  std::vector<uint8_t> bytes = MHostJackStateFile::Encode(document, sizeof document);
  bytes[8] = uint8_t(MHostJackStateFile::kVersion + 1);
  return bytes;
}
std::vector<uint8_t> NoDocument() {
  // Whole and checked, but its bytes are no state document.
  const std::string text = "this is not a compressed settings document";
  return MHostJackStateFile::Encode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

class RefusedStateTest : public VellisantJackTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedStateTest, IsKeptUnchangedAndTheProgramStartsAtTheDefaults) {
  const std::vector<uint8_t> bytes = GetParam().make();
  WriteBytes(statePath, bytes);
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  EXPECT_TRUE(WaitForText(log, GetParam().message)) << ReadText(log);
  EXPECT_NE(ReadText(log).find("starting at the defaults"), std::string::npos) << ReadText(log);
  EXPECT_EQ(EndProgram(), 0);
  EXPECT_EQ(FileBytes(statePath), bytes);
  EXPECT_NE(ReadText(log).find("state not saved"), std::string::npos) << ReadText(log);
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedStateTest,
                         ::testing::Values(RefusedCase{"NotOurs", &NotOurs, "is not a state file of this program"},
                                           RefusedCase{"CutShort", &CutShort, "is damaged"},
                                           RefusedCase{"FlippedByte", &FlippedByte, "is damaged"},
                                           RefusedCase{"Newer", &Newer, "newer version"},
                                           RefusedCase{"NoDocument", &NoDocument, "the plug-in refused"}),
                         [](const auto& info) { return std::string(info.param.name); });

// jackd killed under the client: it says so, saves the state and ends with
// a status other than 0 within 2 s.
TEST_F(VellisantJackTest, WhenTheServerIsKilledItEndsNonZeroWithinTwoSecondsWithTheStateSaved) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  jack_client_close(watcher);
  watcher = nullptr;
  server.Process().Signal(SIGKILL);
  int status = 0;
  const auto killed = std::chrono::steady_clock::now();
  const bool ended = program.Wait(2s, status);
  const auto took = std::chrono::steady_clock::now() - killed;
  ASSERT_TRUE(ended) << "still running 2 s after the server's end\n" << ReadText(log);
  EXPECT_NE(status, 0);
  EXPECT_LE(took, 2s);
  EXPECT_NE(ReadText(log).find("the JACK server has gone"), std::string::npos) << ReadText(log);
  std::vector<uint8_t> document;
  std::string why;
  EXPECT_EQ(MHostJackStateFile::Load(statePath, document, why), MHostJackStateFile::Read::kLoaded) << why;
  // JACK keeps a killed server's place in its registry (a few servers at
  // most) until a server of its name starts again: one does, which
  // TearDown ends as a server should end.
  int serverStatus = 0;
  ASSERT_TRUE(server.Process().Wait(10s, serverStatus));
  EXPECT_TRUE(server.Start(server.Name(), kPeriod, Home() + "/jackd-again.log", why)) << why;
}

}  // namespace
