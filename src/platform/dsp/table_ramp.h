#pragma once
// A periodic float table read along a phase ramp, several points at a time
// in vector lanes with the arithmetic of the one-point read. Audio thread: nothing
// here allocates or locks.

#include <cstdint>

namespace vellisant::platform {

// dst[k] = the table at phase p_k, p_0 = start and p_k = p_(k-1) + step (each
// rounded in that order). The table has `length` points (a power of two) plus
// a copy of the first; at s = length * p points the value is
// (1 - f) table[j] + f table[j + 1] in single precision, with j the whole part
// of s modulo length and f its fraction, also single. A position that is
// negative, not a number or from 1e15 on reads point 0.
void table_ramp_f32(double* dst, const float* table, int32_t length, double start, double step, int32_t n);

// The same two points at a time in SSE2 lanes, and four at a time where the
// processor runs AVX2 (cpu_runs_avx2; table_ramp_f32 chooses).
void table_ramp_f32_sse2(double* dst, const float* table, int32_t length, double start, double step, int32_t n);
void table_ramp_f32_avx2(double* dst, const float* table, int32_t length, double start, double step, int32_t n);

// Two ramps of the same step at once (two channels a phase apart): dst0
// from start0 and dst1 from start1, each exactly as table_ramp_f32 gives it;
// the two phase sums run side by side in vector lanes.
void table_ramp_f32_pair(double* dst0, double* dst1, const float* table, int32_t length, double start0, double start1,
                         double step, int32_t n);
void table_ramp_f32_pair_sse2(double* dst0, double* dst1, const float* table, int32_t length, double start0,
                              double start1, double step, int32_t n);
void table_ramp_f32_pair_avx2(double* dst0, double* dst1, const float* table, int32_t length, double start0,
                              double start1, double step, int32_t n);

// One point of the same read at s table points.
inline double table_point_f32(const float* table, int32_t length, double s) {
  if (!(s >= 0.0 && s < 1e15)) s = 0.0;
  const int64_t i = static_cast<int64_t>(s);
  const int64_t j = i % length;
  const float f = static_cast<float>(s - static_cast<double>(i));
  return (1.0f - f) * table[j] + f * table[j + 1];
}

}  // namespace vellisant::platform
