#include "host/jack/MHostJackClient.h"

#include "foundation/MException.h"
#include "host/MHostBusLayout.h"
#include "host/MHostStateDocument.h"
#include "host/MHostStateStream.h"
#include "plugin/MPluginWindowSystem.h"
#include "streams/MMemoryStream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <jack/midiport.h>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

namespace {

constinit MHostInstanceCount gJackInstances;

constexpr const char* kInputNames[MHostJackClient::kAudioInputs] = {"in_1", "in_2", "sidechain_1", "sidechain_2"};
constexpr const char* kOutputNames[MHostJackClient::kAudioOutputs] = {"out_1", "out_2"};

// The widest of the ports' ranges in one direction; none connected: 0.
jack_latency_range_t WidestRange(jack_port_t* const* ports, int32_t count, jack_latency_callback_mode_t mode) {
  jack_latency_range_t widest{std::numeric_limits<jack_nframes_t>::max(), 0};
  for (int32_t i = 0; i < count; ++i) {
    jack_latency_range_t range{};
    jack_port_get_latency_range(ports[i], mode, &range);
    widest.min = std::min(widest.min, range.min);
    widest.max = std::max(widest.max, range.max);
  }
  if (widest.min > widest.max) widest.min = widest.max;
  return widest;
}

void SetRange(jack_port_t* port, jack_latency_callback_mode_t mode, jack_latency_range_t range, uint32_t own) {
  range.min += own;
  range.max += own;
  jack_port_set_latency_range(port, mode, &range);
}

// libjack's own messages go to the error output, as its default does,
// except while this thread opens a client: a missing server is said once,
// in the program's words, not in three to five lines of the library's.
thread_local bool tQuietJack = false;

void JackMessage(const char* message) {
  if (!tQuietJack) std::fprintf(stderr, "%s\n", message);
}

struct QuietJack {
  QuietJack() {
    static const bool installed = [] {
      jack_set_error_function(&JackMessage);
      jack_set_info_function(&JackMessage);
      return true;
    }();
    (void)installed;
    tQuietJack = true;
  }
  ~QuietJack() { tQuietJack = false; }
  QuietJack(const QuietJack&) = delete;
  QuietJack& operator=(const QuietJack&) = delete;
};

// PipeWire's JACK library names itself in its version.
bool UnderPipeWire() {
  const char* version = jack_get_version_string();
  return version != nullptr && std::strstr(version, "PipeWire") != nullptr;
}

// The longest wait between two probes of a server that answers but runs
// no period.
constexpr std::chrono::milliseconds kLongestProbeInterval{16000};

}  // namespace

// What a probe found: kWaiting until its client answered.
struct MHostJackClient::Probe {
  enum : int { kWaiting, kKnown, kGone };
  std::atomic<int> answer{kWaiting};
};

MHostInstanceCount& GetJackInstanceCount() noexcept { return gJackInstances; }

MHostTimeInfo MHostJackClient::TimeOf(const jack_position_t& position, jack_transport_state_t state,
                                      double tempo) noexcept {
  MHostTimeInfo time;
  time.playing = state == JackTransportRolling;
  const bool bbt = (position.valid & JackPositionBBT) != 0 && position.ticks_per_beat > 0.0 &&
                   position.beat_type > 0.0f && position.beats_per_bar > 0.0f && position.beats_per_minute > 0.0 &&
                   std::isfinite(position.ticks_per_beat) && std::isfinite(position.beats_per_minute) &&
                   std::isfinite(position.beat_type) && std::isfinite(position.beats_per_bar);
  if (bbt) {
    // JACK counts beats of the signature's denominator; the plug-in counts
    // quarter notes.
    const double quarters = 4.0 / double(position.beat_type);
    const double beatsBefore = double(position.bar - 1) * double(position.beats_per_bar);
    const double beat = double(position.beat - 1) + double(position.tick) / position.ticks_per_beat;
    time.hasPosition = time.hasTempo = time.hasTimeSignature = time.hasBarStart = true;
    time.position = (beatsBefore + beat) * quarters;
    time.tempo = position.beats_per_minute * quarters;
    time.numerator = static_cast<int32_t>(std::lround(position.beats_per_bar));
    time.denominator = static_cast<int32_t>(std::lround(position.beat_type));
    time.barStart = beatsBefore * quarters;
  } else if (position.frame_rate > 0 && tempo > 0.0 && std::isfinite(tempo)) {
    time.hasPosition = true;
    time.position = double(position.frame) / double(position.frame_rate) * tempo / 60.0;
  }
  return time;
}

