/*
 * Checks value scales that wrap an inner value and show it on a curved position, where the inner
 * position is a power of the scaled one. Positions and plain steps go through the curve, while
 * storage, texts, step counts and accelerated steps pass straight to the inner value. Each test
 * keeps its variable on the stack and lets the inner value write to it, so a change made through a
 * scale is read off the variable.
 */
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"
#include "values/MUnitValues.h"
#include "values/MValueScale.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using MValueDouble = MValueNumber<double, double, 0, 0>;

class TrackedValue : public MValueDouble {
 public:
  TrackedValue(double* variable, bool* destroyed) : MValueDouble(variable, 0, 1), destroyed_(destroyed) {}
  // Writes through the pointer at destruction, so the flag must be declared before the value and
  // outlive it.
  ~TrackedValue() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

TEST(MValueScale, PositionLaws) {
  double x = 0.25;
  MValueDouble inner(&x, 0, 1);
  MValueScaleSqr sqr(&inner, false);
  MValueScalePower<4> power(&inner, false);
  EXPECT_DOUBLE_EQ(sqr.GetNormalized(), 0.5);
  // The fourth root of 0.25 is the square root of 0.5, about 0.7071.
  EXPECT_NEAR(power.GetNormalized(), std::sqrt(0.5), 1e-12);

  EXPECT_FALSE(sqr.SetNormalized(0.5));  // 0.5 squared: the inner 0.25 again
  EXPECT_TRUE(sqr.SetNormalized(0.6));
  EXPECT_DOUBLE_EQ(x, 0.36);
  EXPECT_TRUE(power.SetNormalized(0.5));
  EXPECT_DOUBLE_EQ(x, 0.0625);
  // The text belongs to the position asked for, not to the current value: x is 0.0625 here, yet
  // position 0.5 gives 0.2500.
  EXPECT_EQ(sqr.CreateContentAt(0.5).GetData().GetText(), MString("0.2500"));
  EXPECT_EQ(power.CreateContentAt(0.5).GetData().GetText(), MString("0.0625"));
}

TEST(MValueScale, StepsMoveTheScaledPosition) {
  double x = 0.25;
  MValueDouble inner(&x, 0, 1);
  MValueScaleSqr sqr(&inner, false);
  // Ten steps move the position by 0.01, from 0.5 to 0.51, and the inner value becomes its square,
  // 0.2601.
  EXPECT_TRUE(sqr.Step(10));
  EXPECT_NEAR(x, 0.51 * 0.51, 1e-12);

  MValueScalePower<4> power(&inner, false);
  x = 0.0625;
  EXPECT_TRUE(power.Step(500));
  EXPECT_NEAR(x, 1.0, 1e-12);
  EXPECT_FALSE(power.Step(1));
  EXPECT_FALSE(sqr.Step(10));
  EXPECT_EQ(x, 1.0);

  // Accelerated steps are the inner value's, unscaled.
  x = 0.5;
  EXPECT_TRUE(sqr.StepAccelerated(1, 0));
  EXPECT_DOUBLE_EQ(x, 0.501);
}

TEST(MValueScale, StorageAndTextsAreTheInnerValues) {
  double gain = 0.5;
  MValueVolume inner(&gain, 0, 1);
  inner.SetName("Gain");
  MValueScaleSqr scale(&inner, false);
  MXMLItem item("settings");
  EXPECT_TRUE(scale.Save(item));
  ASSERT_TRUE(item.HasAttribute("gain"));
  EXPECT_EQ(item.GetAttribute(), MString("0.5"));
  EXPECT_FALSE(item.HasAttribute("value"));
  item.SetAttribute("Gain", "0.25");
  scale.Load(item);
  EXPECT_EQ(gain, 0.25);

  EXPECT_EQ(scale.GetText(), MString("-12.0 dB"));
  EXPECT_EQ(scale.FormatValue(), MString("-12.0 dB"));
  EXPECT_EQ(scale.CreateContent().GetData().GetText(), MString("-12.0 dB"));
  EXPECT_EQ(scale.GetStepCount(), 0);
  EXPECT_EQ(&scale.GetCharFilter(), &inner.GetCharFilter());

  // ParseText is the inner SetText, its converter and clamping included.
  EXPECT_TRUE(scale.ParseText("+12"));
  EXPECT_EQ(gain, 1.0);
  // The converter writes only for a non-empty text; 2.0 is clamped to 1.
  inner.SetTextConverter([](MValue& v, const MString& text) {
    if (!text.IsEmpty()) static_cast<MValueVolume&>(v).SetNormalized(2.0);
    return MString("through converter");
  });
  EXPECT_TRUE(scale.ParseText("anything"));
  EXPECT_EQ(gain, 1.0);
  EXPECT_EQ(scale.GetText(), MString("through converter"));
}

TEST(MValueScale, DeletesAnOwnedInnerValueOnly) {
  double x = 0;
  bool ownedGone = false;
  bool borrowedGone = false;
  TrackedValue borrowed(&x, &borrowedGone);
  {
    MValueScaleSqr owning(new TrackedValue(&x, &ownedGone), true);
    MValueScalePower<4> borrowing(&borrowed, false);
  }
  EXPECT_TRUE(ownedGone);
  EXPECT_FALSE(borrowedGone);
}

TEST(MValueScale, DiscreteStepsAreTheInnerValues) {
  int i = 0;
  MValueNumber<int, int, 1, 0> inner(&i, 0, 4);
  MValueScaleSqr scale(&inner, false);
  EXPECT_EQ(scale.GetStepCount(), 5);
  EXPECT_TRUE(scale.SetStep(3));
  EXPECT_EQ(i, 3);
  EXPECT_EQ(scale.CreateStepContent(2).GetData().GetText(), MString("2"));
}

}  // namespace
