#pragma once
// Block operations over float and double arrays: the vector primitives the
// DSP code builds on. Counts of 0 or less do nothing. None of them allocates
// or locks, so all may run on the audio thread.

#include <cstdint>

namespace vellisant::platform {

void zero_f32(float* dst, int n);
void zero_f64(double* dst, int n);
void fill_f32(float* dst, float value, int n);
void fill_f64(double* dst, double value, int n);

// copy_*: the two blocks must not overlap. move_*: they may.
void copy_f32(float* dst, const float* src, int n);
void copy_f64(double* dst, const double* src, int n);
void move_f32(float* dst, const float* src, int n);
void move_f64(double* dst, const double* src, int n);

// dst[i] = a[i] + b[i]; dst may be a or b.
void add_f32(float* dst, const float* a, const float* b, int n);
void add_f64(double* dst, const double* a, const double* b, int n);
// dst[i] += src[i]
void add_inplace_f32(float* dst, const float* src, int n);
void add_inplace_f64(double* dst, const double* src, int n);
// dst[i] = src[i] + c; dst may be src, but the blocks must not overlap
// otherwise.
void add_constant_f32(float* dst, const float* src, float c, int n);
// dst[k][i] = src[k][i] + c for each of the count pairs, as add_constant_f32
// does one, in order of k, but c alone where src[k][i] is an infinity or a
// NaN and src[k][i] held to +-limit (limit > 0) where it lies beyond: a
// block's input channels in one call, a host's bad sample taken as silence
// and a huge one as the limit. Buffers of different pairs are the same or
// do not overlap.
void add_constant_finite_tables_f32(float* const* dst, const float* const* src, int count, float c, float limit, int n);
// x[i] += c
inline void add_constant_inplace_f32(float* x, float c, int n) { add_constant_f32(x, x, c, n); }
void add_constant_inplace_f64(double* x, double c, int n);

// dst[i] = a[i] * b[i]; dst may be a or b.
void mul_f32(float* dst, const float* a, const float* b, int n);
// x[i] *= c; c == 1 leaves x untouched, c == 0 writes +0 everywhere.
void mul_constant_inplace_f32(float* x, float c, int n);
// Interleaved complex (re, im) pairs: dst[k] = a[k] * b[k] for k < pairs.
// dst may be a or b.
void mul_complex_f32(float* dst, const float* a, const float* b, int pairs);

// Values below (above) the level become the level; NaN stays NaN.
void threshold_below_f32(float* x, float level, int n);
void threshold_above_f32(float* x, float level, int n);
void threshold_below_f64(double* x, double level, int n);
void threshold_above_f64(double* x, double level, int n);

// Sums and dot product, accumulated in double and rounded once.
float sum_f32(const float* x, int n);
double sum_f64(const double* x, int n);
float dot_f32(const float* a, const float* b, int n);

// x[i] = sqrt(x[i]); negative values give NaN.
void sqrt_inplace_f32(float* x, int n);
// dst[i] = |src[i]|; dst may be src.
void abs_f32(float* dst, const float* src, int n);

// Extremes of a block. NaN elements never win over a number; a block of
// nothing but NaN gives NaN. n < 1 gives 0 (and index -1).
float min_f32(const float* x, int n);
float max_f32(const float* x, int n);
// The largest element with its index, the first one on ties.
float max_index_f32(const float* x, int n, int* index);
// True when every element has the bits of the first (-0 is not +0, a NaN
// only matches its own bits); n < 2 gives true.
bool all_bits_equal_f32(const float* x, int n);

// Interleaved complex (re, im) pairs, computed in double and rounded once:
// dst[k] = sqrt(re^2 + im^2), and dst[k] = atan2(im, re) in -pi .. pi.
// dst may be src.
void magnitude_complex_f32(float* dst, const float* src, int pairs);
void phase_complex_f32(float* dst, const float* src, int pairs);

// dst[i] = nearest float to src[i].
void convert_i32_to_f32(float* dst, const int32_t* src, int n);

}  // namespace vellisant::platform
