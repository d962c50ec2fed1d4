/*
 * Exercises one parameter record at a time: defaults, initialisers, copying, clamping, value
 * assignment and randomisation. The randomisation tests give the global MRandom and a local
 * LcgModel the same seed, then compute each expected value from the model's draws, taken in the
 * same order as the record's. Comparing MRandom::GetState() with the model's state afterwards
 * checks how many steps the calls took. An extra or missing draw on either side therefore upsets
 * the expectations that follow it in that test.
 */
#include "PluginTestSupport.h"
#include "plugin/MPluginParameter.h"
#include "support/MStringPrinting.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using vellisant::test::CountedObject;
using vellisant::test::LcgModel;
using vellisant::test::RoundHalfUp;
using P = MPluginParameter;

// The enumeration tests pass the count 3 beside this array, so a change of its length has to be
// carried into those calls and into the last index they expect, 2.
const char* const kModeNames[] = {"Default", "Tape", "Tape 2"};

TEST(MPluginParameterTest, ANewRecordIsEmptyWithTheSixDefaultFlags) {
  P record;
  EXPECT_EQ(record.type, P::TypeNone);
  // Bare bits pin the stored word itself: 1 + 32 + 64 + 256 + 1024 + 262144 = 263521.
  const uint32_t expected = (1u << 0) | (1u << 5) | (1u << 6) | (1u << 8) | (1u << 10) | (1u << 18);
  EXPECT_EQ(record.flags.Load(), expected);
  // A new record counts as the owner before it has an attachment, so one assigned later is deleted
  // with it and needs no further step.
  EXPECT_EQ(record.ownsAttachment, 1);
  EXPECT_TRUE(record.name.IsEmpty());
  EXPECT_TRUE(record.key.IsEmpty());
  EXPECT_TRUE(record.help.IsEmpty());
  EXPECT_TRUE(record.format.IsEmpty());
  EXPECT_TRUE(record.text.IsEmpty());
  EXPECT_EQ(record.asFloat.value.Load(), 0.0);
  EXPECT_EQ(record.converter, nullptr);
  EXPECT_EQ(record.attachment, nullptr);
}

TEST(MPluginParameterTest, FullNameJoinsPrefixAndSuffixWithADash) {
  // The separator appears when both halves are present. With one half empty the other stands
  // alone, and two empty halves give an empty name.
  struct Case {
    const char* prefix;
    const char* suffix;
    const char* expected;
  } cases[] = {{"P", "", "P"}, {"P", "S", "P - S"}, {"", "S", "S"}, {"", "", ""}};
  for (const Case& c : cases) {
    P record;
    record.namePrefix = c.prefix;
    record.nameSuffix = c.suffix;
    EXPECT_EQ(record.GetFullName(), MString(c.expected)) << c.prefix << "|" << c.suffix;
    MPluginSpecialParameter special;
    special.namePrefix = c.prefix;
    special.nameSuffix = c.suffix;
    EXPECT_EQ(special.GetFullName(), MString(c.expected));
  }
}

