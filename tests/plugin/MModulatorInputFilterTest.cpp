/*
 * Checks a modulator's input filter in two ways: from the coefficients of its designs, whose
 * frequency response is computed here, and from signals run through Process. The eight quadrature
 * sections form two all-pass chains, and the envelope relies on their 90 degree difference. The
 * filter holds coefficients and scratch room, while the running states belong to the caller and
 * are passed as a view, so one filter can be run on fresh states.
 */
#include "plugin/MModulatorInputFilter.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Complex = std::complex<double>;

// One channel's states as a modulator keeps them.
struct States {
  IIRStateSet input[2];
  MEqualizerChannelState equalizer;
  IIRStateSet cascade[4];
  IIRStateSet pair[8];
  MModulatorInputFilter::ChannelStates View() { return {input, &equalizer, cascade, pair}; }
};

// Evaluates the section on the unit circle. `z` is the delay of one sample, e^(-jw), so the powers
// of z^-1 in the usual form are plain products here.
Complex Response(const MAudioFilters::Filter<double>& f, double hz, double fs) {
  const Complex z = std::polar(1.0, -2 * M_PI * hz / fs);
  return (f.b0 + f.b1 * z + f.b2 * z * z) / (1.0 + f.a1() * z + f.a2() * z * z);
}

Complex Chain(const MModulatorInputFilter& filter, int chain, double hz, double fs) {
  Complex h = 1.0;
  // The two chains are interleaved: chain 0 is made of sections 0, 2, 4 and 6, chain 1 of 1, 3, 5
  // and 7. Sections in series multiply their responses.
  for (int k = 0; k < 4; ++k) h *= Response(filter.quadrature[2 * k + chain], hz, fs);
  return h;
}

TEST(MModulatorInputFilterTest, TheTwoChainsAreAllPassesNinetyDegreesApart) {
  auto filter = std::make_unique<MModulatorInputFilter>();
  filter->DesignQuadraturePair(44100.0);
  for (double hz = 50.0; hz <= 19000.0; hz *= 1.05) {
    const Complex a = Chain(*filter, 0, hz, 44100.0), b = Chain(*filter, 1, hz, 44100.0);
    ASSERT_NEAR(std::abs(a), 1.0, 1e-9) << hz;
    ASSERT_NEAR(std::abs(b), 1.0, 1e-9) << hz;
    // Each phase is known only modulo a full turn, so the difference is wrapped to -180 to 180
    // degrees: -170 less 100 is -270, which reads as 90.
    const double lag = std::remainder(std::arg(b) - std::arg(a), 2 * M_PI) * 180 / M_PI;
    ASSERT_NEAR(lag, 90.0, 1.1) << hz;
  }
}

TEST(MModulatorInputFilterTest, DesignsKeepTheTableAndRaiseEveryChangeCount) {
  auto filter = std::make_unique<MModulatorInputFilter>();
  filter->DesignQuadraturePair(44100.0);
  const MAudioFilters::Filter<double> first = filter->quadrature[3];
  filter->DesignQuadraturePair(44100.0);
  // The count rises with each design, even when the rate and so the coefficients are the same as
  // before.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(filter->quadrature[k].changeCount, 2u) << k;
  EXPECT_EQ(filter->quadrature[3].b0, first.b0);
  EXPECT_EQ(first.frequency, 16529.744963);
  EXPECT_EQ(first.q, 0.106929);
  EXPECT_EQ(first.type, MAudioFilters::AllPass);
  filter->DesignQuadraturePair(96000.0);
  EXPECT_EQ(filter->quadrature[3].frequency, 16529.744963);
  EXPECT_NEAR(filter->quadrature[3].cosw, std::cos(2 * M_PI * 16529.744963 / 96000.0), 1e-15);
  // Below 33 kHz the top sections would reach half the rate: they stay
  // stable all-passes just below it.
  filter->DesignQuadraturePair(22050.0);
  for (double hz : {100.0, 1000.0, 8000.0}) EXPECT_NEAR(std::abs(Chain(*filter, 1, hz, 22050.0)), 1.0, 1e-9);
  // a2 is the product of the two poles, so a magnitude of 1 or more would put at least one of them
  // on or outside the unit circle.
  for (const auto& f : filter->quadrature) EXPECT_LT(std::fabs(f.a2()), 1.0);
}

TEST(MModulatorInputFilterTest, WithEveryStageOffTheSignalPassesUnchanged) {
  auto filter = std::make_unique<MModulatorInputFilter>();
  States states;
  // The output starts at 7, a value not in the input, so a sample left unwritten would fail the
  // comparison.
  std::vector<float> in(100), out(100, 7.0f);
  for (int i = 0; i < 100; ++i) in[size_t(i)] = float(i) * 0.01f - 0.3f;
  filter->Process(states.View(), in.data(), out.data(), 100);
  EXPECT_EQ(in, out);
}

