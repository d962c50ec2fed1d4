// The VST 3 test bundle, built like the plug-in from the real entries and
// host layer with the test plug-in, loaded and driven by the host tool as a
// Linux host does; and the real bundle's factory.

#include "host/Vst3Host.h"
#include "support/NoDisplay.h"

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <zlib.h>

namespace vst3 = vellisant::platform::vst3;
using namespace vellisant::tools;

namespace {

// Loads plug-in bundles through Vst3Host and checks what a host gets back: factory data, reference
// counts, parameters, buses, audio, latency and saved states. The Vst3EndToEndTest cases run on
// the test bundle and look inside it through functions found by name in the loaded library, while
// the Vst3BundleTest cases drive the real bundle through its VST 3 interfaces. The calls keep one
// order: Open, Create, Start before Process, and Destroy before a second Create. States are
// zlib-compressed text, which Inflate and Deflate unpack and repack so that a test can edit a
// setting.
template <typename T>
T Probe(void* library, const char* name) {
  return reinterpret_cast<T>(::dlsym(library, name));
}

// Shared by the test bundle and the real one, so both must announce the same product. A failed
// ASSERT here leaves only this helper, not the calling test; the size check has to come before
// classInfo[0] is read.
void ExpectProductFactory(const Vst3FactoryInfo& info) {
  EXPECT_EQ(info.vendor, "Quorvane");
  EXPECT_EQ(info.flags, vst3::PFactoryInfo::kUnicode);
  EXPECT_TRUE(info.unicode);
  ASSERT_EQ(info.classes, 1);
  ASSERT_EQ(info.classInfo.size(), 1u);
  const Vst3ClassInfo& c = info.classInfo[0];
  EXPECT_EQ(c.name, "Vellisant");
  EXPECT_EQ(c.category, "Audio Module Class");
  EXPECT_EQ(c.subCategories, "Fx|Modulation");
  EXPECT_EQ(c.version, "7.10");
  EXPECT_EQ(c.sdkVersion, "VST 3.5.2");
  EXPECT_EQ(c.vendor, "");
  EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
  EXPECT_EQ(c.classFlags, 0u);
}

// Each test gets a host of its own with the test bundle opened. If opening fails, the fatal
// assertion in SetUp keeps the test body from running.
class Vst3EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.Open(VELLISANT_VST3_TEST_BUNDLE)) << host.Error(); }
  Vst3Host host;
};

}  // namespace

TEST_F(Vst3EndToEndTest, TheFactoryAnnouncesOneClassAndIsTheSameOnASecondCall) {
  ExpectProductFactory(host.FactoryInfo());
  auto getFactory = Probe<vst3::GetFactoryProc>(host.Library(), "GetPluginFactory");
  vst3::IPluginFactory* again = getFactory();
  EXPECT_EQ(again, host.Factory());
  // The second call handed out the same object with one more reference. Giving that one back must
  // leave exactly the host's own, hence 1.
  EXPECT_EQ(again->release(), 1u);
  // Starts as a non-null address, so the null found afterwards proves that the failed
  // createInstance cleared it.
  void* obj = &obj;
  const char unknownClass[16] = {1, 2, 3};
  EXPECT_EQ(host.Factory()->createInstance(unknownClass, vst3::IComponent::iid.bytes, &obj), vst3::kNoInterface);
  EXPECT_EQ(obj, nullptr);
}

