/*
 * Fills double arrays by reading a float table with linear interpolation at evenly stepped phases,
 * where a phase of 1 spans the whole table. One form computes successive points of a single ramp,
 * the other advances two ramps in lockstep with a common step. The public functions choose between
 * AVX2 and SSE2 versions by a flag set at start-up.
 */
#include "platform/dsp/table_ramp.h"

#include "platform/dsp/cpu_features.h"

#include <immintrin.h>

namespace vellisant::platform {

void table_ramp_f32_sse2(double* dst, const float* table, int32_t length, double start, double step, int32_t n) {
  const double scale = length;
  const __m128d scales = _mm_set1_pd(scale);
  const __m128d limit = _mm_set1_pd(1e15);
  // Wrapping by mask needs a power-of-two length: with length 8, position 9 becomes 9 & 7 = 1.
  const __m128i mask = _mm_set1_epi32(length - 1);
  const __m128i failed = _mm_set1_epi32(INT32_MIN);
  const __m128 ones = _mm_set1_ps(1.0f);
  double p = start;
  int32_t k = 0;
  for (; k + 2 <= n; k += 2) {
    const double p0 = p;
    const double p1 = p0 + step;
    // Advanced before the fallback's continue, so the ramp moves on whichever way the pair is
    // read.
    p = p1 + step;
    __m128d s = _mm_mul_pd(scales, _mm_set_pd(p1, p0));
    // A negative, NaN or too large position fails a comparison and becomes 0, which reads the
    // table's first point.
    s = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(s, _mm_setzero_pd()), _mm_cmplt_pd(s, limit)), s);
    // cvttpd2dq gives INT32_MIN for a position past 32 bits: the one-point read.
    const __m128i whole = _mm_cvttpd_epi32(s);
    // The two integers occupy the low 8 bytes, hence 0xFF. One failed lane sends both points to
    // the one-point read.
    if ((_mm_movemask_epi8(_mm_cmpeq_epi32(whole, failed)) & 0xFF) != 0) {
      dst[k] = table_point_f32(table, length, scale * p0);
      dst[k + 1] = table_point_f32(table, length, scale * p1);
      continue;
    }
    // Position 9.25 gives whole 9 and f 0.25; with length 8 the result is 0.75 * t[1] + 0.25 *
    // t[2].
    const __m128 f = _mm_cvtpd_ps(_mm_sub_pd(s, _mm_cvtepi32_pd(whole)));
    const __m128i j = _mm_and_si128(whole, mask);
    // Two floats are loaded from each index, so index length - 1 also reads table[length]: the
    // table needs length + 1 entries.
    const float* at0 = table + _mm_cvtsi128_si32(j);
    const float* at1 = table + _mm_cvtsi128_si32(_mm_shuffle_epi32(j, 1));
    // (t[j0], t[j1], t[j0 + 1], t[j1 + 1])
    const __m128 points = _mm_unpacklo_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at0))),
                                          _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at1))));
    const __m128 value =
        _mm_add_ps(_mm_mul_ps(_mm_sub_ps(ones, f), points), _mm_mul_ps(f, _mm_movehl_ps(points, points)));
    _mm_storeu_pd(dst + k, _mm_cvtps_pd(value));
  }
  // The last point when n is odd.
  for (; k < n; ++k) {
    dst[k] = table_point_f32(table, length, scale * p);
    p = p + step;
  }
}

void table_ramp_f32_pair_sse2(double* dst0, double* dst1, const float* table, int32_t length, double start0,
                              double start1, double step, int32_t n) {
  const double scale = length;
  const __m128d scales = _mm_set1_pd(scale);
  const __m128d steps = _mm_set1_pd(step);
  const __m128d limit = _mm_set1_pd(1e15);
  const __m128i mask = _mm_set1_epi32(length - 1);
  const __m128i failed = _mm_set1_epi32(INT32_MIN);
  const __m128 ones = _mm_set1_ps(1.0f);
  // Lane 0 the phase of dst0, lane 1 that of dst1.
  __m128d p = _mm_set_pd(start1, start0);
  for (int32_t k = 0; k < n; ++k) {
    __m128d s = _mm_mul_pd(scales, p);
    s = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(s, _mm_setzero_pd()), _mm_cmplt_pd(s, limit)), s);
    const __m128i whole = _mm_cvttpd_epi32(s);
    if ((_mm_movemask_epi8(_mm_cmpeq_epi32(whole, failed)) & 0xFF) != 0) {
      // Takes the phase from p, not from s, whose out-of-range lanes were zeroed.
      dst0[k] = table_point_f32(table, length, scale * _mm_cvtsd_f64(p));
      dst1[k] = table_point_f32(table, length, scale * _mm_cvtsd_f64(_mm_unpackhi_pd(p, p)));
    } else {
      const __m128 f = _mm_cvtpd_ps(_mm_sub_pd(s, _mm_cvtepi32_pd(whole)));
      const __m128i j = _mm_and_si128(whole, mask);
      const float* at0 = table + _mm_cvtsi128_si32(j);
      const float* at1 = table + _mm_cvtsi128_si32(_mm_shuffle_epi32(j, 1));
      const __m128 points = _mm_unpacklo_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at0))),
                                            _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at1))));
      const __m128d value = _mm_cvtps_pd(
          _mm_add_ps(_mm_mul_ps(_mm_sub_ps(ones, f), points), _mm_mul_ps(f, _mm_movehl_ps(points, points))));
      _mm_storel_pd(dst0 + k, value);
      _mm_storeh_pd(dst1 + k, value);
    }
    // Outside the branch, so both paths advance the phases.
    p = _mm_add_pd(p, steps);
  }
}

namespace {

// Until this initialiser has run the flag is false, and calls take the SSE2 path.
const bool runsAvx2 = cpu_runs_avx2();

}  // namespace

void table_ramp_f32(double* dst, const float* table, int32_t length, double start, double step, int32_t n) {
  if (runsAvx2)
    table_ramp_f32_avx2(dst, table, length, start, step, n);
  else
    table_ramp_f32_sse2(dst, table, length, start, step, n);
}

void table_ramp_f32_pair(double* dst0, double* dst1, const float* table, int32_t length, double start0, double start1,
                         double step, int32_t n) {
  if (runsAvx2)
    table_ramp_f32_pair_avx2(dst0, dst1, table, length, start0, start1, step, n);
  else
    table_ramp_f32_pair_sse2(dst0, dst1, table, length, start0, start1, step, n);
}

}  // namespace vellisant::platform
