#include "effect/MFlangerLanes.h"

#include "dsp/kernels/ProcessorFeatures.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <type_traits>
#include <utility>

namespace {

constexpr double kHighPassOffset = static_cast<double>(1e-15f);

// Below this fraction of a table point, adding whole multiples of 128 points
// to a position cannot round it up into the next point (the sums stay below
// 4096, where one rounding moves by at most 2^-42): every tap of a read then
// uses the same row of the phase table.
constexpr double kRowSafeFraction = 1.0 - 0x1p-40;

inline double Low(__m128d v) { return _mm_cvtsd_f64(v); }
inline double High(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
inline float Low(__m128 v) { return _mm_cvtss_f32(v); }
inline float High(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1)); }
inline __m128 Floats(float lane0, float lane1) { return _mm_unpacklo_ps(_mm_set_ss(lane0), _mm_set_ss(lane1)); }

// The biquad of MFlangerBiquad::Run in both lanes.
struct BiquadLanes {
  __m128d b0, b1, b2, minusA1, minusA2;

  explicit BiquadLanes(const MFlangerBiquad& q)
      : b0(_mm_set1_pd(q.b0)),
        b1(_mm_set1_pd(q.b1)),
        b2(_mm_set1_pd(q.b2)),
        minusA1(_mm_set1_pd(q.minusA1)),
        minusA2(_mm_set1_pd(q.minusA2)) {}
  __m128d Run(__m128d x, __m128d& z1, __m128d& z2) const {
    const __m128d y = _mm_add_pd(_mm_mul_pd(b0, x), z1);
    z1 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(b1, x), _mm_mul_pd(minusA1, y)), z2);
    z2 = _mm_add_pd(_mm_mul_pd(b2, x), _mm_mul_pd(minusA2, y));
    return y;
  }
};

// One table lookup of InterpolateSinc37: linear between two kernel points.
inline double Lookup(const double* kernel, double position) {
  const int32_t j = static_cast<int32_t>(position);
  const double fraction = position - j;
  return (1.0 - fraction) * kernel[j] + fraction * kernel[j + 1];
}

// One lane of a sinc read: where its taps lie in the phase table.
struct SincRead {
  const float* x;
  double before, after;  // 128 t and 128 (1 - t), as InterpolateSinc37 has them
  int32_t rowBefore, rowAfter;
  bool rowsHold;  // every tap's table position lies in the rows

  SincRead(const float* samples, double t)
      : x(samples),
        before(kSincKernelResolution * t),
        after(kSincKernelResolution * (1.0 - t)),
        rowBefore(static_cast<int32_t>(before)),
        rowAfter(static_cast<int32_t>(after)),
        rowsHold(before - rowBefore < kRowSafeFraction && after - rowAfter < kRowSafeFraction) {}

  // The products InterpolateSinc37 sums, tap by tap, into p[stride n].
  void ScalarProducts(double* p, int32_t stride) const {
    const double* kernel = SincKernel.data();
    for (int32_t n = 0; n <= kSincHalfTaps; ++n)
      p[stride * n] = x[n] * Lookup(kernel, kSincKernelResolution * static_cast<double>(kSincHalfTaps - n) + before);
    for (int32_t n = kSincHalfTaps + 1; n < kSincTaps; ++n)
      p[stride * n] = x[n] * Lookup(kernel, kSincKernelResolution * static_cast<double>(n - kSincHalfTaps - 1) + after);
  }
};

// Two taps' products of one lane: the samples at s times the kernel between
// rows k0 and k1 at table positions offset + start (offset whole points).
[[gnu::always_inline]] inline __m128d TapProducts(const float* s, const double* k0, const double* k1, __m128d offset,
                                                  __m128d start, __m128d whole) {
  const __m128d position = _mm_add_pd(offset, start);
  const __m128d fraction = _mm_sub_pd(position, _mm_add_pd(offset, whole));
  const __m128d weight = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(_mm_set1_pd(1.0), fraction), _mm_load_pd(k0)),
                                    _mm_mul_pd(fraction, _mm_load_pd(k1)));
  const __m128d samples = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s))));
  return _mm_mul_pd(samples, weight);
}

// The 37 products x[n] h(...) of two lanes' reads, in the order
// InterpolateSinc37 sums them, into p[n][lane] (p has room for 38 taps).
void SincProducts(const SincRead& a, const SincRead& b, double (*p)[2]) {
  if (!a.rowsHold || !b.rowsHold) {
    a.ScalarProducts(&p[0][0], 2);
    b.ScalarProducts(&p[0][1], 2);
    return;
  }
  // Taps 0 .. 18 (and a zero weight at 19, overwritten below): the table
  // position 128 (18 - n) + before lies in row rowBefore for every tap.
  {
    const __m128d startA = _mm_set1_pd(a.before), wholeA = _mm_set1_pd(a.rowBefore);
    const __m128d startB = _mm_set1_pd(b.before), wholeB = _mm_set1_pd(b.rowBefore);
    const double* a0 = SincKernelByPhase.before[a.rowBefore];
    const double* a1 = SincKernelByPhase.before[a.rowBefore + 1];
    const double* b0 = SincKernelByPhase.before[b.rowBefore];
    const double* b1 = SincKernelByPhase.before[b.rowBefore + 1];
    __m128d offset = _mm_set_pd(kSincKernelResolution * static_cast<double>(kSincHalfTaps - 1),
                                kSincKernelResolution * static_cast<double>(kSincHalfTaps));
    const __m128d advance = _mm_set1_pd(-2.0 * kSincKernelResolution);
    for (int32_t n = 0; n < 20; n += 2) {
      const __m128d pa = TapProducts(a.x + n, a0 + n, a1 + n, offset, startA, wholeA);
      const __m128d pb = TapProducts(b.x + n, b0 + n, b1 + n, offset, startB, wholeB);
      _mm_store_pd(p[n], _mm_unpacklo_pd(pa, pb));
      _mm_store_pd(p[n + 1], _mm_unpackhi_pd(pa, pb));
      offset = _mm_add_pd(offset, advance);
    }
  }
  // Taps 19 .. 36: position 128 (n - 19) + after, in row rowAfter.
  {
    const __m128d startA = _mm_set1_pd(a.after), wholeA = _mm_set1_pd(a.rowAfter);
    const __m128d startB = _mm_set1_pd(b.after), wholeB = _mm_set1_pd(b.rowAfter);
    const double* a0 = SincKernelByPhase.after[a.rowAfter];
    const double* a1 = SincKernelByPhase.after[a.rowAfter + 1];
    const double* b0 = SincKernelByPhase.after[b.rowAfter];
    const double* b1 = SincKernelByPhase.after[b.rowAfter + 1];
    __m128d offset = _mm_set_pd(static_cast<double>(kSincKernelResolution), 0.0);
    const __m128d advance = _mm_set1_pd(2.0 * kSincKernelResolution);
    constexpr int32_t kFirst = kSincHalfTaps + 1;
    for (int32_t k = 0; k < kSincHalfTaps; k += 2) {
      const __m128d pa = TapProducts(a.x + kFirst + k, a0 + k, a1 + k, offset, startA, wholeA);
      const __m128d pb = TapProducts(b.x + kFirst + k, b0 + k, b1 + k, offset, startB, wholeB);
      _mm_store_pd(p[kFirst + k], _mm_unpacklo_pd(pa, pb));
      _mm_store_pd(p[kFirst + k + 1], _mm_unpackhi_pd(pa, pb));
      offset = _mm_add_pd(offset, advance);
    }
  }
}

// The same four taps at a time, for processors with AVX2 (the same IEEE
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

__attribute__((target("avx2"))) void SincProductsAVX2(const SincRead& a, const SincRead& b, double (*p)[2]) {
  if (!a.rowsHold || !b.rowsHold) {
    a.ScalarProducts(&p[0][0], 2);
    b.ScalarProducts(&p[0][1], 2);
    return;
  }
  {
    const __m256d startA = _mm256_set1_pd(a.before), wholeA = _mm256_set1_pd(a.rowBefore);
    const __m256d startB = _mm256_set1_pd(b.before), wholeB = _mm256_set1_pd(b.rowBefore);
    const double* a0 = SincKernelByPhase.before[a.rowBefore];
    const double* a1 = SincKernelByPhase.before[a.rowBefore + 1];
    const double* b0 = SincKernelByPhase.before[b.rowBefore];
    const double* b1 = SincKernelByPhase.before[b.rowBefore + 1];
    constexpr double kR = kSincKernelResolution;
    __m256d offset = _mm256_setr_pd(kR * kSincHalfTaps, kR * (kSincHalfTaps - 1), kR * (kSincHalfTaps - 2),
                                    kR * (kSincHalfTaps - 3));
    const __m256d advance = _mm256_set1_pd(-4.0 * kR);
    // Taps 0 .. 19, the last a zero weight overwritten below.
    for (int32_t n = 0; n < 20; n += 4) {
      StoreTaps4(p + n, TapProducts4(a.x + n, a0 + n, a1 + n, offset, startA, wholeA),
                 TapProducts4(b.x + n, b0 + n, b1 + n, offset, startB, wholeB));
      offset = _mm256_add_pd(offset, advance);
    }
  }
  {
    const __m256d startA = _mm256_set1_pd(a.after), wholeA = _mm256_set1_pd(a.rowAfter);
    const __m256d startB = _mm256_set1_pd(b.after), wholeB = _mm256_set1_pd(b.rowAfter);
    const double* a0 = SincKernelByPhase.after[a.rowAfter];
    const double* a1 = SincKernelByPhase.after[a.rowAfter + 1];
    const double* b0 = SincKernelByPhase.after[b.rowAfter];
    const double* b1 = SincKernelByPhase.after[b.rowAfter + 1];
    constexpr double kR = kSincKernelResolution;
    __m256d offset = _mm256_setr_pd(0.0, kR, 2.0 * kR, 3.0 * kR);
    const __m256d advance = _mm256_set1_pd(4.0 * kR);
    constexpr int32_t kFirst = kSincHalfTaps + 1;
    // Taps 19 .. 34 four at a time; 35 and 36 two at a time, so that no read
    // passes the window's last sample.
    for (int32_t k = 0; k < 16; k += 4) {
      StoreTaps4(p + kFirst + k, TapProducts4(a.x + kFirst + k, a0 + k, a1 + k, offset, startA, wholeA),
                 TapProducts4(b.x + kFirst + k, b0 + k, b1 + k, offset, startB, wholeB));
      offset = _mm256_add_pd(offset, advance);
    }
    const __m128d last = _mm256_castpd256_pd128(offset);
    const __m128d pa = TapProducts(a.x + kFirst + 16, a0 + 16, a1 + 16, last, _mm256_castpd256_pd128(startA),
                                   _mm256_castpd256_pd128(wholeA));
    const __m128d pb = TapProducts(b.x + kFirst + 16, b0 + 16, b1 + 16, last, _mm256_castpd256_pd128(startB),
                                   _mm256_castpd256_pd128(wholeB));
    _mm_store_pd(p[kFirst + 16], _mm_unpacklo_pd(pa, pb));
    _mm_store_pd(p[kFirst + 17], _mm_unpackhi_pd(pa, pb));
  }
}

