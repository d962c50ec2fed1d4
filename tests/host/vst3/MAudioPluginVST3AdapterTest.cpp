// The VST 3 adapter in this process, around the test plug-in, driven with
// the host tool's host-side objects: buses, bus arrangements, parameters,
// MIDI mapping, the process call's parameter queues, events and buses, the
// two roads of automation, outgoing notes and the state streams.

#include "host/Vst3Host.h"
#include "host/vst3/MAudioPluginVST3Adapter.h"
#include "host/vst3/Vst3TestPlugin.h"
#include "streams/MEncoding.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vst3 = vellisant::platform::vst3;
using vellisant::test::Vst3TestPlugin;
using namespace vellisant::tools;

namespace {

constexpr int32_t kBlock = 64;

// One adapter, initialised at 48 kHz, with stereo buffers for the main
// buses and a handler; the side-chain is given or not per test.
class Vst3AdapterTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(std::make_unique<Vst3TestPlugin>()); }
  void TearDown() override {
    if (adapter != nullptr) {
      adapter->terminate();
      adapter->release();
    }
  }

  void Make(std::unique_ptr<Vst3TestPlugin> made) {
    plugin = made.get();
    adapter = new MAudioPluginVST3Adapter(std::move(made));
    ASSERT_EQ(adapter->initialize(&application), vst3::kResultOk);
    adapter->setComponentHandler(&handler);
    vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, 512, 48000.0};
    ASSERT_EQ(adapter->setupProcessing(setup), vst3::kResultOk);
    ASSERT_EQ(adapter->setActive(1), vst3::kResultOk);
    for (auto& channel : in) channel.assign(kBlock, 0.5f);
    for (auto& channel : out) channel.assign(kBlock, 0.0f);
    inPointers[0] = in[0].data();
    inPointers[1] = in[1].data();
    inPointers[2] = in[2].data();
    inPointers[3] = in[3].data();
    outPointers[0] = out[0].data();
    outPointers[1] = out[1].data();
    buses[0] = {2, 0, {}};
    buses[0].channelBuffers32 = inPointers;
    buses[1] = {2, 0, {}};
    buses[1].channelBuffers32 = inPointers + 2;
    outBus = {2, 0, {}};
    outBus.channelBuffers32 = outPointers;
  }

  vst3::ProcessData Data(int32_t samples = kBlock) {
    vst3::ProcessData data{};
    data.processMode = vst3::kRealtime;
    data.symbolicSampleSize = vst3::kSample32;
    data.numSamples = samples;
    data.numInputs = 2;
    data.numOutputs = 1;
    data.inputs = buses;
    data.outputs = &outBus;
    data.inputParameterChanges = &changes;
    data.outputParameterChanges = &outChanges;
    data.inputEvents = &events;
    data.outputEvents = &outEvents;
    return data;
  }

  Vst3HostApplication application;
  Vst3ComponentHandler handler;
  Vst3ParameterChanges changes, outChanges;
  Vst3EventList events, outEvents;
  MAudioPluginVST3Adapter* adapter = nullptr;
  Vst3TestPlugin* plugin = nullptr;
  std::vector<float> in[4], out[2];
  float* inPointers[4] = {};
  float* outPointers[2] = {};
  vst3::AudioBusBuffers buses[2] = {};
  vst3::AudioBusBuffers outBus = {};
};

std::string BusName(vst3::IComponent& component, int32_t type, int32_t dir, int32_t index,
                    vst3::BusInfo* info = nullptr) {
  vst3::BusInfo bus{};
  if (component.getBusInfo(type, dir, index, bus) != vst3::kResultOk) return "<none>";
  if (info != nullptr) *info = bus;
  return ToUTF8(bus.name, 128);
}

}  // namespace

