/*
 * Runs a JACK server on its dummy driver as a child process, feeds a known signal into a client
 * under test and keeps what that client sends back. A test starts the server, waits until the
 * client's ports exist, starts the loop, which wires player to client to recorder, and then waits
 * for enough to be recorded. JACK calls the process callbacks on its own threads while the test
 * thread polls. The recorder therefore writes its samples first and then publishes them through an
 * atomic counter, which the waits read.
 */
#include "host/jack/JackTestRig.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vellisant::test {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(5);

// 120 quarter notes a minute at 48 kHz: one tick a frame.
constexpr double kTicksPerBeat = 24000.0;

// The condition is asked before the clock, so a zero timeout still gets one honest answer. The
// deadline is not looked at while the condition itself runs, so a slow one stretches the wait.
template <class Done>
bool PollUntil(std::chrono::milliseconds timeout, Done done) {
  const auto deadline = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

}  // namespace

// --- ChildProcess -----------------------------------------------------------------

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

// Needs a non-empty argv and no child still running, since the spawn overwrites the pid. The
// program is looked up along PATH. True means only that it was spawned, not that it is ready.
bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         const std::string& errorLog) {
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& v) {
      // The equals sign is part of the comparison: a given PATHX=1 does not displace an inherited
      // PATH.
      return v.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (!replaced) variables.push_back(entry);
  }
  variables.insert(variables.end(), environment.begin(), environment.end());
  std::vector<char*> env, args;
  // The arrays point into the strings themselves, so neither vector of strings may change from
  // here until the spawn has returned.
  for (std::string& v : variables) env.push_back(v.data());
  env.push_back(nullptr);
  std::vector<std::string> copies = argv;
  for (std::string& a : copies) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Output and errors open the log separately, each with its own offset; appending keeps one from
  // writing over the other.
  posix_spawn_file_actions_addopen(&actions, 1, errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  const int spawned = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The pid is unspecified after a failed spawn, and the other methods take zero for no child.
  if (spawned != 0) pid_ = 0;
  return spawned == 0;
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

// False both when there is no child and when it outlives the timeout; the status is then
// untouched.
bool ChildProcess::Wait(std::chrono::milliseconds timeout, int& status) {
  if (pid_ <= 0) return false;
  int raw = 0;
  const bool ended = PollUntil(timeout, [&] { return ::waitpid(pid_, &raw, WNOHANG) == pid_; });
  if (!ended) return false;
  // Once reaped, the number may go to another process, so it must not be signalled again.
  pid_ = 0;
  // An exit code of 3 gives 3, death by SIGKILL gives -9.
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? -WTERMSIG(raw) : -1000;
  return true;
}

// --- JackTestServer ---------------------------------------------------------------

std::string JackTestServer::UniqueName() {
  // Short: JACK makes socket paths and shared-memory names of it.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string full = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "";
  char name[40];
  // The pid separates test processes running side by side, the hash separates tests within one
  // process. Cut to 32 bits it fills exactly eight hex digits, so the name fits the buffer.
  std::snprintf(name, sizeof name, "vlj%d-%08zx", int(::getpid()), std::hash<std::string>{}(full)&0xFFFFFFFFu);
  return name;
}

bool JackTestServer::Start(const std::string& name, int32_t period, const std::string& errorLog, std::string& why) {
  name_ = name;
  // JACK keeps a few servers at once in its registry: while the tests that
  // run beside this one hold them all, this one waits for a place.
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  for (;;) {
    // Emptied for each attempt, so the search below finds only this attempt's message.
    std::ofstream(errorLog, std::ios::trunc).flush();
    if (!process_.Start({"jackd", "-n", name, "-d", "dummy", "-r", "48000", "-p", std::to_string(period)}, {},
                        errorLog)) {
      why = "jackd could not be started";
      return false;
    }
    int status = 0;
    bool ended = false;
    const bool ready = PollUntil(std::chrono::seconds(20), [&] {
      ended = process_.Wait(std::chrono::milliseconds(0), status);
      // A server that has ended also stops the polling, which is why being ready alone is not
      // success below.
      if (ended) return true;
      jack_client_t* probe = OpenTestClient(name, "probe");
      if (probe == nullptr) return false;
      jack_client_close(probe);
      return true;
    });
    if (ready && !ended) return true;
    const bool full = ReadText(errorLog).find("Too many servers already active") != std::string::npos;
    // Only a server that ended because the registry was full is tried again. One that runs but
    // stays silent, or ended for another reason, gives up at once.
    if (!ended || !full || Clock::now() > deadline) {
      why = "jackd did not answer: " + ReadText(errorLog);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void JackTestServer::Stop() {
  if (!process_.Running()) return;
  process_.Signal(SIGTERM);
  int status = 0;
  if (!process_.Wait(std::chrono::seconds(10), status)) process_.Signal(SIGKILL);
  // Returns at once if the first wait already reaped the child; otherwise it reaps the killed one.
  process_.Wait(std::chrono::seconds(10), status);
}

jack_client_t* OpenTestClient(const std::string& server, const std::string& name) {
  jack_status_t status{};
  // Without a server the open fails instead of launching one, and a name already taken fails
  // instead of being altered, so port names built from it hold.
  const auto options = jack_options_t(JackNoStartServer | JackServerName | JackUseExactName);
  return jack_client_open(name.c_str(), options, &status, server.c_str());
}

bool WaitForPort(jack_client_t* client, const std::string& port) {
  return PollUntil(std::chrono::seconds(20), [&] { return jack_port_by_name(client, port.c_str()) != nullptr; });
}

// --- JackLoop ---------------------------------------------------------------------

JackLoop::JackLoop(std::vector<std::vector<float>> signal, Mode mode)
    : signal_(std::move(signal)), mode_(mode), kept_(kMaxPeriods) {
  // Sized before the callbacks run, so that recording never allocates on JACK's thread.
  recorded_.assign(2, std::vector<float>(signal_.empty() ? 0 : signal_[0].size(), 0.0f));
}

JackLoop::~JackLoop() {
  // Either client may be null after a Start that failed half-way.
  for (jack_client_t* client : {player_, recorder_}) {
    if (client == nullptr) continue;
    jack_deactivate(client);
    jack_client_close(client);
  }
}

bool JackLoop::Start(const std::string& server, const std::string& client, std::string& why) {
  player_ = OpenTestClient(server, "player");
  recorder_ = OpenTestClient(server, "recorder");
  if (player_ == nullptr || recorder_ == nullptr) {
    why = "the test's clients could not open";
    return false;
  }
  for (int32_t c = 0; c < 2; ++c) {
    const std::string n = std::to_string(c + 1);
    outs_[c] = jack_port_register(player_, ("out_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    ins_[c] = jack_port_register(recorder_, ("in_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  }
  // The callbacks get this object's address, so it must not move while the clients are active.
  jack_set_process_callback(player_, &PlayThunk, this);
  jack_set_process_callback(recorder_, &RecordThunk, this);
  if (mode_ == Mode::kTransport) {
    // The transport is left stopped at frame 0, so both the playing and the recording begin only
    // once something sets it rolling.
    jack_transport_stop(player_);
    jack_transport_locate(player_, 0);
    if (jack_set_timebase_callback(player_, 0, &TimebaseThunk, this) != 0) {
      why = "the player could not be the timebase master";
      return false;
    }
  }
  // JACK connects only ports of active clients, so this comes before the connections.
  if (jack_activate(player_) != 0 || jack_activate(recorder_) != 0) {
    why = "the test's clients could not activate";
    return false;
  }
  for (int32_t c = 0; c < 2; ++c) {
    const std::string n = std::to_string(c + 1);
    if (jack_connect(player_, jack_port_name(outs_[c]), (client + ":in_" + n).c_str()) != 0 ||
        jack_connect(recorder_, (client + ":out_" + n).c_str(), jack_port_name(ins_[c])) != 0) {
      why = "the test's ports could not be connected to " + client;
      return false;
    }
  }
  return true;
}

// Bars and beats count from 1, ticks from 0. Frame 108000 is 4 whole beats and 12000 frames: bar
// 2, beat 1, tick 12000, with the bar starting at tick 96000.
void JackLoop::TimebaseThunk(jack_transport_state_t, jack_nframes_t, jack_position_t* position, int, void*) {
  const auto frame = uint64_t(position->frame);
  const uint64_t ticksPerBeat = uint64_t(kTicksPerBeat);
  const uint64_t beats = frame / ticksPerBeat;
  position->valid = JackPositionBBT;
  position->beats_per_bar = 4.0f;
  position->beat_type = 4.0f;
  position->ticks_per_beat = kTicksPerBeat;
  position->beats_per_minute = 120.0;
  position->bar = int32_t(beats / 4 + 1);
  position->beat = int32_t(beats % 4 + 1);
  position->tick = int32_t(frame % ticksPerBeat);
  position->bar_start_tick = double((beats / 4) * 4) * kTicksPerBeat;
}

int JackLoop::PlayThunk(jack_nframes_t frames, void* self) { return static_cast<JackLoop*>(self)->Play(frames); }

int JackLoop::RecordThunk(jack_nframes_t frames, void* self) { return static_cast<JackLoop*>(self)->Record(frames); }

// Needs two channels, the second no shorter than the first, and a non-empty signal when it loops.
int JackLoop::Play(jack_nframes_t frames) {
  const std::size_t length = signal_[0].size();
  jack_position_t position;
  const bool rolling = jack_transport_query(player_, &position) == JackTransportRolling;
  for (int32_t c = 0; c < 2; ++c) {
    auto* out = static_cast<float*>(jack_port_get_buffer(outs_[c], frames));
    for (jack_nframes_t i = 0; i < frames; ++i) {
      std::size_t at = 0;
      bool sound = true;
      if (mode_ == Mode::kTransport) {
        // The index follows the transport's frame, so a relocation moves the signal along with it.
        at = std::size_t(position.frame) + i;
        sound = rolling && at < length;
      } else {
        // With 1000 samples and 960 played, a period of 64 wraps to sample 0 at its 41st frame.
        at = (played_ + i) % length;
      }
      out[i] = sound ? signal_[std::size_t(c)][at] : 0.0f;
    }
  }
  played_ += frames;
  return 0;
}

int JackLoop::Record(jack_nframes_t frames) {
  const float* in[2] = {static_cast<float*>(jack_port_get_buffer(ins_[0], frames)),
                        static_cast<float*>(jack_port_get_buffer(ins_[1], frames))};
  if (mode_ == Mode::kTransport) {
    jack_position_t position;
    if (jack_transport_query(recorder_, &position) != JackTransportRolling) return 0;
    const std::size_t length = recorded_[0].size();
    std::size_t done = recordedFrames_.load(std::memory_order_relaxed);
    for (jack_nframes_t i = 0; i < frames; ++i) {
      const std::size_t at = std::size_t(position.frame) + i;
      if (at >= length) break;
      for (int32_t c = 0; c < 2; ++c) recorded_[std::size_t(c)][at] = in[c][i];
      // The end of the furthest frame written, not a count: frames skipped by a relocation stay
      // zero below it.
      done = std::max(done, at + 1);
    }
    recordedFrames_.store(done, std::memory_order_release);
    return 0;
  }
  const std::size_t n = periods_.load(std::memory_order_relaxed);
  // Once the table is full, later periods are dropped.
  if (n >= kMaxPeriods) return 0;
  Period& period = kept_[n];
  period = Period{frames, 0.0f, true};
  for (int32_t c = 0; c < 2; ++c) {
    for (jack_nframes_t i = 0; i < frames; ++i) {
      if (!std::isfinite(in[c][i])) period.finite = false;
      // A NaN compares false and so never reaches the peak; only the finite flag shows it. An
      // infinity shows in both.
      period.peak = std::max(period.peak, std::fabs(in[c][i]));
    }
  }
  // Published after the entry is complete, so a reader that sees the new count sees the whole
  // period.
  periods_.store(n + 1, std::memory_order_release);
  return 0;
}

// Meant for the transport mode, the only one that advances this counter.
bool JackLoop::WaitForRecording(std::chrono::seconds timeout) {
  return PollUntil(timeout, [&] { return recordedFrames_.load(std::memory_order_acquire) >= recorded_[0].size(); });
}

bool JackLoop::WaitForPeriods(std::size_t count, std::chrono::seconds timeout) {
  // Counts from now on, capped at the table's size, since a higher target could never be reached.
  const std::size_t target = std::min(PeriodCount() + count, kMaxPeriods);
  return PollUntil(timeout, [&] { return PeriodCount() >= target; });
}

// --- files ------------------------------------------------------------------------

std::string ReadText(const std::string& path) {
  // A file that cannot be opened reads as empty text, so callers may poll a log before it exists.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WaitForText(const std::string& path, const std::string& text) {
  return PollUntil(std::chrono::seconds(20), [&] { return ReadText(path).find(text) != std::string::npos; });
}

}  // namespace vellisant::test