// One read's 37 products as SincProductsAVX2 forms them, in tap order into
// q[0 .. 36] (q has room for 40).
__attribute__((target("avx2"))) void ReadProductsAVX2(const SincRead& a, double* q) {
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

using SincProductsFunction = void (*)(const SincRead& a, const SincRead& b, double (*p)[2]);

// The 37 samples around a sinc read at ring index `index` (whole part plus
// write position, not yet reduced): within the ring, or copied into window
// where the read wraps; the geometry of vibrato_detail::SincRing.
inline const float* SincWindowAt(const MVibratoRing& ring, int64_t index, float* window) {
  const int64_t length = ring.length;
  if (length >= kSincTaps) {
    const int64_t i = vibrato_detail::Reduce(index, length);
    if (i >= kSincHalfTaps && i + kSincHalfTaps < length) return ring.data + (i - kSincHalfTaps);
    index = i;
  }
  if (length >= kSincTaps) {
    // Tap k is ring sample (first + k) mod L: two pieces of the ring.
    const int64_t first = vibrato_detail::Wrap(index - kSincHalfTaps, length);
    const int64_t head = length - first < kSincTaps ? length - first : kSincTaps;
    std::memcpy(window, ring.data + first, sizeof(float) * static_cast<size_t>(head));
    std::memcpy(window + head, ring.data, sizeof(float) * static_cast<size_t>(kSincTaps - head));
    return window;
  }
  for (int32_t k = 0; k < kSincTaps; ++k)
    window[k] = ring.data[vibrato_detail::Wrap(index - kSincHalfTaps + length + k, length)];
  return window;
}

inline __m128 SincPair(SincProductsFunction products, const SincRead& a, const SincRead& b) {
  alignas(32) double p[kSincTaps + 2][2];
  products(a, b, p);
  __m128d sum = _mm_setzero_pd();
  for (int32_t n = 0; n < kSincTaps; ++n) sum = _mm_add_pd(sum, _mm_load_pd(p[n]));
  return _mm_cvtpd_ps(sum);
}

// G samples' sinc reads of both lanes (reads[2 g + lane]), the G sums side
// by side.
template <int32_t G>
inline void SincPairs(SincProductsFunction products, const SincRead* reads, __m128* w) {
  static_assert(G == 2 || G == 4 || G == 8);
  alignas(32) double p[G][kSincTaps + 2][2];
  for (int32_t g = 0; g < G; ++g) products(reads[2 * g], reads[2 * g + 1], p[g]);
  // Named sums, so that they stay in registers.
  __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
  for (int32_t n = 0; n < kSincTaps; ++n) {
    s0 = _mm_add_pd(s0, _mm_load_pd(p[0][n]));
    s1 = _mm_add_pd(s1, _mm_load_pd(p[1][n]));
    if constexpr (G >= 4) {
      s2 = _mm_add_pd(s2, _mm_load_pd(p[G > 2 ? 2 : 0][n]));
      s3 = _mm_add_pd(s3, _mm_load_pd(p[G > 3 ? 3 : 0][n]));
    }
    if constexpr (G == 8) {
      s4 = _mm_add_pd(s4, _mm_load_pd(p[G > 4 ? 4 : 0][n]));
      s5 = _mm_add_pd(s5, _mm_load_pd(p[G > 5 ? 5 : 0][n]));
      s6 = _mm_add_pd(s6, _mm_load_pd(p[G > 6 ? 6 : 0][n]));
      s7 = _mm_add_pd(s7, _mm_load_pd(p[G > 7 ? 7 : 0][n]));
    }
  }
  const __m128d sums[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
  for (int32_t g = 0; g < G; ++g) w[g] = _mm_cvtpd_ps(sums[g]);
}

// The setup of a chunk's sinc reads per sample and lane, worked out for the
// whole chunk before its feedback pass: SincRead's values, where the taps
// lie in the ring and how many writes each sample's reads lie clear of.
template <int32_t N>
struct SincChunkReads {
  alignas(32) double before[N][2];       // 128 t
  alignas(32) double after[N][2];        // 128 (1 - t)
  alignas(32) double wholeBefore[N][2];  // the rows as doubles
  alignas(32) double wholeAfter[N][2];
  alignas(16) int32_t rowBefore[N][2];
  alignas(16) int32_t rowAfter[N][2];
  // x[0]'s index in the ring where all 37 taps lie within it, else -1.
  alignas(16) int32_t first[N][2];
  alignas(16) int32_t hold[N];    // every tap of both lanes' reads uses the rows
  alignas(16) int32_t shared[N];  // both lanes read at the same fraction (the same bits)
  // The most writes before sample k that both its reads lie clear of
  // (AheadOfWrites with 18 taps either side); zero past the chunk.
  alignas(32) int32_t clear[N + 8];
};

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

// InterpolateSinc37Group for processors with AVX2: the reads' setup as the
// chunk's, their sums through SincSumsAVX2 where every tap keeps its rows.
__attribute__((target("avx2"))) void SincGroupSumsAVX2(const float* const* x, const double* t, int32_t samples,
                                                       float* result) {
  constexpr int32_t kMostSamples = 8;
  alignas(32) double fractions[kMostSamples][2];
  alignas(16) int32_t whole[kMostSamples][2] = {};
  SincChunkReads<kMostSamples> s;
  std::memcpy(fractions, t, sizeof(double) * 2 * static_cast<size_t>(samples));
  const MVibratoRing none;  // no ring: every window comes from x
  SincSetupAVX2(s, fractions, whole, none, none, samples);
  bool hold = true;
  for (int32_t g = 0; g < samples; ++g) hold = hold && s.hold[g] != 0;
  __m128 w[kMostSamples];
  if (!hold)
    for (int32_t g = 0; g < samples; ++g)
      w[g] = SincPair(&SincProducts, SincRead(x[2 * g], t[2 * g]), SincRead(x[2 * g + 1], t[2 * g + 1]));
  else if (samples == 8)
    SincSumsAVX2<16>(SincReadsAt(s, 0), s.shared, x, w);
  else if (samples == 4)
    SincSumsAVX2<8>(SincReadsAt(s, 0), s.shared, x, w);
  else if (samples == 2)
    SincSumsAVX2<4>(SincReadsAt(s, 0), s.shared, x, w);
  else
    SincSumsAVX2<2>(SincReadsAt(s, 0), s.shared, x, w);
  for (int32_t g = 0; g < samples; ++g) {
    result[2 * g] = Low(w[g]);
    result[2 * g + 1] = High(w[g]);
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
  if (group == 8)
    SincSumsAVX2<16>(SincReadsAt(s, k), s.shared + k, x, w);
  else if (group == 4)
    SincSumsAVX2<8>(SincReadsAt(s, k), s.shared + k, x, w);
  else if (group == 2)
    SincSumsAVX2<4>(SincReadsAt(s, k), s.shared + k, x, w);
  else
    SincSumsAVX2<2>(SincReadsAt(s, k), s.shared + k, x, w);
  return group;
}

inline __m128d Select(__m128d mask, __m128d yes, __m128d no) {
  return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

// True for the lanes of a truncation that did not fit 32 bits (or was not a
// number): cvttpd2dq gives INT32_MIN for them.
inline bool TruncationFailed(__m128i whole) {
  return (_mm_movemask_epi8(_mm_cmpeq_epi32(whole, _mm_set1_epi32(INT32_MIN))) & 0xFF) != 0;
}

// The Catmull-Rom step of vibrato_detail::CatmullRom in every lane.
[[gnu::always_inline]] inline __m128 CatmullRomLanes(__m128 xm1, __m128 x0, __m128 x1, __m128 x2, __m128 t) {
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 inner = _mm_add_ps(
      _mm_sub_ps(_mm_add_ps(_mm_mul_ps(x1, _mm_set1_ps(2.0f)), xm1),
                 _mm_mul_ps(_mm_add_ps(_mm_mul_ps(x0, _mm_set1_ps(5.0f)), x2), half)),
      _mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm_sub_ps(x0, x1), _mm_set1_ps(3.0f)), xm1), x2), half),
                 t));
  return _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(inner, t), _mm_mul_ps(_mm_sub_ps(x1, xm1), half)), t), x0);
}

// The four samples x[i - 1] .. x[i + 2] of a cubic read at ring index
// `index` (not yet reduced), as vibrato_detail::CubicRing takes them.
[[gnu::always_inline]] inline __m128 CubicTaps(const MDelayRing& ring, int64_t index) {
  const int64_t length = ring.length;
  const int64_t i = length >= 4 ? vibrato_detail::Reduce(index, length) : index;
  const float* x = ring.data;
  if (i >= 1 && i + 2 < length) return _mm_loadu_ps(x + (i - 1));
  using vibrato_detail::Wrap;
  return _mm_setr_ps(x[Wrap(i - 1, length)], x[Wrap(i, length)], x[Wrap(i + 1, length)], x[Wrap(i + 2, length)]);
}

// The shape table of both lanes at s table points: MShapeTableView::Interpolate.
[[gnu::always_inline]] inline __m128d InterpolatePair(const float* table, __m128d s) {
  const __m128d inside = _mm_and_pd(_mm_cmpge_pd(s, _mm_setzero_pd()), _mm_cmplt_pd(s, _mm_set1_pd(1e15)));
  s = _mm_and_pd(inside, s);
  const __m128i whole = _mm_cvttpd_epi32(s);
  if (TruncationFailed(whole))
    return _mm_set_pd(MShapeTableView::Interpolate(table, High(s)), MShapeTableView::Interpolate(table, Low(s)));
  const __m128 f = _mm_cvtpd_ps(_mm_sub_pd(s, _mm_cvtepi32_pd(whole)));
  const __m128i j = _mm_and_si128(whole, _mm_set1_epi32(MShapeTableView::kTableLength - 1));
  const float* at0 = table + _mm_cvtsi128_si32(j);
  const float* at1 = table + _mm_cvtsi128_si32(_mm_shuffle_epi32(j, 1));
  // (t[j0], t[j1], t[j0 + 1], t[j1 + 1])
  const __m128 points = _mm_unpacklo_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at0))),
                                        _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at1))));
  const __m128 value =
      _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), f), points), _mm_mul_ps(f, _mm_movehl_ps(points, points)));
  return _mm_cvtps_pd(value);
}

// The saturation step of FlangerSaturate in both lanes, its constants held
// in registers for the block; the Pade curve (the flanger's) in the lanes,
// any other one lane by lane.
struct SaturatorLanes {
  const MWaveShaper& shaper;
  const bool pade;
  const double mixValue, complementValue, asymmetryValue;
  const __m128d knee, normalisation, inputScale, outputScale, mix, complement, asymmetry;

  SaturatorLanes(const MWaveShaper* s, double mixIn, double complementIn, double asymmetryIn)
      : shaper(*s),
        pade(s->type == MWaveShaper::PadeTanh),
        mixValue(mixIn),
        complementValue(complementIn),
        asymmetryValue(asymmetryIn),
        knee(_mm_set1_pd(s->knee)),
        normalisation(_mm_set1_pd(s->normalisation)),
        inputScale(_mm_set1_pd(s->inputScale)),
        outputScale(_mm_set1_pd(s->outputScale)),
        mix(_mm_set1_pd(mixIn)),
        complement(_mm_set1_pd(complementIn)),
        asymmetry(_mm_set1_pd(asymmetryIn)) {}

  [[gnu::always_inline]] __m128d Run(__m128d f) const {
    if (!pade)
      return _mm_set_pd(FlangerSaturate(shaper, High(f), mixValue, complementValue, asymmetryValue),
                        FlangerSaturate(shaper, Low(f), mixValue, complementValue, asymmetryValue));
    // MWaveShaper::Process: the curve of |f| with the sign of f.
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d nonNegative = _mm_cmpge_pd(f, _mm_setzero_pd());
    const __m128d x = Select(nonNegative, f, _mm_xor_pd(f, sign));
    const __m128d v = _mm_mul_pd(inputScale, _mm_sub_pd(x, knee));
    const __m128d curve =
        _mm_div_pd(_mm_mul_pd(_mm_mul_pd(outputScale, v), _mm_add_pd(_mm_mul_pd(v, v), _mm_set1_pd(27.0))),
                   _mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(9.0), v), v), _mm_set1_pd(27.0)));
    const __m128d positive =
        Select(_mm_cmplt_pd(x, knee), _mm_mul_pd(x, normalisation),
               Select(_mm_cmplt_pd(x, one), _mm_mul_pd(_mm_add_pd(curve, knee), normalisation), one));
    const __m128d shaped = Select(nonNegative, positive, _mm_xor_pd(positive, sign));
    const __m128d difference = _mm_sub_pd(shaped, f);
    return _mm_add_pd(_mm_mul_pd(_mm_add_pd(shaped, _mm_mul_pd(_mm_mul_pd(difference, difference), asymmetry)), mix),
                      _mm_mul_pd(f, complement));
  }

  // The flanger's own curve: Pade, a knee of +0 and an asymmetry of 1, where
  // the knee's and the asymmetry's steps change no bits.
  bool FlangerCurve() const {
    return pade && shaper.knee == 0.0 && !std::signbit(shaper.knee) && asymmetryValue == 1.0;
  }

  // Run over n values (pairs of lanes), into floats.
  void Block(const double* f, float* v, int32_t n) const {
    for (int32_t k = 0; k + 2 <= n; k += 2)
      _mm_storel_pi(reinterpret_cast<__m64*>(v + k), _mm_cvtpd_ps(Run(_mm_loadu_pd(f + k))));
  }
};

[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d Select4(__m256d mask, __m256d yes, __m256d no) {
  return _mm256_blendv_pd(no, yes, mask);
}

// MWaveShaper::Process takes the curve of |f| and gives it the sign of f.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d Magnitude4(__m256d f, __m256d& nonNegative) {
  nonNegative = _mm256_cmp_pd(f, _mm256_setzero_pd(), _CMP_GE_OQ);
  return Select4(nonNegative, f, _mm256_xor_pd(f, _mm256_set1_pd(-0.0)));
}

// SaturatorLanes::Block four values at a time for processors with AVX2, for
// the flanger's curve: Pade, a knee of +0 and an asymmetry of 1, where the
// steps the knee and the asymmetry take change no bits and are left out
// (x - 0 is x, 1 y is y, and no magnitude lies below a knee of 0); any other
// curve runs SaturatorLanes::Block. Three passes over the block, each with a
// short dependent chain so that many values are in flight at once: the
// curve's numerator and denominator, the quotient and the shaped value, then
// the mix. scratch holds 2 n values.
__attribute__((target("avx2"))) void SaturateBlockAVX2(const SaturatorLanes& s, const double* f, float* v, int32_t n,
                                                       double* scratch) {
  const MWaveShaper& shaper = s.shaper;
  if (!s.FlangerCurve()) return s.Block(f, v, n);
  const __m256d one = _mm256_set1_pd(1.0), sign = _mm256_set1_pd(-0.0);
  const __m256d knee = _mm256_set1_pd(shaper.knee), normalisation = _mm256_set1_pd(shaper.normalisation);
  const __m256d inputScale = _mm256_set1_pd(shaper.inputScale), outputScale = _mm256_set1_pd(shaper.outputScale);
  const __m256d mix = _mm256_set1_pd(s.mixValue), complement = _mm256_set1_pd(s.complementValue);
  const int32_t whole = n & ~3;
  double* numerator = scratch;
  double* denominator = scratch + n;
  for (int32_t k = 0; k < whole; k += 4) {
    __m256d nonNegative;
    const __m256d u = _mm256_mul_pd(inputScale, Magnitude4(_mm256_loadu_pd(f + k), nonNegative));
    _mm256_storeu_pd(numerator + k, _mm256_mul_pd(_mm256_mul_pd(outputScale, u),
                                                  _mm256_add_pd(_mm256_mul_pd(u, u), _mm256_set1_pd(27.0))));
    _mm256_storeu_pd(denominator + k,
                     _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(9.0), u), u), _mm256_set1_pd(27.0)));
  }
  // The shaped values over the numerators.
  for (int32_t k = 0; k < whole; k += 4) {
    __m256d nonNegative;
    const __m256d x = Magnitude4(_mm256_loadu_pd(f + k), nonNegative);
    const __m256d curve = _mm256_div_pd(_mm256_loadu_pd(numerator + k), _mm256_loadu_pd(denominator + k));
    const __m256d positive =
        Select4(_mm256_cmp_pd(x, one, _CMP_LT_OQ), _mm256_mul_pd(_mm256_add_pd(curve, knee), normalisation), one);
    _mm256_storeu_pd(numerator + k, Select4(nonNegative, positive, _mm256_xor_pd(positive, sign)));
  }
  for (int32_t k = 0; k < whole; k += 4) {
    const __m256d x0 = _mm256_loadu_pd(f + k);
    const __m256d shaped = _mm256_loadu_pd(numerator + k);
    const __m256d difference = _mm256_sub_pd(shaped, x0);
    const __m256d result =
        _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(shaped, _mm256_mul_pd(difference, difference)), mix),
                      _mm256_mul_pd(x0, complement));
    _mm_storeu_ps(v + k, _mm256_cvtpd_ps(result));
  }
  s.Block(f + whole, v + whole, n - whole);
}

// FlangerJetGain of both lanes' shape values at the table positions
// g[2 k + lane], in place, minus offset[k] (1 or 0: no sign change, as the
// gain is never -0).
void JetGains(const float* table, double* g, const double* offset, int32_t n) {
  const __m128d one = _mm_set1_pd(1.0), half = _mm_set1_pd(0.5);
  for (int32_t k = 0; k < n; ++k) {
    const __m128d value = InterpolatePair(table, _mm_load_pd(g + 2 * k));
    _mm_store_pd(g + 2 * k, _mm_sub_pd(_mm_mul_pd(_mm_add_pd(value, one), half), _mm_set1_pd(offset[k])));
  }
}

