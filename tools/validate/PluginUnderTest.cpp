/*
 * Drives one plug-in instance through the VST 2 or VST 3 host, with both forms behind the same
 * calls. Open comes first, since the other calls use what it loads; Start and Stop then bracket
 * Process, and Close takes the editor down before the host. In the VST 2 form a parameter change
 * goes straight to the host. In the VST 3 form it reaches the controller at once and waits in a
 * locked list until Process moves it into the fixed queues sent with the block.
 */
#include "validate/PluginUnderTest.h"

#include "host/Vst2Editor.h"
#include "host/Vst2Host.h"
#include "host/Vst3Editor.h"
#include "host/Vst3Host.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <mutex>

namespace vellisant::validate {

namespace {

namespace vst2abi = platform::vst2;
namespace vst3 = platform::vst3;
using tools::Vst2Host;
using tools::Vst3Host;

// Room for the side-chain and for blocks up to this many samples, set aside
// before processing so that processing itself allocates nothing here.
constexpr std::int32_t kLargestBlock = 8192;

// Inputs beyond the stereo pair all point at the one silent buffer, so a block must not exceed
// kLargestBlock.
class Vst2PluginUnderTest final : public PluginUnderTest {
 public:
  explicit Vst2PluginUnderTest(std::string path) : path_(std::move(path)), silence_(kLargestBlock, 0.0f) {}
  ~Vst2PluginUnderTest() override { Close(); }

  bool Open(std::string& error) override {
    if (!host_.Load(path_)) {
      error = host_.Error();
      return false;
    }
    // At least two, so the stereo pair is passed on even when the effect reports fewer inputs.
    inputs_ = std::max<std::int32_t>(host_.Effect()->numInputs, 2);
    // Opened and set up as hosts do right after loading, before any chunk.
    host_.Start(44100.0, 512);
    host_.Suspend();
    return true;
  }
  void Start(double sampleRate, std::int32_t maxBlock) override {
    host_.Suspend();
    host_.Start(sampleRate, maxBlock);
  }
  void Stop() override { host_.Suspend(); }
  void Close() override {
    // The editor was made on host_, so it goes before the library is unloaded.
    CloseEditor();
    host_.Unload();
  }

  std::string Name() override { return host_.Identity().effectName; }
  std::string Vendor() override { return host_.Identity().vendor; }
  std::int32_t ParameterCount() override { return host_.Effect()->numParams; }
  std::string ParameterName(std::int32_t index) override { return host_.ParameterName(index); }
  double GetParameter(std::int32_t index) override { return host_.GetParameter(index); }
  void SetParameter(std::int32_t index, double value) override { host_.SetParameter(index, float(value)); }
  // The format converts only the current value to text.
  std::string ValueToText(std::int32_t index, double value) override {
    // This sets the parameter and leaves it there; a caller that needs the old value must set it
    // again.
    host_.SetParameter(index, float(value));
    return host_.ParameterDisplay(index);
  }
  bool TextToValue(std::int32_t, const std::string&, double&) override { return false; }

  void Process(float* const* inputs, float* const* outputs, std::int32_t frames) override {
    std::array<float*, 16> in{};
    // With four inputs, 0 and 1 get the caller's audio and 2 and 3 the silence; entries past the
    // count stay null.
    for (std::int32_t c = 0; c < std::min<std::int32_t>(inputs_, 16); ++c) in[c] = c < 2 ? inputs[c] : silence_.data();
    float* out[2] = {outputs[0], outputs[1]};
    host_.Process(in.data(), out, frames);
  }
  std::int32_t Latency() override { return host_.Effect()->initialDelay; }

  std::vector<unsigned char> SaveState() override { return host_.GetChunk(); }
  bool LoadState(const std::vector<unsigned char>& state) override { return host_.SetChunk(state) != 0; }

