/*
 * Checks the real transform against itself: the inverse with a gain against one without, a round
 * trip against its input, and a copy against its source. Prepare takes the exponent of the size,
 * and a transform does nothing until it has succeeded.
 */
#include "dsp/KernelPath.h"
#include "dsp/filters/MRealFFT.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<float> Spectrum(int n) {
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(std::cos(0.3 * i) / (1 + i));
  return x;
}

TEST(MRealFFTTest, InverseScaledAppliesTheGainInBothKernelPaths) {
  MRealFFT reference(true);
  ASSERT_TRUE(reference.Prepare(13));
  EXPECT_EQ(reference.size, 8192);
  std::vector<float> plain = Spectrum(8192);
  reference.InverseScaled(plain.data());  // gain 1: the transform only

  for (bool sse : {false, true}) {
    vellisant::test::ScopedKernelPath path(sse);
    MRealFFT fft(true);
    ASSERT_TRUE(fft.Prepare(13));
    fft.gain = 0.75f;
    std::vector<float> x = Spectrum(8192);
    fft.InverseScaled(x.data());
    // The exact comparison demands a transform with identical bits in both paths and a gain
    // applied as one float multiplication.
    for (int i = 0; i < 8192; ++i) ASSERT_EQ(x[i], 0.75f * plain[i]) << i;
  }
}

TEST(MRealFFTTest, RoundTripHonoursTheNormalisationChoice) {
  for (bool divide : {true, false}) {
    MRealFFT fft(divide);
    ASSERT_TRUE(fft.Prepare(10));
    const std::vector<float> input = Spectrum(1024);
    std::vector<float> x = input;
    fft.Forward(x.data());
    fft.InverseScaled(x.data());
    // Without the division a round trip returns the input times the size, here 1024, and the
    // tolerance grows by the same factor.
    const float factor = divide ? 1.0f : 1024.0f;
    for (int i = 0; i < 1024; ++i) ASSERT_NEAR(x[i], input[i] * factor, 1e-5f * factor) << i;
  }
}

TEST(MRealFFTTest, PrepareKeepsASizeAndAnUnpreparedTransformDoesNothing) {
  MRealFFT fft;
  std::vector<float> x = Spectrum(16);
  const std::vector<float> input = x;
  fft.Forward(x.data());
  fft.InverseScaled(x.data());
  EXPECT_EQ(x, input);
  EXPECT_FALSE(fft.Prepare(0));
  EXPECT_EQ(fft.size, 0);
  ASSERT_TRUE(fft.Prepare(4));
  ASSERT_TRUE(fft.Prepare(4));
  // The copy is taken after Prepare, so it must transform without a Prepare of its own.
  MRealFFT copy = fft;
  EXPECT_EQ(copy.size, 16);
  copy.Forward(x.data());
  std::vector<float> y = input;
  fft.Forward(y.data());
  EXPECT_EQ(x, y);
  fft.Release();
  EXPECT_EQ(fft.size, 0);
}

}  // namespace
