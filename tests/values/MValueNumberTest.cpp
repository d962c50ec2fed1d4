/*
 * Checks how numeric values clamp, step, map positions and convert to and from text, for floating
 * point and integer types. The constructor derives the step sizes from the range and takes the
 * default from the starting value; Step, SetNormalized and ParseText then change the variable and
 * report whether it moved. Stored text and shown text are separate paths: ToString, Save and Load
 * serve the first, FormatValue and ParseText the second. ParseText clamps what it reads, while
 * Load stores it as it is, so a caller that needs the range kept has to call Clamp afterwards.
 */
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"
#include "values/MValueNumber.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using MValueDouble = MValueNumber<double, double, 0, 0>;
using MValueDoubleByPosition = MValueNumber<double, double, 0, 1>;
using MValueFloat = MValueNumber<float, double, 0, 0>;
using MValueInt = MValueNumber<int, int, 1, 0>;
using MValueShort = MValueNumber<short, int, 1, 0>;
using MValueInt64 = MValueNumber<long long, long long, 1, 0>;

// HasAttribute selects what GetAttribute returns, so it must come first. The marker tells an
// absent attribute from an empty one.
MString Attribute(MXMLItem& item, const char* name) {
  return item.HasAttribute(name) ? item.GetAttribute() : MString("<missing>");
}

TEST(MValueNumber, ConstructionClampsAndKeepsThePrivateStartAsDefault) {
  MValueDouble value(MValueLink<double>::Holding(150), 0, 100);
  EXPECT_EQ(value.GetValue(), 100);
  // A private start value is kept as the default before clamping, so 150 remains although the
  // value itself is 100.
  EXPECT_EQ(value.GetDefaultValue(), 150);
  EXPECT_TRUE(value.GetLink().hasValue);
  // Selecting the default clamps 150 to 100 again. The result is true even though the value was
  // 100 before.
  EXPECT_TRUE(value.SetDefault());
  EXPECT_EQ(value.GetValue(), 100);

  // An outside variable's default is its value after clamping.
  double x = -5;
  MValueDouble bound(&x, 0, 100);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(bound.GetDefaultValue(), 0);
  EXPECT_EQ(bound.GetLink().target, &x);
}

TEST(MValueNumber, StepSizesComeFromTheRange) {
  MValueDouble wide(MValueLink<double>(), 0, 100);
  // The small step is a thousandth of the range and the large step a hundredth.
  EXPECT_DOUBLE_EQ(wide.GetSmallStep(), 0.1);
  EXPECT_DOUBLE_EQ(wide.GetLargeStep(), 1.0);
  // An empty range would give steps of 0, so fixed steps of 1 and 10 are used.
  MValueDouble empty(MValueLink<double>(), 5, 5);
  EXPECT_EQ(empty.GetSmallStep(), 1);
  EXPECT_EQ(empty.GetLargeStep(), 10);
  // A thousandth of 999 is below 1, and an integer could not move by it, so the step is at least
  // 1.
  MValueInt small(MValueLink<int>(), 0, 999);
  EXPECT_EQ(small.GetSmallStep(), 1);
  EXPECT_EQ(small.GetLargeStep(), 10);
  MValueInt large(MValueLink<int>(), 0, 20000);
  EXPECT_EQ(large.GetSmallStep(), 20);
  EXPECT_EQ(large.GetLargeStep(), 200);
  MValueFloat single(MValueLink<float>(), 0, 1);
  EXPECT_FLOAT_EQ(single.GetSmallStep(), 0.001f);
}

TEST(MValueNumber, IntegerStepsGrowByQuarters) {
  struct Case {
    int steps;
    int moved;
  };
  // Integers move by a quarter of the steps, cut towards zero but at least one: 3 / 4 is raised to
  // 1, 8 / 4 is 2, and -9 / 4 is -2. Zero steps move nothing.
  for (Case c : {Case{1, 1}, Case{3, 1}, Case{4, 1}, Case{8, 2}, Case{-9, -2}, Case{0, 0}}) {
    int x = 50;
    MValueInt value(&x, 0, 100);
    ASSERT_EQ(value.GetSmallStep(), 1);
    EXPECT_EQ(value.Step(c.steps), c.moved != 0) << c.steps;
    EXPECT_EQ(x, 50 + c.moved) << c.steps;
  }
  double d = 50;
  MValueDouble value(&d, 0, 100);
  // Floating point values count each step in full: 3 x 0.1.
  EXPECT_TRUE(value.Step(3));
  EXPECT_DOUBLE_EQ(d, 50.3);
  EXPECT_TRUE(value.Step(-1000));
  EXPECT_EQ(d, 0);
  EXPECT_FALSE(value.Step(-1));
}

