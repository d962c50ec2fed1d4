// The VST 2.4 adapter in this process, around the test plug-in, with a fake
// host callback: what the effect record tells hosts of each age, the bus
// repacking, the host time, the echo of automation, the outgoing MIDI
// queue and the state container's failure paths.

#include "display/offscreen/offscreen_backend.h"
#include "graphics/base/TestStyle.h"
#include "host/vst2/MAudioPluginVSTAdapter.h"
#include "host/vst2/Vst2TestPlugin.h"
#include "plugin/MPluginParameter.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "streams/MEncoding.h"
#include "support/AllocationCounter.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

namespace vst2abi = vellisant::platform::vst2;
using vellisant::test::Vst2TestPlugin;
using Vst2::MAudioPluginVSTAdapter;

namespace {

// What the fake host answers and records; one at a time.
struct FakeHost {
  FakeHost() {
    current = this;
    midi.reserve(4096);
    automation.reserve(8192);
    edits.reserve(8192);
    time.tempo = 120.0;
    time.timeSigNumerator = 4;
    time.timeSigDenominator = 4;
  }
  ~FakeHost() { current = nullptr; }

  static std::intptr_t Callback(vst2abi::AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                void* ptr, float opt) {
    FakeHost* host = current;
    if (host == nullptr) return 0;
    switch (opcode) {
      case vst2abi::audioMasterVersion:
        return host->version;
      case vst2abi::audioMasterGetTime:
        ++host->timeRequests;
        if (host->timeThrows) throw std::runtime_error("no time");
        host->lastTimeMask = value;
        return host->giveTime ? reinterpret_cast<std::intptr_t>(&host->time) : 0;
      case vst2abi::audioMasterProcessEvents: {
        ++host->eventLists;
        const auto* list = static_cast<const vst2abi::VstEvents*>(ptr);
        const auto* const* events = reinterpret_cast<const vst2abi::VstEvent* const*>(
            reinterpret_cast<const unsigned char*>(list) + offsetof(vst2abi::VstEvents, events));
        for (std::int32_t i = 0; i < list->numEvents; ++i)
          host->midi.push_back(*reinterpret_cast<const vst2abi::VstMidiEvent*>(events[i]));
        return 1;
      }
      case vst2abi::audioMasterBeginEdit:
      case vst2abi::audioMasterEndEdit:
        host->edits.push_back({opcode, index, 0.0f, std::this_thread::get_id()});
        return 1;
      case vst2abi::audioMasterAutomate:
        host->automation.push_back({index, opt});
        host->edits.push_back({opcode, index, opt, std::this_thread::get_id()});
        // Hosts echo the value back into the effect.
        if (effect != nullptr && effect->setParameter != nullptr) effect->setParameter(effect, index, 0.0f);
        return 0;
      case vst2abi::audioMasterWantMidi:
        ++host->wantMidi;
        return 1;
      default:
        return 0;
    }
  }

