#pragma once
// The sinc reader's reads for processors with AVX2 (FlangerLanes.h): the
// products of a read's taps four at a time, the setup of a chunk's reads,
// the sums of up to eight samples' reads side by side, and with them a
// chunk's feedback pass for the sinc reader's AVX2 loops
// (FlangerLanesSincAVX2.cpp). Each of the files that include it compiles
// a part: InterpolateSinc37Group's AVX2 form and the products
// (FlangerLanesSincReadsAVX2.cpp), and one feedback pass each
// (FlangerLanesSincFeedback*AVX2.cpp), so that no file takes minutes.
//
// Thread: the audio thread; nothing here allocates or locks.

#include "effect/FlangerLanesLoopBody.h"
#include "effect/FlangerLanesSinc.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <type_traits>

namespace flanger_lanes {

namespace {

// TapProducts four taps at a time, for processors with AVX2 (the same IEEE
// operations per tap, no fused multiply-add).
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d TapProducts4(const float* s, const double* k0,
                                                                                   const double* k1, __m256d offset,
                                                                                   __m256d start, __m256d whole) {
  const __m256d position = _mm256_add_pd(offset, start);
  const __m256d fraction = _mm256_sub_pd(position, _mm256_add_pd(offset, whole));
  const __m256d weight = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), fraction), _mm256_loadu_pd(k0)),
                                       _mm256_mul_pd(fraction, _mm256_loadu_pd(k1)));
  return _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(s)), weight);
}

// Stores lanes a and b of four taps as p[n .. n + 3][lane].
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void StoreTaps4(double (*p)[2], __m256d a, __m256d b) {
  const __m256d low = _mm256_unpacklo_pd(a, b);   // a0 b0 a2 b2
  const __m256d high = _mm256_unpackhi_pd(a, b);  // a1 b1 a3 b3
  _mm256_storeu_pd(p[0], _mm256_permute2f128_pd(low, high, 0x20));
  _mm256_storeu_pd(p[2], _mm256_permute2f128_pd(low, high, 0x31));
}

// One read's 37 products as SincProductsAVX2 forms them, in tap order into
// q[0 .. 36] (q has room for 40).
[[maybe_unused]] __attribute__((target("avx2"))) void ReadProductsAVX2(const SincRead& a, double* q) {
  // Taps 37 .. 39 are padding, read but never added.
  _mm256_storeu_pd(q + 36, _mm256_setzero_pd());
  if (!a.rowsHold) {
    a.ScalarProducts(q, 1);
    return;
  }
  constexpr double kR = kSincKernelResolution;
  {
    const __m256d start = _mm256_set1_pd(a.before), whole = _mm256_set1_pd(a.rowBefore);
    const double* k0 = SincKernelByPhase.before[a.rowBefore];
    const double* k1 = SincKernelByPhase.before[a.rowBefore + 1];
    __m256d offset = _mm256_setr_pd(kR * kSincHalfTaps, kR * (kSincHalfTaps - 1), kR * (kSincHalfTaps - 2),
                                    kR * (kSincHalfTaps - 3));
    // Taps 0 .. 19, the last a zero weight overwritten below.
    for (int32_t n = 0; n < 20; n += 4) {
      _mm256_storeu_pd(q + n, TapProducts4(a.x + n, k0 + n, k1 + n, offset, start, whole));
      offset = _mm256_add_pd(offset, _mm256_set1_pd(-4.0 * kR));
    }
  }
  {
    const __m256d start = _mm256_set1_pd(a.after), whole = _mm256_set1_pd(a.rowAfter);
    const double* k0 = SincKernelByPhase.after[a.rowAfter];
    const double* k1 = SincKernelByPhase.after[a.rowAfter + 1];
    __m256d offset = _mm256_setr_pd(0.0, kR, 2.0 * kR, 3.0 * kR);
    constexpr int32_t kFirst = kSincHalfTaps + 1;
    for (int32_t k = 0; k < 16; k += 4) {
      _mm256_storeu_pd(q + kFirst + k, TapProducts4(a.x + kFirst + k, k0 + k, k1 + k, offset, start, whole));
      offset = _mm256_add_pd(offset, _mm256_set1_pd(4.0 * kR));
    }
    _mm_storeu_pd(q + kFirst + 16, TapProducts(a.x + kFirst + 16, k0 + 16, k1 + 16, _mm256_castpd256_pd128(offset),
                                               _mm256_castpd256_pd128(start), _mm256_castpd256_pd128(whole)));
  }
}

