#pragma once
// The sinc reader's reads in the lane loops (FlangerLanes.h), for its SSE2
// and AVX2 loops and for InterpolateSinc37Pair: where a read's taps lie in
// the phase table, the products of two lanes' reads, the window of samples
// a read takes from its ring, and the sums of the products. Private to the
// lane loops' files.
//
// Thread: the audio thread; nothing here allocates or locks.

#include "effect/FlangerLanesCommon.h"

#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace flanger_lanes {

// Below this fraction of a table point, adding whole multiples of 128 points
// to a position cannot round it up into the next point (the sums stay below
// 4096, where one rounding moves by at most 2^-42): every tap of a read then
// uses the same row of the phase table.
constexpr double kRowSafeFraction = 1.0 - 0x1p-40;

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

  [[gnu::always_inline]] SincRead(const float* samples, double t)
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
inline void SincProducts(const SincRead& a, const SincRead& b, double (*p)[2]) {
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

// SincProducts four taps at a time, for processors with AVX2; in
// FlangerLanesSincReadsAVX2.cpp.
__attribute__((target("avx2"))) void SincProductsAVX2(const SincRead& a, const SincRead& b, double (*p)[2]);

using SincProductsFunction = void (*)(const SincRead& a, const SincRead& b, double (*p)[2]);

// The 37 samples around a sinc read at ring index `index` (whole part plus
// write position, not yet reduced): within the ring, or copied into window
// where the read wraps; the geometry of vibrato_detail::SincRing.
[[gnu::always_inline]] inline const float* SincWindowAt(const MVibratoRing& ring, int64_t index, float* window) {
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

// One chunk's feedback pass of the sinc reader's AVX2 loops, with the
// operations of LaneLoopBody's steps: the chunk's reads set up, then sample
// by sample the reads of up to eight samples that lie clear of the writes
// before them, side by side. Returns the guard of the values written (all
// zero bits while they are finite). While saturating the wet signal passes
// its blocker. In FlangerLanesSincFeedback*AVX2.cpp, a file for each jet
// and depth ramp: once rather than inside each of the 32 loops, which would
// take minutes to compile; it runs once a chunk.
template <bool Jet, bool DepthRamping, bool Saturating>
__attribute__((target("avx2"))) __m128 SincFeedbackChunkAVX2(MVibratoRing& modulated0, MVibratoRing& modulated1,
                                                             ChunkValues& values, const float* dry0, const float* dry1,
                                                             float* output0, float* output1, int32_t count,
                                                             double dryGain, double wetGain, LaneBlocker* wetBlocker);

// InterpolateSinc37Group for processors with AVX2; in FlangerLanesSincReadsAVX2.cpp.
__attribute__((target("avx2"))) void SincGroupSumsAVX2(const float* const* x, const double* t, int32_t samples,
                                                       float* result);

}  // namespace flanger_lanes
