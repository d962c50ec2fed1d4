/*
 * Checks the equalizer in two ways: by the sections it designs and by the sound it makes with
 * them. The design tests set bands, corners or listening, call Recalculate and compare the
 * coefficients' magnitude with reference formulas. The processing tests send signals through
 * ProcessChannel and look at gain, block sizes, allocation, recovery and the hand-over between
 * threads. Band fields reach the sections with the next Recalculate or Prepare, so the tests set,
 * recalculate and then read. Filter memory lives in a ChannelState that the caller passes in, so a
 * new state starts from silence.
 */
#include "dsp/equalizer/EqualizerReference.h"
#include "dsp/equalizer/MEqualizerProcessor.h"
#include "foundation/MException.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Equalizer = MEqualizerProcessor<6, 0, 0>;
using Band = MEqualizerBase::BandPoint;
using vellisant::test::DesignedMagnitude;
using vellisant::test::ReferenceMagnitude;
using vellisant::test::ReferenceQ;

// Half of this, 24000 Hz, can end a harmonic series: octaves of 1000 Hz stop at 16000 because
// 32000 lies above it.
constexpr double kFs = 48000.0;

class MEqualizerProcessorTest : public testing::Test {
 protected:
  // Prepare comes first because an equalizer without a rate designs no sections, and a later
  // Recalculate would leave the count at 0.
  MEqualizerProcessorTest() : eq(std::make_unique<Equalizer>()) { eq->Prepare(kFs); }

  // Band 4 (the one enabled by default) set up alone; the others are off.
  Band& Only(int type, double hz, double gainDb, double width, int order = 0) {
    // The lock ends with this function, so a test that writes more fields through the returned
    // reference takes LockBands again. Nothing is redesigned here; the caller has to call
    // Recalculate. Harmonic settings stay as they were.
    auto lock = eq->LockBands();
    for (int i = 0; i < 6; ++i) eq->GetBand(i)->enabled = false;
    Band& b = *eq->GetBand(3);
    b.enabled = true;
    b.type = type;
    // Bands hold their frequency as its base-10 logarithm, so 1000 Hz is stored as 3.0, while the
    // gain stays in dB.
    b.x = std::log10(hz);
    b.y = gainDb;
    b.width = width;
    b.order = order;
    return b;
  }

  const MEqualizerBase::Sections& S() const { return eq->GetSections(); }

  std::unique_ptr<Equalizer> eq;
};

TEST_F(MEqualizerProcessorTest, DefaultBandsMakeOneUnitSectionAndNoCorners) {
  const double hp = std::log10(20.0), lp = std::log10(20000.0);
  // The equalizer keeps the two pointers and reads the values when it designs, so the variables
  // must live at least until the last Recalculate or Prepare.
  eq->SetCornerValues(&hp, &lp);
  eq->Recalculate();
  ASSERT_EQ(S().count, 1);
  EXPECT_EQ(S().bands[0].type, MAudioFilters::Peak);
  EXPECT_NEAR(S().bands[0].frequency, std::pow(10.0, MEqualizerBase::DefaultBandX(3)), 1e-9);
  EXPECT_FALSE(S().highPassActive);
  EXPECT_FALSE(S().lowPassActive);
  // A peak of 0 dB has equal numerator and denominator, so its gain is 1 at whatever frequency is
  // asked for.
  for (double at : {30.0, 1036.0, 9000.0}) EXPECT_NEAR(DesignedMagnitude(S().bands, 1, at, kFs), 1.0, 1e-9);
}

// One row of the table below. sections is the expected count: order + 1 for types 3, 4, 5 and 8,
// and 1 for the other rows, so type 3 with order 3 expects 4.
struct TypeCase {
  int type;
  double hz, gainDb, width;
  int order;
  int sections;
};

// Every band type against its design: the cookbook section (or one-pole
// section) at the band's frequency with Q from the width law, cascaded
// order + 1 times for the pass, band-pass and notch types.
TEST_F(MEqualizerProcessorTest, EveryBandTypeMatchesItsDesignAtTestFrequencies) {
  const TypeCase cases[] = {
      {0, 1000.0, 6.0, 0.8746168546108518, 0, 1},
      {0, 250.0, -12.0, 0.2, 0, 1},
      {1, 120.0, 9.0, 0.5, 0, 1},
      {2, 6000.0, -7.5, 0.9, 0, 1},
      {3, 2000.0, 0.0, 0.8746168546108518, 0, 1},
      {3, 800.0, 0.0, 0.6, 3, 4},
      {4, 300.0, 0.0, 0.3, 1, 2},
      {5, 1500.0, 0.0, 0.5, 2, 3},
      {6, 90.0, 0.0, 0.5, 0, 1},
      {7, 3000.0, 0.0, 0.7, 0, 1},
      {8, 440.0, 0.0, 0.4, 1, 2},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.hz << " order " << c.order);
    Only(c.type, c.hz, c.gainDb, c.width, c.order);
    eq->Recalculate();
    ASSERT_EQ(S().count, c.sections);
    const double q = ReferenceQ(c.width);
    for (double at : {25.0, 100.0, c.hz * 0.7, c.hz, c.hz * 1.3, 5000.0, 17000.0}) {
      const double one = ReferenceMagnitude(c.type, c.gainDb, c.hz, kFs, q, at);
      // Sections in series multiply their gains: 0.5 for one section becomes 0.5^4 = 0.0625 for a
      // cascade of four.
      const double expected = std::pow(one, c.sections);
      // The absolute part of the tolerance keeps the check usable where the expected gain is 0, as
      // at the centre of a notch; the relative part serves the larger gains.
      EXPECT_NEAR(DesignedMagnitude(S().bands, S().count, at, kFs), expected, 1e-9 + 1e-7 * expected) << at;
    }
  }
  // The design's characteristic points, from the formulas alone.
  Only(0, 1000.0, 6.0, 0.5);
  eq->Recalculate();
  EXPECT_NEAR(DesignedMagnitude(S().bands, 1, 1000.0, kFs), std::pow(10.0, 6.0 / 20.0), 1e-9);
  Only(8, 1000.0, 0.0, 0.5);
  eq->Recalculate();
  // A notch has a zero at its centre. The looser tolerance allows for rounding in terms that
  // should cancel out.
  EXPECT_NEAR(DesignedMagnitude(S().bands, 1, 1000.0, kFs), 0.0, 1e-7);
  Only(7, 1000.0, 0.0, 0.5);
  eq->Recalculate();
  EXPECT_NEAR(DesignedMagnitude(S().bands, 1, 1000.0, kFs), 1.0, 1e-9);
}