// MShapeTableView::Interpolate's last step at four table indices j (already
// wrapped) and fractions f.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d ShapeLookup4(const float* table, const int32_t* j,
                                                                                   __m128 f) {
  const auto pair = [table](int32_t at) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + at)));
  };
  // (t[j0], t[j1], t[j0 + 1], t[j1 + 1]) and the same of j2 and j3.
  const __m128 low = _mm_unpacklo_ps(pair(j[0]), pair(j[1]));
  const __m128 high = _mm_unpacklo_ps(pair(j[2]), pair(j[3]));
  return _mm256_cvtps_pd(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), f), _mm_movelh_ps(low, high)),
                                    _mm_mul_ps(f, _mm_movehl_ps(high, low))));
}

// Positions from +0 up to 2^31 need none of MShapeTableView::Interpolate's
// clamping: the sign bits of the result's lanes mark any other (with the
// sign bit set, not a number or far off).
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d ShapeOutside4(__m256d s) {
  return _mm256_or_pd(s, _mm256_cmp_pd(s, _mm256_set1_pd(2147483648.0), _CMP_NLT_UQ));
}

// Interpolate's index and fraction of four positions inside its range.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m128 ShapeIndices4(__m256d s, int32_t* j) {
  const __m128i whole = _mm256_cvttpd_epi32(s);
  _mm_store_si128(reinterpret_cast<__m128i*>(j),
                  _mm_and_si128(whole, _mm_set1_epi32(MShapeTableView::kTableLength - 1)));
  return _mm256_cvtpd_ps(_mm256_sub_pd(s, _mm256_cvtepi32_pd(whole)));
}

// MShapeTableView::Interpolate at four table positions s; any outside its
// fast range sends all four through Interpolate.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d ShapeValues4(const float* table, __m256d s) {
  if (__builtin_expect(_mm256_movemask_pd(ShapeOutside4(s)) != 0, 0)) {
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, s);
    for (double& lane : lanes) lane = MShapeTableView::Interpolate(table, lane);
    return _mm256_load_pd(lanes);
  }
  alignas(16) int32_t j[4];
  const __m128 f = ShapeIndices4(s, j);
  return ShapeLookup4(table, j, f);
}

// FlangerJetGain of four shape values, less their offsets (1 for a jet of
// 0 or more, else 0: no sign change, as the gain is never -0).
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d JetGains4(__m256d value, __m256d offsets) {
  return _mm256_sub_pd(_mm256_mul_pd(_mm256_add_pd(value, _mm256_set1_pd(1.0)), _mm256_set1_pd(0.5)), offsets);
}

// The same two samples at a time, for processors with AVX2.
__attribute__((target("avx2"))) void JetGainsAVX2(const float* table, double* g, const double* offset, int32_t n) {
  int32_t k = 0;
  for (; k + 2 <= n; k += 2) {
    const __m256d value = ShapeValues4(table, _mm256_load_pd(g + 2 * k));
    const __m256d offsets = _mm256_setr_pd(offset[k], offset[k], offset[k + 1], offset[k + 1]);
    _mm256_store_pd(g + 2 * k, JetGains4(value, offsets));
  }
  JetGains(table, g + 2 * k, offset + k, n - k);
}

// JetGainsAVX2 where both lanes hold the same positions (channels at one
// phase): lane 0 of four samples at a time, its gains into both lanes.
__attribute__((target("avx2"))) void JetGainsSharedAVX2(const float* table, double* g, const double* offset,
                                                        int32_t n) {
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    // Lane 0 of samples k .. k + 3.
    const __m256d s =
        _mm256_permute4x64_pd(_mm256_unpacklo_pd(_mm256_load_pd(g + 2 * k), _mm256_load_pd(g + 2 * k + 4)), 0xD8);
    const __m256d gains = JetGains4(ShapeValues4(table, s), _mm256_loadu_pd(offset + k));
    _mm256_store_pd(g + 2 * k, _mm256_permute4x64_pd(gains, 0x50));
    _mm256_store_pd(g + 2 * k + 4, _mm256_permute4x64_pd(gains, 0xFA));
  }
  JetGains(table, g + 2 * k, offset + k, n - k);
}

// FlangerJetGain's 1 for a jet of 0 or more, else 0, for n samples' jets.
__attribute__((target("avx2"))) void JetOffsetsAVX2(const double* jet, double* offset, int32_t n) {
  int32_t k = 0;
  for (; k + 4 <= n; k += 4)
    _mm256_storeu_pd(offset + k, _mm256_and_pd(_mm256_cmp_pd(_mm256_loadu_pd(jet + k), _mm256_setzero_pd(), _CMP_GE_OQ),
                                               _mm256_set1_pd(1.0)));
  for (; k < n; ++k) offset[k] = jet[k] >= 0.0 ? 1.0 : 0.0;
}

// Samples per pass: the loop runs in chunks, each in three passes over the
// chunk (read points, input chain, then the feedback loop), which keeps the
// serial work of each short enough to overlap across samples.
constexpr int32_t kChunk = 64;
// Most cubic reads a run of samples takes before the run's writes.
constexpr int32_t kCubicRun = 16;
// Most sinc sums that run side by side.
constexpr int32_t kSincGroup = 8;

// What the first two passes leave for the feedback loop, both lanes side by
// side per sample.
struct ChunkValues {
  alignas(16) double t[kChunk][2];         // read fractions
  alignas(16) double m[kChunk][2];         // read offsets, for reads the fast path cannot take
  alignas(32) double jetGain[kChunk][2];   // the shape table's position, then the jet gain
  double jetOffset[kChunk];                // FlangerJetGain's 1 for a jet of 0 or more, else 0
  alignas(16) int32_t whole[kChunk][2];    // INT32_MIN: the read takes the general path
  alignas(16) int32_t start[kChunk][2];    // cubic: the first tap's index in the ring, or -1 for the general path
  alignas(32) double filtered[kChunk][2];  // the input chain before saturation
  alignas(32) double saturationScratch[2][kChunk][2];
  alignas(16) float fed[kChunk][2];  // the input chain's value fed into the line
  alignas(16) float preDelayed[2][kChunk];
  alignas(16) float dry[2][kChunk];
  // The ramps at each sample, as the one-channel loop advances them.
  alignas(32) double feedback[kChunk];
  alignas(32) double dryGain[kChunk];  // while the depth ramps
  alignas(32) double wetGain[kChunk];
  alignas(32) double jet[kChunk];
  SincChunkReads<kChunk> sinc;  // the sinc reads' setup, for processors with AVX2
};

// The feedback and depth ramps at sample k into values, advanced as the
// one-channel loop advances them.
template <bool DepthRamping, typename Values>
[[gnu::always_inline]] inline void RecordRamps(const MFlangerBlock& block, Values& values, int32_t k, double& feedback,
                                               double& depth) {
  values.feedback[k] = feedback;
  feedback += block.feedback.step;
  if constexpr (DepthRamping) {
    values.dryGain[k] = FlangerDryGain(depth);
    values.wetGain[k] = FlangerWetGain(depth);
    depth += block.depth.step;
  }
}

// MDelayRing::Step over a block, out[k] the ring's output for in[k]; in and
// out lie outside the ring: out is the ring's content oldest first and then
// the input L samples late, and the ring keeps the last L inputs.
inline void DelayBlock(MDelayRing& ring, const float* in, float* out, int32_t count) {
  const auto copy = [](float* to, const float* from, int32_t n) {
    if (n > 0) std::memcpy(to, from, sizeof(float) * static_cast<size_t>(n));
  };
  const int32_t length = ring.length;
  const int32_t position = ring.position;
  float* data = ring.data;
  if (count <= length) {
    const int32_t first = count < length - position ? count : length - position;
    copy(out, data + position, first);
    copy(data + position, in, first);
    copy(out + first, data, count - first);
    copy(data, in + first, count - first);
    ring.position = position + count >= length ? position + count - length : position + count;
    return;
  }
  copy(out, data + position, length - position);
  copy(out + (length - position), data, position);
  copy(out + length, in, count - length);
  // Slot (p + j) mod L of the new position p holds in[count - L + j].
  const int32_t next = static_cast<int32_t>((static_cast<int64_t>(position) + count) % length);
  const float* last = in + (count - length);
  copy(data + next, last, length - next);
  copy(data, last + (length - next), next);
  ring.position = next;
}

// x - x over a block, or-ed into the guard: all-zero bits while x is finite.
inline __m128 GuardBlock(__m128 guard, const float* x, int32_t count) {
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m128 v = _mm_loadu_ps(x + k);
    guard = _mm_or_ps(guard, _mm_sub_ps(v, v));
  }
  for (; k < count; ++k) {
    const __m128 v = _mm_set_ss(x[k]);
    guard = _mm_or_ps(guard, _mm_sub_ps(v, v));
  }
  return guard;
}

// The Catmull-Rom step of CatmullRomLanes in eight lanes: four samples of
// both channels.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256 CatmullRom8(__m256 xm1, __m256 x0, __m256 x1,
                                                                                 __m256 x2, __m256 t) {
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 inner = _mm256_add_ps(
      _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(x1, _mm256_set1_ps(2.0f)), xm1),
                    _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(x0, _mm256_set1_ps(5.0f)), x2), half)),
      _mm256_mul_ps(
          _mm256_mul_ps(
              _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_sub_ps(x0, x1), _mm256_set1_ps(3.0f)), xm1), x2), half),
          t));
  return _mm256_add_ps(
      _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(inner, t), _mm256_mul_ps(_mm256_sub_ps(x1, xm1), half)), t), x0);
}

// (x[0], x[0], x[1], x[1]): a per-sample value for two samples of both lanes.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d Spread(const double* x) {
  return _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(x)), 0x50);
}

// Four samples written into a ring given by its parts (MDelayRing::Write
// four times).
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void WriteFour(float* data, int32_t& position,
                                                                             int32_t length, __m128 v) {
  if (position + 4 < length) {
    _mm_storeu_ps(data + position, v);
    position += 4;
    return;
  }
  alignas(16) float x[4];
  _mm_store_ps(x, v);
  for (const float sample : x) {
    data[position] = sample;
    if (++position >= length) position = 0;
  }
}

// A ring's write position j samples on.
inline int32_t PositionAhead(int32_t position, int32_t length, int32_t j) {
  const int32_t p = position + j;
  return p >= length ? p - length : p;
}

#define MFLANGER_AVX2 [[gnu::always_inline]] inline __attribute__((target("avx2")))

// The feedback pass of one chunk of the cubic reader for processors with
// AVX2. Runs of samples whose reads lie clear of the run's writes read
// first, four samples of both lanes at a time, then feed the line and mix
// four at a time, with the operations of the one-sample steps.
template <bool Jet, bool DepthRamping>
struct CubicFeedbackAVX2 {
  MVibratoRing& modulated0;
  MVibratoRing& modulated1;
  const ChunkValues& values;
  const float* dry0;
  const float* dry1;
  float* output0;
  float* output1;
  double dryGain, wetGain;
  __m256 guard;