  static inline FakeHost* current = nullptr;
  std::intptr_t version = vst2abi::kVstVersion;
  vst2abi::VstTimeInfo time{};
  bool giveTime = true;
  bool timeThrows = false;
  int timeRequests = 0;
  std::intptr_t lastTimeMask = 0;
  int eventLists = 0;
  int wantMidi = 0;
  std::vector<vst2abi::VstMidiEvent> midi;
  std::vector<std::pair<std::int32_t, float>> automation;
  // Automation, begin and end of edits, each with the thread it came on.
  struct Edit {
    std::int32_t opcode;
    std::int32_t index;
    float value;
    std::thread::id thread;
  };
  std::vector<Edit> edits;
};

// Hears only the side-chain: out L and R are slots 8 and 9.
class SideChainPlugin : public Vst2TestPlugin {
 public:
  void Process(float** inputs, float** outputs, int32_t samples) override {
    for (int32_t c = 0; c < 2; ++c)
      for (int32_t i = 0; i < samples; ++i) outputs[c][i] = inputs[8 + c][i];
  }
};

// The same, and silence where the core gives no side-chain slot.
class SideChainOrSilencePlugin : public Vst2TestPlugin {
 public:
  void Process(float** inputs, float** outputs, int32_t samples) override {
    for (int32_t c = 0; c < 2; ++c)
      for (int32_t i = 0; i < samples; ++i) outputs[c][i] = inputs[8 + c] != nullptr ? inputs[8 + c][i] : 0.0f;
  }
};

// Every input weighed by its own power of ten into both outputs: main L
// and R, then side-chain L and R (none without the side-chain's names).
class WeighingPlugin : public Vst2TestPlugin {
 public:
  explicit WeighingPlugin(bool sideChain) {
    if (!sideChain) {
      inputChannelNames.RemoveAt(3);
      inputChannelNames.RemoveAt(2);
    }
  }
  void Process(float** inputs, float** outputs, int32_t samples) override {
    const float* sources[] = {inputs[0], inputs[1], inputs[8], inputs[9]};
    for (int32_t i = 0; i < samples; ++i) {
      float sum = 0.0f, weight = 1.0f;
      for (const float* source : sources) {
        if (source != nullptr) sum += weight * source[i];
        weight *= 10.0f;
      }
      outputs[0][i] = sum;
      outputs[1][i] = -sum;
    }
  }
};

// Sends `emit` notes from inside each block, at offsets 0, 1, ...
class EmittingPlugin : public Vst2TestPlugin {
 public:
  void Process(float** inputs, float** outputs, int32_t samples) override {
    Vst2TestPlugin::Process(inputs, outputs, samples);
    for (int32_t k = 0; k < emit; ++k) {
      const uint8_t note[4] = {0x90, uint8_t(k), 100, 0};
      GenerateMIDIEvent(k, note);
    }
  }
  int32_t emit = 0;
};

// Two more parameters after the test plug-in's four: an on/off switch, and
// a name whose 63rd byte falls inside a two-byte character.
class PropertiesPlugin : public Vst2TestPlugin {
 public:
  static constexpr const char* kLongName = "Band 6 - Modulation - Depth of the second modulator, in the fi\xC3\xA9ld";
  class Block : public MAudioPlugin::AutomationAdapter {
   public:
    Block() { count = 2; }
    MString GetName(int32_t local) override { return local == 0 ? MString("Mute") : FromUTF8String(kLongName); }
    int32_t GetType(int32_t local) override {
      return local == 0 ? MPluginParameter::TypeBool : MPluginParameter::TypeFloat;
    }
  };
  PropertiesPlugin() {
    auto* block = new Block;
    block->plugin = this;
    RegisterAutomationAdapter(block);
    IndexAutomationAdapters();
  }
};

std::unique_ptr<MAudioPluginVSTAdapter> MakeAdapter(std::unique_ptr<Vst2TestPlugin> plugin = nullptr) {
  if (plugin == nullptr) plugin = std::make_unique<Vst2TestPlugin>();
  auto adapter = std::make_unique<MAudioPluginVSTAdapter>(&FakeHost::Callback, std::move(plugin));
  adapter->setSampleRate(48000.0f);
  adapter->setBlockSize(256);
  adapter->resume();
  return adapter;
}

Vst2TestPlugin& PluginOf(MAudioPluginVSTAdapter& adapter) { return static_cast<Vst2TestPlugin&>(adapter.GetPlugin()); }

// Host buffers for blocks of 32 samples: constant inputs (1, 2, 3, 4 on
// the four pins); the last output samples.
struct Pins {
  static constexpr int32_t n = 32;
  Pins() {
    for (int32_t c = 0; c < 4; ++c) in[size_t(c)].assign(n, float(c + 1));
    outL.assign(n, 0.0f);
    outR.assign(n, 0.0f);
  }
  std::array<float, 2> Process(MAudioPluginVSTAdapter& adapter, bool sideChainMissing = false) {
    float* inputs[] = {in[0].data(), in[1].data(), sideChainMissing ? nullptr : in[2].data(), in[3].data()};
    float* outputs[] = {outL.data(), outR.data()};
    adapter.processReplacing(inputs, outputs, n);
    return {outL[n - 1], outR[n - 1]};
  }
  std::array<std::vector<float>, 4> in;
  std::vector<float> outL, outR;
};

std::array<float, 2> ProcessConstants(MAudioPluginVSTAdapter& adapter, bool sideChainMissing = false) {
  Pins pins;
  return pins.Process(adapter, sideChainMissing);
}

}  // namespace

TEST(MAudioPluginVSTAdapterTest, TheEffectRecordFollowsTheHostsVersion) {
  struct Case {
    std::intptr_t version;
    int inputNames, outputNames, channelsPerBus;
    std::int32_t inputs, outputs, channelsPerBusAfter;
  };
  const Case cases[] = {
      {2400, 4, 2, 2, 4, 2, 2},   // today's hosts see every pin
      {2200, 4, 2, 2, 4, 2, 2},   // stereo main and side-chain
      {2200, 16, 8, 8, 4, 2, 2},  // two eight-channel buses as stereo pairs
      {0, 4, 2, 2, 4, 2, 2},      // no answer counts as version 1: below 2300
      {50, 1, 2, 1, 2, 2, 2},     // a VST 1 host gets two inputs
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.version = c.version;
    auto plugin = std::make_unique<Vst2TestPlugin>();
    plugin->inputChannelNames.Clear();
    plugin->outputChannelNames.Clear();
    for (int i = 0; i < c.inputNames; ++i) plugin->inputChannelNames.Add(MString::FromInteger(i));
    for (int i = 0; i < c.outputNames; ++i) plugin->outputChannelNames.Add(MString::FromInteger(i));
    plugin->channelsPerBus = c.channelsPerBus;
    MAudioPluginVSTAdapter adapter(&FakeHost::Callback, std::move(plugin));
    const vst2abi::AEffect& effect = *adapter.getAeffect();
    EXPECT_EQ(effect.numInputs, c.inputs) << c.version << " " << c.inputNames;
    EXPECT_EQ(effect.numOutputs, c.outputs) << c.version << " " << c.inputNames;
    EXPECT_EQ(adapter.GetPlugin().channelsPerBus, c.channelsPerBusAfter) << c.version;
    EXPECT_EQ(effect.uniqueID, vst2abi::FourCharacters('X', 'q', 'r', 'n'));
    EXPECT_EQ(effect.magic, vst2abi::kEffectMagic);
    EXPECT_EQ(effect.object, &adapter);
    // resume in the constructor asked for MIDI: the plug-in takes it.
    EXPECT_EQ(host.wantMidi, 1);
  }
}

// Hosts file an effect of unknown category under "Unknown".
TEST(MAudioPluginVSTAdapterTest, AnEffectReportsTheEffectCategory) {
  FakeHost host;
  MAudioPluginVSTAdapter adapter(&FakeHost::Callback, std::make_unique<Vst2TestPlugin>());
  EXPECT_EQ(adapter.getAeffect()->flags & vst2abi::effFlagsIsSynth, 0);
  EXPECT_EQ(adapter.getAeffect()->dispatcher(adapter.getAeffect(), vst2abi::effGetPlugCategory, 0, 0, nullptr, 0.0f),
            vst2abi::kPlugCategEffect);
}

