/*
 * Recomputes in long double the coefficients that a crossover design should hold and compares them
 * with the stored sections. ExpectSection carries the second-order formulas and RoundedQ the
 * expected Q values, so the design tests share one independent source. Other tests judge the
 * cascades by their frequency response, by the stability of their poles and by what a redesign or
 * a refused call leaves behind. Throughout, n bands have n - 1 crossover points, and point i owns
 * one high-pass, one low-pass and one all-pass cascade.
 */
#include "dsp/filters/FilterResponse.h"
#include "dsp/filters/IIRCrossoverDesign.h"
#include "foundation/MException.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using vellisant::test::CascadeResponse;
using vellisant::test::Response;

// Long double, so that std::sin, std::cos and std::exp pick their long double overloads and the
// expected values carry less rounding error than the doubles under test.
constexpr long double kPi = 3.141592653589793238462643383279L;
// The float literal widened to double, which is not the double 1e-15: it is about
// 1.0000000036e-15. The sections carry exactly this offset.
const double kEps = static_cast<double>(1e-15f);
const double kFs = 44100.0;

// Q of section k in a cascade of m second-order sections. For m = 2 the angles are pi/8 and 3pi/8,
// giving 1.3065629649 and 0.5411961001; for m = 1 the single value is 0.7071067812.
double RoundedQ(int m, int k) {  // k = 1 .. m, largest first
  char text[32];
  // Printing ten places and parsing the text back yields the same double as a ten-digit decimal
  // literal, which is what lets ExpectSection compare q with EXPECT_EQ.
  std::snprintf(text, sizeof text, "%.10Lf", 1 / (2 * std::sin((2 * k - 1) * kPi / (4 * m))));
  return std::strtod(text, nullptr);
}

// Normalised cookbook low-pass / high-pass / all-pass with the offset.
void ExpectSection(const MAudioFilters::Filter<double>& f, int type, double freq, double q, double alpha,
                   double fs = kFs) {
  const long double w = 2 * kPi * freq / fs, c = std::cos(w);
  long double b0, b1, b2;
  // The caller passes alpha instead of having it derived here, so each test states its own
  // relation between alpha and Q. Everything below is divided by a0 before it is compared.
  const long double a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
  if (type == 3) {
    b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
  } else if (type == 4) {
    b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
  } else {
    // Any type other than 3 and 4 lands here, so callers must pass only the second-order all-pass,
    // type 9. Its numerator is the denominator in reverse order, which gives unit gain at all
    // frequencies.
    b0 = 1 - alpha, b1 = -2 * c, b2 = 1 + alpha;
  }
  EXPECT_EQ(f.type, type);
  EXPECT_EQ(f.q, q);
  EXPECT_EQ(f.gain, 0.0);
  EXPECT_NEAR(f.b0, static_cast<double>(b0 / a0) + kEps, 1e-13);
  EXPECT_NEAR(f.b1, static_cast<double>(b1 / a0) + kEps, 1e-13);
  EXPECT_NEAR(f.b2, static_cast<double>(b2 / a0) + kEps, 1e-13);
  // The feedback terms are stored negated, and the offset is added after the negation: the
  // expected value is -a1/a0 + kEps, not -(a1/a0 + kEps).
  EXPECT_NEAR(f.minusA1, static_cast<double>(-a1 / a0) + kEps, 1e-13);
  EXPECT_NEAR(f.minusA2, static_cast<double>(-a2 / a0) + kEps, 1e-13);
}

TEST(IIRCrossoverDesignTest, ModeZeroUsesHalfQSectionsAndAFirstOrderAllPass) {
  const double f[] = {200.0, 2500.0};
  IIRCrossoverDesign d;
  DesignIIRCrossover(d, 3, f, kFs, 0);
  EXPECT_EQ(d.bandCount, 3);
  EXPECT_EQ(d.orderIndex, 0);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const double alpha = static_cast<double>(std::sin(2 * kPi * f[i] / kFs));  // sin w / (2 * 0.5)
    ExpectSection(d.highPass[i].sections[0], 4, f[i], 0.5, alpha);
    ExpectSection(d.lowPass[i].sections[0], 3, f[i], 0.5, alpha);
    const MAudioFilters::Filter<double>& ap = d.allPass[i].sections[0];
    // The pole is e^-w. At 200 Hz, w is about 0.0285 and p about 0.9719.
    const double p = static_cast<double>(std::exp(-2 * kPi * f[i] / kFs));
    EXPECT_EQ(ap.type, MAudioFilters::AllPassFirstOrder);
    EXPECT_NEAR(ap.b0, p + kEps, 1e-15);
    // This is -1 plus the offset, compared exactly.
    EXPECT_EQ(ap.b1, -0.999999999999999);
    EXPECT_NEAR(ap.minusA1, p + kEps, 1e-15);
    EXPECT_EQ(d.highPass[i].count, 1);
    EXPECT_EQ(d.lowPass[i].count, 1);
    EXPECT_EQ(d.allPass[i].count, 1);
  }
}