TEST(MPluginParameterTest, InitialisersSetTheirFieldsAndLeaveTheFlags) {
  P f;
  // The flag is set in a new record, so it is cleared first: an initialiser that reset the flags
  // would bring it back and fail the last check of this block.
  f.flags.Clear(P::FlagRandomizable);
  f.InitFloat("Depth", "Depth", "<name>Depth</name>", -2.0, 2.0, 1.0, "{0}", nullptr);
  EXPECT_EQ(f.type, P::TypeFloat);
  EXPECT_EQ(f.asFloat.minimum, -2.0);
  EXPECT_EQ(f.asFloat.maximum, 2.0);
  EXPECT_EQ(f.asFloat.defaultValue, 1.0);
  EXPECT_EQ(f.asFloat.value.Load(), 1.0);
  EXPECT_EQ(f.asFloat.previousValue.Load(), 1.0);
  EXPECT_EQ(f.format, MString("{0}"));
  EXPECT_FALSE(f.HasFlag(P::FlagRandomizable));

  P e;
  // Both fields are set beforehand to show which one InitEnum resets: showAsSelector returns to 0,
  // while loadedByName survives.
  e.asEnum.loadedByName = 1;
  e.asEnum.showAsSelector = 1;
  e.InitEnum("Mode", "Mode", "", kModeNames, 3, 1, nullptr);
  EXPECT_EQ(e.type, P::TypeEnum);
  EXPECT_EQ(e.asEnum.count, 3);
  EXPECT_EQ(e.asEnum.index.Load(), 1);
  EXPECT_EQ(e.asEnum.showAsSelector, 0);
  EXPECT_EQ(e.asEnum.loadedByName, 1);
  EXPECT_EQ(e.GetEnumName(2), MString("Tape 2"));
  // Index 3 is one past the last name and gives an empty text instead of a read beyond the array.
  EXPECT_TRUE(e.GetEnumName(3).IsEmpty());

  int deletions = 0;
  std::atomic<bool> on{true};
  P g;
  g.attachment = new CountedObject(&deletions);
  g.InitGroup("Synchronization", "", true, "sync", &on);
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(g.attachment, nullptr);
  EXPECT_EQ(g.type, P::TypeGroup);
  EXPECT_EQ(g.asGroup.defaultState, 1);
  EXPECT_EQ(g.asGroup.groupSwitch, &on);
  // The comparison is with the whole mask, since a plain non-zero test would pass with part of its
  // bits set.
  EXPECT_EQ(g.flags.Load() & P::kBesidePreviousFlags, P::kBesidePreviousFlags);
  EXPECT_EQ(g.modeColumns[0], 1);
  EXPECT_EQ(g.modeColumns[1], 2);
  EXPECT_EQ(g.modeColumns[2], 2);
  // Initialising the same record again without the option takes the bits off, so for these flags
  // InitGroup writes both states.
  g.InitGroup("Main", "", false, "", nullptr);
  EXPECT_EQ(g.flags.Load() & P::kBesidePreviousFlags, 0u);
  EXPECT_EQ(g.asGroup.defaultState, 0);
}

TEST(MPluginParameterTest, ACopySharesTextsAndOnlyTheOriginalDeletesTheAttachment) {
  int deletions = 0;
  {
    P original;
    original.InitFloat("Rate", "rate", "", 0.0, 1.0, 0.5, "", nullptr);
    original.converterOwner = &deletions;
    original.pointers.Add(&deletions);
    original.attachment = new CountedObject(&deletions);
    {
      P copy(original);
      // Equal text pointers show that the buffer is shared; equal contents alone would not.
      EXPECT_EQ(copy.name.GetText(), original.name.GetText());
      EXPECT_EQ(copy.asFloat.value.Load(), 0.5);
      EXPECT_EQ(copy.converterOwner, &deletions);
      EXPECT_EQ(copy.pointers.GetCount(), 1);
      EXPECT_EQ(copy.attachment, original.attachment);
      EXPECT_EQ(copy.ownsAttachment, 0);
    }
    // The copy is gone by now. Had it owned the attachment, the count would be 1 here and the
    // original would hold a dangling pointer.
    EXPECT_EQ(deletions, 0);
  }
  EXPECT_EQ(deletions, 1);
}