  // One sample of both lanes, the steps of the one-sample loop.
  MFLANGER_AVX2 void Finish1(int32_t k, __m128 w) {
    const __m128d one = _mm_set1_pd(1.0);
    const __m128 fedInput = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values.fed[k])));
    const __m128d wide = _mm_cvtps_pd(w);
    const __m128 fed = _mm_add_ps(_mm_cvtpd_ps(_mm_mul_pd(wide, _mm_set1_pd(values.feedback[k]))), fedInput);
    guard = _mm256_or_ps(guard, _mm256_castps128_ps256(_mm_sub_ps(fed, fed)));
    modulated0.Write(Low(fed));
    modulated1.Write(High(fed));
    double dryGainNow = dryGain, wetGainNow = wetGain;
    if constexpr (DepthRamping) {
      dryGainNow = values.dryGain[k];
      wetGainNow = values.wetGain[k];
    }
    const __m128 d = Floats(dry0[k], dry1[k]);
    const __m128d dryPart = _mm_mul_pd(_mm_cvtps_pd(d), _mm_set1_pd(dryGainNow));
    __m128d mixed;
    if constexpr (Jet)
      mixed = _mm_add_pd(
          _mm_mul_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_load_pd(values.jetGain[k]), _mm_set1_pd(values.jet[k])), one),
                                _mm_set1_pd(wetGainNow)),
                     wide),
          dryPart);
    else
      mixed = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(wetGainNow), wide), dryPart);
    const __m128 out = _mm_cvtpd_ps(mixed);
    guard = _mm256_or_ps(guard, _mm256_castps128_ps256(_mm_sub_ps(out, out)));
    output0[k] = Low(out);
    output1[k] = High(out);
  }

  // Finish1's mix for samples k and k + 1, lane l of sample k + i in 2 i + l.
  MFLANGER_AVX2 __m256d Mix2(int32_t k, __m256d wide, __m128 d) const {
    const __m256d dryGains = DepthRamping ? Spread(values.dryGain + k) : _mm256_set1_pd(dryGain);
    const __m256d wetGains = DepthRamping ? Spread(values.wetGain + k) : _mm256_set1_pd(wetGain);
    const __m256d dryPart = _mm256_mul_pd(_mm256_cvtps_pd(d), dryGains);
    if constexpr (Jet)
      return _mm256_add_pd(
          _mm256_mul_pd(
              _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(values.jetGain[k]), Spread(values.jet + k)),
                                          _mm256_set1_pd(1.0)),
                            wetGains),
              wide),
          dryPart);
    else
      return _mm256_add_pd(_mm256_mul_pd(wetGains, wide), dryPart);
  }

  // Finish1 for samples k .. k + 3.
  MFLANGER_AVX2 void Finish4(int32_t k, __m256 w) {
    const __m256i byLane = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256d wide01 = _mm256_cvtps_pd(_mm256_castps256_ps128(w));
    const __m256d wide23 = _mm256_cvtps_pd(_mm256_extractf128_ps(w, 1));
    const __m256 fed =
        _mm256_add_ps(_mm256_set_m128(_mm256_cvtpd_ps(_mm256_mul_pd(wide23, Spread(values.feedback + k + 2))),
                                      _mm256_cvtpd_ps(_mm256_mul_pd(wide01, Spread(values.feedback + k)))),
                      _mm256_loadu_ps(values.fed[k]));
    guard = _mm256_or_ps(guard, _mm256_sub_ps(fed, fed));
    const __m256 fedByLane = _mm256_permutevar8x32_ps(fed, byLane);
    WriteFour(modulated0.data, modulated0.position, modulated0.length, _mm256_castps256_ps128(fedByLane));
    WriteFour(modulated1.data, modulated1.position, modulated1.length, _mm256_extractf128_ps(fedByLane, 1));
    // Read before the outputs are written: an output may be its input.
    const __m128 d0 = _mm_loadu_ps(dry0 + k), d1 = _mm_loadu_ps(dry1 + k);
    const __m256 out = _mm256_set_m128(_mm256_cvtpd_ps(Mix2(k + 2, wide23, _mm_unpackhi_ps(d0, d1))),
                                       _mm256_cvtpd_ps(Mix2(k, wide01, _mm_unpacklo_ps(d0, d1))));
    guard = _mm256_or_ps(guard, _mm256_sub_ps(out, out));
    const __m256 outByLane = _mm256_permutevar8x32_ps(out, byLane);
    _mm_storeu_ps(output0 + k, _mm256_castps256_ps128(outByLane));
    _mm_storeu_ps(output1 + k, _mm256_extractf128_ps(outByLane, 1));
  }

  // The taps of sample k's read in lane `lane`, j samples into the run.
  static const float* Taps(const MVibratoRing& ring, const ChunkValues& values, int32_t k, int32_t lane, int32_t j,
                           float* spare) {
    const int32_t first = values.start[k][lane];
    if (first >= 0) return ring.data + first;
    _mm_storeu_ps(spare, CubicTaps(ring, values.whole[k][lane] + PositionAhead(ring.position, ring.length, j)));
    return spare;
  }

  // clear[k]: the most writes before sample k that its taps in both lanes
  // lie clear of (whole >= 1 and whole < L - 2 - j), 0 for none.
  MFLANGER_AVX2 void ClearReads(int32_t* clear, int32_t count) const {
    const int32_t last0 = modulated0.length - 2, last1 = modulated1.length - 2;
    const __m256i last = _mm256_setr_epi32(last0, last1, last0, last1, last0, last1, last0, last1);
    const __m256i pairs = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    for (int32_t k = 0; k < count; k += 4) {
      const __m256i whole = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values.whole[k]));
      __m256i room = _mm256_and_si256(_mm256_cmpgt_epi32(whole, _mm256_setzero_si256()), _mm256_sub_epi32(last, whole));
      room = _mm256_permutevar8x32_epi32(room, pairs);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(clear + k),
                       _mm_min_epi32(_mm256_castsi256_si128(room), _mm256_extracti128_si256(room, 1)));
    }
  }

  // The chunk's count samples; the guard of what was written, lanes 0 and 1.
  MFLANGER_AVX2 __m128 Run(int32_t count) {
    guard = _mm256_setzero_ps();
    // Eight more than a chunk, none clear, for the run search.
    alignas(16) int32_t clear[kChunk + 8];
    ClearReads(clear, count);
    for (int32_t k = count; k < count + 8; ++k) clear[k] = 0;
    alignas(32) float w[kChunk][2];
    for (int32_t k = 0; k < count;) {
      if (values.whole[k][0] == INT32_MIN || values.whole[k][1] == INT32_MIN) {
        Finish1(k, Floats(vibrato_detail::ReadAt<false>(modulated0, values.m[k][0]),
                          vibrato_detail::ReadAt<false>(modulated1, values.m[k][1])));
        ++k;
        continue;
      }
      // This sample and the following ones clear of the run's writes.
      // clear[k + j] > j, eight samples at a time.
      int32_t run = 1;
      while (run < count - k) {
        const __m256i room = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(clear + k + run));
        const __m256i need = _mm256_add_epi32(_mm256_set1_epi32(run), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const uint32_t fits =
            static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(room, need))));
        const int32_t more = std::countr_zero(~fits);
        run += more;
        if (more < 8) break;
      }
      if (run > count - k) run = count - k;
      int32_t j = 0;
      for (; j + 4 <= run; j += 4) {
        const int32_t s = k + j;
        alignas(16) float spare[8][4];
        const float* at[8];
        const __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values.start[s]));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(starts)) == 0) {
          // Every read within its ring.
          for (int32_t i = 0; i < 4; ++i) {
            at[2 * i] = modulated0.data + values.start[s + i][0];
            at[2 * i + 1] = modulated1.data + values.start[s + i][1];
          }
        } else {
          for (int32_t i = 0; i < 4; ++i) {
            at[2 * i] = Taps(modulated0, values, s + i, 0, j + i, spare[2 * i]);
            at[2 * i + 1] = Taps(modulated1, values, s + i, 1, j + i, spare[2 * i + 1]);
          }
        }
        const __m256 t = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_loadu_pd(values.t[s + 2])),
                                         _mm256_cvtpd_ps(_mm256_loadu_pd(values.t[s])));
        // Sample i of lane l in register lane 2 i + l (samples 2 and 3 in the upper half).
        const __m256 lo0 = _mm256_loadu2_m128(at[4], at[0]), lo1 = _mm256_loadu2_m128(at[5], at[1]);
        const __m256 hi0 = _mm256_loadu2_m128(at[6], at[2]), hi1 = _mm256_loadu2_m128(at[7], at[3]);
        const __m256d u0 = _mm256_castps_pd(_mm256_unpacklo_ps(lo0, lo1));
        const __m256d u1 = _mm256_castps_pd(_mm256_unpacklo_ps(hi0, hi1));
        const __m256d v0 = _mm256_castps_pd(_mm256_unpackhi_ps(lo0, lo1));
        const __m256d v1 = _mm256_castps_pd(_mm256_unpackhi_ps(hi0, hi1));
        _mm256_store_ps(
            w[j],
            CatmullRom8(_mm256_castpd_ps(_mm256_unpacklo_pd(u0, u1)), _mm256_castpd_ps(_mm256_unpackhi_pd(u0, u1)),
                        _mm256_castpd_ps(_mm256_unpacklo_pd(v0, v1)), _mm256_castpd_ps(_mm256_unpackhi_pd(v0, v1)), t));
      }
      for (; j < run; ++j) {
        alignas(16) float spare[2][4];
        const __m128 a = _mm_loadu_ps(Taps(modulated0, values, k + j, 0, j, spare[0]));
        const __m128 b = _mm_loadu_ps(Taps(modulated1, values, k + j, 1, j, spare[1]));
        const __m128 t = _mm_cvtpd_ps(_mm_load_pd(values.t[k + j]));
        const __m128 low = _mm_unpacklo_ps(a, b);   // x[i - 1], x[i] of both lanes
        const __m128 high = _mm_unpackhi_ps(a, b);  // x[i + 1], x[i + 2]
        _mm_storel_pi(reinterpret_cast<__m64*>(w[j]),
                      CatmullRomLanes(low, _mm_movehl_ps(low, low), high, _mm_movehl_ps(high, high), t));
      }
      j = 0;
      for (; j + 4 <= run; j += 4) Finish4(k + j, _mm256_load_ps(w[j]));
      for (; j < run; ++j) Finish1(k + j, _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w[j]))));
      k += run;
    }
    const __m128 folded = _mm_or_ps(_mm256_castps256_ps128(guard), _mm256_extractf128_ps(guard, 1));
    return _mm_or_ps(folded, _mm_movehl_ps(folded, folded));
  }
};

// One chunk's feedback pass through CubicFeedbackAVX2.
template <bool Jet, bool DepthRamping>
__attribute__((target("avx2"))) __m128 CubicFeedbackChunkAVX2(MVibratoRing& modulated0, MVibratoRing& modulated1,
                                                              const ChunkValues& values, const float* dry0,
                                                              const float* dry1, float* output0, float* output1,
                                                              int32_t count, double dryGain, double wetGain) {
  CubicFeedbackAVX2<Jet, DepthRamping> pass{modulated0, modulated1, values,  dry0,    dry1,
                                            output0,    output1,    dryGain, wetGain, _mm256_setzero_ps()};
  return pass.Run(count);
}

// Inlined only once its caller lies inside a function for AVX2 processors.
#define MFLANGER_AVX2_CALLED inline __attribute__((target("avx2")))

// The read points of a chunk (values.m, t, whole and, for the cubic reader,
// start) at a fixed sweep width r, as the one-sample pass computes them,
// two samples of both lanes at a time for processors with AVX2; the steps
// can run inside another pass, whose latency they fill.
template <bool Sinc>
struct ReadPointsAVX2 {
  ChunkValues& values;
  const double* lfo0;
  const double* lfo1;
  __m256d width, halfWindow, twiceMargin;
  __m128i lengths, lastIndex, lastStart, longEnough;
  // The write positions at samples k and k + 1 of both lanes.
  __m128i positions;

  MFLANGER_AVX2_CALLED ReadPointsAVX2(ChunkValues& valuesIn, const double* lfo0In, const double* lfo1In, double r,
                                      const MVibratoRing& modulated0, const MVibratoRing& modulated1, int32_t position0,
                                      int32_t position1)
      : values(valuesIn), lfo0(lfo0In), lfo1(lfo1In) {
    width = _mm256_set1_pd(r);
    halfWindow =
        _mm256_setr_pd(modulated0.halfWindow, modulated1.halfWindow, modulated0.halfWindow, modulated1.halfWindow);
    twiceMargin =
        _mm256_setr_pd(modulated0.twiceMargin, modulated1.twiceMargin, modulated0.twiceMargin, modulated1.twiceMargin);
    const int32_t length0 = modulated0.length, length1 = modulated1.length;
    lengths = _mm_setr_epi32(length0, length1, length0, length1);
    lastIndex = _mm_sub_epi32(lengths, _mm_set1_epi32(1));
    lastStart = _mm_sub_epi32(lengths, _mm_set1_epi32(2));
    longEnough = _mm_cmpgt_epi32(lengths, _mm_set1_epi32(3));
    const auto next = [](int32_t position, int32_t length) {
      return position + 1 > length - 1 ? position + 1 - length : position + 1;
    };
    positions = _mm_setr_epi32(position0, position1, next(position0, length0), next(position1, length1));
  }

  // Samples k and k + 1: lane l of sample k + i in 2 i + l.
  MFLANGER_AVX2_CALLED void Two(int32_t k) {
    const __m256d one = _mm256_set1_pd(1.0), minusOne = _mm256_set1_pd(-1.0);
    const __m128i ones = _mm_set1_epi32(1);
    const __m128d a = _mm_loadu_pd(lfo0 + k), b = _mm_loadu_pd(lfo1 + k);
    const __m256d lfo = _mm256_set_m128d(_mm_unpackhi_pd(a, b), _mm_unpacklo_pd(a, b));
    const __m256d clamped = _mm256_min_pd(one, _mm256_max_pd(minusOne, lfo));
    const __m256d m = _mm256_mul_pd(_mm256_sub_pd(clamped, one), width);
    const __m256d q = _mm256_add_pd(_mm256_add_pd(m, halfWindow), twiceMargin);
    const __m128i whole = _mm256_cvttpd_epi32(q);
    _mm256_storeu_pd(values.m[k], m);
    _mm256_storeu_pd(values.t[k], _mm256_sub_pd(q, _mm256_cvtepi32_pd(whole)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values.whole[k]), whole);
    if constexpr (!Sinc) {
      __m128i index = _mm_add_epi32(whole, positions);
      index = _mm_sub_epi32(index, _mm_and_si128(lengths, _mm_cmpgt_epi32(index, lastIndex)));
      const __m128i inside = _mm_and_si128(
          longEnough, _mm_and_si128(_mm_cmpgt_epi32(index, _mm_setzero_si128()), _mm_cmpgt_epi32(lastStart, index)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(values.start[k]),
                       _mm_or_si128(_mm_and_si128(inside, _mm_sub_epi32(index, ones)),
                                    _mm_andnot_si128(inside, _mm_set1_epi32(-1))));
      positions = _mm_add_epi32(positions, _mm_set1_epi32(2));
      positions = _mm_sub_epi32(positions, _mm_and_si128(lengths, _mm_cmpgt_epi32(positions, lastIndex)));
    }
  }

  // The last odd sample k: lanes 0 and 1 of the same steps.
  MFLANGER_AVX2_CALLED void One(int32_t k) {
    const __m128i ones = _mm_set1_epi32(1);
    const __m128d clamped = _mm_min_pd(_mm_set1_pd(1.0), _mm_max_pd(_mm_set1_pd(-1.0), _mm_set_pd(lfo1[k], lfo0[k])));
    const __m128d m = _mm_mul_pd(_mm_sub_pd(clamped, _mm_set1_pd(1.0)), _mm256_castpd256_pd128(width));
    const __m128d q =
        _mm_add_pd(_mm_add_pd(m, _mm256_castpd256_pd128(halfWindow)), _mm256_castpd256_pd128(twiceMargin));
    const __m128i whole = _mm_cvttpd_epi32(q);
    _mm_store_pd(values.m[k], m);
    _mm_store_pd(values.t[k], _mm_sub_pd(q, _mm_cvtepi32_pd(whole)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(values.whole[k]), whole);
    if constexpr (!Sinc) {
      __m128i index = _mm_add_epi32(whole, positions);
      index = _mm_sub_epi32(index, _mm_and_si128(lengths, _mm_cmpgt_epi32(index, lastIndex)));
      const __m128i inside = _mm_and_si128(
          longEnough, _mm_and_si128(_mm_cmpgt_epi32(index, _mm_setzero_si128()), _mm_cmpgt_epi32(lastStart, index)));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(values.start[k]),
                       _mm_or_si128(_mm_and_si128(inside, _mm_sub_epi32(index, ones)),
                                    _mm_andnot_si128(inside, _mm_set1_epi32(-1))));
    }
  }

  // The chunk's count samples in a pass of their own.
  MFLANGER_AVX2_CALLED void Run(int32_t count) {
    int32_t k = 0;
    for (; k + 2 <= count; k += 2) Two(k);
    if (k < count) One(k);
  }
};

#undef MFLANGER_AVX2
#undef MFLANGER_AVX2_CALLED

// --- The cubic reader at a fixed sweep width, for processors with AVX2 ---
//
// The same steps as LaneLoopBody with its values laid out channel by
// channel, so that four samples of one channel sit side by side: the read
// points, the feedback and the mix take them with plain loads and stores,
// and runs of reads whose first taps follow each other load their taps
// directly. The low-pass of sample k and the high-pass of sample k - 1 share
// one register (lanes 0, 1 the low-pass of both channels, 2, 3 the
// high-pass), each lane with its own taps, so that both filters of both
// channels take one set of operations per sample; a chunk's first step
// leaves the high-pass alone and one more step at its end runs only the
// high-pass.

#define MFLANGER_AVX2 [[gnu::always_inline]] inline __attribute__((target("avx2")))

struct CubicChunk {
  alignas(32) double m[2][kChunk];       // read offsets, for reads the fast path cannot take
  alignas(32) float t[2][kChunk];        // read fractions
  alignas(32) int32_t whole[2][kChunk];  // INT32_MIN: the general path
  // The input chain's value fed into the line, from index 4 on (3 takes a
  // chunk's first, discarded high-pass step).
  alignas(32) float fedRows[2][kChunk + 8];
  alignas(32) float preDelayed[2][kChunk];
  alignas(32) float dry[2][kChunk];
  alignas(32) double feedback[kChunk];  // the ramps at each sample
  alignas(32) double dryGain[kChunk];
  alignas(32) double wetGain[kChunk];
  alignas(32) double filteredRows[2][kChunk + 8];  // the input chain before the saturation, as fedRows
  alignas(32) double jet[kChunk];                  // while the jet ramps
  alignas(32) double jetPosition[2][kChunk];  // the jet oscillator's phases, or while a jet ramp moves its positions
  alignas(32) double wetMix[2][kChunk];       // the wet gain with the jet's factor, (g j + 1) w
  alignas(32) double quotients[kChunk];       // the saturation's, one channel at a time
  alignas(32) int32_t jetIndex[2][kChunk];    // the shape table's indices and fractions at jetPosition
  alignas(32) float jetFraction[2][kChunk];
  float* Fed(int32_t c) { return fedRows[c] + 4; }
  const float* Fed(int32_t c) const { return fedRows[c] + 4; }
  double* Filtered(int32_t c) { return filteredRows[c] + 4; }
  const double* Filtered(int32_t c) const { return filteredRows[c] + 4; }
};

// Both channels' low-pass (lanes 0, 1) and high-pass (lanes 2, 3):
// MFlangerBiquad::Run in every lane.
struct SkewedBiquads {
  __m256d b0, b1, b2, minusA1, minusA2;