TEST(MAudioPluginVSTAdapterTest, ASynthHasNoInputNamesAndTakesMIDI) {
  FakeHost host;
  auto plugin = std::make_unique<Vst2TestPlugin>();
  plugin->inputChannelNames.Clear();
  MAudioPluginVSTAdapter adapter(&FakeHost::Callback, std::move(plugin));
  EXPECT_NE(adapter.getAeffect()->flags & vst2abi::effFlagsIsSynth, 0);
  EXPECT_EQ(adapter.getAeffect()->dispatcher(adapter.getAeffect(), vst2abi::effGetPlugCategory, 0, 0, nullptr, 0.0f),
            vst2abi::kPlugCategSynth);
}

TEST(MAudioPluginVSTAdapterTest, TheSideChainBusReachesItsOwnSlots) {
  FakeHost host;
  auto adapter = MakeAdapter(std::make_unique<SideChainPlugin>());
  // Host pointers 2 and 3 become slots 8 and 9.
  const auto out = ProcessConstants(*adapter);
  EXPECT_NEAR(out[0], 3.0f, 1e-6f);
  EXPECT_NEAR(out[1], 4.0f, 1e-6f);
  // A side-chain whose first pointer is null is silent.
  const auto missing = ProcessConstants(*adapter, true);
  EXPECT_NEAR(missing[0], 0.0f, 1e-6f);
  EXPECT_NEAR(missing[1], 0.0f, 1e-6f);
}

TEST(MAudioPluginVSTAdapterTest, EachBlockUsesTheBuffersTheHostHandsItThen) {
  FakeHost host;
  auto adapter = MakeAdapter(std::make_unique<SideChainPlugin>());
  Pins pins;
  std::vector<float> otherL(Pins::n, 0.0f), otherR(Pins::n, 0.0f), sideL(Pins::n, 7.0f);
  // The same tables throughout, their entries changed between blocks as a
  // host that moves its buffers does.
  float* inputs[] = {pins.in[0].data(), pins.in[1].data(), pins.in[2].data(), pins.in[3].data()};
  float* outputs[] = {pins.outL.data(), pins.outR.data()};
  adapter->processReplacing(inputs, outputs, Pins::n);
  EXPECT_NEAR(pins.outL.back(), 3.0f, 1e-6f);
  EXPECT_NEAR(pins.outR.back(), 4.0f, 1e-6f);

  outputs[0] = otherL.data();
  outputs[1] = otherR.data();
  inputs[2] = sideL.data();
  pins.outL.assign(Pins::n, 0.0f);
  adapter->processReplacing(inputs, outputs, Pins::n);
  EXPECT_NEAR(otherL.back(), 7.0f, 1e-6f);
  EXPECT_NEAR(otherR.back(), 4.0f, 1e-6f);
  EXPECT_NEAR(pins.outL.back(), 0.0f, 1e-6f);

  inputs[2] = nullptr;
  adapter->processReplacing(inputs, outputs, Pins::n);
  EXPECT_NEAR(otherL.back(), 0.0f, 1e-6f);
  EXPECT_NEAR(otherR.back(), 0.0f, 1e-6f);
}

// A host that moves any one of its buffers between two blocks, with or
// without a side-chain: the second block reads and writes where the host
// points then, and nothing goes to the buffer it left.
TEST(MAudioPluginVSTAdapterTest, AnyOneMovedBufferIsTheOneTheNextBlockUses) {
  struct Case {
    bool sideChain;
    int32_t pin;  // 0 to 3: an input pin; 4 and 5: the outputs
  };
  const Case cases[] = {{false, 0}, {false, 1}, {false, 4}, {false, 5}, {true, 0},
                        {true, 1},  {true, 2},  {true, 3},  {true, 4},  {true, 5}};
  for (const Case& c : cases) {
    FakeHost host;
    auto adapter = MakeAdapter(std::make_unique<WeighingPlugin>(c.sideChain));
    const int32_t inputPins = c.sideChain ? 4 : 2;
    ASSERT_EQ(adapter->getAeffect()->numInputs, inputPins);
    Pins pins;
    float* inputs[] = {pins.in[0].data(), pins.in[1].data(), pins.in[2].data(), pins.in[3].data()};
    float* outputs[] = {pins.outL.data(), pins.outR.data()};
    adapter->processReplacing(inputs, outputs, Pins::n);
    // Pin k holds k + 1 and weighs 10^k.
    auto expected = [&](int32_t movedPin, float movedValue) {
      float sum = 0.0f, weight = 1.0f;
      for (int32_t k = 0; k < inputPins; ++k, weight *= 10.0f)
        sum += weight * (k == movedPin ? movedValue : float(k + 1));
      return sum;
    };
    ASSERT_FLOAT_EQ(pins.outL.back(), expected(-1, 0.0f));

    std::vector<float> moved(Pins::n, c.pin < 4 ? 9.0f : 0.0f);
    if (c.pin < 4)
      inputs[c.pin] = moved.data();
    else
      outputs[c.pin - 4] = moved.data();
    pins.outL.assign(Pins::n, 0.0f);
    pins.outR.assign(Pins::n, 0.0f);
    adapter->processReplacing(inputs, outputs, Pins::n);
    const float sum = expected(c.pin, 9.0f);
    const float left = c.pin == 4 ? moved.back() : pins.outL.back();
    const float right = c.pin == 5 ? moved.back() : pins.outR.back();
    EXPECT_FLOAT_EQ(left, sum) << c.sideChain << " pin " << c.pin;
    EXPECT_FLOAT_EQ(right, -sum) << c.sideChain << " pin " << c.pin;
    if (c.pin == 4) {
      EXPECT_EQ(pins.outL.back(), 0.0f) << c.sideChain;
    }
    if (c.pin == 5) {
      EXPECT_EQ(pins.outR.back(), 0.0f) << c.sideChain;
    }
  }
}

