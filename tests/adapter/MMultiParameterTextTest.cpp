// The texts of a multiparameter's value in both directions: percentages,
// bank positions and the first target parameter's units (the test plug-in
// shows a parameter's 0..1 value as "42.0 u" and reads such texts back),
// the search behind a typed text, the per-thread guard against texts that
// come back to the same multiparameter, and the record converter that the
// automation parameter uses.

#include "adapter/AdapterModelTestSupport.h"
#include "adapter/MMultiParameter.h"
#include "adapter/MMultiParameterText.h"
#include "shapes/envelope/MEnvelope.h"
#include "support/MStringPrinting.h"
#include "values/MUnitValues.h"
#include "values/ValueTexts.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using vellisant::test::TargetPlugin;
using vellisant::test::ToUtf8;
using Mode = MMultiParameter::Mode;
using ValueMode = MMultiParameter::ValueMode;
using Text = MMultiParameterText;

class MultiParameterTextTest : public ::testing::Test {
 protected:
  MultiParameterTextTest() {
    multi_.owner = &plugin_;
    MMultiParameterParameter& first = multi_.GetTarget(0);
    first.index = 0;
    first.enabled = 1;
  }
  void Set(Mode mode, ValueMode valueMode, int32_t banks = 4) {
    multi_.mode = static_cast<uint32_t>(mode);
    multi_.valueMode = static_cast<uint32_t>(valueMode);
    multi_.bankCount = banks;
  }
  // The first target's mapping: Interval from `lo` to `hi`.
  void Interval(double lo, double hi) {
    MMultiParameterParameter& first = multi_.GetTarget(0);
    first.rangeMode = 4;
    first.value.asFloat.value = lo;
    first.maxValue.asFloat.value = hi;
  }
  void Banks(std::initializer_list<float> values, bool interpolate = true) {
    MMultiParameterParameter& first = multi_.GetTarget(0);
    int32_t b = 0;
    for (float v : values) first.banks[b++] = v;
    first.interpolate = interpolate ? 1 : 0;
  }
  double Value() const { return multi_.valueRecord.asFloat.value.Load(); }
  // The parameter's own text at a 0..1 value.
  std::string Units(double value01) { return ToUtf8(plugin_.GetParameterValueNameFrom01(0, value01)); }

  TargetPlugin plugin_{"A", "B"};
  MMultiParameter multi_;
};

TEST_F(MultiParameterTextTest, DisplayTextsFollowTheModes) {
  struct Case {
    Mode mode;
    ValueMode valueMode;
    int32_t banks;
    bool interpolate;
    double value;
    std::string expected;
  };
  const Case cases[] = {
      {Mode::Normal, ValueMode::Percents, 4, true, 0.5, ToUtf8(FormatPercents(0.5))},
      {Mode::Switch, ValueMode::Percents, 4, true, 0.005, ToUtf8(FormatPercents(0.005))},
      {Mode::Banks, ValueMode::Percents, 5, true, 0.25, "2.00"},
      {Mode::Banks, ValueMode::Percents, 4, true, 0.5, "2.50"},
      // Interval 0.2..0.6: 0.2 + 0.4 v.
      {Mode::Normal, ValueMode::ByFirstParameter, 4, true, 0.5, Units(0.4)},
      {Mode::Normal, ValueMode::ByFirstParameter, 4, true, 1.0, Units(0.6)},
      // Banks 0, 1, 0 of three: p = 0.5 lies halfway between banks 0 and 1.
      {Mode::Banks, ValueMode::ByFirstParameter, 3, true, 0.25, Units(0.5)},
      {Mode::Banks, ValueMode::ByFirstParameter, 3, false, 0.25, Units(1.0)},  // nearest bank 1
      {Mode::Banks, ValueMode::ByFirstParameter, 3, false, 0.2, Units(0.0)},   // p = 0.4: bank 0
      {Mode::Banks, ValueMode::ByFirstParameter, 3, true, 1.0, Units(0.0)},
  };
  Interval(0.2, 0.6);
  Banks({0.0f, 1.0f, 0.0f});
  for (const Case& c : cases) {
    Set(c.mode, c.valueMode, c.banks);
    multi_.GetTarget(0).interpolate = c.interpolate ? 1 : 0;
    EXPECT_EQ(ToUtf8(Text::FormatValue(multi_, c.value)), c.expected) << c.value;
    // The record converter (the automation parameter's text) says the same.
    multi_.valueRecord.asFloat.value = c.value;
    MString out;
    multi_.valueRecord.converter(out, multi_.valueRecord, MString());
    EXPECT_EQ(ToUtf8(out), c.expected) << c.value;
  }
  // The current value's text in the first parameter's units is that
  // parameter's own current text, in every mode.
  Set(Mode::Banks, ValueMode::ByFirstParameter, 3);
  EXPECT_EQ(Text::GetValueText(multi_), plugin_.GetParameterValueName(0));
  Set(Mode::Banks, ValueMode::Percents, 5);
  multi_.valueRecord.asFloat.value = 0.25;
  EXPECT_EQ(ToUtf8(Text::GetValueText(multi_)), "2.00");
  multi_.valueMode = 7;  // no such value mode
  EXPECT_TRUE(Text::GetValueText(multi_).IsEmpty());
}

