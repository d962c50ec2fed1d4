/*
 * Checks the design of windowed-sinc kernels, their transform into a packed real spectrum and the
 * product with a high-pass complement. Expected values come from slow long double references: a
 * Bessel series, a Kaiser weight and a single-bin DFT. The tests follow the order a filter is used
 * in: DesignLowPass fills the taps, TransformKernel derives the spectrum from them, and
 * MultiplyByComplement then changes that spectrum in place. The 1e-15 in the expected spectra is
 * an offset that the transform adds to its values.
 */
#include "dsp/KernelPath.h"
#include "dsp/filters/MFFTFilter.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr long double kPi = 3.141592653589793238462643383279L;

// Filters are 24 KB: keep them off the test's stack.
std::unique_ptr<MFFTFilter> NewFilter() { return std::make_unique<MFFTFilter>(); }

// Power series of the modified Bessel function I0. The variable term holds (x/2)^k / k!, and its
// square is what gets added. For x = 0 the first term is 0 and the loop stops at once with 1.
long double ReferenceI0(long double x) {
  long double sum = 1, term = 1;
  for (int k = 1; k < 500; ++k) {
    term *= (x / 2) / k;
    sum += term * term;
    if (term * term < sum * 1e-30L) break;
  }
  return sum;
}

// Kaiser weight of sample i of an n-point window, beta = 0.1102 (170 - 8.7).
long double Kaiser(int i, int n) {
  // The distance is measured from n / 2.0, not from the middle sample. For n = 2049, sample 0 has
  // d = -1024.5 and the root is 0, while sample 2048 has d = 1023.5 and a slightly larger weight.
  // A windowed kernel is therefore not an exact mirror image.
  const long double beta = 0.1102L * (170 - 8.7L), d = i - n / 2.0L;
  return ReferenceI0(beta * std::sqrt(1 - 4 * d * d / (static_cast<long double>(n) * n))) / ReferenceI0(beta);
}

// Bin k of the DFT of x (length 4096), as (re, im).
std::complex<long double> Bin(const float* x, int count, int k) {
  std::complex<long double> sum = 0;
  for (int t = 0; t < count; ++t) {
    // Reducing k * t modulo 4096 in integers keeps the angle within one turn, so no precision is
    // lost for large products.
    const long double angle = -2 * kPi * static_cast<long double>((static_cast<long long>(k) * t) % 4096) / 4096;
    sum += static_cast<long double>(x[t]) * std::complex<long double>(std::cos(angle), std::sin(angle));
  }
  return sum;
}

// Bins 0 and 2048 of a real signal's transform have no imaginary part, so the layout puts them
// together in the first two floats. The 2049 bins then fit in 4096 values.
std::complex<double> Packed(const float* s, int k) {
  if (k == 0) return s[0];
  if (k == 2048) return s[1];
  return {s[2 * k], s[2 * k + 1]};
}

TEST(MFFTFilterTest, LengthsAreOddAndCapped) {
  // Each row holds the requested length, the resulting length and the centre index. An even
  // request goes up to the next odd number so that there is a middle tap, 1024 becoming 1025; zero
  // and negative requests give one tap.
  const int cases[][3] = {{1024, 1025, 512}, {5000, 2049, 1024}, {2049, 2049, 1024}, {2048, 2049, 1024},
                          {513, 513, 256},   {1, 1, 0},          {0, 1, 0},          {-7, 1, 0}};
  for (const auto& c : cases) {
    auto f = NewFilter();
    f->DesignLowPass(1000.0f, 44100.0f, c[0], -1.0, false);
    EXPECT_EQ(f->fullLength, c[1]) << c[0];
    EXPECT_EQ(f->effectiveLength, c[1]) << c[0];
    EXPECT_EQ(f->kernel[c[2]], 2.0f * 1000.0f / 44100.0f) << c[0];
  }
}

TEST(MFFTFilterTest, UnwindowedKernelIsTheSinc) {
  auto f = NewFilter();
  f->kernel[2000] = 5.0f;  // beyond the design's length: untouched
  f->DesignLowPass(3000.0f, 48000.0f, 1024, 0.0, false);
  const double fc = 2.0 * 3000.0 / 48000.0;
  for (int k = 1; k <= 512; ++k) {
    const double expected = static_cast<double>(std::sin(k * fc * kPi) / (k * kPi));
    ASSERT_NEAR(f->kernel[512 + k], expected, 1e-8) << k;
    // Without a window the two halves must match exactly, not just within a tolerance.
    ASSERT_EQ(f->kernel[512 - k], f->kernel[512 + k]) << k;
  }
  EXPECT_EQ(f->kernel[2000], 5.0f);
}