// The same host tables block after block, while the plug-in's bus layout
// changes between blocks: each block's slots follow the layout it has then.
TEST(MAudioPluginVSTAdapterTest, TheSlotsFollowTheLayoutThePlugInHasAtEachBlock) {
  FakeHost host;
  auto adapter = MakeAdapter(std::make_unique<SideChainOrSilencePlugin>());
  MAudioPlugin& plugin = adapter->GetPlugin();
  struct Case {
    int32_t inputNames, outputNames, channelsPerBus;
  };
  const Case cases[] = {
      {2, 2, 2},  // no side-chain names: no second bus
      {4, 2, 2},  // main and side-chain
      {2, 2, 2},  // gone again
      {4, 2, 2},  // back
      {4, 2, 4},  // one bus of four inputs, no whole output bus
      {4, 2, 2},  // back
      {4, 1, 2},  // no whole output bus
      {4, 2, 2},  // back
  };
  Pins pins;
  for (const Case& c : cases) {
    plugin.inputChannelNames.Clear();
    plugin.outputChannelNames.Clear();
    for (int32_t i = 0; i < c.inputNames; ++i) plugin.inputChannelNames.Add(MString::FromInteger(i));
    for (int32_t i = 0; i < c.outputNames; ++i) plugin.outputChannelNames.Add(MString::FromInteger(i));
    plugin.channelsPerBus = c.channelsPerBus;
    // Slots 8 and 9 are the second bus's first two channels: host pins
    // perBus and perBus + 1 (holding perBus + 1 and perBus + 2) when that
    // bus and a whole output bus exist, else silence.
    const bool heard = c.inputNames / c.channelsPerBus >= 2 && c.outputNames / c.channelsPerBus >= 1;
    const float left = heard ? float(c.channelsPerBus + 1) : 0.0f;
    const float right = heard ? float(c.channelsPerBus + 2) : 0.0f;
    const auto out = pins.Process(*adapter);
    EXPECT_NEAR(out[0], left, 1e-6f) << c.inputNames << " " << c.outputNames << " " << c.channelsPerBus;
    EXPECT_NEAR(out[1], right, 1e-6f) << c.inputNames << " " << c.outputNames << " " << c.channelsPerBus;
  }
}

TEST(MAudioPluginVSTAdapterTest, ABlockOfNoSamplesAsksNothingAndSendsNothing) {
  FakeHost host;
  auto adapter = MakeAdapter();
  host.timeRequests = 0;
  const uint8_t note[4] = {0x90, 60, 100, 0};
  adapter->GenerateMIDIEvent(0, note);
  float buffer[4] = {};
  float* pins[] = {buffer, buffer, buffer, buffer};
  adapter->processReplacing(pins, pins, 0);
  adapter->processReplacing(pins, nullptr, 4);
  EXPECT_EQ(host.timeRequests, 0);
  EXPECT_EQ(host.eventLists, 0);
  adapter->processReplacing(pins, pins, 4);
  EXPECT_EQ(host.timeRequests, 1);
  EXPECT_EQ(host.lastTimeMask, 0x3EC7);
  EXPECT_EQ(host.eventLists, 1);
}

// What the plug-in sends inside a block, and what another caller sent
// before it, reaches the host in one list right after that block; a block
// with nothing to send sends no list.
TEST(MAudioPluginVSTAdapterTest, EachBlocksEventsReachTheHostRightAfterIt) {
  FakeHost host;
  auto adapter = MakeAdapter(std::make_unique<EmittingPlugin>());
  auto& plugin = static_cast<EmittingPlugin&>(adapter->GetPlugin());
  struct Case {
    int32_t before, inside;
  };
  const Case cases[] = {{0, 0}, {0, 2}, {0, 0}, {1, 0}, {0, 0}, {0, 1}, {2, 3}, {0, 0}, {0, 0}, {1, 1}};
  Pins pins;
  for (const Case& c : cases) {
    const size_t events = host.midi.size();
    const int lists = host.eventLists;
    const uint8_t control[4] = {0xB0, 7, 64, 0};
    for (int32_t k = 0; k < c.before; ++k) adapter->GenerateMIDIEvent(20 + k, control);
    plugin.emit = c.inside;
    pins.Process(*adapter);
    ASSERT_EQ(host.midi.size() - events, size_t(c.before + c.inside)) << c.before << " " << c.inside;
    EXPECT_EQ(host.eventLists - lists, c.before + c.inside > 0 ? 1 : 0) << c.before << " " << c.inside;
    for (int32_t k = 0; k < c.before + c.inside; ++k) {
      const vst2abi::VstMidiEvent& event = host.midi[events + size_t(k)];
      const bool earlier = k < c.before;
      EXPECT_EQ(static_cast<uint8_t>(event.midiData[0]), earlier ? 0xB0 : 0x90);
      EXPECT_EQ(event.deltaFrames, earlier ? 20 + k : k - c.before);
    }
  }
}

