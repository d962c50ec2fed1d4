/*
 * Checks second-order filters against a long double evaluation of the difference equation. Signal
 * supplies repeatable input, Reference computes the expected output, and the filtering tests set
 * taps with biquad_init, run biquad_filter and compare sample by sample. The state carries the
 * delay line from call to call, so split calls and a tap change halfway are covered too.
 * Tolerances follow the precision of the state and of the data.
 */
#include "platform/dsp/biquad.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace vellisant::platform {
namespace {

// A resonant low-pass (b0, b1, b2, a0, a1, a2), deliberately not normalised.
const double kTaps[6] = {0.02, 0.04, 0.02, 2.0, -3.2, 1.4};
const double kOtherTaps[6] = {0.5, -0.3, 0.1, 1.0, -0.2, 0.05};

// The difference equation in long double, with the coefficients normalised
// by a0. Coefficient changes take effect at sample `change`.
std::vector<long double> Reference(const std::vector<double>& x, const double* t1, const double* t2, size_t change) {
  std::vector<long double> y(x.size());
  long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    // Passing x.size() as change keeps t1 throughout. The history in x1 to y2 survives the switch,
    // so outputs made with t1 feed the first results of t2.
    const double* t = i < change ? t1 : t2;
    const long double a0 = t[3];
    // With kTaps and a first sample of 0.3 the history is zero, so v = 0.02 * 0.3 / 2.0 = 0.003.
    const long double v = (t[0] * x[i] + t[1] * x1 + t[2] * x2 - t[4] * y1 - t[5] * y2) / a0;
    // The older values move first; otherwise x2 and y2 would receive the newest sample instead of
    // the previous one.
    x2 = x1;
    x1 = x[i];
    y2 = y1;
    y1 = v;
    y[i] = v;
  }
  return y;
}

std::vector<double> Signal(size_t n) {
  std::vector<double> x(n);
  // Two sines of different speed plus a single unit impulse at sample 3.
  for (size_t i = 0; i < n; ++i) x[i] = std::sin(0.05 * i) + 0.3 * std::cos(0.9 * i) + (i == 3 ? 1.0 : 0.0);
  return x;
}

TEST(BiquadTest, DoubleStateFollowsTheDifferenceEquation) {
  const std::vector<double> x = Signal(500);
  const std::vector<long double> expected = Reference(x, kTaps, kTaps, x.size());
  biquad_64f s;
  ASSERT_TRUE(biquad_init(&s, kTaps));
  std::vector<double> y(x.size());
  biquad_filter(&s, x.data(), y.data(), static_cast<int>(x.size()));
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], expected[i], 1e-12) << i;
}

TEST(BiquadTest, FloatDataWithDoubleStateRoundsOnlyTheOutput) {
  const std::vector<double> xd = Signal(300);
  std::vector<float> x(xd.begin(), xd.end());
  const std::vector<double> xr(x.begin(), x.end());  // the float input, exactly
  const std::vector<long double> expected = Reference(xr, kTaps, kTaps, x.size());
  biquad_64f_32f s;
  ASSERT_TRUE(biquad_init(&s, kTaps));
  biquad_filter(&s, x.data(), x.data(), static_cast<int>(x.size()));  // in place
  // The relative part allows for float rounding of the output; the 1e-9 floor keeps the bound
  // usable where the expected value is near zero.
  for (size_t i = 0; i < x.size(); ++i)
    ASSERT_NEAR(x[i], static_cast<float>(expected[i]), 1e-6f * std::fabs(static_cast<float>(expected[i])) + 1e-9f) << i;
}

TEST(BiquadTest, FloatStateStaysCloseToTheReference) {
  const std::vector<double> xd = Signal(300);
  std::vector<float> x(xd.begin(), xd.end());
  const std::vector<double> xr(x.begin(), x.end());
  const double t[6] = {0.25, 0.5, 0.25, 1.0, -0.5, 0.25};  // exact in float
  const float tf[6] = {0.25f, 0.5f, 0.25f, 1.0f, -0.5f, 0.25f};
  const std::vector<long double> expected = Reference(xr, t, t, x.size());
  biquad_32f s;
  ASSERT_TRUE(biquad_init(&s, tf));
  std::vector<float> y(x.size());
  biquad_filter(&s, x.data(), y.data(), static_cast<int>(x.size()));
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], expected[i], 1e-5) << i;
}

// Chunked calls continue the delay line exactly, and new taps take effect at
// once without clearing it.
TEST(BiquadTest, ChunksAndTapChangesKeepTheDelayLine) {
  const std::vector<double> x = Signal(1023);
  const size_t change = 400;
  const std::vector<long double> expected = Reference(x, kTaps, kOtherTaps, change);
  biquad_64f s;
  ASSERT_TRUE(biquad_init(&s, kTaps));
  std::vector<double> y(x.size());
  // Chunk lengths are 1, 7, 31, 361, 1, 376 and 246. The value of change must be one of the cuts,
  // or the new taps would never be set.
  const size_t cuts[] = {0, 1, 8, 39, 400, 401, 777, 1023};
  for (size_t c = 0; c + 1 < std::size(cuts); ++c) {
    if (cuts[c] == change) {
      ASSERT_TRUE(biquad_set_taps(&s, kOtherTaps));
    }
    biquad_filter(&s, x.data() + cuts[c], y.data() + cuts[c], static_cast<int>(cuts[c + 1] - cuts[c]));
  }
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], expected[i], 1e-12) << i;
}

TEST(BiquadTest, RefusesTapsWithoutAUsableA0) {
  biquad_64f s;
  ASSERT_TRUE(biquad_init(&s, kTaps));
  const double zero[6] = {1, 0, 0, 0, 0, 0};
  // Here a0 is a valid 1 and only b0 is NaN, which must be refused as well.
  const double nan[6] = {std::numeric_limits<double>::quiet_NaN(), 0, 0, 1, 0, 0};
  EXPECT_FALSE(biquad_set_taps(&s, zero));
  EXPECT_FALSE(biquad_set_taps(&s, nan));
  // The state holds normalised taps: b0 is 0.02 / 2.0 = 0.01.
  EXPECT_DOUBLE_EQ(s.b0, kTaps[0] / kTaps[3]);  // the old taps stay
  biquad_64f fresh{};
  EXPECT_FALSE(biquad_init(&fresh, zero));
}

}  // namespace
}  // namespace vellisant::platform
