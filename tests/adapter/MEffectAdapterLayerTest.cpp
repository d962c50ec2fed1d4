// The adapter's host layer: construction defaults, the settings document
// against fixture documents, preset trigger edges, learning, the output gain
// correction, the sub-block decision, active presets and the lock order of
// target writes.

#include "AdapterModelTestSupport.h"
#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/MTargetWriteGuard.h"
#include "adapter/ParameterSpecialMainBase.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "foundation/MException.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "foundation/threads/MGuiMailbox.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "plugin/MLockOrder.h"
#include "plugin/MPluginSystem.h"
#include "plugin/MPluginWindowSystem.h"
#include "plugin/MProcessingThreadScope.h"
#include "presets/MPresetStore.h"
#include "streams/MMemoryStream.h"
#include "support/AllocationCounter.h"
#include "support/MStringPrinting.h"
#include "support/TempHome.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

namespace {

using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;

// Cuts each unit to one char; the texts compared in these tests are plain ASCII.
std::string Utf8(const MString& text) {
  std::string out;
  for (int32_t i = 0; i < text.GetLength(); ++i) out += char(text.GetChar(i));
  return out;
}

// An effect with one output gain record in decibels.
class GainEffect : public MAudioEffectPlugin {
 public:
  // The flag is what ApplyOutputGainCorrection has to go by to find its record. The info block
  // points at the member itself, so an object of this class must stay where it was built.
  GainEffect() {
    gain.InitFloat("Output gain", "OutputGain", MString(), -24.0, 12.0, 0.0, MString(), nullptr);
    gain.type = MPluginParameter::TypeFloat;
    gain.flags.Set(MEffectAdapterLayer::kOutputGainFlag);
    info.parameters = &gain;
    info.parameterCount = 1;
  }
  void Process(const MPluginProcessingInfo*, float* const*, float* const*, int32_t) override {}
  MPluginParameter gain;
};

class LayerTest : public vellisant::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    adapter = std::make_unique<EffectAdapter>();
  }
  void TearDown() override {
    adapter.reset();
    TempHome::TearDown();
  }
  // Stores the adapter into a new document and joins what the tests watch with bars; a "-" stands
  // for an attribute that was not written. The four digits tell which of the four child elements
  // exist.
  std::string Save() {
    MXMLItem root("settings");
    // The first argument gives the direction of Store: 1 writes the adapter's state into the item,
    // 0 reads it back from the item.
    MXMLStoreContext context(1, &root);
    adapter->Store(context);
    return Utf8(root.GetAttributeOrDefault("Version", "-")) + "|" +
           Utf8(root.GetAttributeOrDefault("ChannelMode", "-")) + "|" +
           Utf8(root.GetAttributeOrDefault("MaxLFOBlockSize", "-")) + "|" +
           Utf8(root.GetAttributeOrDefault("ControllersEnabled", "-")) + "|" +
           std::to_string(root.HasSubItem("PreviousNextPresetController")) + std::to_string(root.HasSubItem("LFOs")) +
           std::to_string(root.HasSubItem("MultiParameters")) + std::to_string(root.HasSubItem("ActivePreset")) + "|" +
           Utf8(root.GetAttributeOrDefault("CurrentPresetIndex", "-")) + "|" +
           Utf8(root.GetAttributeOrDefault("Sinc", "-")) + "|" +
           Utf8(root.GetAttributeOrDefault("SynchronizePhase", "-"));
  }
  // Builds a settings document from attribute and child text and loads the adapter from it. The
  // stream has to be rewound after writing, or the parser would start at its end.
  void Load(const char* attributes, const char* children = "") {
    MXMLItem root("settings");
    const std::string text = std::string("<settings ") + attributes + ">" + children + "</settings>";
    MMemoryStream stream;
    stream.Write(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
    stream.Seek(0, MStream::kFromBeginning);
    // A failed assertion leaves only this helper; the calling test goes on and reports its own
    // failures as well.
    ASSERT_TRUE(root.Load(stream));
    MXMLStoreContext context(0, &root);
    adapter->Store(context);
  }
  std::unique_ptr<EffectAdapter> adapter;
};

TEST_F(LayerTest, AFreshAdapterHasItsDefaults) {
  EXPECT_TRUE(adapter->modulationEnabled);
  EXPECT_EQ(adapter->modulationBlockSize, 32);
  EXPECT_FALSE(adapter->controllersEnabled);
  EXPECT_FALSE(adapter->noteControllersEnabled);
  EXPECT_FALSE(adapter->presetChangeController.enabled);
  EXPECT_EQ(adapter->presetChangeController.lastValue, 0.5);
  // Minus one marks host time that is not known. The values are replaced once a block is prepared
  // with the host's data.
  EXPECT_EQ(adapter->processingInfo.tempo, -1.0);
  EXPECT_EQ(adapter->processingInfo.position, -1.0);
  EXPECT_EQ(adapter->processingInfo.numerator, -1);
  // Written in decimal this is 7 * 65536 + 10 * 256 = 461312, the Version text that a fresh
  // adapter saves in the next test.
  EXPECT_EQ(adapter->stateVersion, 0x070A00u);
  EXPECT_EQ(adapter->GetEffect(), nullptr);
  EXPECT_EQ(adapter->GetEditor(), nullptr);
  EXPECT_TRUE(adapter->receivesMIDI);
  EXPECT_EQ(Utf8(adapter->presetTriggerPrevious.name), "Preset trigger - previous");
  EXPECT_EQ(Utf8(adapter->presetTriggerNext.name), "Preset trigger - next");
  EXPECT_FALSE(adapter->presetTriggerNext.HasFlag(MPluginParameter::FlagRandomizable));
}

// Fixture documents: what loading them and saving again gives.
TEST_F(LayerTest, SettingsDocumentsLoadAndSaveAsTheTableSays) {
  EXPECT_EQ(Save(), "461312|Left + Right|32|-|1111|0|0|0");

  // A save keeps the version of the state that was loaded. Without a Version attribute that is
  // 328448, which is 0x050300, and a state of that age is written without the block size.
  struct Row {
    const char* attributes;
    const char* children;
    const char* saved;
  } rows[] = {
      // A legacy document: no version, no block size, no active preset.
      {"", "", "328448|Left + Right|-|-|1111|0|0|0"},
      {"Version=\"461312\" ChannelMode=\"stereo\" MaxLFOBlockSize=\"8\" ControllersEnabled=\"1\"",
       "<ActivePreset Edit=\"1\"/>", "461312|Stereo|8|1|1111|0|0|0"},
      {"ChannelMode=\"nonsense\" Sinc=\"1\" SynchronizePhase=\"3\" CurrentPresetIndex=\"4\"", "",
       "328448|Left + Right|-|-|1111|4|1|3"},
      // Surround needs three channels per bus.
      {"ChannelMode=\"surround\"", "", "328448|Left + Right|-|-|1111|0|0|0"},
      {"ChannelMode=\"Stereo\" EnableSurroundProcessing=\"1\"", "", "328448|Left + Right|-|-|1111|0|0|0"},
  };
  for (const Row& row : rows) {
    // Each row gets a new adapter, so an attribute missing from one document cannot show a value
    // left by the row before.
    adapter = std::make_unique<EffectAdapter>();
    Load(row.attributes, row.children);
    EXPECT_EQ(Save(), row.saved) << row.attributes;
  }
}

