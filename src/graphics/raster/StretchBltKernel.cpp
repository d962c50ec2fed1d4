/*
 * Blends rows of 32-bit pixels for bilinear scaling, four output pixels per step with SSE2 and the
 * remaining ones through Lerp. Bytes are widened to 16-bit lanes, mixed by weight and packed back,
 * with the same truncating shift as Lerp, so vector and single pixels agree. The caller prepares
 * index and spread for the whole row beforehand.
 */
#include "graphics/raster/StretchBltKernel.h"

#include <emmintrin.h>

namespace stretch {

namespace {

inline __m128i Load(const void* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// Reads exactly the eight bytes of one pair, so a pair at the end of a row does not reach past it.
inline __m128i LoadTwo(const MColor* p) noexcept { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

// (a * (255 - t) + b * t) >> 8 in 16-bit lanes; the sum stays below 65536.
inline __m128i Mix(__m128i a, __m128i b, __m128i t) noexcept {
  const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), t);
  // For a = 200, b = 100 and t = 64: 200 * 191 + 100 * 64 = 44600, and 44600 >> 8 = 174.
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, keep), _mm_mullo_epi16(b, t)), 8);
}

// The horizontal blends of columns i and i + 1 of a row, as 16-bit lanes.
inline __m128i Columns(const MColor* row, const int32_t* index, __m128i t, int32_t i) noexcept {
  // Interleaving the pairs puts the left pixels of both columns in the low half and the right
  // pixels in the high half, which is how Mix wants its two operands.
  const __m128i pairs = _mm_unpacklo_epi32(LoadTwo(row + index[i]), LoadTwo(row + index[i + 1]));
  const __m128i zero = _mm_setzero_si128();
  return Mix(_mm_unpacklo_epi8(pairs, zero), _mm_unpackhi_epi8(pairs, zero), t);
}

inline MColor One(const MColor* row, const int32_t* index, const uint16_t* spread, int32_t i) noexcept {
  return Lerp(row[index[i]], row[index[i] + 1], spread[4 * i]);
}

}  // namespace

void BlendColumns(MColor* out, const MColor* row, const int32_t* index, const uint16_t* spread, int32_t n,
                  bool onePixelWide) noexcept {
  // A row of one pixel has no right neighbour to read, so the pixel is copied unblended.
  if (onePixelWide) {
    for (int32_t i = 0; i < n; ++i) out[i] = row[index[i]];
    return;
  }
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i lo = Columns(row, index, Load(spread + 4 * i), i);
    // Eight weights further on is two columns further on, as each column has four copies of its
    // weight.
    const __m128i hi = Columns(row, index, Load(spread + 4 * i + 8), i + 2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
  for (; i < n; ++i) out[i] = One(row, index, spread, i);
}

void BlendRows(MColor* out, const MColor* upper, const MColor* lower, int32_t n, int32_t t) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i take = _mm_set1_epi16(static_cast<short>(t));
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    // Both inputs are loaded before the store at the same position, so out may be the same array
    // as lower; WalkRows relies on this for sources one pixel high.
    const __m128i u = Load(upper + i);
    const __m128i l = Load(lower + i);
    const __m128i lo = Mix(_mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(l, zero), take);
    const __m128i hi = Mix(_mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(l, zero), take);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
  for (; i < n; ++i) out[i] = Lerp(upper[i], lower[i], t);
}

void BlendColumnsAndRows(MColor* out, const MColor* upper, const MColor* lower, const int32_t* index,
                         const uint16_t* spread, int32_t n, int32_t t) noexcept {
  const __m128i take = _mm_set1_epi16(static_cast<short>(t));
  int32_t i = 0;
  // The horizontal blends stay in 16-bit lanes (bytes already: the shift
  // truncated them) for the vertical one, as one at a time would.
  for (; i + 4 <= n; i += 4) {
    const __m128i t0 = Load(spread + 4 * i), t1 = Load(spread + 4 * i + 8);
    // One weight vector serves both rows, since the horizontal position of a column does not
    // depend on the row.
    const __m128i lo = Mix(Columns(upper, index, t0, i), Columns(lower, index, t0, i), take);
    const __m128i hi = Mix(Columns(upper, index, t1, i + 2), Columns(lower, index, t1, i + 2), take);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
  for (; i < n; ++i) out[i] = Lerp(One(upper, index, spread, i), One(lower, index, spread, i), t);
}

}  // namespace stretch
