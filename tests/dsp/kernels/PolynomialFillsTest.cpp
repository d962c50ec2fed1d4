/*
 * Evaluates the polynomial fills at x0 + i · dx and compares them with the same polynomials
 * written out in long double or double. The float variants are measured against the double ones,
 * and the Bezier fill first derives its parameter from a square root.
 */
#include "dsp/kernels/PolynomialFills.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(PolynomialFillsTest, CubicAndQuadraticOverARunningAbscissa) {
  // Coefficients run from the highest power down to the constant.
  const double cubic[4] = {0.5, -1.25, 2.0, 0.75};
  const double quadratic[3] = {-3.0, 0.5, 1.0};
  const double x0 = -0.4, dx = 0.1;
  const int32_t n = 13;
  // The extra element holds 99 and must survive, which shows that a fill stops after n values.
  std::vector<double> c(n + 1, 99.0), q(n + 1, 99.0);
  std::vector<float> cf(n + 1, 99.0f), qf(n + 1, 99.0f);
  FillCubicDouble(cubic, c.data(), &x0, &dx, n);
  FillCubicFloat(cubic, cf.data(), &x0, &dx, n);
  FillQuadraticDouble(quadratic, q.data(), &x0, &dx, n);
  FillQuadraticFloat(quadratic, qf.data(), &x0, &dx, n);
  for (int32_t i = 0; i < n; ++i) {
    const long double x = x0 + i * dx;
    const long double ce = 0.5L * x * x * x - 1.25L * x * x + 2.0L * x + 0.75L;
    const long double qe = -3.0L * x * x + 0.5L * x + 1.0L;
    EXPECT_NEAR(c[i], static_cast<double>(ce), 1e-13) << i;
    EXPECT_NEAR(q[i], static_cast<double>(qe), 1e-13) << i;
    // The float fill must equal the double result rounded once at the end, so its arithmetic
    // cannot be done in float.
    EXPECT_EQ(cf[i], static_cast<float>(c[i])) << i;
    EXPECT_EQ(qf[i], static_cast<float>(q[i])) << i;
  }
  EXPECT_EQ(c[n], 99.0);
  EXPECT_EQ(cf[n], 99.0f);
  EXPECT_EQ(q[n], 99.0);
  EXPECT_EQ(qf[n], 99.0f);
}

TEST(PolynomialFillsTest, BezierTakesTheCurveParameterFromTheClampedRoot) {
  const double k[3] = {1.0, -2.0, 0.5};
  // p[1] and p[2] are the constant and the slope under the root; p[0] and p[3] are the offset and
  // the factor outside it.
  const double p[4] = {0.25, -1.0, 2.0, 0.5};  // t = 0.25 + 0.5 sqrt(max(0, 2x - 1))
  const double x0 = 0.0, dx = 0.25;
  const int32_t n = 9;
  std::vector<double> out(n);
  FillBezierDouble(k, p, out.data(), &x0, &dx, n);
  for (int32_t i = 0; i < n; ++i) {
    const double x = i * 0.25;
    const double lin = 2.0 * x - 1.0;
    // At x = 0.25 the linear term is -0.5, so t stays 0.25; at x = 1 it is 1 and t becomes 0.75.
    const double t = 0.25 + 0.5 * (lin > 0 ? std::sqrt(lin) : 0.0);
    EXPECT_NEAR(out[i], t * t - 2.0 * t + 0.5, 1e-15) << i;
  }
  // A negative linear term gives t = p[0].
  EXPECT_EQ(out[0], 0.25 * 0.25 - 2.0 * 0.25 + 0.5);
  // A count of zero must not touch the destination, so null is accepted there.
  FillBezierDouble(k, p, nullptr, &x0, &dx, 0);
}

}  // namespace
