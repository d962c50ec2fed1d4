#pragma once
// The plug-in as a JACK client of its own: ports in_1, in_2, sidechain_1,
// sidechain_2, out_1, out_2, midi_in and midi_out, the plug-in's block in
// JACK's process callback, JACK's transport as the host's time, and its
// latency announced on the ports. The program around it (tools/jack) runs
// the main loop: Service() there carries what the callbacks only flag.
//
// Threads:
//   main          Open, Activate, ConnectSystemPorts, Service, the state;
//   notification  JACK's sample-rate, buffer-size, latency, xrun and
//                 shutdown callbacks: the re-preparation runs here, where
//                 JACK waits for it and the process callback does not run;
//   process       JACK's process callback: no allocation, no waiting (the
//                 freewheel's offline work aside, as an offline render
//                 allows).

#include "host/MHostInstance.h"
#include "host/MHostMIDI.h"
#include "host/MHostTransport.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MAudioPluginAdapter.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <jack/jack.h>
#include <jack/transport.h>
#include <memory>
#include <mutex>
#include <string>

class MMemoryStream;

class MHostJackClient final : public MAudioPluginAdapter {
 public:
  static constexpr int32_t kAudioInputs = 4;  // the main pair, then the side-chain pair
  static constexpr int32_t kAudioOutputs = 2;
  static constexpr uint32_t kOutgoingMIDICapacity = 2048;

  // JACK's position as the host's time: with BBT the musical position,
  // tempo (in quarter notes per minute), time signature and bar start
  // from it; without, the position counted from the frame at `tempo`.
  static MHostTimeInfo TimeOf(const jack_position_t& position, jack_transport_state_t state, double tempo) noexcept;

  // Main thread: starts the framework when needed and makes the client
  // around a new plug-in object (CreateHostInstance); null when no plug-in
  // object can be made.
  static std::unique_ptr<MHostJackClient> Create();
  // Closes the client (unless the server went), then the plug-in goes.
  ~MHostJackClient();
  MHostJackClient(const MHostJackClient&) = delete;
  MHostJackClient& operator=(const MHostJackClient&) = delete;

  MAudioPlugin& GetPlugin() noexcept { return *plugin_; }

  // --- main thread ------------------------------------------------------------

  // Opens the client without starting a server, registers the ports and
  // the callbacks and prepares the plug-in for the server's rate and
  // period. False, with why, when there is no server or a port fails.
  bool Open(const std::string& name, std::string& error);
  // The name the server gave (it may add a suffix).
  std::string GetName() const;
  bool Activate(std::string& error);
  // Stops the process callback (unless the server went), then carries out
  // the work its last blocks recorded for the next one (a program change's
  // slot switch), so that a state saved after it holds every change heard.
  void Deactivate();
  // in_1/in_2 from the system's first two capture ports, out_1/out_2 to its
  // first two playback ports; false, with why, when one is missing or fails.
  bool ConnectSystemPorts(std::string& error);
  // What the callbacks flagged: the latency recomputed when it changed.
  // Answers false once the server has gone: its shutdown callback said so,
  // or, while active and not freewheeling, no period came for
  // kSilenceBeforeProbe and a client of its own, opened to ask, finds no
  // server or none of this client's ports in it (a server that ended
  // without telling its clients).
  bool Service();
  static constexpr std::chrono::milliseconds kSilenceBeforeProbe{1000};
  bool ServerGone() const noexcept { return serverGone_.load(std::memory_order_acquire); }
  const std::string& GetShutdownReason() const noexcept { return shutdownReason_; }
  // Counted by JACK's xrun callback.
  uint64_t GetXrunCount() const noexcept { return xruns_.load(std::memory_order_relaxed); }
  // The latency the ports announce beyond the signal's own, in frames.
  uint32_t GetLatency() const noexcept { return latency_.load(std::memory_order_acquire); }
  // Whether the process callback runs the plug-in (false while it is being
  // prepared, which the output then hears as silence).
  bool IsReady() const noexcept { return ready_.load(std::memory_order_acquire); }
  // The process callback's own time: periods run, the longest and the sum
  // in nanoseconds (for the status line at the end).
  struct Timing {
    uint64_t periods = 0;
    uint64_t longestNs = 0;
    uint64_t totalNs = 0;
    uint32_t frames = 0;  // the last period's
    // Periods whose callback took longer than the period lasts.
    uint64_t overPeriod = 0;
  };
  Timing GetTiming() const noexcept;

  // The plug-in's state document (MHostStateStream) to `write`; false when
  // the writer refuses it. Throws as the document's save does. The load
  // prepares the processing again; false when the bytes are not a state.
  bool SaveState(const std::function<bool(const uint8_t* data, int32_t size)>& write);
  bool LoadState(MMemoryStream& in);

