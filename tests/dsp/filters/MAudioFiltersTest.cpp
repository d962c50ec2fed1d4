/*
 * Checks the coefficients of single filter sections, the responses they give and the table of
 * Butterworth Q values. Second-order types are compared with Cookbook, an independent long double
 * calculation, and first-order types with closed forms built on the pole e^-w. Response evaluates
 * stored coefficients at a frequency, which ties the numbers to the gains each type is defined by.
 * The remaining tests fix what other code can depend on: behaviour on invalid types, member order,
 * names by type number and table layout.
 */
#include "dsp/filters/FilterResponse.h"
#include "dsp/filters/MAudioFilters.h"
#include "foundation/MException.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using MAudioFilters::Filter;
using vellisant::test::Response;

constexpr long double kPi = 3.141592653589793238462643383279L;
// The offset as it appears in the sections: a float constant widened to double. The end of the
// first-order test pins its exact value.
const double kEps = static_cast<double>(1e-15f);

// The Audio EQ Cookbook in long double: (b0, b1, b2, a0, a1, a2).
struct Raw {
  // Values before division by a0, with a1 and a2 in their usual sign. The tests normalise and
  // negate them to match the stored form.
  long double b0, b1, b2, a0, a1, a2;
};

// Gain affects only types 0, 1 and 2; the other cases ignore it.
Raw Cookbook(int type, long double gainDb, long double f, long double fs, long double q) {
  const long double w = 2 * kPi * f / fs, c = std::cos(w), al = std::sin(w) / (2 * q);
  // A is the square root of the linear gain, hence 40 and not 20: 6 dB gives A of about 1.4125 and
  // A * A of about 1.9953. s is the term shared by both shelves.
  const long double A = std::pow(10.0L, gainDb / 40), s = 2 * std::sqrt(A) * al;
  switch (type) {
    case 0:
      // Gain multiplies alpha in the numerator and divides it in the denominator, so at the centre
      // the response is A * A, and at 0 dB both sides are equal and the filter is flat.
      return {1 + al * A, -2 * c, 1 - al * A, 1 + al / A, -2 * c, 1 - al / A};
    case 1:
      return {A * ((A + 1) - (A - 1) * c + s), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - s),
              (A + 1) + (A - 1) * c + s,       -2 * ((A - 1) + (A + 1) * c),    (A + 1) + (A - 1) * c - s};
    case 2:
      return {A * ((A + 1) + (A - 1) * c + s), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - s),
              (A + 1) - (A - 1) * c + s,       2 * ((A - 1) - (A + 1) * c),      (A + 1) - (A - 1) * c - s};
    case 3:
      return {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al};
    case 4:
      return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al};
    case 7:
      return {al, 0, -al, 1 + al, -2 * c, 1 - al};
    case 8:
      return {1, -2 * c, 1, 1 + al, -2 * c, 1 - al};
    case 9:
      return {1 - al, -2 * c, 1 + al, 1 + al, -2 * c, 1 - al};
  }
  // Types without a case give all zeros, and dividing by that a0 would yield NaN, so the case
  // table below may hold only the types listed above.
  return {};
}

struct DesignCase {
  int type;
  double gainDb, frequency, sampleRate, q;
};

// Fields are type, gain, frequency, sample rate and Q. One low-pass row has a gain of 3 dB on
// purpose: it must not alter the coefficients, yet the section must still store it.
const DesignCase kSecondOrder[] = {
    {0, 6.0, 1000.0, 44100.0, 0.7},         {0, -12.5, 250.0, 48000.0, 4.0}, {1, 9.0, 120.0, 44100.0, 0.707},
    {1, -6.0, 3000.0, 96000.0, 1.2},        {2, 4.5, 8000.0, 44100.0, 0.5},  {2, -18.0, 500.0, 48000.0, 2.0},
    {3, 0.0, 18000.0, 44100.0, 0.71},       {3, 3.0, 40.0, 48000.0, 10.0},   {4, 0.0, 30.0, 44100.0, 0.5},
    {4, 0.0, 12000.0, 192000.0, 3.3},       {7, 0.0, 2000.0, 44100.0, 1.0},  {8, 0.0, 60.0, 48000.0, 8.0},
    {9, 0.0, 700.0, 44100.0, 0.5411961001},
};

