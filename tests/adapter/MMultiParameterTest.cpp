// Multiparameters: the application of the value in every mode, the switch
// and trigger glides, bank sorting, reset, and the value search behind
// texts typed in the first target parameter's units.

#include "adapter/AdapterModelTestSupport.h"
#include "adapter/MMultiParameter.h"
#include "shapes/envelope/MEnvelope.h"
#include "support/AllocationCounter.h"
#include "support/MStringPrinting.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace {

using vellisant::test::TargetPlugin;
using vellisant::test::ToUtf8;
using Mode = MMultiParameter::Mode;

// The plugin is declared before the multiparameter, so it is destroyed later and the owner pointer
// never outlives it. Targets and modes are set directly on the fields, and writes are then counted
// on the plugin.
class MultiParameterTest : public ::testing::Test {
 protected:
  MultiParameterTest() { multi_.owner = &plugin_; }

  // Target at position `position` (added as needed), enabled, on parameter i.
  MMultiParameterParameter& Target(int32_t position, int32_t parameter) {
    while (multi_.GetTargetCount() <= position) multi_.AddTarget(new MMultiParameterParameter());
    MMultiParameterParameter& t = multi_.GetTarget(position);
    t.index = parameter;
    t.enabled = 1;
    return t;
  }
  // The mode is stored as a plain number, so a value outside the enum can be set as well.
  void SetMode(Mode mode) { multi_.mode = static_cast<uint32_t>(mode); }

  TargetPlugin plugin_{"A", "B", "C"};
  MMultiParameter multi_;
};

// The one target is disabled, so applying the value must leave the plugin untouched.
TEST_F(MultiParameterTest, NewMultiParameterHasOneDisabledTargetAndItsDefaults) {
  EXPECT_EQ(multi_.GetTargetCount(), 1);
  EXPECT_EQ(multi_.GetTarget(0).enabled, 0);
  EXPECT_EQ(multi_.valueRecord.asFloat.value.Load(), 0.5);
  EXPECT_EQ(multi_.switchTimeRecord.asFloat.maximum, 60.0);
  EXPECT_EQ(multi_.switchTimeRecord.scale, MPluginParameter::ScaleSquare);
  EXPECT_EQ(multi_.bankCount, 4);
  EXPECT_EQ(multi_.sampleRate, 0.0);
  multi_.ApplyValue(false);
  EXPECT_EQ(plugin_.AllWrites(), 0u);
}

// A state load resets the multiparameters while the host's thread converts
// values through the records' ranges: the ranges stay as declared, values
// go back to their defaults, and a changed declaration is restored.
TEST_F(MultiParameterTest, ResetLeavesDeclaredRangesForReadersAndRestoresChangedOnes) {
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  // The reader counts deviations in an atomic instead of asserting, and the main thread checks the
  // total after the join. It looks only at range and scale, which a reset must not even briefly
  // change.
  std::thread reader([&] {
    while (!done.load()) {
      const MPluginParameter& r = multi_.switchTimeRecord;
      if (r.asFloat.minimum != 0.0 || r.asFloat.maximum != 60.0 || r.scale != MPluginParameter::ScaleSquare)
        wrong.fetch_add(1);
    }
  });
  for (int i = 0; i < 200; ++i) {
    multi_.valueRecord.asFloat.value = 0.9;
    multi_.switchTimeRecord.asFloat.value = 7.0;
    multi_.Reset();
    EXPECT_DOUBLE_EQ(multi_.valueRecord.asFloat.value.Load(), 0.5);
    EXPECT_DOUBLE_EQ(multi_.switchTimeRecord.asFloat.value.Load(), 1.0);
  }
  // The flag has to be set before the join, since the reader loops until it sees it.
  done.store(true);
  reader.join();
  EXPECT_EQ(wrong.load(), 0);

  // Declarations are changed only now that the reader has ended, because both these writes and the
  // repair by the reset touch fields it was reading.
  multi_.valueRecord.asFloat.maximum = 2.0;
  multi_.switchTimeRecord.scale = MPluginParameter::ScaleLinear;
  multi_.Reset();
  EXPECT_DOUBLE_EQ(multi_.valueRecord.asFloat.maximum, 1.0);
  EXPECT_EQ(multi_.switchTimeRecord.scale, MPluginParameter::ScaleSquare);
  EXPECT_EQ(multi_.valueRecord.converterOwner, &multi_);
}