TEST_F(MEqualizerProcessorTest, PassBandsCascadeAndHarmonicSwitchesGateTheirSections) {
  Band& b = Only(MAudioFilters::LowPass, 500.0, 0.0, 0.5, 3);
  eq->Recalculate();
  ASSERT_EQ(S().count, 4);
  // The cascade repeats one design with the band's Q. The corner filters differ here: their
  // sections have separate Qs.
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(S().bands[i].b0, S().bands[0].b0);
    EXPECT_EQ(S().bands[i].minusA2, S().bands[0].minusA2);
  }
  // 48 dB per octave well above the corner.
  const double slope =
      20 * std::log10(DesignedMagnitude(S().bands, 4, 4000.0, kFs) / DesignedMagnitude(S().bands, 4, 2000.0, kFs));
  // From 2000 to 4000 Hz is one octave, and four second-order sections fall by 12 dB each. The 3
  // dB of room covers what the corner still contributes and the steeper fall that the bilinear
  // transform gives towards 24000 Hz.
  EXPECT_NEAR(slope, -48.0, 3.0);

  {
    auto lock = eq->LockBands();
    // Switch 1 belongs to section index 2, since the first section is the band itself. Gating one
    // of four leaves three.
    b.harmonics[1] = false;  // the third section
  }
  eq->Recalculate();
  EXPECT_EQ(S().count, 3);

  {
    auto lock = eq->LockBands();
    b.harmonics[1] = true;
    b.type = MAudioFilters::Notch;  // keeps its order
  }
  eq->Recalculate();
  ASSERT_EQ(S().count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(S().bands[i].type, MAudioFilters::Notch);
}

TEST_F(MEqualizerProcessorTest, HarmonicsFollowDepthSpacingAndNyquist) {
  Band& b = Only(MAudioFilters::Peak, 1000.0, 6.0, 0.5);
  {
    auto lock = eq->LockBands();
    // Depth is the gain ratio from one harmonic to the next, so 6 dB is followed by 3 and 1.5. The
    // default spacing of 12 semitones doubles the frequency, and five sections remain because the
    // sixth would be at 32000 Hz.
    b.harmonicsDepth = 0.5;
  }
  eq->Recalculate();
  ASSERT_EQ(S().count, 5);
  const double hz[] = {1000, 2000, 4000, 8000, 16000};
  const double db[] = {6, 3, 1.5, 0.75, 0.375};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(S().bands[i].frequency, hz[i], 1e-9);
    EXPECT_NEAR(S().bands[i].gain, db[i], 1e-12);
    EXPECT_NEAR(S().bands[i].q, ReferenceQ(0.5), 1e-12);
  }

  // Linear spacing: 1, 2, 3 ... kHz, each Q 10 % nearer to 20, until the
  // gain falls below 0.001 dB (6 * 0.5^13 < 0.001).
  {
    auto lock = eq->LockBands();
    // Here the gain ends the series, long before 24000 Hz is reached: section 13 still has 6 *
    // 0.5^12, about 0.0015 dB, and section 14 would have 0.0007.
    b.harmonicsLinear = true;
  }
  eq->Recalculate();
  ASSERT_EQ(S().count, 13);
  // q and g are carried along step by step as the expected series: a Q of 10 would be followed by
  // 10 + (20 - 10) * 0.1 = 11.
  double q = ReferenceQ(0.5), g = 6.0;
  for (int i = 0; i < 13; ++i) {
    EXPECT_NEAR(S().bands[i].frequency, 1000.0 * (i + 1), 1e-9);
    EXPECT_NEAR(S().bands[i].gain, g, 1e-12);
    EXPECT_NEAR(S().bands[i].q, q, 1e-12);
    g *= 0.5;
    q += (20 - q) * 0.1;
  }

  // Other spacings: f0 * h^(2^(s/12) - 1) linearly, f * 2^(s/12) geometrically.
  {
    auto lock = eq->LockBands();
    // With 12 semitones the exponent 2^(12/12) - 1 is 1, which gives the plain multiples above.
    // With 7 it is about 0.498, so the second section moves from 2000 Hz to about 1413 Hz.
    b.harmonicsSemitones = 7.0;
  }
  eq->Recalculate();
  EXPECT_NEAR(S().bands[1].frequency, 1000.0 * std::pow(2.0, std::pow(2.0, 7.0 / 12) - 1), 1e-9);
  {
    auto lock = eq->LockBands();
    b.harmonicsLinear = false;
    // A depth of -1 flips the sign at each step and keeps the size, so the gain limit cannot end
    // the series. harmonicsMaxCount does: the band itself plus three harmonics, the last at 1000 *
    // 2^(21/12), about 3364 Hz.
    b.harmonicsDepth = -1.0;
    b.harmonicsMaxCount = 3;
  }
  eq->Recalculate();
  ASSERT_EQ(S().count, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(S().bands[i].frequency, 1000.0 * std::pow(2.0, 7.0 * i / 12), 1e-9);
    EXPECT_NEAR(S().bands[i].gain, i % 2 == 0 ? 6.0 : -6.0, 1e-12);
  }

  // With the defaults (depth 0) a peak is one section.
  {
    auto lock = eq->LockBands();
    // The first harmonic would have 6 * 0 = 0 dB, below the 0.001 dB limit, so the band stands
    // alone.
    b.harmonicsDepth = 0.0;
  }
  eq->Recalculate();
  EXPECT_EQ(S().count, 1);
}