// SincPairs for processors with AVX2: each read's products in a row of its
// own, then the sums of four reads (two samples of both lanes) in the lanes
// of one register, the rows turned into registers of one tap of every read
// four taps at a time and added in tap order, the G / 2 sums side by side.
template <int32_t G>
__attribute__((target("avx2"))) void SincPairsAVX2(const SincRead* reads, __m128* w) {
  constexpr int32_t kSums = G / 2;
  alignas(32) double q[2 * G][40];
  for (int32_t i = 0; i < 2 * G; ++i) ReadProductsAVX2(reads[i], q[i]);
  __m256d sums[kSums];
  for (int32_t s = 0; s < kSums; ++s) sums[s] = _mm256_setzero_pd();
    // Taps n .. n + 3 of every read, then tap 36 alone.
#pragma GCC unroll 1
  for (int32_t n = 0; n <= kSincTaps; n += 4) {
    const bool four = n + 4 <= kSincTaps;
#pragma GCC unroll 4
    for (int32_t s = 0; s < kSums; ++s) {
      const __m256d r0 = _mm256_load_pd(q[4 * s] + n), r1 = _mm256_load_pd(q[4 * s + 1] + n);
      const __m256d r2 = _mm256_load_pd(q[4 * s + 2] + n), r3 = _mm256_load_pd(q[4 * s + 3] + n);
      const __m256d low01 = _mm256_unpacklo_pd(r0, r1), high01 = _mm256_unpackhi_pd(r0, r1);
      const __m256d low23 = _mm256_unpacklo_pd(r2, r3), high23 = _mm256_unpackhi_pd(r2, r3);
      __m256d sum = _mm256_add_pd(sums[s], _mm256_permute2f128_pd(low01, low23, 0x20));
      if (four) {
        sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(high01, high23, 0x20));
        sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(low01, low23, 0x31));
        sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(high01, high23, 0x31));
      }
      sums[s] = sum;
    }
  }
  for (int32_t s = 0; s < kSums; ++s) {
    const __m128 values = _mm256_cvtpd_ps(sums[s]);
    w[2 * s] = values;
    w[2 * s + 1] = _mm_movehl_ps(values, values);
  }
}