TEST_F(LayerTest, SurroundAndEditFlagsFollowTheirRules) {
  // Eight channels per bus make surround available. The two flags are set to the opposite of what
  // "101" says at position 1 and to a known state at position 5, which the text does not reach.
  adapter->channelsPerBus = 8;
  adapter->requestedSurroundChannels[1] = true;
  adapter->requestedSurroundChannels[5] = false;
  Load("ChannelMode=\"surround\" SurroundChannelsEnable=\"101\"");
  EXPECT_EQ(adapter->requestedChannelMode, 7);
  EXPECT_TRUE(adapter->requestedSurroundChannels[0]);
  EXPECT_FALSE(adapter->requestedSurroundChannels[1]);
  EXPECT_TRUE(adapter->requestedSurroundChannels[2]);
  EXPECT_FALSE(adapter->requestedSurroundChannels[5]);  // beyond the text: kept

  // A state from before active presets shows the editor; "0" is never written.
  EXPECT_TRUE(adapter->activePresetsEdit);
  adapter->activePresetsEdit = false;
  MXMLItem root("settings");
  // From here on the document is written, with the edit flag off. The ActivePreset element must
  // still be there, since its presence alone tells a newer state from an old one.
  MXMLStoreContext context(1, &root);
  adapter->Store(context);
  ASSERT_TRUE(root.HasSubItem("ActivePreset"));
  // GetSubItem returns the child found by the last HasSubItem, so each check has to follow its own
  // search directly.
  EXPECT_EQ(root.GetSubItem()->GetAttributeCount(), 0);
  ASSERT_TRUE(root.HasSubItem("LFOs"));
  EXPECT_EQ(root.GetSubItem()->GetSubItemCount(), 0);  // no modulator has an enabled target

  Load("", "<LFOs Enabled=\"0\"/>");
  EXPECT_FALSE(adapter->modulationEnabled);
  // A document without the element turns modulation back on; the "off" of the load before must not
  // linger.
  Load("");
  EXPECT_TRUE(adapter->modulationEnabled);
}

// Blocks of trigger values and the steps each block asks for.
TEST_F(LayerTest, TriggerEdgesStepOncePerRise) {
  // A step is due when the value reaches two thirds from below. 0.7 after 0.5 steps, the same 0.7
  // again does not, 0.6 falls below the limit and so 2/3 itself steps again; going on to 1.0 does
  // not.
  struct Row {
    double value;
    int32_t step;
  } rows[] = {{0.0, 0}, {0.5, 0}, {0.7, 1}, {0.7, 0}, {0.6, 0}, {2.0 / 3.0, 1}, {1.0, 0}, {0.0, 0}, {1.0, 1}};
  for (MPluginParameter* trigger : {&adapter->presetTriggerNext, &adapter->presetTriggerPrevious}) {
    // The same rows serve both triggers. The next trigger asks for +1 and the previous trigger for
    // -1.
    const int32_t sign = trigger == &adapter->presetTriggerNext ? 1 : -1;
    int32_t block = 0;
    for (const Row& row : rows) {
      trigger->asFloat.value = row.value;
      adapter->PrepareForProcessingOnce(nullptr, nullptr, 64);
      // The exchange takes the request and leaves 0, so a step left over from one block cannot be
      // counted again for the next.
      EXPECT_EQ(adapter->pendingPresetStep.exchange(0), row.step * sign) << "block " << block;
      ++block;
    }
    // One block at 0 settles this trigger low, so the other one starts with no trigger pushed.
    trigger->asFloat.value = 0.0;
    adapter->PrepareForProcessingOnce(nullptr, nullptr, 64);
  }
}

// A load settles a record's previous value on its value: the rise is the
// record's own edge, whatever the blocks saw before.
TEST_F(LayerTest, TriggerEdgesFollowASettledPreviousValue) {
  // The edge runs from the record's previous value to its value. 1.0 settled at 1.0 is no rise,
  // but 1.0 with 0.0 written as its previous value is one, although the block before already saw
  // 1.0. In the third row the block itself has settled the pair.
  struct Row {
    double value;
    double settled;  // written as the previous value before the block; < 0: none
    int32_t step;
  } rows[] = {{1.0, 1.0, 0}, {1.0, 0.0, 1}, {1.0, -1.0, 0}, {0.0, 1.0, 0}, {0.9, 0.9, 0}, {0.9, 0.5, 1}};
  MPluginParameter& trigger = adapter->presetTriggerNext;
  int32_t block = 0;
  for (const Row& row : rows) {
    trigger.asFloat.value = row.value;
    if (row.settled >= 0.0) trigger.asFloat.previousValue = row.settled;
    adapter->PrepareForProcessingOnce(nullptr, nullptr, 64);
    EXPECT_EQ(adapter->pendingPresetStep.exchange(0), row.step) << "block " << block;
    ++block;
  }
}

TEST_F(LayerTest, LearningWidensOverTheCoveredInterval) {
  MAdapterLFO& m = adapter->modulators[1];
  MMultiParameter& mp = adapter->multiParameters[2];
  m.learning = 1;
  mp.learning = 1;
  const int32_t before = m.GetTargetCount();
  adapter->SendAutomation(7, 0.3);
  // A parameter that has no target yet gets a new one at the end of the list, so the old count is
  // its index.
  ASSERT_EQ(m.GetTargetCount(), before + 1);
  MLFOParameter& t = m.GetTarget(before);
  EXPECT_EQ(t.index, 7);
  EXPECT_EQ(t.value.asFloat.value.Load(), 0.5);  // the first value alone only records
  EXPECT_EQ(t.learnedMinimum, 0.3);
  // The second value opens the interval from 0.3 to 0.5. The 0.4 after it lies inside and must
  // change nothing: the range stays 0.5 - 0.3 = 0.2.
  adapter->SendAutomation(7, 0.5);
  adapter->SendAutomation(7, 0.4);
  EXPECT_EQ(t.value.asFloat.value.Load(), 0.3);
  EXPECT_EQ(t.maxValue.asFloat.value.Load(), 0.5);
  EXPECT_NEAR(t.range.asFloat.value.Load(), 0.2, 1e-15);
  EXPECT_EQ(t.rangeMode, uint32_t(MAdapterRangeMode::Interval));
  // The multiparameter learned the same in its own record.
  MMultiParameterParameter& u = mp.GetTarget(mp.GetTargetCount() - 1);
  EXPECT_EQ(u.index, 7);
  EXPECT_EQ(u.maxValue.asFloat.value.Load(), 0.5);
  // Not learning: nothing is recorded.
  const int32_t count = adapter->modulators[0].GetTargetCount();
  // Automation goes out to whoever is learning. This modulator is not, so its list must not grow.
  adapter->SendAutomation(3, 0.9);
  EXPECT_EQ(adapter->modulators[0].GetTargetCount(), count);
}

TEST_F(LayerTest, OutputGainCorrectionAddsDecibelsWithinTheRange) {
  EXPECT_FALSE(adapter->ApplyOutputGainCorrection(2.0));  // no effect
  GainEffect effect;
  adapter->SetEffectHost(nullptr, &effect);
  // Attaching an effect lends it the adapter's processing lock, so both sides guard the processing
  // with the same one.
  EXPECT_EQ(effect.lockRef, &adapter->processingLock);
  EXPECT_TRUE(adapter->ApplyOutputGainCorrection(2.0));
  // A factor of 2 is 20 * log10(2) = 6.0206 dB. Three corrections would add up to 18.06 dB, which
  // the record's maximum cuts to 12.
  EXPECT_NEAR(effect.gain.asFloat.value.Load(), 6.0206, 1e-4);
  EXPECT_TRUE(adapter->ApplyOutputGainCorrection(2.0));
  EXPECT_TRUE(adapter->ApplyOutputGainCorrection(2.0));
  EXPECT_EQ(effect.gain.asFloat.value.Load(), 12.0);
  // The effect lives on this stack while the adapter is destroyed in TearDown, so it has to be
  // detached before the test returns.
  adapter->SetEffectHost(nullptr, nullptr);
}