  MFLANGER_AVX2 SkewedBiquads(const MFlangerBiquad& low, const MFlangerBiquad& high)
      : b0(_mm256_setr_pd(low.b0, low.b0, high.b0, high.b0)),
        b1(_mm256_setr_pd(low.b1, low.b1, high.b1, high.b1)),
        b2(_mm256_setr_pd(low.b2, low.b2, high.b2, high.b2)),
        minusA1(_mm256_setr_pd(low.minusA1, low.minusA1, high.minusA1, high.minusA1)),
        minusA2(_mm256_setr_pd(low.minusA2, low.minusA2, high.minusA2, high.minusA2)) {}
  MFLANGER_AVX2 __m256d Run(__m256d x, __m256d& z1, __m256d& z2) const {
    const __m256d y = _mm256_add_pd(_mm256_mul_pd(b0, x), z1);
    z1 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(b1, x), _mm256_mul_pd(minusA1, y)), z2);
    z2 = _mm256_add_pd(_mm256_mul_pd(b2, x), _mm256_mul_pd(minusA2, y));
    return y;
  }
};

// One channel's read points four samples at a time (values.m, t, whole),
// the steps of ReadPointsAVX2.
struct CubicReadPoints {
  __m256d width, halfWindow, twiceMargin;

  MFLANGER_AVX2 CubicReadPoints(double r, const MVibratoRing& ring)
      : width(_mm256_set1_pd(r)),
        halfWindow(_mm256_set1_pd(ring.halfWindow)),
        twiceMargin(_mm256_set1_pd(ring.twiceMargin)) {}

  MFLANGER_AVX2 void Four(const double* lfo, double* m, float* t, int32_t* whole) const {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d clamped = _mm256_min_pd(one, _mm256_max_pd(_mm256_set1_pd(-1.0), _mm256_loadu_pd(lfo)));
    const __m256d offset = _mm256_mul_pd(_mm256_sub_pd(clamped, one), width);
    const __m256d q = _mm256_add_pd(_mm256_add_pd(offset, halfWindow), twiceMargin);
    const __m128i w = _mm256_cvttpd_epi32(q);
    _mm256_storeu_pd(m, offset);
    _mm_storeu_ps(t, _mm256_cvtpd_ps(_mm256_sub_pd(q, _mm256_cvtepi32_pd(w))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(whole), w);
  }

  // One sample: lane 0 of the same steps.
  MFLANGER_AVX2 void One(const double* lfo, double* m, float* t, int32_t* whole) const {
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d clamped = _mm_min_pd(one, _mm_max_pd(_mm_set1_pd(-1.0), _mm_load_sd(lfo)));
    const __m128d offset = _mm_mul_pd(_mm_sub_pd(clamped, one), _mm256_castpd256_pd128(width));
    const __m128d q =
        _mm_add_pd(_mm_add_pd(offset, _mm256_castpd256_pd128(halfWindow)), _mm256_castpd256_pd128(twiceMargin));
    const __m128i w = _mm_cvttpd_epi32(q);
    _mm_store_sd(m, offset);
    _mm_store_ss(t, _mm_cvtpd_ps(_mm_sub_pd(q, _mm_cvtepi32_pd(w))));
    *whole = _mm_cvtsi128_si32(w);
  }
};

// FlangerSaturate for four values of the flanger's curve (Pade, knee +0,
// asymmetry 1). Two of MWaveShaper::Process's steps are cut short where no
// bit of the result changes: the magnitude just clears the sign bit (so -0
// reads as +0), and the knee of +0 is not added (which only turns a curve
// of -0 into +0). Each can only flip the sign of a shaped zero s, and s is
// only ever added to (s - f)^2, which is +0 or more.
struct PlainSaturation4 {
  __m256d normalisation, inputScale, outputScale, mix, complement;

  MFLANGER_AVX2 explicit PlainSaturation4(const SaturatorLanes& s)
      : normalisation(_mm256_set1_pd(s.shaper.normalisation)),
        inputScale(_mm256_set1_pd(s.shaper.inputScale)),
        outputScale(_mm256_set1_pd(s.shaper.outputScale)),
        mix(_mm256_set1_pd(s.mixValue)),
        complement(_mm256_set1_pd(s.complementValue)) {}
  // The curve's quotient for |f| < 1.
  MFLANGER_AVX2 __m256d Quotient(__m256d f) const {
    const __m256d u = _mm256_mul_pd(inputScale, _mm256_andnot_pd(_mm256_set1_pd(-0.0), f));
    const __m256d numerator =
        _mm256_mul_pd(_mm256_mul_pd(outputScale, u), _mm256_add_pd(_mm256_mul_pd(u, u), _mm256_set1_pd(27.0)));
    const __m256d denominator =
        _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(9.0), u), u), _mm256_set1_pd(27.0));
    return _mm256_div_pd(numerator, denominator);
  }
  // The value fed, from f and its Quotient.
  MFLANGER_AVX2 __m256d Finish(__m256d f, __m256d quotient) const {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d negative = _mm256_andnot_pd(_mm256_cmp_pd(f, _mm256_setzero_pd(), _CMP_GE_OQ), sign);
    const __m256d positive = Select4(_mm256_cmp_pd(_mm256_andnot_pd(sign, f), _mm256_set1_pd(1.0), _CMP_LT_OQ),
                                     _mm256_mul_pd(quotient, normalisation), _mm256_set1_pd(1.0));
    const __m256d shaped = _mm256_xor_pd(positive, negative);
    const __m256d difference = _mm256_sub_pd(shaped, f);
    return _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(shaped, _mm256_mul_pd(difference, difference)), mix),
                         _mm256_mul_pd(f, complement));
  }
};

// The input chain's values of a chunk saturated, both channels, into the
// values the lines are fed: a pass of its own, whose quotients overlap
// rather than wait beside the feedback's serial steps.
MFLANGER_AVX2 void SaturateChunk(const SaturatorLanes& saturate, const PlainSaturation4& plain, bool plainSaturation,
                                 CubicChunk& values, int32_t count) {
  const int32_t whole = count & ~3;
  if (plainSaturation) {
    const PlainSaturation4 curve = plain;
    for (int32_t c = 0; c < 2; ++c) {
      const double* const f = values.Filtered(c);
      float* const v = values.Fed(c);
      // The quotients in a pass of their own: the rest of the curve, waiting
      // on the division, would otherwise hold back the next quotients.
      for (int32_t k = 0; k < whole; k += 4)
        _mm256_store_pd(values.quotients + k, curve.Quotient(_mm256_load_pd(f + k)));
      for (int32_t k = 0; k < whole; k += 4)
        _mm_store_ps(v + k, _mm256_cvtpd_ps(curve.Finish(_mm256_load_pd(f + k), _mm256_load_pd(values.quotients + k))));
    }
  } else {
    for (int32_t c = 0; c < 2; ++c) saturate.Block(values.Filtered(c), values.Fed(c), whole);
  }
  for (int32_t k = whole; k < count; ++k) {
    const __m128 v = _mm_cvtpd_ps(saturate.Run(_mm_set_pd(values.Filtered(1)[k], values.Filtered(0)[k])));
    values.Fed(0)[k] = Low(v);
    values.Fed(1)[k] = High(v);
  }
}

// The jet's factors of the wet gain for a chunk, (g j + 1) w with g the jet
// gain at the jet oscillator's phase: the phases and ramps advanced sample by
// sample as the one-channel loop advances them, then the gains four at a
// time. Channel 0's row serves both channels when they run at one phase.
struct CubicJetMix {
  const MFlangerBlock& block;
  const float* table;  // the shape's
  bool shared;
  __m128d psi;  // both channels' oscillator phases
  double readJet, jetPhase;
  // Neither ramp moves: the jet and its phase stay (a -0 that the sums would
  // turn into +0 gives the same gains and mix), and the phases alone are
  // recorded, their positions formed four at a time.
  bool steady;

  // The steady oscillator's phases at samples k .. k + n - 1, recorded
  // beside the filters' longer serial steps, which hide the phases' own.
  MFLANGER_AVX2 void Phases(CubicChunk& values, int32_t k, int32_t n) {
    if (!steady) return;
    const __m128d increment = _mm_set1_pd(block.increment);
    if (shared) {
#pragma GCC unroll 4
      for (int32_t i = k; i < k + n; ++i) {
        psi = _mm_add_pd(psi, increment);
        _mm_storel_pd(values.jetPosition[0] + i, psi);
      }
      return;
    }
#pragma GCC unroll 4
    for (int32_t i = k; i < k + n; ++i) {
      psi = _mm_add_pd(psi, increment);
      _mm_storel_pd(values.jetPosition[0] + i, psi);
      _mm_storeh_pd(values.jetPosition[1] + i, psi);
    }
  }

  // The factors of samples 0 .. whole - 1 in the first Rows rows, from their
  // recorded phases (Steady) or positions, in three passes (the table's
  // indices, its values, the factors): each is a short chain of steps, so
  // that many samples' chains overlap. False, with no factor formed, where a
  // position needs Interpolate's clamping.
  template <bool Steady, int32_t Rows, bool DepthRamping>
  MFLANGER_AVX2 bool Passes(CubicChunk& values, int32_t whole, double wetGain) const {
    __m256d outside = _mm256_setzero_pd();
    for (int32_t c = 0; c < Rows; ++c)
      for (int32_t k = 0; k < whole; k += 4) {
        const __m256d row = _mm256_load_pd(values.jetPosition[c] + k);
        const __m256d at = Steady ? _mm256_mul_pd(_mm256_add_pd(row, _mm256_set1_pd(jetPhase)),
                                                  _mm256_set1_pd(block.shape.lookupScale))
                                  : row;
        outside = _mm256_or_pd(outside, ShapeOutside4(at));
        _mm_store_ps(values.jetFraction[c] + k, ShapeIndices4(at, values.jetIndex[c] + k));
      }
    if (_mm256_movemask_pd(outside) != 0) return false;
    for (int32_t c = 0; c < Rows; ++c)
      for (int32_t k = 0; k < whole; k += 4)
        _mm256_store_pd(values.wetMix[c] + k,
                        ShapeLookup4(table, values.jetIndex[c] + k, _mm_load_ps(values.jetFraction[c] + k)));
    const __m256d one = _mm256_set1_pd(1.0);
    for (int32_t k = 0; k < whole; k += 4) {
      const __m256d jets = Steady ? _mm256_set1_pd(readJet) : _mm256_load_pd(values.jet + k);
      // FlangerJetGain's 1 for a jet of 0 or more.
      const __m256d offsets = _mm256_and_pd(_mm256_cmp_pd(jets, _mm256_setzero_pd(), _CMP_GE_OQ), one);
      const __m256d wet = DepthRamping ? _mm256_load_pd(values.wetGain + k) : _mm256_set1_pd(wetGain);
      for (int32_t c = 0; c < Rows; ++c) {
        const __m256d gains = JetGains4(_mm256_load_pd(values.wetMix[c] + k), offsets);
        _mm256_store_pd(values.wetMix[c] + k, _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(gains, jets), one), wet));
      }
    }
    return true;
  }

  template <bool DepthRamping>
  MFLANGER_AVX2 void Run(CubicChunk& values, int32_t count, double wetGain) {
    const int32_t rows = shared ? 1 : 2;
    if (!steady) {
      const __m128d increment = _mm_set1_pd(block.increment), scale = _mm_set1_pd(block.shape.lookupScale);
      for (int32_t k = 0; k < count; ++k) {
        values.jet[k] = readJet;
        psi = _mm_add_pd(psi, increment);
        const __m128d at = _mm_mul_pd(_mm_add_pd(psi, _mm_set1_pd(jetPhase)), scale);
        _mm_storel_pd(values.jetPosition[0] + k, at);
        _mm_storeh_pd(values.jetPosition[1] + k, at);
        readJet += block.jet.step;
        jetPhase += block.jetPhase.step;
      }
    }
    const auto passes = [&](auto steadyRamps, auto rowCount) __attribute__((always_inline, target("avx2"))) {
      return Passes<decltype(steadyRamps)::value, decltype(rowCount)::value, DepthRamping>(values, count & ~3, wetGain);
    };
    using One = std::integral_constant<int32_t, 1>;
    using Two = std::integral_constant<int32_t, 2>;
    const bool formed = steady && shared ? passes(std::true_type{}, One{})
                        : steady         ? passes(std::true_type{}, Two{})
                        : shared         ? passes(std::false_type{}, One{})
                                         : passes(std::false_type{}, Two{});
    // The rest one sample at a time: the last few, or all where a position
    // is out of the passes' range.
    const int32_t whole = formed ? count & ~3 : 0;
    for (int32_t c = 0; c < rows; ++c)
      for (int32_t k = whole; k < count; ++k) {
        const double jet = steady ? readJet : values.jet[k];
        const double at =
            steady ? (values.jetPosition[c][k] + jetPhase) * block.shape.lookupScale : values.jetPosition[c][k];
        const double wet = DepthRamping ? values.wetGain[k] : wetGain;
        values.wetMix[c][k] = (FlangerJetGain(MShapeTableView::Interpolate(table, at), jet) * jet + 1.0) * wet;
      }
  }
};

