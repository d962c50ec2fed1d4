// The blocks of the shape painter eight pixels at a time, for processors
// with AVX2; FillBlock and AlphablendBlock pick them at run time. The same
// results to the bit as the four-pixel forms and the per-pixel operation.

#include "graphics/raster/ShapePainter.h"

#include <cstring>
#include <immintrin.h>

#define AVX2 __attribute__((target("avx2")))

namespace shapes {

namespace {

AVX2 inline __m256i Load8(const MColor* d) noexcept { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d)); }
AVX2 inline void Store8(MColor* d, __m256i v) noexcept { _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v); }

AVX2 inline __m256i Blend8(__m256i dp, __m256i weighted, __m256i keep, __m256i alphaBytes) noexcept {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo =
      _mm256_srli_epi16(_mm256_add_epi16(weighted, _mm256_mullo_epi16(_mm256_unpacklo_epi8(dp, zero), keep)), 8);
  const __m256i hi =
      _mm256_srli_epi16(_mm256_add_epi16(weighted, _mm256_mullo_epi16(_mm256_unpackhi_epi8(dp, zero), keep)), 8);
  // The unpacks and the pack work within each 128-bit half: the order holds.
  const __m256i packed = _mm256_packus_epi16(lo, hi);
  return _mm256_or_si256(_mm256_andnot_si256(alphaBytes, packed), _mm256_and_si256(alphaBytes, dp));
}

}  // namespace

AVX2 void FillBlockAvx2(MColor* d, int64_t stride, int64_t n, int32_t rows, const MColor& color) noexcept {
  int32_t bits;
  std::memcpy(&bits, &color, 4);
  const __m256i v = _mm256_set1_epi32(bits);
  for (int32_t row = 0; row < rows; ++row, d += stride) {
    int64_t i = 0;
    for (; i + 32 <= n; i += 32) {
      Store8(d + i, v);
      Store8(d + i + 8, v);
      Store8(d + i + 16, v);
      Store8(d + i + 24, v);
    }
    for (; i + 8 <= n; i += 8) Store8(d + i, v);
    for (; i < n; ++i) d[i] = color;
  }
}

AVX2 void AlphablendBlockAvx2(MColor* d, int64_t stride, int64_t n, int32_t rows, const MColor& color,
                              int32_t a) noexcept {
  const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i operand =
      _mm256_setr_epi16(color.blue, color.green, color.red, 0, color.blue, color.green, color.red, 0, color.blue,
                        color.green, color.red, 0, color.blue, color.green, color.red, 0);
  const __m256i weighted = _mm256_mullo_epi16(operand, _mm256_set1_epi16(static_cast<short>(a)));
  const __m256i keep = _mm256_set1_epi16(static_cast<short>(255 - a));
  for (int32_t row = 0; row < rows; ++row, d += stride) {
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
      const __m256i p0 = Load8(d + i);
      const __m256i p1 = Load8(d + i + 8);
      Store8(d + i, Blend8(p0, weighted, keep, alphaBytes));
      Store8(d + i + 8, Blend8(p1, weighted, keep, alphaBytes));
    }
    for (; i + 8 <= n; i += 8) Store8(d + i, Blend8(Load8(d + i), weighted, keep, alphaBytes));
    for (; i < n; ++i) MPixelOperation<MColorOp::Alphablend>::Apply(d[i], color, a);
  }
}

}  // namespace shapes
