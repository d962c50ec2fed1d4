/*
 * Drives the side chain through its static functions: Prepare designs the fixed sections for a
 * rate, SetupFilters designs the low-pass and high-pass from the current fields, and Process runs
 * the switched-on stages with a ChannelState that carries the history between blocks. Expected
 * values come from the sections' frequency response, from a plain reference chain written out
 * here, or from the equalizer run directly. Fields changed after SetupFilters need another call
 * before the two corner filters follow them. The storage tests send the same fields through Store,
 * whose context decides between saving and loading, and check defaults, round trips and clamping.
 */
#include "dsp/filters/FilterResponse.h"
#include "dynamics/MDynamicsProcessorSideChain.h"
#include "streams/xml/MXMLItem.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

using SideChain = MDynamicsProcessorSideChain;
using vellisant::test::Response;

constexpr double kPi = 3.141592653589793;

// Gives a side chain ready to process at this rate. With the default fields both corner filters
// stay off, so a test that wants them sets its corners and calls SetupFilters again.
std::unique_ptr<SideChain> Prepared(double rate) {
  auto r = std::make_unique<SideChain>();
  SideChain::Prepare(*r, rate);
  // Has to be set before SetupFilters, which switches both corner filters off while this is false.
  r->filtersEnabled = true;
  SideChain::SetupFilters(*r, rate);
  return r;
}

// Unit amplitude, starting at phase zero. The angle is computed in double from the sample index,
// not accumulated, so long signals do not drift before the narrowing to float.
std::vector<float> Sine(double f, double rate, int n) {
  std::vector<float> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(std::sin(2.0 * kPi * f * i / rate));
  return x;
}

// The phase of branch 1 minus that of branch 0, in degrees within -180 .. 180.
double BranchPhaseLead(const SideChain& r, double f, double rate) {
  std::complex<double> h0 = 1.0, h1 = 1.0;
  // The two branches are interleaved in one array: even sections form branch 0 and odd ones branch
  // 1. Multiplying the responses of a branch gives the response of its sections in series.
  for (int stage = 0; stage < SideChain::kQuadratureStages; ++stage) {
    h0 *= Response(r.quadrature[2 * stage], f, rate);
    h1 *= Response(r.quadrature[2 * stage + 1], f, rate);
  }
  // The argument of the quotient is the phase difference already wrapped once, so the two phases
  // need no unwrapping of their own.
  return std::arg(h1 / h0) * 180.0 / kPi;
}

TEST(MDynamicsProcessorSideChainTest, DefaultsRunNothing) {
  auto r = Prepared(44100);
  EXPECT_FALSE(r->lowPassActive);
  EXPECT_FALSE(r->highPassActive);
  EXPECT_FALSE(SideChain::IsActive(*r));
  // Pointers to members let one loop flip each switch alone. Each is turned off again before the
  // next, so a true IsActive can come from that single switch.
  bool SideChain::*switches[] = {&SideChain::psychoAcousticPrefiltering, &SideChain::threePhaseFiltering,
                                 &SideChain::equalizerEnabled};
  for (bool SideChain::*s : switches) {
    (*r).*s = true;
    EXPECT_TRUE(SideChain::IsActive(*r));
    (*r).*s = false;
  }
  // With no stage on, Process copies.
  SideChain::ChannelState state;
  const std::vector<float> x = Sine(440, 44100, 100);
  // Prefilled with a value the sine never reaches, so output samples left unwritten would show up
  // in the exact comparison.
  std::vector<float> y(100, 7.0f);
  SideChain::Process(*r, state, x.data(), y.data(), 100);
  EXPECT_EQ(y, x);
}

// The range ends are 20 Hz and 20000 Hz. A corner less than 1 Hz from its end counts as "no
// filter", and a full hertz away, on either side, switches the filter on.
TEST(MDynamicsProcessorSideChainTest, CornersWithinOneHertzOfTheRangeEndsSwitchTheirStageOff) {
  struct Case {
    double minFrequency, maxFrequency;
    bool highPass, lowPass;
  };
  // 20.5 is half a hertz from 20 and stays off, while 21.0 and 19.0 are exactly one away and
  // switch on. The last two cases move a single corner, which shows that the two filters are
  // decided separately.
  const Case cases[] = {
      {20.0, 20000.0, false, false}, {20.5, 20000.5, false, false}, {21.0, 20001.0, true, true},
      {19.0, 19999.0, true, true},   {200.0, 20000.0, true, false}, {20.0, 5000.0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minFrequency << " .. " << c.maxFrequency);
    auto r = Prepared(44100);
    r->minFrequency = c.minFrequency;
    r->maxFrequency = c.maxFrequency;
    SideChain::SetupFilters(*r, 44100);
    EXPECT_EQ(r->highPassActive, c.highPass);
    EXPECT_EQ(r->lowPassActive, c.lowPass);
    // The master switch wins over the corners: after the next SetupFilters both flags are clear
    // even for the cases that had both filters on.
    r->filtersEnabled = false;
    SideChain::SetupFilters(*r, 44100);
    EXPECT_FALSE(r->highPassActive);
    EXPECT_FALSE(r->lowPassActive);
  }
}