TEST_F(MEqualizerProcessorTest, AutoListenPlaysTheDraggedBandsDifferenceAtItsOwnGain) {
  for (double gain : {6.0, -6.0}) {
    SCOPED_TRACE(gain);
    Only(MAudioFilters::Peak, 1000.0, gain, 0.5);
    // Listening needs both settings: auto-listen switched on and a current band other than -1.
    // They stay set for the pass-type check after the loop.
    eq->SetAutoListen(true);
    eq->SetCurrentBand(3);
    eq->Recalculate();
    ASSERT_EQ(S().count, 1);
    // What is heard is H - 1, so the peak must be designed with the wanted centre gain plus 1. For
    // 6 dB that is 1.995 + 1 = 2.995, or 9.53 dB; for -6 dB it is 0.501 + 1 = 1.501, or 3.53 dB.
    const double design = std::fabs(20 * std::log10(std::pow(10.0, gain / 20) + 1));
    EXPECT_NEAR(S().bands[0].gain, design, 1e-12);
    EXPECT_NEAR(design, gain > 0 ? 9.53 : 3.53, 0.005);
    // |H - 1| at the band frequency is the band's own gain; far away ~0.
    EXPECT_NEAR(DesignedMagnitude(S().bands, 1, 1000.0, kFs), std::pow(10.0, gain / 20), 1e-7);
    // H itself would be near 1 this far from the band, so a small value shows that the unfiltered
    // signal has been taken out.
    EXPECT_LT(DesignedMagnitude(S().bands, 1, 40.0, kFs), 0.02);
    EXPECT_FALSE(S().highPassActive);
  }
  // Pass types are listened to as their own cascade at |gain|.
  Only(MAudioFilters::HighPass, 500.0, -3.0, 0.5, 2);
  eq->Recalculate();
  ASSERT_EQ(S().count, 3);
  // The section stores |-3| = 3 while listening; further down, with no current band, it is the
  // band's own -3 again.
  EXPECT_EQ(S().bands[2].gain, 3.0);
  // No band dragged: the normal sections again.
  eq->SetCurrentBand(-1);
  eq->Recalculate();
  EXPECT_EQ(S().count, 3);
  EXPECT_EQ(S().bands[0].gain, -3.0);
}

TEST_F(MEqualizerProcessorTest, ListeningIsOneBandPassAndTheGainFactorGatesTheBands) {
  const double hp = std::log10(200.0), lp = std::log10(5000.0);
  eq->SetCornerValues(&hp, &lp);
  // Listening takes its frequency in Hz, unlike the logarithmic corners, and a width, of which 0.0
  // gives a Q of 20. The linked corners at 200 and 5000 Hz are left out meanwhile.
  eq->SetListening(true, 1000.0, 0.0);
  eq->Recalculate();
  ASSERT_EQ(S().count, 1);
  EXPECT_EQ(S().bands[0].type, MAudioFilters::BandPass);
  EXPECT_EQ(S().bands[0].q, 20.0);
  EXPECT_FALSE(S().highPassActive);
  EXPECT_FALSE(S().lowPassActive);
  for (double at : {900.0, 1000.0, 1100.0}) {
    EXPECT_NEAR(DesignedMagnitude(S().bands, 1, at, kFs),
                ReferenceMagnitude(MAudioFilters::BandPass, 0.0, 1000.0, kFs, 20.0, at), 1e-9);
  }

  eq->SetBandGainFactor(0.0f);
  eq->Recalculate();
  EXPECT_EQ(S().count, 1);  // the listening band-pass is still made
  // With listening off, the factor of 0 takes effect and drops the bands. The corner filters come
  // back, since the factor does not apply to them.
  eq->SetListening(false, 1000.0, 0.0);
  eq->Recalculate();
  EXPECT_EQ(S().count, 0);
  EXPECT_TRUE(S().highPassActive);
  EXPECT_TRUE(S().lowPassActive);
}

