#include "effect/FlangerBlock.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(FlangerKernelsTest, SaturationCurveOfTheFlanger) {
  MWaveShaper shaper;
  shaper.Setup(MWaveShaper::PadeTanh, 0.0);
  // s = b (b^2 + 27) / (9 b^2 + 27), b = 3 |f|, then s + (s - f)^2 at S = 1.
  EXPECT_DOUBLE_EQ(shaper.Process(0.5), 0.9285714285714286);
  EXPECT_DOUBLE_EQ(FlangerSaturate(shaper, 0.5, 1.0, 0.0, 1.0), 1.1122448979591837);
  EXPECT_DOUBLE_EQ(FlangerSaturate(shaper, -0.5, 1.0, 0.0, 1.0), -0.7448979591836735);
  // Full scale and above clip to the sign.
  EXPECT_EQ(shaper.Process(1.0), 1.0);
  EXPECT_EQ(shaper.Process(-3.0), -1.0);
  // S mixes with the clean value.
  const double s = 0.9285714285714286;
  EXPECT_DOUBLE_EQ(FlangerSaturate(shaper, 0.5, 0.25, 0.75, 1.0), (s + (s - 0.5) * (s - 0.5)) * 0.25 + 0.5 * 0.75);
  // S = 0 is the clean signal.
  EXPECT_EQ(FlangerSaturate(shaper, 0.3, 0.0, 1.0, 1.0), 0.3);
}

TEST(FlangerKernelsTest, DepthGainsAndJet) {
  const struct {
    double depth, dry, wet;
  } cases[] = {{0.0, 1.0, 0.0}, {1.0, 1.0, 1.0},   {1.5, 0.5, 1.0},
               {2.0, 0.0, 1.0}, {-0.5, 1.0, -0.5}, {-2.0, 0.0, -1.0}};
  for (const auto& c : cases) {
    EXPECT_EQ(FlangerDryGain(c.depth), c.dry) << c.depth;
    EXPECT_EQ(FlangerWetGain(c.depth), c.wet) << c.depth;
  }
  // Jet >= 0: g in [-1, 0], 0 where the shape is at 1; negative jet: [0, 1].
  EXPECT_EQ(FlangerJetGain(1.0, 1.0), 0.0);
  EXPECT_EQ(FlangerJetGain(-1.0, 1.0), -1.0);
  EXPECT_EQ(FlangerJetGain(-1.0, -1.0), 0.0);
  EXPECT_EQ(FlangerJetGain(1.0, -1.0), 1.0);
  EXPECT_EQ(FlangerJetGain(0.0, 0.0), -0.5);
}

TEST(FlangerKernelsTest, ClampBlockAndBiquadForm) {
  double v[] = {-1.2, 0.3, 1.7};
  ClampBlock(v, 3, -1.0, 1.0);
  EXPECT_EQ(v[0], -1.0);
  EXPECT_EQ(v[1], 0.3);
  EXPECT_EQ(v[2], 1.0);

  // Transposed direct form II equals the difference equation.
  MAudioFilters::Filter<double> design;
  design.Setup(MAudioFilters::LowPass, 0.0, 1000.0, 48000.0, 0.7);
  const FlangerBiquad q = FlangerBiquad::From(design);
  double z1 = 0, z2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (int i = 0; i < 200; ++i) {
    const double x = std::sin(0.1 * i) + (i == 3 ? 1.0 : 0.0);
    const double y = q.Run(x, z1, z2);
    const double reference = q.b0 * x + q.b1 * x1 + q.b2 * x2 + q.minusA1 * y1 + q.minusA2 * y2;
    EXPECT_NEAR(y, reference, 1e-12);
    x2 = x1, x1 = x, y2 = y1, y1 = reference;
  }
}

TEST(FlangerKernelsTest, ShapeTableInterpolation) {
  float table[MShapeTableView::kTableLength + 1];
  for (int i = 0; i <= MShapeTableView::kTableLength; ++i) table[i] = static_cast<float>(i % 8192) / 8192.0f;
  table[8192] = table[0];
  MShapeTableView view{table, 8192.0};
  EXPECT_FLOAT_EQ(view.ValueAt(0.25), 0.25f);
  // Between two points, in single precision.
  const double phase = (100.0 + 0.25) / 8192.0;
  EXPECT_EQ(view.ValueAt(phase), static_cast<double>(0.75f * table[100] + 0.25f * table[101]));
  // Past one cycle wraps; the last point interpolates towards the copy.
  EXPECT_EQ(view.ValueAt(1.0 + phase), view.ValueAt(phase));
  view.lookupScale = 2 * 8192.0;
  EXPECT_EQ(view.ValueAtScaled(0.125), view.ValueAt(0.25));
}

}  // namespace
