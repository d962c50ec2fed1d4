/*
 * Checks the kernel table by itself first, then the 37-tap read built on it. The table stores one
 * side of a symmetric kernel, so a tap's distance from the read point picks its entry. The read
 * point lies t samples after x[18], with t from 0 up to but not including 1.
 */
#include "effect/SincKernel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace {

TEST(SincKernelTest, TellingEntriesAndEnds) {
  EXPECT_EQ(SincKernel[0], 0.8314723729548406);
  EXPECT_EQ(SincKernel[2463], 0.0);
  const struct {
    // Index j lies j / 128 samples from the centre: 64 is half a sample, 2048 is 16 samples.
    int j;
    double value;
  } entries[] = {{64, 0.6124609274882937},
                 {128, 0.1586992324220288},
                 {256, -0.13174368939679199},
                 {1024, 0.014894145069194628},
                 {2048, -0.0002483677962776488}};
  for (const auto& e : entries) EXPECT_NEAR(SincKernel[e.j], e.value, 2e-6) << "j = " << e.j;
}

TEST(SincKernelTest, ThirtySevenWeightsSumToOneAtEveryFraction) {
  // With all inputs at 1 the result is the plain sum of the weights, so a constant signal keeps
  // its level.
  const std::vector<float> ones(kSincTaps, 1.0f);
  for (int i = 0; i <= 1000; ++i) {
    // The factor keeps t just below 1 at i = 1000.
    const double t = i / 1000.0 * (1.0 - 1e-9);
    EXPECT_NEAR(InterpolateSinc37(ones.data(), t), 1.0, 3e-5) << "t = " << t;
  }
}

TEST(SincKernelTest, IntegerPositionReadsExactTableEntries) {
  // An impulse at x[n] gives h(|18 - n|) at t = 0: exact entries 128 |k|.
  for (int n = 0; n < kSincTaps; ++n) {
    std::vector<float> x(kSincTaps, 0.0f);
    x[n] = 1.0f;
    // n = 18 reads entry 0, while n = 0 and n = 36 both read entry 2304.
    EXPECT_EQ(InterpolateSinc37(x.data(), 0.0), static_cast<float>(SincKernel[128 * std::abs(18 - n)])) << n;
  }
}

TEST(SincKernelTest, FractionalReadOfALowSineFollowsTheSine) {
  // Band-limited interpolation: a sine well below the cut-off comes back at
  // the fractional read point.
  const double frequency = 0.02;  // cycles per sample
  for (double t : {0.0, 0.125, 0.5, 0.77}) {
    std::vector<float> x(kSincTaps);
    for (int n = 0; n < kSincTaps; ++n) x[n] = static_cast<float>(std::sin(2 * std::numbers::pi * frequency * n));
    // For t = 0.5 this is the sine at position 18.5, about 0.729.
    const double expected = std::sin(2 * std::numbers::pi * frequency * (18 + t));
    EXPECT_NEAR(InterpolateSinc37(x.data(), t), expected, 1e-4) << "t = " << t;
  }
}

}  // namespace