TEST_F(Vst3EndToEndTest, OneObjectServesEveryInterfaceAndTheLastReleaseEndsIt) {
  auto live = Probe<int (*)()>(host.Library(), "Vst3TestLivePlugins");
  auto count = Probe<int (*)()>(host.Library(), "Vst3TestInstanceCount");
  auto module = Probe<int (*)()>(host.Library(), "Vst3TestModuleExists");
  // dlsym gives null for a name the library doesn't export, so all three pointers are checked
  // before the first is called.
  ASSERT_TRUE(live && count && module);
  ASSERT_TRUE(host.Create()) << host.Error();
  EXPECT_EQ(live(), 1);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(module(), 1);
  vst3::IMidiMapping* mapping = nullptr;
  ASSERT_EQ(host.Component()->queryInterface(vst3::IMidiMapping::iid.bytes, reinterpret_cast<void**>(&mapping)),
            vst3::kResultOk);
  vst3::IUnitInfo* units = nullptr;
  ASSERT_EQ(host.Controller()->queryInterface(vst3::IUnitInfo::iid.bytes, reinterpret_cast<void**>(&units)),
            vst3::kResultOk);
  EXPECT_EQ(units->getUnitCount(), 1);
  // component (creation) + controller + processor + these two
  EXPECT_EQ(units->release(), 4u);
  // The three references left are the host's own: component, controller and processor. They keep
  // the first instance alive while the second comes and goes.
  EXPECT_EQ(mapping->release(), 3u);
  // A second instance made and released without initialize leaves the
  // first and the module alone.
  vst3::PClassInfo info{};
  host.Factory()->getClassInfo(0, &info);
  vst3::IComponent* second = nullptr;
  ASSERT_EQ(host.Factory()->createInstance(info.cid, vst3::IComponent::iid.bytes, reinterpret_cast<void**>(&second)),
            vst3::kResultOk);
  EXPECT_EQ(count(), 2);
  // The creation reference is the only one, so this release ends the object at once. The instance
  // count drops from 2 to 1, and the module stays because the first instance still needs it.
  EXPECT_EQ(second->release(), 0u);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(module(), 1);
  // Drops the host's remaining references. The plug-in, the instance count and the module must all
  // reach zero together, which shows that the two interfaces queried above left no reference
  // behind.
  host.Destroy();
  EXPECT_EQ(live(), 0);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(module(), 0);
  // And the next instance starts the framework again.
  ASSERT_TRUE(host.Create());
  EXPECT_EQ(module(), 1);
}

TEST_F(Vst3EndToEndTest, ParametersAndBusesAsAHostReadsThem) {
  ASSERT_TRUE(host.Create()) << host.Error();
  const auto parameters = host.Parameters();
  // 130 is the range 10000 to 10129 checked below (10129 - 10000 + 1), 1 is the bypass parameter
  // 32767, and 4 are the test plug-in's remaining parameters: 135 in all.
  ASSERT_EQ(parameters.size(), 4u + 1u + 130u);
  std::set<vst3::ParamID> ids;
  for (const auto& p : parameters) {
    ids.insert(p.id);
    if (p.id == 32767) {
      EXPECT_EQ(p.flags & vst3::ParameterInfo::kIsBypass, vst3::ParameterInfo::kIsBypass);
    }
  }
  // A set drops repeats, so equal sizes mean that no id occurs twice.
  EXPECT_EQ(ids.size(), parameters.size());
  for (vst3::ParamID id = 10000; id <= 10129; ++id) EXPECT_TRUE(ids.count(id)) << id;
  EXPECT_TRUE(ids.count(32767));
  EXPECT_EQ(host.BusNames(vst3::kAudio, vst3::kInput), (std::vector<std::string>{"Stereo In", "Sidechain"}));
  EXPECT_EQ(host.BusNames(vst3::kAudio, vst3::kOutput), (std::vector<std::string>{"Stereo Out"}));
  EXPECT_EQ(host.BusNames(vst3::kEvent, vst3::kInput), (std::vector<std::string>{"Midi In"}));
}