TEST_F(LayerTest, SubBlocksOnlyWhileAModulatorRunsOrAGlideMoves) {
  adapter->maxBlockSize = 4096;
  adapter->UpdateProcessingBlockSize(nullptr, nullptr, 512, true);
  // With nothing to modulate the sub-block limit is the largest block the adapter handles, so a
  // block of 512 is not divided.
  EXPECT_EQ(adapter->maximumSubBlock, 4096);
  adapter->modulators[2].enabledRecord.asBool.state = 1;
  adapter->UpdateProcessingBlockSize(nullptr, nullptr, 512, true);
  // A running modulator brings the limit down to the modulation block size of 32, so that its
  // movement reaches the targets in small steps.
  EXPECT_EQ(adapter->maximumSubBlock, 32);
  adapter->modulators[2].learning = 1;  // a learning modulator does not run
  adapter->UpdateProcessingBlockSize(nullptr, nullptr, 512, true);
  EXPECT_EQ(adapter->maximumSubBlock, 4096);
  adapter->modulators[2].learning = 0;
  adapter->modulationEnabled = false;
  adapter->UpdateProcessingBlockSize(nullptr, nullptr, 512, true);
  EXPECT_EQ(adapter->maximumSubBlock, 4096);

  // A switch pushed high starts a glide, which needs sub-blocks.
  MMultiParameter& mp = adapter->multiParameters[0];
  // The switch rests at 0 and its value now asks for 1. The look at the block size is also what
  // starts the glide, hence the check of the moving flag.
  mp.mode = uint32_t(MMultiParameter::Mode::Switch);
  mp.valueRecord.asFloat.value = 1.0;
  adapter->UpdateProcessingBlockSize(nullptr, nullptr, 512, true);
  EXPECT_EQ(mp.moving, 1);
  EXPECT_EQ(adapter->maximumSubBlock, 32);
}

// The block's look sees what is on at each of the four places: a running
// modulator, or a switch or trigger pushed high, asks for sub-blocks of the
// modulation block size; a modulator seen on but now off is switched off by
// the block's first preparation. Nothing on, or a multiparameter in another
// mode: no sub-blocks, and nothing moves.
TEST_F(LayerTest, TheBlockLookSeesWhatIsOnAtEveryPlace) {
  using Mode = MMultiParameter::Mode;
  // A row switches on at most one thing, at one place. The defaults describe an adapter on which
  // nothing is touched.
  struct Row {
    int32_t modulator = -1;  // -1: none touched
    uint8_t enabled = 0, applied = 0;
    int32_t multiParameter = -1;
    Mode mode = Mode::Normal;
  };
  // One row with nothing on, two for each of the four modulators and four for each of the four
  // multiparameters: 1 + 8 + 16 = 25 adapters.
  std::vector<Row> rows = {Row{}};
  for (int32_t k = 0; k < EffectAdapter::kModulatorCount; ++k) {
    // The first row is a modulator just switched on and not yet taken over; the second is one just
    // switched off but still applied.
    rows.push_back({k, 1, 0});
    rows.push_back({k, 0, 1});
  }
  for (int32_t i = 0; i < EffectAdapter::kMultiParameterCount; ++i)
    for (Mode mode : {Mode::Normal, Mode::Switch, Mode::Trigger, Mode::Banks}) rows.push_back({-1, 0, 0, i, mode});
  for (const Row& row : rows) {
    adapter = std::make_unique<EffectAdapter>();
    adapter->maxBlockSize = 4096;
    if (row.modulator >= 0) {
      adapter->modulators[row.modulator].enabledRecord.asBool.state = row.enabled;
      adapter->modulators[row.modulator].appliedEnabled = row.applied;
    }
    MMultiParameter* mp = row.multiParameter >= 0 ? &adapter->multiParameters[row.multiParameter] : nullptr;
    if (mp != nullptr) {
      mp->mode = uint32_t(row.mode);
      mp->valueRecord.asFloat.value = 1.0;
    }
    // The look at the block comes first and the preparation second, as in a real block, because
    // the preparation relies on what the look has found.
    adapter->UpdateProcessingBlockSize(nullptr, nullptr, 512, true);
    adapter->PrepareForProcessingOnce(nullptr, nullptr, 512);
    const bool glides = row.mode == Mode::Switch || row.mode == Mode::Trigger;
    // A modulator that is off but still applied needs no sub-blocks; it only has to be taken over
    // as off, which the check below compares with its row.
    const bool subBlocks = row.enabled != 0 || glides;
    const std::string where = "modulator " + std::to_string(row.modulator) + " multiparameter " +
                              std::to_string(row.multiParameter) + " mode " + std::to_string(int(row.mode));
    EXPECT_EQ(adapter->maximumSubBlock, subBlocks ? adapter->modulationBlockSize.Load() : 4096) << where;
    if (row.modulator >= 0) {
      EXPECT_EQ(adapter->modulators[row.modulator].appliedEnabled.Load(), row.enabled) << where;
    }
    if (mp != nullptr) {
      EXPECT_EQ(mp->moving, glides ? 1 : 0) << where;
    }
  }
}

// A trigger glide reaches 1 and runs back down to rest at 0.
TEST_F(LayerTest, TriggerGlidesRunUpAndBack) {
  MMultiParameter& mp = adapter->multiParameters[1];
  mp.mode = uint32_t(MMultiParameter::Mode::Trigger);
  mp.sampleRate = 1000.0;
  mp.switchTimeRecord.asFloat.value = 0.1;  // 100 samples end to end
  mp.valueRecord.asFloat.value = 1.0;
  adapter->UpdateProcessingBlockSize(nullptr, nullptr, 64, true);
  // The trigger is let go before the glide has moved. It must run up to 1 all the same before it
  // turns round.
  mp.valueRecord.asFloat.value = 0.0;
  float silence[64] = {};
  float* inputs[MAudioPlugin::kChannelSlots] = {silence, silence};
  double highest = 0.0;
  // A block of 32 samples moves the position by 0.32, so the top is reached in the fourth block
  // and the way back takes about as long. The limit of 20 blocks ends the loop if the glide never
  // comes to rest.
  for (int32_t block = 0; block < 20 && (block == 0 || mp.moving != 0); ++block) {
    adapter->PrepareForProcessing(inputs, 32);
    highest = std::max(highest, mp.switchPosition);
  }
  EXPECT_EQ(highest, 1.0);
  EXPECT_EQ(mp.moving, 0);
  EXPECT_EQ(mp.switchPosition, 0.0);
}

