#include "shapes/generator/MGaussianKernel.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(MGaussianKernel, WidthOneGivesThreeTaps) {
  MGaussianKernel kernel;
  kernel.SetWidth(1.0);
  ASSERT_EQ(kernel.GetHalfWidth(), 1);
  const double e4 = std::exp(-4.0);
  const double sum = 1.0 + 2.0 * e4;
  EXPECT_NEAR(kernel.GetTaps()[0], e4 / sum, 1e-7);
  EXPECT_NEAR(kernel.GetTaps()[1], 1.0 / sum, 1e-7);
  EXPECT_NEAR(kernel.GetTaps()[2], e4 / sum, 1e-7);
  EXPECT_NEAR(kernel.GetSum(), sum, 1e-7);
}

TEST(MGaussianKernel, SameHalfWidthKeepsTheOldTaps) {
  MGaussianKernel kernel;
  kernel.SetWidth(2.5);  // N = 3
  const float before = kernel.GetTaps()[0];
  kernel.SetWidth(2.1);  // still N = 3
  EXPECT_EQ(kernel.GetTaps()[0], before);
  kernel.SetWidth(256.0);
  EXPECT_EQ(kernel.GetTapCount(), 513);
  double total = 0.0;
  for (int i = 0; i < 513; ++i) total += kernel.GetTaps()[i];
  EXPECT_NEAR(total, 1.0, 1e-5);
  // Tap N + i of width w is exp(-(2i / w)^2) before normalisation.
  EXPECT_NEAR(kernel.GetTaps()[256 + 128] / kernel.GetTaps()[256], std::exp(-1.0), 1e-6);
}

// The circular convolution written out with modulo indexing.
std::vector<float> Reference(const MGaussianKernel& kernel, const std::vector<float>& x) {
  const int n = kernel.GetHalfWidth();
  const int count = int(x.size());
  std::vector<float> y(x.size());
  for (int j = 0; j < count; ++j) {
    double acc = 0.0;
    for (int i = -n; i <= n; ++i) acc += kernel.GetTaps()[n + i] * x[((j + i) % count + count) % count];
    y[j] = float(acc);
  }
  return y;
}

TEST(MGaussianKernel, DirectAndTransformPathsAreTheCircularConvolution) {
  std::vector<float> x(8192);
  for (int j = 0; j < 8192; ++j) x[j] = (j % 97) < 40 ? 1.0f : -0.5f;  // edges that wrap the period
  struct Case {
    double width;
    bool fft;
  };
  for (const Case c : {Case{1.0, true}, Case{20.0, true}, Case{64.0, false}, Case{64.0, true}, Case{256.0, true}}) {
    MGaussianKernel kernel;
    kernel.SetWidth(c.width);
    const std::vector<float> want = Reference(kernel, x);
    std::vector<float> got = x;
    kernel.ConvolveCircular(got.data(), got.data(), 8192, c.fft);  // in place
    for (int j : {0, 1, 39, 40, 4000, 8150, 8191}) EXPECT_NEAR(got[j], want[j], 2e-5) << c.width << " " << j;
  }
}

// Copied taps convolve exactly as the source's, whatever room and taps the
// copy had; the half width stays the source's, so a width of the same half
// width keeps the copied taps.
TEST(MGaussianKernel, CopiedTapsConvolveAsTheSource) {
  std::vector<float> x(8192);
  for (int j = 0; j < 8192; ++j) x[j] = (j % 97) < 40 ? 1.0f : -0.5f;
  for (double width : {0.0, 3.5, 20.0, 100.0, 256.0}) {
    MGaussianKernel source;
    source.SetWidth(width + 0.25);
    source.SetWidth(width);  // the taps of width + 0.25 unless the half width changed
    MGaussianKernel copy;
    copy.Reserve(256, 8192);
    copy.SetWidth(77.0);
    std::vector<float> warm = x;
    copy.ConvolveCircular(warm.data(), warm.data(), 8192, true);  // a spectrum of other taps
    copy.CopyTapsFrom(source);
    EXPECT_EQ(copy.GetHalfWidth(), source.GetHalfWidth());
    EXPECT_EQ(copy.GetSum(), source.GetSum());
    std::vector<float> want = x, got = x;
    source.ConvolveCircular(want.data(), want.data(), 8192, true);
    copy.ConvolveCircular(got.data(), got.data(), 8192, true);
    for (int j = 0; j < 8192; ++j) ASSERT_EQ(got[j], want[j]) << width << " " << j;
    copy.SetWidth(width);
    for (int i = 0; i < copy.GetTapCount(); ++i) ASSERT_EQ(copy.GetTaps()[i], source.GetTaps()[i]) << width;
  }
}

// Both widths need the same transform length: the second must not reuse
// the first one's spectrum.
TEST(MGaussianKernel, ANewWidthIsTransformedAgainAtTheSameLength) {
  std::vector<float> x(8192);
  for (int j = 0; j < 8192; ++j) x[j] = (j % 211) < 30 ? 1.0f : 0.0f;
  MGaussianKernel kernel;
  for (double width : {64.0, 200.0}) {
    kernel.SetWidth(width);
    const std::vector<float> want = Reference(kernel, x);
    std::vector<float> got(8192);
    kernel.ConvolveCircular(got.data(), x.data(), 8192, true);
    for (int j : {0, 15, 29, 30, 100, 5000, 8191}) EXPECT_NEAR(got[j], want[j], 2e-5) << width << " " << j;
  }
}

TEST(MGaussianKernel, ReservedKernelConvolvesWithoutAllocating) {
  MGaussianKernel kernel;
  kernel.Reserve(256, 8192);
  std::vector<float> x(8192, 0.25f);
  vellisant::test::AllocationCounter counter;
  for (double w : {3.0, 100.0, 256.0}) {
    kernel.SetWidth(w);
    kernel.ConvolveCircular(x.data(), x.data(), 8192, true);
  }
  EXPECT_EQ(counter.Allocations(), 0);
  EXPECT_NEAR(x[17], 0.25f, 1e-5);  // a constant stays constant
}

TEST(MGaussianKernel, KernelWiderThanTheBlockWraps) {
  MGaussianKernel kernel;
  kernel.SetWidth(40.0);
  const std::vector<float> x = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  std::vector<float> got(5);
  kernel.ConvolveCircular(got.data(), x.data(), 5, true);
  const std::vector<float> want = Reference(kernel, x);
  for (int j = 0; j < 5; ++j) EXPECT_NEAR(got[j], want[j], 1e-6);
}

}  // namespace
