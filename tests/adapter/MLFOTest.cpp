// Modulator states: preparation for a sample rate, switching off with the
// return of the targets' values, the target list store with value backups
// and the random choice of targets from a seeded generator; with them the
// controller records, the channel filter states and the protection choices.

#include "adapter/AdapterModelTestSupport.h"
#include "adapter/MController.h"
#include "adapter/MLFO.h"
#include "adapter/MModulationProtection.h"
#include "adapter/MModulatorChannelState.h"
#include "foundation/threads/MRandom.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

using vellisant::test::NextLcgState;
using vellisant::test::PreviousLcgState;
using vellisant::test::TargetPlugin;
using vellisant::test::ToUtf8;

// The destructor puts back the random state, which tests change through static calls on MRandom,
// so that no seed carries over into a later test. The plugin is declared before the modulator and
// so is destroyed after it, which keeps the owner pointer valid for the modulator's whole life.
class LFOTest : public ::testing::Test {
 protected:
  LFOTest() : lfo_(std::make_unique<MLFO>()) { lfo_->owner = &plugin_; }
  ~LFOTest() override { MRandom::SetState(savedState_); }

  // Adds default targets until the position exists. A new modulator already has one target, so
  // position 0 changes that one instead of adding another. The reference returned lets a test
  // alter one more field in the same statement.
  MLFOParameter& Target(int32_t position, int32_t parameter, double backup) {
    while (lfo_->GetTargetCount() <= position) lfo_->AddTarget(new MLFOParameter());
    MLFOParameter& t = lfo_->GetTarget(position);
    t.index = parameter;
    t.enabled = 1;
    t.valueBackup = backup;
    return t;
  }

  uint32_t savedState_ = MRandom::GetState();
  TargetPlugin plugin_{"Input gain", "Feedback", "Depth", "LFO 1 - Frequency", "Shape - Depth"};
  std::unique_ptr<MLFO> lfo_;
};

// A backup of -1 marks a target with no value to give back, and the position 1e50 lies far beyond
// the end of any real envelope. The two level coefficients add up to 1.
TEST_F(LFOTest, NewModulatorHasOneDisabledTargetAndStartStates) {
  ASSERT_EQ(lfo_->GetTargetCount(), 1);
  EXPECT_EQ(lfo_->GetTarget(0).enabled, 0);
  EXPECT_EQ(lfo_->GetTarget(0).valueBackup, -1.0);
  EXPECT_EQ(lfo_->enabledRecord.type, MPluginParameter::TypeBool);
  EXPECT_EQ(lfo_->envelope.playback.position, 1e50);
  EXPECT_EQ(lfo_->envelope.playback.gate, 0);
  EXPECT_DOUBLE_EQ(lfo_->envelope.levelFeedbackCoefficient, std::exp(-1.0 / 256.0));
  EXPECT_DOUBLE_EQ(lfo_->envelope.levelInputCoefficient, 1.0 - std::exp(-1.0 / 256.0));
  EXPECT_EQ(lfo_->pitch.autoTune.speed, 0.5);
  EXPECT_EQ(lfo_->pitch.autoTune.inputPitch, -1.0);
  for (uint8_t note : lfo_->pitch.autoTune.notes) EXPECT_EQ(note, 1);
  EXPECT_EQ(lfo_->sampleRate, 0.0);
}