// SincChunkReads of the chunk's count samples (read fractions t, whole
// parts `whole`), two samples of both lanes at a time for processors with
// AVX2, with the operations of SincRead and SincWindowAt.
template <int32_t N>
__attribute__((target("avx2"))) void SincSetupAVX2(SincChunkReads<N>& s, const double (*t)[2],
                                                   const int32_t (*whole)[2], const MVibratoRing& ring0,
                                                   const MVibratoRing& ring1, int32_t count) {
  const int32_t length0 = ring0.length, length1 = ring1.length;
  const __m128i lengths = _mm_setr_epi32(length0, length1, length0, length1);
  const __m128i lastIndex = _mm_sub_epi32(lengths, _mm_set1_epi32(1));
  const __m128i lastCentre = _mm_sub_epi32(lengths, _mm_set1_epi32(kSincHalfTaps));
  // Rings that hold a whole window, short enough that index sums fit 32 bits.
  const __m128i usable = _mm_and_si128(_mm_cmpgt_epi32(lengths, _mm_set1_epi32(kSincTaps - 1)),
                                       _mm_cmpgt_epi32(_mm_set1_epi32(1 << 30), lengths));
  const auto next = [](int32_t position, int32_t length) { return position + 1 >= length ? 0 : position + 1; };
  // The write positions at samples k and k + 1.
  __m128i positions =
      _mm_setr_epi32(ring0.position, ring1.position, next(ring0.position, length0), next(ring1.position, length1));
  const __m256d resolution = _mm256_set1_pd(kSincKernelResolution), one = _mm256_set1_pd(1.0);
  const __m256d safe = _mm256_set1_pd(kRowSafeFraction);
  const __m128i halfTaps = _mm_set1_epi32(kSincHalfTaps);
  for (int32_t k = 0; k < count; k += 2) {
    const bool two = k + 1 < count;
    const __m256d tk = two ? _mm256_loadu_pd(t[k]) : _mm256_zextpd128_pd256(_mm_load_pd(t[k]));
    const __m128i wk = two ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(whole[k]))
                           : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(whole[k]));
    const __m256d before = _mm256_mul_pd(resolution, tk);
    const __m256d after = _mm256_mul_pd(resolution, _mm256_sub_pd(one, tk));
    const __m128i rowBefore = _mm256_cvttpd_epi32(before), rowAfter = _mm256_cvttpd_epi32(after);
    const __m256d wholeBefore = _mm256_cvtepi32_pd(rowBefore), wholeAfter = _mm256_cvtepi32_pd(rowAfter);
    const int hold =
        _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(_mm256_sub_pd(before, wholeBefore), safe, _CMP_LT_OQ),
                                         _mm256_cmp_pd(_mm256_sub_pd(after, wholeAfter), safe, _CMP_LT_OQ)));
    // A whole part within [0, L) gives an index below 2 L, which one
    // subtraction reduces as vibrato_detail::Reduce does.
    const __m128i inRange =
        _mm_and_si128(usable, _mm_and_si128(_mm_cmpgt_epi32(wk, _mm_set1_epi32(-1)), _mm_cmpgt_epi32(lengths, wk)));
    __m128i index = _mm_add_epi32(wk, positions);
    index = _mm_sub_epi32(index, _mm_and_si128(lengths, _mm_cmpgt_epi32(index, lastIndex)));
    const __m128i inside = _mm_and_si128(
        inRange,
        _mm_and_si128(_mm_cmpgt_epi32(index, _mm_set1_epi32(kSincHalfTaps - 1)), _mm_cmpgt_epi32(lastCentre, index)));
    const __m128i first = _mm_or_si128(_mm_and_si128(inside, _mm_sub_epi32(index, halfTaps)),
                                       _mm_andnot_si128(inside, _mm_set1_epi32(-1)));
    // L - 18 - whole writes for a whole part of 18 or more, else none.
    __m128i room = _mm_and_si128(_mm_cmpgt_epi32(wk, _mm_set1_epi32(kSincHalfTaps - 1)), _mm_sub_epi32(lastCentre, wk));
    room = _mm_min_epi32(room, _mm_shuffle_epi32(room, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m256i bits = _mm256_castpd_si256(tk);
    const int same = _mm256_movemask_pd(
        _mm256_castsi256_pd(_mm256_cmpeq_epi64(bits, _mm256_shuffle_epi32(bits, _MM_SHUFFLE(1, 0, 3, 2)))));
    s.clear[k] = _mm_cvtsi128_si32(room);
    s.hold[k] = (hold & 3) == 3;
    s.shared[k] = (same & 3) == 3;
    if (two) {
      _mm256_storeu_pd(s.before[k], before);
      _mm256_storeu_pd(s.after[k], after);
      _mm256_storeu_pd(s.wholeBefore[k], wholeBefore);
      _mm256_storeu_pd(s.wholeAfter[k], wholeAfter);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(s.rowBefore[k]), rowBefore);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(s.rowAfter[k]), rowAfter);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(s.first[k]), first);
      s.clear[k + 1] = _mm_extract_epi32(room, 2);
      s.hold[k + 1] = (hold & 12) == 12;
      s.shared[k + 1] = (same & 12) == 12;
    } else {
      _mm_store_pd(s.before[k], _mm256_castpd256_pd128(before));
      _mm_store_pd(s.after[k], _mm256_castpd256_pd128(after));
      _mm_store_pd(s.wholeBefore[k], _mm256_castpd256_pd128(wholeBefore));
      _mm_store_pd(s.wholeAfter[k], _mm256_castpd256_pd128(wholeAfter));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(s.rowBefore[k]), rowBefore);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(s.rowAfter[k]), rowAfter);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(s.first[k]), first);
    }
    positions = _mm_add_epi32(positions, _mm_set1_epi32(2));
    positions = _mm_sub_epi32(positions, _mm_and_si128(lengths, _mm_cmpgt_epi32(positions, lastIndex)));
  }
  for (int32_t k = count; k < count + 8; ++k) s.clear[k] = 0;
}

// Products p[j] of taps n .. n + 3 of reads j = 0 .. 3 into the sums of the
// four reads (lane j), the first `taps` of them in tap order.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void AddTaps4(__m256d& sum, const __m256d* p,
                                                                            int32_t taps) {
  const __m256d low01 = _mm256_unpacklo_pd(p[0], p[1]), high01 = _mm256_unpackhi_pd(p[0], p[1]);
  const __m256d low23 = _mm256_unpacklo_pd(p[2], p[3]), high23 = _mm256_unpackhi_pd(p[2], p[3]);
  sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(low01, low23, 0x20));
  sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(high01, high23, 0x20));
  sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(low01, low23, 0x31));
  if (taps == 4) sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(high01, high23, 0x31));
}

// The same for two reads.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void AddTaps2(__m128d& sum, const __m256d* p,
                                                                            int32_t taps) {
  const __m256d low = _mm256_unpacklo_pd(p[0], p[1]), high = _mm256_unpackhi_pd(p[0], p[1]);
  sum = _mm_add_pd(sum, _mm256_castpd256_pd128(low));
  sum = _mm_add_pd(sum, _mm256_castpd256_pd128(high));
  sum = _mm_add_pd(sum, _mm256_extractf128_pd(low, 1));
  if (taps == 4) sum = _mm_add_pd(sum, _mm256_extractf128_pd(high, 1));
}