TEST_F(MEqualizerProcessorTest, CornerFiltersAreButterworthCascades) {
  const double hpHz = 150.0, lpHz = 6000.0;
  const double hp = std::log10(hpHz), lp = std::log10(lpHz);
  eq->SetCornerValues(&hp, &lp);
  // Slope s makes s second-order sections, a Butterworth filter of order 2s. Slope 0 is the
  // special case of a single one-pole section.
  for (int slope : {0, 1, 2, 5}) {
    SCOPED_TRACE(slope);
    eq->SetSlopes(slope, slope);
    eq->Recalculate();
    ASSERT_TRUE(S().highPassActive);
    ASSERT_TRUE(S().lowPassActive);
    EXPECT_EQ(S().highPass.count, slope == 0 ? 1 : slope);
    EXPECT_EQ(S().lowPass.count, slope == 0 ? 1 : slope);
    for (double at : {40.0, 150.0, 1000.0, 6000.0, 15000.0}) {
      double hpExpected, lpExpected;
      if (slope == 0) {
        hpExpected = ReferenceMagnitude(MAudioFilters::HighPass6, 0, hpHz, kFs, 0.7071, at);
        lpExpected = ReferenceMagnitude(MAudioFilters::LowPass6, 0, lpHz, kFs, 0.7071, at);
      } else {
        // The bilinear Butterworth magnitudes of order 2 slope.
        const double th = std::tan(M_PI * at / kFs);
        const double rh = std::tan(M_PI * hpHz / kFs) / th, rl = th / std::tan(M_PI * lpHz / kFs);
        hpExpected = 1 / std::sqrt(1 + std::pow(rh, 4.0 * slope));
        lpExpected = 1 / std::sqrt(1 + std::pow(rl, 4.0 * slope));
      }
      // The whole cascade is compared, because Butterworth sections have different Qs and match
      // the law as a product, not one by one.
      EXPECT_NEAR(DesignedMagnitude(S().highPass.sections, S().highPass.count, at, kFs), hpExpected,
                  1e-8 + 1e-6 * hpExpected)
          << at;
      EXPECT_NEAR(DesignedMagnitude(S().lowPass.sections, S().lowPass.count, at, kFs), lpExpected,
                  1e-8 + 1e-6 * lpExpected)
          << at;
    }
  }
  // At the ends of the axis the corners are off.
  const double bottom = std::log10(20.0), top = std::log10(20000.0);
  eq->SetCornerValues(&bottom, &top);
  eq->Recalculate();
  EXPECT_FALSE(S().highPassActive);
  EXPECT_FALSE(S().lowPassActive);
}

// Values no editor would produce, as a hostile settings file can: the
// section arrays never overflow and every section is a valid design.
TEST_F(MEqualizerProcessorTest, HostileBandsStayWithinTheSectionCapacity) {
  {
    // The fields are written directly, without ClampBand, so the bounds have to hold inside
    // Recalculate itself.
    auto lock = eq->LockBands();
    for (int i = 0; i < 6; ++i) {
      Band& b = *eq->GetBand(i);
      b.enabled = true;
      b.type = MAudioFilters::LowPass;
      // Orders from 17 to 5017 are cut to 9, which makes 10 sections for each of the six low-pass
      // bands.
      b.order = 17 + i * 1000;
      b.x = std::log10(500.0 + i * 100);
    }
  }
  eq->Recalculate();
  EXPECT_EQ(S().count, 60);  // order clamped to 9

  {
    auto lock = eq->LockBands();
    for (int i = 0; i < 6; ++i) {
      Band& b = *eq->GetBand(i);
      // Types go to the nearest end of the range, 99 to 8 and -5 to 0. The three notches get order
      // 0 and one section each. The harmonics of the three peaks neither fade (depth 1) nor climb
      // (0 semitones), so just the count stops them, cut from 100000 to 16: 17 sections with the
      // band itself.
      b.type = i % 2 == 0 ? 99 : -5;  // Notch and Peak
      b.order = -3;
      b.harmonicsMaxCount = 100000;
      b.harmonicsDepth = 1.0;
      b.harmonicsSemitones = 0.0;  // harmonics never climb to Nyquist
      b.y = 6.0;
    }
  }
  eq->Recalculate();
  EXPECT_EQ(S().count, 3 * 1 + 3 * 17);
  for (int i = 0; i < S().count; ++i) {
    EXPECT_GE(S().bands[i].type, 0);
    EXPECT_LE(S().bands[i].type, 8);
    EXPECT_TRUE(std::isfinite(S().bands[i].b0));
  }

  {
    auto lock = eq->LockBands();
    // NaN fails every ordered comparison, so it can slip past a limit written as a plain less-than
    // test. At this point bands 0, 2 and 4 are notches and 1, 3 and 5 are peaks.
    eq->GetBand(0)->x = std::numeric_limits<double>::quiet_NaN();
    eq->GetBand(1)->y = std::numeric_limits<double>::infinity();
    eq->GetBand(3)->harmonicsSemitones = std::numeric_limits<double>::quiet_NaN();
    eq->GetBand(5)->harmonicsDepth = std::numeric_limits<double>::quiet_NaN();
  }
  eq->Recalculate();
  // Bands 0 and 1 make nothing, 3 and 5 only their fundamental, 2 and 4 stay.
  EXPECT_EQ(S().count, 2 + 1 + 1);
  for (int i = 0; i < S().count; ++i)
    EXPECT_TRUE(std::isfinite(S().bands[i].b0) && std::isfinite(S().bands[i].minusA1));

  Band hostile;
  hostile.type = 12;
  hostile.order = 400;
  hostile.harmonicsMaxCount = -4;
  hostile.x = 9.0;
  hostile.y = -1e9;
  hostile.width = std::numeric_limits<double>::quiet_NaN();
  hostile.harmonicsDepth = 3.0;
  hostile.harmonicsSemitones = 100.0;
  // ClampBand works in place. Numbers outside a range move to the limit they exceed; a NaN has no
  // nearest limit, so the width falls back to its default.
  MEqualizerBase::ClampBand(hostile);
  EXPECT_EQ(hostile.type, 8);
  EXPECT_EQ(hostile.order, 9);
  EXPECT_EQ(hostile.harmonicsMaxCount, 0);
  EXPECT_EQ(hostile.x, MEqualizerBase::kMaxX);
  EXPECT_EQ(hostile.y, -24.0);
  EXPECT_EQ(hostile.width, MEqualizerBase::DefaultWidth());
  EXPECT_EQ(hostile.harmonicsDepth, 1.0);
  EXPECT_EQ(hostile.harmonicsSemitones, 48.0);
}

