/*
 * Compares generated windows with a slow reference built from the defining formulas in long
 * double. ReferenceI0 and Beta feed the Kaiser case of Shape, and Shape gives the expected value
 * of each sample. The remaining tests cover exact values, the state left behind by an unknown
 * type, and the buffer's size, capacity and ownership.
 */
#include "dsp/KernelPath.h"
#include "dsp/filters/MSignalWindow.h"
#include "foundation/MException.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr long double kPi = 3.141592653589793238462643383279L;

// I0 by its series, summed until the terms vanish.
long double ReferenceI0(long double x) {
  // term holds (x/2)^k / k!, and the series adds its square. No term is negative, so nothing
  // cancels and the loop may stop once a square no longer matters to the sum.
  long double sum = 1, term = 1;
  for (int k = 1; k < 500; ++k) {
    term *= (x / 2) / k;
    sum += term * term;
    if (term * term < sum * 1e-30L) break;
  }
  return sum;
}

// An attenuation of 170 gives 0.1102 · 161.3 = 17.77526; below 20 beta is 0, which makes the
// Kaiser window flat.
long double Beta(double attenuation) { return attenuation >= 20 ? 0.1102L * (attenuation - 8.7L) : 0; }

// The nine shapes from their definitions.
long double Shape(int type, int n, int N, double attenuation) {
  // t runs from 0 to 1 with both ends included, so N must be at least 2.
  const long double t = static_cast<long double>(n) / (N - 1);
  switch (type) {
    case 0:
      return 1;
    case 1:
      return 0.53836L - 0.46164L * std::cos(2 * kPi * t);
    case 2:
      return 0.5L - 0.5L * std::cos(2 * kPi * t);
    case 3:
      return 0.42L - 0.5L * std::cos(2 * kPi * t) + 0.08L * std::cos(4 * kPi * t);
    case 4:
      return std::sin(kPi * t);
    case 5: {
      const long double x = 2 * t - 1;
      // An odd N has a sample at x = 0, where the quotient would be 0 / 0; its limit is 1.
      return std::fabs(x) < 1e-50L ? 1 : std::sin(x) / x;
    }
    case 6:
      return 1 - std::fabs(2 * t - 1);
    case 7: {
      // The deviation is 0.4 of the half width, so the end samples lie 2.5 deviations out, at
      // exp(-3.125), about 0.044.
      const long double m = (N - 1) / 2.0L, d = (n - m) / (0.4L * m);
      return std::exp(-0.5L * d * d);
    }
    case 8: {
      // Unlike the other shapes this one is centred on N/2, not (N - 1)/2. At n = 0 the root is 0
      // and the value is 1 / I0(b).
      const long double d = n - N / 2.0L, b = Beta(attenuation);
      return ReferenceI0(b * std::sqrt(1 - 4 * d * d / (static_cast<long double>(N) * N))) / ReferenceI0(b);
    }
  }
  return 0;
}

TEST(MSignalWindowTest, BesselI0MatchesItsSeries) {
  for (double x : {0.0, 0.5, 1.0, 3.0, 8.0, 17.77526}) {
    const long double expected = ReferenceI0(x);
    EXPECT_NEAR(BesselI0(x) / static_cast<double>(expected), 1.0, 2e-8) << x;
  }
  // Large arguments stop after the term for k = 25.
  long double partial = 1, term = 1;
  // 12.5 is half the argument 25; the partial sum is the expected value here, not the full series.
  for (int k = 1; k <= 25; ++k) {
    term *= 12.5L / k;
    partial += term * term;
  }
  EXPECT_NEAR(BesselI0(25.0) / static_cast<double>(partial), 1.0, 1e-12);
  EXPECT_EQ(BesselI0(0.0), 1.0);
  EXPECT_NEAR(KaiserBeta(170.0), 17.77526, 1e-12);
  EXPECT_EQ(KaiserBeta(19.9), 0.0);
}

