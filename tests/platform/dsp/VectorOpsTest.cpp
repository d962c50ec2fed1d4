/*
 * Checks the element-wise, reducing and converting array operations against plain scalar loops or
 * known values. Lengths are chosen to reach both a vector loop and the scalar remainder after it,
 * and guard elements behind the data reveal writes past the end. Many comparisons are exact,
 * because inputs are picked so that the result does not depend on how the work is split. Special
 * values such as NaN, infinities and signed zeros get tests of their own.
 */
#include "platform/dsp/vector_ops.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace vellisant::platform {
namespace {

// The non-zero sizes are odd, so any even vector width leaves a remainder; zero must touch
// nothing.
const int kSizes[] = {0, 1, 7, 31, 1023};

// Returns n + 1 elements. The last serves as a guard or spare, and it keeps data() pointing at
// real storage when n is 0.
std::vector<float> Ramp(int n, float start, float step) {
  std::vector<float> v(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) v[i] = start + step * static_cast<float>(i);
  return v;
}

// Every operation must write exactly n elements: the guard element after
// them keeps its value.
TEST(VectorOpsTest, ElementWiseOperationsWriteExactlyNElements) {
  for (int n : kSizes) {
    SCOPED_TRACE(n);
    // These starts and steps are multiples of 1/8 and the values stay small, so the sums and
    // products below are exact in float and can be compared with EXPECT_EQ.
    const std::vector<float> a = Ramp(n, -3.25f, 0.5f);
    const std::vector<float> b = Ramp(n, 2.0f, -0.125f);
    std::vector<float> d(static_cast<size_t>(n) + 1, 99.0f);

    zero_f32(d.data(), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(d[i], 0.0f);
    EXPECT_EQ(d[n], 99.0f);

    fill_f32(d.data(), 1.5f, n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(d[i], 1.5f);
    EXPECT_EQ(d[n], 99.0f);

    copy_f32(d.data(), a.data(), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(d[i], a[i]);
    EXPECT_EQ(d[n], 99.0f);

    add_f32(d.data(), a.data(), b.data(), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(d[i], a[i] + b[i]);
    // Works on the sums just written, so the expected values here and in the next step build on
    // each other. add_constant_f32 then starts again from a.
    add_inplace_f32(d.data(), b.data(), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(d[i], (a[i] + b[i]) + b[i]);
    add_constant_inplace_f32(d.data(), 0.75f, n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(d[i], ((a[i] + b[i]) + b[i]) + 0.75f);
    add_constant_f32(d.data(), a.data(), 0.375f, n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(d[i], a[i] + 0.375f);
    EXPECT_EQ(d[n], 99.0f);
    // Two pairs, the second reading in place; a third table entry is left alone.
    std::vector<float> e = b, untouched(static_cast<size_t>(n) + 1, 99.0f);
    float* const to[3] = {d.data(), e.data(), untouched.data()};
    const float* const from[3] = {a.data(), e.data(), a.data()};
    // The count of 2 must stop before the third entry. All inputs are far inside the limit of 1e6,
    // so only the constant shows in the results.
    add_constant_finite_tables_f32(to, from, 2, -1.5f, 1e6f, n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(d[i], a[i] + -1.5f);
    for (int i = 0; i < n; ++i) EXPECT_EQ(e[i], b[i] + -1.5f);
    EXPECT_EQ(d[n], 99.0f);
    // The guard of e is the value it copied from b, not 99.
    EXPECT_EQ(e[n], b[n]);
    EXPECT_EQ(untouched, std::vector<float>(static_cast<size_t>(n) + 1, 99.0f));

    mul_f32(d.data(), a.data(), b.data(), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(d[i], a[i] * b[i]);
    mul_constant_inplace_f32(d.data(), -2.5f, n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(d[i], (a[i] * b[i]) * -2.5f);
    EXPECT_EQ(d[n], 99.0f);

    std::vector<double> dd(static_cast<size_t>(n) + 1, 99.0);
    fill_f64(dd.data(), -0.5, n);
    add_constant_inplace_f64(dd.data(), 2.0, n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(dd[i], 1.5);
    zero_f64(dd.data(), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(dd[i], 0.0);
    EXPECT_EQ(dd[n], 99.0);
  }
}

// Every table of every count is offset, odd counts and odd lengths
// included, each writing exactly n elements; a table that reads the one
// before it in place sees that one's result.
TEST(VectorOpsTest, ConstantTablesOffsetEveryTableOfEveryCount) {
  constexpr int kTables = 5;
  const float c = 0.25f;
  // Lengths just below, at and above multiples of eight exercise full blocks with and without a
  // remainder.
  for (int n : {0, 1, 7, 8, 9, 17, 31}) {
    for (int count = 0; count <= kTables; ++count) {
      for (bool chained : {false, true}) {
        SCOPED_TRACE(testing::Message() << "n " << n << " count " << count << " chained " << chained);
        std::vector<std::vector<float>> from, to;
        for (int t = 0; t < kTables; ++t) {
          // Each table has its own start and slope, so a mix-up between tables would show.
          from.push_back(Ramp(n, -2.0f + float(t), 0.375f * float(t + 1)));
          to.push_back(std::vector<float>(static_cast<size_t>(n) + 1, 99.0f));
        }
        float* dst[kTables];
        const float* src[kTables];
        for (int t = 0; t < kTables; ++t) {
          dst[t] = to[t].data();
          src[t] = from[t].data();
        }
        // The second table reads the first one's output.
        if (chained) src[1] = dst[0];
        add_constant_finite_tables_f32(dst, src, count, c, 1e6f, n);
        for (int t = 0; t < kTables; ++t) {
          for (int i = 0; i < n; ++i) {
            // The count is tested first: with count 1 the second table stays at 99 even when
            // chained. When it is processed, the constant arrives twice; at index 0 the values go
            // from -2 to -1.75 to -1.5.
            const float expected = t >= count ? 99.0f : chained && t == 1 ? (from[0][i] + c) + c : from[t][i] + c;
            ASSERT_EQ(to[t][i], expected) << "table " << t << " index " << i;
          }
          EXPECT_EQ(to[t][n], 99.0f) << "table " << t;
        }
      }
    }
  }
}

TEST(VectorOpsTest, MoveHandlesOverlapInBothDirections) {
  std::vector<float> v = Ramp(9, 0.0f, 1.0f);  // 0 .. 9
  // Elements 0 to 5 move to 2 to 7. A plain ascending copy would overwrite 2 before reading it and
  // repeat 0, 1 throughout.
  move_f32(v.data() + 2, v.data(), 6);         // shift right
  const float right[] = {0, 1, 0, 1, 2, 3, 4, 5, 8, 9};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], right[i]) << i;
  v = Ramp(9, 0.0f, 1.0f);
  // Elements 3 to 9 move to 0 to 6, and the last three keep their old values. Here a descending
  // copy would be the one to spoil unread input.
  move_f32(v.data(), v.data() + 3, 7);  // shift left
  const float left[] = {3, 4, 5, 6, 7, 8, 9, 7, 8, 9};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], left[i]) << i;
}

TEST(VectorOpsTest, MultiplyByConstantTreatsOneAndZeroSpecially) {
  std::vector<float> v = {-1.0f, 2.0f, std::numeric_limits<float>::infinity()};
  mul_constant_inplace_f32(v.data(), 1.0f, 3);
  EXPECT_EQ(v[0], -1.0f);
  EXPECT_TRUE(std::isinf(v[2]));
  // The infinity is still in the buffer from the step above, so this covers both a negative and a
  // non-finite factor times zero.
  mul_constant_inplace_f32(v.data(), 0.0f, 3);
  for (float x : v) {
    EXPECT_EQ(x, 0.0f);
    EXPECT_FALSE(std::signbit(x));  // a true product would give -0 and NaN
  }
}

TEST(VectorOpsTest, ComplexMultiplyMatchesComplexArithmeticAlsoInPlace) {
  // An odd number of pairs leaves at least one outside any loop that takes pairs two or more at a
  // time.
  const int pairs = 9;
  std::vector<float> a(2 * pairs), b(2 * pairs);
  for (int i = 0; i < 2 * pairs; ++i) {
    a[i] = std::sin(0.7f * static_cast<float>(i)) * 3.0f;
    b[i] = std::cos(1.3f * static_cast<float>(i)) - 0.25f;
  }
  std::vector<float> d(2 * pairs);
  mul_complex_f32(d.data(), a.data(), b.data(), pairs);
  for (int k = 0; k < pairs; ++k) {
    const std::complex<double> expected =
        std::complex<double>(a[2 * k], a[2 * k + 1]) * std::complex<double>(b[2 * k], b[2 * k + 1]);
    EXPECT_NEAR(d[2 * k], expected.real(), 1e-5);
    EXPECT_NEAR(d[2 * k + 1], expected.imag(), 1e-5);
  }
  mul_complex_f32(a.data(), a.data(), b.data(), pairs);
  // The in-place result must equal the separate one exactly, without the tolerance used against
  // the double reference.
  EXPECT_EQ(a, d);
}

TEST(VectorOpsTest, ThresholdsClampOneSideAndKeepNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> v = {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f, nan};
  // Raises values under the bound to it, and the next call lowers those above its own. Both work
  // on the same buffer, so -2 ends as -1 and 2 as 1.
  threshold_below_f32(v.data(), -1.0f, 6);
  threshold_above_f32(v.data(), 1.0f, 6);
  const float expected[] = {-1.0f, -1.0f, 0.0f, 1.0f, 1.0f};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], expected[i]);
  // The result depends on how the clamp is written: a min or max that returns its other operand on
  // NaN would put the bound here.
  EXPECT_TRUE(std::isnan(v[5]));

  std::vector<double> d = {-3.0, 0.5, 3.0};
  threshold_below_f64(d.data(), 0.0, 3);
  EXPECT_EQ(d[0], 0.0);
  threshold_above_f64(d.data(), 2.0, 3);
  EXPECT_EQ(d[1], 0.5);
  EXPECT_EQ(d[2], 2.0);
}

TEST(VectorOpsTest, SumsAndDotProductAreAccurate) {
  for (int n : kSizes) {
    SCOPED_TRACE(n);
    const std::vector<float> a = Ramp(n, 0.1f, 0.01f);
    const std::vector<float> b = Ramp(n, -1.0f, 0.003f);
    long double sum = 0, dot = 0;
    for (int i = 0; i < n; ++i) {
      sum += a[i];
      // Widening before the multiplication keeps the product free of float rounding, so the
      // reference is much more accurate than the result under test.
      dot += static_cast<long double>(a[i]) * b[i];
    }
    // EXPECT_FLOAT_EQ allows 4 units in the last place, a tight bound for 1023 terms added in
    // float.
    EXPECT_FLOAT_EQ(sum_f32(a.data(), n), static_cast<float>(sum));
    EXPECT_FLOAT_EQ(dot_f32(a.data(), b.data(), n), static_cast<float>(dot));
    std::vector<double> ad(a.begin(), a.end());
    EXPECT_DOUBLE_EQ(sum_f64(ad.data(), n), static_cast<double>(sum));
  }
}

TEST(VectorOpsTest, SquareRootAndAbsoluteValueMatchThePlainLoop) {
  for (int n : kSizes) {
    SCOPED_TRACE(n);
    const std::vector<float> a = Ramp(n, -2.0f, 0.37f);
    std::vector<float> d(static_cast<size_t>(n) + 1, 99.0f);
    abs_f32(d.data(), a.data(), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(d[i], a[i] < 0.0f ? -a[i] : a[i]);
    EXPECT_EQ(d[n], 99.0f);
    sqrt_inplace_f32(d.data(), n);
    // The input is the output of abs_f32. A double root rounded to float equals the correctly
    // rounded float root, so exact equality is a fair demand.
    for (int i = 0; i < n; ++i) EXPECT_EQ(d[i], static_cast<float>(std::sqrt(static_cast<double>(std::fabs(a[i])))));
    EXPECT_EQ(d[n], 99.0f);
  }
  float negative = -4.0f;
  sqrt_inplace_f32(&negative, 1);
  EXPECT_TRUE(std::isnan(negative));
}

TEST(VectorOpsTest, ExtremesFindTheFirstWinnerAndSkipNaN) {
  for (int n : kSizes) {
    SCOPED_TRACE(n);
    std::vector<float> a(static_cast<size_t>(n));
    // The factor i % 5 makes every fifth element zero, which gives repeated values and peaks at
    // irregular places.
    for (int i = 0; i < n; ++i) a[i] = std::sin(0.61f * static_cast<float>(i)) * static_cast<float>(i % 5);
    float lo = n > 0 ? a[0] : 0.0f, hi = lo;
    // For empty input the expected extremes are 0 and the index is -1.
    int at = n > 0 ? 0 : -1;
    for (int i = 1; i < n; ++i) {
      if (a[i] < lo) lo = a[i];
      // The strict comparison keeps the first of equal maxima.
      if (a[i] > hi) {
        hi = a[i];
        at = i;
      }
    }
    // Starts at a value no call should return, so an index left unwritten is noticed.
    int index = -7;
    EXPECT_EQ(max_index_f32(a.data(), n, &index), hi);
    EXPECT_EQ(index, at);
    EXPECT_EQ(max_f32(a.data(), n), hi);
    EXPECT_EQ(min_f32(a.data(), n), lo);
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A leading NaN would stick if the scan simply began with element 0, since comparisons with NaN
  // are false. The maximum 3 occurs at 1 and 4, and the first must win.
  const float mixed[] = {nan, 3.0f, nan, -1.0f, 3.0f};
  int index = -7;
  EXPECT_EQ(max_index_f32(mixed, 5, &index), 3.0f);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(min_f32(mixed, 5), -1.0f);
  // With nothing but NaN there is no number to return, so the result is NaN.
  const float only[] = {nan, nan};
  EXPECT_TRUE(std::isnan(max_f32(only, 2)));
  EXPECT_TRUE(std::isnan(min_f32(only, 2)));
}

// One differing element anywhere, in the vector part or the tail, and a
// difference of bits alone (+0 against -0, the next float) are found.
TEST(VectorOpsTest, AllBitsEqualFindsAnyDifferingElement) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float value, other;
  };
  // The first pair is equal under == but differs in the sign bit. A run of NaN is the opposite:
  // unequal under ==, yet identical in bits.
  const Case cases[] = {{0.0f, -0.0f}, {1e-15f, std::nextafter(1e-15f, 1.0f)}, {nan, 0.0f}, {-2.5f, 2.5f}};
  for (int n : {0, 1, 2, 8, 9, 16, 31, 64}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "n " << n << ", value " << c.value);
      std::vector<float> x(static_cast<size_t>(n) + 1, c.value);
      x[static_cast<size_t>(n)] = c.other;  // beyond the block: never read
      // Holds for n = 0 as well, where there is nothing to differ.
      EXPECT_TRUE(all_bits_equal_f32(x.data(), n));
      // A single element equals itself whatever it is.
      for (int i = 0; i < n && n >= 2; ++i) {
        x[static_cast<size_t>(i)] = c.other;
        EXPECT_FALSE(all_bits_equal_f32(x.data(), n)) << "at " << i;
        // Restores the element so that exactly one differs in each round.
        x[static_cast<size_t>(i)] = c.value;
      }
    }
  }
}

TEST(VectorOpsTest, ComplexMagnitudeAndPhaseMatchComplexArithmeticAlsoInPlace) {
  const int pairs = 13;
  std::vector<float> a(2 * pairs);
  // The factor i - 6 is zero at i = 6, so pair 3 has a zero real part, and both signs occur.
  for (int i = 0; i < 2 * pairs; ++i) a[i] = std::cos(0.9f * static_cast<float>(i)) * static_cast<float>(i - 6);
  std::vector<float> magnitude(pairs), phase(pairs);
  magnitude_complex_f32(magnitude.data(), a.data(), pairs);
  phase_complex_f32(phase.data(), a.data(), pairs);
  for (int k = 0; k < pairs; ++k) {
    const std::complex<double> z(a[2 * k], a[2 * k + 1]);
    EXPECT_EQ(magnitude[k], static_cast<float>(std::abs(z))) << k;
    EXPECT_EQ(phase[k], static_cast<float>(std::arg(z))) << k;
  }
  // A copy is needed because the magnitude call below overwrites the start of a.
  std::vector<float> b = a;
  // Result k goes to index k while its pair lies at 2k and 2k + 1, so working upwards never
  // overwrites unread input. Working downwards, result 12 would destroy the real part of pair 6.
  magnitude_complex_f32(a.data(), a.data(), pairs);
  phase_complex_f32(b.data(), b.data(), pairs);
  for (int k = 0; k < pairs; ++k) {
    EXPECT_EQ(a[k], magnitude[k]);
    EXPECT_EQ(b[k], phase[k]);
  }
}

TEST(VectorOpsTest, ConvertsIntegersToNearestFloat) {
  const int32_t src[] = {0, -1, 16777217, INT32_MIN, INT32_MAX};
  float dst[5];
  convert_i32_to_f32(dst, src, 5);
  EXPECT_EQ(dst[0], 0.0f);
  EXPECT_EQ(dst[1], -1.0f);
  // 16777217 is 2^24 + 1, halfway between two floats, and the tie goes to the even 16777216.
  EXPECT_EQ(dst[2], 16777216.0f);
  EXPECT_EQ(dst[3], -2147483648.0f);
  // INT32_MAX has no exact float; the nearest is 2^31, one more than the integer.
  EXPECT_EQ(dst[4], 2147483648.0f);
}

// A host's bad sample enters as silence (the constant alone), in the vector
// part and the scalar tail of either table of a pair and of an odd table.
TEST(VectorOpsTest, ConstantTablesTakeNonFiniteSamplesAsSilence) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  const float c = 1e-15f;
  // Eleven elements make one block of eight and a tail of three, so positions 0 and 5 fall in the
  // block, 9 and 10 in the tail. Three tables make one pair and one left over.
  constexpr int n = 11;
  for (int at : {0, 5, 9, 10}) {
    for (float value : bad) {
      std::vector<std::vector<float>> from(3, Ramp(n, -1.0f, 0.125f)), to(3, std::vector<float>(n, 99.0f));
      for (auto& table : from) table[size_t(at)] = value;
      float* dst[3] = {to[0].data(), to[1].data(), to[2].data()};
      const float* src[3] = {from[0].data(), from[1].data(), from[2].data()};
      add_constant_finite_tables_f32(dst, src, 3, c, 1e6f, n);
      for (int t = 0; t < 3; ++t)
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(to[t][i], i == at ? c : from[t][i] + c) << "table " << t << " index " << i << " bad " << value;
    }
  }
}

// A finite value beyond the limit enters as the limit with its sign; one
// within it (the limit itself included) gives the plain sum to the bit, in
// the vector lanes and the scalar tail alike.
TEST(VectorOpsTest, ConstantTablesHoldHugeSamplesToTheLimit) {
  const float limit = 1e6f, c = 1e-15f;
  // Floats near 1e6 are 0.0625 apart, so limit + c rounds back to limit. Clamping before or after
  // adding the constant therefore gives the same bits, and nextafter tests 1000000.0625, the first
  // value beyond the limit.
  const struct {
    float in, out;
  } cases[] = {{std::numeric_limits<float>::max(), limit},
               {-std::numeric_limits<float>::max(), -limit},
               {3e38f, limit},
               {-1e36f, -limit},
               {std::nextafter(limit, 2e6f), limit},
               {limit, limit + c},
               {-limit, -limit + c},
               {999999.9f, 999999.9f + c},
               {0.5f, 0.5f + c},
               {-1.0f, -1.0f + c}};
  constexpr int n = 11;
  for (int at : {0, 5, 9, 10}) {
    for (const auto& item : cases) {
      std::vector<std::vector<float>> from(3, Ramp(n, -1.0f, 0.125f)), to(3, std::vector<float>(n, 99.0f));
      // Puts the value at the same place in all three tables, so both halves of a pair and the odd
      // table meet it.
      for (auto& table : from) table[size_t(at)] = item.in;
      float* dst[3] = {to[0].data(), to[1].data(), to[2].data()};
      const float* src[3] = {from[0].data(), from[1].data(), from[2].data()};
      add_constant_finite_tables_f32(dst, src, 3, c, limit, n);
      for (int t = 0; t < 3; ++t)
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(to[t][i], i == at ? item.out : from[t][i] + c)
              << "table " << t << " index " << i << " input " << item.in;
    }
  }
}

}  // namespace
}  // namespace vellisant::platform