  bool OpenEditor(std::string& error) override {
    CloseEditor();
    // Held locally until it has opened, so after a failure or an exception editor_ is still null.
    auto editor = std::make_unique<tools::Vst2Editor>(host_);
    // Without a display the host window cannot be made.
    try {
      if (!editor->Open(error)) return false;
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    editor_ = std::move(editor);
    return true;
  }
  void PumpEditor(int ms) override {
    if (editor_ != nullptr) editor_->Pump(ms);
  }
  void CloseEditor() override { editor_.reset(); }

 private:
  std::string path_;
  Vst2Host host_;
  std::unique_ptr<tools::Vst2Editor> editor_;
  std::int32_t inputs_ = 2;
  std::vector<float> silence_;
};

// A queue with room for a few points set aside up front.
class FixedQueue final : public tools::Vst3HostObject<vst3::IParamValueQueue> {
 public:
  vst3::ParamID getParameterId() override { return id; }
  vst3::int32 getPointCount() override { return count; }
  vst3::tresult getPoint(vst3::int32 index, vst3::int32& sampleOffset, vst3::ParamValue& value) override {
    if (index < 0 || index >= count) return vst3::kResultFalse;
    sampleOffset = offsets[index];
    value = values[index];
    return vst3::kResultOk;
  }
  vst3::tresult addPoint(vst3::int32 sampleOffset, vst3::ParamValue value, vst3::int32& index) override {
    if (count == kRoom) return vst3::kResultFalse;
    offsets[count] = sampleOffset;
    values[count] = value;
    index = count++;
    return vst3::kResultOk;
  }
  // Process writes to index 3 as the last place when a queue is full, so the two must change
  // together.
  static constexpr vst3::int32 kRoom = 4;
  vst3::ParamID id = 0;
  vst3::int32 count = 0;
  vst3::int32 offsets[kRoom] = {};
  vst3::ParamValue values[kRoom] = {};
};

// The queues live in the object and are handed out again for each block, so adding a parameter
// allocates nothing. A queue belongs to its parameter only until the next Clear.
class FixedChanges final : public tools::Vst3HostObject<vst3::IParameterChanges> {
 public:
  vst3::int32 getParameterCount() override { return count; }
  vst3::IParamValueQueue* getParameterData(vst3::int32 index) override {
    return index >= 0 && index < count ? &queues[std::size_t(index)] : nullptr;
  }
  vst3::IParamValueQueue* addParameterData(const vst3::ParamID& id, vst3::int32& index) override {
    for (vst3::int32 i = 0; i < count; ++i) {
      if (queues[std::size_t(i)].id == id) {
        index = i;
        return &queues[std::size_t(i)];
      }
    }
    // Null when all 512 queues are taken; Process checks for it.
    if (count == vst3::int32(queues.size())) return nullptr;
    FixedQueue& queue = queues[std::size_t(count)];
    queue.id = id;
    // The queue may still hold an earlier block's points, as Clear resets only the outer count.
    queue.count = 0;
    index = count++;
    return &queue;
  }
  void Clear() { count = 0; }
  std::array<FixedQueue, 512> queues;
  vst3::int32 count = 0;
};

// Callers count parameters from 0 while the format's value calls take an id; ids_, filled by Open,
// turns one into the other.
class Vst3PluginUnderTest final : public PluginUnderTest {
 public:
  explicit Vst3PluginUnderTest(std::string path)
      : path_(std::move(path)), silenceL_(kLargestBlock, 0.0f), silenceR_(kLargestBlock, 0.0f) {
    // SetParameter pushes only within this room, so the list never reallocates while the lock is
    // held.
    pending_.reserve(4096);
  }
  ~Vst3PluginUnderTest() override { Close(); }

  bool Open(std::string& error) override {
    if (!host_.Open(path_) || !host_.Create()) {
      error = host_.Error();
      return false;
    }
    for (const auto& info : host_.Parameters()) ids_.push_back(info.id);
    // A second audio input bus is taken for the side-chain, and Process then feeds it silence.
    sidechain_ = host_.BusNames(vst3::kAudio, vst3::kInput).size() > 1;
    return true;
  }
  void Start(double sampleRate, std::int32_t maxBlock) override {
    host_.Stop();
    host_.Start(sampleRate, maxBlock);
  }
  void Stop() override { host_.Stop(); }
  void Close() override {
    CloseEditor();
    host_.Close();
  }

  std::string Name() override {
    const auto info = host_.FactoryInfo();
    return info.classInfo.empty() ? std::string() : info.classInfo[0].name;
  }
  std::string Vendor() override { return host_.FactoryInfo().vendor; }
  std::int32_t ParameterCount() override { return std::int32_t(ids_.size()); }
  std::string ParameterName(std::int32_t index) override {
    vst3::ParameterInfo info{};
    host_.Controller()->getParameterInfo(index, info);
    return tools::ToUTF8(info.title, 128);
  }
  double GetParameter(std::int32_t index) override {
    return host_.Controller()->getParamNormalized(ids_[std::size_t(index)]);
  }
  // As a host does: the controller hears of it at once, the processor with
  // the next block.
  void SetParameter(std::int32_t index, double value) override {
    const vst3::ParamID id = ids_[std::size_t(index)];
    host_.Controller()->setParamNormalized(id, value);
    std::lock_guard<std::mutex> guard(pendingLock_);
    // When the room is used up, the value reaches the controller but not the list.
    if (pending_.size() < pending_.capacity()) pending_.push_back({id, value});
  }
  std::string ValueToText(std::int32_t index, double value) override {
    vst3::String128 text{};
    if (host_.Controller()->getParamStringByValue(ids_[std::size_t(index)], value, text) != vst3::kResultOk) return {};
    return tools::ToUTF8(text, 128);
  }
  bool TextToValue(std::int32_t index, const std::string& text, double& value) override {
    // Zero-filled and written to 127 places at most, so the text always ends in a zero. Going
    // through unsigned char keeps Latin-1 right: byte 0xB0 becomes U+00B0, not U+FFB0 as a signed
    // char would give.
    vst3::String128 wide{};
    // The texts here are ASCII and Latin-1 at most.
    for (std::size_t i = 0; i < std::min<std::size_t>(text.size(), 127); ++i)
      wide[i] = char16_t((unsigned char)text[i]);
    return host_.Controller()->getParamValueByString(ids_[std::size_t(index)], wide, value) == vst3::kResultOk;
  }