TEST(MPluginParameterTest, ClampValueLimitsByType) {
  P f;
  f.InitFloat("", "", "", 0.0, 1.0, 0.0, "", nullptr);
  // NaN is expected to become the minimum and infinity the maximum. NaN compares false with every
  // number, so two plain tests against the limits would let it through.
  struct FloatCase {
    double in, out;
  } floats[] = {{1.5, 1.0}, {-0.5, 0.0}, {0.25, 0.25}, {std::nan(""), 0.0}, {INFINITY, 1.0}};
  for (const FloatCase& c : floats) {
    f.asFloat.value = c.in;
    f.ClampValue();
    EXPECT_EQ(f.asFloat.value.Load(), c.out) << c.in;
  }
  // The value in force is limited alike, the modulated one while modulated,
  // and nothing is stored.
  f.flags.Set(P::FlagModulated);
  f.asFloat.value = 0.5;
  for (const FloatCase& c : floats) {
    f.asFloat.modulatedValue = c.in;
    EXPECT_EQ(f.GetEffectiveFloatInRange(), c.out) << c.in;
  }
  EXPECT_EQ(f.asFloat.value.Load(), 0.5);
  f.flags.Clear(P::FlagModulated);
  f.asFloat.minimum = 3.0;  // inverted range: the minimum
  // 2.0 violates both limits, being below the minimum 3.0 and above the maximum 1.0. The result
  // 3.0 shows that the minimum has the last word.
  f.asFloat.value = 2.0;
  f.ClampValue();
  EXPECT_EQ(f.asFloat.value.Load(), 3.0);

  P e;
  e.InitEnum("", "", "", kModeNames, 3, 0, nullptr);
  e.asEnum.index = -3;
  e.ClampValue();
  EXPECT_EQ(e.asEnum.index.Load(), 0);
  e.asEnum.index = 7;
  e.ClampValue();
  EXPECT_EQ(e.asEnum.index.Load(), 2);

  P i;
  i.type = P::TypeInteger;
  i.asInteger.minimum = -5;
  i.asInteger.maximum = 5;
  i.asInteger.value = 9;
  i.ClampValue();
  EXPECT_EQ(i.asInteger.value.Load(), 5);
}

TEST(MPluginParameterTest, AssignValueCopiesTheValueButNotRangeFlagsOrHelp) {
  P source;
  source.InitFloat("Depth", "Depth", "help", -2.0, 2.0, 1.0, "", nullptr);
  source.asFloat.value = 1.75;
  source.flags.Set(P::FlagHidden);
  P target;
  target.InitFloat("Other", "Other", "other help", 0.0, 1.0, 0.0, "", nullptr);
  target.AssignValue(source);
  EXPECT_EQ(target.name, MString("Depth"));
  EXPECT_EQ(target.key, MString("Depth"));
  // 1.75 is stored although the target's maximum is 1.0: assignment does not clamp, so the value
  // stays out of range until ClampValue runs.
  EXPECT_EQ(target.asFloat.value.Load(), 1.75);
  EXPECT_EQ(target.asFloat.maximum, 1.0);
  EXPECT_EQ(target.help, MString("other help"));
  EXPECT_FALSE(target.HasFlag(P::FlagHidden));

  std::atomic<bool> a{true};
  std::atomic<bool> b{false};
  P groupA;
  groupA.InitGroup("A", "", false, "", &a);
  P groupB;
  groupB.InitGroup("B", "", false, "", &b);
  P noSwitch;
  noSwitch.InitGroup("C", "", false, "", nullptr);
  noSwitch.AssignValue(groupA);  // a record without a switch has nothing to change
  EXPECT_EQ(noSwitch.asGroup.groupSwitch, nullptr);
  // A group's value lives behind its switch pointer. The assignment writes a's state through B's
  // own pointer; taking over the pointer instead would leave b false.
  groupB.AssignValue(groupA);
  EXPECT_TRUE(b.load());
}

// --- randomisation --------------------------------------------------------------

class MPluginParameterRandomizeTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kSeed = 0x1234ABCDu;
  void SetUp() override {
    // The generator's state is shared by the whole process, so it is put back in TearDown to keep
    // these seeds out of other tests.
    saved_ = MRandom::GetState();
    MRandom::SetState(kSeed);
    model.state = kSeed;
  }
  void TearDown() override { MRandom::SetState(saved_); }

  // Maps a position from 0 to 1 onto the same interval: 0.5 becomes 0.5, 0.25 or 0.0625 for scale
  // 0, 1 or 2.
  static double Law(int32_t scale, double t) { return scale == 1 ? t * t : scale == 2 ? t * t * t * t : t; }

  LcgModel model{0};

 private:
  uint32_t saved_ = 0;
};