// The fractions of TapProducts4 at table positions offset + start, rows
// `whole`; weights from them and the rows k0 and k1 as TapProducts4 forms
// them.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d Fractions4(__m256d offset, __m256d start,
                                                                                 __m256d whole) {
  return _mm256_sub_pd(_mm256_add_pd(offset, start), _mm256_add_pd(offset, whole));
}

[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d Weights4(const double* k0, const double* k1,
                                                                               __m256d fraction, __m256d complement) {
  return _mm256_add_pd(_mm256_mul_pd(complement, _mm256_loadu_pd(k0)), _mm256_mul_pd(fraction, _mm256_loadu_pd(k1)));
}

// Four and two samples of a window as doubles.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d Samples4(const float* x) {
  return _mm256_cvtps_pd(_mm_loadu_ps(x));
}
[[gnu::always_inline]] inline __m128d Samples2(const float* x) {
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x))));
}

// The whole table points that taps n .. n + 3 lie off a read's start: in
// the half before the read point 128 (18 - n), after it 128 (n - 19) from tap 19.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d BeforeOffsets4(int32_t n) {
  constexpr double kR = kSincKernelResolution;
  return _mm256_setr_pd(kR * (kSincHalfTaps - n), kR * (kSincHalfTaps - n - 1), kR * (kSincHalfTaps - n - 2),
                        kR * (kSincHalfTaps - n - 3));
}
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d AfterOffsets4(int32_t n) {
  constexpr double kR = kSincKernelResolution;
  return _mm256_setr_pd(kR * n, kR * (n + 1), kR * (n + 2), kR * (n + 3));
}

// One sample's setup in a chunk's SincChunkReads, as the sums take it.
constexpr int32_t kSincFirstAfter = kSincHalfTaps + 1;  // the first tap of the table's after half
constexpr int32_t kSincRowLength = MSincPhaseTable::kRowLength;
struct SincReadsAt {
  const double* before;
  const double* after;
  const double* wholeBefore;
  const double* wholeAfter;
  const int32_t* rowBefore;
  const int32_t* rowAfter;

  template <int32_t N>
  SincReadsAt(const SincChunkReads<N>& s, int32_t k)
      : before(s.before[k]),
        after(s.after[k]),
        wholeBefore(s.wholeBefore[k]),
        wholeAfter(s.wholeAfter[k]),
        rowBefore(s.rowBefore[k]),
        rowAfter(s.rowAfter[k]) {}
};