// With the value at 0.25, the first target gives 0.2 + 0.25 * 0.4 = 0.3. The second borrows that
// range but keeps its own invert, so 0.75 goes in and 0.5 comes out. The third passes 0.25 through
// the falling shape and gets 0.75.
TEST_F(MultiParameterTest, NormalModeMapsThroughShapeAndRangeAndUsesTheFirstRangeWhenAsked) {
  MMultiParameterParameter& first = Target(0, 0);
  first.rangeMode = 4;
  first.value.asFloat.value = 0.2;
  first.maxValue.asFloat.value = 0.6;
  MMultiParameterParameter& second = Target(1, 1);
  second.useFirstRange = 1;
  second.invert = 1;
  second.rangeMode = 2;  // ignored: the first target's mapping is used
  MMultiParameterParameter& third = Target(2, 2);
  third.shapeEnabled = 1;
  third.shape.ClearPoints();
  third.shape.AddEndPoints(1.0, 0.0);
  // The edited shape has to be handed to the computer, which is what carries it into the mapping.
  third.shapeComputer.SetEnvelope(third.shape);
  third.rangeMode = 1;
  // Range mode 1 covers the full range, so this 0.5 must not show in the result.
  third.value.asFloat.value = 0.5;

  multi_.valueRecord.asFloat.value = 0.25;
  multi_.ApplyValue(false);
  EXPECT_NEAR(plugin_.Value(0), 0.2 + 0.25 * 0.4, 1e-12);
  EXPECT_NEAR(plugin_.Value(1), 0.2 + 0.75 * 0.4, 1e-12);  // its own invert
  EXPECT_NEAR(plugin_.Value(2), 0.75, 1e-9);               // shape 1 - x, full range
}

// An index of -1 and a cleared enabled flag each exclude a target, which leaves one write in
// total.
TEST_F(MultiParameterTest, TargetsNotFoundOrDisabledAreNotWritten) {
  Target(0, 0);
  Target(1, -1);
  Target(2, 2).enabled = 0;
  multi_.ApplyValue(false);
  EXPECT_EQ(plugin_.Writes(0), 1u);
  EXPECT_EQ(plugin_.AllWrites(), 1u);
}

TEST_F(MultiParameterTest, NothingIsWrittenWhileLearningOrOnReentry) {
  Target(0, 0);
  multi_.learning = 1;
  multi_.ApplyValue(false);
  EXPECT_EQ(plugin_.AllWrites(), 0u);
  multi_.learning = 0;
  // A write that leads back into the same multiparameter returns at once.
  int reentries = 0;
  // The callback runs inside the plugin's write, while the outer application is still in progress.
  // Without the guard the inner call would write again and recurse without end.
  plugin_.blocks[0]->onSet = [&] {
    ++reentries;
    multi_.ApplyValue(false);
  };
  multi_.ApplyValue(false);
  EXPECT_EQ(reentries, 1);
  EXPECT_EQ(plugin_.Writes(0), 1u);
  // The guard must be cleared at the end; if it stayed set, every later application would return
  // at once.
  EXPECT_EQ(multi_.applying, 0);
}

