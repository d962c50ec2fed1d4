// The Alphablend mask walk eight pixels at a time, for processors with
// AVX2; AlphaMaskKernel<Alphablend> picks it at run time. The same results
// to the bit as the four-pixel form and the per-pixel operation.
//
// Only the functions marked AVX2 use the wide instructions; they are called
// only after the processor was found to have them.

#include "graphics/raster/AlphaMaskKernel.h"

#include <immintrin.h>

#define AVX2 __attribute__((target("avx2")))

namespace alphamask {

namespace {

AVX2 inline __m256i Load8(const MColor* d) noexcept { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d)); }
AVX2 inline void Store8(MColor* d, __m256i v) noexcept { _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v); }
AVX2 inline __m128i Load4(const MColor* d) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(d)); }
AVX2 inline void Store4(MColor* d, __m128i v) noexcept { _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v); }

struct Alphablend8 {
  AVX2 explicit Alphablend8(const MColor& c) noexcept : color(c), opaque(c.alpha == 255) {
    operand = _mm256_setr_epi16(c.blue, c.green, c.red, 0, c.blue, c.green, c.red, 0, c.blue, c.green, c.red, 0, c.blue,
                                c.green, c.red, 0);
    alphaPlusOne = _mm_set1_epi16(static_cast<short>(c.alpha + 1));
    alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    oneEachColour = _mm256_set1_epi32(0x00010101);
    MColor solid = c;
    MPixelOperation<MColorOp::Alphablend>::Apply(solid, c, 255);
    int32_t bits;
    std::memcpy(&bits, &solid, 4);
    // At weight 255, d * 0 drops out: the colour channels are (o * 255) >> 8
    // whatever d is.
    fill = _mm256_andnot_si256(alphaBytes, _mm256_set1_epi32(bits));
    // Words 0, 1 (lane 0) and 4, 5 (lane 1) four times each; then 2, 3 and
    // 6, 7: the weights of the pixels that unpacklo and unpackhi hold.
    spreadLow = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11,
                                 10, 11, 10, 11);
    spreadHigh = _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7, 12, 13, 12, 13, 12, 13, 12, 13, 14,
                                  15, 14, 15, 14, 15, 14, 15);
  }

  // n pixels at weight 0: each colour channel (255 d) >> 8, d - 1 from 1 up.
  AVX2 void Lower(MColor* d, int32_t n) const noexcept {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) Store8(d + i, _mm256_subs_epu8(Load8(d + i), oneEachColour));
    for (; i < n; ++i) MPixelOperation<MColorOp::Alphablend>::Apply(d[i], color, 0);
  }

  // n pixels at weight 255 (an opaque colour at full coverage).
  AVX2 void Fill(MColor* d, int32_t n) const noexcept {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) Store8(d + i, _mm256_or_si256(fill, _mm256_and_si256(alphaBytes, Load8(d + i))));
    for (; i < n; ++i) MPixelOperation<MColorOp::Alphablend>::Apply(d[i], color, 255);
  }

  // n pixels at one coverage.
  AVX2 void Uniform(MColor* d, uint8_t coverage, int32_t n) const noexcept {
    const int32_t a = SolidWeight(color, coverage);
    if (a == 0) return Lower(d, n);
    if (a == 255) return Fill(d, n);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i weighted = _mm256_mullo_epi16(operand, _mm256_set1_epi16(static_cast<short>(a)));
    const __m256i keep = _mm256_set1_epi16(static_cast<short>(255 - a));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
      const __m256i dp = Load8(d + i);
      const __m256i lo =
          _mm256_srli_epi16(_mm256_add_epi16(weighted, _mm256_mullo_epi16(_mm256_unpacklo_epi8(dp, zero), keep)), 8);
      const __m256i hi =
          _mm256_srli_epi16(_mm256_add_epi16(weighted, _mm256_mullo_epi16(_mm256_unpackhi_epi8(dp, zero), keep)), 8);
      Store8(d + i, _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), dp, alphaBytes));
    }
    for (; i < n; ++i) MPixelOperation<MColorOp::Alphablend>::Apply(d[i], color, a);
  }

  // The eight pixels dp at their eight coverage bytes.
  AVX2 __m256i Compute(__m256i dp, uint64_t eight) const noexcept {
    if (eight == 0) return _mm256_subs_epu8(dp, oneEachColour);
    if (eight == ~uint64_t{0} && opaque) return _mm256_or_si256(fill, _mm256_and_si256(alphaBytes, dp));
    // Weights ((alpha + 1) * coverage) >> 8 (the coverage itself for an
    // opaque colour), each spread over its pixel.
    const __m128i k = _mm_cvtepu8_epi16(_mm_cvtsi64_si128(static_cast<long long>(eight)));
    const __m128i a = opaque ? k : _mm_srli_epi16(_mm_mullo_epi16(k, alphaPlusOne), 8);
    const __m256i both = _mm256_broadcastsi128_si256(a);
    const __m256i alo = _mm256_shuffle_epi8(both, spreadLow);
    const __m256i ahi = _mm256_shuffle_epi8(both, spreadHigh);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(operand, alo),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(dp, zero), _mm256_sub_epi16(full, alo))),
        8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(operand, ahi),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(dp, zero), _mm256_sub_epi16(full, ahi))),
        8);
    return _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), dp, alphaBytes);
  }

  // Sixteen pixels at their coverage bytes; a whole row of 0 or full in one go.
  AVX2 void Sixteen(MColor* d, const uint8_t* coverage) const noexcept {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage));
    if (_mm_testz_si128(c, c)) return Lower(d, 16);
    if (opaque && _mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8(-1))) == 0xFFFF) return Fill(d, 16);
    Store8(d, Compute(Load8(d), static_cast<uint64_t>(_mm_cvtsi128_si64(c))));
    Store8(d + 8, Compute(Load8(d + 8), static_cast<uint64_t>(_mm_extract_epi64(c, 1))));
  }

  // Four pixels: the 128-bit half of Compute.
  AVX2 __m128i Compute4(__m128i dp, uint32_t four) const noexcept {
    const __m128i k = _mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int>(four)));
    const __m128i a = opaque ? k : _mm_srli_epi16(_mm_mullo_epi16(k, alphaPlusOne), 8);
    const __m128i alo = _mm_shuffle_epi8(a, _mm256_castsi256_si128(spreadLow));
    const __m128i ahi = _mm_shuffle_epi8(a, _mm256_castsi256_si128(spreadHigh));
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i o = _mm256_castsi256_si128(operand);
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(o, alo), _mm_mullo_epi16(_mm_unpacklo_epi8(dp, zero), _mm_sub_epi16(full, alo))),
        8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(o, ahi), _mm_mullo_epi16(_mm_unpackhi_epi8(dp, zero), _mm_sub_epi16(full, ahi))),
        8);
    return _mm_blendv_epi8(_mm_packus_epi16(lo, hi), dp, _mm256_castsi256_si128(alphaBytes));
  }

  MColor color;
  bool opaque;
  __m256i operand;
  __m128i alphaPlusOne;
  __m256i alphaBytes;
  __m256i oneEachColour;
  __m256i fill;
  __m256i spreadLow;
  __m256i spreadHigh;
};

