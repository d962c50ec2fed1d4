/*
 * Checks the in-place real FFT in four ways: against a direct DFT, against a hand-computed
 * inverse, by round trips, and bit for bit against plans made directly with FFTW. A setup is
 * created for a power-of-two order, asked for its work size, and then used with a caller-owned
 * work buffer. Spectra use a packed layout of n floats, which PackedDFT reproduces. Signal gives
 * the same samples for the same length and seed, which the exact comparisons between separate runs
 * rely on.
 */
#include "platform/dsp/real_fft.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <fftw3.h>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace vellisant::platform {
namespace {

// unique_ptr calls this only for a non-null pointer, so a refused create needs no special
// handling.
struct SpecDeleter {
  void operator()(real_fft_setup* s) const { real_fft_free(s); }
};
using SetupPtr = std::unique_ptr<real_fft_setup, SpecDeleter>;

std::vector<float> Signal(int n, int seed) {
  std::vector<float> x(n);
  unsigned state = 12345u + static_cast<unsigned>(seed);
  for (int i = 0; i < n; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is well defined and repeatable.
    state = state * 214013u + 2531011u;
    // Fifteen bits give 0 to 32767, mapped to -1 up to just under 1. The step of 1/16384 is exact
    // in float.
    x[i] = static_cast<float>((state >> 16) & 32767) / 16384.0f - 1.0f;
  }
  return x;
}

// Direct DFT in long double, packed: DC, Nyquist, then (re, im) of 1 .. N/2-1.
std::vector<long double> PackedDFT(const std::vector<float>& x) {
  const int n = static_cast<int>(x.size());
  const long double pi = 3.141592653589793238462643383279L;
  std::vector<long double> packed(n);
  for (int k = 0; k <= n / 2; ++k) {
    long double re = 0, im = 0;
    for (int t = 0; t < n; ++t) {
      // Reducing k * t modulo n keeps the angle within one turn, where cos and sin lose no
      // accuracy to a large argument. For n = 128, k = 64, t = 127 the product 8128 leaves 64, an
      // angle of -pi.
      const long double angle = -2 * pi * static_cast<long double>((static_cast<long long>(k) * t) % n) / n;
      re += x[t] * std::cos(angle);
      im += x[t] * std::sin(angle);
    }
    // For real input the DC and Nyquist bins have no imaginary part, so two floats hold both and
    // the whole spectrum fits in n. For n = 8 the order is re0, re4, re1, im1, re2, im2, re3, im3.
    if (k == 0) {
      packed[0] = re;
    } else if (k == n / 2) {
      packed[1] = re;
    } else {
      packed[2 * k] = re;
      packed[2 * k + 1] = im;
    }
  }
  return packed;
}

TEST(RealFFTTest, ForwardMatchesADirectDFTInThePackedLayout) {
  for (int order = 1; order <= 7; ++order) {
    SCOPED_TRACE(order);
    const int n = 1 << order;
    SetupPtr setup(real_fft_create(order, fft_scaling::divide_inverse_by_n));
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(real_fft_size(setup.get()), n);
    std::vector<unsigned char> work(real_fft_work_size(setup.get()));
    std::vector<float> x = Signal(n, order);
    const std::vector<long double> expected = PackedDFT(x);
    real_fft_forward(setup.get(), x.data(), work.data());
    // The bound grows with n because a bin sums n samples.
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], expected[i], 2e-5 * n) << i;
  }
}

TEST(RealFFTTest, InverseOfABinIsItsCosineAndSine) {
  const int n = 16;
  SetupPtr setup(real_fft_create(4, fft_scaling::none));
  std::vector<unsigned char> work(real_fft_work_size(setup.get()));
  // Bin 3 = 1 - 2i, Nyquist 0.5, DC 0.25, unscaled inverse.
  std::vector<float> x(n, 0.0f);
  x[0] = 0.25f;
  x[1] = 0.5f;
  // Bin k lies at 2k and 2k + 1, so bin 3 occupies 6 and 7.
  x[6] = 1.0f;
  x[7] = -2.0f;
  real_fft_inverse(setup.get(), x.data(), work.data());
  const double pi = 3.14159265358979323846;
  for (int t = 0; t < n; ++t) {
    // Bin 3 and its implied conjugate add up to 2 * Re((1 - 2i) * e^(i*angle)) = 2 * (cos + 2
    // sin). The Nyquist bin alternates in sign. At t = 0 this gives 0.25 + 0.5 + 2 = 2.75.
    const double expected =
        0.25 + 0.5 * ((t % 2) ? -1.0 : 1.0) + 2.0 * (std::cos(2 * pi * 3 * t / n) + 2.0 * std::sin(2 * pi * 3 * t / n));
    EXPECT_NEAR(x[t], expected, 1e-5) << t;
  }
}

TEST(RealFFTTest, RoundTripsWithEitherScaling) {
  for (int order : {1, 2, 10, 12}) {
    const int n = 1 << order;
    for (fft_scaling scaling : {fft_scaling::none, fft_scaling::divide_inverse_by_n}) {
      SetupPtr setup(real_fft_create(order, scaling));
      ASSERT_NE(setup, nullptr);
      // Odd-sized work storage: the transform must align it itself.
      std::vector<unsigned char> work(real_fft_work_size(setup.get()) + 3);
      const std::vector<float> input = Signal(n, 7);
      std::vector<float> x = input;
      real_fft_forward(setup.get(), x.data(), work.data() + 3);
      real_fft_inverse(setup.get(), x.data(), work.data() + 3);
      // Without scaling, a forward and inverse pair multiplies the signal by n, for example by
      // 1024 at order 10.
      const float factor = scaling == fft_scaling::none ? static_cast<float>(n) : 1.0f;
      for (int i = 0; i < n; ++i) ASSERT_NEAR(x[i], input[i] * factor, 2e-6f * factor * order) << order << " " << i;
    }
  }
}