TEST_F(LFOTest, PreparationResetsRunTimeStateAtEveryRate) {
  // The rate 44100 comes twice so that a preparation that skipped its work for an unchanged rate
  // would fail here.
  for (double rate : {44100.0, 44100.0, 96000.0}) {
    // The run-time fields are made dirty before each preparation; otherwise the checks below would
    // pass on the start values alone.
    lfo_->envelope.playback.gate = 1;
    lfo_->envelope.playback.position = 12.0;
    lfo_->envelope.level = 0.8;
    lfo_->randomizerPosition = 3.5;
    lfo_->PrepareProcessing(rate);
    EXPECT_EQ(lfo_->sampleRate, rate);
    EXPECT_EQ(lfo_->envelope.playback.gate, 0);
    EXPECT_EQ(lfo_->envelope.playback.position, 1e50);
    EXPECT_EQ(lfo_->envelope.playback.releasePosition, 1e50);
    EXPECT_EQ(lfo_->envelope.level, 0.0);
    EXPECT_EQ(lfo_->randomizerPosition, 0.0);
    EXPECT_EQ(lfo_->envelope.adsr.SampleRate, rate);
    EXPECT_EQ(lfo_->envelope.adsr.LockTarget, &plugin_.settingsLock);
    // The shape's own lock: its rebuilds never hold one the audio thread's
    // writes of other settings take.
    EXPECT_EQ(lfo_->shapeGenerator.LockTarget, &lfo_->shapeGenerator.GeneratorLock);
    EXPECT_EQ(lfo_->pitch.detector.sampleRate, rate);
    EXPECT_EQ(lfo_->inputFilter.GetSampleRate(), rate);
    EXPECT_EQ(lfo_->follower.settings.sampleRate, rate);
    // Glide 1 / ((1 - 0.5)^4 rate + 1), depth factor (1 - 0.5)^4 rate.
    EXPECT_DOUBLE_EQ(lfo_->pitch.autoTune.glideCoefficient, 1.0 / (0.0625 * rate + 1.0));
    // At 44100 the factor is 2756.25 and the glide above is 1 / 2757.25, both from the default
    // speed of 0.5.
    EXPECT_DOUBLE_EQ(lfo_->pitch.autoTune.depthFactor, 0.0625 * rate);
  }
  // Without owner as well.
  MLFO alone;
  // The envelope's lock is taken from the owner, so a preparation with no owner has to manage
  // without one. The shape's lock belongs to its generator and is the same in both cases.
  alone.PrepareProcessing(48000.0);
  EXPECT_EQ(alone.shapeGenerator.LockTarget, &alone.shapeGenerator.GeneratorLock);
}

// Each of the last three targets fails one condition: a backup of -1, an index of -1, or a cleared
// enabled flag. Only the first may be written.
TEST_F(LFOTest, RestoringAnEnabledModulatorWritesOnlyUsableBackups) {
  Target(0, 1, 0.3);
  Target(1, 2, -1.0);
  Target(2, -1, 0.6);  // parameter not found: no index to write to
  Target(3, 0, 0.9).enabled = 0;
  lfo_->enabledRecord.asBool.state = 1;
  lfo_->appliedEnabled = 1;
  lfo_->RestoreTargetValues();
  EXPECT_EQ(plugin_.Value(1), 0.3);
  // The count over all parameters shows that the other three targets wrote nothing, which a check
  // of parameter 1 alone would miss.
  EXPECT_EQ(plugin_.AllWrites(), 1u);
  EXPECT_EQ(lfo_->enabledRecord.asBool.state.Load(), 0);
  EXPECT_EQ(lfo_->appliedEnabled, 0);
  // The backup outlives the restoration, so the guard against a second write is the enabled record
  // and not a cleared backup.
  EXPECT_EQ(lfo_->GetTarget(0).valueBackup, 0.3);

  lfo_->appliedEnabled = 1;
  lfo_->RestoreTargetValues();  // already off: nothing written, flags cleared
  EXPECT_EQ(plugin_.AllWrites(), 1u);
  EXPECT_EQ(lfo_->appliedEnabled, 0);
}

TEST_F(LFOTest, TargetListRoundTripKeepsBackupsAndOrder) {
  Target(0, 1, 0.25);
  Target(1, 2, -1.0).rangeMode = 3;
  MXMLItem item("LFO1");
  // A first argument of 1 makes the context store into the item; the 0 used further down makes it
  // load from it.
  MXMLStoreContext save(1, &item);
  MLFO::StoreTargets(save, lfo_->targets, "Parameter", false, &plugin_);
  ASSERT_EQ(item.GetSubItemCount(), 2);
  // The targets were built with an index but without a name, so the names are entered by hand to
  // match parameters 1 and 2 of the plugin.
  item.GetSubItemAt(0)->SetAttribute("ParameterName", "Feedback");
  item.GetSubItemAt(1)->SetAttribute("ParameterName", "Depth");
  new MXMLItem(&item, "parameter");  // other case: not a target element

  MOwnedList<MLFOParameter, 2> loaded;
  // One entry is present before loading, so that appending (1 + 2 = 3) can be told apart from
  // replacing (2).
  loaded.Add(new MLFOParameter());
  MXMLStoreContext load(0, &item);
  MLFO::StoreTargets(load, loaded, "Parameter", false, &plugin_);
  ASSERT_EQ(loaded.GetCount(), 3);  // appended to what was there
  EXPECT_EQ(loaded[1]->index, 1);
  EXPECT_EQ(loaded[1]->valueBackup, 0.25);
  EXPECT_EQ(loaded[2]->index, 2);
  EXPECT_EQ(loaded[2]->valueBackup, -1.0);
  EXPECT_EQ(loaded[2]->rangeMode, 3u);
  MXMLStoreContext reload(0, &item);
  // With the fourth argument true the three entries are dropped first, which leaves the two from
  // the item.
  MLFO::StoreTargets(reload, loaded, "Parameter", true, &plugin_);
  EXPECT_EQ(loaded.GetCount(), 2);
}