TEST_F(MEqualizerProcessorTest, NothingIsDesignedAtOrAboveHalfTheRateOrBeforePreparing) {
  auto fresh = std::make_unique<Equalizer>();
  fresh->Recalculate();
  EXPECT_EQ(fresh->GetSections().count, 0);

  // A 20 kHz peak at 32 kHz would be an unstable section.
  eq->Prepare(32000.0);
  Only(MAudioFilters::Peak, 20000.0, 6.0, 0.5);
  // Half the rate is now 16000 Hz, and both corners lie above it. A low-pass there would let
  // everything through, so it is off. A high-pass there should remove the signal, so it stays on,
  // with its frequency pulled below 16000.
  const double lp = std::log10(19000.0), hp = std::log10(18000.0);
  eq->SetCornerValues(&hp, &lp);
  eq->Recalculate();
  EXPECT_EQ(S().count, 0);
  EXPECT_FALSE(S().lowPassActive);
  ASSERT_TRUE(S().highPassActive);
  EXPECT_LT(S().highPass.sections[0].frequency, 16000.0);
}

// --- processing -------------------------------------------------------------

std::vector<float> Process(Equalizer& eq, MEqualizerBase::ChannelState& state, const std::vector<float>& x, int block) {
  // Feeds x through in blocks, the last one shortened: 4096 samples in blocks of 1023 end with a
  // block of 4. The state carries the filter memory across blocks and is not reset here. block
  // must be positive, since i advances by it.
  std::vector<float> y(x.size());
  for (size_t i = 0; i < x.size(); i += block) {
    const int n = static_cast<int>(std::min<size_t>(block, x.size() - i));
    eq.ProcessChannel(state, x.data() + i, y.data() + i, n);
  }
  return y;
}

TEST_F(MEqualizerProcessorTest, ProcessedSinesHaveTheDesignedGain) {
  const double hp = std::log10(100.0), lp = std::log10(8000.0);
  eq->SetCornerValues(&hp, &lp);
  // The first slope belongs to the high-pass and the second to the low-pass; they lead to the
  // exponents 4 and 8 below.
  eq->SetSlopes(1, 2);
  Only(MAudioFilters::Peak, 1000.0, 9.0, 0.6);
  eq->Recalculate();
  const double q = ReferenceQ(0.6);
  for (double f : {60.0, 1000.0, 3000.0, 12000.0}) {
    SCOPED_TRACE(f);
    auto state = std::make_unique<MEqualizerBase::ChannelState>();
    const std::vector<float> x = vellisant::test::Sine(f, kFs, 48000);
    const std::vector<float> y = Process(*eq, *state, x, 512);
    // Butterworth corners by their magnitude law, the peak by the cookbook.
    const double th = std::tan(M_PI * f / kFs);
    const double hpGain = 1 / std::sqrt(1 + std::pow(std::tan(M_PI * 100.0 / kFs) / th, 4.0));
    const double lpGain = 1 / std::sqrt(1 + std::pow(th / std::tan(M_PI * 8000.0 / kFs), 8.0));
    // 0.5 is the amplitude of the test sine. Corners and bands are in series, so their gains
    // multiply.
    const double expected = 0.5 * hpGain * lpGain * ReferenceMagnitude(0, 9.0, 1000.0, kFs, q, f);
    // Measuring starts after 24000 samples, when the filters have settled. The other 24000 hold
    // whole periods of all four frequencies, 30 of them at 60 Hz.
    EXPECT_NEAR(vellisant::test::SineAmplitude(y, 24000, 24000, f, kFs), expected, 2e-5 + 1e-4 * expected);
  }
}

