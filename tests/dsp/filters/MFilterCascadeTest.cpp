/*
 * Checks the low-pass designs that DesignLowPassCascade writes into a cascade: a single one-pole
 * section for order 0, and n biquads with tabulated Q values for orders 1 to 10. Coefficients are
 * compared with closed formulas, and the response of the whole cascade with the Butterworth
 * magnitude. The last two tests cover what a redesign or a refused order leaves untouched.
 */
#include "dsp/filters/FilterResponse.h"
#include "dsp/filters/MFilterCascade.h"
#include "foundation/MException.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using vellisant::test::CascadeResponse;

constexpr long double kPi = 3.141592653589793238462643383279L;
// Each stored coefficient checked against a formula carries this offset. It is widened from float,
// so it isn't exactly the double 1e-15.
const double kEps = static_cast<double>(1e-15f);

TEST(MFilterCascadeTest, OrderZeroIsOneOnePoleSection) {
  MFilterCascade<> set;
  DesignLowPassCascade(set, 5000.0, 44100.0, 0);
  EXPECT_EQ(set.count, 1);
  const auto& s = set.sections[0];
  EXPECT_EQ(s.type, MAudioFilters::LowPass6);
  EXPECT_EQ(s.q, 0.7071067811865476);
  // The pole is about 0.4905 here and b0 about 0.5095, which gives unity gain at DC.
  const double p = static_cast<double>(std::exp(-2 * kPi * 5000.0 / 44100.0));
  EXPECT_NEAR(s.b0, 1 - p + kEps, 1e-15);
  EXPECT_NEAR(s.minusA1, p + kEps, 1e-15);
  EXPECT_EQ(s.b1, 0.0);
}

// Each order against the cookbook low-pass with the table's Q values; the
// cascade has the Butterworth magnitude, -3 dB at the cut-off.
TEST(MFilterCascadeTest, ButterworthOrdersFollowTheTable) {
  const double fs = 48000.0, fc = 1000.0;
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE(n);
    MFilterCascade<> set;
    DesignLowPassCascade(set, fc, fs, n);
    ASSERT_EQ(set.count, n);
    const long double w = 2 * kPi * fc / fs, c = std::cos(w);
    for (int k = 0; k < n; ++k) {
      const auto& s = set.sections[k];
      const double q = ButterworthTable[n - 1].q[k];
      EXPECT_EQ(s.q, q);
      EXPECT_EQ(s.type, MAudioFilters::LowPass);
      const long double al = std::sin(w) / (2 * q), a0 = 1 + al;
      EXPECT_NEAR(s.b0, static_cast<double>((1 - c) / 2 / a0) + kEps, 1e-14);
      EXPECT_NEAR(s.b1, static_cast<double>((1 - c) / a0) + kEps, 1e-14);
      // The feedback coefficients are stored negated, so the signs are opposite to the cookbook's
      // a1 and a2.
      EXPECT_NEAR(s.minusA1, static_cast<double>(2 * c / a0) + kEps, 1e-13);
      EXPECT_NEAR(s.minusA2, static_cast<double>(-(1 - al) / a0) + kEps, 1e-13);
    }
    if (n > 1) {
      EXPECT_GT(set.sections[0].q, set.sections[1].q);
    }
    // At the cut-off each section's gain equals its Q, so the product of the Q values must be
    // 1/√2. For n = 2, 1.3065629649 * 0.5411961001 is about 0.70711.
    EXPECT_NEAR(std::abs(CascadeResponse(set.sections, n, fc, fs)), std::sqrt(0.5), 1e-8);
    // The bilinear Butterworth magnitude of order 2n.
    for (double x : {0.0, 300.0, 1500.0, 4000.0, 12000.0}) {
      // The tangents account for the frequency warping of the bilinear transform. The exponent 4n
      // is twice the order 2n, because the squared magnitude is used.
      const double ratio = std::tan(kPi * x / fs) / std::tan(kPi * fc / fs);
      const double expected = 1.0 / std::sqrt(1.0 + std::pow(ratio, 4.0 * n));
      EXPECT_NEAR(std::abs(CascadeResponse(set.sections, n, x, fs)), expected, 1e-8 + 1e-6 * expected) << x;
    }
  }
}

TEST(MFilterCascadeTest, SectionsBeyondTheCountKeepTheirDesign) {
  MFilterCascade<> set;
  DesignLowPassCascade(set, 2000.0, 44100.0, 4);
  const double b0 = set.sections[3].b0;
  const uint32_t changes = set.sections[3].changeCount;
  DesignLowPassCascade(set, 9000.0, 44100.0, 2);
  EXPECT_EQ(set.count, 2);
  EXPECT_EQ(set.sections[3].b0, b0);
  EXPECT_EQ(set.sections[3].changeCount, changes);
  EXPECT_EQ(set.sections[0].q, 1.3065629649);
  EXPECT_EQ(set.sections[1].q, 0.5411961001);
}

TEST(MFilterCascadeTest, RefusesOrdersWithoutATableEntry) {
  MFilterCascade<> set;
  DesignLowPassCascade(set, 2000.0, 44100.0, 3);
  EXPECT_THROW(DesignLowPassCascade(set, 2000.0, 44100.0, 11), MException);
  EXPECT_THROW(DesignLowPassCascade(set, 2000.0, 44100.0, -1), MException);
  // A refused order must leave the earlier count in place.
  EXPECT_EQ(set.count, 3);
}

}  // namespace