TEST(MAudioPluginVSTAdapterTest, HostTimeBarStartCycleAndPlaying) {
  FakeHost host;
  auto adapter = MakeAdapter();
  Vst2TestPlugin& plugin = PluginOf(*adapter);
  auto block = [&](double ppq, bool playing) {
    host.time.ppqPos = ppq;
    host.time.flags = playing ? vst2abi::kVstTransportPlaying : 0;
    ProcessConstants(*adapter);
  };

  // Rounded half up to a multiple of 1/q quarter note, q = denominator / 4
  // (at least 1), block after block; a new denominator alone rounds the
  // same start anew.
  struct BarCase {
    int32_t denominator;
    double hostBarStart, barStart;
  };
  for (const BarCase& c : {BarCase{8, 3.24, 3.0}, BarCase{8, 3.25, 3.5}, BarCase{8, 3.76, 4.0}, BarCase{2, 2.5, 3.0},
                           BarCase{2, 2.49, 2.0}, BarCase{8, 2.49, 2.5}, BarCase{8, 2.49, 2.5}, BarCase{16, 1.124, 1.0},
                           BarCase{16, 1.125, 1.25}}) {
    host.time.timeSigDenominator = c.denominator;
    host.time.barStartPos = c.hostBarStart;
    block(0.0, false);
    EXPECT_DOUBLE_EQ(plugin.barStart, c.barStart) << c.denominator << " " << c.hostBarStart;
    EXPECT_EQ(plugin.timeSignatureDenominator, c.denominator);
  }

  host.time.cycleStartPos = 4.0;
  host.time.cycleEndPos = 4.0;
  block(0.0, false);
  EXPECT_EQ(plugin.cycleStart, -1.0);
  EXPECT_EQ(plugin.cycleEnd, -1.0);
  host.time.cycleEndPos = 8.0;
  block(0.0, false);
  EXPECT_EQ(plugin.cycleStart, 4.0);
  EXPECT_EQ(plugin.cycleEnd, 8.0);

  // A jump of more than two quarter notes keeps the playing state for one
  // block.
  block(10.0, true);
  EXPECT_FALSE(plugin.playing);
  block(13.0, true);
  EXPECT_FALSE(plugin.playing);
  block(14.5, true);
  EXPECT_TRUE(plugin.playing);
  EXPECT_EQ(plugin.ppqPosition, 14.5);
  block(15.0, false);
  EXPECT_FALSE(plugin.playing);
  block(35.0, true);
  EXPECT_FALSE(plugin.playing);
  block(35.5, true);
  EXPECT_TRUE(plugin.playing);

  // No time from the host: the fields keep their values.
  host.giveTime = false;
  host.time.tempo = 90.0;
  block(50.0, true);
  EXPECT_EQ(plugin.ppqPosition, 35.5);
  EXPECT_EQ(plugin.tempo, 120.0);
}

TEST(MAudioPluginVSTAdapterTest, TheHostsEchoOfAutomationIsIgnored) {
  FakeHost host;
  auto adapter = MakeAdapter();
  vst2abi::AEffect* effect = adapter->getAeffect();
  effect->setParameter(effect, 1, 0.25f);
  EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.25f);
  // The fake host sets 0 from inside the automation call; the plug-in's
  // value stays.
  adapter->SendAutomation(1, 0.75);
  ASSERT_EQ(host.automation.size(), 1u);
  EXPECT_EQ(host.automation[0].first, 1);
  EXPECT_FLOAT_EQ(host.automation[0].second, 0.75f);
  EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.25f);
  // Outside the parameters nothing reaches the host.
  adapter->SendAutomation(4, 0.5);
  adapter->SendAutomation(-1, 0.5);
  EXPECT_EQ(host.automation.size(), 1u);
  // After the call the host's changes count again.
  effect->setParameter(effect, 1, 0.5f);
  EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.5f);
}

// Runs `what` on a thread of its own, as a host's editor event loop or
// audio thread would; answers that thread's id.
std::thread::id OnAnotherThread(const std::function<void()>& what) {
  std::thread::id id;
  std::thread thread([&] {
    id = std::this_thread::get_id();
    what();
  });
  thread.join();
  return id;
}

// Some Linux hosts run the editor on an event loop of their own, a thread
// on which they cannot take automation (one host crashes there); the
// editor's edits then reach the host from the audio thread's next block,
// in their order, without allocating there. On the host's own thread they
// go at once.
TEST(MAudioPluginVSTAdapterTest, EditsOfAnEditorThreadOfItsOwnReachTheHostFromTheNextBlock) {
  FakeHost host;
  auto adapter = MakeAdapter();
  vst2abi::AEffect* effect = adapter->getAeffect();
  effect->setParameter(effect, 1, 0.125f);
  OnAnotherThread([&] {
    adapter->BeginEdit(1);
    adapter->SendAutomation(1, 0.25);
    adapter->SendAutomation(1, 0.5);
    adapter->EndEdit(1);
    adapter->SendAutomation(2, 0.75);
  });
  // Nothing on the editor's thread.
  EXPECT_TRUE(host.edits.empty());
  int64_t allocations = -1;
  const std::thread::id audio = OnAnotherThread([&] {
    Pins pins;
    vellisant::test::AllocationCounter counter;
    pins.Process(*adapter);
    allocations = counter.Allocations();
  });
  EXPECT_EQ(allocations, 0);
  const std::vector<std::tuple<std::int32_t, std::int32_t, float>> expected = {
      {vst2abi::audioMasterBeginEdit, 1, 0.0f},
      {vst2abi::audioMasterAutomate, 1, 0.25f},
      {vst2abi::audioMasterAutomate, 1, 0.5f},
      {vst2abi::audioMasterEndEdit, 1, 0.0f},
      {vst2abi::audioMasterAutomate, 2, 0.75f}};
  ASSERT_EQ(host.edits.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(host.edits[i].opcode, std::get<0>(expected[i]));
    EXPECT_EQ(host.edits[i].index, std::get<1>(expected[i]));
    EXPECT_FLOAT_EQ(host.edits[i].value, std::get<2>(expected[i]));
    EXPECT_EQ(host.edits[i].thread, audio);
  }
  // The host's echo from inside the block is ignored too.
  EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.125f);
  // Sent once: the next block has nothing.
  ProcessConstants(*adapter);
  EXPECT_EQ(host.edits.size(), expected.size());
  // On the thread the host made the instance on, at once.
  adapter->SendAutomation(3, 0.375);
  ASSERT_EQ(host.edits.size(), expected.size() + 1);
  EXPECT_EQ(host.edits.back().thread, std::this_thread::get_id());
}