// Each second-order type against the cookbook, normalised by a0, with the
// offset on every coefficient.
TEST(MAudioFiltersTest, SecondOrderSectionsMatchTheCookbook) {
  for (const DesignCase& c : kSecondOrder) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " f " << c.frequency);
    Filter<double> f;
    f.Setup(c.type, c.gainDb, c.frequency, c.sampleRate, c.q);
    const Raw r = Cookbook(c.type, c.gainDb, c.frequency, c.sampleRate, c.q);
    const double tol = 1e-13;
    EXPECT_NEAR(f.b0, static_cast<double>(r.b0 / r.a0) + kEps, tol);
    EXPECT_NEAR(f.b1, static_cast<double>(r.b1 / r.a0) + kEps, tol);
    EXPECT_NEAR(f.b2, static_cast<double>(r.b2 / r.a0) + kEps, tol);
    EXPECT_NEAR(f.minusA1, static_cast<double>(-r.a1 / r.a0) + kEps, tol);
    EXPECT_NEAR(f.minusA2, static_cast<double>(-r.a2 / r.a0) + kEps, tol);
    EXPECT_EQ(f.type, c.type);
    EXPECT_EQ(f.gain, c.gainDb);
    EXPECT_EQ(f.frequency, c.frequency);
    EXPECT_EQ(f.sampleRate, c.sampleRate);
    EXPECT_EQ(f.q, c.q);
    EXPECT_NEAR(f.cosw, std::cos(2 * kPi * c.frequency / c.sampleRate), 1e-15);
    EXPECT_NEAR(f.alpha, std::sin(2 * kPi * c.frequency / c.sampleRate) / (2 * c.q), 1e-15);
    // The filter is new in each pass, so a single Setup leaves the count at 1.
    EXPECT_EQ(f.changeCount, 1u);
  }
}

TEST(MAudioFiltersTest, FirstOrderSectionsHaveTheirExactForms) {
  const double fs = 44100.0;
  for (double freq : {20.0, 440.0, 15000.0}) {
    SCOPED_TRACE(freq);
    // At 440 Hz, w is about 0.0627 and p about 0.9392, so the low-pass b0 is about 0.0608.
    const double p = static_cast<double>(std::exp(-2 * kPi * freq / fs));
    Filter<double> lp, hp, ap;
    lp.Setup(MAudioFilters::LowPass6, 5.0, freq, fs, 0.7);
    EXPECT_NEAR(lp.b0, 1 - p + kEps, 1e-15);
    EXPECT_EQ(lp.b1, 0.0);
    // Coefficients that a first-order form does not use are exactly zero: the offset goes only on
    // the ones in use.
    EXPECT_EQ(lp.b2, 0.0);
    EXPECT_EQ(lp.minusA2, 0.0);
    EXPECT_NEAR(lp.minusA1, p + kEps, 1e-15);
    // Setup was given 5 dB, yet gain still has its initial zero.
    EXPECT_EQ(lp.gain, 0.0);  // not written by the one-pole forms
    EXPECT_EQ(lp.cosw, 0.0);

    hp.Setup(MAudioFilters::HighPass6, 0.0, freq, fs, 0.7);
    EXPECT_NEAR(hp.b0, (p + 1) * 0.5 + kEps, 1e-15);
    // The high-pass taps are equal and opposite before the offset, which cancels DC. The offset is
    // added to both, so b1 is not exactly -b0.
    EXPECT_NEAR(hp.b1, kEps - (p + 1) * 0.5, 1e-15);
    EXPECT_EQ(hp.b2, 0.0);
    EXPECT_NEAR(hp.minusA1, p + kEps, 1e-15);

    ap.Setup(MAudioFilters::AllPassFirstOrder, 0.0, freq, fs, 0.5);
    EXPECT_NEAR(ap.b0, p + kEps, 1e-15);
    EXPECT_EQ(ap.b1, -0.999999999999999);
    EXPECT_EQ(ap.b2, 0.0);
    EXPECT_EQ(ap.minusA2, 0.0);
    EXPECT_NEAR(ap.minusA1, p + kEps, 1e-15);
  }
  EXPECT_EQ(kEps, 1.0000000036274937e-15);
}