// The sums of R reads (R = 2, 4, 8 or 16; read i is lane i mod 2 of the
// i / 2-th sample from r's on) from the setup in r, with the products of
// ReadProductsAVX2 kept in registers: four taps of every read at a time,
// turned into registers of one tap of every read and added in tap order, up
// to four reads to a sum and the sums side by side so that their serial
// additions overlap. Shared: both lanes of a sample read at one point, whose
// weights are formed once. w[g] gets the sums of the g-th sample.
template <bool Shared, int32_t R>
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void SincReadSumsAVX2(const SincReadsAt& r,
                                                                                    const float* const* x, __m128* w) {
  constexpr int32_t kReads = R < 4 ? R : 4;  // reads to a sum
  constexpr int32_t kSums = R / kReads;
  // The reads that form weights, and the one whose weights read j takes.
  constexpr int32_t kStep = Shared ? 2 : 1;
  constexpr int32_t kOwn = R / kStep;
  constexpr int32_t kOwnPerSum = kReads / kStep;
  __m256d sums[kSums];
#pragma GCC unroll 4
  for (int32_t q = 0; q < kSums; ++q) sums[q] = _mm256_setzero_pd();
  __m128d pair = _mm_setzero_pd();  // the sum of two reads
  const double* k0[kOwn];
  __m256d fraction[kOwn], complement[kOwn];
  // Sum q's products of taps first .. first + 3 with the weights of its
  // reads, the first `taps` of them.
  const auto add = [&](int32_t q, int32_t first, const __m256d* weight, int32_t taps)
      __attribute__((always_inline, target("avx2"))) {
    __m256d p[kReads];
#pragma GCC unroll 4
    for (int32_t j = 0; j < kReads; ++j) p[j] = _mm256_mul_pd(Samples4(x[kReads * q + j] + first), weight[j / kStep]);
    if constexpr (kReads == 4)
      AddTaps4(sums[q], p, taps);
    else
      AddTaps2(pair, p, taps);
  };
  // One half of the table, four taps at a time: before the read point taps
  // 0 .. 18 (tap 19's product is formed but not added), after it taps
  // 19 .. 34. Taps 27 .. 30 and 31 .. 34 lie at 1024 to 1920 table points,
  // all in one binade, where each position rounds start alike: the same
  // fractions.
  const auto half = [&](auto afterHalf) __attribute__((always_inline, target("avx2"))) {
    constexpr bool kAfter = decltype(afterHalf)::value;
    const int32_t* row = kAfter ? r.rowAfter : r.rowBefore;
    const double* start = kAfter ? r.after : r.before;
    const double* whole = kAfter ? r.wholeAfter : r.wholeBefore;
#pragma GCC unroll 16
    for (int32_t j = 0; j < kOwn; ++j)
      k0[j] = (kAfter ? SincKernelByPhase.after : SincKernelByPhase.before)[row[j * kStep]];
#pragma GCC unroll 8
    for (int32_t n = 0; n < (kAfter ? 16 : 20); n += 4) {
      const __m256d offset = kAfter ? AfterOffsets4(n) : BeforeOffsets4(n);
#pragma GCC unroll 4
      for (int32_t q = 0; q < kSums; ++q) {
        __m256d weight[kOwnPerSum];
#pragma GCC unroll 4
        for (int32_t m = 0; m < kOwnPerSum; ++m) {
          const int32_t j = q * kOwnPerSum + m;
          if (!kAfter || n != 12) {
            fraction[j] = Fractions4(offset, _mm256_set1_pd(start[j * kStep]), _mm256_set1_pd(whole[j * kStep]));
            complement[j] = _mm256_sub_pd(_mm256_set1_pd(1.0), fraction[j]);
          }
          weight[m] = Weights4(k0[j] + n, k0[j] + kSincRowLength + n, fraction[j], complement[j]);
        }
        add(q, kAfter ? kSincFirstAfter + n : n, weight, kAfter || n + 4 <= kSincHalfTaps ? 4 : 3);
      }
    }
  };
  half(std::false_type{});
  half(std::true_type{});
  // Taps 35 and 36, so that no read passes the window's last sample.
  const __m128d offset = _mm_setr_pd(kSincKernelResolution * 16, kSincKernelResolution * 17);
#pragma GCC unroll 4
  for (int32_t q = 0; q < kSums; ++q) {
    __m128d last[kReads];
#pragma GCC unroll 4
    for (int32_t i = 0; i < kReads; ++i) {
      const int32_t j = (kReads * q + i) / kStep;
      // TapProducts' steps.
      const __m128d position = _mm_add_pd(offset, _mm_set1_pd(r.after[j * kStep]));
      const __m128d f = _mm_sub_pd(position, _mm_add_pd(offset, _mm_set1_pd(r.wholeAfter[j * kStep])));
      const __m128d weights = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(_mm_set1_pd(1.0), f), _mm_load_pd(k0[j] + 16)),
                                         _mm_mul_pd(f, _mm_load_pd(k0[j] + kSincRowLength + 16)));
      last[i] = _mm_mul_pd(Samples2(x[kReads * q + i] + kSincFirstAfter + 16), weights);
    }
    if constexpr (kReads == 4) {
      const __m256d a = _mm256_set_m128d(last[2], last[0]), b = _mm256_set_m128d(last[3], last[1]);
      __m256d sum = _mm256_add_pd(sums[q], _mm256_unpacklo_pd(a, b));
      sum = _mm256_add_pd(sum, _mm256_unpackhi_pd(a, b));
      const __m128 values = _mm256_cvtpd_ps(sum);
      w[2 * q] = values;
      w[2 * q + 1] = _mm_movehl_ps(values, values);
    } else {
      pair = _mm_add_pd(pair, _mm_unpacklo_pd(last[0], last[1]));
      pair = _mm_add_pd(pair, _mm_unpackhi_pd(last[0], last[1]));
      w[0] = _mm_cvtpd_ps(pair);
    }
  }
}

// SincReadSumsAVX2, with the weights formed once where every sample's lanes
// read at one point.
template <int32_t R>
__attribute__((target("avx2"))) void SincSumsAVX2(const SincReadsAt& r, const int32_t* shared, const float* const* x,
                                                  __m128* w) {
  bool all = true;
  for (int32_t g = 0; g < R / 2; ++g) all = all && shared[g] != 0;
  if (all)
    SincReadSumsAVX2<true, R>(r, x, w);
  else
    SincReadSumsAVX2<false, R>(r, x, w);
}