TEST(MDynamicsProcessorSideChainTest, LowAndHighPassAreCookbookSectionsAtTheirCorners) {
  auto r = Prepared(48000);
  // The lower corner and maxQ belong to the high-pass, the upper corner and resonance to the
  // low-pass. The two Q values differ so that a mix-up would fail the checks at the corners.
  r->minFrequency = 150.0;
  r->maxQ = 2.0;
  r->maxFrequency = 3000.0;
  r->resonance = 0.5;
  SideChain::SetupFilters(*r, 48000);
  // A second-order low-pass or high-pass has a gain of Q at its corner.
  EXPECT_NEAR(std::abs(Response(r->lowPass, 3000.0, 48000)), 0.5, 1e-6);
  EXPECT_NEAR(std::abs(Response(r->lowPass, 1.0, 48000)), 1.0, 1e-6);
  EXPECT_LT(std::abs(Response(r->lowPass, 20000.0, 48000)), 0.03);
  EXPECT_NEAR(std::abs(Response(r->highPass, 150.0, 48000)), 2.0, 1e-5);
  EXPECT_NEAR(std::abs(Response(r->highPass, 20000.0, 48000)), 1.0, 1e-3);
  // 15 Hz is a tenth of the corner, where a second-order slope leaves about (1/10)^2 = 0.01 of the
  // amplitude.
  EXPECT_LT(std::abs(Response(r->highPass, 15.0, 48000)), 0.011);
  EXPECT_EQ(r->lowPass.type, MAudioFilters::LowPass);
  EXPECT_EQ(r->highPass.type, MAudioFilters::HighPass);
  EXPECT_EQ(r->lowPass.frequency, 3000.0);
  EXPECT_EQ(r->highPass.q, 2.0);
}

TEST(MDynamicsProcessorSideChainTest, ThePrefilterIsFourFixedSectionsAndPassesAboveHalfTheRate) {
  auto r = Prepared(44100);
  const int32_t types[] = {MAudioFilters::HighPass, MAudioFilters::LowShelf, MAudioFilters::Peak,
                           MAudioFilters::HighShelf};
  // The design frequencies are given as powers of ten, about 94.0, 22.3, 1371.3 and 6396.5 Hz.
  // They are compared with a few units of rounding allowed, while Q and gain must match exactly.
  const double frequencies[] = {std::pow(10.0, 1.973123), std::pow(10.0, 1.347759), std::pow(10.0, 3.137128),
                                std::pow(10.0, 3.805944)};
  const double qs[] = {0.273167, 0.457839, 2.248291, 0.41};
  const double gains[] = {0.0, -17.494531, -3.0, 13.152};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(r->prefilter[k].type, types[k]);
    EXPECT_DOUBLE_EQ(r->prefilter[k].frequency, frequencies[k]);
    EXPECT_EQ(r->prefilter[k].q, qs[k]);
    EXPECT_EQ(r->prefilter[k].gain, gains[k]);
  }
  // The loudness curve: about -3 dB at the peak section's centre, a strong
  // cut at 30 Hz, a lift near 8 kHz.
  const auto gainDb = [&](double f) {
    return 20.0 * std::log10(std::abs(vellisant::test::CascadeResponse(r->prefilter, 4, f, 44100)));
  };
  // Both checks are relative to the gain at 1 kHz, so they test the shape of the curve and not its
  // overall level.
  EXPECT_LT(gainDb(30.0), gainDb(1000.0) - 10.0);
  EXPECT_GT(gainDb(8000.0), gainDb(1000.0) + 6.0);

  // At 8000 Hz the high shelf (about 6396.5 Hz) lies above half the rate.
  auto low = Prepared(8000);
  // Half the rate is 4000 Hz here. With b0 at 1 and the other coefficients at 0 the section
  // returns its input unchanged, so the cascade can still run all four sections.
  const MAudioFilters::Filter<double>& shelf = low->prefilter[3];
  EXPECT_EQ(shelf.b0, 1.0);
  EXPECT_EQ(shelf.b1, 0.0);
  EXPECT_EQ(shelf.b2, 0.0);
  EXPECT_EQ(shelf.minusA1, 0.0);
  EXPECT_EQ(shelf.minusA2, 0.0);
  // A section that passes the signal through has b1 = 0, so a nonzero b1 shows that the three
  // lower sections were still designed at this rate.
  for (int k = 0; k < 3; ++k) EXPECT_NE(low->prefilter[k].b1, 0.0) << k;
}