TEST(IIRCrossoverDesignTest, ButterworthModesUseTheTableRow) {
  // Five points, the number that six bands need; 17000 Hz is still below 0.49 of the 44.1 kHz
  // rate, so each point is designed at its own frequency.
  const double f[] = {90.0, 700.0, 4000.0, 11000.0, 17000.0};
  for (int m = 1; m <= 5; ++m) {
    SCOPED_TRACE(m);
    IIRCrossoverDesign d;
    DesignIIRCrossover(d, 6, f, kFs, m);
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(d.highPass[i].count, m);
      ASSERT_EQ(d.lowPass[i].count, m);
      ASSERT_EQ(d.allPass[i].count, m);
      for (int j = 0; j < m; ++j) {
        // RoundedQ counts sections from 1 and the arrays from 0. Section order matters: the
        // largest Q has to sit in section 0.
        const double q = RoundedQ(m, j + 1);
        const double alpha = static_cast<double>(std::sin(2 * kPi * f[i] / kFs) / (2 * q));
        ExpectSection(d.highPass[i].sections[j], 4, f[i], q, alpha);
        ExpectSection(d.lowPass[i].sections[j], 3, f[i], q, alpha);
        // The all-pass shares Q and alpha with the low-pass and high-pass of the same point; their
        // common poles are what make the band sum below equal to it.
        ExpectSection(d.allPass[i].sections[j], 9, f[i], q, alpha);
      }
    }
  }
}

// What the crossover relies on: with two bands, mode m gives LP^2 + HP^2
// equal to the all-pass cascade. In mode 0, LP - HP is an all-pass whose
// pole is cos w / (1 + sin w); the first-order all-pass (pole e^-w, -1 at
// DC) follows it closely, with the sign turned.
TEST(IIRCrossoverDesignTest, BandsSumToTheAllPass) {
  const double f[] = {1200.0};
  for (int m = 0; m <= 5; ++m) {
    SCOPED_TRACE(m);
    IIRCrossoverDesign d;
    DesignIIRCrossover(d, 2, f, kFs, m);
    // Points well below, at and above the corner. At 1200 Hz in modes 1 to 5, LP and HP each have
    // magnitude 0.707, so their squares are 0.5 each and add in phase to 1.
    for (double x : {30.0, 600.0, 1200.0, 2400.0, 15000.0}) {
      const auto lp = CascadeResponse(d.lowPass[0].sections, d.lowPass[0].count, x, kFs);
      const auto hp = CascadeResponse(d.highPass[0].sections, d.highPass[0].count, x, kFs);
      const auto ap = CascadeResponse(d.allPass[0].sections, d.allPass[0].count, x, kFs);
      // Squaring stands for running each cascade twice. It also removes the sign difference
      // between LP and HP at odd m, so one formula serves modes 1 to 5.
      const std::complex<double> sum = m == 0 ? hp - lp : lp * lp + hp * hp;
      if (m == 0) {
        EXPECT_NEAR(std::abs(sum), 1.0, 1e-9) << x;
        // The tolerance is wide because the poles only nearly agree: at 1200 Hz cos w / (1 + sin
        // w) is about 0.8421 and e^-w about 0.8428.
        EXPECT_NEAR(std::abs(sum - ap), 0.0, 0.01) << x;
      } else {
        EXPECT_NEAR(std::abs(sum - ap), 0.0, 1e-6) << x;
      }
      EXPECT_NEAR(std::abs(ap), 1.0, 1e-9) << x;
    }
  }
}