// A long drag between two blocks keeps its gesture whole, and while the
// host processes nothing an editor thread's edits wait for no block that
// may never come: they are dropped, except the end of a gesture the host
// has begun.
TEST(MAudioPluginVSTAdapterTest, AnEditorThreadsGesturesStayWholeWhenTheyCannotAllWait) {
  FakeHost host;
  auto adapter = MakeAdapter();
  OnAnotherThread([&] {
    adapter->BeginEdit(1);
    for (int i = 1; i <= 6000; ++i) adapter->SendAutomation(1, i / 6000.0);
    adapter->EndEdit(1);
  });
  ProcessConstants(*adapter);
  ASSERT_GE(host.edits.size(), 3u);
  EXPECT_EQ(host.edits.front().opcode, vst2abi::audioMasterBeginEdit);
  EXPECT_EQ(host.edits.back().opcode, vst2abi::audioMasterEndEdit);
  for (size_t i = 1; i + 1 < host.edits.size(); ++i) {
    ASSERT_EQ(host.edits[i].opcode, vst2abi::audioMasterAutomate) << i;
    EXPECT_FLOAT_EQ(host.edits[i].value, float(double(i) / 6000.0)) << i;
  }

  host.edits.clear();
  OnAnotherThread([&] { adapter->BeginEdit(1); });
  ProcessConstants(*adapter);
  adapter->getAeffect()->dispatcher(adapter->getAeffect(), vst2abi::effMainsChanged, 0, 0, nullptr, 0.0f);
  OnAnotherThread([&] {
    adapter->SendAutomation(1, 0.5);
    adapter->EndEdit(1);
    adapter->BeginEdit(2);
    adapter->SendAutomation(2, 0.5);
    adapter->EndEdit(2);
  });
  adapter->getAeffect()->dispatcher(adapter->getAeffect(), vst2abi::effMainsChanged, 0, 1, nullptr, 0.0f);
  ProcessConstants(*adapter);
  ASSERT_EQ(host.edits.size(), 2u);
  EXPECT_EQ(host.edits[0].opcode, vst2abi::audioMasterBeginEdit);
  EXPECT_EQ(host.edits[1].opcode, vst2abi::audioMasterEndEdit);
  EXPECT_EQ(host.edits[1].index, 1);
}

TEST(MAudioPluginVSTAdapterTest, SpeakerArrangementsAndSampleRates) {
  FakeHost host;
  auto adapter = MakeAdapter();
  vst2abi::VstSpeakerArrangement in{}, out{};
  in.numChannels = 2;
  out.numChannels = 3;
  EXPECT_FALSE(adapter->setSpeakerArrangement(&in, &out));
  out.numChannels = 2;
  EXPECT_TRUE(adapter->setSpeakerArrangement(&in, &out));
  in.numChannels = 5;
  EXPECT_FALSE(adapter->setSpeakerArrangement(&in, &out));
  vst2abi::VstSpeakerArrangement* given[2] = {&in, &out};
  EXPECT_FALSE(adapter->getSpeakerArrangement(&given[0], &given[1]));
  EXPECT_EQ(given[0], nullptr);
  EXPECT_EQ(given[1], nullptr);

  EXPECT_DOUBLE_EQ(adapter->GetPlugin().hostSampleRate, 48000.0);
  adapter->setSampleRate(0.0f);
  adapter->setSampleRate(100.0f);
  EXPECT_DOUBLE_EQ(adapter->GetPlugin().hostSampleRate, 48000.0);
  adapter->setSampleRate(96000.0f);
  EXPECT_DOUBLE_EQ(adapter->GetPlugin().hostSampleRate, 96000.0);
  // The announced block is prepared at the next resume.
  adapter->setBlockSize(2048);
  adapter->resume();
  EXPECT_EQ(adapter->GetPlugin().GetPreparedBlockSize(), 2048);
}