TEST(MDynamicsProcessorSideChainTest, TheBranchesStayNinetyDegreesApart) {
  auto r = Prepared(44100);
  // Steps of 5 percent space the 122 test frequencies evenly on a logarithmic scale, so the low
  // end is checked as densely as the high end.
  for (double f = 50.0; f <= 19000.0; f *= 1.05) {
    const double lead = BranchPhaseLead(*r, f, 44100);
    // Branch 1 leads, by 88.97 degrees at 50 Hz and at most 91.09.
    ASSERT_GE(lead, 88.95) << f;
    ASSERT_LE(lead, 91.1) << f;
  }
  // Below 50 Hz the match falls off quickly. This pins how far it has gone at 20 Hz, so a changed
  // design shows even outside the band where 90 degrees holds.
  EXPECT_NEAR(BranchPhaseLead(*r, 20.0, 44100), 63.4, 0.1);
  // Every section is an all-pass.
  for (const auto& section : r->quadrature) {
    EXPECT_EQ(section.type, MAudioFilters::AllPass);
    // Unit gain in each section means that the branches differ in phase alone. The smoothing
    // relies on that when it treats them as the sine and cosine of one signal.
    for (double f : {20.0, 1000.0, 15000.0}) EXPECT_NEAR(std::abs(Response(section, f, 44100)), 1.0, 1e-9);
  }
}

TEST(MDynamicsProcessorSideChainTest, SpectralSmoothingGivesASteadyEnvelopeOfASine) {
  auto r = Prepared(44100);
  r->threePhaseFiltering = true;
  SideChain::ChannelState state;
  // (|sin| + |cos| + |sin(t + pi/4)| + |sin(t - pi/4)|) / (2 sqrt 2) lies in
  // 0.8536 .. 0.9239 with a mean of 4 (2 / pi) / (2 sqrt 2) = 0.9003; the
  // branches' degree of phase error widens the band a little.
  for (double f : {200.0, 1000.0, 5000.0}) {
    SCOPED_TRACE(f);
    std::vector<float> x = Sine(f, 44100, 44100);
    // Input and output are the same buffer, which Process must allow.
    SideChain::Process(*r, state, x.data(), x.data(), int32_t(x.size()));
    double sum = 0.0;
    // The first half second is skipped so that the all-pass sections can settle. The state is
    // carried over from the previous frequency, so this also lets the tail of the last tone die
    // away.
    for (size_t i = 22050; i < x.size(); ++i) {
      ASSERT_GE(x[i], 0.845f) << i;
      ASSERT_LE(x[i], 0.93f) << i;
      sum += x[i];
    }
    // The 22050 samples hold 100, 500 or 2500 whole periods of the three tones, so no partial
    // period pulls the mean away from the theoretical value.
    EXPECT_NEAR(sum / 22050.0, 4.0 * (2.0 / kPi) / (2.0 * std::sqrt(2.0)), 0.002);
  }
}