TEST_F(Vst3AdapterTest, BusesComeFromTheChannelNames) {
  vst3::BusInfo info{};
  EXPECT_EQ(adapter->getBusCount(vst3::kAudio, vst3::kInput), 2);
  EXPECT_EQ(BusName(*adapter, vst3::kAudio, vst3::kInput, 0, &info), "Stereo In");
  EXPECT_EQ(info.busType, vst3::kMain);
  EXPECT_EQ(info.flags, uint32_t(vst3::kDefaultActive));
  EXPECT_EQ(info.channelCount, 2);
  EXPECT_EQ(BusName(*adapter, vst3::kAudio, vst3::kInput, 1, &info), "Sidechain");
  EXPECT_EQ(info.busType, vst3::kAux);
  EXPECT_EQ(info.flags, 0u);
  EXPECT_EQ(adapter->getBusCount(vst3::kAudio, vst3::kOutput), 1);
  EXPECT_EQ(BusName(*adapter, vst3::kAudio, vst3::kOutput, 0), "Stereo Out");
  EXPECT_EQ(BusName(*adapter, vst3::kEvent, vst3::kInput, 0, &info), "Midi In");
  EXPECT_EQ(info.channelCount, 16);
  EXPECT_EQ(BusName(*adapter, vst3::kEvent, vst3::kOutput, 0), "Midi Out");
  EXPECT_EQ(BusName(*adapter, vst3::kAudio, vst3::kOutput, 1), "<none>");

  // Eight output names: four output buses, numbered.
  adapter->terminate();
  adapter->release();
  auto made = std::make_unique<Vst3TestPlugin>();
  for (const char* name : {"Out 2L", "Out 2R", "Out 3L", "Out 3R", "Out 4L", "Out 4R"})
    made->outputChannelNames.Add(MString(name));
  Make(std::move(made));
  ASSERT_EQ(adapter->getBusCount(vst3::kAudio, vst3::kOutput), 4);
  for (int32_t b = 0; b < 4; ++b)
    EXPECT_EQ(BusName(*adapter, vst3::kAudio, vst3::kOutput, b), "Stereo Out " + std::to_string(b + 1));
}

TEST_F(Vst3AdapterTest, BusArrangementsAdaptToTheChannelsPerBus) {
  using namespace vst3::speaker;
  vst3::SpeakerArrangement stereo = kStereo, mono = kMono, six = k51;
  // The current ones: nothing to do.
  EXPECT_EQ(adapter->setBusArrangements(&stereo, 1, &stereo, 1), vst3::kResultOk);
  // A six-channel input becomes stereo, equal to the current: nothing done,
  // and not what was asked for.
  EXPECT_EQ(adapter->setBusArrangements(&six, 1, &stereo, 1), vst3::kResultFalse);
  vst3::SpeakerArrangement arrangement = 0;
  adapter->getBusArrangement(vst3::kInput, 0, arrangement);
  EXPECT_EQ(arrangement, kStereo);
  // Mono in, stereo out: rebuilt, one input and two output channels.
  EXPECT_EQ(adapter->setBusArrangements(&mono, 1, &stereo, 1), vst3::kResultOk);
  adapter->getBusArrangement(vst3::kInput, 0, arrangement);
  EXPECT_EQ(arrangement, kMono);
  vst3::BusInfo info{};
  BusName(*adapter, vst3::kAudio, vst3::kInput, 0, &info);
  EXPECT_EQ(info.channelCount, 1);
  // From mono, the six-channel request stores stereo, rebuilds and refuses.
  EXPECT_EQ(adapter->setBusArrangements(&six, 1, &stereo, 1), vst3::kResultFalse);
  adapter->getBusArrangement(vst3::kInput, 0, arrangement);
  EXPECT_EQ(arrangement, kStereo);
  EXPECT_EQ(adapter->setBusArrangements(nullptr, 1, &stereo, 1), vst3::kInvalidArgument);
}

