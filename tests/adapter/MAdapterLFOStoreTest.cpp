// The modulator element in its full and settings-only forms, the
// modulator clipboard and the single-modulator preset.

#include "adapter/AdapterModelTestSupport.h"
#include "adapter/MAdapterLFO.h"
#include "foundation/MException.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using vellisant::test::TargetPlugin;
using vellisant::test::ToUtf8;

// Saves modulators to XML elements and reads them back, checking which settings, switches and
// targets each form carries. Save and Load both run the modulator's one Store method; the number
// given to the store context picks the direction and the flag picks the full or the settings-only
// form. Most round trips save from lfo_ and load into other_, so a value that arrives must have
// travelled through the element or the clipboard. Both modulators share one plugin with three
// parameters, which is where target names and indices are resolved. The remaining tests edit
// targets directly and watch what gets written to that plugin.
class LFOStoreTest : public ::testing::Test {
 protected:
  LFOStoreTest() {
    lfo_.owner = &plugin_;
    other_.owner = &plugin_;
    MClipboard::SetProvider(&clipboard_);
  }
  // The provider is set for the whole process while clipboard_ belongs to one test. This body runs
  // before the members are destroyed, so the pointer is cleared while it is still valid.
  ~LFOStoreTest() override { MClipboard::SetProvider(nullptr); }

  std::unique_ptr<MXMLItem> Save(MAdapterLFO& m, bool full) {
    auto item = std::make_unique<MXMLItem>(MString("LFO0"));
    // 1 stores into the item and 0, as in Load, reads from it. The context works on a raw pointer,
    // so the unique_ptr has to outlive it.
    MXMLStoreContext context(1, item.get());
    m.Store(context, full);
    return item;
  }
  void Load(MAdapterLFO& m, MXMLItem& item, bool full) {
    MXMLStoreContext context(0, &item);
    m.Store(context, full);
  }
  static MString Attribute(MXMLItem& item, const char* name) {
    return item.HasAttribute(name) ? item.GetAttribute() : MString("<none>");
  }

  // Declared before the modulators so that it is destroyed after them, since they hold a pointer
  // to it. Its parameters have the indices 0 to 2.
  TargetPlugin plugin_{"Depth", "Feedback", "Delay"};
  MMemoryClipboard clipboard_;
  MAdapterLFO lfo_;
  MAdapterLFO other_;
};

TEST_F(LFOStoreTest, NewModulatorSavesOnlyModeAndPresetIndexAsAttributes) {
  auto fullForm = Save(lfo_, true);
  MXMLItem& item = *fullForm;
  // An exact count, so any further default that started to be written, such as an "Enabled" of 0,
  // would fail here.
  ASSERT_EQ(item.GetAttributeCount(), 2);
  EXPECT_EQ(ToUtf8(Attribute(item, "Mode")), "Normal");
  EXPECT_TRUE(item.HasAttribute("CurrentPresetIndex"));
  for (const char* child :
       {"Parameter", "MIDIReset", "Envelope", "MIDIEnvelope", "AudioEnvelope", "Random", "Pitch", "Signal", "Sync"})
    EXPECT_TRUE(item.HasSubItem(child)) << child;
  // Enumerations are always written, defaults otherwise left out.
  MXMLItem& envelope = *item.GetOrAddSubItem("Envelope");
  EXPECT_TRUE(envelope.HasAttribute("FollowerMode"));
  EXPECT_TRUE(envelope.HasSubItem("Advanced"));
  for (const char* key : {"LFOModulation", "LevelMin", "LevelMax", "BandPassQ", "PhaseShift"})
    EXPECT_FALSE(envelope.HasAttribute(key)) << key;
  EXPECT_EQ(ToUtf8(Attribute(*item.GetOrAddSubItem("AudioEnvelope"), "Threshold")), "Audio");
  EXPECT_FALSE(item.GetOrAddSubItem("Pitch")->HasAttribute("Accuracy"));
  // The settings-only form has neither "Enabled" nor targets.
  lfo_.enabledRecord.asBool.state = 1;
  auto settingsForm = Save(lfo_, false);
  MXMLItem& settings = *settingsForm;
  EXPECT_FALSE(settings.HasAttribute("Enabled"));
  EXPECT_FALSE(settings.HasSubItem("Parameter"));
}