TEST_F(MEqualizerProcessorTest, ChunkedAndInPlaceProcessingMatchOneCall) {
  const double hp = std::log10(80.0);
  eq->SetCornerValues(&hp, nullptr);
  Band& b = Only(MAudioFilters::Peak, 700.0, -8.0, 0.4);
  {
    auto lock = eq->LockBands();
    b.harmonicsDepth = 0.7;
  }
  eq->Recalculate();
  std::vector<float> x(4096);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(std::sin(0.37 * i) + 0.3 * std::cos(0.051 * i));

  auto whole = std::make_unique<MEqualizerBase::ChannelState>();
  const std::vector<float> reference = Process(*eq, *whole, x, static_cast<int>(x.size()));
  for (int block : {1, 7, 31, 1023}) {
    SCOPED_TRACE(block);
    auto state = std::make_unique<MEqualizerBase::ChannelState>();
    // The results must be equal, not just close. The block sizes are odd, so code that works on
    // groups of samples has to treat the remainder with the same arithmetic.
    EXPECT_EQ(Process(*eq, *state, x, block), reference);
  }
  auto inPlace = std::make_unique<MEqualizerBase::ChannelState>();
  std::vector<float> buffer = x;
  eq->ProcessChannel(*inPlace, buffer.data(), buffer.data(), static_cast<int>(buffer.size()));
  EXPECT_EQ(buffer, reference);
  // Nothing to do: a copy.
  eq->ProcessChannel(*inPlace, x.data(), buffer.data(), 0);
  EXPECT_EQ(buffer, reference);
}

TEST_F(MEqualizerProcessorTest, ProcessingAndRecalculationAllocateNothing) {
  auto state = std::make_unique<MEqualizerBase::ChannelState>();
  std::vector<float> x = vellisant::test::Sine(440.0, kFs, 256), y(256);
  // This first block runs ahead of the counter because the first use of a state may allocate its
  // filter sets.
  eq->ProcessChannel(*state, x.data(), y.data(), 256);
  vellisant::test::AllocationCounter counter;
  for (int i = 0; i < 20; ++i) {
    {
      auto lock = eq->LockBands();
      // Gains from -10 to 9 dB make every pass a new design, so the count covers a real redesign
      // and its hand-over to processing.
      eq->GetBand(3)->y = i - 10.0;
    }
    eq->Recalculate();
    eq->ProcessChannel(*state, x.data(), y.data(), 256);
  }
  EXPECT_EQ(counter.Allocations(), 0);
}

TEST_F(MEqualizerProcessorTest, ANonFiniteInputBlockIsDroppedAndTheFiltersRecover) {
  Only(MAudioFilters::Peak, 1000.0, 6.0, 0.5);
  eq->Recalculate();
  auto state = std::make_unique<MEqualizerBase::ChannelState>();
  std::vector<float> x = vellisant::test::Sine(1000.0, kFs, 9600), y(x.size());
  // A NaN that enters a recursive filter feeds back into its memory and stays in the later output.
  // The block that holds it is therefore silenced as a whole, including the 100 good samples
  // before it.
  x[100] = std::numeric_limits<float>::quiet_NaN();
  eq->ProcessChannel(*state, x.data(), y.data(), 4800);
  for (int i = 0; i < 4800; ++i) ASSERT_EQ(y[i], 0.0f) << i;
  eq->ProcessChannel(*state, x.data() + 4800, y.data() + 4800, 4800);
  for (int i = 4800; i < 9600; ++i) ASSERT_TRUE(std::isfinite(y[i])) << i;
  EXPECT_NEAR(vellisant::test::SineAmplitude(y, 7200, 2400, 1000.0, kFs), 0.5 * std::pow(10.0, 6.0 / 20), 1e-3);
}

TEST_F(MEqualizerProcessorTest, ReleasingAChannelStateFreesEverySet) {
  const double hp = std::log10(100.0), lp = std::log10(5000.0);
  eq->SetCornerValues(&hp, &lp);
  eq->Recalculate();
  auto state = std::make_unique<MEqualizerBase::ChannelState>();
  std::vector<float> x(64, 0.25f), y(64);
  eq->ProcessChannel(*state, x.data(), y.data(), 64);
  // The corners at 100 and 5000 Hz are there so that processing uses all three groups and there is
  // something to free in each.
  EXPECT_NE(state->bandSections[0].mixed.Get(), nullptr);
  EXPECT_NE(state->highPassSections[0].mixed.Get(), nullptr);
  EXPECT_NE(state->lowPassSections[0].mixed.Get(), nullptr);
  eq->ReleaseChannelState(*state);
  EXPECT_EQ(state->bandSections[0].mixed.Get(), nullptr);
  EXPECT_EQ(state->highPassSections[0].mixed.Get(), nullptr);
  EXPECT_EQ(state->lowPassSections[0].mixed.Get(), nullptr);
}