// Whenever a bus the host named carries another arrangement than it asked
// for, the answer is no; the buses stay as built and the plug-in processes
// what they carry.
TEST_F(Vst3AdapterTest, ABusArrangementOtherThanTheOneAskedForIsRefused) {
  using namespace vst3::speaker;
  const auto arrangement = [&](int32_t dir, int32_t index) {
    vst3::SpeakerArrangement a = 0;
    EXPECT_EQ(adapter->getBusArrangement(dir, index, a), vst3::kResultTrue);
    return a;
  };
  // Every input bus has the first one's arrangement: a stereo side-chain
  // beside a mono main input is not built.
  vst3::SpeakerArrangement ins[2] = {kMono, kStereo}, mono = kMono, six = k51;
  EXPECT_EQ(adapter->setBusArrangements(ins, 2, &mono, 1), vst3::kResultFalse);
  EXPECT_EQ(arrangement(vst3::kInput, 0), kMono);
  EXPECT_EQ(arrangement(vst3::kInput, 1), kMono);
  EXPECT_EQ(arrangement(vst3::kOutput, 0), kMono);
  EXPECT_EQ(plugin->HostInputs(), 1);
  EXPECT_EQ(plugin->HostOutputs(), 1);
  // Nothing to rebuild, and still not what was asked for.
  EXPECT_EQ(adapter->setBusArrangements(ins, 2, &mono, 1), vst3::kResultFalse);
  // A bus the plug-in does not have.
  vst3::SpeakerArrangement three[3] = {kStereo, kStereo, kStereo};
  EXPECT_EQ(adapter->setBusArrangements(three, 3, &mono, 1), vst3::kResultFalse);
  EXPECT_EQ(arrangement(vst3::kInput, 1), kStereo);
  // From mono, six channels become stereo: refused, and the plug-in takes
  // the two channels its input buses now carry.
  ASSERT_EQ(adapter->setBusArrangements(&mono, 1, &mono, 1), vst3::kResultOk);
  EXPECT_EQ(plugin->HostInputs(), 1);
  EXPECT_EQ(adapter->setBusArrangements(&six, 1, &mono, 1), vst3::kResultFalse);
  EXPECT_EQ(arrangement(vst3::kInput, 0), kStereo);
  EXPECT_EQ(plugin->HostInputs(), 2);
  EXPECT_EQ(plugin->HostOutputs(), 1);
  // Both buses named as built.
  vst3::SpeakerArrangement both[2] = {kStereo, kStereo};
  EXPECT_EQ(adapter->setBusArrangements(both, 2, &mono, 1), vst3::kResultOk);
}

// A value set through the controller is the plug-in's at once, as VST 2.4's
// setParameter makes it: read back, saved by the next getState, and the
// block that brings the same value again writes nothing.
TEST_F(Vst3AdapterTest, AValueSetThroughTheControllerIsThePluginsAtOnce) {
  EXPECT_EQ(adapter->setParamNormalized(0, 0.3), vst3::kResultTrue);
  EXPECT_DOUBLE_EQ(adapter->getParamNormalized(0), 0.3);
  EXPECT_DOUBLE_EQ(plugin->GetParameter(0), 0.3);
  Vst3MemoryStream saved;
  ASSERT_EQ(adapter->getState(&saved), vst3::kResultOk);

  const int32_t writes = plugin->parameters->writes.load();
  changes.Add(0, {{0, 0.3}});
  vst3::ProcessData data = Data();
  adapter->process(data);
  EXPECT_EQ(plugin->parameters->writes.load(), writes);
  EXPECT_FLOAT_EQ(out[0][10], 0.3f);  // gain 2 x 0.3 of 0.5

  auto* other = new MAudioPluginVST3Adapter(std::make_unique<Vst3TestPlugin>());
  ASSERT_EQ(other->initialize(&application), vst3::kResultOk);
  saved.position = 0;
  EXPECT_EQ(other->setState(&saved), vst3::kResultOk);
  EXPECT_DOUBLE_EQ(other->getParamNormalized(0), 0.3);
  other->terminate();
  other->release();

  // Bypass is the plug-in's flag; a controller reads back what was set and
  // reaches the plug-in only through the blocks.
  EXPECT_EQ(adapter->setParamNormalized(32767, 1.0), vst3::kResultTrue);
  EXPECT_TRUE(plugin->bypassed);
  EXPECT_DOUBLE_EQ(adapter->getParamNormalized(32767), 1.0);
  EXPECT_EQ(adapter->setParamNormalized(10005, 0.4), vst3::kResultTrue);
  EXPECT_DOUBLE_EQ(adapter->getParamNormalized(10005), 0.4);
  EXPECT_DOUBLE_EQ(adapter->getParamNormalized(10006), 0.0);
  EXPECT_EQ(plugin->lastController.load(), -1);
  EXPECT_EQ(adapter->setParamNormalized(20000, 0.4), vst3::kResultFalse);
  EXPECT_EQ(adapter->setParamNormalized(1, std::numeric_limits<double>::quiet_NaN()), vst3::kResultFalse);
  EXPECT_DOUBLE_EQ(adapter->getParamNormalized(1), 1.0);
}