TEST(MFFTFilterTest, TransitionWidthShortensTheWindowedSpan) {
  const float fs = 44100.0f, cutoff = 500.0f;
  const double width = 2000.0;
  auto f = NewFilter();
  f->DesignLowPass(cutoff, fs, 1024, width, true);
  // Here 180 / (0.04535 * 14.357) is about 276.4, which truncates to 276 and becomes 277 when made
  // odd. The window then covers taps 374 to 650 of the 1025, still centred on 512.
  int span = static_cast<int>(180.0 / ((width / fs) * 14.357078426905355)) | 1;
  if (span > 1025) span = 1025;
  ASSERT_EQ(f->fullLength, 1025);
  ASSERT_EQ(f->effectiveLength, span);
  ASSERT_LT(span, 1025);
  const int c = 512, half = span / 2, start = (1025 - span) / 2;
  const double fc = static_cast<double>(2.0f * cutoff / fs);
  for (int i = 0; i < 1025; ++i) {
    if (std::abs(i - c) > half) {
      ASSERT_EQ(f->kernel[i], 0.0f) << i;
      continue;
    }
    const int k = std::abs(i - c);
    const long double sinc = k == 0 ? fc : std::sin(k * fc * kPi) / (k * kPi);
    // The window is indexed from the start of the shortened span, so tap 374 takes the weight of
    // sample 0 of 277 points.
    ASSERT_NEAR(f->kernel[i], static_cast<double>(sinc * Kaiser(i - start, span)), 2e-7) << i;
  }
  EXPECT_EQ(f->window.type, WindowKaiser);
  EXPECT_EQ(f->window.length, span);
}

TEST(MFFTFilterTest, AVeryWideTransitionLeavesOneTap) {
  auto f = NewFilter();
  f->DesignLowPass(1000.0f, 44100.0f, 1024, 1e9, true);
  EXPECT_EQ(f->effectiveLength, 1);
  const float centre = 2.0f * 1000.0f / 44100.0f;
  // The estimate is about 0.0006, which truncates to 0 and is made 1. The only sample of a
  // one-point window has d = -0.5, where the weight is 1 / I0(beta), so even the centre tap is
  // scaled down.
  EXPECT_NEAR(f->kernel[512], centre / ReferenceI0(0.1102L * (170 - 8.7L)), 1e-12);
  for (int i = 0; i < 1025; ++i) {
    if (i != 512) {
      ASSERT_EQ(f->kernel[i], 0.0f) << i;
    }
  }
  // A tiny width overflows the estimate: the full length stays.
  f->DesignLowPass(1000.0f, 44100.0f, 1024, 1e-300, false);
  EXPECT_EQ(f->effectiveLength, 1025);
}

TEST(MFFTFilterTest, TheWindowIsReusedWhileTheSpanStaysTheSame) {
  auto f = NewFilter();
  f->DesignLowPass(1000.0f, 44100.0f, 2049, -1.0, true);
  const float edge = f->kernel[0];
  // A window rebuilt with this attenuation would weigh the edge tap more heavily. An unchanged
  // edge shows that an equal span is enough for the old window to be kept.
  f->window.attenuation = 40.0;  // not compared
  f->DesignLowPass(1000.0f, 44100.0f, 2049, -1.0, true);
  EXPECT_EQ(f->kernel[0], edge);
  EXPECT_NEAR(f->kernel[0],
              static_cast<double>(std::sin(1024 * (2.0 * 1000.0f / 44100.0f) * kPi) / (1024 * kPi) * Kaiser(0, 2049)),
              1e-9);
}

TEST(MFFTFilterTest, AnImpulseAtTheStartHasAFlatSpectrum) {
  auto f = NewFilter();
  f->kernel[0] = 1.0f;
  f->TransformKernel();
  EXPECT_EQ(f->fftSize, 4096);
  EXPECT_EQ(f->fftOrder, 12);
  // Adding 1e-15 to 1.0f rounds back to 1.0f, as floats near 1 are about 1.2e-7 apart, so this
  // exact comparison holds.
  EXPECT_EQ(f->spectrum[0], 1.0f + 1e-15f);
  EXPECT_EQ(f->spectrum[1], 1.0f + 1e-15f);
  for (int k = 1; k < 2048; ++k) {
    ASSERT_NEAR(f->spectrum[2 * k], 1.0f, 1e-6f) << k;
    ASSERT_NEAR(f->spectrum[2 * k + 1], 1e-15f, 1e-6f) << k;
  }
  const auto* setup = f->Setup();
  f->TransformKernel();
  EXPECT_EQ(f->Setup(), setup);  // made once
}

TEST(MFFTFilterTest, TheSpectrumIsTheTransformOfThePaddedKernel) {
  auto f = NewFilter();
  f->DesignLowPass(5000.0f, 44100.0f, 2049, -1.0, true);
  f->TransformKernel();
  for (int k : {0, 1, 7, 100, 233, 1000, 2047, 2048}) {
    const std::complex<long double> expected = Bin(f->kernel, 2049, k);
    const std::complex<double> got = Packed(f->spectrum, k);
    EXPECT_NEAR(got.real(), static_cast<double>(expected.real()) + 1e-15, 1e-5) << k;
    EXPECT_NEAR(got.imag(), k % 2048 == 0 ? 0.0 : static_cast<double>(expected.imag()) + 1e-15, 1e-5) << k;
  }
}