// A GUI thread redesigns while the audio thread processes: the audio thread
// always sees one complete design (checked by the thread sanitizer build)
// and, once the GUI thread is done, the last one.
TEST_F(MEqualizerProcessorTest, RecalculationOnAnotherThreadHandsOverCompleteDesigns) {
  Only(MAudioFilters::Peak, 1000.0, 0.0, 0.5);
  eq->Recalculate();
  std::atomic<bool> done{false};
  std::thread gui([&] {
    for (int i = 0; i < 400; ++i) {
      {
        auto lock = eq->LockBands();
        eq->GetBand(3)->y = (i % 2 == 0) ? 12.0 : -12.0;
        eq->GetBand(3)->order = i % 5;
      }
      eq->Recalculate();
    }
    {
      auto lock = eq->LockBands();
      eq->GetBand(3)->y = 6.0;
    }
    eq->Recalculate();
    // This release store pairs with the acquire load in the loop below: once the loop sees done,
    // the last Recalculate with 6 dB has happened before it.
    done.store(true, std::memory_order_release);
  });
  auto state = std::make_unique<MEqualizerBase::ChannelState>();
  std::vector<float> x = vellisant::test::Sine(1000.0, kFs, 480), y(480);
  int blocks = 0;
  // At least 50 blocks run even if the other thread finishes at once.
  while (!done.load(std::memory_order_acquire) || blocks < 50) {
    eq->ProcessChannel(*state, x.data(), y.data(), 480);
    // The loudest steady output is 0.5 at 12 dB, about 1.99. A limit of 3.0 leaves room for the
    // transient of a switch and still catches a filter that runs away.
    for (float v : y) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 3.0f);
    ++blocks;
  }
  gui.join();
  std::vector<float> sine = vellisant::test::Sine(1000.0, kFs, 9600), out;
  // The same state goes on here, so the last design must take over without a reset. The first 4800
  // samples are left for settling.
  out = Process(*eq, *state, sine, 480);
  EXPECT_NEAR(vellisant::test::SineAmplitude(out, 4800, 4800, 1000.0, kFs), 0.5 * std::pow(10.0, 6.0 / 20), 1e-3);
}

// A preparation keeps the last design only when nothing it reads moved: after
// any one input changes, a second preparation must play exactly like a new
// equalizer prepared once with the final inputs.
struct PreparedRig {
  Equalizer eq;
  // The equalizer holds the addresses of hp and lp, so a rig has to stay where it was built; a
  // copy would remain linked to the corners of the first rig.
  double hp = std::log10(100.0), lp = std::log10(8000.0), otherCorner = std::log10(300.0);
  PreparedRig() {
    eq.SetCornerValues(&hp, &lp);
    eq.SetSlopes(2, 2);
    auto lock = eq.LockBands();
    Band& b = *eq.GetBand(3);
    // Band 3 gets harmonics and band 5 a gain, so that changes to the harmonic fields, the current
    // band or the number of bands can be heard.
    b.y = 6.0;
    b.harmonicsDepth = 0.8;
    b.harmonicsMaxCount = 3;
    eq.GetBand(5)->enabled = true;
    eq.GetBand(5)->y = -4.0;
  }
  Band& B(int i) { return *eq.GetBand(i); }
  std::vector<float> Play() {
    std::vector<float> x(2048);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(std::sin(0.37 * i) + 0.3 * std::cos(0.051 * i));
    // A new state for each call makes the output depend on the design alone, so two rigs can be
    // compared sample by sample.
    auto state = std::make_unique<MEqualizerBase::ChannelState>();
    return Process(eq, *state, x, 256);
  }
};

