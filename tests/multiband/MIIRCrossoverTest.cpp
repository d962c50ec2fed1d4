/*
 * Checks the recursive crossover through measured responses: BandImpulses sends a unit impulse
 * through each band, and Response and Decibels evaluate the result at chosen frequencies. SetBands
 * makes the design, while the filter memory lives in a separate channel state that ProcessBand
 * advances. The later tests use that split to show which calls keep the memory and which clear it,
 * and that a bypassed channel gets the same phase as the summed bands. The last test covers the
 * conversion from double to float under a gain ramp.
 */
#include "multiband/MIIRCrossover.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kLength = 16384;
const double kFrequencies[] = {200.0, 800.0, 2500.0, 6000.0, 12000.0};

// The response of a sampled impulse response at f Hz.
std::complex<double> Response(const std::vector<double>& h, double f) {
  // The Fourier sum of the samples at one frequency. It treats the response as finished after the
  // last sample, so h must be long enough for the filters to have decayed.
  const double w = 2.0 * std::numbers::pi * f / kRate;
  std::complex<double> sum = 0.0;
  for (size_t n = 0; n < h.size(); ++n) sum += h[n] * std::polar(1.0, -w * static_cast<double>(n));
  return sum;
}

double Decibels(std::complex<double> h) { return 20.0 * std::log10(std::abs(h)); }

// Every band's impulse response, the bands processed in ascending order as
// the band processing does.
std::vector<std::vector<double>> BandImpulses(const MIIRCrossover& crossover, int32_t bands) {
  auto state = std::make_unique<MIIRCrossoverChannelState>();
  state->Prepare(kLength);
  std::vector<double> impulse(kLength, 0.0);
  impulse[0] = 1.0;
  std::vector<std::vector<double>> out(bands, std::vector<double>(kLength));
  // One state serves all bands of the channel, and each band gets the same untouched impulse as
  // its input.
  for (int32_t b = 0; b < bands; ++b) crossover.ProcessBand(*state, b, impulse.data(), out[b].data(), kLength);
  return out;
}

}  // namespace

TEST(MIIRCrossoverTest, TheBandsSumToAnAllPassInEveryModeAndBandCount) {
  for (int32_t mode = 0; mode <= 5; ++mode) {
    for (int32_t bands = 2; bands <= 6; ++bands) {
      MIIRCrossover crossover;
      // For a given band count only the first bands - 1 of the five frequencies are used.
      crossover.SetBands(bands, kFrequencies, kRate, mode);
      const auto impulses = BandImpulses(crossover, bands);
      std::vector<double> sum(kLength, 0.0);
      for (const auto& band : impulses) {
        for (int32_t n = 0; n < kLength; ++n) sum[n] += band[n];
      }
      double worst = 0.0;
      // About sixty frequencies, each 12 % above the last. An all-pass changes the phase but not
      // the level, so every one must lie near 0 dB.
      for (double f = 20.0; f <= 20000.0; f *= 1.12) worst = std::max(worst, std::fabs(Decibels(Response(sum, f))));
      EXPECT_LT(worst, 0.01) << "mode " << mode << ", " << bands << " bands";
    }
  }
}

TEST(MIIRCrossoverTest, ALinkwitzRileySplitIsSixDecibelsDownAtTheCrossover) {
  const double frequency = 1000.0;
  MIIRCrossover crossover;
  crossover.SetBands(2, &frequency, kRate, 1);
  const auto impulses = BandImpulses(crossover, 2);
  // The low band muted: the high band alone, half the amplitude at 1 kHz.
  EXPECT_NEAR(Decibels(Response(impulses[1], frequency)), -6.0206, 0.05);
  // Both bands have half the amplitude here, 20 * log10(0.5) = -6.0206 dB, and being in phase they
  // add up to 1.
  EXPECT_NEAR(Decibels(Response(impulses[0], frequency)), -6.0206, 0.05);
  // Four octaves away the other band is 24 dB per octave down.
  EXPECT_LT(Decibels(Response(impulses[1], frequency / 16.0)), -90.0);
  // 1000 / 16 is 62.5 Hz, four octaves down, where the low band alone carries the signal.
  EXPECT_NEAR(Decibels(Response(impulses[0], frequency / 16.0)), 0.0, 0.01);
}

TEST(MIIRCrossoverTest, OneBandPassesTheInputAndABypassedChannelStaysInPhaseWithTheSum) {
  MIIRCrossover crossover;
  crossover.SetBands(1, kFrequencies, kRate, 2);
  auto state = std::make_unique<MIIRCrossoverChannelState>();
  const double input[4] = {0.5, -0.25, 0.125, 1.0};
  double output[4];
  crossover.ProcessBand(*state, 0, input, output, 4);
  // Exact equality: a single band is a plain copy, and it works on a state that was never
  // prepared.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(output[k], input[k]);

  crossover.SetBands(4, kFrequencies, kRate, 2);
  const auto impulses = BandImpulses(crossover, 4);
  std::vector<float> bypassed(kLength, 0.0f);
  bypassed[0] = 1.0f;
  // The state has been used already, so it is released to start from silence as the fresh state in
  // BandImpulses does.
  state->Release();
  // Works in place on floats, which is why the sum of doubles is matched to 1e-5 and not exactly.
  crossover.ProcessBypassed(*state, bypassed.data(), kLength);
  for (int32_t n = 0; n < 2048; ++n) {
    const double sum = impulses[0][n] + impulses[1][n] + impulses[2][n] + impulses[3][n];
    ASSERT_NEAR(bypassed[n], sum, 1e-5) << "sample " << n;
  }
}

TEST(MIIRCrossoverTest, MovingACrossoverKeepsTheFilterMemory) {
  double frequency = 500.0;
  MIIRCrossover crossover;
  crossover.SetBands(2, &frequency, kRate, 1);
  auto state = std::make_unique<MIIRCrossoverChannelState>();
  std::vector<double> dc(4096, 1.0), out(4096);
  // 4096 samples of a constant let the low-pass settle at 1, so the memory holds a value that is
  // easy to recognise.
  crossover.ProcessBand(*state, 0, dc.data(), out.data(), 4096);
  EXPECT_NEAR(out[4095], 1.0, 1e-6);
  frequency = 520.0;
  crossover.SetBands(2, &frequency, kRate, 1);
  crossover.ProcessBand(*state, 0, dc.data(), out.data(), 1);
  // A cleared filter would start again from silence.
  EXPECT_NEAR(out[0], 1.0, 1e-3);
  // The counterpart: after a release the low-pass begins at zero and its first output is close to
  // 0.
  state->Release();
  crossover.ProcessBand(*state, 0, dc.data(), out.data(), 1);
  EXPECT_LT(out[0], 0.01);
}

TEST(MIIRCrossoverTest, TheGainRampConvertsAndScales) {
  const double source[4] = {1.0, 1.0, -2.0, 0.5};
  float out[4];
  ConvertWithGainRamp(out, source, 4, 1.0f, 0.0f);
  EXPECT_EQ(out[2], -2.0f);
  ConvertWithGainRamp(out, source, 4, 0.5f, 0.0f);
  EXPECT_EQ(out[3], 0.25f);
  // The gain for sample k is 1 + 0.25 * k, so sample 0 has the start gain unchanged, sample 2
  // gives -2 * 1.5 = -3 and sample 3 gives 0.5 * 1.75 = 0.875.
  ConvertWithGainRamp(out, source, 4, 1.0f, 0.25f);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], 1.25f);
  EXPECT_EQ(out[2], -3.0f);
  EXPECT_EQ(out[3], 0.875f);
}