// A host that answers the plug-in's own edit with setParamNormalized of
// another value (a value it rounded, an old one) does not move it.
TEST_F(Vst3AdapterTest, TheHostsEchoOfAnEditIsNotWrittenBack) {
  struct EchoingHandler : Vst3ComponentHandler {
    vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue value) override {
      Vst3ComponentHandler::performEdit(id, value);
      return adapter->setParamNormalized(id, 0.9);
    }
    MAudioPluginVST3Adapter* adapter = nullptr;
  } echoing;
  echoing.adapter = adapter;
  adapter->setComponentHandler(&echoing);
  plugin->SetParameter(1, 0.25, false);
  adapter->SendAutomation(1, 0.25);
  ASSERT_EQ(echoing.calls.size(), 3u);
  EXPECT_DOUBLE_EQ(plugin->GetParameter(1), 0.25);
  adapter->setComponentHandler(&handler);
}

// The default a host resets a control to is the value a fresh instance has,
// not the record's own default.
TEST_F(Vst3AdapterTest, TheDefaultsAreTheValuesTheInstanceStartedWith) {
  adapter->terminate();
  adapter->release();
  auto made = std::make_unique<Vst3TestPlugin>();
  made->SetParameter(2, 0.75, false);  // its record's default is 0.25
  Make(std::move(made));
  vst3::ParameterInfo info{};
  ASSERT_EQ(adapter->getParameterInfo(2, info), vst3::kResultOk);
  EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, 0.75);
  EXPECT_EQ(info.stepCount, 0);
  // Values set later move no default, also across terminate and initialize.
  adapter->setParamNormalized(2, 0.5);
  adapter->terminate();
  ASSERT_EQ(adapter->initialize(&application), vst3::kResultOk);
  ASSERT_EQ(adapter->getParameterInfo(2, info), vst3::kResultOk);
  EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, 0.75);
}

TEST_F(Vst3AdapterTest, ParametersBypassAndControllersAreRegistered) {
  const int32_t n = vellisant::test::Vst2TestParameters::kCount;
  ASSERT_EQ(adapter->getParameterCount(), n + 1 + 130);
  vst3::ParameterInfo info{};
  ASSERT_EQ(adapter->getParameterInfo(0, info), vst3::kResultOk);
  EXPECT_EQ(info.id, 0u);
  EXPECT_EQ(ToUTF8(info.title, 128), ToUTF8String(plugin->GetParameterID(0)));
  EXPECT_EQ(info.flags, vst3::ParameterInfo::kCanAutomate);
  EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, 0.5);
  ASSERT_EQ(adapter->getParameterInfo(n, info), vst3::kResultOk);
  EXPECT_EQ(info.id, 32767u);
  EXPECT_EQ(ToUTF8(info.title, 128), "Bypass");
  EXPECT_EQ(info.stepCount, 1);
  EXPECT_EQ(info.flags, 0x10001);
  for (int32_t k = 0; k < 130; ++k) {
    ASSERT_EQ(adapter->getParameterInfo(n + 1 + k, info), vst3::kResultOk);
    EXPECT_EQ(info.id, 10000u + uint32_t(k));
    EXPECT_EQ(ToUTF8(info.title, 128), "Controller " + std::to_string(k + 1));
    EXPECT_EQ(info.flags, 0);
    EXPECT_EQ(info.unitId, 0);
  }
  EXPECT_EQ(adapter->getParameterInfo(n + 131, info), vst3::kResultFalse);

  vst3::ParamID id = 0;
  EXPECT_EQ(adapter->getMidiControllerAssignment(0, 3, vst3::kPitchBend, id), vst3::kResultOk);
  EXPECT_EQ(id, 10129u);
  EXPECT_EQ(adapter->getMidiControllerAssignment(0, 0, 7, id), vst3::kResultOk);
  EXPECT_EQ(id, 10007u);
  EXPECT_DOUBLE_EQ(adapter->getParamNormalized(10005), 0.0);
  EXPECT_DOUBLE_EQ(adapter->getParamNormalized(1), 1.0);

  vst3::String128 text{};
  EXPECT_EQ(adapter->getParamStringByValue(0, 0.25, text), vst3::kResultOk);
  EXPECT_EQ(ToUTF8(text, 128), ToUTF8String(plugin->GetParameterValueNameFrom01(0, 0.25)));
  EXPECT_EQ(adapter->getParamStringByValue(32767, 1.0, text), vst3::kResultOk);
  EXPECT_EQ(ToUTF8(text, 128), "On");
  vst3::ParamValue value = -1.0;
  std::u16string off = u"Off";
  EXPECT_EQ(adapter->getParamValueByString(32767, off.data(), value), vst3::kResultOk);
  EXPECT_DOUBLE_EQ(value, 0.0);
  // A text naming a value outside the range still gives a normalised value.
  for (const auto& [typed, normalised] : {std::pair<std::u16string, double>{u"7", 1.0}, {u"-3", 0.0}}) {
    std::u16string writable = typed;
    value = -1.0;
    EXPECT_EQ(adapter->getParamValueByString(0, writable.data(), value), vst3::kResultOk);
    EXPECT_DOUBLE_EQ(value, normalised);
  }
  EXPECT_EQ(adapter->getParamStringByValue(20000, 0.5, text), vst3::kResultFalse);

  // The plug-in's tail is endless.
  EXPECT_EQ(adapter->getTailSamples(), 0xFFFFFFFFu);
  EXPECT_EQ(adapter->getLatencySamples(), 64u);
}