TEST_F(LFOStoreTest, ElementRoundTripsSettingsModesAndTargets) {
  lfo_.enabledRecord.asBool.state = 1;
  lfo_.frequency.asFloat.value = 0.37;
  lfo_.hiSpeed = 1;
  lfo_.phaseSyncGroup = 3;
  lfo_.mode = MAdapterLFO::ModePitch;
  lfo_.automationW = 1;
  lfo_.followerMode = MAdapterLFO::FollowerSquared;
  lfo_.followerLevelMin.asFloat.value = -33.5;
  lfo_.envelopeTrigger = MAdapterLFO::TriggerMIDI;
  lfo_.randomizer.speed.asFloat.value = -2.0;
  lfo_.randomizerProject = 1;
  lfo_.pitch.shift.semitones.asInteger.value = -7;
  lfo_.autoTuneEnable = 1;
  lfo_.presets.SetCurrentPreset(5);
  // A new modulator already has one target. It is filled in place, and AddTarget then brings the
  // count to the 2 expected after loading.
  lfo_.GetTarget(0).index = 1;
  lfo_.GetTarget(0).name = plugin_.GetParameterID(1);
  lfo_.GetTarget(0).enabled = 1;
  auto* second = new MLFOParameter();
  second->index = 2;
  second->name = plugin_.GetParameterID(2);
  second->valueBackup = 0.25;
  // The modulator takes over the allocated record; the test doesn't delete it.
  lfo_.AddTarget(second);

  auto saved = Save(lfo_, true);
  Load(other_, *saved, true);
  EXPECT_EQ(other_.enabledRecord.asBool.state.Load(), 1);
  // The test never sets this field on either modulator: loading brings it in line with the stored
  // switch.
  EXPECT_EQ(other_.appliedEnabled, 1);
  EXPECT_DOUBLE_EQ(other_.frequency.asFloat.value.Load(), 0.37);
  EXPECT_EQ(other_.hiSpeed, 1);
  EXPECT_EQ(other_.phaseSyncGroup, 3);
  EXPECT_EQ(other_.mode, uint32_t(MAdapterLFO::ModePitch));
  EXPECT_EQ(other_.automationW, 1);
  EXPECT_EQ(other_.followerMode, uint32_t(MAdapterLFO::FollowerSquared));
  EXPECT_DOUBLE_EQ(other_.followerLevelMin.asFloat.value.Load(), -33.5);
  EXPECT_EQ(other_.envelopeTrigger, uint32_t(MAdapterLFO::TriggerMIDI));
  EXPECT_DOUBLE_EQ(other_.randomizer.speed.asFloat.value.Load(), -2.0);
  EXPECT_EQ(other_.randomizerProject, 1);
  EXPECT_EQ(other_.pitch.shift.semitones.asInteger.value.Load(), -7);
  EXPECT_EQ(other_.autoTuneEnable, 1);
  EXPECT_EQ(other_.presets.GetCurrentPreset(), 5);
  ASSERT_EQ(other_.GetTargetCount(), 2);
  EXPECT_EQ(other_.GetTarget(0).index, 1);
  EXPECT_EQ(other_.GetTarget(1).index, 2);
  EXPECT_DOUBLE_EQ(other_.GetTarget(1).valueBackup, 0.25);
}