TEST_F(MPluginParameterRandomizeTest, AFullFloatDrawFollowsTheScaleLaw) {
  for (int32_t scale : {0, 1, 2}) {
    for (bool whole : {false, true}) {
      P record;
      record.InitFloat("Range", "Range", "", 20.0, 20000.0, 1000.0, "", nullptr);
      record.scale = scale;
      record.flags.Assign(P::FlagWholeNumbers, whole);
      record.Randomize(1.0, false);
      // With a draw of 0.5 and scale 2 this is 20 + 19980 * 0.0625 = 1268.75, or 1269 in whole
      // numbers. The seed is not renewed between turns, so the six combinations use six successive
      // draws.
      double expected = 20.0 + 19980.0 * Law(scale, model.Unit());
      if (whole) expected = RoundHalfUp(expected);
      EXPECT_DOUBLE_EQ(record.asFloat.value.Load(), expected) << scale << whole;
      EXPECT_EQ(record.asFloat.previousValue.Load(), record.asFloat.value.Load());
      EXPECT_EQ(MRandom::GetState(), model.state);
    }
  }
}

TEST_F(MPluginParameterRandomizeTest, APartialFloatDrawMovesThroughTheInverseLaw) {
  for (int32_t scale : {0, 1, 2}) {
    P record;
    record.InitFloat("Range", "Range", "", 20.0, 20000.0, 1000.0, "", nullptr);
    record.scale = scale;
    record.Randomize(0.3, false);
    // The draw shifts the position, not the value, so the law is inverted first: 980 / 19980 is
    // about 0.049, its square root 0.221 and its fourth root 0.471.
    double t = (1000.0 - 20.0) / 19980.0;
    t = scale == 1 ? std::sqrt(t) : scale == 2 ? std::pow(t, 0.25) : t;
    t += 2.0 * 0.3 * model.Unit() - 0.3;
    // The limit has to come before the law, because a negative position would turn positive again
    // when squared.
    t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
    EXPECT_NEAR(record.asFloat.value.Load(), 20.0 + 19980.0 * Law(scale, t), 1e-9) << scale;
  }
}

TEST_F(MPluginParameterRandomizeTest, IntegersAndEnumerationsRoundTheirDraws) {
  P full;
  full.type = P::TypeInteger;
  full.asInteger.minimum = -3;
  full.asInteger.maximum = 12;
  full.Randomize(1.0, false);
  EXPECT_EQ(full.asInteger.value.Load(), RoundHalfUp(model.Unit() * 15.0 - 3.0));

  // d = 1: the offset round(2r - 1) is -1, 0 or 1.
  for (int n = 0; n < 20; ++n) {
    // A fresh record each turn keeps the start at 5; otherwise the offsets would add up.
    P partial;
    partial.type = P::TypeInteger;
    partial.asInteger.maximum = 10;
    partial.asInteger.value = 5;
    partial.Randomize(0.1, false);
    const double expected = 5.0 + RoundHalfUp(2.0 * model.Unit() - 1.0);
    EXPECT_EQ(partial.asInteger.value.Load(), expected);
    EXPECT_LE(std::abs(partial.asInteger.value.Load() - 5), 1);
  }

  P e;
  e.InitEnum("", "", "", kModeNames, 3, 0, nullptr);
  e.Randomize(1.0, false);
  // The draw is truncated, not rounded, which gives each name an equal third: 0.9 * 3 = 2.7
  // selects index 2.
  EXPECT_EQ(e.asEnum.index.Load(), static_cast<int32_t>(model.Unit() * 3.0));
  e.asEnum.index = 1;
  e.Randomize(0.4, false);
  // The reach is 0.4 times the count of names, 3 * 0.4 = 1.2, not times the last index.
  double v = 1.0 + RoundHalfUp(2.0 * 1.2 * model.Unit() - 1.2);
  EXPECT_EQ(e.asEnum.index.Load(), v < 0 ? 0 : v > 2 ? 2 : v);
}