TEST_F(Vst3AdapterTest, ASecondInitializeChangesNothing) {
  const int32_t parameters = adapter->getParameterCount();
  vst3::SpeakerArrangement mono = vst3::speaker::kMono, stereo = vst3::speaker::kStereo;
  adapter->setBusArrangements(&mono, 1, &stereo, 1);
  EXPECT_EQ(adapter->initialize(&application), vst3::kResultOk);
  vst3::SpeakerArrangement arrangement = 0;
  adapter->getBusArrangement(vst3::kInput, 0, arrangement);
  EXPECT_EQ(arrangement, vst3::speaker::kMono);
  EXPECT_EQ(adapter->getParameterCount(), parameters);
  EXPECT_EQ(GetVST3InstanceCount().Get(), 1);
}

TEST_F(Vst3AdapterTest, OnlyTheLastPointOfEachQueueApplies) {
  changes.Add(0, {{0, 0.2}, {40, 0.7}});
  changes.Add(32767, {{0, 0.6}});
  changes.Add(10129, {{0, 1.0}});
  changes.Add(10001, {{3, 0.5}});
  vst3::ProcessData data = Data();
  EXPECT_EQ(adapter->process(data), vst3::kResultOk);
  EXPECT_DOUBLE_EQ(plugin->GetParameter(0), 0.7);
  EXPECT_TRUE(plugin->bypassed);
  EXPECT_DOUBLE_EQ(plugin->lastPitchBend.load(), 1.0);
  EXPECT_EQ(plugin->lastController.load(), 1);
  EXPECT_DOUBLE_EQ(plugin->lastControllerValue.load(), 0.5);

  changes.queues.clear();
  changes.Add(32767, {{0, 0.5}});
  data = Data();
  adapter->process(data);
  EXPECT_FALSE(plugin->bypassed);
  EXPECT_DOUBLE_EQ(adapter->getParamNormalized(32767), 0.0);
}

TEST_F(Vst3AdapterTest, ABlockWithoutSamplesStillAppliesItsParameterChanges) {
  changes.Add(0, {{0, 0.9}});
  vst3::ProcessData data = Data(0);
  data.numInputs = 0;
  data.numOutputs = 0;
  data.inputs = nullptr;
  data.outputs = nullptr;
  const int32_t blocks = plugin->blocks.load();
  EXPECT_EQ(adapter->process(data), vst3::kResultOk);
  EXPECT_DOUBLE_EQ(plugin->GetParameter(0), 0.9);
  EXPECT_EQ(plugin->blocks.load(), blocks);
}