TEST_F(LFOStoreTest, LoadingKeepsTheFirstTargetRecordAndReadsNamesIgnoringCase) {
  MXMLItem item(MString("LFO0"));
  item.SetAttribute("Mode", "pitch");
  item.SetAttribute("Enabled", "1");
  for (int32_t i = 0; i < 3; ++i) {
    // Constructing an item with a parent attaches it there, so the three children belong to the
    // element and go with it.
    auto* p = new MXMLItem(&item, MString("Parameter"));
    p->SetAttribute("ParameterName", plugin_.GetParameterID(i));
    p->SetAttribute("ParameterEnabled", "1");
  }
  item.GetOrAddSubItem("Random")->SetAttribute("Project", "0");
  item.GetOrAddSubItem("AudioEnvelope")->SetAttribute("Threshold", "midi");
  lfo_.learning = 1;
  // Taken before the load and compared by address afterwards: record 0 is refilled, not replaced,
  // so a reference to it outlasts a load.
  MLFOParameter* first = &lfo_.GetTarget(0);
  Load(lfo_, item, true);
  EXPECT_EQ(lfo_.mode, uint32_t(MAdapterLFO::ModePitch));
  EXPECT_EQ(lfo_.randomizerProject, 0);
  EXPECT_EQ(lfo_.followerProject, 1);  // missing: on
  EXPECT_EQ(lfo_.envelopeTrigger, uint32_t(MAdapterLFO::TriggerMIDI));
  EXPECT_EQ(lfo_.learning, 0);
  ASSERT_EQ(lfo_.GetTargetCount(), 3);
  EXPECT_EQ(&lfo_.GetTarget(0), first);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(lfo_.GetTarget(i).index, i);

  MXMLItem unknown(MString("LFO0"));
  // An unknown name falls back to Normal; it doesn't leave the Pitch set by the load before.
  unknown.SetAttribute("Mode", "Sideways");
  Load(lfo_, unknown, false);
  EXPECT_EQ(lfo_.mode, uint32_t(MAdapterLFO::ModeNormal));
  EXPECT_EQ(lfo_.GetTargetCount(), 3);  // the settings-only form leaves the targets
}

TEST_F(LFOStoreTest, OlderElementsCarryTheFollowerSwitchAndASingleTarget) {
  MXMLItem item(MString("LFO0"));
  // There is no "Mode" here, so the follower's own switch decides the mode. The target's
  // attributes sit on the element itself instead of in a "Parameter" child, and must still give
  // exactly one target.
  item.GetOrAddSubItem("Envelope")->SetAttribute("Enabled", "1");
  item.SetAttribute("ParameterName", plugin_.GetParameterID(2));
  item.SetAttribute("ParameterEnabled", "1");
  Load(lfo_, item, true);
  EXPECT_EQ(lfo_.mode, uint32_t(MAdapterLFO::ModeEnvelope));
  ASSERT_EQ(lfo_.GetTargetCount(), 1);
  EXPECT_EQ(lfo_.GetTarget(0).index, 2);
}

TEST_F(LFOStoreTest, ClipboardCopiesTheFullModulator) {
  lfo_.mode = MAdapterLFO::ModeRandom;
  lfo_.enabledRecord.asBool.state = 1;
  lfo_.GetTarget(0).index = 1;
  lfo_.GetTarget(0).name = plugin_.GetParameterID(1);
  lfo_.CopyToClipboard();
  // The switch and the target arrive along with the mode, which the settings-only form would not
  // have carried.
  other_.PasteFromClipboard();
  EXPECT_EQ(other_.mode, uint32_t(MAdapterLFO::ModeRandom));
  EXPECT_EQ(other_.enabledRecord.asBool.state.Load(), 1);
  EXPECT_EQ(other_.GetTarget(0).index, 1);
}

// Another process knows the format only by its name: the block lies under
// the format the clipboard registered for "QuorvaneModulator".
TEST_F(LFOStoreTest, TheCopyLiesUnderTheFormatRegisteredByName) {
  lfo_.mode = MAdapterLFO::ModeRandom;
  lfo_.CopyToClipboard();
  MXMLItem pasted(MString("Modulator"));
  // Registering the name again has to give the number that the copy used, otherwise nothing would
  // be found.
  pasted.LoadFromClipboard(clipboard_.RegisterFormat(MString("QuorvaneModulator")));
  EXPECT_EQ(ToUtf8(pasted.name), "Modulator");
  EXPECT_EQ(ToUtf8(pasted.GetAttributeOrDefault(MString("Mode"), MString())), "Random");
}