TEST_F(MPluginParameterRandomizeTest, ADrawOfExactlyOneGivesTheLastName) {
  const uint32_t seed = LcgModel::Before(0x7FFF0000u);
  MRandom::SetState(seed);
  P e;
  e.InitEnum("", "", "", kModeNames, 3, 0, nullptr);
  // A draw of 1.0 gives 1.0 * 3 = 3, one past the last name, so truncation alone is not enough and
  // the index has to be limited to 2.
  e.Randomize(1.0, false);
  EXPECT_EQ(e.asEnum.index.Load(), 2);
}

TEST_F(MPluginParameterRandomizeTest, SwitchesChangeOnlyFromHalfAnAmountAndCostOneStep) {
  std::atomic<bool> groupSwitch{false};
  P b;
  b.type = P::TypeBool;
  P g;
  g.InitGroup("", "", false, "", &groupSwitch);
  b.Randomize(0.3, false);
  g.Randomize(0.3, false);
  EXPECT_EQ(MRandom::GetState(), kSeed);  // left unchanged, no step taken
  for (int n = 0; n < 8; ++n) {
    // An amount of 0.5 is already enough. From there on the new state is a plain coin toss, which
    // may equal the old one.
    b.Randomize(0.5, false);
    EXPECT_EQ(b.asBool.state.Load(), model.Coin() ? 1 : 0);
    g.Randomize(1.0, false);
    EXPECT_EQ(groupSwitch.load(), model.Coin());
  }
  EXPECT_EQ(MRandom::GetState(), model.state);
}

TEST_F(MPluginParameterRandomizeTest, OnlyForceMovesARecordThatIsNotRandomizable) {
  P record;
  record.InitFloat("Min frequency", "MinFreq", "", 0.0, 1.0, 0.5, "", nullptr);
  record.flags.Clear(P::FlagRandomizable);
  record.Randomize(1.0, false);
  EXPECT_EQ(record.asFloat.value.Load(), 0.5);
  EXPECT_EQ(MRandom::GetState(), kSeed);
  record.Randomize(1.0, true);
  // The refused call took no step, so this is the first draw after the seed, and the range 0 to 1
  // makes the value equal to it.
  EXPECT_DOUBLE_EQ(record.asFloat.value.Load(), model.Unit());
}

TEST_F(MPluginParameterRandomizeTest, AZeroSpanOrAOneNameEnumerationGivesNoNaN) {
  P flat;
  flat.InitFloat("", "", "", 4.0, 4.0, 4.0, "", nullptr);
  flat.scale = P::ScaleSquare;
  // With a span of 0 the position would be (4 - 4) / 0, which is NaN.
  flat.Randomize(0.5, false);
  EXPECT_EQ(flat.asFloat.value.Load(), 4.0);
  flat.asFloat.value = 1.0;  // below the range: no root of a negative number either
  flat.asFloat.minimum = 2.0;
  flat.asFloat.maximum = 3.0;
  flat.Randomize(0.5, false);
  EXPECT_FALSE(std::isnan(flat.asFloat.value.Load()));

  const char* const one[] = {"Only"};
  P e;
  e.InitEnum("", "", "", one, 1, 0, nullptr);
  e.Randomize(1.0, false);
  EXPECT_EQ(e.asEnum.index.Load(), 0);
  // The offset reaches 0.5 * 1 and may round to 1, which has to be limited to the single index 0.
  e.Randomize(0.5, false);
  EXPECT_EQ(e.asEnum.index.Load(), 0);
}

}  // namespace