TEST(MEqualizerPreparationTest, APreparationFollowsEveryDesignInput) {
  // before sets the scene, such as a low-pass type without which an order would not count; change
  // is the input under test; rate is that of the final Prepare. Both steps are plain function
  // pointers, so the lambdas must capture nothing.
  struct Case {
    const char* name;
    void (*before)(PreparedRig&);
    void (*change)(PreparedRig&);
    double rate;
  };
  auto none = [](PreparedRig&) {};
  auto listen = [](PreparedRig& r) { r.eq.SetListening(true, 1500.0, 0.5); };
  auto autoListen = [](PreparedRig& r) {
    r.eq.SetAutoListen(true);
    r.eq.SetCurrentBand(3);
  };
  const Case cases[] = {
      {"frequency", none, [](PreparedRig& r) { r.B(3).x = std::log10(2500.0); }, kFs},
      {"gain", none, [](PreparedRig& r) { r.B(3).y = -9.0; }, kFs},
      {"enabled", none,
       [](PreparedRig& r) {
         r.B(1).enabled = true;
         r.B(1).y = 5.0;
       },
       kFs},
      {"width", none, [](PreparedRig& r) { r.B(3).width = 0.3; }, kFs},
      {"type", none, [](PreparedRig& r) { r.B(3).type = MAudioFilters::LowPass; }, kFs},
      {"order", [](PreparedRig& r) { r.B(3).type = MAudioFilters::LowPass; }, [](PreparedRig& r) { r.B(3).order = 2; },
       kFs},
      {"harmonics depth", none, [](PreparedRig& r) { r.B(3).harmonicsDepth = 0.4; }, kFs},
      {"harmonics count", none, [](PreparedRig& r) { r.B(3).harmonicsMaxCount = 1; }, kFs},
      {"harmonics spacing", none, [](PreparedRig& r) { r.B(3).harmonicsSemitones = 7.0; }, kFs},
      {"harmonic switch", none, [](PreparedRig& r) { r.B(3).harmonics[1] = false; }, kFs},
      {"linear harmonics", none, [](PreparedRig& r) { r.B(3).harmonicsLinear = true; }, kFs},
      {"band count", none, [](PreparedRig& r) { r.eq.GetBands().RemoveAt(5); }, kFs},
      {"rate", none, none, 44100.0},
      {"auto-listen", none, autoListen, kFs},
      {"auto-listen band", autoListen, [](PreparedRig& r) { r.eq.SetCurrentBand(5); }, kFs},
      {"listening", none, listen, kFs},
      {"listening frequency", listen, [](PreparedRig& r) { r.eq.SetListening(true, 400.0, 0.5); }, kFs},
      {"listening width", listen, [](PreparedRig& r) { r.eq.SetListening(true, 1500.0, 0.9); }, kFs},
      {"corner value", none, [](PreparedRig& r) { r.hp = std::log10(200.0); }, kFs},
      {"corner link", none, [](PreparedRig& r) { r.eq.SetCornerValues(&r.otherCorner, &r.lp); }, kFs},
      {"no corner", none, [](PreparedRig& r) { r.eq.SetCornerValues(&r.hp, nullptr); }, kFs},
      {"slopes", none, [](PreparedRig& r) { r.eq.SetSlopes(2, 5); }, kFs},
      // Designs in between, then the inputs of the kept design again.
      {"recalculated and restored",
       [](PreparedRig& r) {
         // The inputs end where the first preparation found them, but the design in use is the one
         // for 12 dB. A comparison with the inputs of that preparation alone would keep it, so a
         // Recalculate in between has to count too.
         r.B(3).y = 12.0;
         r.eq.Recalculate();
       },
       [](PreparedRig& r) { r.B(3).y = 6.0; }, kFs},
      {"gain factor recalculated",
       [](PreparedRig& r) {
         // In the kept rig this makes a design with a factor of 0.25; in the fresh one it runs
         // before any preparation and designs nothing. The Prepare that follows has to bring both
         // to the same sound.
         r.eq.SetBandGainFactor(0.25f);
         r.eq.Recalculate();
       },
       none, kFs},
  };
  PreparedRig plain;
  plain.eq.Prepare(kFs);
  const std::vector<float> unchanged = plain.Play();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto kept = std::make_unique<PreparedRig>();
    // The kept rig is changed between two preparations, the fresh one before its single one, so a
    // design wrongly kept shows as a difference.
    kept->eq.Prepare(kFs);
    c.before(*kept);
    c.change(*kept);
    kept->eq.Prepare(c.rate);
    auto fresh = std::make_unique<PreparedRig>();
    c.before(*fresh);
    c.change(*fresh);
    fresh->eq.Prepare(c.rate);
    const std::vector<float> expected = fresh->Play();
    // The last two end at the plain inputs; every other change must matter.
    const bool backToPlain = &c >= cases + std::size(cases) - 2;
    if (!backToPlain) {
      // If a change made no difference to the sound, a stale design would pass the comparison
      // below unnoticed.
      ASSERT_NE(expected, unchanged) << "the change must matter";
    }
    EXPECT_EQ(kept->Play(), expected);
    EXPECT_EQ(kept->eq.GetSections().count, fresh->eq.GetSections().count);
  }
  // Nothing changed: the kept design plays on.
  plain.eq.Prepare(kFs);
  EXPECT_EQ(plain.Play(), unchanged);
}

TEST(ComplexDivideTest, SmithsMethodAndDivisionByZero) {
  // 1 / (cos w + i sin w) is cos w - i sin w. The angles give divisors with the larger real part
  // and others with the larger imaginary part, the two cases of Smith's method; at 1.2 the parts
  // are 0.36 and 0.93.
  for (double w : {0.0, 0.3, 1.2, 2.5, -0.8}) {
    MComplex a{1.0, 0.0};
    ComplexDivide(a, {std::cos(w), std::sin(w)});
    EXPECT_NEAR(a.re, std::cos(w), 1e-15);
    EXPECT_NEAR(a.im, -std::sin(w), 1e-15);
  }
  MComplex a{3.0, -2.0};
  // The quotient replaces the first argument: (-6.5 - 13i) / 16.25 = -0.4 - 0.8i.
  ComplexDivide(a, {0.5, 4.0});  // (3 - 2i) / (0.5 + 4i)
  const std::complex<double> expected = std::complex<double>(3.0, -2.0) / std::complex<double>(0.5, 4.0);
  EXPECT_NEAR(a.re, expected.real(), 1e-15);
  EXPECT_NEAR(a.im, expected.imag(), 1e-15);
  MComplex z{1.0, 1.0};
  // A try block is used because the message is checked as well; ADD_FAILURE covers the case that
  // nothing is thrown.
  try {
    ComplexDivide(z, {0.0, 0.0});
    ADD_FAILURE() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetMessage(), MString("Complex division by zero."));
  }
}

}  // namespace
