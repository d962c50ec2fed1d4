/*
 * Paints blocks of pixels in one colour, either overwriting them or blending at a fixed weight,
 * with SSE2 loops four pixels to a vector. FillBlock and AlphablendBlock are the entry points:
 * they merge gapless rows into one run, then hand over to the AVX2 or the SSE2 form by what the
 * processor offers. Each loop goes from unrolled vectors to single vectors to single pixels, so a
 * block of any width is covered without touching pixels beyond it.
 */
#include "graphics/raster/ShapePainter.h"

#include "graphics/raster/AlphaMaskKernel.h"

#include <cstring>
#include <emmintrin.h>

namespace shapes {

namespace {

inline __m128i Load(const MColor* d) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(d)); }
inline void Store(MColor* d, __m128i v) noexcept { _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v); }

// Four pixels: (o * a + d * (255 - a)) >> 8 in each colour lane, the alpha
// bytes taken back from the target. Every sum stays below 65536.
inline __m128i Blend4(__m128i dp, __m128i weighted, __m128i keep, __m128i alphaBytes) noexcept {
  const __m128i zero = _mm_setzero_si128();
  // With colour 200, a = 128 and target 100, weighted holds 25600 and the target adds 100 * 127 =
  // 12700; 38300 >> 8 gives 149. Because the shift divides by 256, 255 over 255 at full weight
  // gives 254.
  const __m128i lo = _mm_srli_epi16(_mm_add_epi16(weighted, _mm_mullo_epi16(_mm_unpacklo_epi8(dp, zero), keep)), 8);
  const __m128i hi = _mm_srli_epi16(_mm_add_epi16(weighted, _mm_mullo_epi16(_mm_unpackhi_epi8(dp, zero), keep)), 8);
  const __m128i packed = _mm_packus_epi16(lo, hi);
  return _mm_or_si128(_mm_andnot_si128(alphaBytes, packed), _mm_and_si128(alphaBytes, dp));
}

}  // namespace

void FillBlockSse2(MColor* d, int64_t stride, int64_t n, int32_t rows, const MColor& color) noexcept {
  int32_t bits;
  std::memcpy(&bits, &color, 4);
  const __m128i v = _mm_set1_epi32(bits);
  for (int32_t row = 0; row < rows; ++row, d += stride) {
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
      Store(d + i, v);
      Store(d + i + 4, v);
      Store(d + i + 8, v);
      Store(d + i + 12, v);
    }
    for (; i + 4 <= n; i += 4) Store(d + i, v);
    for (; i < n; ++i) d[i] = color;
  }
}

void AlphablendBlockSse2(MColor* d, int64_t stride, int64_t n, int32_t rows, const MColor& color, int32_t a) noexcept {
  const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i operand = _mm_setr_epi16(color.blue, color.green, color.red, 0, color.blue, color.green, color.red, 0);
  // The colour's share is the same for all pixels, so it is multiplied once here. The weight must
  // lie in 0..255 for the products to fit 16 bits.
  const __m128i weighted = _mm_mullo_epi16(operand, _mm_set1_epi16(static_cast<short>(a)));
  const __m128i keep = _mm_set1_epi16(static_cast<short>(255 - a));
  for (int32_t row = 0; row < rows; ++row, d += stride) {
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
      const __m128i p0 = Load(d + i);
      const __m128i p1 = Load(d + i + 4);
      Store(d + i, Blend4(p0, weighted, keep, alphaBytes));
      Store(d + i + 4, Blend4(p1, weighted, keep, alphaBytes));
    }
    for (; i + 4 <= n; i += 4) Store(d + i, Blend4(Load(d + i), weighted, keep, alphaBytes));
    for (; i < n; ++i) MPixelOperation<MColorOp::Alphablend>::Apply(d[i], color, a);
  }
}

void FillBlock(MColor* d, int64_t stride, int64_t n, int32_t rows, const MColor& color) noexcept {
  // A block 100 wide and 50 high at stride 100 becomes one run of 5000 pixels, so the leftover
  // loops run once instead of once per row.
  if (n == stride) {
    // Whole rows lie end to end: one run.
    n *= rows;
    rows = 1;
  }
  if (alphamask::HasAvx2()) return FillBlockAvx2(d, stride, n, rows, color);
  FillBlockSse2(d, stride, n, rows, color);
}

void AlphablendBlock(MColor* d, int64_t stride, int64_t n, int32_t rows, const MColor& color, int32_t a) noexcept {
  if (n == stride) {
    n *= rows;
    rows = 1;
  }
  if (alphamask::HasAvx2()) return AlphablendBlockAvx2(d, stride, n, rows, color, a);
  AlphablendBlockSse2(d, stride, n, rows, color, a);
}

}  // namespace shapes
