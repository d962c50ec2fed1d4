// The sinc reader's products four taps at a time and InterpolateSinc37Group's
// AVX2 form (FlangerLanesSincReadsAVX2.h).
//
// Thread: the audio thread; nothing here allocates or locks.

#include "effect/FlangerLanesSincReadsAVX2.h"

namespace flanger_lanes {

// SincProducts four taps at a time (the same IEEE operations per tap, no
// fused multiply-add).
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

}  // namespace flanger_lanes