// The sinc reads of four samples from k on, one channel's reads in the
// lanes of a register, where each channel's four windows lie one sample
// apart in its ring (x[c] sample k's) and each channel's reads take one
// row of each half of the table or two neighbouring ones (TwoRows): the
// weights of a tap are then the rows' entries broadcast (blended by row)
// with the four samples' fractions, the samples of a tap one load, and the
// products add up in tap order without being turned. The same IEEE
// operations per read as SincReadSumsAVX2. Shared: both channels read at
// one fraction. w[g] gets the sums of sample k + g.
template <bool Shared, bool TwoRows, int32_t N>
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void SincRunSums4AVX2(const SincChunkReads<N>& s,
                                                                                    int32_t k, const float* const* x,
                                                                                    __m128* w) {
  constexpr int32_t kChannels = Shared ? 1 : 2;
  // Channel c's values of samples k .. k + 3 in the lanes.
  const auto lanes = [&](const double(*v)[2], int32_t c) __attribute__((always_inline, target("avx2"))) {
    // Samples from k on: k may be odd, a row of v 16 bytes.
    const __m256d a = _mm256_loadu_pd(v[k]), b = _mm256_loadu_pd(v[k + 2]);
    return _mm256_permute4x64_pd(c == 0 ? _mm256_unpacklo_pd(a, b) : _mm256_unpackhi_pd(a, b), 0xD8);
  };
  __m256d sum0 = _mm256_setzero_pd(), sum1 = _mm256_setzero_pd();
  const float* const x0 = x[0];
  const float* const x1 = x[1];
  const auto half = [&](auto afterHalf) __attribute__((always_inline, target("avx2"))) {
    constexpr bool kAfter = decltype(afterHalf)::value;
    // Row `low` and the one after it; the lanes of `upper` take the next
    // pair (any valid row where no lane does).
    const double* low[2];
    const double* next[2];
    __m256d upper[2] = {}, start[2] = {}, whole[2] = {};
    for (int32_t c = 0; c < kChannels; ++c) {
      const int32_t(*rows)[2] = kAfter ? s.rowAfter : s.rowBefore;
      start[c] = lanes(kAfter ? s.after : s.before, c);
      whole[c] = lanes(kAfter ? s.wholeAfter : s.wholeBefore, c);
      int32_t row = rows[k][c];
      if constexpr (TwoRows) {
        bool above = false;
        for (int32_t g = 1; g < 4; ++g) row = rows[k + g][c] < row ? rows[k + g][c] : row;
        for (int32_t g = 0; g < 4; ++g) above = above || rows[k + g][c] != row;
        upper[c] = _mm256_cmp_pd(whole[c], _mm256_set1_pd(static_cast<double>(row)), _CMP_NEQ_OQ);
        next[c] = (kAfter ? SincKernelByPhase.after : SincKernelByPhase.before)[above ? row + 2 : row + 1];
      }
      low[c] = (kAfter ? SincKernelByPhase.after : SincKernelByPhase.before)[row];
    }
    // Channel c's weights of the tap at entry j of its rows.
    const auto weights = [&](int32_t c, int32_t j, __m256d fraction, __m256d complement)
        __attribute__((always_inline, target("avx2"))) {
      __m256d k0 = _mm256_broadcast_sd(low[c] + j), k1 = _mm256_broadcast_sd(low[c] + kSincRowLength + j);
      if constexpr (TwoRows) {
        k0 = _mm256_blendv_pd(k0, k1, upper[c]);
        k1 = _mm256_blendv_pd(k1, _mm256_broadcast_sd(next[c] + j), upper[c]);
      }
      return _mm256_add_pd(_mm256_mul_pd(complement, k0), _mm256_mul_pd(fraction, k1));
    };
    // Taps first .. last - 1, whose positions lie in the binade of whole
    // offset `offset`: one fraction for all of them.
    const auto taps = [&](int32_t first, int32_t last, int32_t offset) __attribute__((always_inline, target("avx2"))) {
      const __m256d o = _mm256_set1_pd(static_cast<double>(offset)), one = _mm256_set1_pd(1.0);
      const __m256d fraction0 = _mm256_sub_pd(_mm256_add_pd(o, start[0]), _mm256_add_pd(o, whole[0]));
      const __m256d complement0 = _mm256_sub_pd(one, fraction0);
      __m256d fraction1 = fraction0, complement1 = complement0;
      if constexpr (!Shared) {
        fraction1 = _mm256_sub_pd(_mm256_add_pd(o, start[1]), _mm256_add_pd(o, whole[1]));
        complement1 = _mm256_sub_pd(one, fraction1);
      }
#pragma GCC unroll 1
      for (int32_t n = first; n < last; ++n) {
        const int32_t j = kAfter ? n - kSincFirstAfter : n;  // the tap's entry in its row
        const __m256d weight0 = weights(0, j, fraction0, complement0);
        __m256d weight1 = weight0;
        if constexpr (!Shared) weight1 = weights(1, j, fraction1, complement1);
        sum0 = _mm256_add_pd(sum0, _mm256_mul_pd(Samples4(x0 + n), weight0));
        sum1 = _mm256_add_pd(sum1, _mm256_mul_pd(Samples4(x1 + n), weight1));
      }
    };
    constexpr int32_t kR = kSincKernelResolution;
    if constexpr (kAfter) {
      // Tap 19 + j at 128 j.
      taps(19, 20, 0);
      taps(20, 21, kR);
      taps(21, 23, 2 * kR);
      taps(23, 27, 4 * kR);
      taps(27, 35, 8 * kR);
      taps(35, 37, 16 * kR);
    } else {
      // Tap n at 128 (18 - n).
      taps(0, 3, 16 * kR);
      taps(3, 11, 8 * kR);
      taps(11, 15, 4 * kR);
      taps(15, 17, 2 * kR);
      taps(17, 18, kR);
      taps(18, 19, 0);
    }
  };
  half(std::false_type{});
  half(std::true_type{});
  const __m128 v0 = _mm256_cvtpd_ps(sum0), v1 = _mm256_cvtpd_ps(sum1);
  const __m128 low = _mm_unpacklo_ps(v0, v1), high = _mm_unpackhi_ps(v0, v1);
  w[0] = low;
  w[1] = _mm_movehl_ps(low, low);
  w[2] = high;
  w[3] = _mm_movehl_ps(high, high);
}