TEST(MAudioFiltersTest, ResponsesHaveTheirDefiningGains) {
  const double fs = 48000.0, f0 = 1500.0;
  Filter<double> f;
  // A peak or shelf at 0 dB has equal numerator and denominator, so its gain must be 1 far from
  // the centre as well as at it.
  f.Setup(MAudioFilters::Peak, 0.0, f0, fs, 2.0);
  for (double x : {100.0, 1500.0, 9000.0}) EXPECT_NEAR(std::abs(Response(f, x, fs)), 1.0, 1e-12);
  for (int shelf : {MAudioFilters::LowShelf, MAudioFilters::HighShelf}) {
    f.Setup(shelf, 0.0, f0, fs, 0.7);
    for (double x : {100.0, 1500.0, 9000.0}) EXPECT_NEAR(std::abs(Response(f, x, fs)), 1.0, 1e-12);
  }
  f.Setup(MAudioFilters::Peak, 6.0, f0, fs, 2.0);
  EXPECT_NEAR(20 * std::log10(std::abs(Response(f, f0, fs))), 6.0, 1e-9);
  f.Setup(MAudioFilters::BandPass, 0.0, f0, fs, 3.0);
  EXPECT_NEAR(std::abs(Response(f, f0, fs)), 1.0, 1e-12);
  f.Setup(MAudioFilters::Notch, 0.0, f0, fs, 3.0);
  // The zero lies on the unit circle apart from the small offset in the coefficients, so the gain
  // is near zero and not exactly zero.
  EXPECT_NEAR(std::abs(Response(f, f0, fs)), 0.0, 1e-12);
  f.Setup(MAudioFilters::AllPass, 0.0, f0, fs, 0.9);
  for (double x : {10.0, 1500.0, 20000.0}) EXPECT_NEAR(std::abs(Response(f, x, fs)), 1.0, 1e-12);

  f.Setup(MAudioFilters::AllPassFirstOrder, 0.0, f0, fs, 0.5);
  for (double x : {10.0, 1500.0, 20000.0}) EXPECT_NEAR(std::abs(Response(f, x, fs)), 1.0, 1e-12);
  // At DC the all-pass gives (p - 1) / (1 - p) = -1: unit gain with the sign turned.
  EXPECT_NEAR(Response(f, 0.0, fs).real(), -1.0, 1e-12);
  f.Setup(MAudioFilters::LowPass6, 0.0, f0, fs, 0.7);
  EXPECT_NEAR(std::abs(Response(f, 0.0, fs)), 1.0, 1e-12);
  f.Setup(MAudioFilters::HighPass6, 0.0, f0, fs, 0.7);
  EXPECT_NEAR(std::abs(Response(f, 0.0, fs)), 0.0, 1e-12);
  // At half the sample rate z^-1 is -1, so the high-pass gives (p + 1) / (1 + p) = 1.
  EXPECT_NEAR(std::abs(Response(f, fs / 2, fs)), 1.0, 1e-12);
}