TEST(MSignalWindowTest, EveryTypeFollowsItsShapeAndIsMeasured) {
  for (bool sse : {false, true}) {
    vellisant::test::ScopedKernelPath path(sse);
    for (int type = 0; type <= 8; ++type) {
      for (int N : {3, 8, 17, 1024}) {
        SCOPED_TRACE(testing::Message() << vellisant::test::PathName(sse) << " type " << type << " N " << N);
        MSignalWindow w;
        w.attenuation = 90.0;
        GenerateSignalWindow(w, N, type);
        ASSERT_EQ(w.size, N);
        EXPECT_EQ(w.type, type);
        EXPECT_EQ(w.length, N);
        long double sum = 0, squares = 0;
        for (int n = 0; n < N; ++n) {
          const long double v = Shape(type, n, N, 90.0);
          // The allowed error is a few float steps near 1, where neighbouring floats are about
          // 6e-8 apart.
          ASSERT_NEAR(w.buffer[n], static_cast<double>(v), 3e-7) << n;
          // The totals are taken from the stored floats, not from the ideal shape, so they test
          // the measuring apart from the sample error.
          sum += w.buffer[n];
          squares += static_cast<long double>(w.buffer[n]) * w.buffer[n];
        }
        EXPECT_NEAR(w.sum, static_cast<double>(sum), 1e-6 * N);
        EXPECT_NEAR(w.sumOfSquares, static_cast<double>(squares), 1e-6 * N);
      }
    }
  }
}

TEST(MSignalWindowTest, KnownValues) {
  MSignalWindow w;
  GenerateSignalWindow(w, 3, WindowLanczos);
  // The ends are sin(1) / 1, because the argument runs from -1 to 1 without a factor of pi.
  EXPECT_FLOAT_EQ(w.buffer[0], 0.84147098f);
  EXPECT_EQ(w.buffer[1], 1.0f);
  EXPECT_FLOAT_EQ(w.buffer[2], 0.84147098f);

  GenerateSignalWindow(w, 37, WindowRectangular);
  EXPECT_EQ(w.sum, 37.0f);
  EXPECT_EQ(w.sumOfSquares, 37.0f);

  // Kaiser: centred on N/2, so the first sample is 1 / I0(beta) and the
  // peak sits at N/2; below 20 dB the window is rectangular.
  w.attenuation = 170.0;
  GenerateSignalWindow(w, 16, WindowKaiser);
  EXPECT_NEAR(w.buffer[0], 1.0 / static_cast<double>(ReferenceI0(17.77526)), 1e-12);
  EXPECT_EQ(w.buffer[8], 1.0f);
  // Samples 1 and 15 are both 7 away from the centre at 8. Sample 0 is 8 away and its mirror
  // image, 16, lies outside the window.
  EXPECT_EQ(w.buffer[1], w.buffer[15]);
  EXPECT_NE(w.buffer[0], w.buffer[15]);
  w.attenuation = 15.0;
  GenerateSignalWindow(w, 9, WindowKaiser);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(w.buffer[i], 1.0f);
}

TEST(MSignalWindowTest, UnknownTypesThrowAfterStoringTypeAndLength) {
  MSignalWindow w;
  // A valid window comes first, so the zero sum and the size of 5 checked below cannot be left
  // over from a fresh object.
  GenerateSignalWindow(w, 8, WindowHann);
  for (int type : {9, -1}) {
    try {
      GenerateSignalWindow(w, 5, type);
      FAIL() << type;
    } catch (const MException& e) {
      EXPECT_EQ(e.GetMessage(), MString("Unknown signal window type."));
    }
    EXPECT_EQ(w.type, type);
    EXPECT_EQ(w.length, 5);
    EXPECT_EQ(w.sum, 0.0f);
    EXPECT_EQ(w.size, 5);
  }
}

TEST(MSignalWindowTest, BufferCapacityFollowsThePowerOfTwoRule) {
  // The last pair follows 8192 with 8, so the capacity must shrink as well as grow.
  const int sizes[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {9, 16}, {4096, 4096}, {4097, 8192}, {6, 8}};
  MSignalWindow w;
  for (const auto& s : sizes) {
    w.Resize(s[0]);
    EXPECT_EQ(w.size, s[0]);
    EXPECT_EQ(w.capacity, s[1]) << s[0];
  }
  w.Resize(-4);
  EXPECT_EQ(w.size, 0);
  // With N = 1 the divisor N - 1 of the general formula would be 0, so this length needs a value
  // of its own.
  GenerateSignalWindow(w, 1, WindowHamming);  // one sample: its centre value
  EXPECT_EQ(w.buffer[0], 1.0f);
  MSignalWindow copy = w;
  EXPECT_EQ(copy.buffer[0], 1.0f);
  EXPECT_NE(copy.buffer, w.buffer);
}

}  // namespace