TEST_F(MultiParameterTextTest, TypedTextsSetAndApplyTheValue) {
  struct Case {
    Mode mode;
    ValueMode valueMode;
    int32_t banks;
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {Mode::Normal, ValueMode::Percents, 4, "25", 0.25},
      {Mode::Normal, ValueMode::Percents, 4, "250", 1.0},  // the record's range holds
      {Mode::Banks, ValueMode::Percents, 5, "3", 0.5},
      {Mode::Banks, ValueMode::Percents, 5, "1", 0.0},
      {Mode::Banks, ValueMode::Percents, 5, "0", 0.0},
      // Banks 0, 1, 0: 0.5 lies in the first pair and in the second; the
      // first pair wins.
      {Mode::Banks, ValueMode::ByFirstParameter, 3, "50", 0.25},
      {Mode::Banks, ValueMode::ByFirstParameter, 3, "100", 0.5},
      // Interval 0.2..0.6.
      {Mode::Normal, ValueMode::ByFirstParameter, 4, "40", 0.5},
      {Mode::Normal, ValueMode::ByFirstParameter, 4, "20", 0.0},
  };
  Interval(0.2, 0.6);
  Banks({0.0f, 1.0f, 0.0f});
  for (const Case& c : cases) {
    Set(c.mode, c.valueMode, c.banks);
    multi_.valueRecord.asFloat.value = 0.7;
    Text::ParseValueText(multi_, MString(c.text));
    EXPECT_NEAR(Value(), c.expected, 1e-8) << c.text;
  }
  // Applied: the first target got the mapped value.
  Set(Mode::Normal, ValueMode::ByFirstParameter);
  Text::ParseValueText(multi_, MString("30"));
  EXPECT_NEAR(Value(), 0.25, 1e-8);
  EXPECT_NEAR(plugin_.Value(0), 0.3, 1e-8);
}

TEST_F(MultiParameterTextTest, TextsNoValueReachesLeaveTheValueAlone) {
  Interval(0.2, 0.6);
  Set(Mode::Normal, ValueMode::ByFirstParameter);
  multi_.valueRecord.asFloat.value = 0.7;
  for (const char* text : {"90", "10", "-5"}) {
    Text::ParseValueText(multi_, MString(text));
    EXPECT_EQ(Value(), 0.7) << text;
  }
  EXPECT_EQ(plugin_.Writes(0), 0u);

  // Two equal bank values hold only their own value (within 1e-50), at f = 0.
  Set(Mode::Banks, ValueMode::ByFirstParameter, 3);
  Banks({0.8f, 0.25f, 0.25f});
  ASSERT_EQ(plugin_.ParseParameterValueName(0, MString("25")), 0.25);
  Text::ParseValueText(multi_, MString("25"));
  EXPECT_EQ(Value(), 0.5);
  multi_.valueRecord.asFloat.value = 0.7;
  Banks({0.25f, 0.25f, 0.25f});
  Text::ParseValueText(multi_, MString("25"));
  EXPECT_EQ(Value(), 0.0);
  multi_.valueRecord.asFloat.value = 0.7;
  Text::ParseValueText(multi_, MString("25.0001"));
  EXPECT_EQ(Value(), 0.7);
  // A single bank has no pair.
  Set(Mode::Banks, ValueMode::ByFirstParameter, 1);
  Text::ParseValueText(multi_, MString("25"));
  EXPECT_EQ(Value(), 0.7);
}

TEST_F(MultiParameterTextTest, TheRecordConverterReadsWithoutApplying) {
  Interval(0.2, 0.6);
  Set(Mode::Normal, ValueMode::ByFirstParameter);
  MPluginParameter copy;
  copy.AssignValue(multi_.valueRecord);
  copy.converterOwner = &multi_;
  copy.asFloat.minimum = 0.0;
  copy.asFloat.maximum = 1.0;
  MString out;
  multi_.valueRecord.converter(out, copy, MString("40"));
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_NEAR(copy.asFloat.value.Load(), 0.5, 1e-8);
  EXPECT_EQ(Value(), 0.5);  // the record itself is untouched (its default)
  EXPECT_EQ(plugin_.Writes(0), 0u);
}