TEST(MFFTFilterTest, ComplementOfAnImpulseAtTheCentreCancelsTheSpectrum) {
  auto f = NewFilter(), lp = NewFilter();
  f->DesignLowPass(8000.0f, 44100.0f, 2049, -1.0, true);
  f->TransformKernel();
  lp->kernel[1024] = 1.0f;
  // The tap was written by hand, without a design to set the length. With the centre at 2049 / 2 =
  // 1024, the complement (unit impulse minus kernel) is zero everywhere.
  lp->fullLength = 2049;
  f->MultiplyByComplement(*lp);
  for (int i = 0; i < 4096; ++i) ASSERT_NEAR(f->spectrum[i], 0.0f, 1e-6f) << i;
}

// The product with the high-pass complement, bin by bin, in both kernel
// paths (the negation of the low-pass kernel is a vector kernel).
TEST(MFFTFilterTest, MultiplyByComplementFormsTheBandPassProduct) {
  auto lp = NewFilter();
  lp->DesignLowPass(2000.0f, 44100.0f, 2049, -1.0, true);
  // Builds the high-pass complement by hand: the negated low-pass taps plus 1 at the centre.
  std::vector<float> complement(lp->kernel, lp->kernel + 2049);
  for (float& v : complement) v = -v;
  complement[1024] += 1.0f;
  std::vector<float> results[2];
  for (bool sse : {false, true}) {
    vellisant::test::ScopedKernelPath path(sse);
    auto f = NewFilter();
    f->DesignLowPass(9000.0f, 44100.0f, 2049, -1.0, true);
    f->TransformKernel();
    // The product overwrites the spectrum, so the factors have to be saved first.
    const std::vector<float> before(f->spectrum, f->spectrum + 4096);
    f->MultiplyByComplement(*lp);
    for (int k : {0, 3, 50, 186, 420, 1500, 2048}) {
      const std::complex<long double> h = Bin(complement.data(), 2049, k);
      const std::complex<double> hp(static_cast<double>(h.real()) + 1e-15,
                                    k % 2048 == 0 ? 0.0 : static_cast<double>(h.imag()) + 1e-15);
      // Bins 0 and 2048 are multiplied as separate real numbers. A complex product of the shared
      // first pair would mix the two bins.
      const std::complex<double> expected =
          k % 2048 == 0 ? Packed(before.data(), k) * hp.real() : Packed(before.data(), k) * hp;
      const std::complex<double> got = Packed(f->spectrum, k);
      EXPECT_NEAR(got.real(), expected.real(), 2e-5) << k;
      EXPECT_NEAR(got.imag(), expected.imag(), 2e-5) << k;
    }
    results[sse] = std::vector<float>(f->spectrum, f->spectrum + 4096);
  }
  // Both kernel paths must agree exactly, not just within the tolerance above.
  EXPECT_EQ(results[0], results[1]);
}

TEST(MFFTFilterTest, ReleaseFreesTheFFTAndTheWindow) {
  auto f = NewFilter();
  f->DesignLowPass(1000.0f, 44100.0f, 513, -1.0, true);
  f->TransformKernel();
  f->Release();
  EXPECT_EQ(f->fftSize, 0);
  EXPECT_EQ(f->Setup(), nullptr);
  EXPECT_EQ(f->window.buffer, nullptr);
  // The same span as before Release must not count as a window that can be reused, since its
  // buffer is gone.
  f->DesignLowPass(1000.0f, 44100.0f, 513, -1.0, true);  // generates it again
  EXPECT_EQ(f->window.length, 513);
  f->Release();
  // A second Release in a row finds nothing left to free and must still return normally.
  f->Release();
}

TEST(MFFTFilterTest, TheSmallSizeWorksTheSameWay) {
  auto f = std::make_unique<MFFTFilterT<513, 1024>>();
  f->DesignLowPass(1000.0f, 44100.0f, 5000, -1.0, true);
  EXPECT_EQ(f->fullLength, 513);
  f->TransformKernel();
  EXPECT_EQ(f->fftSize, 1024);
  EXPECT_EQ(f->fftOrder, 10);
  // DC gain of a low-pass is the sum of its taps.
  double sum = 0;
  for (int i = 0; i < 513; ++i) sum += f->kernel[i];
  // Bin 0 of a DFT has a factor of 1 for every sample, so it is the plain sum of the taps.
  EXPECT_NEAR(f->spectrum[0], sum, 1e-5);
}

}  // namespace