// The feedback pass of one chunk, four samples of both channels at a time
// where their reads lie clear of the group's writes, else sample by sample.
// The lines' state lives in locals, so that stores into the lines and the
// outputs never make the compiler reload it.
template <bool Jet, bool DepthRamping>
struct CubicFeedbackByChannel {
  MVibratoRing* modulated;  // both channels
  const CubicChunk& values;
  const float* dry[2];
  float* output[2];
  bool jetShared;  // both channels at one jet phase: channel 0's wet factors serve both
  double dryGain, wetGain;
  __m128 guard[2];

  MFLANGER_AVX2 void Run(int32_t count) {
    float* const data0 = modulated[0].data;
    float* const data1 = modulated[1].data;
    const int32_t length0 = modulated[0].length, length1 = modulated[1].length;
    int32_t position0 = modulated[0].position, position1 = modulated[1].position;
    __m128 guard0 = guard[0], guard1 = guard[1];
    const float* const dry0 = dry[0];
    const float* const dry1 = dry[1];
    float* const output0 = output[0];
    float* const output1 = output[1];
    const double* const wetMix0 = values.wetMix[0];
    const double* const wetMix1 = values.wetMix[jetShared ? 0 : 1];
    // Lanes 0 .. 3 channel 0 at samples k .. k + 3, lanes 4 .. 7 channel 1.
    const __m256i lengths = _mm256_setr_m128i(_mm_set1_epi32(length0), _mm_set1_epi32(length1));
    const __m256i lastIndex = _mm256_sub_epi32(lengths, _mm256_set1_epi32(1));
    const __m256i lastStart = _mm256_sub_epi32(lengths, _mm256_set1_epi32(2));
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3);
    // The write positions at samples k .. k + 3 (the lines hold 8 samples or more).
    const auto wrap = [&](__m256i p) __attribute__((always_inline, target("avx2"))) {
      return _mm256_sub_epi32(p, _mm256_and_si256(lengths, _mm256_cmpgt_epi32(p, lastIndex)));
    };
    __m256i positions =
        wrap(_mm256_add_epi32(_mm256_setr_m128i(_mm_set1_epi32(position0), _mm_set1_epi32(position1)), steps));
    const auto write1 = [](float* data, int32_t& position, int32_t length, float x) {
      data[position] = x;
      if (++position >= length) position = 0;
    };
    // The mix of one channel's four samples from its reads.
    const auto mix4 = [&](int32_t k, __m256d wide, const float* dryIn, __m256d dryGains, __m256d wetGains)
        __attribute__((always_inline, target("avx2"))) {
      const __m256d dryPart = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(dryIn + k)), dryGains);
      return _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(wetGains, wide), dryPart));
    };
    // One channel's sample k from its read w, the one-sample loop's steps.
    const auto finish1 = [&](int32_t k, int32_t c, float w, float fedInput, float* data, int32_t& position,
                             int32_t length, __m128& g) __attribute__((always_inline, target("avx2"))) {
      const double wide = w;
      const float fed = static_cast<float>(wide * values.feedback[k]) + fedInput;
      g = _mm_or_ps(g, _mm_set_ss(fed - fed));
      write1(data, position, length, fed);
      const double dryNow = DepthRamping ? values.dryGain[k] : dryGain;
      const double wetNow = Jet ? (c == 0 ? wetMix0 : wetMix1)[k] : DepthRamping ? values.wetGain[k] : wetGain;
      const double dryPart = static_cast<double>((c == 0 ? dry0 : dry1)[k]) * dryNow;
      const float out = static_cast<float>(wetNow * wide + dryPart);
      g = _mm_or_ps(g, _mm_set_ss(out - out));
      (c == 0 ? output0 : output1)[k] = out;
    };
    // Sample k alone, after every earlier write.
    const auto single = [&](int32_t k) __attribute__((always_inline, target("avx2"))) {
      float w[2];
      const MDelayRing ring0{data0, length0, position0}, ring1{data1, length1, position1};
      const int32_t whole0 = values.whole[0][k], whole1 = values.whole[1][k];
      if (whole0 == INT32_MIN || whole1 == INT32_MIN) {
        MVibratoRing line0 = modulated[0], line1 = modulated[1];
        line0.position = position0;
        line1.position = position1;
        w[0] = vibrato_detail::ReadAt<false>(line0, values.m[0][k]);
        w[1] = vibrato_detail::ReadAt<false>(line1, values.m[1][k]);
      } else {
        const __m128 a = CubicTaps(ring0, static_cast<int64_t>(whole0) + position0);
        const __m128 b = CubicTaps(ring1, static_cast<int64_t>(whole1) + position1);
        const __m128 low = _mm_unpacklo_ps(a, b);   // x[i - 1], x[i] of both channels
        const __m128 high = _mm_unpackhi_ps(a, b);  // x[i + 1], x[i + 2]
        const __m128 v = CatmullRomLanes(low, _mm_movehl_ps(low, low), high, _mm_movehl_ps(high, high),
                                         Floats(values.t[0][k], values.t[1][k]));
        w[0] = Low(v);
        w[1] = High(v);
      }
      finish1(k, 0, w[0], values.Fed(0)[k], data0, position0, length0, guard0);
      finish1(k, 1, w[1], values.Fed(1)[k], data1, position1, length1, guard1);
      positions = wrap(_mm256_add_epi32(positions, _mm256_set1_epi32(1)));
    };

    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
      const __m256i whole = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(values.whole[1] + k),
                                                reinterpret_cast<const __m128i*>(values.whole[0] + k));
      // Sample k + i's taps lie clear of the i writes before it in the
      // group: 1 <= whole and whole < L - 2 - i.
      const __m256i room =
          _mm256_and_si256(_mm256_cmpgt_epi32(whole, _mm256_setzero_si256()), _mm256_sub_epi32(lastStart, whole));
      if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(room, steps))) != 0xFF) {
        for (int32_t i = 0; i < 4; ++i) single(k + i);
        continue;
      }
      // vibrato_detail::CubicRing's index and its test for four taps within the ring.
      const __m256i index = wrap(_mm256_add_epi32(whole, positions));
      const __m256i inside =
          _mm256_and_si256(_mm256_cmpgt_epi32(index, _mm256_setzero_si256()), _mm256_cmpgt_epi32(lastStart, index));
      const __m256i first = _mm256_permutevar8x32_epi32(index, _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4));
      __m256 xm1, x0, x1, x2;
      if (_mm256_movemask_ps(_mm256_castsi256_ps(inside)) == 0xFF &&
          _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(index, _mm256_add_epi32(first, steps)))) == 0xFF) {
        // Each sample's taps one on from the last sample's: the taps in order.
        const float* a = data0 + (_mm256_cvtsi256_si32(index) - 1);
        const float* b = data1 + (_mm256_extract_epi32(index, 4) - 1);
        xm1 = _mm256_loadu2_m128(b, a);
        x0 = _mm256_loadu2_m128(b + 1, a + 1);
        x1 = _mm256_loadu2_m128(b + 2, a + 2);
        x2 = _mm256_loadu2_m128(b + 3, a + 3);
      } else {
        // Sample i's taps in row i, both channels, then turned into columns.
        alignas(32) int32_t at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
        const MDelayRing ring0{data0, length0, position0}, ring1{data1, length1, position1};
        __m256 rows[4];
        for (int32_t i = 0; i < 4; ++i) {
          const __m128 a = at[i] >= 1 && at[i] + 2 < length0
                               ? _mm_loadu_ps(data0 + (at[i] - 1))
                               : CubicTaps(ring0, static_cast<int64_t>(values.whole[0][k + i]) +
                                                      PositionAhead(position0, length0, i));
          const __m128 b = at[4 + i] >= 1 && at[4 + i] + 2 < length1
                               ? _mm_loadu_ps(data1 + (at[4 + i] - 1))
                               : CubicTaps(ring1, static_cast<int64_t>(values.whole[1][k + i]) +
                                                      PositionAhead(position1, length1, i));
          rows[i] = _mm256_set_m128(b, a);
        }
        const __m256 low01 = _mm256_unpacklo_ps(rows[0], rows[1]), low23 = _mm256_unpacklo_ps(rows[2], rows[3]);
        const __m256 high01 = _mm256_unpackhi_ps(rows[0], rows[1]), high23 = _mm256_unpackhi_ps(rows[2], rows[3]);
        xm1 = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(low01), _mm256_castps_pd(low23)));
        x0 = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(low01), _mm256_castps_pd(low23)));
        x1 = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(high01), _mm256_castps_pd(high23)));
        x2 = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(high01), _mm256_castps_pd(high23)));
      }
      const __m256 w = CatmullRom8(xm1, x0, x1, x2, _mm256_loadu2_m128(values.t[1] + k, values.t[0] + k));
      // The writes and the mix, with the operations of the one-sample steps.
      const __m256d feedback = _mm256_loadu_pd(values.feedback + k);
      const __m256d dryGains = DepthRamping ? _mm256_loadu_pd(values.dryGain + k) : _mm256_set1_pd(dryGain);
      const __m256d wetGains0 = Jet            ? _mm256_loadu_pd(wetMix0 + k)
                                : DepthRamping ? _mm256_loadu_pd(values.wetGain + k)
                                               : _mm256_set1_pd(wetGain);
      const __m256d wetGains1 = Jet ? _mm256_loadu_pd(wetMix1 + k) : wetGains0;
      const __m256d wide0 = _mm256_cvtps_pd(_mm256_castps256_ps128(w));
      const __m256d wide1 = _mm256_cvtps_pd(_mm256_extractf128_ps(w, 1));
      const __m128 fed0 = _mm_add_ps(_mm256_cvtpd_ps(_mm256_mul_pd(wide0, feedback)), _mm_loadu_ps(values.Fed(0) + k));
      const __m128 fed1 = _mm_add_ps(_mm256_cvtpd_ps(_mm256_mul_pd(wide1, feedback)), _mm_loadu_ps(values.Fed(1) + k));
      guard0 = _mm_or_ps(guard0, _mm_sub_ps(fed0, fed0));
      guard1 = _mm_or_ps(guard1, _mm_sub_ps(fed1, fed1));
      WriteFour(data0, position0, length0, fed0);
      WriteFour(data1, position1, length1, fed1);
      // Each channel's dry input is read before its output is written: they may be one.
      const __m128 out0 = mix4(k, wide0, dry0, dryGains, wetGains0);
      guard0 = _mm_or_ps(guard0, _mm_sub_ps(out0, out0));
      _mm_storeu_ps(output0 + k, out0);
      const __m128 out1 = mix4(k, wide1, dry1, dryGains, wetGains1);
      guard1 = _mm_or_ps(guard1, _mm_sub_ps(out1, out1));
      _mm_storeu_ps(output1 + k, out1);
      positions = wrap(_mm256_add_epi32(positions, _mm256_set1_epi32(4)));
    }
    for (; k < count; ++k) single(k);

    modulated[0].position = position0;
    modulated[1].position = position1;
    guard[0] = guard0;
    guard[1] = guard1;
  }
};

#undef MFLANGER_AVX2

