#include "platform/dsp/vector_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vellisant::platform {

void zero_f32(float* dst, int n) {
  if (n > 0) std::memset(dst, 0, sizeof(float) * static_cast<size_t>(n));
}

void zero_f64(double* dst, int n) {
  if (n > 0) std::memset(dst, 0, sizeof(double) * static_cast<size_t>(n));
}

void fill_f32(float* dst, float value, int n) {
  for (int i = 0; i < n; ++i) dst[i] = value;
}

void fill_f64(double* dst, double value, int n) {
  for (int i = 0; i < n; ++i) dst[i] = value;
}

void copy_f32(float* dst, const float* src, int n) {
  if (n > 0 && dst != src) std::memcpy(dst, src, sizeof(float) * static_cast<size_t>(n));
}

void copy_f64(double* dst, const double* src, int n) {
  if (n > 0 && dst != src) std::memcpy(dst, src, sizeof(double) * static_cast<size_t>(n));
}

void move_f32(float* dst, const float* src, int n) {
  if (n > 0 && dst != src) std::memmove(dst, src, sizeof(float) * static_cast<size_t>(n));
}

void move_f64(double* dst, const double* src, int n) {
  if (n > 0 && dst != src) std::memmove(dst, src, sizeof(double) * static_cast<size_t>(n));
}

void add_f32(float* dst, const float* a, const float* b, int n) {
  for (int i = 0; i < n; ++i) dst[i] = a[i] + b[i];
}

void add_f64(double* dst, const double* a, const double* b, int n) {
  for (int i = 0; i < n; ++i) dst[i] = a[i] + b[i];
}

void add_inplace_f32(float* dst, const float* src, int n) {
  for (int i = 0; i < n; ++i) dst[i] += src[i];
}

void add_inplace_f64(double* dst, const double* src, int n) {
  for (int i = 0; i < n; ++i) dst[i] += src[i];
}

void add_constant_f32(float* dst, const float* src, float c, int n) {
  int i = 0;
#if defined(__SSE2__)
  // Runs on every input channel of every block; each lane adds exactly as
  // the scalar loop does.
  const __m128 k = _mm_set1_ps(c);
  for (; i + 8 <= n; i += 8) {
    _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(src + i), k));
    _mm_storeu_ps(dst + i + 4, _mm_add_ps(_mm_loadu_ps(src + i + 4), k));
  }
#endif
  for (; i < n; ++i) dst[i] = src[i] + c;
}

namespace {

// src within +-limit plus c where src is finite, c alone where it is not.
inline float AddFinite(float s, float c, float limit) {
  return std::isfinite(s) ? std::min(limit, std::max(-limit, s)) + c : c;
}

#if defined(__SSE2__)
// AddFinite in four lanes. A value within the limit passes min and max as
// it is, so the sum is the plain one's to the bit.
inline __m128 AddFinite4(__m128 v, __m128 k, __m128 limit, __m128 minusLimit) {
  // v - v is 0 for a finite v, NaN for an infinity or a NaN.
  const __m128 finite = _mm_cmpeq_ps(_mm_sub_ps(v, v), _mm_setzero_ps());
  const __m128 bounded = _mm_max_ps(minusLimit, _mm_min_ps(limit, v));
  return _mm_or_ps(_mm_and_ps(finite, _mm_add_ps(bounded, k)), _mm_andnot_ps(finite, k));
}
#endif

void add_constant_finite_f32(float* dst, const float* src, float c, float limit, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128 k = _mm_set1_ps(c), high = _mm_set1_ps(limit), low = _mm_set1_ps(-limit);
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(dst + i, AddFinite4(_mm_loadu_ps(src + i), k, high, low));
#endif
  for (; i < n; ++i) dst[i] = AddFinite(src[i], c, limit);
}

}  // namespace

void add_constant_finite_tables_f32(float* const* dst, const float* const* src, int count, float c, float limit,
                                    int n) {
#if defined(__SSE2__)
  const __m128 k = _mm_set1_ps(c), high = _mm_set1_ps(limit), low = _mm_set1_ps(-limit);
  const auto add = [&](const float* s) { return AddFinite4(_mm_loadu_ps(s), k, high, low); };
#endif
  int t = 0;
  // Two tables a run: a block's channels come in pairs, and one loop for
  // both halves what each costs to start and end. Each index is read
  // before it is written in both tables, so a pair that shares a buffer
  // gives what two single runs give.
  for (; t + 2 <= count; t += 2) {
    float* const d0 = dst[t];
    float* const d1 = dst[t + 1];
    const float* const s0 = src[t];
    const float* const s1 = src[t + 1];
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
      const __m128 a0 = add(s0 + i), a1 = add(s0 + i + 4);
      _mm_storeu_ps(d0 + i, a0);
      _mm_storeu_ps(d0 + i + 4, a1);
      const __m128 b0 = add(s1 + i), b1 = add(s1 + i + 4);
      _mm_storeu_ps(d1 + i, b0);
      _mm_storeu_ps(d1 + i + 4, b1);
    }
#endif
    for (; i < n; ++i) {
      d0[i] = AddFinite(s0[i], c, limit);
      d1[i] = AddFinite(s1[i], c, limit);
    }
  }
  if (t < count) add_constant_finite_f32(dst[t], src[t], c, limit, n);
}