// A state load resets the multiparameter on the host's thread while the
// audio thread applies its value: the learn flag and the mode are read
// without racing the reset (the sanitizer build checks), and the reset holds.
TEST_F(MultiParameterTest, AResetOnAnotherThreadRacesNoApplicationOfTheValue) {
  Target(0, 0);
  // The first reset already returns the mode to Normal, so the audio side may see the mode change
  // while it applies the value.
  SetMode(Mode::Switch);
  constexpr int kRounds = 2000;
  std::atomic<bool> done{false};
  std::thread loader([&] {
    for (int i = 0; i < kRounds; ++i) {
      multi_.Reset();
      // Setting the flag again gives the next reset something to clear, so each round really
      // writes it.
      multi_.learning = 1;
    }
    // The loop ends with the flag set, so one more reset is needed to make the checks after the
    // join hold.
    multi_.Reset();
    done = true;
  });
  while (!done.load()) multi_.ApplyValue(false);
  loader.join();
  EXPECT_EQ(multi_.learning, 0);
  EXPECT_EQ(multi_.mode, static_cast<uint32_t>(Mode::Normal));
}

// The value is scaled to a bank position by the bank count minus one. The first target blends the
// two neighbouring banks, while the second, with interpolation off, takes the nearer one.
TEST_F(MultiParameterTest, BanksModeInterpolatesOrTakesTheNearestBank) {
  SetMode(Mode::Banks);
  MMultiParameterParameter& smooth = Target(0, 0);
  MMultiParameterParameter& stepped = Target(1, 1);
  stepped.interpolate = 0;
  const float banks[4] = {0.1f, 0.2f, 0.6f, 0.9f};
  for (int b = 0; b < 4; ++b) smooth.banks[b] = stepped.banks[b] = banks[b];

  multi_.valueRecord.asFloat.value = 0.5;  // d = 1.5
  multi_.ApplyValue(false);
  EXPECT_NEAR(plugin_.Value(0), 0.5 * (0.2f + 0.6f), 1e-7);
  EXPECT_NEAR(plugin_.Value(1), 0.6f, 1e-7);  // a fraction of 0.5 goes up

  // The position is now exactly 3, the last of the four banks, and there is no bank above it to
  // blend with.
  multi_.valueRecord.asFloat.value = 1.0;
  multi_.ApplyValue(false);
  EXPECT_NEAR(plugin_.Value(0), 0.9f, 1e-7);
  EXPECT_NEAR(plugin_.Value(1), 0.9f, 1e-7);

  // With two banks the position is 0.3 * 1 = 0.3: blending between 0 and 1 gives 0.3, and the
  // nearest bank is the first.
  multi_.bankCount = 2;
  smooth.banks[0] = stepped.banks[0] = 0.0f;
  smooth.banks[1] = stepped.banks[1] = 1.0f;
  multi_.valueRecord.asFloat.value = 0.3;
  multi_.ApplyValue(false);
  EXPECT_NEAR(plugin_.Value(0), 0.3, 1e-7);
  EXPECT_NEAR(plugin_.Value(1), 0.0, 1e-7);
}

TEST_F(MultiParameterTest, HostileBankCountsAndValuesStayInsideTheBanks) {
  SetMode(Mode::Banks);
  MMultiParameterParameter& t = Target(0, 0);
  // Every bank holds 0.25, so whichever banks the limited position selects, the result must be
  // 0.25. Any other number means a read outside the array or a NaN that got through.
  for (float& b : t.banks) b = 0.25f;
  for (int32_t count : {-5, 0, 1, 33, 1000, std::numeric_limits<int32_t>::max()}) {
    // Beyond the normal range these include values above 1, below 0 and NaN, for which ordinary
    // comparisons are false and a simple limit may have no effect.
    for (double value : {0.0, 0.5, 1.0, 7.0, -3.0, std::nan("")}) {
      multi_.bankCount = count;
      multi_.valueRecord.asFloat.value = value;
      multi_.ApplyValue(false);
      EXPECT_NEAR(plugin_.Value(0), 0.25, 1e-7) << count << " " << value;
    }
  }
  SetMode(static_cast<Mode>(9));  // above Banks: behaves as Banks
  multi_.bankCount = 4;
  multi_.valueRecord.asFloat.value = 0.5;
  multi_.ApplyValue(false);
  EXPECT_NEAR(plugin_.Value(0), 0.25, 1e-7);
}