TEST(MAudioFiltersTest, InvalidTypesThrowAndKeepTheCoefficients) {
  Filter<double> f;
  f.Setup(MAudioFilters::LowPass, 0.0, 1000.0, 44100.0, 0.7);
  const Filter<double> before = f;
  for (int type : {11, -1}) {
    try {
      f.Setup(type, 0.0, 500.0, 44100.0, 0.7);
      FAIL() << "no exception for type " << type;
    } catch (const MException& e) {
      EXPECT_EQ(e.GetMessage(), MString("Invalid filter type."));
      EXPECT_EQ(e.GetCode(), 2);
    }
  }
  // Each refused Setup still moves the count, here by two for two calls, while the coefficients
  // stay as they were. A moved count is therefore no proof of new coefficients.
  EXPECT_EQ(f.changeCount, before.changeCount + 2);
  EXPECT_EQ(f.b0, before.b0);
  EXPECT_EQ(f.b1, before.b1);
  EXPECT_EQ(f.minusA1, before.minusA1);

  Filter<double> onePole;
  onePole.Setup(MAudioFilters::LowPass6, 0.0, 1000.0, 44100.0, 0.7);
  const double b0 = onePole.b0;
  // Calling ComputeCoefficients directly on a LowPass6 section throws. The count goes from 1 to 2
  // and b0 is kept.
  EXPECT_THROW(onePole.ComputeCoefficients(1.0), MException);
  EXPECT_EQ(onePole.b0, b0);
  EXPECT_EQ(onePole.changeCount, 2u);
}

TEST(MAudioFiltersTest, CoefficientsAreStoredInTheirOrder) {
  using F = Filter<double>;
  // Reordering the members breaks any code that reaches the coefficients by offset. From b0 the
  // doubles run b0, b2, minusA2, b1, minusA1: the taps of even delay first, then those of delay
  // one.
  EXPECT_LT(offsetof(F, cosw), offsetof(F, alpha));
  EXPECT_LT(offsetof(F, alpha), offsetof(F, changeCount));
  EXPECT_LT(offsetof(F, changeCount), offsetof(F, type));
  EXPECT_LT(offsetof(F, q), offsetof(F, b0));
  EXPECT_EQ(offsetof(F, b2), offsetof(F, b0) + 8);
  EXPECT_EQ(offsetof(F, minusA2), offsetof(F, b0) + 16);
  EXPECT_EQ(offsetof(F, b1), offsetof(F, b0) + 24);
  EXPECT_EQ(offsetof(F, minusA1), offsetof(F, b0) + 32);
}

TEST(MAudioFiltersTest, NamesByType) {
  // The name arrays are indexed by type number, so a type inserted in the middle would shift all
  // names after it.
  EXPECT_STREQ(MAudioFilters::FilterTypeKeyNames[6], "HighPass6");
  EXPECT_STREQ(MAudioFilters::FilterTypeKeyNames[10], "AllPass");
  EXPECT_STREQ(MAudioFilters::FilterTypeDisplayNames[1], "Low-shelf");
  EXPECT_STREQ(MAudioFilters::FilterTypeShortNames[7], "bandpass");
}

// Both forms of the Butterworth Q rule, rounded to ten places.
TEST(ButterworthTableTest, HoldsTheRoundedPoleQValues) {
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(ButterworthTable[k].count, k + 1);
    for (int j = 0; j < 10; ++j) {
      if (j > k) {
        // Rows are padded to ten entries; a reader must stop at count, as the zeros behind it are
        // not Q values.
        EXPECT_EQ(ButterworthTable[k].q[j], 0.0);
        continue;
      }
      // The two angles add up to pi/2, so cosine and sine forms agree. For k = 1, j = 0 they are
      // cos(3pi/8) and sin(pi/8), both 0.3827, giving 1.3065629649.
      const long double byCos = 1 / (2 * std::cos((2 * (k - j) + 1) * kPi / (4 * (k + 1))));
      const long double bySin = 1 / (2 * std::sin((2 * (j + 1) - 1) * kPi / (4 * (k + 1))));
      char text[32];
      std::snprintf(text, sizeof text, "%.10Lf", byCos);
      EXPECT_EQ(ButterworthTable[k].q[j], std::strtod(text, nullptr)) << j;
      // 5e-11 is half a unit in the tenth decimal place, the largest error that rounding can
      // introduce.
      EXPECT_NEAR(static_cast<double>(bySin), ButterworthTable[k].q[j], 5e-11);
    }
  }
  EXPECT_EQ(ButterworthTable[9].q[0], 6.3727474216);
  EXPECT_EQ(ButterworthTable[9].q[9], 0.5015460992);
}

}  // namespace