// The stages in their order, each pass a plain direct-form biquad in double
// on float data, then the offset: what Process must reproduce.
std::vector<float> ReferenceChain(const SideChain& r, std::vector<float> x) {
  // The history starts at zero on each call, so a pass covers the whole signal in one go. Process
  // has to give the same result from states kept between blocks.
  const auto pass = [](const MAudioFilters::Filter<double>& f, std::vector<float>& v) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float& s : v) {
      const double in = s;
      // The feedback coefficients are stored with their sign already turned, so these terms are
      // added, not subtracted.
      const double out = f.b0 * in + f.b1 * x1 + f.b2 * x2 + f.minusA1 * y1 + f.minusA2 * y2;
      x2 = x1;
      x1 = in;
      y2 = y1;
      y1 = out;
      // The next section sees the sample rounded to float plus the offset, while y1 keeps the
      // unrounded double without it. The offset is lost in rounding for samples above roughly
      // 3e-8, but silence becomes 1e-15 instead of zero.
      s = float(out) + 1e-15f;
    }
  };
  // The order matters for the comparison: the smoothing takes absolute values, so moving a filter
  // across it would give another signal.
  if (r.psychoAcousticPrefiltering)
    for (const auto& section : r.prefilter) pass(section, x);
  if (r.lowPassActive) pass(r.lowPass, x);
  if (r.highPassActive) pass(r.highPass, x);
  if (r.threePhaseFiltering) {
    // Both branches start from the same filtered signal and are then run separately, since each
    // needs its own history.
    std::vector<float> a = x, b = x;
    for (int stage = 0; stage < SideChain::kQuadratureStages; ++stage) {
      pass(r.quadrature[2 * stage], a);
      pass(r.quadrature[2 * stage + 1], b);
    }
    // s1 and s2 are both about 0.7071 and k2 is about -0.7071, so the first two terms are the
    // branch pair turned by 45 degrees. For a = 1 and b = 0 the sum is 0.7071 + 0.7071 + 1 + 0 =
    // 2.4142, and divided by 2.8284 that gives 0.8536, the low end of the envelope.
    const double s1 = std::sin(kPi / 4), s2 = std::sin(3 * kPi / 4), k2 = std::cos(3 * kPi / 4);
    for (size_t i = 0; i < x.size(); ++i)
      x[i] = float(
          (std::fabs(a[i] * s1 + b[i] * s1) + std::fabs(a[i] * s2 + b[i] * k2) + std::fabs(a[i]) + std::fabs(b[i])) /
          (2.0 * std::sqrt(2.0)));
  }
  return x;
}

TEST(MDynamicsProcessorSideChainTest, StagesRunInOrderAndBlocksDoNotMatter) {
  // Variant 0 leaves the smoothing out, 1 the prefilter, 2 the low-pass and 3 the high-pass. Each
  // stage is thus missing once while the other three run.
  for (int variant = 0; variant < 4; ++variant) {
    SCOPED_TRACE(variant);
    auto r = Prepared(44100);
    r->psychoAcousticPrefiltering = variant != 1;
    r->threePhaseFiltering = variant >= 1;
    r->minFrequency = variant == 3 ? 20.0 : 80.0;
    r->maxFrequency = variant == 2 ? 20000.0 : 6000.0;
    r->resonance = 1.2;
    SideChain::SetupFilters(*r, 44100);
    // The three sines lie near 70, 5400 and 14700 Hz at this rate, so there is signal below,
    // between and above the corners of 80 and 6000 Hz.
    std::vector<float> x(5000);
    for (size_t i = 0; i < x.size(); ++i)
      x[i] = float(0.5 * std::sin(0.01 * i) + 0.3 * std::sin(0.77 * i) + 0.1 * std::sin(2.1 * i));
    const std::vector<float> expected = ReferenceChain(*r, x);

    SideChain::ChannelState whole;
    std::vector<float> y(x.size());
    SideChain::Process(*r, whole, x.data(), y.data(), int32_t(x.size()));
    // The reference may round differently, so a small tolerance is allowed here. The comparisons
    // between runs of Process further down are exact.
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], expected[i], 2e-5) << i;

    // In place and in odd pieces (some longer than the smoothing's work
    // block): the same samples.
    SideChain::ChannelState pieces;
    std::vector<float> z = x;
    // The step runs 1, 8, 57, 400, 1301, 108 and so on. The added 1 keeps it from reaching zero,
    // which would loop forever, and the last piece is cut to what is left.
    for (size_t at = 0, step = 1; at < z.size(); at += step, step = step * 7 % 1500 + 1) {
      const size_t n = std::min(step, z.size() - at);
      SideChain::Process(*r, pieces, z.data() + at, z.data() + at, int32_t(n));
    }
    // Exact equality: where a block ends must not influence a single bit, so everything a stage
    // remembers has to live in the ChannelState.
    EXPECT_EQ(z, y);

    // Released states start again from silence, released twice in a row
    // too, and again after a short run.
    SideChain::ReleaseChannelState(*r, whole);
    SideChain::ReleaseChannelState(*r, whole);
    std::vector<float> again(x.size());
    SideChain::Process(*r, whole, x.data(), again.data(), int32_t(x.size()));
    EXPECT_EQ(again, y);
    // A run of one sample leaves fresh history behind. Without a full release it would change the
    // start of the next run, which must equal the first one bit for bit.
    SideChain::ReleaseChannelState(*r, whole);
    SideChain::Process(*r, whole, x.data(), again.data(), 1);
    SideChain::ReleaseChannelState(*r, whole);
    SideChain::Process(*r, whole, x.data(), again.data(), int32_t(x.size()));
    EXPECT_EQ(again, y);
  }
}

