// The product library and bundle driven the way Ardour drives a plug-in
// through a session, many times over: instantiate, set every parameter from
// the host's float copy on its GUI thread while the audio thread runs,
// save and load the state there, set every parameter again, render offline
// at another block size, and deactivate and destroy the instance while the
// rebuilds the writes asked for may still run. What a race in that order
// breaks, the sanitizer builds report; the release build checks the
// output.

#include "host/Vst2Host.h"
#include "host/Vst3Host.h"
#include "support/NoDisplay.h"
#include "support/TempHome.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vst2abi = vellisant::platform::vst2;
namespace vst3 = vellisant::platform::vst3;
using vellisant::tools::Vst2Host;
using vellisant::tools::Vst3Host;
using vellisant::tools::Vst3ParameterChanges;

namespace {

constexpr double kRate = 48000.0;
constexpr std::int32_t kEngineBlock = 1024;
constexpr std::int32_t kExportBlock = 4096;
// Each band's Synchronization, as the session test sets it for renders
// that agree.
constexpr std::int32_t kSynced[] = {26, 46, 66};

// Fewer under the sanitizers, which see a race without its harm.
#if defined(__SANITIZE_THREAD__)
constexpr int kSessions = 8;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int kSessions = 20;
#else
constexpr int kSessions = 60;
#endif

// One instance as the host sees it. Process is the audio (or export)
// thread's; everything else the GUI thread's.
class Instance {
 public:
  virtual ~Instance() = default;
  // The set-up for a block size (the GUI thread's), then the activation
  // and deactivation (the process thread's: Ardour activates an insert
  // from its process graph).
  virtual void Prepare(std::int32_t block, bool offline) = 0;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual std::int32_t Count() = 0;
  virtual float Get(std::int32_t index) = 0;
  virtual void Set(std::int32_t index, float value) = 0;
  virtual std::vector<unsigned char> Save() = 0;
  virtual bool Load(const std::vector<unsigned char>& state) = 0;
  virtual void Process(float** in, float** out, std::int32_t frames, double ppq, bool offline) = 0;
};

class Vst2Instance final : public Instance {
 public:
  explicit Vst2Instance(bool& ok) { ok = host_.Load(VELLISANT_PLUGIN_FILE); }
  ~Vst2Instance() override { host_.Unload(); }
  void Prepare(std::int32_t block, bool offline) override {
    host_.SetProcessLevel(offline ? vst2abi::kVstProcessLevelOffline : vst2abi::kVstProcessLevelRealtime);
    if (!opened_) host_.Dispatch(vst2abi::effOpen);
    opened_ = true;
    host_.Dispatch(vst2abi::effSetSampleRate, 0, 0, nullptr, float(kRate));
    host_.Dispatch(vst2abi::effSetBlockSize, 0, block);
  }
  void Activate() override { host_.Resume(); }
  void Deactivate() override { host_.Suspend(); }
  std::int32_t Count() override { return host_.Effect()->numParams; }
  float Get(std::int32_t index) override { return host_.GetParameter(index); }
  void Set(std::int32_t index, float value) override { host_.SetParameter(index, value); }
  std::vector<unsigned char> Save() override { return host_.GetChunk(); }
  bool Load(const std::vector<unsigned char>& state) override { return host_.SetChunk(state) != 0; }
  void Process(float** in, float** out, std::int32_t frames, double ppq, bool) override {
    vst2abi::VstTimeInfo& time = host_.TimeInfo();
    time.ppqPos = ppq;
    time.samplePos = ppq * kRate / 2.0;
    time.flags |= vst2abi::kVstTransportPlaying;
    float* ins[4] = {in[0], in[1], in[0], in[1]};
    host_.Process(ins, out, frames);
  }