TEST_F(Vst3AdapterTest, AChangeThatMeetsABusyLockIsKeptForTheNextBlock) {
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false, letGo = false;
  std::thread gui([&] {
    plugin->pluginLock.Lock(MSynchronizer::kWaitForever);
    std::unique_lock<std::mutex> lock(mutex);
    held = true;
    changed.notify_all();
    changed.wait(lock, [&] { return letGo; });
    plugin->pluginLock.Unlock();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return held; });
  }
  changes.Add(0, {{0, 0.1}});
  changes.Add(0 + 2, {{0, 0.3}});
  vst3::ProcessData data = Data();
  {
    vellisant::test::AllocationCounter counter;
    adapter->process(data);
    EXPECT_EQ(counter.Allocations(), 0);
  }
  EXPECT_DOUBLE_EQ(plugin->GetParameter(0), 0.5);
  // A later value of the same parameter replaces the kept one.
  changes.queues.clear();
  changes.Add(0, {{0, 0.2}});
  data = Data();
  adapter->process(data);
  {
    std::lock_guard<std::mutex> lock(mutex);
    letGo = true;
  }
  changed.notify_all();
  gui.join();

  changes.queues.clear();
  data = Data();
  adapter->process(data);
  EXPECT_DOUBLE_EQ(plugin->GetParameter(0), 0.2);
  EXPECT_DOUBLE_EQ(plugin->GetParameter(2), 0.3);
}

TEST_F(Vst3AdapterTest, NotesInGoToThePluginAndItsNotesComeBackAsEvents) {
  vst3::Event on{};
  on.type = vst3::Event::kNoteOnEvent;
  on.sampleOffset = 5;
  on.noteOn = {0, 60, 0.0f, 100.0f / 127.0f, 0, -1};
  events.events.push_back(on);
  vst3::Event bad = on;
  bad.noteOn.pitch = 300;  // no such note: skipped
  events.events.push_back(bad);
  vst3::ProcessData data = Data();
  adapter->process(data);
  EXPECT_EQ(plugin->notesReceived.load(), 1);
  ASSERT_EQ(outEvents.events.size(), 1u);
  const vst3::Event& back = outEvents.events[0];
  EXPECT_EQ(back.type, vst3::Event::kNoteOnEvent);
  EXPECT_EQ(back.sampleOffset, 5);
  EXPECT_EQ(back.noteOn.pitch, 72);
  EXPECT_EQ(back.noteOn.noteId, -1);

  // What the plug-in generates, as records.
  outEvents.events.clear();
  adapter->GenerateMIDIEvent(3, {0x90, 60, 100, 0});
  adapter->GenerateMIDIEvent(4, {0x81, 60, 0, 0});
  adapter->GenerateMIDIEvent(5, {0xB0, 7, 100, 0});
  events.events.clear();
  // Without an output list they wait.
  data = Data();
  data.outputEvents = nullptr;
  adapter->process(data);
  data = Data();
  adapter->process(data);
  ASSERT_EQ(outEvents.events.size(), 2u);
  const vst3::Event& noteOn = outEvents.events[0];
  EXPECT_EQ(noteOn.busIndex, 0);
  EXPECT_EQ(noteOn.sampleOffset, 3);
  EXPECT_EQ(noteOn.noteOn.channel, 0);
  EXPECT_EQ(noteOn.noteOn.pitch, 60);
  EXPECT_FLOAT_EQ(noteOn.noteOn.velocity, 100.0f * 0.007874016f);
  EXPECT_EQ(noteOn.noteOn.length, 0);
  EXPECT_EQ(noteOn.noteOn.noteId, -1);
  const vst3::Event& noteOff = outEvents.events[1];
  EXPECT_EQ(noteOff.type, vst3::Event::kNoteOffEvent);
  EXPECT_EQ(noteOff.noteOff.channel, 1);
  EXPECT_EQ(noteOff.noteOff.velocity, 0.0f);
  EXPECT_EQ(noteOff.noteOff.noteId, -1);
}

TEST_F(Vst3AdapterTest, BusesAreReadOnlyAsFarAsTheHostGaveThem) {
  // Gain 2 x 0.5 on the main bus.
  vst3::ProcessData data = Data();
  buses[1].channelBuffers32 = nullptr;  // a side-chain without buffers
  adapter->process(data);
  EXPECT_FLOAT_EQ(out[0][10], 0.5f);
  EXPECT_FLOAT_EQ(out[1][10], 0.5f);
  // One bus and channel counts beyond eight: no read past what was given.
  buses[0].numChannels = 40;
  std::vector<float*> many(40, in[0].data());
  buses[0].channelBuffers32 = many.data();
  data = Data();
  data.numInputs = 1;
  EXPECT_EQ(adapter->process(data), vst3::kResultOk);
  EXPECT_FLOAT_EQ(out[0][10], 0.5f);
  // A 64-bit block is not processed.
  std::fill(out[0].begin(), out[0].end(), 9.0f);
  data = Data();
  data.symbolicSampleSize = vst3::kSample64;
  adapter->process(data);
  EXPECT_FLOAT_EQ(out[0][10], 9.0f);
  EXPECT_EQ(adapter->canProcessSampleSize(vst3::kSample64), vst3::kResultFalse);
}