TEST(IIRCrossoverDesignTest, SetBandsIsTheSameDesignAndRedesignsMoveTheChangeCounts) {
  const double f[] = {150.0, 3000.0, 9000.0};
  IIRCrossoverDesign a, b;
  DesignIIRCrossover(a, 4, f, 48000.0, 3);
  b.SetBands(4, f, 48000.0, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(a.lowPass[i].sections[j].b0, b.lowPass[i].sections[j].b0);
      EXPECT_EQ(a.allPass[i].sections[j].minusA1, b.allPass[i].sections[j].minusA1);
    }
  const uint32_t before = b.highPass[1].sections[2].changeCount;
  b.SetBands(4, f, 96000.0, 3);
  // A redesign must move the count of every section it rewrites, as a filter state compares this
  // count to notice new coefficients. One SetBands call moves it by exactly one.
  EXPECT_EQ(b.highPass[1].sections[2].changeCount, before + 1);
  // One band: no crossover point is designed.
  IIRCrossoverDesign one;
  // One band has no crossover point, so no frequency is read and a null array is accepted.
  one.SetBands(1, nullptr, 44100.0, 2);
  EXPECT_EQ(one.bandCount, 1);
  EXPECT_EQ(one.lowPass[0].count, 0);
}

// Limits made for 44.1 kHz and above, at 22.05 kHz: one below 0.49 of the
// rate is designed where it is, the others at 0.49 of the rate (10804.5 Hz),
// every section stable.
TEST(IIRCrossoverDesignTest, FrequenciesAboveTheLimitAreDesignedJustBelowHalfTheRate) {
  const double fs = 22050.0;
  const double f[] = {10000.0, 14200.0, 20000.0};
  // Without the limit, 14200 Hz would put w at about 4.05, past pi, where sin w and thus alpha
  // turn negative and the poles leave the unit circle. At 0.49 of the rate w is 0.98 pi and sin w
  // about 0.063.
  const double designed[] = {10000.0, 0.49 * fs, 0.49 * fs};
  for (int m = 0; m <= 5; ++m) {
    SCOPED_TRACE(m);
    IIRCrossoverDesign d;
    DesignIIRCrossover(d, 4, f, fs, m);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const auto sinw = static_cast<double>(std::sin(2 * kPi * designed[i] / fs));
      for (int j = 0; j < d.lowPass[i].count; ++j) {
        const double q = m == 0 ? 0.5 : RoundedQ(m, j + 1);
        ExpectSection(d.highPass[i].sections[j], 4, designed[i], q, sinw / (2 * q), fs);
        ExpectSection(d.lowPass[i].sections[j], 3, designed[i], q, sinw / (2 * q), fs);
        EXPECT_EQ(d.lowPass[i].sections[j].frequency, designed[i]);
        // In mode 0 the all-pass is the first-order form, which the second-order formulas do not
        // describe; only its frequency is checked there.
        if (m > 0) {
          ExpectSection(d.allPass[i].sections[j], 9, designed[i], q, sinw / (2 * q), fs);
        }
      }
      if (m == 0) {
        EXPECT_EQ(d.allPass[i].sections[0].frequency, designed[i]);
      }
      // Poles inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
      for (const auto* cascade : {&d.highPass[i], &d.lowPass[i], &d.allPass[i]}) {
        for (int j = 0; j < cascade->count; ++j) {
          const MAudioFilters::Filter<double>& section = cascade->sections[j];
          EXPECT_LT(std::fabs(section.a2()), 1.0) << j;
          EXPECT_LT(std::fabs(section.a1()), 1.0 + section.a2()) << j;
        }
      }
    }
  }
}

TEST(IIRCrossoverDesignTest, RefusesBandCountsAndModesWithoutRoom) {
  // Six entries would be enough even for seven bands, so that refusal comes from the band count
  // and not from a short array.
  const double f[6] = {100, 200, 400, 800, 1600, 3200};
  IIRCrossoverDesign d;
  d.SetBands(3, f, kFs, 1);
  const double b0 = d.lowPass[0].sections[0].b0;
  for (int bands : {0, 7, -1}) EXPECT_THROW(d.SetBands(bands, f, kFs, 1), MException) << bands;
  for (int mode : {6, -1}) {
    try {
      d.SetBands(3, f, kFs, mode);
      FAIL() << mode;
    } catch (const MException& e) {
      EXPECT_EQ(e.GetMessage(), MString("Invalid filter type."));
    }
  }
  // A refused call must leave the previous design whole, so the arguments have to be checked
  // before anything is written.
  EXPECT_EQ(d.bandCount, 3);
  EXPECT_EQ(d.orderIndex, 1);
  EXPECT_EQ(d.lowPass[0].sections[0].b0, b0);
}

}  // namespace