 private:
  Vst2Host host_;
  bool opened_ = false;
};

class Vst3Instance final : public Instance {
 public:
  Vst3Instance(Vst3Host& host, bool& ok) : host_(host) {
    ok = host_.Create();
    if (!ok) return;
    for (const auto& info : host_.Parameters())
      if (info.id < kFirstNonPluginID) ids_.push_back(info.id);
  }
  ~Vst3Instance() override { host_.Destroy(); }
  void Prepare(std::int32_t block, bool offline) override {
    vst3::ProcessSetup setup{offline ? vst3::kOffline : vst3::kRealtime, vst3::kSample32, block, kRate};
    host_.Processor()->setupProcessing(setup);
  }
  void Activate() override {
    host_.Component()->setActive(1);
    host_.Processor()->setProcessing(1);
  }
  void Deactivate() override {
    host_.Processor()->setProcessing(0);
    host_.Component()->setActive(0);
  }
  std::int32_t Count() override { return std::int32_t(ids_.size()); }
  float Get(std::int32_t index) override {
    return float(host_.Controller()->getParamNormalized(ids_[std::size_t(index)]));
  }
  // The controller at once, the processor with the next block, as Ardour
  // sends a control's value.
  void Set(std::int32_t index, float value) override {
    const vst3::ParamID id = ids_[std::size_t(index)];
    host_.Controller()->setParamNormalized(id, double(value));
    std::lock_guard<std::mutex> guard(lock_);
    queued_.emplace_back(id, double(value));
  }
  std::vector<unsigned char> Save() override { return host_.GetState(); }
  bool Load(const std::vector<unsigned char>& state) override { return host_.SetState(state, 4096) == vst3::kResultOk; }
  void Process(float** in, float** out, std::int32_t frames, double ppq, bool offline) override {
    // Ardour sets the buses up from its process thread, before the cycle
    // runs, naming a second output bus the plug-in does not have.
    if (!busesSet_) {
      busesSet_ = true;
      vst3::SpeakerArrangement ins[2] = {vst3::speaker::kStereo, vst3::speaker::kStereo};
      vst3::SpeakerArrangement outs[2] = {vst3::speaker::kStereo, vst3::speaker::kStereo};
      host_.Component()->activateBus(vst3::kAudio, vst3::kInput, 0, 1);
      host_.Component()->activateBus(vst3::kAudio, vst3::kInput, 1, 1);
      host_.Component()->activateBus(vst3::kAudio, vst3::kOutput, 0, 1);
      host_.Component()->activateBus(vst3::kAudio, vst3::kOutput, 1, 1);
      host_.Processor()->setBusArrangements(ins, 2, outs, 2);
    }
    Vst3ParameterChanges changes, outgoing;
    {
      std::lock_guard<std::mutex> guard(lock_);
      for (const auto& [id, value] : queued_) changes.Add(id, {{0, value}});
      queued_.clear();
    }
    vst3::ProcessContext context{};
    context.state = vst3::ProcessContext::kPlaying | vst3::ProcessContext::kProjectTimeMusicValid |
                    vst3::ProcessContext::kTempoValid | vst3::ProcessContext::kTimeSigValid |
                    vst3::ProcessContext::kBarPositionValid;
    context.sampleRate = kRate;
    context.projectTimeMusic = ppq;
    context.projectTimeSamples = vst3::TSamples(ppq * kRate / 2.0);
    context.barPositionMusic = std::floor(ppq / 4.0) * 4.0;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    float* ins[2] = {in[0], in[1]};
    float* outs[2] = {out[0], out[1]};
    vst3::AudioBusBuffers inBus{2, 0, {}}, outBus{2, 0, {}};
    inBus.channelBuffers32 = ins;
    outBus.channelBuffers32 = outs;
    vst3::ProcessData data{};
    data.processMode = offline ? vst3::kOffline : vst3::kRealtime;
    data.symbolicSampleSize = vst3::kSample32;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = &changes;
    data.outputParameterChanges = &outgoing;
    data.processContext = &context;
    host_.Process(data);
  }

 private:
  static constexpr vst3::ParamID kFirstNonPluginID = 10000;
  Vst3Host& host_;
  std::vector<vst3::ParamID> ids_;
  std::mutex lock_;
  std::vector<std::pair<vst3::ParamID, double>> queued_;
  bool busesSet_ = false;
};

// Stereo blocks of a test signal, and a check of what came out.
struct Buffers {
  explicit Buffers(std::int32_t frames)
      : in(2, std::vector<float>(std::size_t(frames))), out(2, std::vector<float>(std::size_t(frames))) {
    for (std::int32_t i = 0; i < frames; ++i) {
      in[0][std::size_t(i)] = 0.3f * std::sin(0.031f * float(i));
      in[1][std::size_t(i)] = 0.3f * std::sin(0.017f * float(i));
    }
  }
  float* ins[2] = {nullptr, nullptr};
  float* outs[2] = {nullptr, nullptr};
  // The last `frames` samples of each buffer, as a host passes a cycle
  // split at an offset: what goes past them is outside the host's buffer.
  float** In(std::int32_t frames) {
    const std::size_t at = in[0].size() - std::size_t(frames);
    ins[0] = in[0].data() + at;
    ins[1] = in[1].data() + at;
    return ins;
  }
  float** Out(std::int32_t frames) {
    const std::size_t at = out[0].size() - std::size_t(frames);
    outs[0] = out[0].data() + at;
    outs[1] = out[1].data() + at;
    return outs;
  }
  bool Finite() const {
    for (const auto& channel : out)
      for (float x : channel)
        if (!std::isfinite(x)) return false;
    return true;
  }
  std::vector<std::vector<float>> in, out;
};

// The engine's process thread: activates the instance, plays blocks one
// after another (`limit` of them, or until stopped) and deactivates it.
class AudioThread {
 public:
  AudioThread(Instance& instance, double& ppq, std::int32_t block, bool offline, std::int64_t limit = -1)
      : instance_(instance), ppq_(ppq) {
    thread_ = std::thread([this, block, offline, limit] {
      Buffers buffers(block);
      std::mt19937 random{std::uint32_t(block)};
      instance_.Activate();
      for (std::int64_t b = 0; limit < 0 || b < limit; ++b) {
        if (limit < 0 && stop_.load(std::memory_order_acquire)) break;
        // Mostly whole cycles; some split (a locate, the export's start).
        const std::int32_t frames = random() % 4 == 0 ? std::int32_t(1 + random() % std::uint32_t(block)) : block;
        instance_.Process(buffers.In(frames), buffers.Out(frames), frames, ppq_, offline);
        ppq_ += double(frames) * 2.0 / kRate;
        if (!buffers.Finite()) finite_.store(false);
        blocks_.fetch_add(1, std::memory_order_acq_rel);
        std::this_thread::yield();
      }
      instance_.Deactivate();
    });
  }
  ~AudioThread() { Stop(); }
  // Until the thread has played `n` more blocks.
  void Await(std::int64_t n) {
    const std::int64_t until = blocks_.load(std::memory_order_acquire) + n;
    while (blocks_.load(std::memory_order_acquire) < until) std::this_thread::yield();
  }
  void Stop() {
    stop_.store(true, std::memory_order_release);
    if (thread_.joinable()) thread_.join();
  }
  bool Finite() const { return finite_.load(); }

