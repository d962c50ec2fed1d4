/*
 * Checks the shaper against curves written out separately from their formulas. Expected rebuilds
 * the whole transfer: linear up to the knee k, then the chosen curve over the part above the knee,
 * all scaled so that an input of 1 gives 1. Setup has to run before the derived scales and Process
 * mean anything for a type, and only the fresh object in the unknown-type test goes without it.
 * The other tests pin single values, the knee of 1 and a scale that one curve ignores.
 */
#include "dsp/shaper/MWaveShaper.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The seven curves from their definitions, with a = factor / (1 - k) and
// b = (1 - k) * outputFactor.
struct ShapeDef {
  int type;
  double factor, outputFactor;
  std::function<double(double v, double b, double u)> curve;  // v = a u
  double normalisationAtZeroKnee;
};

// Rows stay in type order, because the knee-one test looks up kShapes[type]. The two factors are
// matched so that every curve leaves zero with slope 1 in u. Type 2 needs 0.5 for this, since 1 -
// (v - 1)^2 = 2v - v^2 has slope 2 there.
const ShapeDef kShapes[] = {
    {0, kPi / 2, 2 / kPi, [](double v, double b, double) { return b * std::sin(v); }, kPi / 2},
    {1, 1.1941918983186133, 1 / 1.1941918983186133,
     [](double v, double b, double) { return b * (v - 0.15 * v * v - 0.15 * v * v * v); }, 1.6475629769261144},
    {2, 1.0, 0.5, [](double v, double b, double) { return b * (1 - (v - 1) * (v - 1)); }, 2.0},
    {3, 1.0, 1.0, [](double v, double, double u) { return u / (v * v + 1); }, 2.0},
    {4, kPi, 1 / kPi, [](double v, double b, double) { return b * std::tanh(v); }, 3.1533480949371624},
    {5, 3.0, 1 / 3.0, [](double v, double b, double) { return b * v * (v * v + 27) / (9 * v * v + 27); }, 3.0},
    {6, 2 * kPi, 1 / (2 * kPi), [](double v, double b, double) { return b * std::atan(v); }, 4.446808449013437},
};

double Expected(const ShapeDef& s, double k, double x) {
  // A knee of 1 would divide by zero, so the bare factor is used instead.
  const double a = (k == 1.0 ? 1.0 : 1.0 / (1.0 - k)) * s.factor;
  const double b = (1.0 - k) * s.outputFactor;
  const double n = 1.0 / (s.curve(a * (1 - k), b, 1 - k) + k);
  const double m = std::fabs(x);
  double y;
  if (m < k)
    y = m * n;
  else if (m < 1.0)
    y = (s.curve(a * (m - k), b, m - k) + k) * n;
  else
    y = 1.0;
  return x < 0 ? -y : y;
}

TEST(MWaveShaperTest, NormalisationAtZeroKnee) {
  for (const ShapeDef& s : kShapes) {
    MWaveShaper w;
    w.Setup(s.type, 0.0);
    EXPECT_NEAR(w.normalisation, s.normalisationAtZeroKnee, 1e-14) << s.type;
  }
}

TEST(MWaveShaperTest, CurvesFollowTheirDefinitionsOverTheWholeRange) {
  for (const ShapeDef& s : kShapes) {
    for (double k : {0.0, 0.25, 0.6, 0.95}) {
      MWaveShaper w;
      w.Setup(s.type, k);
      // The inputs run from -1.3 to 1.3 and so cross the knee and the ceiling on both sides.
      for (int i = -260; i <= 260; ++i) {
        const double x = i / 200.0;
        ASSERT_NEAR(w.Process(x), Expected(s, k, x), 1e-14) << "type " << s.type << " knee " << k << " x " << x;
        ASSERT_EQ(w.Process(-x), -w.Process(x));
      }
      // Full scale is exactly 1, reached continuously; the knee joins
      // without a step and with slope n on both sides.
      EXPECT_EQ(w.Process(1.0), 1.0);
      EXPECT_EQ(w.Process(-1.0), -1.0);
      EXPECT_EQ(w.Process(7.0), 1.0);
      EXPECT_NEAR(w.Process(1.0 - 1e-9), 1.0, 1e-7);
      EXPECT_EQ(w.Process(k), k * w.normalisation);
      const double h = 1e-7;
      EXPECT_NEAR((w.Process(k + h) - w.Process(k)) / h, w.normalisation, 1e-4 * w.normalisation);
    }
  }
}

TEST(MWaveShaperTest, FlangerSettingGivesItsKnownValues) {
  MWaveShaper w;
  w.Setup(MWaveShaper::PadeTanh, 0.0);
  EXPECT_EQ(w.inputScale, 3.0);
  EXPECT_EQ(w.Process(1.0), 1.0);
  EXPECT_NEAR(w.Process(0.5), 0.9285714285714286, 1e-15);
  EXPECT_NEAR(w.Process(0.5), 1.5 * 29.25 / 47.25, 1e-15);
  EXPECT_EQ(w.Process(2.0), 1.0);
}

TEST(MWaveShaperTest, KneeOneIsLinearUpToTheCeiling) {
  for (int type = 0; type < 7; ++type) {
    MWaveShaper w;
    w.Setup(type, 1.0);
    EXPECT_EQ(w.inputScale, kShapes[type].factor);
    EXPECT_EQ(w.normalisation, 1.0);
    for (double x : {-0.999, -0.3, 0.0, 0.42, 0.999}) EXPECT_EQ(w.Process(x), x) << type;
    EXPECT_EQ(w.Process(1.5), 1.0);
    EXPECT_EQ(w.Process(-1.5), -1.0);
  }
}

TEST(MWaveShaperTest, UnknownTypesClipWithTheIdentityCurve) {
  for (int type : {7, -1, 1000}) {
    MWaveShaper w;
    w.Setup(type, 0.3);
    EXPECT_EQ(w.normalisation, 1.0);
    EXPECT_EQ(w.Process(0.2), 0.2);
    EXPECT_NEAR(w.Process(0.8), 0.8, 1e-15);
    EXPECT_EQ(w.Process(-3.0), -1.0);
  }
  MWaveShaper fresh;  // before any Setup
  EXPECT_EQ(fresh.Process(0.5), 0.5);
  EXPECT_EQ(fresh.Process(2.0), 1.0);
}

// With k = 0.5 and u = 0.3, v is 0.6 and the curve gives 0.3 / 1.36 = 0.2206. Adding the knee and
// dividing by 0.75 gives about 0.9608, whatever was written to outputScale after Setup.
TEST(MWaveShaperTest, RationalIgnoresTheOutputScale) {
  MWaveShaper w;
  w.Setup(MWaveShaper::Rational, 0.5);
  w.outputScale = 123.0;
  const double k = 0.5, a = 2.0, n = 1.0 / (0.5 / ((a * 0.5) * (a * 0.5) + 1) + k);
  const double u = 0.3;
  EXPECT_NEAR(w.Process(k + u), (u / ((a * u) * (a * u) + 1) + k) * n, 1e-15);
}

}  // namespace
