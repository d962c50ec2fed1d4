#pragma once
// The AVX2 table ramps of table_ramp.h (table_ramp_avx2.cpp), and the
// common case of the one-ramp read inline, for AVX2 code that reads one
// ramp per block and would otherwise pay a call and its set-up each time.
// Only code that runs where cpu_runs_avx2() holds may reach it.

#include "platform/dsp/table_ramp.h"

#include <cstdint>
#include <immintrin.h>

namespace vellisant::platform {

// Four serial phase sums from p on as candidates p + j d, checked against
// the serial step: candidates p + j d (d the first step's increment,
// constant within a binade) are kept only where every one is, bit for bit,
// the sum of the one before plus step, which by induction makes them the
// serial sums p_k = p_(k-1) + step, four at a time without their chain.
struct TablePhaseCandidates {
  __m256d p;                    // the phase of the next four samples' first, in every lane
  __m256d before, after, four;  // (0, d, 2d, 3d), (d, 2d, 3d, 4d), 4d

  [[gnu::always_inline]] inline __attribute__((target("avx2"))) TablePhaseCandidates(double start, double step) {
    const double d = (start + step) - start;
    p = _mm256_set1_pd(start);
    before = _mm256_mul_pd(_mm256_set1_pd(d), _mm256_setr_pd(0.0, 1.0, 2.0, 3.0));
    after = _mm256_mul_pd(_mm256_set1_pd(d), _mm256_setr_pd(1.0, 2.0, 3.0, 4.0));
    four = _mm256_set1_pd(4.0 * d);
  }

  // The four phases from p (lane 0 p itself) as candidates, and whether
  // each is the serial sum of the one before and step, bit for bit.
  [[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d Candidates() const {
    return _mm256_blend_pd(_mm256_add_pd(p, before), p, 1);
  }
  [[gnu::always_inline]] inline __attribute__((target("avx2"))) bool Serial(__m256d candidates, __m256d steps) const {
    const __m256d next = _mm256_add_pd(p, after);
    const __m256i same =
        _mm256_cmpeq_epi64(_mm256_castpd_si256(_mm256_add_pd(candidates, steps)), _mm256_castpd_si256(next));
    return _mm256_movemask_pd(_mm256_castsi256_pd(same)) == 0xF;
  }
  // On past the four Candidates gave.
  [[gnu::always_inline]] inline __attribute__((target("avx2"))) void Advance() { p = _mm256_add_pd(p, four); }

  [[gnu::always_inline]] inline __attribute__((target("avx2"))) double Current() const { return _mm256_cvtsd_f64(p); }
};

// The common case of table_ramp_f32_avx2 inline: from dst on, whole fours
// of the ramp that phases holds while they are serial sums (within one
// binade of the phase) at positions in the table's range. Returns how many
// values it wrote; phases then holds the phase of the first one left.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) int32_t table_ramp_f32_avx2_fours(
    double* dst, const float* table, int32_t length, TablePhaseCandidates& phases, double step, int32_t n) {
  __m256d scales = _mm256_set1_pd(length);
  __m256d limit = _mm256_set1_pd(2147483648.0);
  __m128i mask = _mm_set1_epi32(length - 1);
  __m128 ones = _mm_set1_ps(1.0f);
  // Kept in registers: the compiler would otherwise form the constants anew
  // in every pass.
  __asm__("" : "+x"(scales), "+x"(limit), "+x"(mask), "+x"(ones));
  const __m256d steps = _mm256_set1_pd(step);
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m256d ramp = phases.Candidates();
    if (!phases.Serial(ramp, steps)) break;
    const __m256d s = _mm256_mul_pd(scales, ramp);
    // A negative position (or -0) has its sign bit set, one past 32 bits or
    // not a number fails the compare: the points the called ramp reads.
    if (_mm256_movemask_pd(_mm256_or_pd(s, _mm256_cmp_pd(s, limit, _CMP_NLT_UQ))) != 0) break;
    phases.Advance();
    const __m128i whole = _mm256_cvttpd_epi32(s);
    const __m128 f = _mm256_cvtpd_ps(_mm256_sub_pd(s, _mm256_cvtepi32_pd(whole)));
    const __m128i at = _mm_and_si128(whole, mask);
    // The points lie in [0, length): unsigned, they index without a sign extension.
    const auto pair = [table](int j) {
      return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + static_cast<uint32_t>(j))));
    };
    const __m128 low = _mm_unpacklo_ps(pair(_mm_cvtsi128_si32(at)), pair(_mm_extract_epi32(at, 1)));
    const __m128 high = _mm_unpacklo_ps(pair(_mm_extract_epi32(at, 2)), pair(_mm_extract_epi32(at, 3)));
    // low: t[j0], t[j1], t[j0 + 1], t[j1 + 1]; high the same of j2, j3.
    const __m128 value =
        _mm_add_ps(_mm_mul_ps(_mm_sub_ps(ones, f), _mm_movelh_ps(low, high)), _mm_mul_ps(f, _mm_movehl_ps(high, low)));
    _mm256_storeu_pd(dst + k, _mm256_cvtps_pd(value));
  }
  return k;
}

// table_ramp_f32_avx2 with its common case inline; from the first four
// that is not (and for a rest of fewer than four) it calls
// table_ramp_f32_avx2, which sums on serially from there as this would.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void table_ramp_f32_avx2_inline(
    double* dst, const float* table, int32_t length, double start, double step, int32_t n) {
  TablePhaseCandidates phases(start, step);
  const int32_t k = table_ramp_f32_avx2_fours(dst, table, length, phases, step, n);
  if (k < n) table_ramp_f32_avx2(dst + k, table, length, phases.Current(), step, n - k);
}

}  // namespace vellisant::platform