void add_constant_inplace_f64(double* x, double c, int n) {
  for (int i = 0; i < n; ++i) x[i] += c;
}

void mul_f32(float* dst, const float* a, const float* b, int n) {
  for (int i = 0; i < n; ++i) dst[i] = a[i] * b[i];
}

void mul_constant_inplace_f32(float* x, float c, int n) {
  if (c == 1.0f) return;
  if (c == 0.0f) {
    zero_f32(x, n);
    return;
  }
  for (int i = 0; i < n; ++i) x[i] *= c;
}

void mul_complex_f32(float* dst, const float* a, const float* b, int pairs) {
  for (int k = 0; k < pairs; ++k) {
    const float ar = a[2 * k], ai = a[2 * k + 1];
    const float br = b[2 * k], bi = b[2 * k + 1];
    dst[2 * k] = ar * br - ai * bi;
    dst[2 * k + 1] = ar * bi + ai * br;
  }
}

void threshold_below_f32(float* x, float level, int n) {
  for (int i = 0; i < n; ++i)
    if (x[i] < level) x[i] = level;
}

void threshold_above_f32(float* x, float level, int n) {
  for (int i = 0; i < n; ++i)
    if (x[i] > level) x[i] = level;
}

void threshold_below_f64(double* x, double level, int n) {
  for (int i = 0; i < n; ++i)
    if (x[i] < level) x[i] = level;
}

void threshold_above_f64(double* x, double level, int n) {
  for (int i = 0; i < n; ++i)
    if (x[i] > level) x[i] = level;
}

float sum_f32(const float* x, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i];
  return static_cast<float>(s);
}

double sum_f64(const double* x, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i];
  return s;
}

float dot_f32(const float* a, const float* b, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += static_cast<double>(a[i]) * b[i];
  return static_cast<float>(s);
}

void sqrt_inplace_f32(float* x, int n) {
  for (int i = 0; i < n; ++i) x[i] = std::sqrt(x[i]);
}

void abs_f32(float* dst, const float* src, int n) {
  for (int i = 0; i < n; ++i) dst[i] = std::fabs(src[i]);
}

float min_f32(const float* x, int n) {
  if (n < 1) return 0.0f;
  float best = x[0];
  for (int i = 1; i < n; ++i)
    if (x[i] < best || best != best) best = x[i];
  return best;
}

float max_f32(const float* x, int n) {
  int index;
  return max_index_f32(x, n, &index);
}

float max_index_f32(const float* x, int n, int* index) {
  if (n < 1) {
    *index = -1;
    return 0.0f;
  }
  float best = x[0];
  int at = 0;
  for (int i = 1; i < n; ++i)
    if (x[i] > best || (best != best && x[i] == x[i])) {
      best = x[i];
      at = i;
    }
  *index = at;
  return best;
}

bool all_bits_equal_f32(const float* x, int n) {
  if (n < 2) return true;
  int i = 1;
  uint32_t first;
  std::memcpy(&first, x, sizeof first);
#if defined(__SSE2__)
  const __m128i k = _mm_set1_epi32(static_cast<int>(first));
  for (; i + 8 <= n; i += 8) {
    const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i)), k);
    const __m128i b = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i + 4)), k);
    if (_mm_movemask_epi8(_mm_and_si128(a, b)) != 0xFFFF) return false;
  }
#endif
  for (; i < n; ++i) {
    uint32_t bits;
    std::memcpy(&bits, x + i, sizeof bits);
    if (bits != first) return false;
  }
  return true;
}

void magnitude_complex_f32(float* dst, const float* src, int pairs) {
  for (int k = 0; k < pairs; ++k) {
    const double re = src[2 * k], im = src[2 * k + 1];
    dst[k] = static_cast<float>(std::sqrt(re * re + im * im));
  }
}

void phase_complex_f32(float* dst, const float* src, int pairs) {
  for (int k = 0; k < pairs; ++k) dst[k] = static_cast<float>(std::atan2(double(src[2 * k + 1]), double(src[2 * k])));
}

void convert_i32_to_f32(float* dst, const int32_t* src, int n) {
  for (int i = 0; i < n; ++i) dst[i] = static_cast<float>(src[i]);
}

}  // namespace vellisant::platform