// The plans come from the record made at build time, and every size's
// transforms give exactly the bits of plans FFTW estimates afresh with no
// record at all.
TEST(RealFFTTest, ShippedPlansTransformBitForBitAsFreshlyEstimatedOnes) {
  for (int order = 1; order <= 16; ++order) {
    const int n = 1 << order;
    SetupPtr setup(real_fft_create(order, fft_scaling::none));
    ASSERT_NE(setup, nullptr) << order;
    std::vector<float> shipped = Signal(n, order);
    std::vector<unsigned char> work(real_fft_work_size(setup.get()));
    real_fft_forward(setup.get(), shipped.data(), work.data());
    // The inverse overwrites its input, so it runs on a copy and the forward spectrum stays
    // available for comparison.
    std::vector<float> shippedBack = shipped;
    real_fft_inverse(setup.get(), shippedBack.data(), work.data());

    // Drops the wisdom FFTW holds for the whole process, so the two plans below are estimated
    // without it. The shipped transforms of this size have already run.
    fftwf_forget_wisdom();
    const std::vector<float> input = Signal(n, order);
    float* real = static_cast<float*>(fftwf_malloc(sizeof(float) * size_t(n)));
    auto* bins = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * size_t(n / 2 + 1)));
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, real, bins, FFTW_ESTIMATE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, bins, real, FFTW_ESTIMATE);
    ASSERT_TRUE(forward != nullptr && inverse != nullptr) << order;
    // The input is written after planning, straight into the array the plan is bound to.
    std::memcpy(real, input.data(), sizeof(float) * size_t(n));
    fftwf_execute(forward);
    const float* spectrum = reinterpret_cast<const float*>(bins);
    std::vector<float> fresh(static_cast<size_t>(n));
    fresh[0] = spectrum[0];
    // FFTW stores n/2 + 1 complex bins, so the real part of the Nyquist bin is float 2 * (n/2) =
    // n.
    fresh[1] = spectrum[n];
    // Bins 1 to n/2 - 1 already have the packed order. For n = 2 there are none and zero bytes are
    // copied.
    std::memcpy(fresh.data() + 2, spectrum + 2, sizeof(float) * size_t(n - 2));
    // A complex-to-real plan may destroy its input, so the spectrum is saved in fresh before this
    // runs.
    fftwf_execute(inverse);
    std::vector<float> freshBack(real, real + n);
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(real);
    fftwf_free(bins);

    // memcmp compares bits, so even +0 against -0 counts as a difference.
    EXPECT_EQ(std::memcmp(shipped.data(), fresh.data(), sizeof(float) * size_t(n)), 0) << order;
    // The inverse ran on the spectrum each forward gave: equal spectra, so
    // the round trips must agree as well.
    EXPECT_EQ(std::memcmp(shippedBack.data(), freshBack.data(), sizeof(float) * size_t(n)), 0) << order;
  }
  EXPECT_TRUE(real_fft_uses_shipped_plans());
}

TEST(RealFFTTest, RefusesOrdersOutsideTheSupportedRange) {
  EXPECT_EQ(real_fft_create(0, fft_scaling::none), nullptr);
  EXPECT_EQ(real_fft_create(25, fft_scaling::none), nullptr);
  EXPECT_EQ(real_fft_create(-3, fft_scaling::none), nullptr);
  // A null setup is accepted by the query and free functions; both sizes are then zero.
  EXPECT_EQ(real_fft_size(nullptr), 0);
  EXPECT_EQ(real_fft_work_size(nullptr), 0u);
  real_fft_free(nullptr);
}

// Specs made and used from several threads at once: the planner is guarded,
// and every thread gets the same answer as a single-threaded run.
TEST(RealFFTTest, ThreadsCanPlanAndTransformAtTheSameTime) {
  const int orders[] = {5, 8, 9, 11};
  std::vector<std::vector<float>> expected;
  for (int order : orders) {
    SetupPtr setup(real_fft_create(order, fft_scaling::none));
    std::vector<unsigned char> work(real_fft_work_size(setup.get()));
    std::vector<float> x = Signal(1 << order, order);
    real_fft_forward(setup.get(), x.data(), work.data());
    expected.push_back(x);
  }
  // One slot per thread, so no two threads write the same element; the counts are read after the
  // joins.
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        // Neighbouring threads start at different sizes. Thread 5 in round 2 takes index 7 % 4 =
        // 3, order 11. Twenty rounds visit each size five times.
        const size_t which = static_cast<size_t>(t + round) % std::size(orders);
        SetupPtr setup(real_fft_create(orders[which], fft_scaling::none));
        std::vector<unsigned char> work(real_fft_work_size(setup.get()));
        std::vector<float> x = Signal(1 << orders[which], orders[which]);
        real_fft_forward(setup.get(), x.data(), work.data());
        if (x != expected[which]) ++mismatches[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

}  // namespace
}  // namespace vellisant::platform
