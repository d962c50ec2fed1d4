/*
 * Evaluates cubic, quadratic and root-inverted curves at evenly stepped points. Each public
 * function hands its formula to the single Fill loop, which computes in double and narrows only
 * when storing, so float and double outputs follow the same x values.
 */
#include "dsp/kernels/PolynomialFills.h"

#include <cmath>

namespace {

// For k = (1, 2, 3, 4) and x = 2: (6 + 4) + 8 + 8 = 26.
inline double Cubic(const double* k, double x) { return ((k[2] * x + k[3]) + k[0] * (x * x * x)) + k[1] * (x * x); }
inline double Quadratic(const double* k, double x) { return (k[1] * x + k[2]) + k[0] * (x * x); }

template <typename Out, typename F>
void Fill(Out* out, const double* x0, const double* dx, int32_t n, F f) {
  // A local copy: the caller's *x0 does not advance, so continuing a curve needs a new start
  // value.
  double x = *x0;
  const double step = *dx;
  for (int32_t i = 0; i < n; ++i) {
    out[i] = static_cast<Out>(f(x));
    x += step;
  }
}

}  // namespace

void FillCubicDouble(const double* coef, double* out, const double* x0, const double* dx, int32_t n) {
  Fill(out, x0, dx, n, [coef](double x) { return Cubic(coef, x); });
}

void FillCubicFloat(const double* coef, float* out, const double* x0, const double* dx, int32_t n) {
  Fill(out, x0, dx, n, [coef](double x) { return Cubic(coef, x); });
}

void FillQuadraticDouble(const double* coef, double* out, const double* x0, const double* dx, int32_t n) {
  Fill(out, x0, dx, n, [coef](double x) { return Quadratic(coef, x); });
}

void FillQuadraticFloat(const double* coef, float* out, const double* x0, const double* dx, int32_t n) {
  Fill(out, x0, dx, n, [coef](double x) { return Quadratic(coef, x); });
}

void FillBezierDouble(const double* coef, const double* p, double* out, const double* x0, const double* dx, int32_t n) {
  Fill(out, x0, dx, n, [coef, p](double x) {
    // A negative radicand counts as 0, leaving t at p[0] instead of NaN.
    const double t = p[0] + p[3] * std::sqrt(std::fmax(0.0, p[2] * x + p[1]));
    return Quadratic(coef, t);
  });
}