TEST(MModulatorInputFilterTest, EverySetSampleRateLeavesThePairOfItsRate) {
  auto expected44 = std::make_unique<MModulatorInputFilter>();
  auto expected48 = std::make_unique<MModulatorInputFilter>();
  expected44->DesignQuadraturePair(44100.0);
  expected48->DesignQuadraturePair(48000.0);
  auto filter = std::make_unique<MModulatorInputFilter>();
  // Twice at one rate, at another, back, and back after a direct design
  // for a third rate.
  for (double rate : {44100.0, 44100.0, 48000.0, 44100.0, 96000.0, 44100.0}) {
    SCOPED_TRACE(rate);
    if (rate == 96000.0) {
      // The direct design replaces the coefficients without SetSampleRate being called. The next
      // call asks for 44100, the rate it was last given, and must still bring that pair back.
      filter->DesignQuadraturePair(rate);
      continue;
    }
    filter->SetSampleRate(rate);
    const MModulatorInputFilter& expected = rate == 44100.0 ? *expected44 : *expected48;
    for (int k = 0; k < 8; ++k) {
      const MAudioFilters::Filter<double>& f = filter->quadrature[k];
      const MAudioFilters::Filter<double>& e = expected.quadrature[k];
      EXPECT_TRUE(f.b0 == e.b0 && f.b1 == e.b1 && f.b2 == e.b2 && f.minusA1 == e.minusA1 && f.minusA2 == e.minusA2)
          << k;
    }
  }
}

TEST(MModulatorInputFilterTest, TheEnvelopeOfASineStaysNearItsAmplitude) {
  auto filter = std::make_unique<MModulatorInputFilter>();
  filter->SetSampleRate(44100.0);
  filter->envelopeOn = true;
  States states;
  for (double hz : {200.0, 1000.0, 5000.0}) {
    std::vector<float> x(8820);
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(std::sin(2 * M_PI * hz * double(i) / 44100.0));
    // Fresh states for each frequency, carried through 20 blocks of 441 samples in place. The
    // first 4410 samples, a tenth of a second, are not judged because the filters are still
    // settling.
    States fresh;
    for (size_t done = 0; done < x.size(); done += 441)
      filter->Process(fresh.View(), x.data() + done, x.data() + done, 441);
    // The pair is within 1.1 degrees of quadrature, which widens the ideal
    // range of 0.854 .. 0.924 a little.
    for (size_t i = 4410; i < x.size(); ++i) {
      ASSERT_GE(x[i], 0.854f - 0.01f) << hz << " " << i;
      ASSERT_LE(x[i], 0.924f + 0.01f) << hz << " " << i;
    }
  }
  // Warm: the scratch buffers have seen the block size.
  std::vector<float> block(441, 0.5f);
  vellisant::test::AllocationCounter counter;
  filter->Process(states.View(), block.data(), block.data(), 441);
  filter->Process(states.View(), block.data(), block.data(), 441);
  EXPECT_EQ(counter.Allocations(), 0);
}

TEST(MModulatorInputFilterTest, AfterReserveBlocksUpToItsSizeAllocateNothing) {
  auto filter = std::make_unique<MModulatorInputFilter>();
  filter->SetSampleRate(48000.0);
  filter->envelopeOn = true;
  // A smaller reservation first: the larger one must still grow the room.
  filter->Reserve(64);
  filter->Reserve(4096);
  States states;
  std::vector<float> block(4096, 0.25f);
  vellisant::test::AllocationCounter counter;
  for (int32_t n : {1, 64, 4096, 300}) filter->Process(states.View(), block.data(), block.data(), n);
  EXPECT_EQ(counter.Allocations(), 0);
}

TEST(MModulatorInputFilterTest, StagesRunInOrderIntoTheDestination) {
  // Low-pass then high-pass at the same corner: the destination holds both,
  // and the source stays untouched.
  auto filter = std::make_unique<MModulatorInputFilter>();
  filter->lowPass.Setup(MAudioFilters::LowPass, 0.0, 1000.0, 48000.0, 0.7071);
  filter->highPass.Setup(MAudioFilters::HighPass, 0.0, 1000.0, 48000.0, 0.7071);
  filter->lowPassEnabled = filter->highPassEnabled = true;
  States states;
  std::vector<float> in(48000), out(48000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = float(std::sin(2 * M_PI * 1000.0 * double(i) / 48000.0));
  const std::vector<float> copy = in;
  filter->Process(states.View(), in.data(), out.data(), 48000);
  EXPECT_EQ(in, copy);
  float peak = 0;
  // The first half second is left to settling. At 48 samples a period the largest sample lies
  // within half a step, 3.75 degrees, of the crest, an error of about 0.2 percent that the
  // tolerance covers.
  for (size_t i = 24000; i < out.size(); ++i) peak = std::max(peak, std::fabs(out[i]));
  EXPECT_NEAR(peak, 0.5f, 0.01f);  // -3 dB twice at the corner
}

}  // namespace
