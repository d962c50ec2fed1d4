// Preparing a convolution kernel: working lengths, the kernel's spectrum and
// when it is transformed again.
#include "dsp/filters/MConvolutionFilter.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Writes taps 1, 2, ... 2K + 1, scaled.
void FillRamp(MConvolutionFilter& filter, int32_t halfLength, float scale) {
  float* taps = filter.EditKernel(halfLength);
  for (int32_t i = 0; i < 2 * halfLength + 1; ++i) taps[i] = scale * float(i + 1);
}

// The spectrum transformed back (dividing by N): the zero-padded taps.
std::vector<float> BackFromSpectrum(MConvolutionFilter& filter) {
  const int32_t n = filter.GetWorkingLength();
  std::vector<float> values(filter.GetSpectrum(), filter.GetSpectrum() + n);
  MRealFFT inverse(true);
  EXPECT_TRUE(inverse.Prepare(int32_t(std::log2(double(n)))));
  inverse.InverseScaled(values.data());
  return values;
}

TEST(MConvolutionFilter, WorkingLengthIsTheBlockAndTwoHalfLengths) {
  struct Case {
    int32_t half, block;
    bool fft;
    int32_t length;
  } cases[] = {
      {3, 10, false, 16}, {3, 11, false, 17}, {3, 10, true, 16},       {3, 11, true, 32},
      {0, 2, true, 2},    {0, 5, false, 5},   {40, 8192, true, 16384}, {256, 8192, true, 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.half << " " << c.block << " " << c.fft);
    MConvolutionFilter filter;
    FillRamp(filter, c.half, 0.01f);
    EXPECT_EQ(filter.PrepareKernel(c.block, c.fft), c.length);
    EXPECT_EQ(filter.GetWorkingLength(), c.fft ? c.length : 0) << "only the transform path makes a spectrum";
    filter.GetWork()[c.length - 1] = 1.0f;  // the work buffer holds the whole length
  }

  // No real transform of a single point exists: no spectrum, and the caller
  // convolves directly.
  MConvolutionFilter single;
  FillRamp(single, 0, 1.0f);
  EXPECT_EQ(single.PrepareKernel(1, true), 0);
  EXPECT_EQ(single.GetWorkingLength(), 0);
}

TEST(MConvolutionFilter, SpectrumIsThePaddedKernelTransformedPlusATinyOffset) {
  MConvolutionFilter filter;
  FillRamp(filter, 2, 0.1f);  // 0.1 .. 0.5
  ASSERT_EQ(filter.PrepareKernel(3, true), 8);
  const float* spectrum = filter.GetSpectrum();
  EXPECT_NEAR(spectrum[0], 1.5f, 1e-6) << "DC: the sum of the taps";
  EXPECT_NEAR(spectrum[1], 0.1f - 0.2f + 0.3f - 0.4f + 0.5f, 1e-6) << "Nyquist: the alternating sum";
  const std::vector<float> back = BackFromSpectrum(filter);
  const float want[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(back[i], want[i], 1e-6) << i;

  // A kernel of zeros shows the offset alone in every value.
  float* taps = filter.EditKernel(1);
  taps[0] = taps[1] = taps[2] = 0.0f;
  ASSERT_EQ(filter.PrepareKernel(13, true), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(filter.GetSpectrum()[i], 1e-15f) << i;
}

TEST(MConvolutionFilter, NewTapsOrANewLengthAreTransformedAgain) {
  MConvolutionFilter filter;
  FillRamp(filter, 1, 1.0f);
  ASSERT_EQ(filter.PrepareKernel(6, true), 8);
  EXPECT_NEAR(filter.GetSpectrum()[0], 6.0f, 1e-5);

  // Other taps for the same transform length.
  FillRamp(filter, 1, 2.0f);
  EXPECT_EQ(filter.GetWorkingLength(), 0) << "the old spectrum no longer holds";
  ASSERT_EQ(filter.PrepareKernel(6, true), 8);
  EXPECT_NEAR(filter.GetSpectrum()[0], 12.0f, 1e-5);

  // A longer block: the same taps padded to the new length.
  ASSERT_EQ(filter.PrepareKernel(20, true), 32);
  const std::vector<float> back = BackFromSpectrum(filter);
  EXPECT_NEAR(back[0], 2.0f, 1e-5);
  EXPECT_NEAR(back[2], 6.0f, 1e-5);
  for (int i = 3; i < 32; ++i) EXPECT_NEAR(back[i], 0.0f, 1e-5) << i;

  // The direct path leaves the spectrum as it was.
  EXPECT_EQ(filter.PrepareKernel(100, false), 102);
  EXPECT_EQ(filter.GetWorkingLength(), 32);
}

TEST(MConvolutionFilter, InverseScalingFollowsTheFlag) {
  for (bool divide : {true, false}) {
    MConvolutionFilter filter(divide);
    FillRamp(filter, 0, 1.0f);  // one tap of 1
    ASSERT_EQ(filter.PrepareKernel(4, true), 4);
    float block[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    filter.GetFFT().Forward(block);
    filter.GetFFT().InverseScaled(block);
    EXPECT_NEAR(block[0], divide ? 1.0f : 4.0f, 1e-6) << divide;
  }
}

TEST(MConvolutionFilter, AReservedFilterPreparesWithoutAllocating) {
  MConvolutionFilter filter;
  filter.Reserve(256, 8192, true);
  vellisant::test::AllocationCounter counter;
  for (int32_t half : {31, 100, 256}) {
    FillRamp(filter, half, 0.001f);
    EXPECT_EQ(filter.PrepareKernel(8192, true), 16384);
    EXPECT_EQ(filter.PrepareKernel(8192, false), 8192 + 2 * half);
  }
  EXPECT_EQ(counter.Allocations(), 0);
}

TEST(MConvolutionFilter, CopiesKeepTheTapsAndTransformAgain) {
  MConvolutionFilter filter;
  FillRamp(filter, 2, 0.5f);
  ASSERT_EQ(filter.PrepareKernel(4, true), 8);
  MConvolutionFilter copy(filter);
  EXPECT_EQ(copy.GetHalfLength(), 2);
  EXPECT_EQ(copy.GetKernel()[4], 2.5f);
  EXPECT_EQ(copy.GetWorkingLength(), 0);
  ASSERT_EQ(copy.PrepareKernel(4, true), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(copy.GetSpectrum()[i], filter.GetSpectrum()[i]) << i;
}

}  // namespace