// Eight (four) coverage bytes inside one sector.
inline uint64_t EightInSector(const MAlphaMaskSector& s, int32_t offset, int32_t column) noexcept {
  uint64_t eight = s.uniform * 0x0101010101010101ull;
  if (s.block != nullptr) std::memcpy(&eight, s.block + offset + column, 8);
  return eight;
}

inline uint32_t FourInSector(const MAlphaMaskSector& s, int32_t offset, int32_t column) noexcept {
  uint32_t four = s.uniform * 0x01010101u;
  if (s.block != nullptr) std::memcpy(&four, s.block + offset + column, 4);
  return four;
}

// Eight (four) coverage bytes of mask row v from column at on, across a
// sector boundary when they reach over one.
inline uint64_t EightAt(const MAlphaMaskSector* row, int32_t offset, int32_t at) noexcept {
  const int32_t c = at & 15;
  const MAlphaMaskSector* s = row + (at >> 4);
  if (c <= 8) return EightInSector(*s, offset, c);
  return EightInSector(s[0], offset, 8) >> (8 * (c - 8)) | EightInSector(s[1], offset, 0) << (8 * (16 - c));
}

inline uint32_t FourAt(const MAlphaMaskSector* row, int32_t offset, int32_t at) noexcept {
  const int32_t c = at & 15;
  const MAlphaMaskSector* s = row + (at >> 4);
  if (c <= 12) return FourInSector(*s, offset, c);
  return FourInSector(s[0], offset, 12) >> (8 * (c - 12)) | FourInSector(s[1], offset, 0) << (8 * (16 - c));
}