std::unique_ptr<MHostJackClient> MHostJackClient::Create() {
  return CreateHostInstance([](std::unique_ptr<MAudioPlugin> plugin) {
    return std::unique_ptr<MHostJackClient>(new MHostJackClient(std::move(plugin)));
  });
}

MHostJackClient::MHostJackClient(std::unique_ptr<MAudioPlugin> plugin)
    : instance_(GetJackInstanceCount()),
      plugin_(std::move(plugin)),
      outgoing_(std::make_unique<MHostMIDIMessage[]>(kOutgoingMIDICapacity)) {
  if (plugin_ == nullptr) throw MException(MString("No plug-in object."));
  plugin_->hostAdapter = this;
}

MHostJackClient::~MHostJackClient() {
  // A server that has gone answers no close: the process ends instead.
  if (client_ != nullptr && !ServerGone()) {
    jack_deactivate(client_);
    jack_client_close(client_);
  }
  CallGuarded("MHostJackClient::~MHostJackClient", [&] {
    plugin_->hostAdapter = nullptr;
    plugin_.reset();
  });
}

// --- main thread --------------------------------------------------------------

bool MHostJackClient::Open(const std::string& name, std::string& error) {
  jack_status_t status{};
  {
    const QuietJack quiet;
    client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
  }
  if (client_ == nullptr) {
    char code[32];
    std::snprintf(code, sizeof code, " (JACK status 0x%x)", unsigned(status));
    const char* none = UnderPipeWire()
                           ? "no PipeWire server answers PipeWire's JACK library (start pipewire, or run without "
                             "pw-jack under jackd)"
                           : "no JACK server is running (start jackd, or run under pw-jack)";
    error = std::string((status & JackServerFailed) != 0 ? none : "the JACK server refused the client") + code;
    return false;
  }
  for (int32_t i = 0; i < kAudioInputs; ++i)
    inputs_[i] = jack_port_register(client_, kInputNames[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  for (int32_t i = 0; i < kAudioOutputs; ++i)
    outputs_[i] = jack_port_register(client_, kOutputNames[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  midiIn_ = jack_port_register(client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  midiOut_ = jack_port_register(client_, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  const bool ports = std::all_of(std::begin(inputs_), std::end(inputs_), [](auto* p) { return p != nullptr; }) &&
                     std::all_of(std::begin(outputs_), std::end(outputs_), [](auto* p) { return p != nullptr; }) &&
                     midiIn_ != nullptr && midiOut_ != nullptr;
  if (!ports) {
    error = "the JACK server refused a port";
    return false;
  }
  jack_set_process_callback(client_, &ProcessThunk, this);
  jack_set_sample_rate_callback(client_, &SampleRateThunk, this);
  jack_set_buffer_size_callback(client_, &BufferSizeThunk, this);
  jack_set_latency_callback(client_, &LatencyThunk, this);
  jack_set_xrun_callback(client_, &XrunThunk, this);
  jack_set_freewheel_callback(client_, &FreewheelThunk, this);
  jack_on_info_shutdown(client_, &ShutdownThunk, this);
  // jackd calls the one above alone when both are set; PipeWire's JACK
  // calls only this one when its server goes.
  jack_on_shutdown(client_, &PlainShutdownThunk, this);
  Prepare(double(jack_get_sample_rate(client_)), jack_get_buffer_size(client_));
  return true;
}

std::string MHostJackClient::GetName() const {
  const char* name = client_ != nullptr ? jack_get_client_name(client_) : nullptr;
  return name != nullptr ? std::string(name) : std::string();
}

bool MHostJackClient::Activate(std::string& error) {
  if (jack_activate(client_) != 0) {
    error = "the JACK server did not activate the client";
    return false;
  }
  active_ = true;
  watchedPeriods_ = periods_.load(std::memory_order_relaxed);
  lastAdvance_ = std::chrono::steady_clock::now();
  return true;
}

void MHostJackClient::Deactivate() {
  if (client_ == nullptr || ServerGone()) return;
  active_ = false;
  jack_deactivate(client_);
  // No block runs any more: what the last ones recorded is done here, on
  // this thread, as an offline host does it before its next block.
  if (plugin_->HasWorkForNextBlock())
    CallGuarded("MHostJackClient::Deactivate", [&] { plugin_->ServiceWorkForNextBlock(); });
}

bool MHostJackClient::ConnectSystemPorts(std::string& error) {
  // Capture ports are outputs of the system, playback ports its inputs.
  const char** capture =
      jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsOutput);
  const char** playback =
      jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
  bool joined = true;
  for (int32_t i = 0; i < 2; ++i) {
    const char* from = capture != nullptr && (i == 0 || capture[0] != nullptr) ? capture[i] : nullptr;
    const char* to = playback != nullptr && (i == 0 || playback[0] != nullptr) ? playback[i] : nullptr;
    if (from == nullptr || jack_connect(client_, from, jack_port_name(inputs_[i])) != 0) joined = false;
    if (to == nullptr || jack_connect(client_, jack_port_name(outputs_[i]), to) != 0) joined = false;
  }
  if (capture != nullptr) jack_free(capture);
  if (playback != nullptr) jack_free(playback);
  if (!joined) error = "the system's first two capture and playback ports could not all be connected";
  return joined;
}

bool MHostJackClient::Service() {
  if (ServerGone()) return false;
  if (latencyChanged_.exchange(false, std::memory_order_acq_rel)) jack_recompute_total_latencies(client_);
  WatchPeriods();
  return !ServerGone();
}

void MHostJackClient::WatchPeriods() {
  const auto now = std::chrono::steady_clock::now();
  const uint64_t periods = periods_.load(std::memory_order_relaxed);
  // Freewheeling, the server runs the client as fast as it likes or not at
  // all; inactive, not at all.
  if (!active_ || periods != watchedPeriods_ || freewheeling_.load(std::memory_order_acquire)) {
    watchedPeriods_ = periods;
    lastAdvance_ = now;
    probeAfter_ = kSilenceBeforeProbe;
    probe_.reset();
    return;
  }
  if (probe_ != nullptr) {
    const int answer = probe_->answer.load(std::memory_order_acquire);
    if (answer == Probe::kWaiting) return;
    probe_.reset();
    if (answer == Probe::kGone) {
      MarkServerGone("no period for over a second, and no server knows this client any more");
      return;
    }
    // A server that knows the client but runs no period: asked again
    // later, less and less often.
    lastAdvance_ = now;
    probeAfter_ = std::min(probeAfter_ * 2, kLongestProbeInterval);
    return;
  }
  if (now - lastAdvance_ < probeAfter_) return;
  // A client of its own asks the server for this client's port: no server
  // (or one started anew, which never knew it) means this one is gone. The
  // open may wait on a server that hangs, so it runs on a thread of its
  // own, which the program leaves behind if it never returns.
  auto probe = std::make_shared<Probe>();
  const std::string port = GetName() + ":" + kOutputNames[0];
  try {
    std::thread([probe, port] {
      jack_status_t status{};
      jack_client_t* asker = nullptr;
      {
        const QuietJack quiet;
        asker = jack_client_open("vellisant-check", JackNoStartServer, &status);
      }
      const bool known = asker != nullptr && jack_port_by_name(asker, port.c_str()) != nullptr;
      if (asker != nullptr) jack_client_close(asker);
      probe->answer.store(known ? Probe::kKnown : Probe::kGone, std::memory_order_release);
    }).detach();
    probe_ = std::move(probe);
  } catch (const std::system_error&) {
    lastAdvance_ = now;  // no thread now: another try later
  }
}

MHostJackClient::Timing MHostJackClient::GetTiming() const noexcept {
  Timing timing;
  timing.periods = periods_.load(std::memory_order_relaxed);
  timing.longestNs = longestNs_.load(std::memory_order_relaxed);
  timing.totalNs = totalNs_.load(std::memory_order_relaxed);
  timing.frames = lastFrames_.load(std::memory_order_relaxed);
  timing.overPeriod = overPeriod_.load(std::memory_order_relaxed);
  return timing;
}

bool MHostJackClient::SaveState(const std::function<bool(const uint8_t* data, int32_t size)>& write) {
  return MHostStateStream::Save(*plugin_, nullptr, write);
}

bool MHostJackClient::LoadState(MMemoryStream& in) {
  std::lock_guard<std::mutex> guard(prepareLock_);
  return LoadStateDocument(*plugin_, in);
}

// --- MAudioPluginAdapter ----------------------------------------------------------

void MHostJackClient::GenerateMIDIEvent(int32_t sampleOffset, const uint8_t (&midiBytes)[4]) {
  midi_.Send(sampleOffset, midiBytes);
}

void MHostJackClient::ReportLatency() {
  CallGuarded("MHostJackClient::ReportLatency", [&] {
    const int32_t latency = std::max(plugin_->GetTotalLatency(), 0);
    if (latency_.exchange(uint32_t(latency), std::memory_order_acq_rel) != uint32_t(latency))
      latencyChanged_.store(true, std::memory_order_release);
  });
}

bool MHostJackClient::ChangeEditorSize(const MVector2DT<int32_t>& size) {
  return resizeEditor && resizeEditor(size.x, size.y);
}

// --- notification thread ------------------------------------------------------------

int MHostJackClient::SampleRateThunk(jack_nframes_t rate, void* self) {
  auto& client = *static_cast<MHostJackClient*>(self);
  if (double(rate) != client.rate_) client.Prepare(double(rate), client.frames_);
  return 0;
}

int MHostJackClient::BufferSizeThunk(jack_nframes_t frames, void* self) {
  auto& client = *static_cast<MHostJackClient*>(self);
  if (frames != client.frames_) client.Prepare(client.rate_, frames);
  return 0;
}

void MHostJackClient::Prepare(double rate, uint32_t frames) {
  CallGuarded("MHostJackClient::Prepare", [&] {
    std::lock_guard<std::mutex> guard(prepareLock_);
    ready_.store(false, std::memory_order_release);
    rate_ = rate;
    frames_ = frames;
    if (!(rate > 100.0) || frames == 0) return;
    // InitProcessing waits for a block still inside the processing lock.
    plugin_->SetSampleRate(rate);
    plugin_->SetBlockSize(int32_t(std::min<uint32_t>(frames, uint32_t(MAudioPlugin::kMaxPreparedBlockSize))));
    plugin_->InitProcessing();
    transport_.Reset();
    preparedFrames_.store(frames, std::memory_order_release);
    periodNs_.store(uint64_t(double(frames) * 1e9 / rate), std::memory_order_relaxed);
    ready_.store(true, std::memory_order_release);
  });
  ReportLatency();
}

void MHostJackClient::LatencyThunk(jack_latency_callback_mode_t mode, void* self) {
  static_cast<MHostJackClient*>(self)->OnLatency(mode);
}

void MHostJackClient::OnLatency(jack_latency_callback_mode_t mode) {
  const uint32_t own = latency_.load(std::memory_order_acquire);
  if (mode == JackCaptureLatency) {
    // What reaches the outputs: the main inputs' capture latency and ours.
    const jack_latency_range_t range = WidestRange(inputs_, 2, mode);
    for (jack_port_t* port : outputs_) SetRange(port, mode, range, own);
    SetRange(midiOut_, mode, range, own);
  } else {
    const jack_latency_range_t range = WidestRange(outputs_, kAudioOutputs, mode);
    for (jack_port_t* port : inputs_) SetRange(port, mode, range, own);
    SetRange(midiIn_, mode, range, own);
  }
}

int MHostJackClient::XrunThunk(void* self) {
  static_cast<MHostJackClient*>(self)->xruns_.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

void MHostJackClient::FreewheelThunk(int starting, void* self) {
  static_cast<MHostJackClient*>(self)->freewheeling_.store(starting != 0, std::memory_order_release);
}

void MHostJackClient::ShutdownThunk(jack_status_t, const char* reason, void* self) {
  static_cast<MHostJackClient*>(self)->MarkServerGone(reason);
}

void MHostJackClient::PlainShutdownThunk(void* self) { static_cast<MHostJackClient*>(self)->MarkServerGone(nullptr); }

void MHostJackClient::MarkServerGone(const char* reason) {
  ready_.store(false, std::memory_order_release);
  // The first to tell writes the reason and raises the flag; a second
  // callback finds it taken.
  if (reasonWritten_.exchange(true, std::memory_order_acq_rel)) return;
  shutdownReason_ = reason != nullptr ? reason : "";
  serverGone_.store(true, std::memory_order_release);
}

// --- process thread: no allocation, no waiting ------------------------------------

int MHostJackClient::ProcessThunk(jack_nframes_t frames, void* self) {
  return static_cast<MHostJackClient*>(self)->Process(frames);
}

void MHostJackClient::SilenceOutputs(jack_nframes_t frames) {
  for (jack_port_t* port : outputs_) std::fill_n(static_cast<float*>(jack_port_get_buffer(port, frames)), frames, 0.0f);
  jack_midi_clear_buffer(jack_port_get_buffer(midiOut_, frames));
}

int MHostJackClient::Process(jack_nframes_t frames) {
  const auto start = std::chrono::steady_clock::now();
  if (!ready_.load(std::memory_order_acquire) || frames == 0 ||
      frames > preparedFrames_.load(std::memory_order_acquire)) [[unlikely]] {
    SilenceOutputs(frames);
    return 0;
  }
  MAudioPlugin& p = *plugin_;
  float* host[kAudioInputs + kAudioOutputs];
  for (int32_t i = 0; i < kAudioInputs; ++i) host[i] = static_cast<float*>(jack_port_get_buffer(inputs_[i], frames));
  for (int32_t i = 0; i < kAudioOutputs; ++i)
    host[kAudioInputs + i] = static_cast<float*>(jack_port_get_buffer(outputs_[i], frames));
  void* midiOut = jack_port_get_buffer(midiOut_, frames);
  jack_midi_clear_buffer(midiOut);
  try {
    jack_position_t position;
    const jack_transport_state_t state = jack_transport_query(client_, &position);
    if (p.followsHostTime) transport_.Apply(TimeOf(position, state, p.tempo), p);
    DeliverIncomingMIDI(jack_port_get_buffer(midiIn_, frames), p);
    // Faster than real time the update thread comes too late: the block
    // that carries a change is rendered with it, as an offline render is.
    if (p.HasWorkForNextBlock() && freewheeling_.load(std::memory_order_acquire)) [[unlikely]]
      CallGuarded("MHostJackClient::ServiceWorkForNextBlock", [&] { p.ServiceWorkForNextBlock(); });
    // JACK may hand other buffers any period: the slots follow them.
    if (!std::equal(host, host + kAudioInputs + kAudioOutputs, lastHost_)) [[unlikely]] {
      std::copy(host, host + kAudioInputs + kAudioOutputs, lastHost_);
      packedInputBuses_ = MHostBusLayout::PackChannels(host, kAudioInputs, p.inputChannelNames.GetCount(),
                                                       p.channelsPerBus, inputSlots_, packedInputBuses_);
      packedOutputBuses_ =
          MHostBusLayout::PackChannels(host + kAudioInputs, kAudioOutputs, p.outputChannelNames.GetCount(),
                                       p.channelsPerBus, outputSlots_, packedOutputBuses_);
      p.hostTablesVersion = ++slotsVersion_;
    }
    p.ProcessAudio(inputSlots_, outputSlots_, int32_t(frames), true);
  } catch (...) {
    SilenceOutputs(frames);
  }
  if (midi_.HasNew()) [[unlikely]]
    WriteOutgoingMIDI(midiOut, frames);
  const auto ns =
      uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
  periods_.fetch_add(1, std::memory_order_relaxed);
  totalNs_.fetch_add(ns, std::memory_order_relaxed);
  if (ns > longestNs_.load(std::memory_order_relaxed)) longestNs_.store(ns, std::memory_order_relaxed);
  if (ns > periodNs_.load(std::memory_order_relaxed)) [[unlikely]]
    overPeriod_.fetch_add(1, std::memory_order_relaxed);
  lastFrames_.store(frames, std::memory_order_relaxed);
  return 0;
}

void MHostJackClient::DeliverIncomingMIDI(void* buffer, MAudioPlugin& p) {
  const uint32_t count = jack_midi_get_event_count(buffer);
  if (count == 0) return;
  // The editor shows what the events changed; an atomic flag.
  if (MPluginWindowSystem* windows = GetPluginWindowSystem()) windows->RequestUpdate();
  for (uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    // Channel messages only: system exclusive and longer are not the
    // plug-in's.
    if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0 || event.size > 3) continue;
    uint8_t bytes[4] = {};
    std::memcpy(bytes, event.buffer, event.size);
    p.ProcessMIDIEvent(int32_t(event.time), bytes, 4);
  }
}

void MHostJackClient::WriteOutgoingMIDI(void* buffer, jack_nframes_t frames) {
  const uint32_t count = midi_.Take(outgoing_.get(), kOutgoingMIDICapacity);
  // JACK takes events in time order: one sent for an earlier offset after a
  // later one goes with the later.
  jack_nframes_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const MHostMIDIMessage& message = outgoing_[i];
    const auto offset = jack_nframes_t(std::clamp<int64_t>(message.sampleOffset, 0, int64_t(frames) - 1));
    at = std::max(at, offset);
    const uint8_t status = message.bytes[0];
    // Program change and channel pressure carry one data byte.
    const size_t size = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    jack_midi_event_write(buffer, at, message.bytes, size);
  }
}