TEST_F(LayerTest, ActivePresetsFileAndLoading) {
  // A body: the hexadecimal text of a zlib stream of a settings document.
  MXMLItem preset("settings");
  // The phase setting differs from its default so that the load can be seen. The stored index 2 is
  // there to be overruled, since the list has its own idea of which entry is current.
  preset.SetIntAttribute("SynchronizePhase", 1);
  preset.GetOrAddSubItem("ActivePreset")->SetIntAttribute("CurrentActivePreset", 2);
  MXMLItem holder("preset");
  holder.StoreDocumentAsHex(preset, true);
  const std::string body = Utf8(holder.GetValue());
  const std::string path =
      WriteFile("active/Vellisantpresets.active",
                "<presets NamePrefix=\"P: \"><preset Name=\"A\">" + body +
                    "</preset><other Name=\"X\"/><PRESET Name=\"B\">zz</PRESET><preset/></presets>");
  // Turned on beforehand, so that the load switching it off can be seen.
  adapter->activePresetsEdit = true;
  adapter->ReadActivePresetsFrom(MString(path.c_str()), true);
  ASSERT_EQ(adapter->activePresets.GetCount(), 3);
  EXPECT_EQ(Utf8(adapter->activePresets.GetAt(0).name), "P: A");
  EXPECT_EQ(Utf8(adapter->activePresets.GetAt(1).name), "P: B");
  EXPECT_EQ(Utf8(adapter->activePresets.GetAt(2).name), "P: ");
  // The first entry was loaded; its own index is put back, edit is off.
  EXPECT_EQ(adapter->effectState.rampState.synchronizePhase.Load(), 1);
  EXPECT_EQ(adapter->currentActivePreset, 0);
  EXPECT_FALSE(adapter->activePresetsEdit);
  // The first controller holds a default assignment after the load, although the loaded document
  // names no controllers.
  EXPECT_EQ(Utf8(adapter->controllers[0].name), "MultiParameter 1");

  // A damaged body changes nothing; an index outside the list does nothing.
  adapter->currentActivePreset = 1;
  adapter->activePresetsEdit = true;
  adapter->effectState.rampState.synchronizePhase = 5;
  adapter->LoadActivePreset();
  EXPECT_EQ(adapter->effectState.rampState.synchronizePhase.Load(), 5);
  EXPECT_EQ(adapter->currentActivePreset, 1);
  EXPECT_TRUE(adapter->activePresetsEdit);
  adapter->currentActivePreset = 9;
  adapter->LoadActivePreset();
  EXPECT_EQ(adapter->currentActivePreset, 9);
}

// The first controller is set to the first multiparameter. The named ones then take the following
// places in turn: "One" place 1 with number 21, "Three" place 2, "Four" place 3 with number 23.
// The unnamed second multiparameter uses up no place.
TEST_F(LayerTest, DefaultControllersForNamedMultiParameters) {
  adapter->multiParameters[0].name = "One";
  adapter->multiParameters[2].name = "Three";
  adapter->controllers[2].enabledRecord.asBool.state = 1;
  adapter->controllers[2].name = "kept";
  adapter->multiParameters[3].name = "Four";
  adapter->SetDefaultMultiParameterControllers();
  EXPECT_EQ(Utf8(adapter->controllers[0].name), "MultiParameter 1");
  EXPECT_EQ(Utf8(adapter->controllers[1].name), "MultiParameter 1");
  EXPECT_EQ(adapter->controllers[1].controller, 21);
  EXPECT_EQ(Utf8(adapter->controllers[2].name), "kept");  // enabled: untouched, still counted
  EXPECT_EQ(Utf8(adapter->controllers[3].name), "MultiParameter 4");
  EXPECT_EQ(adapter->controllers[3].controller, 23);
  EXPECT_EQ(adapter->controllers[0].rangeMode, uint32_t(MAdapterRangeMode::Interval));
}

// A multiparameter writing a target whose write takes the shape lock, while
// another thread takes the shape lock and then the multiparameters' lock
// (the documented order): taken in that order, the two never deadlock.
TEST(TargetWriteLockOrder, DriverWritesNeverTakeALowerLockUnderTheirOwn) {
  vellisant::test::TargetPlugin plugin({"a", "b"});
  MMultiParameter mp;
  mp.owner = &plugin;
  mp.GetTarget(0).index = 1;
  mp.GetTarget(0).enabled = 1;
  // The target write itself takes the shape lock. The yield while it is held gives the other
  // thread a chance to run into the critical moment.
  plugin.blocks[1]->onSet = [&] {
    MOrderedLockGuard shape(plugin.settingsLock, MLockLevel::Shape);
    std::this_thread::yield();
  };
  std::atomic<bool> stop{false};
  std::atomic<int32_t> rounds{0};
  // Takes the shape lock first and the multiparameters' lock second. A writer holding the second
  // while waiting for the first would close the circle.
  std::thread other([&] {
    while (!stop.load()) {
      MOrderedLockGuard shape(plugin.settingsLock, MLockLevel::Shape);
      std::this_thread::yield();
      MOrderedLockGuard drivers(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
      rounds.fetch_add(1);
    }
  });
  std::thread writer([&] {
    for (int32_t i = 0; i < 3000; ++i) {
      // The values run through 0.0 to 0.9 and start over, so one write after another has a new
      // value to deliver.
      mp.valueRecord.asFloat.value = (i % 10) * 0.1;
      mp.ApplyValue(false);
    }
    stop.store(true);
  });
  // The test polls with a deadline instead of joining, because a join on a deadlocked thread would
  // never return and the failure would not be reported.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!stop.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!stop.load()) {
    // Deadlocked threads cannot be joined; the test process ends with them.
    writer.detach();
    other.detach();
    FAIL() << "deadlock between a driver write and the shape lock";
  }
  writer.join();
  other.join();
  // Without this check the test would also pass if the multiparameter had never written its
  // target.
  EXPECT_GT(plugin.Writes(1), 0u);
}

TEST(TargetWriteLockOrder, ATryGetsNothingWhileAnotherThreadHoldsTheShapeLock) {
  vellisant::test::TargetPlugin plugin({"a"});
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread gui([&] {
    MOrderedLockGuard shape(plugin.settingsLock, MLockLevel::Shape);
    held.store(true);
    while (!release.load()) std::this_thread::yield();
  });
  while (!held.load()) std::this_thread::yield();
  {
    // The second argument asks for a try: the guard returns at once, held or not. The inner block
    // ends it before the locks are probed.
    MTargetWriteGuard tried(&plugin, true);
    EXPECT_FALSE(tried.IsHeld());
  }
  // Nothing stays held: the processing lock is free for another thread.
  std::atomic<int32_t> result{-2};
  // The probe runs on a thread of its own, since a lock left behind by this thread might let the
  // same thread in again. The start value -2 shows if the probe never ran.
  std::thread probe([&] {
    result = plugin.processingLock.Lock(MSynchronizer::kNoWait);
    if (result == 0) plugin.processingLock.Unlock();
  });
  probe.join();
  EXPECT_EQ(result.load(), 0);
  // The holder must be let go and joined first; the guard below waits for the locks and would
  // otherwise never get them.
  release.store(true);
  gui.join();
  MTargetWriteGuard waited(&plugin);
  EXPECT_TRUE(waited.IsHeld());
}