// How the four samples from k on (windows x, two lanes a sample) can take
// SincRunSums4AVX2: 0 not at all, else 1 plus 1 where both channels read
// at one fraction plus 2 where some channel's reads take two rows.
template <int32_t N>
[[gnu::always_inline]] inline __attribute__((target("avx2"))) int32_t RunOfFour(const SincChunkReads<N>& s, int32_t k,
                                                                                const float* const* x) {
  // Windows one sample apart: x[2 g + c] == x[c] + g.
  const __m256i first = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)));
  const __m256i step = _mm256_setr_epi64x(0, 0, sizeof(float), sizeof(float));
  const __m256i near = _mm256_add_epi64(first, step);
  const __m256i far = _mm256_add_epi64(near, _mm256_set1_epi64x(2 * sizeof(float)));
  const __m256i apart =
      _mm256_and_si256(_mm256_cmpeq_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x)), near),
                       _mm256_cmpeq_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 4)), far));
  if (_mm256_movemask_epi8(apart) != -1) return 0;
  // Each channel's rows of a half span at most two (lanes g0c0 g0c1 g1c0 ..).
  bool two = false;
  for (const int32_t(*rows)[2] : {s.rowBefore, s.rowAfter}) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k]));
    // Each lane folded with its channel's other samples' lanes.
    const __m256i swapped = _mm256_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
    const __m256i highs = _mm256_max_epi32(v, swapped), lows = _mm256_min_epi32(v, swapped);
    const __m256i spread = _mm256_sub_epi32(_mm256_max_epi32(highs, _mm256_permute2x128_si256(highs, highs, 0x01)),
                                            _mm256_min_epi32(lows, _mm256_permute2x128_si256(lows, lows, 0x01)));
    if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(spread, _mm256_set1_epi32(1))) != 0) return 0;
    two = two || !_mm256_testz_si256(spread, spread);
  }
  const bool shared = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.shared + k)),
                                                        _mm_setzero_si128())) == 0;
  return 1 + (shared ? 1 : 0) + (two ? 2 : 0);
}

// Four samples from k on through SincRunSums4AVX2 where they can take it,
// else SincSumsAVX2.
template <int32_t N>
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void SincFourSumsAVX2(const SincChunkReads<N>& s,
                                                                                    int32_t k, const float* const* x,
                                                                                    int32_t run, __m128* w) {
  switch (run) {
    case 0:
      SincSumsAVX2<8>(SincReadsAt(s, k), s.shared + k, x, w);
      return;
    case 1:
      SincRunSums4AVX2<false, false>(s, k, x, w);
      return;
    case 2:
      SincRunSums4AVX2<true, false>(s, k, x, w);
      return;
    case 3:
      SincRunSums4AVX2<false, true>(s, k, x, w);
      return;
    default:
      SincRunSums4AVX2<true, true>(s, k, x, w);
      return;
  }
}