  void Process(float* const* inputs, float* const* outputs, std::int32_t frames) override {
    // Done before the try, so that a block that misses the lock carries no changes instead of the
    // last block's again.
    changes_.Clear();
    // Never waits: a change that arrives while the other thread holds the
    // list goes with the next block.
    if (pendingLock_.try_lock()) {
      // Changes are replayed in the order they came, all at offset 0. Beyond four for one
      // parameter the last place is overwritten: 0.1, 0.2, 0.3, 0.4, 0.5, 0.6 arrive as 0.1, 0.2,
      // 0.3, 0.6, so the newest value ends the queue.
      for (const auto& [id, value] : pending_) {
        vst3::int32 index = 0;
        if (auto* queue = changes_.addParameterData(id, index)) {
          vst3::int32 point = 0;
          if (queue->addPoint(0, value, point) != vst3::kResultOk) static_cast<FixedQueue*>(queue)->values[3] = value;
        }
      }
      // Clearing keeps the capacity, which SetParameter's check relies on.
      pending_.clear();
      pendingLock_.unlock();
    }
    float* ins[2] = {inputs[0], inputs[1]};
    float* side[2] = {silenceL_.data(), silenceR_.data()};
    float* outs[2] = {outputs[0], outputs[1]};
    vst3::AudioBusBuffers inBuses[2] = {{2, 0, {}}, {2, 0, {}}};
    inBuses[0].channelBuffers32 = ins;
    inBuses[1].channelBuffers32 = side;
    vst3::AudioBusBuffers outBus{2, 0, {}};
    outBus.channelBuffers32 = outs;
    vst3::ProcessData data{};
    data.processMode = vst3::kRealtime;
    data.symbolicSampleSize = vst3::kSample32;
    data.numSamples = frames;
    data.numInputs = sidechain_ ? 2 : 1;
    data.numOutputs = 1;
    data.inputs = inBuses;
    data.outputs = &outBus;
    data.inputParameterChanges = &changes_;
    host_.Process(data);
  }
  std::int32_t Latency() override { return std::int32_t(host_.Processor()->getLatencySamples()); }

  std::vector<unsigned char> SaveState() override { return host_.GetState(); }
  bool LoadState(const std::vector<unsigned char>& state) override {
    return host_.SetState(state, 1000) == vst3::kResultOk;
  }

  bool OpenEditor(std::string& error) override {
    CloseEditor();
    // The editor is given host_ and loop_, so both are declared before editor_ and outlive it.
    auto editor = std::make_unique<tools::Vst3Editor>(host_, &loop_);
    // Without a display the host window cannot be made.
    try {
      if (!editor->Open(error)) return false;
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    editor_ = std::move(editor);
    return true;
  }
  void PumpEditor(int ms) override {
    if (editor_ != nullptr) editor_->Pump(ms);
  }
  void CloseEditor() override { editor_.reset(); }

 private:
  std::string path_;
  Vst3Host host_;
  tools::Vst3RunLoop loop_;
  std::unique_ptr<tools::Vst3Editor> editor_;
  std::vector<vst3::ParamID> ids_;
  bool sidechain_ = false;
  std::vector<float> silenceL_, silenceR_;
  FixedChanges changes_;
  // Guards pending_ alone; changes_ is touched only by Process and needs no lock.
  std::mutex pendingLock_;
  std::vector<std::pair<vst3::ParamID, double>> pending_;
};

}  // namespace

// Any format but kVst2 gets the VST 3 form. Nothing is loaded yet; the caller still has to call
// Open.
std::unique_ptr<PluginUnderTest> MakePluginUnderTest(Format format, const std::string& path) {
  if (format == Format::kVst2) return std::make_unique<Vst2PluginUnderTest>(path);
  return std::make_unique<Vst3PluginUnderTest>(path);
}

}  // namespace vellisant::validate