// Extra record k belongs to target k + 1, so index 0 serves the second target and index 2 the
// fourth. A record is copied only when it differs from the value remembered for it, which is why
// the direct edit to 0.9 survives the first call.
TEST_F(MultiParameterTest, ExtraRecordsReachTargetsTwoToFourOnlyWhenTheyChange) {
  Target(1, 1);
  Target(2, 2);
  MMultiParameterParameter& second = multi_.GetTarget(1);
  second.value.asFloat.value = 0.9;  // edited directly: stays until the record moves
  multi_.SyncTargetRanges();
  EXPECT_EQ(second.value.asFloat.value.Load(), 0.9);
  multi_.extraValue[0].asFloat.value = 0.3;
  // For a record flagged as modulated, the modulated value 0.4 is the one copied, not the stored
  // value.
  multi_.extraRange[1].flags.Set(MPluginParameter::FlagModulated);
  multi_.extraRange[1].asFloat.modulatedValue = 0.4;
  multi_.extraMaxValue[2].asFloat.value = 0.7;  // no fourth target: nothing to copy into
  multi_.SyncTargetRanges();
  EXPECT_EQ(second.value.asFloat.value.Load(), 0.3);
  EXPECT_EQ(multi_.GetTarget(2).range.asFloat.value.Load(), 0.4);
  // The remembered value stays at 0.5 although the record now holds 0.7, so the change isn't
  // marked as delivered while there is no target to take it.
  EXPECT_EQ(multi_.lastExtraMaxValue[2], 0.5);
}

// A push picks the direction from the position when at rest and reverses it when moving. It also
// sets the Value to the end being approached, so a later difference between Value and resting
// position can serve as a new push.
TEST_F(MultiParameterTest, SwitchGlidesBetweenTheEndsAndReversesOnAPush) {
  SetMode(Mode::Switch);
  Target(0, 0);
  multi_.sampleRate = 1000.0;
  multi_.switchTimeRecord.asFloat.value = 1.0;  // 1000 samples for a full glide
  multi_.switchPosition = 0.5;
  multi_.PushSwitch();
  EXPECT_EQ(multi_.direction, -1.0);  // 0.5 is not below 0.5
  EXPECT_EQ(multi_.valueRecord.asFloat.value.Load(), 0.0);
  multi_.PushSwitch();  // reverses while moving
  EXPECT_EQ(multi_.direction, 1.0);
  EXPECT_EQ(multi_.valueRecord.asFloat.value.Load(), 1.0);

  // 250 of 1000 samples move the position by 0.25, from 0.5 to 0.75.
  multi_.ProcessSwitch(250);
  EXPECT_NEAR(multi_.switchPosition, 0.75, 1e-12);
  EXPECT_NEAR(plugin_.Value(0), 0.75, 1e-12);
  // Another 500 samples would lead to 1.25, so the position stops at 1 and the movement ends.
  multi_.ProcessSwitch(500);
  EXPECT_EQ(multi_.switchPosition, 1.0);
  EXPECT_EQ(multi_.moving, 0);

  // Resting at 1 with the Value high: no push. A Value below 0.5 pushes
  // it back down.
  multi_.ProcessSwitch(100);
  EXPECT_EQ(multi_.moving, 0);
  multi_.valueRecord.asFloat.value = 0.2;
  // The push and the first part of the glide happen in the same call: 100 samples bring the
  // position from 1 down to 0.9.
  multi_.ProcessSwitch(100);
  EXPECT_EQ(multi_.moving, 1);
  EXPECT_NEAR(multi_.switchPosition, 0.9, 1e-12);
}