TEST(MValueNumber, AcceleratedStepsDoubleUpToTheLargeStep) {
  double d = 10;
  MValueDouble value(&d, 0, 100);
  EXPECT_TRUE(value.StepAccelerated(1, 3));
  // Each level of acceleration doubles the step: 0.1 x 2 x 2 x 2 = 0.8.
  EXPECT_NEAR(d, 10.8, 1e-12);
  // Four doublings would make 1.6, but the large step of 1.0 is the limit, so 10.8 drops to 9.8.
  EXPECT_TRUE(value.StepAccelerated(-1, 4));
  EXPECT_NEAR(d, 9.8, 1e-12);

  int i = 500;
  MValueInt integer(&i, 0, 20000);
  EXPECT_FALSE(integer.StepAccelerated(1, -1));
  EXPECT_EQ(i, 500);
  EXPECT_TRUE(integer.StepAccelerated(2, 2));  // 4 x 20 per step
  EXPECT_EQ(i, 660);
  EXPECT_TRUE(integer.StepAccelerated(1, 30));  // capped at 200
  EXPECT_EQ(i, 860);
}

TEST(MValueNumber, StepsNearTheTypesEndsSaturate) {
  int i = 0;
  // The span from INT_MIN to INT_MAX does not fit in an int, so the step sizes and the moves need
  // wider arithmetic. Results stop at the ends instead of wrapping round.
  MValueInt full(&i, INT_MIN, INT_MAX);
  EXPECT_TRUE(full.Step(INT_MAX));
  EXPECT_EQ(i, INT_MAX);
  // A thousand doublings would overflow an integer, so the large step has to limit the growth.
  // INT_MIN as a step count has no positive counterpart in int either.
  EXPECT_TRUE(full.StepAccelerated(INT_MIN, 1000));
  EXPECT_EQ(i, INT_MIN);
  // Converting a double beyond the int range is undefined in C++, so the number has to be limited
  // before the conversion.
  EXPECT_TRUE(full.SetNormalized(1e30));
  EXPECT_EQ(i, INT_MAX);
}

TEST(MValueNumber, PositionsAreLinearInTheRange) {
  int i = 0;
  MValueInt integer(&i, 0, 5);
  EXPECT_TRUE(integer.SetNormalized(0.5));
  // 0.5 x 5 = 2.5 rounds up to 3, so the position reads back as 3 / 5 = 0.6 and not as the 0.5
  // that was set.
  EXPECT_EQ(i, 3);
  EXPECT_DOUBLE_EQ(integer.GetNormalized(), 0.6);
  // Both ends count: 0 to 5 makes six steps.
  EXPECT_EQ(integer.GetStepCount(), 6);
  EXPECT_TRUE(integer.SetStep(2));
  EXPECT_EQ(i, 2);
  EXPECT_EQ(integer.CreateStepContent(4).GetData().GetText(), MString("4"));

  double d = 0;
  MValueDouble floating(&d, 0, 5);
  EXPECT_TRUE(floating.SetNormalized(0.5));
  EXPECT_EQ(d, 2.5);
  EXPECT_FALSE(floating.SetNormalized(0.5));
  EXPECT_TRUE(floating.SetNormalized(2));
  EXPECT_EQ(d, 5);
  EXPECT_DOUBLE_EQ(floating.GetNormalized(), 1.0);
  d = 7;  // outside the range: the position stays within 0..1
  EXPECT_DOUBLE_EQ(floating.GetNormalized(), 1.0);

  MValueDouble point(MValueLink<double>::Holding(3), 3, 3);
  // With equal ends the position would be 0 / 0, so it is defined as 0.
  EXPECT_EQ(point.GetNormalized(), 0);

  float f = 0;
  MValueFloat single(&f, -1, 1);
  EXPECT_TRUE(single.SetNormalized(0.75));
  // -1 + 0.75 x 2 = 0.5.
  EXPECT_FLOAT_EQ(f, 0.5f);
}

