#include "graphics/raster/AlphaMaskKernel.h"

#include <emmintrin.h>

namespace alphamask {

namespace {

inline __m128i AlphaBytes() noexcept { return _mm_set1_epi32(static_cast<int>(0xFF000000u)); }
// Weight 0 turns each colour channel d into (255 d) >> 8: d - 1 from 1 up.
inline __m128i OneEachColour() noexcept { return _mm_set1_epi32(0x00010101); }

inline __m128i Load(const MColor* d) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(d)); }
inline void Store(MColor* d, __m128i v) noexcept { _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v); }

// (o * a + d * (255 - a)) >> 8 of two pixels' lanes; operand is o * a.
inline __m128i BlendLanes(__m128i dLanes, __m128i operandTimesWeight, __m128i keep) noexcept {
  return _mm_srli_epi16(_mm_add_epi16(operandTimesWeight, _mm_mullo_epi16(dLanes, keep)), 8);
}

// The colour's channels, twice, alpha lanes 0 (put back from the target).
inline __m128i OperandLanes(const MColor& c) noexcept {
  return _mm_setr_epi16(c.blue, c.green, c.red, 0, c.blue, c.green, c.red, 0);
}

inline __m128i KeepAlpha(__m128i blended, __m128i dp) noexcept {
  return _mm_or_si128(_mm_andnot_si128(AlphaBytes(), blended), _mm_and_si128(AlphaBytes(), dp));
}

}  // namespace

namespace {

// Four pixels at their four coverage bytes.
inline void BlendFour(MColor* d, uint32_t four, __m128i operand, __m128i alphaPlusOne, __m128i fill,
                      bool opaque) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i dp = Load(d);
  if (four == 0) {
    Store(d, _mm_subs_epu8(dp, OneEachColour()));
    return;
  }
  if (four == 0xFFFFFFFFu && opaque) {
    // d * 0 drops out: the colour channels are (o * 255) >> 8 whatever d is.
    Store(d, _mm_or_si128(fill, _mm_and_si128(AlphaBytes(), dp)));
    return;
  }
  // Weights ((alpha + 1) * coverage) >> 8, each spread over its pixel.
  const __m128i full = _mm_set1_epi16(255);
  const __m128i k = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero);
  const __m128i a = _mm_srli_epi16(_mm_mullo_epi16(k, alphaPlusOne), 8);
  const __m128i pairs = _mm_unpacklo_epi16(a, a);
  const __m128i alo = _mm_unpacklo_epi32(pairs, pairs);
  const __m128i ahi = _mm_unpackhi_epi32(pairs, pairs);
  const __m128i lo = BlendLanes(_mm_unpacklo_epi8(dp, zero), _mm_mullo_epi16(operand, alo), _mm_sub_epi16(full, alo));
  const __m128i hi = BlendLanes(_mm_unpackhi_epi8(dp, zero), _mm_mullo_epi16(operand, ahi), _mm_sub_epi16(full, ahi));
  Store(d, KeepAlpha(_mm_packus_epi16(lo, hi), dp));
}

}  // namespace

void BlendRowAlphablend(MColor* d, const uint8_t* coverage, int32_t n, const MColor& color) noexcept {
  const __m128i alphaPlusOne = _mm_set1_epi16(static_cast<short>(color.alpha + 1));
  const __m128i operand = OperandLanes(color);
  const bool opaque = color.alpha == 255;
  MColor solid = color;
  MPixelOperation<MColorOp::Alphablend>::Apply(solid, color, 255);
  int32_t solidBits;
  std::memcpy(&solidBits, &solid, 4);
  const __m128i fill = _mm_andnot_si128(AlphaBytes(), _mm_set1_epi32(solidBits));
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi8(-1);
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    // Sixteen pixels of one coverage, 0 or full, in one go.
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, zero)) == 0xFFFF) {
      for (int j = 0; j < 16; j += 4) Store(d + i + j, _mm_subs_epu8(Load(d + i + j), OneEachColour()));
      continue;
    }
    if (opaque && _mm_movemask_epi8(_mm_cmpeq_epi8(c, ones)) == 0xFFFF) {
      for (int j = 0; j < 16; j += 4) {
        Store(d + i + j, _mm_or_si128(fill, _mm_and_si128(AlphaBytes(), Load(d + i + j))));
      }
      continue;
    }
    for (int j = 0; j < 16; j += 4) {
      uint32_t four;
      std::memcpy(&four, coverage + i + j, 4);
      BlendFour(d + i + j, four, operand, alphaPlusOne, fill, opaque);
    }
  }
  for (; i + 4 <= n; i += 4) {
    uint32_t four;
    std::memcpy(&four, coverage + i, 4);
    BlendFour(d + i, four, operand, alphaPlusOne, fill, opaque);
  }
  for (; i < n; ++i) MPixelOperation<MColorOp::Alphablend>::Apply(d[i], color, SolidWeight(color, coverage[i]));
}

}  // namespace alphamask
