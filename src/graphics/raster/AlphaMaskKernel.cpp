#include "graphics/raster/AlphaMaskKernel.h"

#include <emmintrin.h>

namespace alphamask {

void BlendRowAlphablend(MColor* d, const uint8_t* coverage, int32_t n, const MColor& color) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaPlusOne = _mm_set1_epi16(static_cast<short>(color.alpha + 1));
  const __m128i full = _mm_set1_epi16(255);
  // The colour's channels, twice, with alpha 0: the alpha lanes are put
  // back from the target afterwards.
  const __m128i operand = _mm_setr_epi16(color.blue, color.green, color.red, 0, color.blue, color.green, color.red, 0);
  const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    int32_t four;
    std::memcpy(&four, coverage + i, 4);
    // Weights ((alpha + 1) * coverage) >> 8 of the four pixels.
    const __m128i k = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);
    const __m128i a = _mm_srli_epi16(_mm_mullo_epi16(k, alphaPlusOne), 8);
    const __m128i pairs = _mm_unpacklo_epi16(a, a);
    const __m128i alo = _mm_unpacklo_epi32(pairs, pairs);
    const __m128i ahi = _mm_unpackhi_epi32(pairs, pairs);
    const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i dlo = _mm_unpacklo_epi8(dp, zero);
    const __m128i dhi = _mm_unpackhi_epi8(dp, zero);
    const __m128i rlo =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(operand, alo), _mm_mullo_epi16(dlo, _mm_sub_epi16(full, alo))), 8);
    const __m128i rhi =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(operand, ahi), _mm_mullo_epi16(dhi, _mm_sub_epi16(full, ahi))), 8);
    const __m128i blended = _mm_packus_epi16(rlo, rhi);
    const __m128i out = _mm_or_si128(_mm_andnot_si128(alphaBytes, blended), _mm_and_si128(alphaBytes, dp));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
  }
  for (; i < n; ++i) MPixelOperation<MColorOp::Alphablend>::Apply(d[i], color, SolidWeight(color, coverage[i]));
}

}  // namespace alphamask