// The adapter over one flanger, with its parameters built and processing
// prepared for stereo blocks.
class FlangerLayerTest : public vellisant::test::TempHome {
 protected:
  // Builds the whole chain: host and effect, the parameter sets, their index, then the channels
  // and the rate. InitProcessing comes last because it prepares everything for the settings made
  // before it.
  void SetUp() override {
    TempHome::SetUp();
    adapter = std::make_unique<EffectAdapter>();
    MAudioEffectPluginHost* host = nullptr;
    ASSERT_EQ(MAudioEffectPluginHost::Create(&system, "band", &OndrelAudioEffectPluginInterface, host), 0);
    MPluginCallArgs args;
    auto* effect = ResultToPointer<OndrelAudioEffectPlugin>(host->SendCommand(MPlugin::CommandGetObject, args));
    adapter->SetEffectHost(host, effect);
    adapter->CreateEffectParameters();
    adapter->CreateModulatorParameters();
    adapter->CreateMultiParameterParameters();
    adapter->CreateControllerParameters();
    adapter->IndexAutomationAdapters();
    // Two names on each side describe one stereo bus. A later test adds two more inputs to make a
    // second bus.
    for (const char* name : {"In L", "In R"}) adapter->inputChannelNames.Add(name);
    for (const char* name : {"Out L", "Out R"}) adapter->outputChannelNames.Add(name);
    adapter->SetSampleRate(48000.0);
    adapter->SetChannels(2, 2);
    adapter->InitProcessing();
  }
  void TearDown() override {
    adapter.reset();
    TempHome::TearDown();
  }
  // Feeds the same sine to both channels, continued from block to block within one call; a new
  // call starts it at 0 again. The buffers hold 512 samples, so a block must not be longer.
  void Blocks(int32_t count, int32_t samples) {
    for (int32_t i = 0; i < count; ++i) {
      for (int32_t n = 0; n < samples; ++n) l[size_t(n)] = r[size_t(n)] = float(std::sin(0.05 * (i * samples + n)));
      adapter->ProcessAudio(in, out, samples, true);
    }
  }
  MPluginSystem system;
  std::unique_ptr<EffectAdapter> adapter;
  std::vector<float> l = std::vector<float>(512), r = std::vector<float>(512);
  std::vector<float> outL = std::vector<float>(512), outR = std::vector<float>(512);
  // The channel tables take their pointers from the vectors, so they are declared after them and
  // the vectors must never be resized. The unused slots are null.
  float* in[MAudioPlugin::kChannelSlots] = {l.data(), r.data()};
  float* out[MAudioPlugin::kChannelSlots] = {outL.data(), outR.data()};
};

TEST_F(FlangerLayerTest, BlocksRunThroughTheEffectWithoutAllocating) {
  ASSERT_NE(adapter->GetEffect(), nullptr);
  EXPECT_EQ(adapter->GetEffect()->lockRef, &adapter->processingLock);
  EXPECT_GE(adapter->maxBlockSize, 1);
  // A running modulator and a moving switch glide: sub-blocks of 32.
  adapter->modulators[0].enabledRecord.asBool.state = 1;
  MMultiParameter& mp = adapter->multiParameters[0];
  mp.mode = uint32_t(MMultiParameter::Mode::Switch);
  mp.GetTarget(0).index = 0;
  mp.GetTarget(0).enabled = 1;
  mp.valueRecord.asFloat.value = 1.0;
  // These blocks run before the counter exists, so whatever is set up once at the start of
  // processing is not counted.
  Blocks(4, 512);
  EXPECT_EQ(adapter->maximumSubBlock, 32);
  vellisant::test::AllocationCounter counter;
  // 300 is no multiple of 32: nine sub-blocks cover 288 samples and a short one of 12 remains, so
  // the remainder is covered too.
  Blocks(20, 300);
  // The trigger is pushed while allocations are counted, since asking for a preset step must not
  // allocate either.
  adapter->presetTriggerNext.asFloat.value = 1.0;
  Blocks(2, 512);
  EXPECT_EQ(counter.Allocations(), 0);
  double energy = 0.0;
  // The blocks must also have produced sound; an effect that did nothing would allocate nothing.
  for (float v : outL) energy += double(v) * v;
  EXPECT_GT(energy, 0.0);
  EXPECT_TRUE(std::isfinite(energy));
  // The step was asked for, not done, on the audio thread.
  EXPECT_EQ(adapter->pendingPresetStep.load(), 1);
  EXPECT_EQ(adapter->GetLatency(), adapter->GetEffect()->GetLatency());
}

// A VST 2.4 host sets a modulator's envelope setting on its audio thread
// between blocks while the editor holds the shape lock: the call returns
// without waiting and the next block writes the value.
TEST_F(FlangerLayerTest, AnEnvelopeSettingSetBetweenBlocksWhileTheShapeLockIsBusyLandsAtTheNextBlock) {
  MADSR& adsr = adapter->modulators[0].envelope.adsr;
  int32_t attack = -1;
  // Walks the registered blocks for the one bound to this modulator's envelope. Its attack is the
  // second parameter of that block, hence firstIndex + 1.
  for (int32_t i = 0; i < adapter->GetAutomationAdapterCount() && attack < 0; ++i) {
    auto* block = dynamic_cast<ParameterADSRT<ParameterADSRBaseCustom>*>(adapter->GetAutomationAdapterAt(i));
    if (block != nullptr && block->object == &adsr) attack = block->firstIndex + 1;
  }
  ASSERT_GE(attack, 0);
  Blocks(1, 256);
  const double before = adsr.Attack;
  std::atomic<bool> held{false}, release{false}, gaveUp{false};
  std::thread editor([&] {
    MSynchronizer& lock = adapter->effectState.shapeLock;
    lock.Lock(MSynchronizer::kWaitForever);
    held = true;
    // Holds the lock until released, but for two seconds at most. If SetParameter waited for the
    // lock, the editor would give up, the test would go on and gaveUp would tell why it failed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!release && !(gaveUp = std::chrono::steady_clock::now() >= until)) std::this_thread::yield();
    lock.Unlock();
  });
  while (!held) std::this_thread::yield();
  double whileHeld = -1.0;
  std::thread host([&] {
    { MProcessingThreadScope block; }
    // The processing scope above has already ended, so this thread has been inside a block but is
    // now between two. That is where the call has to return without the lock.
    adapter->SetParameter(attack, 0.5, false);
    whileHeld = adsr.Attack;
  });
  // The host thread is joined before the lock is released, which proves that the call came back
  // while the lock was still held.
  host.join();
  release = true;
  editor.join();
  EXPECT_FALSE(gaveUp.load());
  EXPECT_DOUBLE_EQ(whileHeld, before);
  Blocks(1, 256);
  // The value arrives with the block, not with the release of the lock. The normalised 0.5
  // corresponds to an attack of 0.625.
  EXPECT_DOUBLE_EQ(adsr.Attack, 0.625);
}

TEST_F(FlangerLayerTest, EveryPreparationPreparesTheModulatorsForTheRateAndTheirSettings) {
  for (double rate : {48000.0, 44100.0}) {
    SCOPED_TRACE(rate);
    for (MAdapterLFO& m : adapter->modulators) {
      // The attack changes on each pass and both levels are set off zero, so values left over from
      // the last preparation cannot pass for new ones.
      m.followerAttack.asFloat.value = m.followerAttack.asFloat.value.Load() + 0.01;
      m.followerLevel = 0.5;
      m.envelope.level = 0.25;
    }
    adapter->SetSampleRate(rate);
    adapter->InitProcessing();
    for (MAdapterLFO& m : adapter->modulators) {
      EXPECT_EQ(m.sampleRate, rate);
      EXPECT_EQ(m.follower.settings.sampleRate, rate);
      EXPECT_EQ(m.follower.settings.attack, m.followerAttack.asFloat.value.Load());
      EXPECT_EQ(m.inputFilter.GetSampleRate(), rate);
      EXPECT_EQ(m.envelope.adsr.SampleRate, rate);
      // Running levels start from silence after a preparation, whereas the settings above are
      // carried into the follower and the envelope.
      EXPECT_EQ(m.envelope.level, 0.0);
      EXPECT_EQ(m.followerLevel, 0.0);
    }
  }
}