// The state to set so that the draw of the target count (after the first
// target's pick) sees the byte b.
uint32_t SeedForCountByte(uint32_t b) { return PreviousLcgState(PreviousLcgState(b << 16)); }

// The final generator state reveals the number of draws: one for the first target, one for the
// count, and one for each further try. A byte below 16 gives no further try, 16 to 80 one, and 81
// upwards two, so byte 81 must advance the seed four times.
TEST_F(LFOTest, TheRandomByteDecidesHowManyTargetsAreTried) {
  struct Case {
    uint32_t byte;
    int32_t tried;  // targets after the first
  };
  for (const Case& c : {Case{15, 0}, Case{16, 1}, Case{80, 1}, Case{81, 2}, Case{255, 2}}) {
    const uint32_t seed = SeedForCountByte(c.byte);
    MRandom::SetState(seed);
    lfo_->GenerateRandomTargets(plugin_);
    uint32_t expected = seed;
    for (int32_t k = 0; k < 2 + c.tried; ++k) expected = NextLcgState(expected);
    EXPECT_EQ(MRandom::GetState(), expected) << "byte " << c.byte;
    // This is only an upper bound, because a try may land on a parameter already chosen and the
    // targets have to stay distinct.
    EXPECT_LE(lfo_->GetTargetCount(), 1 + c.tried);
  }
}

TEST_F(LFOTest, RandomTargetsAreDistinctEligibleAndEnabled) {
  // The loop covers 109 seeds, from 1 to 3997, on the same modulator. With only three eligible
  // parameters, a call that added to the previous list would soon repeat an index.
  for (uint32_t seed = 1; seed < 4000; seed += 37) {
    MRandom::SetState(seed);
    lfo_->GenerateRandomTargets(plugin_);
    ASSERT_GE(lfo_->GetTargetCount(), 1);
    std::set<int32_t> seen;
    for (MLFOParameter* t : lfo_->targets) {
      EXPECT_TRUE(seen.insert(t->index).second) << "seed " << seed;
      EXPECT_LE(t->index, 2);  // "LFO" and "Shape" parameters are never chosen
      EXPECT_GE(t->index, 0);
      EXPECT_EQ(t->enabled, 1);
      EXPECT_EQ(ToUtf8(t->name), ToUtf8(plugin_.GetParameterID(t->index)));
    }
  }
}

// Neither name is eligible, so there is nothing to pick. Index, name and backup must survive, yet
// the enabled flag is still set, so a caller can't read it as a sign that a parameter was found.
TEST_F(LFOTest, PickingWithoutEligibleParametersKeepsTheTargetButEnablesIt) {
  TargetPlugin none{"LFO 2 - Rate", "MultiParameter 1 - Value"};
  MLFOParameter& t = Target(0, 7, 0.4);
  t.name = "Old";
  t.enabled = 0;
  t.PickRandomTarget(none);
  EXPECT_EQ(t.index, 7);
  EXPECT_EQ(ToUtf8(t.name), "Old");
  EXPECT_EQ(t.valueBackup, 0.4);
  EXPECT_EQ(t.enabled, 1);
}

TEST_F(LFOTest, PickedTargetTakesTheParametersValueAsBackup) {
  plugin_.blocks[2]->values[0] = 0.625;
  // The loop has no upper bound and relies on some seed leading to parameter 2. A picker that
  // could never reach that parameter would hang the test instead of failing it.
  for (uint32_t seed = 1;; ++seed) {
    MRandom::SetState(seed);
    MLFOParameter t;
    t.PickRandomTarget(plugin_);
    if (t.index != 2) continue;
    EXPECT_EQ(t.valueBackup, 0.625);
    break;
  }
}

// --- controller records, channel states, protection --------------------------------------

