#include "platform/dsp/table_ramp_avx2.h"

#include "platform/dsp/table_ramp.h"

#include <immintrin.h>

namespace vellisant::platform {

__attribute__((target("avx2"))) void table_ramp_f32_avx2(double* dst, const float* table, int32_t length, double start,
                                                         double step, int32_t n) {
  const double scale = length;
  const __m256d scales = _mm256_set1_pd(scale);
  const __m128i mask = _mm_set1_epi32(length - 1);
  const __m128i failed = _mm_set1_epi32(INT32_MIN);
  const __m128 ones = _mm_set1_ps(1.0f);
  const __m256d steps = _mm256_set1_pd(step);
  TablePhaseCandidates phases(start, step);
  // The common case; from where it stops on, four at a time with the
  // candidates set anew where they fail and the one-point reads.
  int32_t k = table_ramp_f32_avx2_fours(dst, table, length, phases, step, n);
  for (; k + 4 <= n; k += 4) {
    __m256d ramp = phases.Candidates();
    if (phases.Serial(ramp, steps)) {
      phases.Advance();
    } else {
      const double p0 = phases.Current();
      const double p1 = p0 + step;
      const double p2 = p1 + step;
      const double p3 = p2 + step;
      ramp = _mm256_setr_pd(p0, p1, p2, p3);
      phases = TablePhaseCandidates(p3 + step, step);
    }
    const __m256d s = _mm256_mul_pd(scales, ramp);
    const __m128i whole = _mm256_cvttpd_epi32(s);
    // A negative position (or -0), one past 32 bits or not a number: the
    // one-point reads, which know what to do with it.
    if (_mm256_movemask_pd(s) != 0 || _mm_movemask_epi8(_mm_cmpeq_epi32(whole, failed)) != 0) {
      alignas(32) double phase[4];
      _mm256_store_pd(phase, ramp);
      for (int32_t j = 0; j < 4; ++j) dst[k + j] = table_point_f32(table, length, scale * phase[j]);
      continue;
    }
    const __m128 f = _mm256_cvtpd_ps(_mm256_sub_pd(s, _mm256_cvtepi32_pd(whole)));
    alignas(16) int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_and_si128(whole, mask));
    const __m128 pair0 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + at[0])));
    const __m128 pair1 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + at[1])));
    const __m128 pair2 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + at[2])));
    const __m128 pair3 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + at[3])));
    const __m128 low = _mm_unpacklo_ps(pair0, pair1);   // t[j0], t[j1], t[j0 + 1], t[j1 + 1]
    const __m128 high = _mm_unpacklo_ps(pair2, pair3);  // t[j2], t[j3], t[j2 + 1], t[j3 + 1]
    const __m128 value =
        _mm_add_ps(_mm_mul_ps(_mm_sub_ps(ones, f), _mm_movelh_ps(low, high)), _mm_mul_ps(f, _mm_movehl_ps(high, low)));
    _mm256_storeu_pd(dst + k, _mm256_cvtps_pd(value));
  }
  // A block of whole fours (the usual host block) has no rest to read.
  if (k < n) table_ramp_f32_sse2(dst + k, table, length, phases.Current(), step, n - k);
}

__attribute__((target("avx2"))) void table_ramp_f32_pair_avx2(double* dst0, double* dst1, const float* table,
                                                              int32_t length, double start0, double start1, double step,
                                                              int32_t n) {
  const double scale = length;
  const __m256d scales = _mm256_set1_pd(scale);
  const __m128d steps = _mm_set1_pd(step);
  const __m256i mask = _mm256_set1_epi32(length - 1);
  const __m256i failed = _mm256_set1_epi32(INT32_MIN);
  const __m256 ones = _mm256_set1_ps(1.0f);
  __m128d p = _mm_set_pd(start1, start0);
  int32_t k = 0;
  // Four samples of both ramps: lanes (dst0, dst1) of sample k, k + 1, ...
  for (; k + 4 <= n; k += 4) {
    const __m128d p1 = _mm_add_pd(p, steps);
    const __m128d p2 = _mm_add_pd(p1, steps);
    const __m128d p3 = _mm_add_pd(p2, steps);
    const __m256d s01 = _mm256_mul_pd(scales, _mm256_set_m128d(p1, p));
    const __m256d s23 = _mm256_mul_pd(scales, _mm256_set_m128d(p3, p2));
    const __m128i whole01 = _mm256_cvttpd_epi32(s01), whole23 = _mm256_cvttpd_epi32(s23);
    const __m256i whole = _mm256_set_m128i(whole23, whole01);
    // A negative position (or -0), one past 32 bits or not a number: the
    // one-point reads, which know what to do with it.
    if ((_mm256_movemask_pd(s01) | _mm256_movemask_pd(s23)) != 0 ||
        _mm256_movemask_epi8(_mm256_cmpeq_epi32(whole, failed)) != 0) {
      table_ramp_f32_pair_sse2(dst0 + k, dst1 + k, table, length, _mm_cvtsd_f64(p),
                               _mm_cvtsd_f64(_mm_unpackhi_pd(p, p)), step, 4);
    } else {
      const __m256 f = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(s23, _mm256_cvtepi32_pd(whole23))),
                                       _mm256_cvtpd_ps(_mm256_sub_pd(s01, _mm256_cvtepi32_pd(whole01))));
      alignas(32) int32_t at[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_and_si256(whole, mask));
      const auto pair = [table](int32_t j) {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + j)));
      };
      // (t[j0], t[j1], t[j0 + 1], t[j1 + 1]) per two points
      const __m128 q01 = _mm_unpacklo_ps(pair(at[0]), pair(at[1]));
      const __m128 q23 = _mm_unpacklo_ps(pair(at[2]), pair(at[3]));
      const __m128 q45 = _mm_unpacklo_ps(pair(at[4]), pair(at[5]));
      const __m128 q67 = _mm_unpacklo_ps(pair(at[6]), pair(at[7]));
      const __m256 points = _mm256_set_m128(_mm_movelh_ps(q45, q67), _mm_movelh_ps(q01, q23));
      const __m256 next = _mm256_set_m128(_mm_movehl_ps(q67, q45), _mm_movehl_ps(q23, q01));
      const __m256 value = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(ones, f), points), _mm256_mul_ps(f, next));
      // value: dst0, dst1 of sample k, then of k + 1, k + 2, k + 3.
      const __m256 byRamp = _mm256_permutevar8x32_ps(value, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
      _mm256_storeu_pd(dst0 + k, _mm256_cvtps_pd(_mm256_castps256_ps128(byRamp)));
      _mm256_storeu_pd(dst1 + k, _mm256_cvtps_pd(_mm256_extractf128_ps(byRamp, 1)));
    }
    p = _mm_add_pd(p3, steps);
  }
  if (k < n)
    table_ramp_f32_pair_sse2(dst0 + k, dst1 + k, table, length, _mm_cvtsd_f64(p), _mm_cvtsd_f64(_mm_unpackhi_pd(p, p)),
                             step, n - k);
}

}  // namespace vellisant::platform