TEST_F(Vst3EndToEndTest, ProcessingWithQueuesEventsTransportAndState) {
  ASSERT_TRUE(host.Create()) << host.Error();
  ASSERT_TRUE(host.Start(48000.0, 256));
  EXPECT_EQ(host.Processor()->getLatencySamples(), 64u);
  auto controller = Probe<int (*)()>(host.Library(), "Vst3TestLastController");
  auto controllerValue = Probe<double (*)()>(host.Library(), "Vst3TestLastControllerValue");
  auto hold = Probe<void (*)(int)>(host.Library(), "Vst3TestHoldPluginLock");
  ASSERT_TRUE(controller && controllerValue && hold);

  std::vector<float> inL(256, 0.25f), inR(256, 0.25f), outL(256), outR(256);
  float* ins[2] = {inL.data(), inR.data()};
  float* outs[2] = {outL.data(), outR.data()};
  vst3::AudioBusBuffers inBus{2, 0, {}}, outBus{2, 0, {}};
  inBus.channelBuffers32 = ins;
  outBus.channelBuffers32 = outs;
  Vst3ParameterChanges changes, outChanges;
  Vst3EventList events, outEvents;
  vst3::ProcessContext context{};
  // The flags tell the plug-in which context fields it may read. The musical position is marked
  // valid and keeps its zero start, while the tempo is filled in below.
  context.state =
      vst3::ProcessContext::kPlaying | vst3::ProcessContext::kTempoValid | vst3::ProcessContext::kProjectTimeMusicValid;
  context.tempo = 120.0;
  context.sampleRate = 48000.0;
  vst3::ProcessData data{};
  data.symbolicSampleSize = vst3::kSample32;
  data.numSamples = 256;
  data.numInputs = 1;  // no side-chain bus given
  data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  data.inputParameterChanges = &changes;
  data.outputParameterChanges = &outChanges;
  data.inputEvents = &events;
  data.outputEvents = &outEvents;
  data.processContext = &context;

  changes.Add(0, {{0, 0.1}, {128, 1.0}});  // gain 2
  // Ids from 10000 up reach the plug-in as MIDI controllers: 10001 arrives as controller 1 with
  // the value 0.5, which the probes confirm after the block.
  changes.Add(10001, {{0, 0.5}});
  vst3::Event note{};
  note.type = vst3::Event::kNoteOnEvent;
  note.noteOn = {0, 64, 0.0f, 0.5f, 0, -1};
  events.events.push_back(note);
  ASSERT_EQ(host.Process(data), vst3::kResultOk);
  // Sample 200 lies behind the last gain point at offset 128, so the gain has reached its full 2:
  // 0.25 * 2 = 0.5.
  EXPECT_FLOAT_EQ(outL[200], 0.5f);
  EXPECT_EQ(controller(), 1);
  EXPECT_DOUBLE_EQ(controllerValue(), 0.5);
  ASSERT_EQ(outEvents.events.size(), 1u);
  // The test plug-in answers the note an octave higher: 64 + 12 = 76.
  EXPECT_EQ(outEvents.events[0].noteOn.pitch, 76);
  // The controller ends up with the block's last point, 1.0, and not the 0.1 the block began with.
  EXPECT_DOUBLE_EQ(host.Controller()->getParamNormalized(0), 1.0);

  // A change while the GUI holds the plug-in's lock waits for the next block.
  hold(1);
  // data keeps pointing at these same lists, so they are emptied to let the next block carry the
  // new change alone.
  changes.queues.clear();
  events.events.clear();
  changes.Add(0, {{0, 0.25}});
  host.Process(data);
  hold(0);
  EXPECT_DOUBLE_EQ(host.Controller()->getParamNormalized(0), 1.0);
  changes.queues.clear();
  // This block brings no change of its own. The 0.25 seen afterwards can only be the one held back
  // while the lock was taken, so a missed change is kept and not lost.
  host.Process(data);
  EXPECT_DOUBLE_EQ(host.Controller()->getParamNormalized(0), 0.25);

  // State: saved in one stream, loaded from 100-byte pieces.
  const std::vector<unsigned char> state = host.GetState();
  ASSERT_FALSE(state.empty());
  // Moves the value away from the saved 0.25, so that loading the state has something visible to
  // restore.
  changes.Add(0, {{0, 0.75}});
  host.Process(data);
  EXPECT_DOUBLE_EQ(host.Controller()->getParamNormalized(0), 0.75);
  EXPECT_EQ(host.SetState(state, 100), vst3::kResultOk);
  EXPECT_DOUBLE_EQ(host.Controller()->getParamNormalized(0), 0.25);
  // Three bytes are no state: the load reports failure and the value restored before stays in
  // place.
  EXPECT_EQ(host.SetState({1, 2, 3}, 100), vst3::kResultFalse);
  EXPECT_DOUBLE_EQ(host.Controller()->getParamNormalized(0), 0.25);
}