template <bool Sinc, bool Dry, bool Saturating, bool Gliding, bool DepthRamping, bool Jet, bool Avx2>
[[gnu::always_inline]] inline uint32_t LaneLoopBody(const MFlangerBlock& block, MFlangerChannel* const* channels,
                                                    const double* const* lfo, const double* jetPhaseStart,
                                                    double& rangeRef, double& rangeStepRef, const float* const* input,
                                                    float* const* output, int32_t n) {
  MVibratoRing modulated0 = channels[0]->modulated, modulated1 = channels[1]->modulated;
  MDelayRing preDelay0 = channels[0]->preDelay, preDelay1 = channels[1]->preDelay;
  MDelayRing dry0 = channels[0]->dry, dry1 = channels[1]->dry;
  __m128d lz1 = _mm_set_pd(channels[1]->lowPassZ1, channels[0]->lowPassZ1);
  __m128d lz2 = _mm_set_pd(channels[1]->lowPassZ2, channels[0]->lowPassZ2);
  __m128d hz1 = _mm_set_pd(channels[1]->highPassZ1, channels[0]->highPassZ1);
  __m128d hz2 = _mm_set_pd(channels[1]->highPassZ2, channels[0]->highPassZ2);
  const BiquadLanes lowPass(block.lowPass);
  const BiquadLanes highPass(block.highPass);
  const double target = block.targetRange;
  const double increment = block.increment;
  const MShapeTableView shape = block.shape;
  const MWaveShaper* saturator = block.saturator;
  const double mix = block.saturation, complement = block.saturationComplement, asymmetry = block.asymmetry;
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d minusOne = _mm_set1_pd(-1.0);
  const __m128 tiny = _mm_set1_ps(1e-15f);
  const __m128d halfWindow = _mm_set_pd(modulated1.halfWindow, modulated0.halfWindow);
  const __m128d twiceMargin = _mm_set_pd(modulated1.twiceMargin, modulated0.twiceMargin);
  const __m128i ones = _mm_set1_epi32(1);
  const __m128i lengths = _mm_setr_epi32(modulated0.length, modulated1.length, 0, 0);
  const __m128i lastIndex = _mm_sub_epi32(lengths, ones);
  const __m128i lastStart = _mm_sub_epi32(lengths, _mm_set1_epi32(2));
  const __m128i longEnough = _mm_cmpgt_epi32(lengths, _mm_set1_epi32(3));
  // True when the reads of the sample j after the current one, at whole
  // parts `whole`, lie clear of the j writes in between: taps from `before`
  // samples before to `after` samples after ring index whole + position,
  // newest L - whole - after samples back and oldest within the ring.
  const auto AheadOfWrites = [&](const int32_t* whole, int32_t before, int32_t after, int32_t j) {
    return whole[0] >= before && whole[0] < modulated0.length - after - j && whole[1] >= before &&
           whole[1] < modulated1.length - after - j;
  };
  (void)lastStart;
  (void)longEnough;

  // Read points and jet: the sweep width, the oscillator phase and the jet
  // ramps as the one-channel loop advances them.
  double r = rangeRef;
  double dr = rangeStepRef;
  __m128d psi = _mm_set_pd(jetPhaseStart[1], jetPhaseStart[0]);
  // Both lanes' jet phases run the same course from the same start.
  const bool jetShared = std::memcmp(&jetPhaseStart[0], &jetPhaseStart[1], sizeof(double)) == 0;
  (void)jetShared;
  double readJet = block.jet.start;
  double jetPhase = block.jetPhase.start;
  double readFeedback = block.feedback.start;
  double readDepth = block.depth.start;
  // Fixed while the depth does not ramp.
  const double dryGain = FlangerDryGain(block.depth.start);
  const double wetGain = FlangerWetGain(block.depth.start);
  // Lanes stay all-zero bits while every written value is finite.
  __m128 guard = _mm_setzero_ps();
  // The inputs' guards, one lane's samples in all four of a register.
  __m128 guard0 = _mm_setzero_ps(), guard1 = _mm_setzero_ps();

  const SaturatorLanes saturate(saturator, mix, complement, asymmetry);
  (void)saturate;
  ChunkValues values;
  for (int32_t first = 0; first < n; first += kChunk) {
    const int32_t count = n - first < kChunk ? n - first : kChunk;
    const double* lfo0 = lfo[0] + first;
    const double* lfo1 = lfo[1] + first;
    const float* input0 = input[0] + first;
    const float* input1 = input[1] + first;
    float* output0 = output[0] + first;
    float* output1 = output[1] + first;

    // The lines before the filters. Guards by lane: lane 0 in guard0, lane 1 in guard1.
    guard0 = GuardBlock(guard0, input0, count);
    guard1 = GuardBlock(guard1, input1, count);
    DelayBlock(preDelay0, input0, values.preDelayed[0], count);
    DelayBlock(preDelay1, input1, values.preDelayed[1], count);
    const float* dryInput0 = input0;
    const float* dryInput1 = input1;
    if constexpr (Dry) {
      DelayBlock(dry0, input0, values.dry[0], count);
      DelayBlock(dry1, input1, values.dry[1], count);
      dryInput0 = values.dry[0];
      dryInput1 = values.dry[1];
    }

    // The write positions of the lanes at the chunk's samples.
    __m128i positions = _mm_setr_epi32(modulated0.position, modulated1.position, 0, 0);
    (void)positions;
    // At a fixed sweep width the read points go first, several samples at once.
    constexpr bool pointsFirst = Avx2 && !Gliding;
    // One sample's ramps and input chain.
    const auto chain = [&](int32_t k) __attribute__((always_inline)) {
      if constexpr (!pointsFirst) {
        // ClampBlock's clamp: below -1 becomes -1, then above 1 becomes 1 (NaN stays).
        const __m128d clamped = _mm_min_pd(one, _mm_max_pd(minusOne, _mm_set_pd(lfo1[k], lfo0[k])));
        const __m128d m = _mm_mul_pd(_mm_sub_pd(clamped, one), _mm_set1_pd(r));
        if constexpr (Gliding) {
          r = r + dr;
          if ((dr > 0.0 && r >= target) || (dr <= 0.0 && r < target)) {
            r = target;
            dr = 0.0;
          }
        }
        // vibrato_detail::ReadAt's position and fraction; a truncation that
        // does not fit 32 bits gives INT32_MIN, which sends the read to the
        // general path.
        const __m128d q = _mm_add_pd(_mm_add_pd(m, halfWindow), twiceMargin);
        const __m128i whole = _mm_cvttpd_epi32(q);
        _mm_store_pd(values.m[k], m);
        _mm_store_pd(values.t[k], _mm_sub_pd(q, _mm_cvtepi32_pd(whole)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(values.whole[k]), whole);
        if constexpr (!Sinc) {
          // vibrato_detail::CubicRing's reduction and its test for four taps
          // within the ring (1 <= i <= L - 3); anything else takes the general
          // path with the index unreduced.
          __m128i index = _mm_add_epi32(whole, positions);
          index = _mm_sub_epi32(index, _mm_and_si128(lengths, _mm_cmpgt_epi32(index, lastIndex)));
          const __m128i inside = _mm_and_si128(longEnough, _mm_and_si128(_mm_cmpgt_epi32(index, _mm_setzero_si128()),
                                                                         _mm_cmpgt_epi32(lastStart, index)));
          const __m128i first = _mm_or_si128(_mm_and_si128(inside, _mm_sub_epi32(index, ones)),
                                             _mm_andnot_si128(inside, _mm_set1_epi32(-1)));
          _mm_storel_epi64(reinterpret_cast<__m128i*>(values.start[k]), first);
          positions = _mm_add_epi32(positions, ones);
          positions = _mm_sub_epi32(positions, _mm_and_si128(lengths, _mm_cmpgt_epi32(positions, lastIndex)));
        }
      }
      RecordRamps<DepthRamping>(block, values, k, readFeedback, readDepth);
      if constexpr (Jet) {
        values.jet[k] = readJet;
        psi = _mm_add_pd(psi, _mm_set1_pd(increment));
        // The table position now, the jet gain in a pass of its own below.
        _mm_store_pd(values.jetGain[k],
                     _mm_mul_pd(_mm_add_pd(psi, _mm_set1_pd(jetPhase)), _mm_set1_pd(shape.lookupScale)));
        if constexpr (!Avx2) values.jetOffset[k] = readJet >= 0.0 ? 1.0 : 0.0;
        readJet += block.jet.step;
        jetPhase += block.jetPhase.step;
      }
      // The input chain, whose serial filter sums overlap the rest.
      const __m128 p = Floats(values.preDelayed[0][k], values.preDelayed[1][k]);
      const __m128d u = _mm_cvtps_pd(_mm_add_ps(p, tiny));
      __m128d a = lowPass.Run(u, lz1, lz2);
      if constexpr (Saturating) a = _mm_add_pd(a, _mm_set1_pd(kHighPassOffset));
      const __m128d f = highPass.Run(a, hz1, hz2);
      if constexpr (Saturating)
        _mm_store_pd(values.filtered[k], f);
      else
        _mm_storel_pi(reinterpret_cast<__m64*>(values.fed[k]), _mm_cvtpd_ps(f));
    };
    if constexpr (pointsFirst) {
      // The read points two samples at a time within the input chain's pass,
      // in the shadow of its serial filter sums.
      ReadPointsAVX2<Sinc> points(values, lfo0, lfo1, r, modulated0, modulated1, modulated0.position,
                                  modulated1.position);
      int32_t k = 0;
      for (; k + 2 <= count; k += 2) {
        points.Two(k);
        chain(k);
        chain(k + 1);
      }
      if (k < count) {
        points.One(k);
        chain(k);
      }
    } else {
      for (int32_t k = 0; k < count; ++k) chain(k);
    }

    if constexpr (Jet) {
      if constexpr (Avx2) {
        JetOffsetsAVX2(values.jet, values.jetOffset, count);
        if (jetShared)
          JetGainsSharedAVX2(shape.table, values.jetGain[0], values.jetOffset, count);
        else
          JetGainsAVX2(shape.table, values.jetGain[0], values.jetOffset, count);
      } else
        JetGains(shape.table, values.jetGain[0], values.jetOffset, count);
    }
    // The saturation apart from the filters' serial sums, several samples at once.
    if constexpr (Saturating) {
      if constexpr (Avx2)
        SaturateBlockAVX2(saturate, values.filtered[0], values.fed[0], 2 * count, values.saturationScratch[0][0]);
      else
        saturate.Block(values.filtered[0], values.fed[0], 2 * count);
    }

    const auto finish = [&](int32_t k, __m128 w) __attribute__((always_inline)) {
      const __m128 fedInput = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values.fed[k])));
      const __m128d wide = _mm_cvtps_pd(w);
      const __m128 fed = _mm_add_ps(_mm_cvtpd_ps(_mm_mul_pd(wide, _mm_set1_pd(values.feedback[k]))), fedInput);
      guard = _mm_or_ps(guard, _mm_sub_ps(fed, fed));
      modulated0.Write(Low(fed));
      modulated1.Write(High(fed));
      double dryGainNow = dryGain, wetGainNow = wetGain;
      if constexpr (DepthRamping) {
        dryGainNow = values.dryGain[k];
        wetGainNow = values.wetGain[k];
      }
      // Read before output[k] is written: the output may be the input.
      const __m128 d = Floats(dryInput0[k], dryInput1[k]);
      const __m128d dryPart = _mm_mul_pd(_mm_cvtps_pd(d), _mm_set1_pd(dryGainNow));
      __m128d mixed;
      if constexpr (Jet)
        mixed = _mm_add_pd(
            _mm_mul_pd(
                _mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_load_pd(values.jetGain[k]), _mm_set1_pd(values.jet[k])), one),
                           _mm_set1_pd(wetGainNow)),
                wide),
            dryPart);
      else
        mixed = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(wetGainNow), wide), dryPart);
      const __m128 out = _mm_cvtpd_ps(mixed);
      guard = _mm_or_ps(guard, _mm_sub_ps(out, out));
      output0[k] = Low(out);
      output1[k] = High(out);
    };

    if constexpr (!Sinc && Avx2) {
      guard = _mm_or_ps(guard,
                        CubicFeedbackChunkAVX2<Jet, DepthRamping>(modulated0, modulated1, values, dryInput0, dryInput1,
                                                                  output0, output1, count, dryGain, wetGain));
      continue;
    }
    if constexpr (Sinc && Avx2) SincSetupAVX2(values.sinc, values.t, values.whole, modulated0, modulated1, count);
    for (int32_t k = 0; k < count;) {
      const int32_t whole0 = values.whole[k][0], whole1 = values.whole[k][1];
      if (whole0 == INT32_MIN || whole1 == INT32_MIN) {
        finish(k, Floats(vibrato_detail::ReadAt<Sinc>(modulated0, values.m[k][0]),
                         vibrato_detail::ReadAt<Sinc>(modulated1, values.m[k][1])));
        ++k;
        continue;
      }
      if constexpr (Sinc && Avx2) {
        __m128 w[kSincGroup];
        const int32_t group = SincGroupAVX2(values.sinc, values.t, values.whole, modulated0, modulated1, k, w);
        for (int32_t g = 0; g < group; ++g) finish(k + g, w[g]);
        k += group;
        continue;
      } else if constexpr (Sinc) {
        float window0[kSincTaps], window1[kSincTaps];
        const SincRead a(SincWindowAt(modulated0, whole0 + modulated0.position, window0), values.t[k][0]);
        const SincRead b(SincWindowAt(modulated1, whole1 + modulated1.position, window1), values.t[k][1]);
        // Up to eight sums side by side, while each read lies clear of the
        // writes before it.
        int32_t group = 1;
        while (group < kSincGroup && k + group < count) {
          if (!AheadOfWrites(values.whole[k + group], kSincHalfTaps, kSincHalfTaps, group)) break;
          ++group;
        }
        if (group > 1) {
          group = group >= 8 ? 8 : group >= 4 ? 4 : 2;
          float windows[2 * kSincGroup][kSincTaps];
          SincRead reads[2 * kSincGroup] = {a, b, a, b, a, b, a, b, a, b, a, b, a, b, a, b};
          int32_t position0 = modulated0.position, position1 = modulated1.position;
          for (int32_t g = 1; g < group; ++g) {
            position0 = position0 + 1 >= modulated0.length ? 0 : position0 + 1;
            position1 = position1 + 1 >= modulated1.length ? 0 : position1 + 1;
            reads[2 * g] = SincRead(SincWindowAt(modulated0, values.whole[k + g][0] + position0, windows[2 * g]),
                                    values.t[k + g][0]);
            reads[2 * g + 1] = SincRead(
                SincWindowAt(modulated1, values.whole[k + g][1] + position1, windows[2 * g + 1]), values.t[k + g][1]);
          }
          __m128 w[kSincGroup];
          if (group == 8)
            SincPairs<8>(&SincProducts, reads, w);
          else if (group == 4)
            SincPairs<4>(&SincProducts, reads, w);
          else
            SincPairs<2>(&SincProducts, reads, w);
          for (int32_t g = 0; g < group; ++g) finish(k + g, w[g]);
          k += group;
          continue;
        }
        finish(k, SincPair(&SincProducts, a, b));
      } else {
        // The reads of a run that lie clear of the run's writes go first,
        // free of them.
        int32_t run = 1;
        while (run < kCubicRun && k + run < count) {
          if (!AheadOfWrites(values.whole[k + run], 1, 2, run)) break;
          ++run;
        }
        __m128 w[kCubicRun];
        for (int32_t j = 0; j < run; ++j) {
          const __m128 t = _mm_cvtpd_ps(_mm_load_pd(values.t[k + j]));
          const int32_t first0 = values.start[k + j][0], first1 = values.start[k + j][1];
          const __m128 a = first0 >= 0
                               ? _mm_loadu_ps(modulated0.data + first0)
                               : CubicTaps(modulated0, values.whole[k + j][0] +
                                                           PositionAhead(modulated0.position, modulated0.length, j));
          const __m128 b = first1 >= 0
                               ? _mm_loadu_ps(modulated1.data + first1)
                               : CubicTaps(modulated1, values.whole[k + j][1] +
                                                           PositionAhead(modulated1.position, modulated1.length, j));
          const __m128 low = _mm_unpacklo_ps(a, b);   // x[i - 1], x[i] of both lanes
          const __m128 high = _mm_unpackhi_ps(a, b);  // x[i + 1], x[i + 2]
          w[j] = CatmullRomLanes(low, _mm_movehl_ps(low, low), high, _mm_movehl_ps(high, high), t);
        }
        for (int32_t j = 0; j < run; ++j) finish(k + j, w[j]);
        k += run;
        continue;
      }
      ++k;
    }
  }

  channels[0]->modulated.position = modulated0.position;
  channels[1]->modulated.position = modulated1.position;
  channels[0]->preDelay.position = preDelay0.position;
  channels[1]->preDelay.position = preDelay1.position;
  channels[0]->dry.position = dry0.position;
  channels[1]->dry.position = dry1.position;
  channels[0]->lowPassZ1 = Low(lz1);
  channels[1]->lowPassZ1 = High(lz1);
  channels[0]->lowPassZ2 = Low(lz2);
  channels[1]->lowPassZ2 = High(lz2);
  channels[0]->highPassZ1 = Low(hz1);
  channels[1]->highPassZ1 = High(hz1);
  channels[0]->highPassZ2 = Low(hz2);
  channels[1]->highPassZ2 = High(hz2);
  if constexpr (Gliding) {
    rangeRef = r;
    rangeStepRef = dr;
  }
  (void)saturator;
  (void)mix;
  (void)complement;
  (void)asymmetry;
  (void)increment;
  (void)target;
  (void)readJet;
  (void)jetPhase;
  (void)readDepth;
  // Both lanes' input guards folded into lanes 0 and 1.
  guard0 = _mm_or_ps(guard0, _mm_movehl_ps(guard0, guard0));
  guard0 = _mm_or_ps(guard0, _mm_shuffle_ps(guard0, guard0, 1));
  guard1 = _mm_or_ps(guard1, _mm_movehl_ps(guard1, guard1));
  guard1 = _mm_or_ps(guard1, _mm_shuffle_ps(guard1, guard1, 1));
  guard = _mm_or_ps(guard, _mm_unpacklo_ps(guard0, guard1));
  const int finite = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(guard), _mm_setzero_si128())));
  return static_cast<uint32_t>(finite) & 3u;
}