// The sinc reads of sample k and of the samples after it that lie clear of
// the writes before them, up to eight side by side: their sums into w, the
// number of samples read returned. Sample k's reads take no general path.
template <int32_t N>
__attribute__((target("avx2"))) int32_t SincGroupAVX2(const SincChunkReads<N>& s, const double (*t)[2],
                                                      const int32_t (*whole)[2], const MVibratoRing& ring0,
                                                      const MVibratoRing& ring1, int32_t k, __m128* w) {
  // clear[k + j] > j for j = 1 .. 8.
  const __m256i room = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.clear + k + 1));
  const uint32_t fits = static_cast<uint32_t>(
      _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(room, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8)))));
  const int32_t clear = 1 + std::countr_zero(~fits);
  const int32_t group = clear >= 8 ? 8 : clear >= 4 ? 4 : clear >= 2 ? 2 : 1;
  constexpr int32_t kMostReads = 8;  // samples
  float windows[2 * kMostReads][kSincTaps];
  const float* x[2 * kMostReads];
  int32_t position0 = ring0.position, position1 = ring1.position;
  bool hold = true;
  for (int32_t g = 0; g < group; ++g) {
    if (g > 0) {
      position0 = position0 + 1 >= ring0.length ? 0 : position0 + 1;
      position1 = position1 + 1 >= ring1.length ? 0 : position1 + 1;
    }
    const int32_t first0 = s.first[k + g][0], first1 = s.first[k + g][1];
    x[2 * g] = first0 >= 0 ? ring0.data + first0
                           : SincWindowAt(ring0, static_cast<int64_t>(whole[k + g][0]) + position0, windows[2 * g]);
    x[2 * g + 1] = first1 >= 0
                       ? ring1.data + first1
                       : SincWindowAt(ring1, static_cast<int64_t>(whole[k + g][1]) + position1, windows[2 * g + 1]);
    hold = hold && s.hold[k + g] != 0;
  }
  if (!hold) {
    // Some tap crosses into the next row: the reads' general path.
    const SincRead a(x[0], t[k][0]), b(x[1], t[k][1]);
    if (group == 1) {
      w[0] = SincPair(&SincProductsAVX2, a, b);
      return 1;
    }
    SincRead reads[2 * kMostReads] = {a, b, a, b, a, b, a, b, a, b, a, b, a, b, a, b};
    for (int32_t i = 2; i < 2 * group; ++i) reads[i] = SincRead(x[i], t[k + i / 2][i % 2]);
    if (group == 8)
      SincPairsAVX2<8>(reads, w);
    else if (group == 4)
      SincPairsAVX2<4>(reads, w);
    else
      SincPairsAVX2<2>(reads, w);
    return group;
  }
  if (group == 8) {
    const int32_t first = RunOfFour(s, k, x), second = RunOfFour(s, k + 4, x + 8);
    if (first != 0 || second != 0) {
      SincFourSumsAVX2(s, k, x, first, w);
      SincFourSumsAVX2(s, k + 4, x + 8, second, w + 4);
    } else {
      SincSumsAVX2<16>(SincReadsAt(s, k), s.shared + k, x, w);
    }
  } else if (group == 4) {
    SincFourSumsAVX2(s, k, x, RunOfFour(s, k, x), w);
  } else if (group == 2) {
    SincSumsAVX2<4>(SincReadsAt(s, k), s.shared + k, x, w);
  } else {
    SincSumsAVX2<2>(SincReadsAt(s, k), s.shared + k, x, w);
  }
  return group;
}

}  // namespace

template <bool Jet, bool DepthRamping, bool Saturating>
__attribute__((target("avx2"), flatten)) __m128 SincFeedbackChunkAVX2(
    MVibratoRing& modulated0, MVibratoRing& modulated1, ChunkValues& values, const float* dry0, const float* dry1,
    float* output0, float* output1, int32_t count, double dryGain, double wetGain, LaneBlocker* wetBlocker) {
  // The lines' state in locals for the chunk, their positions stored back.
  MVibratoRing line0 = modulated0, line1 = modulated1;
  __m128 guard = _mm_setzero_ps();
  const LaneFinish<Jet, DepthRamping, Saturating> finish{line0,   line1,   values,  dry0,  dry1,      output0,
                                                         output1, dryGain, wetGain, guard, wetBlocker};
  SincSetupAVX2(values.sinc, values.t, values.whole, line0, line1, count);
  FeedbackSamples<true>(
      finish, values, count, [&](int32_t k) __attribute__((always_inline)) {
        __m128 w[kSincGroup];
        const int32_t group = SincGroupAVX2(values.sinc, values.t, values.whole, line0, line1, k, w);
        for (int32_t g = 0; g < group; ++g) finish(k + g, w[g]);
        return group;
      });
  modulated0.position = line0.position;
  modulated1.position = line1.position;
  return guard;
}

}  // namespace flanger_lanes