// The real bundle: its factory speaks for the product and makes it.
TEST(Vst3BundleTest, TheRealBundleMakesTheProduct) {
  Vst3Host host;
  ASSERT_TRUE(host.Open(VELLISANT_VST3_BUNDLE)) << host.Error();
  ExpectProductFactory(host.FactoryInfo());
  ASSERT_TRUE(host.Create()) << host.Error();
  EXPECT_EQ(host.BusNames(vst3::kAudio, vst3::kInput), (std::vector<std::string>{"Stereo In", "Sidechain"}));
  EXPECT_EQ(host.BusNames(vst3::kAudio, vst3::kOutput), (std::vector<std::string>{"Stereo Out"}));
  EXPECT_EQ(host.BusNames(vst3::kEvent, vst3::kInput), (std::vector<std::string>{"Midi In"}));
  std::set<vst3::ParamID> ids;
  for (const auto& p : host.Parameters()) {
    // insert reports false for an id already in the set, so a repeated id is named in the failure
    // message.
    EXPECT_TRUE(ids.insert(p.id).second) << "id " << p.id << " twice";
    if (p.id == 32767) {
      EXPECT_EQ(p.flags & vst3::ParameterInfo::kIsBypass, vst3::ParameterInfo::kIsBypass);
    }
  }
  EXPECT_TRUE(ids.count(32767));
  for (vst3::ParamID id = 10000; id <= 10129; ++id) EXPECT_TRUE(ids.count(id)) << id;

  ASSERT_TRUE(host.Start(48000.0, 512));
  std::vector<float> inL(512), inR(512), outL(512), outR(512);
  float* ins[2] = {inL.data(), inR.data()};
  float* outs[2] = {outL.data(), outR.data()};
  vst3::AudioBusBuffers inBus{2, 0, {}}, outBus{2, 0, {}};
  inBus.channelBuffers32 = ins;
  outBus.channelBuffers32 = outs;
  // No parameter lists, events or process context are attached, and only one of the two input
  // buses is given; the product has to process without them.
  vst3::ProcessData data{};
  data.symbolicSampleSize = vst3::kSample32;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  double energy = 0.0;
  for (int32_t block = 0; block < 40; ++block) {
    // block * 512 + i counts samples across blocks, so the sine runs on without a jump: block 1
    // starts at sample 512, where block 0 left off.
    for (int32_t i = 0; i < 512; ++i) inL[i] = inR[i] = 0.5f * std::sin(0.05f * float(block * 512 + i));
    data.numSamples = 512;
    ASSERT_EQ(host.Process(data), vst3::kResultOk);
    for (int32_t i = 0; i < 512; ++i) {
      ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << "block " << block;
      energy += double(outL[i]) * outL[i];
    }
  }
  // Only tells sound from silence. The input alone sums to about 0.125 * 20480 = 2560 over the 40
  // blocks, so the bound leaves wide room for what the effect does to the level.
  EXPECT_GT(energy, 1.0);

  // The state goes out in one stream and comes back from 100-byte pieces.
  const std::vector<unsigned char> state = host.GetState();
  ASSERT_GT(state.size(), 2u);
  // These are the two bytes zlib puts first at level 9, the level Deflate below uses too. The size
  // check above must come before them.
  EXPECT_EQ(state[0], 0x78);
  EXPECT_EQ(state[1], 0xDA);
  EXPECT_EQ(host.SetState(state, 100), vst3::kResultOk);
  // Loading a state and saving again has to give the same bytes, so saving must not depend on
  // anything that changes from one call to the next.
  EXPECT_EQ(host.GetState(), state);
  EXPECT_EQ(host.SetState({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 100), vst3::kResultFalse);
  EXPECT_EQ(host.GetState(), state);
}

// An offline host sets a value through the controller and saves at once,
// with no block in between; a new instance loads what was set.
TEST(Vst3BundleTest, AValueSetThroughTheControllerIsInTheStateSavedNext) {
  Vst3Host host;
  ASSERT_TRUE(host.Open(VELLISANT_VST3_BUNDLE)) << host.Error();
  ASSERT_TRUE(host.Create()) << host.Error();
  vst3::IEditController& controller = *host.Controller();
  ASSERT_EQ(ToUTF8(host.Parameters()[0].title, 128), "Dry/wet");
  ASSERT_EQ(controller.setParamNormalized(0, 0.3), vst3::kResultTrue);
  EXPECT_NEAR(controller.getParamNormalized(0), 0.3, 1e-12);
  // Neither Start nor Process has been called, so the value must get from the controller into the
  // saved state without the help of an audio block.
  const std::vector<unsigned char> state = host.GetState();
  host.Destroy();
  ASSERT_TRUE(host.Create()) << host.Error();
  // The new instance holds the default 1.0, which shows that the 0.3 found after loading comes
  // from the state and not from the instance before.
  EXPECT_NEAR(host.Controller()->getParamNormalized(0), 1.0, 1e-12);
  ASSERT_EQ(host.SetState(state, 1024), vst3::kResultOk);
  EXPECT_NEAR(host.Controller()->getParamNormalized(0), 0.3, 1e-12);
  vst3::String128 text{};
  ASSERT_EQ(host.Controller()->getParamStringByValue(0, host.Controller()->getParamNormalized(0), text),
            vst3::kResultOk);
  EXPECT_EQ(ToUTF8(text, 128), "30.0%");
}

// Without an X display the view's size question has no answer and says
// why once, nothing about reinstalling; states and audio are as ever.
TEST(Vst3BundleTest, WithoutAnXDisplayTheViewHasNoSizeAndSaysWhy) {
  // Lives outside the inner block, so its output is read only after the host is gone and includes
  // whatever was printed on the way out.
  vellisant::test::NoDisplay noDisplay;
  {
    Vst3Host host;
    ASSERT_TRUE(host.Open(VELLISANT_VST3_BUNDLE)) << host.Error();
    ASSERT_TRUE(host.Create()) << host.Error();
    // Asks two separate views, while the text compared at the end holds the message once: the
    // second question must stay silent.
    for (int round = 0; round < 2; ++round) {
      vst3::IPlugView* view = host.Controller()->createView("editor");
      ASSERT_NE(view, nullptr);
      vst3::ViewRect rect{};
      EXPECT_EQ(view->getSize(&rect), vst3::kResultFalse);
      EXPECT_EQ(view->release(), 0u);
    }
    const std::vector<unsigned char> state = host.GetState();
    EXPECT_EQ(host.SetState(state, 1024), vst3::kResultOk);
    ASSERT_TRUE(host.Start(48000.0, 512));
    std::vector<float> inL(512, 0.25f), inR(512, 0.25f), outL(512), outR(512);
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    vst3::AudioBusBuffers inBus{2, 0, {}}, outBus{2, 0, {}};
    inBus.channelBuffers32 = ins;
    outBus.channelBuffers32 = outs;
    vst3::ProcessData data{};
    data.symbolicSampleSize = vst3::kSample32;
    data.numSamples = 512;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    for (int block = 0; block < 4; ++block) ASSERT_EQ(host.Process(data), vst3::kResultOk);
    EXPECT_TRUE(std::isfinite(outL[511]) && outL[511] != 0.0f);
  }
  EXPECT_EQ(noDisplay.Output(),
            "Vellisant: No X display is set (DISPLAY is empty). Without an X display there is no editor.\n");
}

// What a host resets a control to is what a fresh instance holds, and the
// lists of names are lists to it: their steps and names.
TEST(Vst3BundleTest, DefaultsAreAFreshInstancesValuesAndNamedListsHaveSteps) {
  Vst3Host host;
  ASSERT_TRUE(host.Open(VELLISANT_VST3_BUNDLE)) << host.Error();
  ASSERT_TRUE(host.Create()) << host.Error();
  vst3::IEditController& controller = *host.Controller();
  std::map<std::string, vst3::ParameterInfo> byTitle;
  for (const vst3::ParameterInfo& p : host.Parameters()) byTitle[ToUTF8(p.title, 128)] = p;
  // Maps a value linearly onto 0 to 1 within its range: an input gain of 0 in -24 to 24 gives 24 /
  // 48 = 0.5, and a depth of 1 in -2 to 2 gives 3 / 4 = 0.75.
  const auto position = [](double value, double low, double high) { return (value - low) / (high - low); };
  // The band limits are spaced by the logarithm of the frequency. From 20 to 20000 Hz is three
  // decades, so 200 Hz sits at 1/3 and 2000 Hz at 2/3.
  const double lowHz = std::log10(20.0), highHz = std::log10(20000.0);
  // Three bands by default: crossovers at 200 and 2000 Hz; the records'
  // ranges and defaults otherwise.
  const struct {
    const char* title;
    double value;
    int32_t steps;
  } expected[] = {
      {"Dry/wet", 1.0, 0},
      {"Input gain", position(0.0, -24.0, 24.0), 0},
      {"Band limit 1", position(std::log10(200.0), lowHz, highHz), 0},
      {"Band limit 2", position(std::log10(2000.0), lowHz, highHz), 0},
      {"Band limit 3", 0.0, 0},
      {"Band 1 - Main parameters - Mode", 0.0, 2},
      {"Band 1 - Main parameters - Depth", position(1.0, -2.0, 2.0), 0},
      {"Band 1 - Synchronization - Length", 9.0 / 14.0, 14},
      {"Band 1 - Synchronization - Type", 0.0, 3},
      {"Band 1 - Synchronization - Phase", 0.25, 0},
      {"Band 1 - Synchronization - Synchronization", 0.0, 1},
  };
  for (const auto& e : expected) {
    // Must come first: operator[] would quietly add an empty entry for a missing title. It also
    // covers the titles looked up by name further down, as they are all in this table.
    ASSERT_TRUE(byTitle.count(e.title)) << e.title;
    EXPECT_NEAR(byTitle[e.title].defaultNormalizedValue, e.value, 1e-12) << e.title;
    EXPECT_EQ(byTitle[e.title].stepCount, e.steps) << e.title;
  }
  const auto name = [&](vst3::ParamID id, double value) {
    vst3::String128 text{};
    EXPECT_EQ(controller.getParamStringByValue(id, value, text), vst3::kResultOk);
    return ToUTF8(text, 128);
  };
  const vst3::ParamID mode = byTitle["Band 1 - Main parameters - Mode"].id;
  EXPECT_EQ(name(mode, 0.0), "Default");
  EXPECT_EQ(name(mode, 0.5), "Tape");
  EXPECT_EQ(name(mode, 1.0), "Tape 2");
  const vst3::ParamID type = byTitle["Band 1 - Synchronization - Type"].id;
  const char* types[] = {"Straight", "Triplets", "Dotted", "Tuplets"};
  // A step count is one less than the number of values: 3 steps mean four names, at 0, 1/3, 2/3
  // and 1.
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(name(type, k / 3.0), types[k]) << k;
  EXPECT_EQ(name(byTitle["Band 1 - Synchronization - Length"].id, 9.0 / 14.0), "1 / 4");

  // Every parameter: its default is its fresh value, and each step of a
  // discrete one has a name of its own.
  int32_t discrete = 0;
  for (const vst3::ParameterInfo& p : host.Parameters()) {
    // Leaves out the MIDI controllers and also the bypass parameter, whose id 32767 lies above the
    // limit.
    if (p.id >= 10000) continue;
    EXPECT_EQ(p.defaultNormalizedValue, controller.getParamNormalized(p.id)) << ToUTF8(p.title, 128);
    // A step count of zero marks a continuous parameter; skipping it also keeps the division below
    // from dividing by zero.
    if (p.stepCount == 0) continue;
    ++discrete;
    std::set<std::string> names;
    for (int32_t k = 0; k <= p.stepCount; ++k) names.insert(name(p.id, double(k) / p.stepCount));
    EXPECT_EQ(names.size(), size_t(p.stepCount) + 1) << ToUTF8(p.title, 128);
  }
  // Without this the test would pass even if no parameter had been reported as discrete.
  EXPECT_GT(discrete, 0);
}

namespace {

// Unpacks into a fixed buffer of 4 MiB (1 << 22 bytes). size goes in as the room available and
// comes back as the length written. Damaged input or a text that doesn't fit gives an empty
// string, which callers notice when their search for a setting finds nothing.
std::string Inflate(const std::vector<unsigned char>& bytes) {
  std::string text(1 << 22, '\0');
  uLongf size = text.size();
  if (uncompress(reinterpret_cast<Bytef*>(text.data()), &size, bytes.data(), bytes.size()) != Z_OK) return {};
  text.resize(size);
  return text;
}

// compressBound gives the largest size the result can have, so the buffer is big enough for any
// text; size then comes back as the real length and the rest is cut off.
std::vector<unsigned char> Deflate(const std::string& text) {
  std::vector<unsigned char> bytes(compressBound(text.size()));
  uLongf size = bytes.size();
  compress2(bytes.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9);
  bytes.resize(size);
  return bytes;
}

}  // namespace

// A state that turns the linear-phase crossover on makes the bundle report
// the crossover's 3072 samples; turning it off again takes them back.
TEST(Vst3BundleTest, TheLinearPhaseCrossoverReportsItsLatency) {
  Vst3Host host;
  ASSERT_TRUE(host.Open(VELLISANT_VST3_BUNDLE)) << host.Error();
  ASSERT_TRUE(host.Create()) << host.Error();
  ASSERT_TRUE(host.Start(48000.0, 512));
  // Taken as the starting point, so the test checks the difference the crossover makes and not a
  // fixed total.
  const uint32_t plain = host.Processor()->getLatencySamples();
  std::string document = Inflate(host.GetState());
  const std::string off = "LinearPhaseCrossover=\"0\"";
  const size_t at = document.find(off);
  ASSERT_NE(at, std::string::npos);
  document.replace(at, off.size(), "LinearPhaseCrossover=\"1\"");
  ASSERT_EQ(host.SetState(Deflate(document), 100), vst3::kResultOk);
  EXPECT_EQ(host.Processor()->getLatencySamples(), plain + 3072u);
  // The two settings texts are equally long, so the position and length found at first still fit
  // after the earlier replacement.
  document.replace(at, off.size(), off);
  ASSERT_EQ(host.SetState(Deflate(document), 100), vst3::kResultOk);
  EXPECT_EQ(host.Processor()->getLatencySamples(), plain);
}

// States that are not the product's, too large or cut short leave the
// state, the latency and the sound as they were.
TEST(Vst3BundleTest, StatesThatAreNotOursAreRefusedAndTheAudioGoesOn) {
  Vst3Host host;
  ASSERT_TRUE(host.Open(VELLISANT_VST3_BUNDLE)) << host.Error();
  ASSERT_TRUE(host.Create()) << host.Error();
  ASSERT_TRUE(host.Start(48000.0, 512));
  const std::vector<unsigned char> state = host.GetState();
  const uint32_t latency = host.Processor()->getLatencySamples();
  // Settings that differ from the current ones (the linear-phase crossover
  // on) under other root element names: taken, they would change the state.
  std::string document = Inflate(state);
  const std::string off = "LinearPhaseCrossover=\"0\"";
  const size_t at = document.find(off);
  ASSERT_NE(at, std::string::npos);
  document.replace(at, off.size(), "LinearPhaseCrossover=\"1\"");
  // Changes the root element's name in both tags. The +1 steps over "<" and the +2 over "</", and
  // 8 is the length of "settings". The closing tag is searched from the end, after the opening one
  // has been replaced, since a longer name moves it.
  auto renamed = [&](const std::string& name) {
    std::string text = document;
    const size_t open = text.find("<settings ") + 1;
    text.replace(open, 8, name);
    const size_t close = text.rfind("</settings>") + 2;
    text.replace(close, 8, name);
    return text;
  };
  auto bytes = [](const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); };
  std::vector<unsigned char> padded = state;
  // Appends zeros up to 9 MiB. The bytes in front are still a complete good state, so it is the
  // size that must get it refused.
  padded.resize(size_t(9) << 20, 0);
  // The cases fail at different stages: a wrong root name, compressed or plain; a small compressed
  // input that unpacks to over 9 MiB of spaces; an input too large as it arrives; and a stream
  // ending after three quarters of its bytes.
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"another root, compressed", Deflate(renamed("PluginState"))},
      {"an empty other root, compressed", Deflate("<x/>")},
      {"another root, plain", bytes(renamed("PluginState"))},
      {"an empty other root, plain", bytes("<x/>")},
      {"inflating beyond the bound", Deflate("<settings>" + std::string(size_t(9) << 20, ' ') + "</settings>")},
      {"larger than the bound", padded},
      {"cut short", std::vector<unsigned char>(state.begin(), state.begin() + std::ptrdiff_t(state.size() * 3 / 4))},
  };
  std::vector<float> inL(512), inR(512), outL(512), outR(512);
  float* ins[2] = {inL.data(), inR.data()};
  float* outs[2] = {outL.data(), outR.data()};
  vst3::AudioBusBuffers inBus{2, 0, {}}, outBus{2, 0, {}};
  inBus.channelBuffers32 = ins;
  outBus.channelBuffers32 = outs;
  vst3::ProcessData data{};
  data.symbolicSampleSize = vst3::kSample32;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  data.numSamples = 512;
  // All cases run on the same instance, so each refusal must leave it fit for the next. The saved
  // bytes and the latency are compared before audio is processed again.
  for (const auto& c : cases) {
    EXPECT_EQ(host.SetState(c.bytes, 1024), vst3::kResultFalse) << c.name;
    EXPECT_EQ(host.GetState(), state) << c.name;
    EXPECT_EQ(host.Processor()->getLatencySamples(), latency) << c.name;
    double energy = 0.0;
    for (int32_t block = 0; block < 20; ++block) {
      for (int32_t i = 0; i < 512; ++i) inL[i] = inR[i] = 0.5f * std::sin(0.05f * float(block * 512 + i));
      ASSERT_EQ(host.Process(data), vst3::kResultOk) << c.name;
      for (int32_t i = 0; i < 512; ++i) {
        ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << c.name;
        energy += double(outL[i]) * outL[i];
      }
    }
    EXPECT_GT(energy, 1.0) << c.name;
  }
  // The same settings under the product's root are taken.
  ASSERT_EQ(host.SetState(Deflate(document), 1024), vst3::kResultOk);
  // The counter-check: this is the document refused above under another root name. Its being taken
  // here, with the latency up by 3072, shows that the name was the reason and that the setting
  // would have had an effect.
  EXPECT_EQ(host.Processor()->getLatencySamples(), latency + 3072u);
}