TEST(MDynamicsProcessorSideChainTest, TheEqualizerStageRunsTheEqualizersSections) {
  auto r = Prepared(44100);
  r->equalizerEnabled = true;
  // The edit goes straight into the equalizer's own band through the reference, so Recalculate
  // must follow before the sections are used. Band 3 is on by default, so raising it is enough to
  // change the sound.
  MEqualizerBase::BandPoint& band = *r->equalizer.GetBand(3);
  band.y = 12.0;
  r->equalizer.Recalculate();
  const std::vector<float> x = Sine(1000, 44100, 3000);
  std::vector<float> y(x.size());
  SideChain::ChannelState state;
  SideChain::Process(*r, state, x.data(), y.data(), int32_t(x.size()));
  // A separate state keeps the direct run independent of the one inside the side chain, so both
  // start from silence.
  MEqualizerBase::ChannelState direct;
  std::vector<float> expected(x.size());
  r->equalizer.ProcessChannel(direct, x.data(), expected.data(), int32_t(x.size()));
  EXPECT_EQ(y, expected);
  // Guards the comparison above: two runs that both left the signal alone would be equal as well.
  EXPECT_NE(y, x);
  r->equalizer.ReleaseChannelState(direct);
  // The equalizer's states are released with the channel's.
  SideChain::ReleaseChannelState(*r, state);
  std::vector<float> again(x.size());
  SideChain::Process(*r, state, x.data(), again.data(), int32_t(x.size()));
  EXPECT_EQ(again, y);
  SideChain::ReleaseChannelState(*r, state);
}

// Covers redesigning the corner filters between blocks with every optional stage on, the way a
// moving control would drive it.
TEST(MDynamicsProcessorSideChainTest, ProcessingAndFilterSetupAllocateNothing) {
  auto r = Prepared(48000);
  r->psychoAcousticPrefiltering = r->threePhaseFiltering = r->equalizerEnabled = true;
  std::vector<float> x = Sine(300, 48000, 4096);
  SideChain::ChannelState state;
  // Created after the side chain, the signal and the state, so that building those is not counted.
  // The first Process on the new state does fall inside the count.
  vellisant::test::AllocationCounter counter;
  for (int k = 0; k < 10; ++k) {
    // The corners move in every round, from 40 up to 49 Hz and from 9000 down to 8991 Hz, so each
    // SetupFilters call meets new values.
    r->minFrequency = 40.0 + k;
    r->maxFrequency = 9000.0 - k;
    SideChain::SetupFilters(*r, 48000);
    SideChain::Process(*r, state, x.data(), x.data(), int32_t(x.size()));
  }
  EXPECT_EQ(counter.Allocations(), 0);
  SideChain::ReleaseChannelState(*r, state);
}

TEST(MDynamicsProcessorSideChainTest, DesignsStayStableAtLowRatesAndOddSettings) {
  // Below 33 kHz some all-pass frequencies lie above half the rate, and a
  // low-pass corner of 19 kHz does at 32 kHz.
  for (double rate : {8000.0, 22050.0, 32000.0}) {
    SCOPED_TRACE(rate);
    auto r = Prepared(rate);
    r->threePhaseFiltering = r->psychoAcousticPrefiltering = true;
    r->maxFrequency = 19000.0;
    // A negative corner, a zero Q and a Q that is not a number must all end in usable
    // coefficients. SetupFilters has to be called again because Prepared designed the filters from
    // the defaults.
    r->minFrequency = -5.0;
    r->resonance = 0.0;
    r->maxQ = std::numeric_limits<double>::quiet_NaN();
    SideChain::SetupFilters(*r, rate);
    SideChain::ChannelState state;
    std::vector<float> x = Sine(rate / 7.0, rate, 20000);
    SideChain::Process(*r, state, x.data(), x.data(), int32_t(x.size()));
    // A section with a pole outside the unit circle would grow without limit over 20000 samples,
    // so a bound of 10 on a unit sine is enough to catch it.
    for (float v : x) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 10.0f) << v;
  }
  // A rate that is not a positive number designs nothing that could blow up.
  auto r = Prepared(0.0);
  r->threePhaseFiltering = r->psychoAcousticPrefiltering = true;
  SideChain::ChannelState state;
  std::vector<float> x = Sine(100, 44100, 1000);
  SideChain::Process(*r, state, x.data(), x.data(), 1000);
  for (float v : x) ASSERT_TRUE(std::isfinite(v));
  EXPECT_FALSE(r->lowPassActive);
}