TEST(MAudioPluginVSTAdapterTest, OutgoingMIDIKeepsOrderAcrossThreadsWithoutAllocating) {
  FakeHost host;
  auto adapter = MakeAdapter();
  const uint8_t a[4] = {0x90, 60, 100, 0}, b[4] = {0xB0, 7, 64, 0}, c[4] = {0x80, 60, 0, 0};
  adapter->GenerateMIDIEvent(5, a);
  adapter->GenerateMIDIEvent(1, b);
  adapter->GenerateMIDIEvent(9, c);
  ProcessConstants(*adapter);
  ASSERT_EQ(host.eventLists, 1);
  ASSERT_EQ(host.midi.size(), 3u);
  EXPECT_EQ(host.midi[0].deltaFrames, 5);
  EXPECT_EQ(static_cast<uint8_t>(host.midi[1].midiData[0]), 0xB0);
  EXPECT_EQ(host.midi[2].deltaFrames, 9);
  for (const auto& event : host.midi) {
    EXPECT_EQ(event.type, vst2abi::kVstMidiType);
    EXPECT_EQ(event.byteSize, 32);
    EXPECT_EQ(event.flags, 0);
    EXPECT_EQ(event.midiData[3], 0);
  }

  // Other threads append while blocks run; every event arrives, each
  // thread's in its order, and the audio thread allocates nothing.
  host.midi.clear();
  constexpr int kThreads = 3, kEach = 300;
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kEach; ++i) {
        const uint8_t message[4] = {uint8_t(0x90 + t), uint8_t(i % 128), uint8_t(i / 128), 0};
        adapter->GenerateMIDIEvent(i, message);
        if (i % 50 == 0) std::this_thread::yield();
      }
    });
  }
  const uint8_t note[4] = {0x90, 40, 100, 0};
  vst2abi::VstMidiEvent incoming{};
  incoming.type = vst2abi::kVstMidiType;
  incoming.byteSize = sizeof(incoming);
  std::memcpy(incoming.midiData, note, 3);
  struct {
    std::int32_t numEvents = 1;
    std::intptr_t reserved = 0;
    vst2abi::VstEvent* events[2] = {};
  } list;
  list.events[0] = reinterpret_cast<vst2abi::VstEvent*>(&incoming);
  {
    Pins pins;
    vellisant::test::AllocationCounter counter;
    go.store(true);
    for (int i = 0; i < 200; ++i) {
      adapter->processEvents(reinterpret_cast<vst2abi::VstEvents*>(&list));
      pins.Process(*adapter);
    }
    EXPECT_EQ(counter.Allocations(), 0);
  }
  for (auto& thread : threads) thread.join();
  ProcessConstants(*adapter);
  EXPECT_EQ(adapter->GetDroppedMIDICount(), 0u);
  std::array<int, kThreads> next{};
  int echoes = 0;
  for (const auto& event : host.midi) {
    const int channel = static_cast<uint8_t>(event.midiData[0]) - 0x90;
    if (event.midiData[1] == 52 && channel == 0 && event.deltaFrames == 0) {
      ++echoes;  // the test plug-in's echo of the incoming note
      continue;
    }
    ASSERT_GE(channel, 0);
    ASSERT_LT(channel, kThreads);
    EXPECT_EQ(event.deltaFrames, next[size_t(channel)]) << channel;
    next[size_t(channel)] = event.deltaFrames + 1;
  }
  EXPECT_EQ(echoes, 200);
  for (int n : next) EXPECT_EQ(n, kEach);
}

TEST(MAudioPluginVSTAdapterTest, AStoreThatFailsPartWayKeepsTheSettingsOfBefore) {
  FakeHost host;
  auto adapter = MakeAdapter();
  Vst2TestPlugin& plugin = PluginOf(*adapter);
  plugin.parameters->values[0].store(0.75);
  void* data = nullptr;
  const int32_t size = adapter->getChunk(&data, false);
  ASSERT_GT(size, 0);
  const std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  plugin.parameters->values[0].store(0.1);
  plugin.parameters->values[1].store(0.2);
  plugin.failNextLoad = true;
  std::vector<uint8_t> copy = chunk;
  EXPECT_EQ(adapter->setChunk(copy.data(), int32_t(copy.size()), false), 0);
  EXPECT_DOUBLE_EQ(plugin.parameters->values[0].load(), 0.1);
  EXPECT_DOUBLE_EQ(plugin.parameters->values[1].load(), 0.2);
  EXPECT_EQ(adapter->setChunk(copy.data(), int32_t(copy.size()), true), 1);
  EXPECT_DOUBLE_EQ(plugin.parameters->values[0].load(), 0.75);
  // A second chunk replaces the first; its pointer is the valid one.
  void* again = nullptr;
  EXPECT_EQ(adapter->getChunk(&again, true), size);
  EXPECT_EQ(std::memcmp(again, chunk.data(), size_t(size)), 0);
  EXPECT_EQ(adapter->setChunk(nullptr, 10, false), 0);
  EXPECT_EQ(adapter->getChunk(nullptr, false), 0);
}

TEST(MAudioPluginVSTAdapterTest, ParameterPropertiesGiveTheWholeNameAndTheSwitches) {
  FakeHost host;
  auto adapter = MakeAdapter(std::make_unique<PropertiesPlugin>());
  vst2abi::AEffect* effect = adapter->getAeffect();
  ASSERT_EQ(effect->numParams, 6);
  const std::string longName = PropertiesPlugin::kLongName;
  ASSERT_EQ(longName.size(), 66u);
  ASSERT_EQ(static_cast<unsigned char>(longName[62]), 0xC3u);  // the character at bytes 62 and 63
  struct Case {
    int32_t index;
    std::string label;
    std::string shortLabel;
    int32_t flags;
  };
  const Case cases[] = {
      {0, "Gain", "Gain", 0},
      {2, "Modulation depth of the second band", "Modulat", 0},
      {4, "Mute", "Mute", vst2abi::kVstParameterIsSwitch},
      // At most 63 bytes and the zero, never half a character.
      {5, longName.substr(0, 62), "Band 6 ", 0},
  };
  for (const Case& c : cases) {
    vst2abi::VstParameterProperties properties;
    std::memset(&properties, 0x7F, sizeof properties);
    EXPECT_EQ(effect->dispatcher(effect, vst2abi::effGetParameterProperties, c.index, 0, &properties, 0.0f), 1)
        << c.index;
    EXPECT_EQ(std::string(properties.label), c.label) << c.index;
    EXPECT_EQ(std::string(properties.shortLabel), c.shortLabel) << c.index;
    EXPECT_EQ(properties.flags, c.flags) << c.index;
    EXPECT_EQ(properties.categoryLabel[0], '\0') << c.index;
  }
  // The name of effGetParamName keeps its 24 characters.
  char name[64] = {};
  effect->dispatcher(effect, vst2abi::effGetParamName, 2, 0, name, 0.0f);
  EXPECT_EQ(std::string(name), "Modulation depth of the ");
  vst2abi::VstParameterProperties properties{};
  EXPECT_EQ(effect->dispatcher(effect, vst2abi::effGetParameterProperties, 6, 0, &properties, 0.0f), 0);
  EXPECT_EQ(effect->dispatcher(effect, vst2abi::effGetParameterProperties, -1, 0, &properties, 0.0f), 0);
  EXPECT_EQ(effect->dispatcher(effect, vst2abi::effGetParameterProperties, 0, 0, nullptr, 0.0f), 0);
}