 private:
  Instance& instance_;
  double& ppq_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finite_{true};
  std::atomic<std::int64_t> blocks_{0};
  std::thread thread_;
};

// Every parameter set again from the value the host keeps, a float.
void SetEveryFromFloatCopy(Instance& instance, const std::vector<float>& copy) {
  for (std::int32_t i = 0; i < std::int32_t(copy.size()); ++i) instance.Set(i, copy[std::size_t(i)]);
}

std::vector<float> FloatCopy(Instance& instance) {
  std::vector<float> copy(std::size_t(instance.Count()));
  for (std::int32_t i = 0; i < std::int32_t(copy.size()); ++i) copy[std::size_t(i)] = instance.Get(i);
  return copy;
}

// One session's life of one instance, as Ardour's session test runs it: a
// load, the settings, an export, a save; the output stays finite
// throughout.
void RunSession(Instance& instance, std::mt19937& random, std::vector<unsigned char>& saved) {
  double ppq = 0.0;
  ASSERT_GT(instance.Count(), 66);
  instance.Prepare(kEngineBlock, false);
  {
    AudioThread audio(instance, ppq, kEngineBlock, false);
    // A reopened session: the state saved last, then every control's value.
    std::vector<float> copy = FloatCopy(instance);
    if (!saved.empty()) {
      EXPECT_TRUE(instance.Load(saved));
      copy = FloatCopy(instance);
    }
    for (std::int32_t index : kSynced) copy[std::size_t(index)] = 1.0f;
    // The one parameter the session changes, a different one each time.
    std::uniform_int_distribution<std::int32_t> pick(0, std::int32_t(copy.size()) - 1);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (int k = 0; k < 4; ++k) copy[std::size_t(pick(random))] = value(random);
    SetEveryFromFloatCopy(instance, copy);
    audio.Await(2);
    saved = instance.Save();
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(instance.Load(saved));
    SetEveryFromFloatCopy(instance, FloatCopy(instance));
    audio.Await(2);
    audio.Stop();
    EXPECT_TRUE(audio.Finite());
  }
  // The export: offline, at the export's block size, the insert flushed
  // (deactivated and activated again) by the thread that renders, while
  // the GUI thread reads the values and saves.
  instance.Prepare(kExportBlock, true);
  {
    AudioThread render(instance, ppq, kExportBlock, true, 6);
    (void)FloatCopy(instance);
    saved = instance.Save();
    render.Stop();
    EXPECT_TRUE(render.Finite());
  }
  instance.Prepare(kEngineBlock, false);
  {
    AudioThread audio(instance, ppq, kEngineBlock, false);
    // Writes whose rebuilds are still with the worker when the instance
    // goes.
    std::vector<float> copy = FloatCopy(instance);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (float& x : copy) x = value(random);
    for (std::int32_t index : kSynced) copy[std::size_t(index)] = 1.0f;
    SetEveryFromFloatCopy(instance, copy);
    audio.Await(1);
  }
}

class HostSessionReplayTest : public vellisant::test::TempHome {
 protected:
  vellisant::test::NoDisplay noDisplay_;
};

TEST_F(HostSessionReplayTest, Vst2SessionsRunCleanly) {
  // Loaded once for the whole process, as a host keeps a library it uses.
  void* library = ::dlopen(VELLISANT_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  std::mt19937 random(2026);
  std::vector<unsigned char> saved;
  for (int session = 0; session < kSessions && !HasFatalFailure(); ++session) {
    bool ok = false;
    auto instance = std::make_unique<Vst2Instance>(ok);
    ASSERT_TRUE(ok);
    RunSession(*instance, random, saved);
    instance.reset();
  }
  ::dlclose(library);
}

TEST_F(HostSessionReplayTest, Vst3SessionsRunCleanly) {
  Vst3Host host;
  ASSERT_TRUE(host.Open(VELLISANT_VST3_BUNDLE)) << host.Error();
  std::mt19937 random(2026);
  std::vector<unsigned char> saved;
  for (int session = 0; session < kSessions && !HasFatalFailure(); ++session) {
    bool ok = false;
    auto instance = std::make_unique<Vst3Instance>(host, ok);
    ASSERT_TRUE(ok) << host.Error();
    RunSession(*instance, random, saved);
    instance.reset();
  }
  host.Close();
}

}  // namespace