// Input buffers may be read-only or shared with other plug-ins: after any
// number of blocks each holds what the host wrote, a silent side-chain
// exactly zero.
TEST_F(Vst3AdapterTest, TheHostsInputsKeepWhatTheHostWrote) {
  for (int32_t i = 0; i < kBlock; ++i) {
    in[0][size_t(i)] = 0.001f * float(i);
    in[1][size_t(i)] = -0.002f * float(i);
  }
  in[2].assign(kBlock, 0.0f);
  in[3].assign(kBlock, 0.0f);
  const std::vector<float> written[4] = {in[0], in[1], in[2], in[3]};
  for (int32_t b = 0; b < 50; ++b) {
    vst3::ProcessData data = Data();
    ASSERT_EQ(adapter->process(data), vst3::kResultOk);
  }
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(in[k], written[k]) << k;
}

TEST_F(Vst3AdapterTest, ProcessingSideAutomationLeavesThroughTheOutputChanges) {
  // "Mode" on: the plug-in writes its third parameter from processing.
  changes.Add(3, {{0, 1.0}});
  vst3::ProcessData data = Data();
  handler.calls.clear();
  adapter->process(data);
  vst3::ParamValue value = 0.0;
  ASSERT_TRUE(outChanges.Last(2, value));
  EXPECT_DOUBLE_EQ(value, 0.75);
  EXPECT_TRUE(handler.calls.empty());

  // From the controller side: one gesture through the handler.
  adapter->SendAutomation(1, 0.25);
  ASSERT_EQ(handler.calls.size(), 3u);
  EXPECT_EQ(handler.calls[0].what, 'b');
  EXPECT_EQ(handler.calls[1].what, 'p');
  EXPECT_EQ(handler.calls[1].id, 1u);
  EXPECT_DOUBLE_EQ(handler.calls[1].value, 0.25);
  EXPECT_EQ(handler.calls[2].what, 'e');
}

TEST_F(Vst3AdapterTest, LatencyChangesAreReportedOutsideActivation) {
  handler.calls.clear();
  plugin->latency = 128;
  adapter->setActive(1);
  EXPECT_TRUE(handler.calls.empty());
  EXPECT_EQ(adapter->getLatencySamples(), 128u);
  plugin->latency = 32;
  plugin->InitProcessing();
  ASSERT_EQ(handler.calls.size(), 1u);
  EXPECT_EQ(handler.calls[0].what, 'r');
  EXPECT_EQ(handler.calls[0].value, double(vst3::kLatencyChanged));
}

TEST_F(Vst3AdapterTest, StateRoundTripsThroughSmallPiecesAndBadStateIsAnError) {
  plugin->SetParameter(0, 0.125, false);
  plugin->SetParameter(2, 0.875, false);
  Vst3MemoryStream saved;
  ASSERT_EQ(adapter->getState(&saved), vst3::kResultOk);
  EXPECT_EQ(saved.writeCalls, 1);
  ASSERT_GT(saved.bytes.size(), 100u);
  plugin->SetParameter(0, 0.5, false);
  plugin->SetParameter(2, 0.5, false);

  Vst3MemoryStream pieces;
  pieces.bytes = saved.bytes;
  pieces.readPiece = 100;
  EXPECT_EQ(static_cast<vst3::IEditController*>(adapter)->setState(&pieces), vst3::kResultOk);
  EXPECT_DOUBLE_EQ(plugin->GetParameter(0), 0.125);
  EXPECT_DOUBLE_EQ(plugin->GetParameter(2), 0.875);

  Vst3MemoryStream garbage;
  garbage.bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(adapter->setState(&garbage), vst3::kResultFalse);
  EXPECT_DOUBLE_EQ(plugin->GetParameter(0), 0.125);
  Vst3MemoryStream empty;  // no bytes to read from at all
  EXPECT_EQ(adapter->setState(&empty), vst3::kResultFalse);
  EXPECT_DOUBLE_EQ(plugin->GetParameter(0), 0.125);
  plugin->failNextLoad = true;
  pieces.position = 0;
  plugin->SetParameter(0, 0.5, false);
  EXPECT_EQ(adapter->setState(&pieces), vst3::kResultFalse);
  EXPECT_DOUBLE_EQ(plugin->GetParameter(0), 0.5);
  EXPECT_EQ(adapter->setState(nullptr), vst3::kInvalidArgument);
}