TEST(MValueNumber, ByPositionStepsMoveAThousandthOfTheTravel) {
  double d = 500;
  MValueDoubleByPosition value(&d, 0, 1000);
  EXPECT_TRUE(value.Step(10));
  // Ten steps are ten thousandths of the travel, here 10 of 1000.
  EXPECT_DOUBLE_EQ(d, 510);
  EXPECT_TRUE(value.Step(5000));
  EXPECT_EQ(d, 1000);
  EXPECT_FALSE(value.Step(1));
}

TEST(MValueNumber, StoredTexts) {
  MXMLItem item("settings");
  double d = 0.1;
  MValueDouble doubleValue(&d, 0, 1);
  EXPECT_EQ(doubleValue.ToString(), MString("0.100000"));
  EXPECT_TRUE(doubleValue.Save(item));
  // Save does not use ToString for a double: it writes up to twelve decimals here and drops
  // trailing zeros. The float below is stored with six fixed decimals.
  EXPECT_EQ(Attribute(item, "value"), MString("0.1"));

  float f = 0.1f;
  MValueFloat floatValue(&f, 0, 1);
  floatValue.Save(item);
  EXPECT_EQ(Attribute(item, "value"), MString("0.100000"));

  // This is 2 to the power 53 plus 1. The nearest doubles are one away on either side, so going
  // through a double while saving or loading would change the last digit.
  long long big = 9007199254740993LL;  // not a double
  MValueInt64 bigValue(&big, 0, LLONG_MAX);
  bigValue.SetName("Count");
  bigValue.Save(item);
  EXPECT_EQ(Attribute(item, "count"), MString("9007199254740993"));
  big = 0;
  bigValue.Load(item);
  EXPECT_EQ(big, 9007199254740993LL);

  d = 1.0 / 3.0;
  doubleValue.Save(item);
  EXPECT_EQ(Attribute(item, "value"), MString("0.333333333333"));

  short s = -12;
  MValueShort shortValue(&s, -100, 100);
  EXPECT_EQ(shortValue.ToString(), MString("-12"));
  EXPECT_EQ(shortValue.GetStepCount(), 201);
}

TEST(MValueNumber, LoadReadsTheLeadingNumberWithoutClamping) {
  MXMLItem item("settings");
  double d = 50;
  MValueDouble value(MValueLink<double>(&d), 0, 100);
  // The default would otherwise be the starting 50. A number that appears nowhere else shows when
  // Load selects it.
  value.SetDefaultValue(42);
  item.SetAttribute("value", "500");
  value.Load(item);
  // Loading keeps 500 although the maximum is 100; only the separate Clamp limits it.
  EXPECT_EQ(d, 500);
  value.Clamp();
  EXPECT_EQ(d, 100);

  item.SetAttribute("value", "abc");
  value.Load(item);
  // A text without a leading number reads as 0, and "nan" is treated alike, so no NaN gets into
  // the variable.
  EXPECT_EQ(d, 0);

  item.SetAttribute("value", "nan");
  d = 5;
  value.Load(item);
  EXPECT_EQ(d, 0);

  item.SetAttribute("value", "");  // no field: nothing changes
  d = 5;
  value.Load(item);
  EXPECT_EQ(d, 5);

  item.RemoveAttribute("value");
  value.Load(item);
  EXPECT_EQ(d, 42);

  int i = 3;
  MValueInt integer(&i, 0, 10);
  item.SetAttribute("VALUE", "-7x");
  integer.Load(item);
  // Reading stops at the first character that is no digit, so "-7x" gives -7.
  EXPECT_EQ(i, -7);
  integer.FromString("+4");  // no '+' in integer texts
  EXPECT_EQ(i, 0);
}