TEST_F(MultiParameterTest, TriggerRisesTurnsAndComesToRestAtZero) {
  SetMode(Mode::Trigger);
  Target(0, 0);
  multi_.sampleRate = 100.0;
  // At 100 samples per second a full glide lasts 100 samples, so the block sizes below read as
  // hundredths of the way.
  multi_.switchTimeRecord.asFloat.value = 1.0;
  multi_.valueRecord.asFloat.value = 1.0;
  multi_.ProcessSwitch(40);  // the high Value pushes
  // The push takes the Value back to 0; left high, it would start the trigger again once it came
  // to rest.
  EXPECT_EQ(multi_.valueRecord.asFloat.value.Load(), 0.0);
  EXPECT_NEAR(multi_.switchPosition, 0.4, 1e-12);
  multi_.PushSwitch();  // while rising: nothing changes but the Value
  EXPECT_EQ(multi_.direction, 1.0);
  // 0.4 + 0.8 passes the top. The position stops at 1 and only the direction turns; the excess of
  // 0.2 isn't carried into the fall, or the result would be 0.8.
  multi_.ProcessSwitch(80);
  EXPECT_EQ(multi_.switchPosition, 1.0);
  EXPECT_EQ(multi_.direction, -1.0);
  multi_.ProcessSwitch(60);
  EXPECT_NEAR(multi_.switchPosition, 0.4, 1e-12);
  // 0.4 - 0.6 falls below zero, so the position ends at exactly 0 and the movement stops.
  multi_.ProcessSwitch(60);
  EXPECT_EQ(multi_.switchPosition, 0.0);
  EXPECT_EQ(multi_.moving, 0);
  EXPECT_EQ(plugin_.Value(0), 0.0);
}

TEST_F(MultiParameterTest, ZeroSwitchTimeEndsTheGlideWithinOneBlock) {
  SetMode(Mode::Switch);
  Target(0, 0);
  multi_.sampleRate = 44100.0;
  // The glide is 0 samples long, so a step computed by plain division would not be finite. The
  // position must reach the end in the first block.
  multi_.switchTimeRecord.asFloat.value = 0.0;
  multi_.valueRecord.asFloat.value = 1.0;
  multi_.ProcessSwitch(64);
  EXPECT_EQ(multi_.switchPosition, 1.0);
  EXPECT_EQ(multi_.moving, 0);
  EXPECT_EQ(plugin_.Value(0), 1.0);
  EXPECT_TRUE(std::isfinite(plugin_.Value(0)));
}

TEST_F(MultiParameterTest, GlidesAndBankApplicationsAllocateNothing) {
  SetMode(Mode::Switch);
  // The three targets take different routes through the mapping: a shape, a range mode, and the
  // first target's range.
  Target(0, 0).shapeEnabled = 1;
  Target(1, 1).rangeMode = 4;
  Target(2, 2).useFirstRange = 1;
  // The plugin records its calls in vectors. Their space is reserved beforehand so that only
  // allocations by the multiparameter could be counted.
  for (auto& block : plugin_.blocks) block->setCalls.reserve(4096);
  multi_.sampleRate = 48000.0;
  multi_.switchTimeRecord.asFloat.value = 0.01;
  multi_.valueRecord.asFloat.value = 1.0;
  multi_.ProcessSwitch(64);  // warm-up
  {
    vellisant::test::AllocationCounter counter;
    for (int block = 0; block < 200; ++block) {
      // The Value is flipped every 50 blocks. A glide lasts 0.01 * 48000 = 480 samples, or 7.5
      // blocks of 64, and so is over well before the next flip.
      if (block % 50 == 0) multi_.valueRecord.asFloat.value = multi_.valueRecord.asFloat.value.Load() < 0.5 ? 1.0 : 0.0;
      multi_.ProcessSwitch(64);
    }
    SetMode(Mode::Banks);
    for (int k = 0; k <= 100; ++k) {
      multi_.valueRecord.asFloat.value = k * 0.01;
      multi_.ApplyValue(false);
    }
    EXPECT_EQ(counter.Allocations(), 0);
  }
  // Eight blocks for each of four glides and 101 bank values make about 133 writes; the bound
  // leaves some slack and shows that the loops did real work.
  EXPECT_GT(plugin_.Writes(0), 120u);  // four glides of eight blocks, then 101 bank values
}

