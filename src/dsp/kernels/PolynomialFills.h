#pragma once
// Polynomial fills over a running abscissa: x starts at *x0 and grows by *dx
// (repeated addition) after every element; exactly n elements are written.

#include <cstdint>

// ((c x + d) + a x^3) + b x^2, coef = (a, b, c, d)
void FillCubicDouble(const double* coef, double* out, const double* x0, const double* dx, int32_t n);
void FillCubicFloat(const double* coef, float* out, const double* x0, const double* dx, int32_t n);
// (b x + c) + a x^2, coef = (a, b, c)
void FillQuadraticDouble(const double* coef, double* out, const double* x0, const double* dx, int32_t n);
void FillQuadraticFloat(const double* coef, float* out, const double* x0, const double* dx, int32_t n);
// Inverts a quadratic parameter curve: t = p[0] + p[3] sqrt(max(0, p[2] x + p[1])),
// then (b t + c) + a t^2, coef = (a, b, c).
void FillBezierDouble(const double* coef, const double* p, double* out, const double* x0, const double* dx, int32_t n);