// LaneLoopAVX2 for the cubic reader at a fixed sweep width, through
// CubicChunk's layout; lines shorter than 8 samples take LaneLoopBody.
template <bool Dry, bool Saturating, bool DepthRamping, bool Jet>
__attribute__((target("avx2"))) uint32_t CubicLaneLoopAVX2(const MFlangerBlock& block, MFlangerChannel* const* channels,
                                                           const double* const* lfo, const double* jetPhaseStart,
                                                           double& range, double& rangeStep, const float* const* input,
                                                           float* const* output, int32_t n) {
  if (channels[0]->modulated.length < 8 || channels[1]->modulated.length < 8)
    return LaneLoopBody<false, Dry, Saturating, false, DepthRamping, Jet, true>(block, channels, lfo, jetPhaseStart,
                                                                                range, rangeStep, input, output, n);
  MVibratoRing modulated[2] = {channels[0]->modulated, channels[1]->modulated};
  MDelayRing preDelay[2] = {channels[0]->preDelay, channels[1]->preDelay};
  MDelayRing dryLine[2] = {channels[0]->dry, channels[1]->dry};
  // Lanes 0, 1: the low-pass of both channels; 2, 3: their high-pass.
  __m256d z1 =
      _mm256_setr_pd(channels[0]->lowPassZ1, channels[1]->lowPassZ1, channels[0]->highPassZ1, channels[1]->highPassZ1);
  __m256d z2 =
      _mm256_setr_pd(channels[0]->lowPassZ2, channels[1]->lowPassZ2, channels[0]->highPassZ2, channels[1]->highPassZ2);
  const SkewedBiquads filters(block.lowPass, block.highPass);
  const MShapeTableView shape = block.shape;
  const SaturatorLanes saturate(block.saturator, block.saturation, block.saturationComplement, block.asymmetry);
  const bool plainSaturation = Saturating && saturate.FlangerCurve();
  const PlainSaturation4 plain(saturate);
  (void)plainSaturation;
  (void)plain;
  const __m128 tiny = _mm_set1_ps(1e-15f);
  const __m128d highPassOffset = _mm_set1_pd(Saturating ? kHighPassOffset : 0.0);

  double readFeedback = block.feedback.start;
  double readDepth = block.depth.start;
  // Both channels' jet phases run the same course from the same start.
  const bool jetShared = std::memcmp(&jetPhaseStart[0], &jetPhaseStart[1], sizeof(double)) == 0;
  (void)readDepth;

  CubicChunk values;
  CubicFeedbackByChannel<Jet, DepthRamping> pass{modulated,
                                                 values,
                                                 {nullptr, nullptr},
                                                 {nullptr, nullptr},
                                                 jetShared,
                                                 FlangerDryGain(block.depth.start),
                                                 FlangerWetGain(block.depth.start),
                                                 {_mm_setzero_ps(), _mm_setzero_ps()}};
  CubicJetMix jetMix{block,
                     shape.table,
                     jetShared,
                     _mm_set_pd(jetPhaseStart[1], jetPhaseStart[0]),
                     block.jet.start,
                     block.jetPhase.start,
                     block.jet.step == 0.0 && block.jetPhase.step == 0.0};
  __m128 inputGuard[2] = {_mm_setzero_ps(), _mm_setzero_ps()};

  for (int32_t first = 0; first < n; first += kChunk) {
    const int32_t count = n - first < kChunk ? n - first : kChunk;
    const float* in[2] = {input[0] + first, input[1] + first};
    float* out[2] = {output[0] + first, output[1] + first};
    const float* dryIn[2] = {in[0], in[1]};
    for (int32_t c = 0; c < 2; ++c) {
      inputGuard[c] = GuardBlock(inputGuard[c], in[c], count);
      DelayBlock(preDelay[c], in[c], values.preDelayed[c], count);
      if constexpr (Dry) {
        DelayBlock(dryLine[c], in[c], values.dry[c], count);
        dryIn[c] = values.dry[c];
      }
    }
    CubicReadPoints points0(range, modulated[0]), points1(range, modulated[1]);
    const double* lfo0 = lfo[0] + first;
    const double* lfo1 = lfo[1] + first;

    const auto ramps = [&](int32_t k) __attribute__((always_inline, target("avx2"))) {
      RecordRamps<DepthRamping>(block, values, k, readFeedback, readDepth);
    };
    // The input chain's output for four samples of one channel (from k - 1
    // on), and for one sample of both: what the line is fed, or the value
    // the feedback pass saturates.
    const auto feed4 = [&](int32_t c, int32_t k, __m256d f) __attribute__((always_inline, target("avx2"))) {
      if constexpr (Saturating)
        _mm256_storeu_pd(values.Filtered(c) + k, f);
      else
        _mm_storeu_ps(values.Fed(c) + k, _mm256_cvtpd_ps(f));
    };
    const auto feed1 = [&](int32_t k, __m128d f) __attribute__((always_inline, target("avx2"))) {
      if constexpr (Saturating) {
        _mm_storel_pd(values.Filtered(0) + k, f);
        _mm_storeh_pd(values.Filtered(1) + k, f);
      } else {
        const __m128 v = _mm_cvtpd_ps(f);
        values.Fed(0)[k] = Low(v);
        values.Fed(1)[k] = High(v);
      }
    };
    // One filter step: the low-pass of the sample whose input is in the
    // low half of u, the high-pass of the one before.
    __m128d lowPassOut = _mm_setzero_pd();
    const auto step = [&](__m256d x) __attribute__((always_inline, target("avx2"))) {
      const __m256d y = filters.Run(x, z1, z2);
      lowPassOut = _mm_add_pd(_mm256_castpd256_pd128(y), highPassOffset);
      return y;
    };
    // The chunk's first step has no sample for the high-pass yet: its lanes keep their state.
    const __m256d held1 = z1, held2 = z2;
    bool fresh = true;
    const auto settleFirst = [&]() __attribute__((always_inline, target("avx2"))) {
      if (fresh) {
        z1 = _mm256_blend_pd(z1, held1, 0xC);
        z2 = _mm256_blend_pd(z2, held2, 0xC);
        fresh = false;
      }
    };

    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
      points0.Four(lfo0 + k, values.m[0] + k, values.t[0] + k, values.whole[0] + k);
      points1.Four(lfo1 + k, values.m[1] + k, values.t[1] + k, values.whole[1] + k);
      ramps(k);
      ramps(k + 1);
      ramps(k + 2);
      ramps(k + 3);
      if constexpr (Jet) jetMix.Phases(values, k, 4);
      // Both channels' inputs, sample by sample.
      const __m128 p0 = _mm_loadu_ps(values.preDelayed[0] + k), p1 = _mm_loadu_ps(values.preDelayed[1] + k);
      const __m256d u01 = _mm256_cvtps_pd(_mm_add_ps(_mm_unpacklo_ps(p0, p1), tiny));
      const __m256d u23 = _mm256_cvtps_pd(_mm_add_ps(_mm_unpackhi_ps(p0, p1), tiny));
      const __m256d y0 = step(_mm256_insertf128_pd(u01, lowPassOut, 1));
      settleFirst();
      const __m256d y1 = step(_mm256_permute2f128_pd(u01, _mm256_castpd128_pd256(lowPassOut), 0x21));
      const __m256d y2 = step(_mm256_insertf128_pd(u23, lowPassOut, 1));
      const __m256d y3 = step(_mm256_permute2f128_pd(u23, _mm256_castpd128_pd256(lowPassOut), 0x21));
      // The high-pass outputs of samples k - 1 .. k + 2, channel by channel.
      const __m256d f01 = _mm256_permute2f128_pd(y0, y1, 0x31), f23 = _mm256_permute2f128_pd(y2, y3, 0x31);
      feed4(0, k - 1, _mm256_permute4x64_pd(_mm256_unpacklo_pd(f01, f23), 0xD8));
      feed4(1, k - 1, _mm256_permute4x64_pd(_mm256_unpackhi_pd(f01, f23), 0xD8));
    }
    for (; k < count; ++k) {
      points0.One(lfo0 + k, values.m[0] + k, values.t[0] + k, values.whole[0] + k);
      points1.One(lfo1 + k, values.m[1] + k, values.t[1] + k, values.whole[1] + k);
      ramps(k);
      if constexpr (Jet) jetMix.Phases(values, k, 1);
      const __m128d u = _mm_cvtps_pd(_mm_add_ps(Floats(values.preDelayed[0][k], values.preDelayed[1][k]), tiny));
      const __m256d y = step(_mm256_insertf128_pd(_mm256_castpd128_pd256(u), lowPassOut, 1));
      settleFirst();
      feed1(k - 1, _mm256_extractf128_pd(y, 1));
    }
    {
      // The high-pass of the chunk's last sample; the low-pass lanes keep their state.
      const __m256d before1 = z1, before2 = z2;
      const __m128d f = _mm256_extractf128_pd(step(_mm256_insertf128_pd(_mm256_setzero_pd(), lowPassOut, 1)), 1);
      z1 = _mm256_blend_pd(z1, before1, 0x3);
      z2 = _mm256_blend_pd(z2, before2, 0x3);
      feed1(count - 1, f);
    }

    if constexpr (Saturating) SaturateChunk(saturate, plain, plainSaturation, values, count);
    if constexpr (Jet) jetMix.Run<DepthRamping>(values, count, pass.wetGain);
    pass.dry[0] = dryIn[0];
    pass.dry[1] = dryIn[1];
    pass.output[0] = out[0];
    pass.output[1] = out[1];
    pass.Run(count);
  }

  for (int32_t c = 0; c < 2; ++c) {
    channels[c]->modulated.position = modulated[c].position;
    channels[c]->preDelay.position = preDelay[c].position;
    channels[c]->dry.position = dryLine[c].position;
  }
  alignas(32) double state1[4], state2[4];
  _mm256_store_pd(state1, z1);
  _mm256_store_pd(state2, z2);
  for (int32_t c = 0; c < 2; ++c) {
    channels[c]->lowPassZ1 = state1[c];
    channels[c]->lowPassZ2 = state2[c];
    channels[c]->highPassZ1 = state1[2 + c];
    channels[c]->highPassZ2 = state2[2 + c];
  }
  uint32_t finite = 0;
  for (int32_t c = 0; c < 2; ++c) {
    const __m128 g = _mm_or_ps(inputGuard[c], pass.guard[c]);
    if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(g), _mm_setzero_si128()))) == 0xF)
      finite |= 1u << c;
  }
  return finite;
}

template <bool Sinc, bool Dry, bool Saturating, bool Gliding, bool DepthRamping, bool Jet>
uint32_t LaneLoop(const MFlangerBlock& block, MFlangerChannel* const* channels, const double* const* lfo,
                  const double* jetPhaseStart, double& range, double& rangeStep, const float* const* input,
                  float* const* output, int32_t n) {
  return LaneLoopBody<Sinc, Dry, Saturating, Gliding, DepthRamping, Jet, false>(block, channels, lfo, jetPhaseStart,
                                                                                range, rangeStep, input, output, n);
}

// The same loops in AVX2 code: the same operations in three-operand form,
// and the sinc weights four taps at a time.
template <bool Sinc, bool Dry, bool Saturating, bool Gliding, bool DepthRamping, bool Jet>
__attribute__((target("avx2"), flatten)) uint32_t LaneLoopAVX2(
    const MFlangerBlock& block, MFlangerChannel* const* channels, const double* const* lfo, const double* jetPhaseStart,
    double& range, double& rangeStep, const float* const* input, float* const* output, int32_t n) {
  return LaneLoopBody<Sinc, Dry, Saturating, Gliding, DepthRamping, Jet, true>(block, channels, lfo, jetPhaseStart,
                                                                               range, rangeStep, input, output, n);
}

template <std::size_t... I>
constexpr auto MakeLaneLoopTable(std::index_sequence<I...>) {
  return std::array<MFlangerLaneLoop, sizeof...(I)>{
      &LaneLoop<(I & 32) != 0, (I & 16) != 0, (I & 8) != 0, (I & 4) != 0, (I & 2) != 0, (I & 1) != 0>...};
}

template <std::size_t... I>
constexpr auto MakeLaneLoopTableAVX2(std::index_sequence<I...>) {
  return std::array<MFlangerLaneLoop, sizeof...(I)>{
      (I & 32) == 0 && (I & 4) == 0
          ? &CubicLaneLoopAVX2<(I & 16) != 0, (I & 8) != 0, (I & 2) != 0, (I & 1) != 0>
          : &LaneLoopAVX2<(I & 32) != 0, (I & 16) != 0, (I & 8) != 0, (I & 4) != 0, (I & 2) != 0, (I & 1) != 0>...};
}

}  // namespace

MFlangerLaneLoop SelectFlangerLaneLoop(const MFlangerSelectors& selectors) {
  static constexpr auto kLoops = MakeLaneLoopTable(std::make_index_sequence<64>{});
  static constexpr auto kLoopsAVX2 = MakeLaneLoopTableAVX2(std::make_index_sequence<64>{});
  if (!ProcessorFeatureFlags::SSE2) return nullptr;
  const std::size_t index = static_cast<std::size_t>(selectors.Index());
  return ProcessorFeatureFlags::AVX2 ? kLoopsAVX2[index] : kLoops[index];
}

void InterpolateSinc37Pair(const float* x0, double t0, const float* x1, double t1, float* result) {
  const __m128 sums =
      SincPair(ProcessorFeatureFlags::AVX2 ? &SincProductsAVX2 : &SincProducts, SincRead(x0, t0), SincRead(x1, t1));
  result[0] = Low(sums);
  result[1] = High(sums);
}

void InterpolateSinc37Group(const float* const* x, const double* t, int32_t samples, float* result) {
  if (!ProcessorFeatureFlags::AVX2) {
    for (int32_t i = 0; i < 2 * samples; ++i) result[i] = InterpolateSinc37(x[i], t[i]);
    return;
  }
  SincGroupSumsAVX2(x, t, samples, result);
}