TEST_F(FlangerLayerTest, TheProcessingInfoFollowsTheHostTime) {
  adapter->tempo = 100.0;
  adapter->ppqPosition = 12.5;
  adapter->barStart = 12.0;
  adapter->timeSignatureNumerator = 3;
  adapter->timeSignatureDenominator = 8;
  // While the host is stopped the tempo is still passed on, but position and time signature count
  // as unknown and read -1.
  adapter->playing = false;
  adapter->PrepareForProcessing(in, 64);
  EXPECT_EQ(adapter->processingInfo.tempo, 100.0);
  EXPECT_EQ(adapter->processingInfo.position, -1.0);
  EXPECT_EQ(adapter->processingInfo.numerator, -1);
  adapter->playing = true;
  adapter->PrepareForProcessing(in, 64);
  EXPECT_EQ(adapter->processingInfo.position, 12.5);
  EXPECT_EQ(adapter->processingInfo.barStart, 12.0);
  EXPECT_EQ(adapter->processingInfo.numerator, 3);
  EXPECT_EQ(adapter->processingInfo.denominator, 8);
}

TEST_F(FlangerLayerTest, APendingPresetStepIsDoneOffTheAudioThread) {
  // The file's root has to carry the name the preset list expects, so it is asked for and not
  // written out.
  MXMLItem root(adapter->pluginPresets.GetRootName());
  for (const char* name : {"one", "two"}) {
    MXMLItem* preset = new MXMLItem(&root, "preset");
    preset->SetAttribute("name", name);
    // "one" stores phase 1 and "two" stores phase 2, so the setting alone tells which preset has
    // been loaded.
    preset->SetIntAttribute("SynchronizePhase", name[0] == 't' ? 2 : 1);
  }
  MPresetStore::Write(root, adapter->pluginPresets.GetPresetsFilePath());
  // The request only leaves a note. The servicing call below loads the preset and reports whether
  // there was anything to do.
  adapter->RequestPresetStep(1);
  EXPECT_TRUE(adapter->ServicePendingPresetStep());
  EXPECT_EQ(adapter->pluginPresets.GetCurrentPreset(), 1);
  EXPECT_EQ(adapter->effectState.rampState.synchronizePhase.Load(), 2);
  EXPECT_FALSE(adapter->ServicePendingPresetStep());  // one request, one step
  adapter->RequestPresetStep(-1);
  // The regular update does the pending step as well, here one back from preset 1 to preset 0.
  adapter->ProcessUpdate();
  EXPECT_EQ(adapter->pluginPresets.GetCurrentPreset(), 0);
  EXPECT_EQ(adapter->effectState.rampState.synchronizePhase.Load(), 1);
  // The request's hand-off does it where the GUI thread empties its mailbox.
  adapter->RequestPresetStep(1);
  // The request has also been posted to the GUI mailbox, so emptying that is enough. The servicing
  // call afterwards finds nothing left.
  DrainGuiMailbox();
  EXPECT_EQ(adapter->pluginPresets.GetCurrentPreset(), 1);
  EXPECT_FALSE(adapter->ServicePendingPresetStep());
}

