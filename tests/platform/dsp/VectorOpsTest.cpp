#include "platform/dsp/vector_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace vellisant::platform {
namespace {

const int kSizes[] = {0, 1, 7, 31, 1023};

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
    add_inplace_f32(d.data(), b.data(), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(d[i], (a[i] + b[i]) + b[i]);
    add_constant_inplace_f32(d.data(), 0.75f, n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(d[i], ((a[i] + b[i]) + b[i]) + 0.75f);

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

TEST(VectorOpsTest, MoveHandlesOverlapInBothDirections) {
  std::vector<float> v = Ramp(9, 0.0f, 1.0f);  // 0 .. 9
  move_f32(v.data() + 2, v.data(), 6);         // shift right
  const float right[] = {0, 1, 0, 1, 2, 3, 4, 5, 8, 9};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], right[i]) << i;
  v = Ramp(9, 0.0f, 1.0f);
  move_f32(v.data(), v.data() + 3, 7);  // shift left
  const float left[] = {3, 4, 5, 6, 7, 8, 9, 7, 8, 9};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], left[i]) << i;
}

TEST(VectorOpsTest, MultiplyByConstantTreatsOneAndZeroSpecially) {
  std::vector<float> v = {-1.0f, 2.0f, std::numeric_limits<float>::infinity()};
  mul_constant_inplace_f32(v.data(), 1.0f, 3);
  EXPECT_EQ(v[0], -1.0f);
  EXPECT_TRUE(std::isinf(v[2]));
  mul_constant_inplace_f32(v.data(), 0.0f, 3);
  for (float x : v) {
    EXPECT_EQ(x, 0.0f);
    EXPECT_FALSE(std::signbit(x));  // a true product would give -0 and NaN
  }
}

TEST(VectorOpsTest, ComplexMultiplyMatchesComplexArithmeticAlsoInPlace) {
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
  EXPECT_EQ(a, d);
}

TEST(VectorOpsTest, ThresholdsClampOneSideAndKeepNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> v = {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f, nan};
  threshold_below_f32(v.data(), -1.0f, 6);
  threshold_above_f32(v.data(), 1.0f, 6);
  const float expected[] = {-1.0f, -1.0f, 0.0f, 1.0f, 1.0f};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], expected[i]);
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
      dot += static_cast<long double>(a[i]) * b[i];
    }
    EXPECT_FLOAT_EQ(sum_f32(a.data(), n), static_cast<float>(sum));
    EXPECT_FLOAT_EQ(dot_f32(a.data(), b.data(), n), static_cast<float>(dot));
    std::vector<double> ad(a.begin(), a.end());
    EXPECT_DOUBLE_EQ(sum_f64(ad.data(), n), static_cast<double>(sum));
  }
}

TEST(VectorOpsTest, ConvertsIntegersToNearestFloat) {
  const int32_t src[] = {0, -1, 16777217, INT32_MIN, INT32_MAX};
  float dst[5];
  convert_i32_to_f32(dst, src, 5);
  EXPECT_EQ(dst[0], 0.0f);
  EXPECT_EQ(dst[1], -1.0f);
  EXPECT_EQ(dst[2], 16777216.0f);
  EXPECT_EQ(dst[3], -2147483648.0f);
  EXPECT_EQ(dst[4], 2147483648.0f);
}

}  // namespace
}  // namespace vellisant::platform