TEST(MValueNumber, LoadPropertiesReadsTheControlDescription) {
  {
    MXMLItem item("value");
    item.SetAttribute("value", "30");
    double d = 0;
    MValueDouble value(&d, 0, 100);
    value.LoadProperties(item);
    EXPECT_EQ(d, 30);
    // Without a "default" attribute the loaded value becomes the default as well.
    EXPECT_EQ(value.GetDefaultValue(), 30);
    EXPECT_EQ(value.GetName(), MString("value"));
  }
  {
    MXMLItem item("value");
    item.SetAttribute("id", "Depth");
    item.SetAttribute("min", "-1000");
    item.SetAttribute("max", "1000");
    item.SetAttribute("default", "10");
    item.SetAttribute("value", "20");
    item.SetAttribute("inc", "5");
    item.SetAttribute("maxinc", "2");
    item.SetAttribute("format", "{0.1} Hz");
    double d = 0;
    MValueDouble value(&d, 0, 100);
    value.LoadProperties(item);
    EXPECT_EQ(value.GetName(), MString("Depth"));
    EXPECT_EQ(value.GetMinimum(), -1000);
    EXPECT_EQ(value.GetMaximum(), 1000);
    EXPECT_EQ(d, 20);
    EXPECT_EQ(value.GetDefaultValue(), 10);
    EXPECT_EQ(value.GetSmallStep(), 5);
    // An explicit "maxinc" is taken as given, even below the small step of 5.
    EXPECT_EQ(value.GetLargeStep(), 2);
    EXPECT_EQ(value.FormatValue(), MString("20.0 Hz"));
    EXPECT_TRUE(value.ParseText("7.5 Hz"));
    EXPECT_EQ(d, 7.5);
  }
  {
    // A wider range keeps the constructor's steps; a large "inc" without
    // "maxinc" raises the large step to it.
    MXMLItem item("value");
    item.SetAttribute("max", "100000");
    int i = 0;
    MValueInt value(&i, 0, 100);
    value.LoadProperties(item);
    EXPECT_EQ(value.GetSmallStep(), 1);
    EXPECT_EQ(value.GetLargeStep(), 10);
    item.SetAttribute("inc", "50");
    value.LoadProperties(item);
    EXPECT_EQ(value.GetSmallStep(), 50);
    EXPECT_EQ(value.GetLargeStep(), 50);
  }
}

TEST(MValueNumber, ParsesByItsFormatAndClamps) {
  double d = 1;
  MValueDouble value(&d, 0, 100);
  EXPECT_TRUE(value.ParseText("12.5"));
  EXPECT_EQ(d, 12.5);
  EXPECT_TRUE(value.ParseText("150"));
  EXPECT_EQ(d, 100);
  // The number is read, but d is at 100 already, so no change is reported.
  EXPECT_FALSE(value.ParseText("100"));
  EXPECT_FALSE(value.ParseText(""));
  EXPECT_TRUE(value.ParseText("nan"));  // no number: 0
  EXPECT_EQ(d, 0);
  EXPECT_EQ(value.FormatValue(), MString("0.0000"));

  d = std::nan("");  // the owner wrote NaN: clamping ends at the minimum
  // Comparisons with NaN are false, so simple limit checks could let it pass; the clamp has to
  // handle it.
  value.Clamp();
  EXPECT_EQ(d, 0);

  // A malformed format from a description neither throws nor breaks texts.
  value.SetFormat("{0");
  d = 2;
  EXPECT_EQ(value.FormatValue(), MString("2.0000"));
  // Showing falls back to four decimals, but parsing refuses the text and leaves d at 2.
  EXPECT_FALSE(value.ParseText("3"));

  int i = 0;
  MValueInt integer(&i, -10, 10);
  // The addresses are compared: the filter is a shared instance chosen by the number type.
  EXPECT_EQ(&integer.GetCharFilter(), &MCharFilter::IntegerFilter::Instance());
  EXPECT_EQ(&value.GetCharFilter(), &MCharFilter::FloatFilter::Instance());
  EXPECT_TRUE(integer.ParseText("-4"));
  EXPECT_EQ(i, -4);
  EXPECT_EQ(integer.FormatValue(), MString("-4"));
}

}  // namespace