TEST_F(Vst3AdapterTest, EveryInterfaceIsTheSameObjectWithOneCount) {
  const vst3::InterfaceID* ids[] = {
      &vst3::FUnknown::iid,        &vst3::IPluginBase::iid,     &vst3::IComponent::iid,
      &vst3::IAudioProcessor::iid, &vst3::IEditController::iid, &vst3::IEditController2::iid,
      &vst3::IUnitInfo::iid,       &vst3::IMidiMapping::iid,    &vst3::IConnectionPoint::iid};
  for (const vst3::InterfaceID* id : ids) {
    vst3::FUnknown* got = nullptr;
    ASSERT_EQ(adapter->queryInterface(id->bytes, reinterpret_cast<void**>(&got)), vst3::kResultOk);
    EXPECT_EQ(adapter->GetReferenceCount(), 2u);
    // Through the interface's own table, back to the component.
    vst3::IComponent* component = nullptr;
    ASSERT_EQ(got->queryInterface(vst3::IComponent::iid.bytes, reinterpret_cast<void**>(&component)), vst3::kResultOk);
    EXPECT_EQ(component, static_cast<vst3::IComponent*>(adapter));
    EXPECT_EQ(component->release(), 2u);
    EXPECT_EQ(got->release(), 1u);
  }
  void* none = &none;
  EXPECT_EQ(adapter->queryInterface(vst3::IBStream::iid.bytes, &none), vst3::kNoInterface);
  EXPECT_EQ(none, nullptr);
}

TEST_F(Vst3AdapterTest, TheProcessContextSetsTheHostTimeFields) {
  vst3::ProcessContext context{};
  using C = vst3::ProcessContext;
  context.state = C::kPlaying | C::kProjectTimeMusicValid | C::kTempoValid | C::kTimeSigValid | C::kBarPositionValid |
                  C::kCycleActive;
  context.projectTimeMusic = 4.0;
  context.tempo = 90.0;
  context.timeSigNumerator = 6;
  context.timeSigDenominator = 8;
  context.barPositionMusic = 3.3;  // to a multiple of 1/2: 3.5
  context.cycleStartMusic = 2.0;
  context.cycleEndMusic = 6.0;
  vst3::ProcessData data = Data();
  data.processContext = &context;
  plugin->playing = false;
  adapter->process(data);
  EXPECT_DOUBLE_EQ(plugin->ppqPosition, 4.0);
  EXPECT_DOUBLE_EQ(plugin->tempo, 90.0);
  EXPECT_EQ(plugin->timeSignatureNumerator, 6);
  EXPECT_EQ(plugin->timeSignatureDenominator, 8);
  EXPECT_DOUBLE_EQ(plugin->barStart, 3.5);
  EXPECT_DOUBLE_EQ(plugin->cycleStart, 2.0);
  EXPECT_DOUBLE_EQ(plugin->cycleEnd, 6.0);
  // From the start (0) to 4 is a jump: playing keeps its value once.
  EXPECT_FALSE(plugin->playing);
  context.projectTimeMusic = 4.5;
  context.cycleEndMusic = 2.0;  // an empty cycle counts as none
  data = Data();
  data.processContext = &context;
  adapter->process(data);
  EXPECT_TRUE(plugin->playing);
  EXPECT_DOUBLE_EQ(plugin->cycleStart, -1.0);
  context.state = 0;
  data = Data();
  data.processContext = &context;
  adapter->process(data);
  EXPECT_FALSE(plugin->playing);
  EXPECT_DOUBLE_EQ(plugin->ppqPosition, 4.5);
}
