#pragma once
// What the JACK client's tests run it with: a jackd of their own on the
// dummy backend (a server name per test, so that tests run side by side),
// the program as a child process, and a player and a recorder client of
// the test around it (player -> vellisant-jack -> recorder, one period).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <jack/jack.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vellisant::test {

// A child process with its error output in a file.
class ChildProcess {
 public:
  ChildProcess() = default;
  // Killed (SIGKILL) and reaped when still running.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // argv[0] is looked up in PATH; `environment` adds or replaces variables
  // (NAME=VALUE). False when it cannot be started.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const std::string& errorLog);
  void Signal(int signal);
  // Whether it ended within `timeout`; status: its exit status, or minus
  // the signal that ended it.
  bool Wait(std::chrono::milliseconds timeout, int& status);
  bool Running() const noexcept { return pid_ > 0; }
  pid_t Pid() const noexcept { return pid_; }

 private:
  pid_t pid_ = 0;
};

// jackd -n NAME -d dummy -r RATE -p PERIOD, ready once a client can open.
class JackTestServer {
 public:
  // A name no other test uses: this process's id and a hash of the
  // test's name.
  static std::string UniqueName();

  ~JackTestServer() { Stop(); }
  // Polls jack_client_open until the server answers (up to 20 s).
  bool Start(const std::string& name, int32_t period, const std::string& errorLog, std::string& why);
  const std::string& Name() const noexcept { return name_; }
  ChildProcess& Process() noexcept { return process_; }
  // SIGTERM, and waits for its end.
  void Stop();

 private:
  std::string name_;
  ChildProcess process_;
};

// A client of the test server; null when it cannot open.
jack_client_t* OpenTestClient(const std::string& server, const std::string& name);
// Waits (up to 20 s) for a port to exist.
bool WaitForPort(jack_client_t* client, const std::string& port);

// The player and recorder around the program's ports `client`:in_1, in_2,
// out_1 and out_2. The player plays `signal` (two channels); the recorder
// keeps what comes back, frame for frame with what was played.
class JackLoop {
 public:
  enum class Mode {
    // JACK's transport, rolling from frame 0, numbers the frames: the
    // player plays the signal's frame of the transport's, the recorder
    // keeps the output at the same frame. The player is the timebase
    // master: 120 quarter notes a minute in 4/4.
    kTransport,
    // Every period plays the signal on from where the last ended (round
    // and round) and the recorder keeps each period's size, peak and
    // whether every sample was finite.
    kContinuous,
  };
  struct Period {
    uint32_t frames = 0;
    float peak = 0.0f;
    bool finite = true;
  };
  static constexpr std::size_t kMaxPeriods = 1 << 16;

  JackLoop(std::vector<std::vector<float>> signal, Mode mode);
  ~JackLoop();
  JackLoop(const JackLoop&) = delete;
  JackLoop& operator=(const JackLoop&) = delete;

  // Opens, activates and connects both clients.
  bool Start(const std::string& server, const std::string& client, std::string& why);
  jack_client_t* Player() const noexcept { return player_; }
  // kTransport: the output at each frame of the signal, when all came.
  bool WaitForRecording(std::chrono::seconds timeout);
  const std::vector<std::vector<float>>& Recording() const noexcept { return recorded_; }
  // kContinuous: waits until `count` more periods were kept.
  bool WaitForPeriods(std::size_t count, std::chrono::seconds timeout);
  std::size_t PeriodCount() const noexcept { return periods_.load(std::memory_order_acquire); }
  const Period& PeriodAt(std::size_t i) const noexcept { return kept_[i]; }

 private:
  static int PlayThunk(jack_nframes_t frames, void* self);
  static int RecordThunk(jack_nframes_t frames, void* self);
  static void TimebaseThunk(jack_transport_state_t, jack_nframes_t, jack_position_t* position, int, void*);
  int Play(jack_nframes_t frames);
  int Record(jack_nframes_t frames);

  std::vector<std::vector<float>> signal_;
  Mode mode_;
  jack_client_t* player_ = nullptr;
  jack_client_t* recorder_ = nullptr;
  jack_port_t* outs_[2] = {};
  jack_port_t* ins_[2] = {};
  std::size_t played_ = 0;
  std::vector<std::vector<float>> recorded_;
  std::atomic<std::size_t> recordedFrames_{0};
  std::vector<Period> kept_;
  std::atomic<std::size_t> periods_{0};
};

// The whole of a text file ("" when there is none).
std::string ReadText(const std::string& path);
// Waits (up to 20 s) until the file holds `text`.
bool WaitForText(const std::string& path, const std::string& text);

}  // namespace vellisant::test