// A stair that jumps from 0 to 1 at x = 1, mapped over 0..1: no value
// reaches what lies inside the jump.
TEST_F(MultiParameterTextTest, TheSearchEndsAtTheNearerEndOfAJump) {
  Interval(0.0, 1.0);
  MMultiParameterParameter& t = multi_.GetTarget(0);
  t.shapeEnabled = 1;
  t.shape.ClearPoints();
  MEnvelope::Point p;
  p.Type = MEnvelope::kStairs;
  t.shape.AddPoint(p);
  p.x = 1.0;
  p.y = 1.0;
  t.shape.AddPoint(p);
  t.shapeComputer.SetEnvelope(t.shape);
  const double belowJump = std::nextafter(1.0, 0.0);
  ASSERT_EQ(multi_.MapToFirstTarget(belowJump), 0.0);
  EXPECT_EQ(Text::SolveForFirstTarget(multi_, 0.3), belowJump);
  EXPECT_EQ(Text::SolveForFirstTarget(multi_, 0.7), 1.0);
  EXPECT_EQ(Text::SolveForFirstTarget(multi_, 1.0), 1.0);

  Set(Mode::Normal, ValueMode::ByFirstParameter);
  multi_.valueRecord.asFloat.value = 0.4;
  Text::ParseValueText(multi_, MString("70"));
  EXPECT_EQ(Value(), 0.4);
  Text::ParseValueText(multi_, MString("100"));
  EXPECT_EQ(Value(), 1.0);
}

TEST_F(MultiParameterTextTest, ANestedRequestOfTheSameMultiParameterGetsThePercentText) {
  Interval(0.2, 0.6);
  Set(Mode::Normal, ValueMode::ByFirstParameter);
  std::vector<std::string> nested;
  plugin_.blocks[0]->onText = [&] { nested.push_back(ToUtf8(Text::FormatValue(multi_, 0.25))); };
  EXPECT_EQ(ToUtf8(Text::FormatValue(multi_, 0.5)), "40.0 u");
  EXPECT_EQ(nested, (std::vector<std::string>{ToUtf8(FormatPercents(0.25))}));
  // In Banks mode the nested text is the bank position.
  nested.clear();
  Set(Mode::Banks, ValueMode::ByFirstParameter, 5);
  Text::FormatValue(multi_, 0.5);
  EXPECT_EQ(nested, (std::vector<std::string>{"2.00"}));
  EXPECT_FALSE(Text::IsGuarded(multi_));
}

// The guard belongs to the thread that set it: another thread asking
// meanwhile still gets the first parameter's text.
TEST_F(MultiParameterTextTest, TheGuardIsPerThread) {
  Interval(0.2, 0.6);
  Set(Mode::Normal, ValueMode::ByFirstParameter);
  std::atomic<bool> inside{false};
  std::atomic<bool> answered{false};
  const std::thread::id first = std::this_thread::get_id();
  plugin_.blocks[0]->onText = [&] {
    if (std::this_thread::get_id() != first) return;
    inside = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answered && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  };
  std::string other;
  std::thread second([&] {
    while (!inside) std::this_thread::yield();
    other = ToUtf8(Text::FormatValue(multi_, 1.0));
    answered = true;
  });
  const std::string own = ToUtf8(Text::FormatValue(multi_, 0.5));
  second.join();
  EXPECT_EQ(own, "40.0 u");
  EXPECT_EQ(other, "60.0 u");
}

// The value controls' converter: a typed text is parsed and applied, an
// empty one shows the current value's text.
TEST_F(MultiParameterTextTest, TheControlsConverterParsesTypedTextAndShowsTheCurrentText) {
  Interval(0.0, 1.0);
  Set(Mode::Normal, ValueMode::Percents);
  double shown = 0.0;
  MValuePercents value(MValueLink<double>(&shown), 0.0, 1.0);
  value.SetTextConverter(&Text::ConvertValueText);
  // Without its multiparameter the value shows its own text.
  EXPECT_EQ(value.GetText(), value.FormatValue());
  value.SetUserValue(MTaggedValue::FromBorrowed(&multi_));
  multi_.valueRecord.asFloat.value = 0.5;
  EXPECT_EQ(value.GetText(), FormatPercents(0.5));
  value.SetText(MString("25"));
  EXPECT_DOUBLE_EQ(Value(), 0.25);
  EXPECT_DOUBLE_EQ(plugin_.Value(0), 0.25);
  multi_.valueMode = static_cast<uint32_t>(ValueMode::ByFirstParameter);
  EXPECT_EQ(value.GetText(), plugin_.GetParameterValueName(0));
}

}  // namespace