TEST(ControllerRecords, NewRecordsHaveTheirDefaults) {
  MController controller;
  EXPECT_EQ(controller.controller, 1);
  EXPECT_EQ(controller.channel, 0);
  EXPECT_EQ(controller.index, 0);
  // The records hold their modes as plain unsigned numbers, hence the casts of the enum values.
  EXPECT_EQ(controller.rangeMode, static_cast<uint32_t>(MAdapterRangeMode::Interval));
  EXPECT_EQ(controller.enabledRecord.asBool.state.Load(), 0);
  EXPECT_EQ(controller.valueRecord.asFloat.value.Load(), 0.0);
  EXPECT_EQ(controller.maxValueRecord.asFloat.value.Load(), 1.0);
  EXPECT_EQ(controller.rangeRecord.asFloat.previousValue.Load(), 1.0);
  EXPECT_EQ(controller.invertRecord.type, MPluginParameter::TypeBool);
  EXPECT_EQ(controller.plugin, nullptr);

  MNoteController note;
  EXPECT_EQ(note.note, 48);
  EXPECT_EQ(note.channel, 0);
  EXPECT_EQ(note.mode, static_cast<uint32_t>(MNoteController::Mode::Logarithmic));
  EXPECT_EQ(ToUtf8(MEnumNames<MAdapterNoteControllerMode>::GetName(MNoteController::Mode::Logarithmic)), "Logarithmic");
  EXPECT_EQ(note.enabledRecord.asBool.state.Load(), 0);
  EXPECT_EQ(note.maxValueRecord.asFloat.defaultValue, 1.0);
}

TEST(ModulatorChannelState, UnusedAndTwiceReleasedRecordsAreHarmless) {
  auto states = std::make_unique<MModulatorChannelState[]>(MModulatorChannelState::kChannelSlots);
  MModulatorInputFilter::ChannelStates pointers = states[3].GetFilterStates();
  EXPECT_EQ(pointers.input, &states[3].inputStates[0]);
  // The pair pointer runs through the two-dimensional array as one flat sequence: with rows of
  // two, offset 3 is 1 * 2 + 1, the element [1][1].
  EXPECT_EQ(pointers.pair + 3, &states[3].statePairs[1][1]);
  states[3].Release();
  states[3].Release();
  EXPECT_EQ(states[3].bandStates[0].mixed.Get(), nullptr);
}

// A preparation releases every record; those whose states went out since
// the last release lose what the chain built in them, each time.
TEST(ModulatorChannelState, ARecordHandedOutIsReleasedAfterEachUse) {
  auto states = std::make_unique<MModulatorChannelState[]>(MModulatorChannelState::kChannelSlots);
  MAudioFilters::Filter<double> filter;
  filter.b0 = 1.0;
  // The second round shows that handing out the states marks the record as used again after a
  // release. If that happened only once, the second release would leave the built state in place.
  for (int round = 0; round < 2; ++round) {
    MModulatorInputFilter::ChannelStates pointers = states[1].GetFilterStates();
    // The cascade pointer leads into the record's own band states, so updating entry 2 builds the
    // mixed state of band 2.
    pointers.cascade[2].Update(filter);
    pointers.input[0].words[1] = 0.5;
    ASSERT_NE(states[1].bandStates[2].mixed.Get(), nullptr) << round;
    states[1].Release();
    EXPECT_EQ(states[1].bandStates[2].mixed.Get(), nullptr) << round;
    EXPECT_EQ(states[1].inputStates[0].words[1], 0.0) << round;
  }
}

TEST(ModulationProtection, ChoicesSetTheBlockSizeAndShowTheCurrentOne) {
  int32_t size = 256;
  EXPECT_EQ(FindModulationProtectionChoice(size), 1);
  SetProtectionBlockSize(size, 4);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(FindModulationProtectionChoice(size), 4);
  // An index outside the table leaves the size as it was, so the 1 set by choice 4 remains.
  SetProtectionBlockSize(size, -1);
  EXPECT_EQ(size, 1);
  const int32_t expected[] = {2048, 256, 32, 8, 1};
  for (int32_t i = 0; i < kModulationProtectionChoiceCount; ++i)
    EXPECT_EQ(kModulationProtectionChoices[i].maxLFOBlockSize, expected[i]);
  EXPECT_EQ(ToUtf8(GetModulationProtectionText(2)), "<p><b>High protection</b><p>High quality, higher CPU hit.");
  // The lookup needs an exact match: 100 lies between 32 and 256 but is rounded to neither.
  EXPECT_EQ(FindModulationProtectionChoice(100), -1);
}

}  // namespace