TEST(MDynamicsProcessorSideChainTest, EveryPreparationLeavesTheSectionsOfItsRate) {
  // Exact comparison is right here: the same rate must lead to the same coefficients whatever was
  // prepared before.
  const auto sameTaps = [](const MAudioFilters::Filter<double>& a, const MAudioFilters::Filter<double>& b) {
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.minusA1 == b.minusA1 && a.minusA2 == b.minusA2;
  };
  const auto fresh44 = Prepared(44100.0), fresh48 = Prepared(48000.0);
  // One object goes through all the rates, so coefficients left over from an earlier rate would
  // differ from those of the fresh side chains.
  SideChain r;
  // Again at one rate, at another, back, and back after a rate that is not
  // a number (which leaves the sections passing the signal through).
  for (double rate : {44100.0, 44100.0, 48000.0, 44100.0, std::nan(""), 44100.0, 0.0, 48000.0}) {
    SCOPED_TRACE(rate);
    SideChain::Prepare(r, rate);
    // A rate that is not a number compares unequal to both, and 0.0 matches neither, so these two
    // get a null pointer, and the loops below then expect pass-through sections.
    const SideChain* expected = rate == 44100.0 ? fresh44.get() : rate == 48000.0 ? fresh48.get() : nullptr;
    for (int k = 0; k < SideChain::kPrefilterSections; ++k) {
      const MAudioFilters::Filter<double>& f = r.prefilter[k];
      if (expected != nullptr)
        EXPECT_TRUE(sameTaps(f, expected->prefilter[k])) << k;
      else
        EXPECT_TRUE(f.b0 == 1.0 && f.b1 == 0.0 && f.b2 == 0.0 && f.minusA1 == 0.0 && f.minusA2 == 0.0) << k;
    }
    for (int k = 0; k < 2 * SideChain::kQuadratureStages; ++k) {
      const MAudioFilters::Filter<double>& f = r.quadrature[k];
      if (expected != nullptr)
        EXPECT_TRUE(sameTaps(f, expected->quadrature[k])) << k;
      else
        EXPECT_TRUE(f.b0 == 1.0 && f.b1 == 0.0 && f.b2 == 0.0 && f.minusA1 == 0.0 && f.minusA2 == 0.0) << k;
    }
  }
}

// --- the stored form --------------------------------------------------------

MString Attribute(MXMLItem& item, const char* name) {
  // HasAttribute also selects the attribute that GetAttribute, which takes no name, then returns,
  // so the test must come first. The marker text keeps a missing attribute apart from an empty
  // one.
  return item.HasAttribute(MString(name)) ? item.GetAttribute() : MString("<missing>");
}