// The banks of the chosen target are the sort key, and the same reordering is applied to every
// target. The keys 0.2, 0.9, 0.5 give the order 0, 2, 1, which turns 0.1, 0.2, 0.3 of the other
// target into 0.1, 0.3, 0.2.
TEST_F(MultiParameterTest, SortBanksMovesEveryTargetWithItsBanks) {
  SetMode(Mode::Banks);
  multi_.bankCount = 3;
  MMultiParameterParameter& chosen = Target(0, 0);
  MMultiParameterParameter& other = Target(1, 1);
  const float key[3] = {0.2f, 0.9f, 0.5f};
  const float along[3] = {0.1f, 0.2f, 0.3f};
  for (int b = 0; b < 3; ++b) {
    chosen.banks[b] = key[b];
    other.banks[b] = along[b];
  }
  other.banks[3] = 0.77f;
  multi_.SortBanks(0, false);
  EXPECT_EQ(chosen.banks[0], 0.2f);
  EXPECT_EQ(chosen.banks[1], 0.5f);
  EXPECT_EQ(chosen.banks[2], 0.9f);
  EXPECT_EQ(other.banks[0], 0.1f);
  EXPECT_EQ(other.banks[1], 0.3f);
  EXPECT_EQ(other.banks[2], 0.2f);
  EXPECT_EQ(other.banks[3], 0.77f);  // outside the bank count
  EXPECT_EQ(plugin_.Writes(0), 1u);  // applied afterwards
  // Now the second target is the key and the order is descending: 0.3, 0.2, 0.1. The bank that
  // held its 0.3 comes first, and with it the 0.5 of the first target.
  multi_.SortBanks(1, true);
  EXPECT_EQ(other.banks[0], 0.3f);
  EXPECT_EQ(chosen.banks[0], 0.5f);
  multi_.SortBanks(7, false);  // no such target
}

TEST_F(MultiParameterTest, ResetKeepsTheFirstTargetDisabledWithItsParameter) {
  MMultiParameterParameter& first = Target(0, 2);
  first.value.asFloat.value = 0.1;
  Target(1, 1);
  Target(2, 0);
  multi_.mode = 3;
  multi_.bankCount = 9;
  multi_.name = "Macro";
  multi_.switchPosition = 0.7;
  multi_.moving = 1;
  multi_.Reset();
  ASSERT_EQ(multi_.GetTargetCount(), 1);
  // The capacity shrinks along with the count, so the list keeps no spare slots after a reset.
  EXPECT_EQ(multi_.targets.GetCapacity(), 1);
  // The first target is the same object as before, so references to it stay valid across a reset.
  // Its parameter and range value are kept and only the enabled flag is cleared.
  EXPECT_EQ(&multi_.GetTarget(0), &first);
  EXPECT_EQ(first.enabled, 0);
  EXPECT_EQ(first.index, 2);
  EXPECT_EQ(first.value.asFloat.value.Load(), 0.1);
  EXPECT_EQ(multi_.mode, 0u);
  EXPECT_EQ(multi_.bankCount, 4);
  EXPECT_TRUE(multi_.name.IsEmpty());
  EXPECT_EQ(multi_.switchPosition, 0.0);
  EXPECT_EQ(multi_.moving, 0);
}

// --- value search --------------------------------------------------------------------

class ValueSearchTest : public MultiParameterTest {
 protected:
  // The mapping is f(x) = 0.2 + 0.5 x, so only targets between 0.2 and 0.7 can be reached by a
  // value in 0..1.
  ValueSearchTest() {
    MMultiParameterParameter& t = Target(0, 0);
    t.rangeMode = 2;  // up only
    t.value.asFloat.value = 0.2;
    t.range.asFloat.value = 0.5;
  }
  double Find(double y) { return MMultiParameter::FindValueForTarget(y, 0.0, 1.0, multi_, 1e-10); }
};