TEST_F(FlangerLayerTest, PresetsThatAreNotOursLeaveTheSettingsAndTheSound) {
  // Gives the whole state as one document text, so a change to any stored setting shows in a plain
  // string compare.
  auto settings = [&] {
    MXMLItem root("settings");
    MXMLStoreContext save(1, &root);
    adapter->Store(save);
    MMemoryStream text;
    root.Save(text, true, "utf-8");
    text.Seek(0, MStream::kFromBeginning);
    return std::string(reinterpret_cast<const char*>(text.GetCurrentData()), size_t(text.GetSize()));
  };
  auto hex = [](const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The high half of each byte comes first: 0x3C becomes "3C".
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
  };
  auto deflate = [](const std::string& text) {
    // compressBound gives the room needed in the worst case; compress2 then sets the size really
    // used, to which the text is cut. Without the cut, unused zero bytes would follow the stream.
    uLongf size = compressBound(uLong(text.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
              uLong(text.size()), 9);
    out.resize(size);
    return out;
  };
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  const std::string ours = deflate(head + "<preset name=\"p\" SynchronizePhase=\"2\"/>");
  // Packed presets whose payloads would each change the phase setting, or
  // every setting back to its default, were they taken.
  const struct {
    const char* name;
    std::string payload;
  } cases[] = {
      {"another root, compressed", deflate(head + "<PluginState name=\"p\" SynchronizePhase=\"2\"/>")},
      {"an empty other root, compressed", deflate("<x/>")},
      {"another root, plain", head + "<settings name=\"p\" SynchronizePhase=\"2\"/>"},
      {"inflating beyond the bound",
       deflate(head + "<preset name=\"p\" SynchronizePhase=\"2\">" + std::string(size_t(9) << 20, ' ') + "</preset>")},
      {"cut short", ours.substr(0, ours.size() / 2)},
  };
  MXMLItem root(adapter->pluginPresets.GetRootName());
  for (const auto& c : cases) {
    MXMLItem* preset = new MXMLItem(&root, "preset");
    preset->SetAttribute("name", c.name);
    preset->SetAttribute("compressed", "1");
    preset->value = MString::CreateCopy(hex(c.payload).c_str());
  }
  const std::string path = Utf8(adapter->pluginPresets.GetPresetsFilePath());
  MPresetStore::Write(root, adapter->pluginPresets.GetPresetsFilePath());
  Blocks(2, 512);
  const std::string before = settings();
  for (int32_t i = 0; i < int32_t(std::size(cases)); ++i) {
    // A refused preset throws out of the load. The settings are compared after each one, and the
    // blocks that follow must still carry a finite, audible signal.
    EXPECT_THROW(adapter->pluginPresets.LoadPresetByIndex(nullptr, i), MException) << cases[i].name;
    EXPECT_EQ(settings(), before) << cases[i].name;
    Blocks(4, 512);
    double energy = 0.0;
    for (float v : outL) energy += double(v) * v;
    EXPECT_TRUE(std::isfinite(energy) && energy > 0.0) << cases[i].name;
  }
  // A presets file beyond the bound is refused unread.
  std::filesystem::resize_file(path, uintmax_t(MPresetStore::kMaxFileBytes) + 1);
  EXPECT_FALSE(adapter->pluginPresets.LoadPresetByIndex(nullptr, 0));
  EXPECT_EQ(settings(), before);
  // The same preset in the product's packed form is taken.
  MXMLItem good(adapter->pluginPresets.GetRootName());
  MXMLItem* preset = new MXMLItem(&good, "preset");
  preset->SetAttribute("name", "p");
  preset->SetAttribute("compressed", "1");
  preset->value = MString::CreateCopy(hex(ours).c_str());
  MPresetStore::Write(good, adapter->pluginPresets.GetPresetsFilePath());
  // Shows that the refusals above are due to the payloads: the same wrapping around a complete
  // document with the expected root loads and sets the phase to 2.
  EXPECT_TRUE(adapter->pluginPresets.LoadPresetByIndex(nullptr, 0));
  EXPECT_EQ(adapter->effectState.rampState.synchronizePhase.Load(), 2);
}

TEST_F(FlangerLayerTest, TheSettingsDocumentCarriesTheEffectAndComesBack) {
  MXMLItem root("settings");
  MXMLStoreContext save(1, &root);
  adapter->modulationBlockSize = 8;
  adapter->Store(save);
  // The block size is changed after the save, so an 8 after the load can only come from the
  // document.
  adapter->modulationBlockSize = 32;
  MXMLStoreContext load(0, &root);
  adapter->Store(load);
  EXPECT_EQ(adapter->modulationBlockSize, 8);
  EXPECT_GT(root.GetAttributeCount(), 8);  // the effect's own attributes are there too
}

TEST_F(FlangerLayerTest, ModulatorTargetsGetTheirSavedValuesBack) {
  int32_t p = 0;
  while (p < adapter->GetParameterCount() && adapter->GetParameterType(p) != 1) ++p;
  // The search above looks for the first parameter of type 1, a float, and stops at the count if
  // there is none. The index is checked before it is used.
  ASSERT_LT(p, adapter->GetParameterCount());
  MAdapterLFO& m = adapter->modulators[3];
  m.GetTarget(0).index = p;
  m.GetTarget(0).enabled = 1;
  m.GetTarget(0).valueBackup = 0.25;
  // Switched off while restoring is asked for: the next block restores.
  m.restoreWhenDisabled = 1;
  // The modulator's record says off while it is still applied, which is the edge the next block
  // has to notice. The value is moved to 0.75 so that the restored 0.25 stands out.
  m.appliedEnabled = 1;
  adapter->SetParameter(p, 0.75, true);
  adapter->PrepareForProcessingOnce(nullptr, nullptr, 64);
  EXPECT_NEAR(adapter->GetParameter(p), 0.25, 1e-6);
  EXPECT_EQ(m.appliedEnabled, 0);
  // The modulator is now seen as off, so a second block finds no edge and must leave the value set
  // by the user.
  adapter->SetParameter(p, 0.75, true);
  adapter->PrepareForProcessingOnce(nullptr, nullptr, 64);  // only on the edge
  EXPECT_NEAR(adapter->GetParameter(p), 0.75, 1e-6);

  // The randomisers' restore: every modulator that is on, then off.
  m.enabledRecord.asBool.state = 1;
  adapter->RestoreModulatorTargets();
  EXPECT_NEAR(adapter->GetParameter(p), 0.25, 1e-6);
  EXPECT_EQ(m.enabledRecord.asBool.state.Load(), 0);
}

// A block with every modulator off and no switch skips the loops over
// them; whatever is switched on between blocks, or between the sub-blocks
// of one, still runs in the next.
TEST_F(FlangerLayerTest, WhatIsSwitchedOnBetweenQuietBlocksRunsInTheNext) {
  MAdapterLFO& m = adapter->modulators[1];
  Blocks(2, 256);
  ASSERT_EQ(m.phase, 0.0);
  m.enabledRecord.asBool.state = 1;
  Blocks(1, 256);
  EXPECT_GT(m.phase, 0.0);
  EXPECT_EQ(m.appliedEnabled.Load(), 1);
  // Switched off, then quiet again: it is seen off and stays where it was.
  m.enabledRecord.asBool.state = 0;
  Blocks(1, 256);
  EXPECT_EQ(m.appliedEnabled.Load(), 0);
  // The position is taken after the block that saw the modulator go off; the quiet block after it
  // must not move it on.
  const double stopped = m.phase;
  Blocks(1, 256);
  EXPECT_EQ(m.phase, stopped);

  // Within a block: the quiet finding serves its first preparation only.
  float* inputs[MAudioPlugin::kChannelSlots] = {l.data(), r.data()};
  // Plays the parts of one block by hand: the look finds nothing on, the first half uses that
  // finding, and the modulator switched on in between has to run in the second half.
  adapter->UpdateProcessingBlockSize(inputs, out, 64, true);
  adapter->PrepareForProcessing(inputs, 32);
  m.enabledRecord.asBool.state = 1;
  adapter->PrepareForProcessing(inputs, 32);
  EXPECT_GT(m.phase, stopped);
  m.enabledRecord.asBool.state = 0;
  Blocks(2, 256);

  // A multiparameter made a switch and pushed high between blocks glides
  // through the whole block: a one-second glide moves 256 / 48000.
  MMultiParameter& mp = adapter->multiParameters[2];
  mp.mode = uint32_t(MMultiParameter::Mode::Switch);
  mp.switchTimeRecord.asFloat.value = 1.0;
  mp.valueRecord.asFloat.value = 1.0;
  ASSERT_EQ(mp.sampleRate, 48000.0);
  Blocks(1, 256);
  // In one second the position goes from 0 to 1, which is 1 / 48000 for each sample, so 256
  // samples move it by about 0.00533. A glide that missed the first sub-block would fall short by
  // 32 samples.
  EXPECT_NEAR(mp.switchPosition, 256.0 / 48000.0, 1e-12);
}

// A save writes the modulators and multiparameters that have a target on,
// each in its own element; a load gives them back, and a list without an
// element for one (the empty list included) resets it.
TEST_F(FlangerLayerTest, DriversWithTargetsTravelInTheSettingsAndTheOthersReset) {
  int32_t p = 0;
  while (p < adapter->GetParameterCount() && adapter->GetParameterType(p) != 1) ++p;
  ASSERT_LT(p, adapter->GetParameterCount());
  adapter->modulators[3].GetTarget(0).index = p;
  adapter->modulators[3].GetTarget(0).enabled = 1;
  ASSERT_GT(adapter->multiParameters[2].GetTargetCount(), 0);
  adapter->multiParameters[2].GetTarget(0).index = p;
  adapter->multiParameters[2].GetTarget(0).enabled = 1;
  // Lists the element names in their order, each followed by a blank, so one compare covers both
  // names and count.
  auto names = [](MXMLItem& list) {
    std::string out;
    for (int32_t i = 0; i < list.GetSubItemCount(); ++i) out += Utf8(list.GetSubItemAt(i)->GetName()) + " ";
    return out;
  };
  // Checks the count first, so a driver without targets counts as off and is not asked for one.
  auto on = [](auto& driver) { return driver.GetTargetCount() > 0 && driver.GetTarget(0).enabled != 0; };
  MXMLItem saved("settings");
  MXMLStoreContext save(1, &saved);
  adapter->Store(save);
  // The elements count from zero, so modulators[3] is "LFO3", whereas its parameter ids say "LFO
  // 4". The two must not be mixed up when documents are read.
  EXPECT_EQ(names(*saved.GetRequiredSubItem("LFOs")), "LFO3 ");
  EXPECT_EQ(names(*saved.GetRequiredSubItem("MultiParameters")), "MultiParameter2 ");

  // A document with no lists at all has to reset the drivers too, otherwise the targets of the
  // state before would go on working in the new one.
  MXMLItem empty("settings");
  MXMLStoreContext loadEmpty(0, &empty);
  adapter->Store(loadEmpty);
  EXPECT_FALSE(on(adapter->modulators[3]));
  EXPECT_FALSE(on(adapter->multiParameters[2]));

  MXMLStoreContext load(0, &saved);
  adapter->Store(load);
  EXPECT_TRUE(on(adapter->modulators[3]));
  EXPECT_TRUE(on(adapter->multiParameters[2]));
  for (int32_t i = 0; i < EffectAdapter::kModulatorCount; ++i) {
    if (i == 3) continue;
    EXPECT_FALSE(on(adapter->modulators[i])) << i;
  }
}

TEST_F(FlangerLayerTest, ClosingTheEditorDeletesTheDriversWindows) {
  struct Window : MObject {
    // The count goes up with each window made and down with each one deleted, so it tells how many
    // are alive.
    explicit Window(int32_t& count) : count(count) { ++count; }
    ~Window() override { --count; }
    int32_t& count;
  };
  int32_t alive = 0;
  adapter->modulatorEditorHolders[1].Set(new Window(alive), true);
  adapter->multiParameterEditorHolders[2].Set(new Window(alive), true);
  adapter->SetEditorOpened(true);
  // Opening the editor keeps windows that are already held. Closing it deletes the owned ones and
  // clears the flag that the effect's state carries.
  EXPECT_EQ(alive, 2);
  EXPECT_EQ(adapter->effectState.rampState.byte2, 1);
  adapter->SetEditorOpened(false);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(adapter->effectState.rampState.byte2, 0);
  EXPECT_FALSE(adapter->editorOpened);
}

// Meters over a window system stand-in.
class Meter : public MAdapterPeakMeter {
 public:
  // Keeps the pointer and not the rate, so a test can check that it leads to the adapter's current
  // rate.
  void SetSampleRate(const double* rate) override { this->rate = rate; }
  void SetChannelCount(int32_t count) override { channels = count; }
  void ResetLevels() override { ++resets; }
  void InitGUI() override {}
  void AddLevel(int32_t channel, double level, int32_t) override { levels.push_back({channel, level}); }
  // Samples are recorded with the level -1.0, which no peak can have, so the tests can tell them
  // from levels.
  void AddSamples(int32_t channel, const float*, int32_t) override { levels.push_back({channel, -1.0}); }
  void UpdateDisplay() override { ++displays; }
  const double* rate = nullptr;
  int32_t channels = 0, resets = 0, displays = 0;
  std::vector<std::pair<int32_t, double>> levels;
};

class Panel : public MAdapterTopPanel {
 public:
  // Counts the calls so that a test can see whether the panel was asked to redraw.
  void InvalidateMeters() override { ++invalidations; }
  void UpdateMeterLayout() override {}
  void ApplyActivePresetsEdit(bool edit) override { applied.push_back(edit); }
  void RefreshSelector() override {}
  int32_t invalidations = 0;
  std::vector<bool> applied;
};

class Screens : public MPluginWindowSystem {
 public:
  Rect GetMonitorWorkArea() override { return {0, 0, 1919, 1079}; }
};

// A block with nothing on still feeds the meters of a bound top panel: the
// input meter each channel's peak, the output meter each channel's samples.
TEST_F(FlangerLayerTest, AQuietBlockFeedsTheBoundMeters) {
  Meter input, output;
  Panel panel;
  Screens screens;
  // The window system is shared by the whole process and this one lives on the stack, so it is
  // taken out again before the test returns.
  SetPluginWindowSystem(&screens);
  adapter->meters[EffectAdapter::InputMeter] = &input;
  adapter->meters[EffectAdapter::OutputMeter] = &output;
  adapter->topPanel = &panel;
  adapter->InitProcessing();
  Blocks(2, 64);
  // What the first blocks have reported is dropped, so the block below accounts for every entry.
  input.levels.clear();
  output.levels.clear();
  Blocks(1, 64);  // the sine's first 64 samples again
  double peak = 0.0;
  // The sine is narrowed to float first, as Blocks does when it fills the buffers, so both peaks
  // come from the same values.
  for (int32_t n = 0; n < 64; ++n) peak = std::max(peak, std::fabs(double(float(std::sin(0.05 * n)))));
  ASSERT_EQ(input.levels.size(), 2u);
  for (int32_t c = 0; c < 2; ++c) {
    EXPECT_EQ(input.levels[size_t(c)].first, c);
    EXPECT_NEAR(input.levels[size_t(c)].second, peak, 1e-6);
  }
  ASSERT_EQ(output.levels.size(), 2u);
  EXPECT_EQ(output.levels[0].first, 0);
  EXPECT_EQ(output.levels[1].first, 1);
  // The meters and the panel are local objects too. The adapter outlives them until TearDown, so
  // it has to let go of them here.
  adapter->ReleaseEditorControls();
  SetPluginWindowSystem(nullptr);
}

TEST_F(FlangerLayerTest, MetersAreFedOnlyWhileBoundAndAWindowSystemExists) {
  Meter input, output;
  Panel panel;
  adapter->meters[EffectAdapter::InputMeter] = &input;
  adapter->meters[EffectAdapter::OutputMeter] = &output;
  adapter->topPanel = &panel;
  Blocks(1, 64);
  EXPECT_TRUE(input.levels.empty());  // no window system

  Screens screens;
  SetPluginWindowSystem(&screens);
  // A new preparation tells the bound meters the rate and the number of channels, which the first
  // block could not do without a window system.
  adapter->InitProcessing();
  EXPECT_EQ(input.channels, 2);
  ASSERT_NE(input.rate, nullptr);
  EXPECT_EQ(*input.rate, 48000.0);
  for (float& v : l) v = 0.25f;
  input.levels.clear();
  adapter->PrepareForProcessing(in, 64);
  ASSERT_EQ(input.levels.size(), 2u);
  EXPECT_EQ(input.levels[0].second, 0.25);
  input.levels.clear();
  // Without samples there is no peak to find, but both channels must still report, or the meter
  // would stay at its last level.
  adapter->PrepareForProcessing(in, 0);
  ASSERT_EQ(input.levels.size(), 2u);
  EXPECT_EQ(input.levels[1].second, 0.0);  // an empty block peaks at 0
  const int32_t before = panel.invalidations;
  adapter->ResetMeters(in, out, 64, true);
  EXPECT_EQ(input.displays, 1);
  EXPECT_GT(panel.invalidations, before);

  // One input bus: no side-chain level; two buses while the effect takes
  // one: silence on the side-chain meter.
  Meter sideChain;
  adapter->meters[EffectAdapter::SideChainMeter] = &sideChain;
  adapter->PrepareForProcessing(in, 64);
  EXPECT_TRUE(sideChain.levels.empty());
  // Two more input names make a second bus on the adapter's side only. The assertion below makes
  // sure the effect still takes one, as the silence depends on that mismatch.
  for (const char* name : {"Sidechain L", "Sidechain R"}) adapter->inputChannelNames.Add(name);
  ASSERT_EQ(adapter->GetInputBusCount(), 1);  // the flanger declares one
  adapter->PrepareForProcessing(in, 64);
  ASSERT_EQ(sideChain.levels.size(), 2u);
  EXPECT_EQ(sideChain.levels[0].second, 0.0);
  EXPECT_EQ(sideChain.levels[1].second, 0.0);

  // The meters' window stays within the processed channels.
  adapter->meterFirst = 5;
  adapter->InitProcessing();
  EXPECT_EQ(adapter->meterFirst, 0);
  EXPECT_EQ(adapter->meterShown, 2);

  // Released controls: nothing is fed any more.
  adapter->ReleaseEditorControls();
  input.levels.clear();
  adapter->PrepareForProcessing(in, 64);
  EXPECT_TRUE(input.levels.empty());
  SetPluginWindowSystem(nullptr);
}

}  // namespace
