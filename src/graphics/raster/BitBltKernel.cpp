#include "graphics/raster/BitBltKernel.h"

#include <cstring>
#include <emmintrin.h>

namespace blit {

namespace {

inline __m128i Load(const MColor* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(MColor* p, __m128i v) noexcept { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i AlphaBytes() noexcept { return _mm_set1_epi32(static_cast<int>(0xFF000000u)); }

// The weights ((source alpha + 1) * g) >> 8 of four pixels, one per 32-bit
// lane.
inline __m128i Weights(__m128i s, __m128i g) noexcept {
  const __m128i alphaPlusOne = _mm_add_epi32(_mm_srli_epi32(s, 24), _mm_set1_epi32(1));
  return _mm_srli_epi32(_mm_mullo_epi16(alphaPlusOne, g), 8);
}

}  // namespace

void BlendSourceRowAlphablend(MColor* d, const MColor* s, int32_t n, uint8_t g) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i constant = _mm_set1_epi32(g);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i sp = Load(s + i);
    const __m128i dp = Load(d + i);
    // Each weight spread over its pixel's four 16-bit lanes.
    const __m128i w = Weights(sp, constant);
    const __m128i w16 = _mm_or_si128(w, _mm_slli_epi32(w, 16));
    const __m128i alo = _mm_unpacklo_epi32(w16, w16);
    const __m128i ahi = _mm_unpackhi_epi32(w16, w16);
    // o * a + d * (255 - a) stays below 65536 in every lane.
    const __m128i lo =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sp, zero), alo),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(dp, zero), _mm_sub_epi16(full, alo))),
                       8);
    const __m128i hi =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sp, zero), ahi),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(dp, zero), _mm_sub_epi16(full, ahi))),
                       8);
    const __m128i blended = _mm_packus_epi16(lo, hi);
    Store(d + i, _mm_or_si128(_mm_andnot_si128(AlphaBytes(), blended), _mm_and_si128(AlphaBytes(), dp)));
  }
  for (; i < n; ++i) MPixelOperation<MColorOp::Alphablend>::Apply(d[i], s[i], SourceWeight(s[i], g));
}

void BlendSourceRowCopy(MColor* d, const MColor* s, int32_t n, uint8_t g) noexcept {
  if (g == 255) {
    // ((a + 1) * 255) >> 8 is a for every alpha: a plain copy.
    std::memmove(d, s, static_cast<size_t>(n) * sizeof(MColor));
    return;
  }
  const __m128i constant = _mm_set1_epi32(g);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i sp = Load(s + i);
    Store(d + i, _mm_or_si128(_mm_andnot_si128(AlphaBytes(), sp), _mm_slli_epi32(Weights(sp, constant), 24)));
  }
  for (; i < n; ++i) MPixelOperation<MColorOp::Copy>::Apply(d[i], s[i], SourceWeight(s[i], g));
}

}  // namespace blit