TEST(MDynamicsProcessorSideChainStorage, DefaultsWriteTheSwitchesFrequenciesAndTheEqualizer) {
  SideChain r;
  MXMLItem advanced(MString("Advanced"));
  // The first argument gives the direction: 1 writes the fields into the item, 0 reads them from
  // it. Store itself is the same call for both.
  MXMLStoreContext save(1, &advanced);
  SideChain::Store(r, save, true);
  const std::pair<const char*, const char*> expected[] = {
      {"EnabledSideChain", "0"},       {"SideChainMinF", "20"},     {"SideChainMaxF", "20000"},
      {"SideChainResonance", "0.707"}, {"SideChainMaxQ", "0.5"},    {"DynamicsPsychoAcousticPrefiltering", "0"},
      {"ThreePhaseFiltering", "0"},    {"SideChainEqEnabled", "0"},
  };
  for (const auto& [name, text] : expected) EXPECT_EQ(Attribute(advanced, name), MString(text)) << name;
  // The count shows that nothing beyond the names listed above was written as an attribute of this
  // item.
  EXPECT_EQ(advanced.GetAttributeCount(), 8);

  ASSERT_TRUE(advanced.HasSubItem(MString("SideChainEq")));
  // GetSubItem returns the item that the HasSubItem check just before it has found, so the two
  // calls belong together.
  MXMLItem& eq = *advanced.GetSubItem();
  ASSERT_TRUE(eq.HasSubItem(MString("Graph")));
  int points = 0;
  MXMLItemIterator it(eq.GetSubItem(), MString("point"));
  while (it.Next() != nullptr) ++points;
  EXPECT_EQ(points, 6);
  EXPECT_TRUE(eq.HasSubItem(MString("Areas")));
  EXPECT_EQ(Attribute(eq, "HighPassType"), MString("HP 12"));
  EXPECT_EQ(Attribute(eq, "LowPassType"), MString("LP 12"));
  // These three are left out while they hold their defaults. SettingsRoundTrip covers the other
  // side, where a moved high-pass is written as "HighPassF".
  EXPECT_EQ(Attribute(eq, "AutoListenEnabled"), MString("<missing>"));
  EXPECT_EQ(Attribute(eq, "HighPassF"), MString("<missing>"));
  EXPECT_EQ(Attribute(eq, "LowPassF"), MString("<missing>"));

  // Without frequencies the four corner attributes stay out.
  MXMLItem bare(MString("Advanced"));
  MXMLStoreContext saveBare(1, &bare);
  SideChain::Store(r, saveBare, false);
  // What remains are the four switches, which are stored whether or not the frequencies are asked
  // for.
  EXPECT_EQ(bare.GetAttributeCount(), 4);
}

// The fields set here differ from their defaults, so a value that was not stored or not loaded
// cannot pass by chance in the fresh object.
TEST(MDynamicsProcessorSideChainStorage, SettingsRoundTrip) {
  SideChain a;
  a.filtersEnabled = true;
  a.minFrequency = 123.5;
  a.maxFrequency = 4567.25;
  a.resonance = 3.5;
  a.maxQ = 0.25;
  a.psychoAcousticPrefiltering = true;
  a.threePhaseFiltering = true;
  a.equalizerEnabled = true;
  a.equalizer.SetAutoListen(true);
  a.equalizer.SetSlopes(4, 10);
  a.equalizerHighPassX = 2.0;
  MEqualizerBase::BandPoint& band = *a.equalizer.GetBand(2);
  band.x = 3.25;
  band.y = -7.5;
  band.type = MAudioFilters::Notch;
  band.enabled = true;
  MXMLItem advanced(MString("Advanced"));
  MXMLStoreContext save(1, &advanced);
  SideChain::Store(a, save, true);
  EXPECT_EQ(Attribute(*advanced.GetOrAddSubItem(MString("SideChainEq")), "HighPassF"), MString("2"));

  SideChain b;
  MXMLStoreContext load(0, &advanced);
  SideChain::Store(b, load, true);
  EXPECT_TRUE(b.filtersEnabled);
  EXPECT_EQ(b.minFrequency, 123.5);
  EXPECT_EQ(b.maxFrequency, 4567.25);
  EXPECT_EQ(b.resonance, 3.5);
  EXPECT_EQ(b.maxQ, 0.25);
  EXPECT_TRUE(b.psychoAcousticPrefiltering);
  EXPECT_TRUE(b.threePhaseFiltering);
  EXPECT_TRUE(b.equalizerEnabled);
  EXPECT_TRUE(b.equalizer.GetAutoListen());
  EXPECT_EQ(b.equalizer.GetHighPassSlope(), 4);
  EXPECT_EQ(b.equalizer.GetLowPassSlope(), 10);
  EXPECT_EQ(b.equalizerHighPassX, 2.0);
  // Never changed in a, so it checks that a value absent from the stored form loads as its
  // default.
  EXPECT_EQ(b.equalizerLowPassX, MEqualizerBase::kMaxX);
  ASSERT_EQ(b.equalizer.GetBands().GetCount(), 6);
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const MEqualizerBase::BandPoint& want = *a.equalizer.GetBand(i);
    const MEqualizerBase::BandPoint& got = *b.equalizer.GetBand(i);
    // Below 10, twelve digits leave eleven decimals, so the rounding error is at most 5e-12 and
    // fits within the tolerance.
    EXPECT_NEAR(got.x, want.x, 1e-11);  // 12 significant digits
    EXPECT_NEAR(got.y, want.y, 1e-11);
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.enabled, want.enabled);
  }
}