  // Called on the main thread (the editor's) when the editor asks for
  // another size; answers whether the window took it.
  std::function<bool(int32_t width, int32_t height)> resizeEditor;

  // --- MAudioPluginAdapter ------------------------------------------------------

  // A JACK client has no host to automate: the values stay the plug-in's.
  void SendAutomation(int32_t, double) override {}
  void SendBypassAutomation(bool) override {}
  // Any thread; written to midi_out after the next block.
  void GenerateMIDIEvent(int32_t sampleOffset, const uint8_t (&midiBytes)[4]) override;
  // Any thread: the new latency is announced by the next Service.
  void ReportLatency() override;
  bool ChangeEditorSize(const MVector2DT<int32_t>& size) override;

 private:
  explicit MHostJackClient(std::unique_ptr<MAudioPlugin> plugin);

  static int ProcessThunk(jack_nframes_t frames, void* self);
  static int SampleRateThunk(jack_nframes_t rate, void* self);
  static int BufferSizeThunk(jack_nframes_t frames, void* self);
  static void LatencyThunk(jack_latency_callback_mode_t mode, void* self);
  static int XrunThunk(void* self);
  static void FreewheelThunk(int starting, void* self);
  static void ShutdownThunk(jack_status_t code, const char* reason, void* self);
  // The shutdown callback without a reason: the one PipeWire's JACK calls.
  static void PlainShutdownThunk(void* self);
  void MarkServerGone(const char* reason);
  // Main thread: the watch on the periods (Service).
  void WatchPeriods();

  // Notification thread (and main thread before activation): the plug-in
  // prepared for `rate` and `frames`, the output silent meanwhile.
  void Prepare(double rate, uint32_t frames);
  void OnLatency(jack_latency_callback_mode_t mode);

  // --- process thread: no allocation, no waiting ------------------------------
  int Process(jack_nframes_t frames);
  void DeliverIncomingMIDI(void* buffer, MAudioPlugin& p);
  void WriteOutgoingMIDI(void* buffer, jack_nframes_t frames);
  void SilenceOutputs(jack_nframes_t frames);

  // First, so that it is lowered last, after the plug-in is gone.
  MHostInstanceToken instance_;
  std::unique_ptr<MAudioPlugin> plugin_;
  jack_client_t* client_ = nullptr;
  jack_port_t* inputs_[kAudioInputs] = {};
  jack_port_t* outputs_[kAudioOutputs] = {};
  jack_port_t* midiIn_ = nullptr;
  jack_port_t* midiOut_ = nullptr;

  // Re-preparations (notification thread) and state loads (main thread)
  // one at a time; the process callback never takes it.
  std::mutex prepareLock_;
  double rate_ = 0.0;
  uint32_t frames_ = 0;
  std::atomic<bool> ready_{false};
  std::atomic<uint32_t> preparedFrames_{0};
  std::atomic<bool> freewheeling_{false};
  std::atomic<uint32_t> latency_{0};
  std::atomic<bool> latencyChanged_{false};
  std::atomic<uint64_t> xruns_{0};
  std::atomic<bool> serverGone_{false};
  std::string shutdownReason_;  // written before serverGone_ is raised
  std::atomic<bool> reasonWritten_{false};

  // The watch on the periods, main thread only. A probe runs on a thread
  // of its own, as a server that hangs may never answer it.
  struct Probe;
  bool active_ = false;
  uint64_t watchedPeriods_ = 0;
  std::chrono::steady_clock::time_point lastAdvance_{};
  std::chrono::milliseconds probeAfter_ = kSilenceBeforeProbe;
  std::shared_ptr<Probe> probe_;

  MHostTransport transport_;
  MHostMIDI midi_{kOutgoingMIDICapacity};
  std::unique_ptr<MHostMIDIMessage[]> outgoing_;
  float* inputSlots_[MAudioPlugin::kChannelSlots] = {};
  float* outputSlots_[MAudioPlugin::kChannelSlots] = {};
  float* lastHost_[kAudioInputs + kAudioOutputs] = {};
  uint64_t slotsVersion_ = 1;
  int32_t packedInputBuses_ = 0;
  int32_t packedOutputBuses_ = 0;

  std::atomic<uint64_t> periods_{0};
  std::atomic<uint64_t> longestNs_{0};
  std::atomic<uint64_t> totalNs_{0};
  std::atomic<uint32_t> lastFrames_{0};
  std::atomic<uint64_t> overPeriod_{0};
  // The period's length in nanoseconds, for the count above; written where
  // the plug-in is prepared.
  std::atomic<uint64_t> periodNs_{0};
};

// The count of live JACK clients.
MHostInstanceCount& GetJackInstanceCount() noexcept;