// The target's range is ignored in this mode; through it, 0.3 would have led to 0.2.
TEST_F(ValueSearchTest, BanksModeIsTheIdentity) {
  SetMode(Mode::Banks);
  EXPECT_NEAR(Find(0.3), 0.3, 1e-10);
}

// The search is told nothing about the direction. Inverting mirrors the mapping around x = 0.5, so
// 0.45 has the same solution both ways.
TEST_F(ValueSearchTest, RisingAndFallingMappingsAreBothFound) {
  EXPECT_NEAR(Find(0.45), 0.5, 1e-9);  // f(x) = 0.2 + 0.5 x
  multi_.GetTarget(0).invert = 1;      // f(x) = 0.2 + 0.5 (1 - x)
  EXPECT_NEAR(Find(0.45), 0.5, 1e-9);
}

// 0.1 lies below the reachable range and 0.9 above it, yet both return 1. A caller therefore has
// to map the result forward again to know whether the search succeeded.
TEST_F(ValueSearchTest, ValuesOutsideTheMappingEndAtTheUpperEnd) {
  EXPECT_EQ(Find(0.1), 1.0);
  EXPECT_EQ(Find(0.9), 1.0);
}

TEST_F(ValueSearchTest, AValueInsideAJumpEndsJustBelowTheJump) {
  // A flat stair that jumps from 0 to 1 at x = 1, mapped over 0..1.
  MMultiParameterParameter& t = multi_.GetTarget(0);
  t.rangeMode = 4;
  t.value.asFloat.value = 0.0;
  t.maxValue.asFloat.value = 1.0;
  t.shapeEnabled = 1;
  t.shape.ClearPoints();
  MEnvelope::Point p;
  p.Type = MEnvelope::kStairs;
  t.shape.AddPoint(p);
  p.x = 1.0;
  p.y = 1.0;
  t.shape.AddPoint(p);
  t.shapeComputer.SetEnvelope(t.shape);
  ASSERT_EQ(multi_.MapToFirstTarget(0.999), 0.0);
  ASSERT_EQ(multi_.MapToFirstTarget(1.0), 1.0);
  // No x maps to 0.5, so the search closes in on the jump. The result is exactly the largest
  // double below 1, not merely a value within the tolerance.
  EXPECT_EQ(Find(0.5), std::nextafter(1.0, 0.0));
}

TEST_F(ValueSearchTest, TypedTextInTheFirstParametersUnitsSetsTheValue) {
  multi_.valueMode = static_cast<uint32_t>(MMultiParameter::ValueMode::ByFirstParameter);
  MString out;
  // A text that isn't empty is parsed and written to the record: 45 stands for 0.45, and (0.45 -
  // 0.2) / 0.5 = 0.5. An empty text leaves the record alone and formats its current value into the
  // output.
  multi_.valueRecord.converter(out, multi_.valueRecord, MString("45"));  // 0.45 on the target
  EXPECT_NEAR(multi_.valueRecord.asFloat.value.Load(), 0.5, 1e-8);
  multi_.valueRecord.converter(out, multi_.valueRecord, MString());
  EXPECT_EQ(ToUtf8(out), "45.0 u");
  // A value the mapping cannot reach leaves the record alone.
  multi_.valueRecord.converter(out, multi_.valueRecord, MString("95"));
  // 95 stands for 0.95, above the upper limit of 0.7, so the earlier 0.5 must remain instead of
  // the search's end value of 1.
  EXPECT_NEAR(multi_.valueRecord.asFloat.value.Load(), 0.5, 1e-8);

  multi_.valueMode = 0;
  multi_.valueRecord.converter(out, multi_.valueRecord, MString());
  EXPECT_EQ(ToUtf8(out), "50.0%");
  SetMode(Mode::Banks);
  multi_.valueRecord.converter(out, multi_.valueRecord, MString());
  // Bank positions are shown counting from one: with four banks, 1 + 0.5 * 3 = 2.5.
  EXPECT_EQ(ToUtf8(out), "2.50");
}

}  // namespace