TEST(MDynamicsProcessorSideChainStorage, LoadingToleratesAndClampsWhatItFinds) {
  struct Case {
    const char* name;
    const char* text;
    std::function<bool(const SideChain&)> check;
  };
  // For switches a nonzero number, even a negative one, reads as on, and text that is no number
  // reads as off. Numbers outside their range move to the nearest limit, such as 0 to 0.05 or 500
  // to 10, and "nan" for the upper corner gives 20000.
  const Case cases[] = {
      {"EnabledSideChain", "-1", [](const SideChain& r) { return r.filtersEnabled; }},
      {"EnabledSideChain", "abc", [](const SideChain& r) { return !r.filtersEnabled; }},
      {"ThreePhaseFiltering", "2", [](const SideChain& r) { return r.threePhaseFiltering; }},
      {"SideChainMinF", "-100", [](const SideChain& r) { return r.minFrequency == 20.0; }},
      {"SideChainMaxF", "1e9", [](const SideChain& r) { return r.maxFrequency == 20000.0; }},
      {"SideChainMaxF", "nan", [](const SideChain& r) { return r.maxFrequency == 20000.0; }},
      {"SideChainResonance", "0", [](const SideChain& r) { return r.resonance == 0.05; }},
      {"SideChainMaxQ", "500", [](const SideChain& r) { return r.maxQ == 10.0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " = " << c.text);
    SideChain r;
    MXMLItem advanced(MString("Advanced"));
    // This is the sole attribute in the item, so each case also shows that loading copes without
    // the others and without a "SideChainEq" item.
    advanced.SetAttribute(MString(c.name), MString(c.text));
    MXMLStoreContext load(0, &advanced);
    SideChain::Store(r, load, true);
    EXPECT_TRUE(c.check(r));
  }
}

TEST(MDynamicsProcessorSideChainStorage, TheEqualizerLoadsIntoSixSwitchedOffBandsAndItsRanges) {
  // No "Graph": six default bands, all off.
  SideChain r;
  // Confirms that the band starts switched on, so finding it off below is the work of the load.
  ASSERT_TRUE(r.equalizer.GetBand(3)->enabled);
  MXMLItem advanced(MString("Advanced"));
  MXMLItem* eq = advanced.GetOrAddSubItem(MString("SideChainEq"));
  eq->SetAttribute(MString("HighPassType"), MString("HP 24"));
  // A slope name that is not known loads as slope 0, while "HP 24" above is recognised and gives
  // 2.
  eq->SetAttribute(MString("LowPassType"), MString("steep"));
  eq->SetAttribute(MString("HighPassF"), MString("9"));
  MXMLStoreContext load(0, &advanced);
  SideChain::Store(r, load, true);
  ASSERT_EQ(r.equalizer.GetBands().GetCount(), 6);
  for (int32_t i = 0; i < 6; ++i) EXPECT_FALSE(r.equalizer.GetBand(i)->enabled) << i;
  EXPECT_EQ(r.equalizer.GetHighPassSlope(), 2);
  EXPECT_EQ(r.equalizer.GetLowPassSlope(), 0);
  EXPECT_EQ(r.equalizerHighPassX, MEqualizerBase::kMaxX);  // 10^9 Hz, brought into range
  EXPECT_EQ(r.equalizerLowPassX, MEqualizerBase::kMaxX);
  EXPECT_FALSE(r.equalizer.GetAutoListen());

  // A band far above the range loads as the top of it.
  MXMLItem graphTree(MString("Advanced"));
  MXMLItem* graph = graphTree.GetOrAddSubItem(MString("SideChainEq"))->GetOrAddSubItem(MString("Graph"));
  MXMLItem* point = new MXMLItem(graph, MString("point"));
  // log10(50000) is about 4.699, beyond the top of the range. It must come back as exactly kMaxX,
  // and the 99 below as kMaxGain.
  point->SetDoubleAttribute(MString("x"), std::log10(50000.0));
  point->SetDoubleAttribute(MString("y"), 99.0);
  MXMLStoreContext loadGraph(0, &graphTree);
  SideChain::Store(r, loadGraph, true);
  EXPECT_EQ(r.equalizer.GetBand(0)->x, MEqualizerBase::kMaxX);
  EXPECT_EQ(r.equalizer.GetBand(0)->y, MEqualizerBase::kMaxGain);
  // The stored point says nothing about being enabled and loads as switched on. Band 1 has no
  // point in the graph and stays off.
  EXPECT_TRUE(r.equalizer.GetBand(0)->enabled);
  EXPECT_FALSE(r.equalizer.GetBand(1)->enabled);
}

}  // namespace