TEST(MAudioPluginVSTAdapterTest, AFailedTimeUpdateStillProcessesTheBlock) {
  FakeHost host;
  auto adapter = MakeAdapter();
  PluginOf(*adapter).followsHostTime = true;
  host.timeThrows = true;
  // Gain 0.5 of 0..1 is unity: the outputs are the main inputs.
  const auto out = ProcessConstants(*adapter);
  EXPECT_NEAR(out[0], 1.0f, 1e-6f);
  EXPECT_NEAR(out[1], 2.0f, 1e-6f);
  EXPECT_EQ(host.timeRequests, 1);
}

TEST(MAudioPluginVSTAdapterTest, AMissingMainOutputGivesSilenceInTheOtherOutputs) {
  FakeHost host;
  auto adapter = MakeAdapter();
  Pins pins;
  pins.outR.assign(Pins::n, 0.5f);
  float* inputs[] = {pins.in[0].data(), pins.in[1].data(), pins.in[2].data(), pins.in[3].data()};
  float* outputs[] = {nullptr, pins.outR.data()};
  adapter->processReplacing(inputs, outputs, Pins::n);
  EXPECT_EQ(pins.outR, std::vector<float>(Pins::n, 0.0f));
  // Accumulating processing adds nothing.
  pins.outR.assign(Pins::n, 0.5f);
  adapter->process(inputs, outputs, Pins::n);
  EXPECT_EQ(pins.outR, std::vector<float>(Pins::n, 0.5f));
}

// Hosts share input buffers between plug-ins or hand the outputs as the
// inputs: after any number of blocks each input holds what the host wrote,
// a silent side-chain exactly zero.
TEST(MAudioPluginVSTAdapterTest, TheHostsInputsKeepWhatTheHostWrote) {
  struct Case {
    const char* name;
    bool replacing;
    bool inPlace;
  };
  for (const Case& c :
       {Case{"replacing", true, false}, Case{"accumulating", false, false}, Case{"in place", true, true}}) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    auto adapter = MakeAdapter();
    Pins pins;
    for (int32_t i = 0; i < Pins::n; ++i) {
      pins.in[0][size_t(i)] = 0.001f * float(i);
      pins.in[1][size_t(i)] = -0.002f * float(i);
    }
    pins.in[2].assign(Pins::n, 0.0f);
    pins.in[3].assign(Pins::n, 0.0f);
    const std::array<std::vector<float>, 4> written = pins.in;
    float* inputs[] = {pins.in[0].data(), pins.in[1].data(), pins.in[2].data(), pins.in[3].data()};
    float* outputs[] = {pins.outL.data(), pins.outR.data()};
    float** out = c.inPlace ? inputs : outputs;
    for (int32_t b = 0; b < 50; ++b) {
      if (c.replacing)
        adapter->processReplacing(inputs, out, Pins::n);
      else
        adapter->process(inputs, out, Pins::n);
    }
    for (int32_t k = c.inPlace ? 2 : 0; k < 4; ++k) EXPECT_EQ(pins.in[size_t(k)], written[size_t(k)]) << k;
  }
}

// Counts the context's requests to deliver queued events on the GUI thread.
class CountingWindowSystem : public MNativeWindowSystem {
 public:
  CountingWindowSystem() : MNativeWindowSystem(std::make_unique<vellisant::platform::offscreen_backend>()) {}
  void SendForceExecuteEvents() override {
    forced.fetch_add(1);
    MNativeWindowSystem::SendForceExecuteEvents();
  }
  std::atomic<int> forced{0};
};

TEST(MAudioPluginVSTAdapterTest, IncomingMIDIAsksTheGUIContextForAnEditorUpdate) {
  FakeHost host;
  auto adapter = MakeAdapter();
  // Without a context there is nothing to ask.
  EXPECT_EQ(adapter->processEvents(nullptr), 1);
  // The plug-in's window services carry the request to the context.
  InstallPluginEditor();
  auto* system = new CountingWindowSystem;
  // A style of its own: without one the context loads the style definition.
  MWindows::CreateInstance(nullptr, new vellisant::test::TestStyle, system);
  MWindows* context = MWindows::GetInstance();
  ASSERT_NE(context, nullptr);
  struct {
    std::int32_t numEvents = 0;
    std::intptr_t reserved = 0;
    vst2abi::VstEvent* events[2] = {};
  } empty;
  // An empty list asks too; the context's thread passes the request on.
  EXPECT_EQ(adapter->processEvents(reinterpret_cast<vst2abi::VstEvents*>(&empty)), 1);
  for (int i = 0; i < 500 && system->forced.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_GE(system->forced.load(), 1);
  delete context;
  MWindows::SetInstance(nullptr);
}