// Mask row v, columns u .. u + n - 1, as the four-pixel form does it with
// groups of eight starting at mask columns that are multiples of 8; the
// first and last pixels outside them are whole groups computed from the
// pixels before anything is stored.
struct Span8 {
  const Alphablend8& blend;
  const MAlphaMask& mask;

  AVX2 void operator()(MColor* d, int32_t u, int32_t v, int32_t n) const noexcept {
    const MAlphaMaskSector* row = mask.GetSectors() + mask.GetSectorsPerRow() * (v >> 4);
    const int32_t offset = (v & 15) << 4;
    if (n < 8) {
      if (n >= 4) {
        // Two groups of four, overlapping when n < 8.
        const __m128i first = blend.Compute4(Load4(d), FourAt(row, offset, u));
        const __m128i last = blend.Compute4(Load4(d + n - 4), FourAt(row, offset, u + n - 4));
        Store4(d, first);
        Store4(d + n - 4, last);
        return;
      }
      for (int32_t i = 0; i < n; ++i) {
        const MAlphaMaskSector& s = row[(u + i) >> 4];
        const uint8_t c = s.block != nullptr ? s.block[offset + ((u + i) & 15)] : s.uniform;
        MPixelOperation<MColorOp::Alphablend>::Apply(d[i], blend.color, SolidWeight(blend.color, c));
      }
      return;
    }
    const bool head = (u & 7) != 0;
    const bool tail = ((u + n) & 7) != 0;
    __m256i first = _mm256_setzero_si256(), last = _mm256_setzero_si256();
    if (head) first = blend.Compute(Load8(d), EightAt(row, offset, u));
    if (tail) last = blend.Compute(Load8(d + n - 8), EightAt(row, offset, u + n - 8));
    int32_t i = (8 - (u & 7)) & 7;
    while (i + 8 <= n) {
      const int32_t at = u + i;
      const MAlphaMaskSector* s = row + (at >> 4);
      if ((at & 15) == 0 && i + 16 <= n) {
        // Whole sectors; neighbouring uniform ones of one value in one go.
        int32_t k = 16;
        if (s->block != nullptr) {
          blend.Sixteen(d + i, s->block + offset);
        } else {
          while (i + k + 16 <= n && s[1].block == nullptr && s[1].uniform == s->uniform) {
            ++s;
            k += 16;
          }
          blend.Uniform(d + i, s->uniform, k);
        }
        i += k;
        continue;
      }
      Store8(d + i, blend.Compute(Load8(d + i), EightInSector(*s, offset, at & 15)));
      i += 8;
    }
    if (head) Store8(d, first);
    if (tail) Store8(d + n - 8, last);
  }
};

}  // namespace

AVX2 void AlphablendWalkAvx2(const ClippedArea& area, const MAlphaMask& mask, const MColor& color) noexcept {
  const Alphablend8 blend(color);
  Walk(area, mask, Span8{blend, mask});
}

}  // namespace alphamask
