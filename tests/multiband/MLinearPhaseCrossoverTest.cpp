/*
 * Tests the linear-phase crossover by its impulse responses, which Bands collects block by block
 * for each band. SetBands only prepares a design and BeginBlock puts it to use, so a test calls
 * both before it asks for BandCount or processes a band. From the responses follow the common
 * delay, the exact silence before it, independence from the block size and the effect of the fixed
 * Q.
 */
#include "multiband/MLinearPhaseCrossover.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
const double kFrequencies[] = {150.0, 1200.0, 5000.0};

// Every band's output for an impulse at sample 0, fed in blocks of `block`.
std::vector<std::vector<float>> Bands(MLinearPhaseCrossover& crossover, int32_t length, int32_t block) {
  auto state = std::make_unique<MLinearPhaseCrossoverChannelState>();
  // The output is sized from the design in use, so the caller must have called BeginBlock after
  // SetBands; otherwise the count is still that of the earlier design.
  const int32_t bands = crossover.BandCount();
  std::vector<std::vector<float>> out(bands, std::vector<float>(length, 0.0f));
  std::vector<float> input(length, 0.0f);
  input[0] = 1.0f;
  for (int32_t at = 0; at < length; at += block) {
    const int32_t n = std::min(block, length - at);
    // Called once per block and before the first band, so that all bands of a block use the same
    // design.
    crossover.BeginBlock();
    for (int32_t b = 0; b < bands; ++b) crossover.ProcessBand(*state, b, input.data() + at, out[b].data() + at, n);
  }
  return out;
}

}  // namespace

TEST(MLinearPhaseCrossoverTest, TwoBandsSumToTheImpulseDelayedBy3072) {
  MLinearPhaseCrossover crossover;
  // The pointer starts at the second entry, which puts the single crossover at 1200 Hz.
  crossover.SetBands(2, kFrequencies + 1, kRate, false);
  crossover.BeginBlock();
  ASSERT_EQ(crossover.BandCount(), 2);
  const auto bands = Bands(crossover, 8192, 512);
  for (int32_t n = 0; n < 8192; ++n) {
    // The bands are added in double so that the sum itself adds no float rounding to the error
    // being measured.
    const double sum = static_cast<double>(bands[0][n]) + bands[1][n];
    if (n == MLinearPhaseCrossover::kLatency) {
      EXPECT_NEAR(sum, 1.0, 1e-4);
    } else {
      ASSERT_LT(std::fabs(sum), 1e-4) << "sample " << n;
    }
  }
}

TEST(MLinearPhaseCrossoverTest, TheFirstOutputsAreExactlyZeroAndBlockSizesDoNotMatter) {
  MLinearPhaseCrossover crossover;
  crossover.SetBands(4, kFrequencies, kRate, false);
  crossover.BeginBlock();
  // Single samples against blocks of 8192, where the second block is only 4096 long.
  const auto small = Bands(crossover, 12288, 1);
  const auto large = Bands(crossover, 12288, 8192);
  for (int32_t b = 0; b < 4; ++b) {
    // A kernel of 1025 taps reaches 512 samples either side of its centre, so the outer bands
    // start at 3072 - 512 = 2560. The inner bands reach twice as far, 1024 samples, and start at
    // 2048.
    const int32_t silent = (b == 0 || b == 3) ? 2560 : 2048;
    for (int32_t n = 0; n < silent; ++n) ASSERT_EQ(small[b][n], 0.0f) << "band " << b << " sample " << n;
    // Guards against a band that is silent throughout, which would pass the zero check too.
    EXPECT_NE(small[b][silent + 200], 0.0f) << "band " << b;
    for (int32_t n = 0; n < 12288; ++n) ASSERT_EQ(small[b][n], large[b][n]) << "band " << b << " sample " << n;
  }
}

TEST(MLinearPhaseCrossoverTest, AFixedQShortensTheKernelsOfHighCrossovers) {
  // At 5000 Hz and 44.1 kHz the fixed Q leaves a support of about 111 taps
  // (55 either side of the centre) where the plain design keeps 1025.
  const double high = 5000.0;
  auto tail = [&](bool fixedQ) {
    MLinearPhaseCrossover crossover;
    crossover.SetBands(2, &high, kRate, fixedQ);
    crossover.BeginBlock();
    const auto bands = Bands(crossover, 8192, 1024);
    float largest = 0.0f;
    for (int32_t n = 0; n < 8192; ++n) {
      // The 60 samples around the centre cover the 55 of the short kernel, so what remains is its
      // tail: next to nothing with the fixed Q, clearly present without it.
      if (std::abs(n - MLinearPhaseCrossover::kLatency) > 60) largest = std::max(largest, std::fabs(bands[0][n]));
    }
    return largest;
  };
  EXPECT_LT(tail(true), 1e-5f);
  EXPECT_GT(tail(false), 1e-4f);
}

TEST(MLinearPhaseCrossoverTest, ARedesignTakesEffectAtTheNextBlockOnly) {
  MLinearPhaseCrossover crossover;
  crossover.SetBands(2, kFrequencies, kRate, false);
  // Puts the two-band design to use, so that the later ones have something to replace.
  crossover.BeginBlock();
  crossover.SetBands(3, kFrequencies, kRate, false);
  EXPECT_EQ(crossover.BandCount(), 2);
  // Designing again before the audio thread took the last one is fine too.
  crossover.SetBands(4, kFrequencies, kRate, false);
  EXPECT_EQ(crossover.BandCount(), 2);
  // The latest design wins: the one with three bands, never taken by a block, is skipped.
  crossover.BeginBlock();
  EXPECT_EQ(crossover.BandCount(), 4);
}

// Nothing is designed (or allocated for a design) before the first SetBands:
// the crossover is one band that passes its input.
TEST(MLinearPhaseCrossoverTest, BeforeTheFirstDesignItIsOneBandPassingItsInput) {
  MLinearPhaseCrossover crossover;
  crossover.BeginBlock();
  EXPECT_EQ(crossover.BandCount(), 1);
  auto state = std::make_unique<MLinearPhaseCrossoverChannelState>();
  const std::vector<float> input = {0.5f, -0.25f, 1.0f, 0.0f, 0.75f};
  // Filled with 9, a value the input does not contain, so that written and unwritten samples can
  // be told apart.
  std::vector<float> output(input.size(), 9.0f);
  crossover.ProcessBand(*state, 0, input.data(), output.data(), int32_t(input.size()));
  EXPECT_EQ(output, input);
  std::vector<float> untouched(input.size(), 9.0f);
  // Band 1 does not exist in a one-band crossover, and its output must be left alone, not cleared.
  crossover.ProcessBand(*state, 1, input.data(), untouched.data(), int32_t(input.size()));
  EXPECT_EQ(untouched, std::vector<float>(input.size(), 9.0f));
}