TEST_F(LFOStoreTest, PastingWithoutModulatorOnTheClipboardChangesNothing) {
  other_.mode = MAdapterLFO::ModePitch;
  // GoogleTest builds a new fixture for each test, so this clipboard starts empty. The exception
  // has to come before any field is changed.
  EXPECT_THROW(other_.PasteFromClipboard(), MException);
  EXPECT_EQ(other_.mode, uint32_t(MAdapterLFO::ModePitch));
}

TEST_F(LFOStoreTest, PresetLoadKeepsEnabledAndTargets) {
  lfo_.mode = MAdapterLFO::ModeEnvelope;
  lfo_.frequency.asFloat.value = 0.8;
  // The preset is the settings-only form. The switch and target set on other_ below differ from
  // those of lfo_, so a load that touched them would show.
  auto saved = Save(lfo_, false);
  MXMLItem& preset = *saved;
  other_.enabledRecord.asBool.state = 1;
  other_.GetTarget(0).index = 2;
  EXPECT_TRUE(other_.LoadPreset(preset));
  EXPECT_EQ(other_.mode, uint32_t(MAdapterLFO::ModeEnvelope));
  EXPECT_DOUBLE_EQ(other_.frequency.asFloat.value.Load(), 0.8);
  EXPECT_EQ(other_.enabledRecord.asBool.state.Load(), 1);
  EXPECT_EQ(other_.GetTarget(0).index, 2);
}

TEST_F(LFOStoreTest, TargetEditsRestoreTheOldParameterOnlyWithASavedValue) {
  lfo_.enabledRecord.asBool.state = 1;
  lfo_.GetTarget(0).index = 0;
  // A negative backup means that no value was saved. Parameter values lie in 0 to 1, so -1.0 can't
  // be mistaken for one.
  lfo_.GetTarget(0).valueBackup = -1.0;
  plugin_.SetParameter(2, 0.7, true);
  // Counting writes also catches one that happens to put back the value already there.
  const size_t writes = plugin_.AllWrites();
  EXPECT_FALSE(lfo_.ChangeTarget(0, -1));  // cancelled
  EXPECT_EQ(lfo_.GetTarget(0).index, 0);
  EXPECT_TRUE(lfo_.ChangeTarget(0, 2));
  EXPECT_EQ(plugin_.AllWrites(), writes);  // no saved value: parameter 0 untouched
  EXPECT_EQ(lfo_.GetTarget(0).index, 2);
  EXPECT_DOUBLE_EQ(lfo_.GetTarget(0).valueBackup, 0.7);
  EXPECT_EQ(lfo_.enabledRecord.asBool.state.Load(), 1);
  // Moves the parameter away from its backup of 0.7, so that the 0.7 read after the next change
  // can only come from the restore.
  plugin_.SetParameter(2, 0.2, true);
  EXPECT_TRUE(lfo_.ChangeTarget(0, 1));
  EXPECT_DOUBLE_EQ(plugin_.Value(2), 0.7);  // the old parameter got its saved value
  // Returns the position of the new target, or the position passed in when nothing was added, as
  // with the cancelled choice of -1 here.
  EXPECT_EQ(lfo_.AddTargetAfter(0, -1), 0);
  EXPECT_EQ(lfo_.GetTargetCount(), 1);
  EXPECT_EQ(lfo_.AddTargetAfter(0, 2), 1);
  ASSERT_EQ(lfo_.GetTargetCount(), 2);
  EXPECT_EQ(lfo_.GetTarget(1).index, 2);
  EXPECT_EQ(ToUtf8(lfo_.GetTarget(1).name), ToUtf8(plugin_.GetParameterID(2)));
}

// No more targets are added than a load keeps.
TEST_F(LFOStoreTest, AddingATargetStopsAtTheMostALoadKeeps) {
  while (lfo_.GetTargetCount() < MAdapterLFO::kMaxTargets) lfo_.AddTarget(new MLFOParameter());
  // With the list full, a valid parameter is treated like a cancelled choice: the 5 passed in
  // comes back and the count stays.
  EXPECT_EQ(lfo_.AddTargetAfter(5, 2), 5);
  EXPECT_EQ(lfo_.GetTargetCount(), MAdapterLFO::kMaxTargets);
}

}  // namespace
