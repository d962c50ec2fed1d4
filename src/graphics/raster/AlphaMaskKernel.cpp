#include "graphics/raster/AlphaMaskKernel.h"

#include "platform/system/instruction_sets.h"

#include <algorithm>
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

// One pixel in the low lane, and back.
inline __m128i LoadOne(const MColor* d) noexcept {
  int32_t bits;
  std::memcpy(&bits, d, 4);
  return _mm_cvtsi32_si128(bits);
}
inline void StoreOne(MColor* d, __m128i v) noexcept {
  const int32_t bits = _mm_cvtsi128_si32(v);
  std::memcpy(static_cast<void*>(d), &bits, 4);
}

// What every pixel of one colour needs, computed once per kernel call.
struct Alphablend {
  explicit Alphablend(const MColor& c) noexcept
      : color(c),
        operand(OperandLanes(c)),
        alphaPlusOne(_mm_set1_epi16(static_cast<short>(c.alpha + 1))),
        opaque(c.alpha == 255) {
    MColor solid = c;
    MPixelOperation<MColorOp::Alphablend>::Apply(solid, c, 255);
    int32_t bits;
    std::memcpy(&bits, &solid, 4);
    // At weight 255, d * 0 drops out: the colour channels are (o * 255) >> 8
    // whatever d is.
    fill = _mm_andnot_si128(AlphaBytes(), _mm_set1_epi32(bits));
  }

  // n pixels at weight 0: each colour channel (255 d) >> 8, d - 1 from 1 up.
  static void Lower(MColor* d, int32_t n) noexcept {
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) Store(d + i, _mm_subs_epu8(Load(d + i), OneEachColour()));
    for (; i < n; ++i) StoreOne(d + i, _mm_subs_epu8(LoadOne(d + i), OneEachColour()));
  }

  // n pixels at weight 255 (an opaque colour at full coverage).
  void Fill(MColor* d, int32_t n) const noexcept {
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) Store(d + i, _mm_or_si128(fill, _mm_and_si128(AlphaBytes(), Load(d + i))));
    for (; i < n; ++i) StoreOne(d + i, _mm_or_si128(fill, _mm_and_si128(AlphaBytes(), LoadOne(d + i))));
  }

  // n pixels at one coverage.
  void Uniform(MColor* d, uint8_t coverage, int32_t n) const noexcept {
    const int32_t a = SolidWeight(color, coverage);
    if (a == 0) return Lower(d, n);
    if (a == 255) return Fill(d, n);
    const __m128i zero = _mm_setzero_si128();
    const __m128i weighted = _mm_mullo_epi16(operand, _mm_set1_epi16(static_cast<short>(a)));
    const __m128i keep = _mm_set1_epi16(static_cast<short>(255 - a));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
      const __m128i dp = Load(d + i);
      const __m128i lo = BlendLanes(_mm_unpacklo_epi8(dp, zero), weighted, keep);
      const __m128i hi = BlendLanes(_mm_unpackhi_epi8(dp, zero), weighted, keep);
      Store(d + i, KeepAlpha(_mm_packus_epi16(lo, hi), dp));
    }
    for (; i < n; ++i) MPixelOperation<MColorOp::Alphablend>::Apply(d[i], color, a);
  }

  // The four pixels dp at their four coverage bytes.
  __m128i Compute(__m128i dp, uint32_t four) const noexcept {
    if (four == 0) return _mm_subs_epu8(dp, OneEachColour());
    if (four == 0xFFFFFFFFu && opaque) return _mm_or_si128(fill, _mm_and_si128(AlphaBytes(), dp));
    // Weights ((alpha + 1) * coverage) >> 8, each spread over its pixel.
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i k = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero);
    // An opaque colour's weight is the coverage: (256 k) >> 8.
    const __m128i a = opaque ? k : _mm_srli_epi16(_mm_mullo_epi16(k, alphaPlusOne), 8);
    const __m128i pairs = _mm_unpacklo_epi16(a, a);
    const __m128i alo = _mm_unpacklo_epi32(pairs, pairs);
    const __m128i ahi = _mm_unpackhi_epi32(pairs, pairs);
    const __m128i lo = BlendLanes(_mm_unpacklo_epi8(dp, zero), _mm_mullo_epi16(operand, alo), _mm_sub_epi16(full, alo));
    const __m128i hi = BlendLanes(_mm_unpackhi_epi8(dp, zero), _mm_mullo_epi16(operand, ahi), _mm_sub_epi16(full, ahi));
    return KeepAlpha(_mm_packus_epi16(lo, hi), dp);
  }

  void Four(MColor* d, uint32_t four) const noexcept { Store(d, Compute(Load(d), four)); }

  // n pixels at their coverage bytes.
  void Row(MColor* d, const uint8_t* coverage, int32_t n) const noexcept {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi8(-1);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
      // Sixteen pixels of one coverage, 0 or full, in one go.
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, zero)) == 0xFFFF) {
        Lower(d + i, 16);
      } else if (opaque && _mm_movemask_epi8(_mm_cmpeq_epi8(c, ones)) == 0xFFFF) {
        Fill(d + i, 16);
      } else {
        for (int j = 0; j < 16; j += 4) {
          uint32_t four;
          std::memcpy(&four, coverage + i + j, 4);
          Four(d + i + j, four);
        }
      }
    }
    for (; i + 4 <= n; i += 4) {
      uint32_t four;
      std::memcpy(&four, coverage + i, 4);
      Four(d + i, four);
    }
    for (; i < n; ++i) MPixelOperation<MColorOp::Alphablend>::Apply(d[i], color, SolidWeight(color, coverage[i]));
  }

  MColor color;
  __m128i operand;
  __m128i alphaPlusOne;
  __m128i fill;
  bool opaque;
};

// Mask row v, columns u .. u + n - 1, read from the sectors in place.
// Groups of four pixels start at mask columns that are multiples of 4, so
// a group never spans two sectors. The first and last pixels outside such
// groups are done as whole groups computed from the pixels before anything
// is stored: each result depends on its own pixel only, so a pixel done
// twice gets the same value.
inline void BlendSpan(const Alphablend& blend, MColor* d, const MAlphaMask& mask, int32_t u, int32_t v,
                      int32_t n) noexcept {
  const MAlphaMaskSector* row = mask.GetSectors() + mask.GetSectorsPerRow() * (v >> 4);
  const int32_t offset = (v & 15) << 4;
  auto coverageAt = [&](int32_t at) -> uint8_t {
    const MAlphaMaskSector& s = row[at >> 4];
    return s.block != nullptr ? s.block[offset + (at & 15)] : s.uniform;
  };
  if (n < 4) {
    for (int32_t i = 0; i < n; ++i) {
      MPixelOperation<MColorOp::Alphablend>::Apply(d[i], blend.color, SolidWeight(blend.color, coverageAt(u + i)));
    }
    return;
  }
  auto fourAt = [&](int32_t at) -> uint32_t {
    const MAlphaMaskSector& s = row[at >> 4];
    if ((at & 15) <= 12) {
      uint32_t four = s.uniform * 0x01010101u;
      if (s.block != nullptr) std::memcpy(&four, s.block + offset + (at & 15), 4);
      return four;
    }
    uint32_t four = 0;
    for (int32_t j = 0; j < 4; ++j) four |= uint32_t{coverageAt(at + j)} << (8 * j);
    return four;
  };
  const bool head = (u & 3) != 0;
  const bool tail = ((u + n) & 3) != 0;
  __m128i first = _mm_setzero_si128(), last = _mm_setzero_si128();
  if (head) first = blend.Compute(Load(d), fourAt(u));
  if (tail) last = blend.Compute(Load(d + n - 4), fourAt(u + n - 4));
  int32_t i = (4 - (u & 3)) & 3;
  while (i + 4 <= n) {
    const int32_t at = u + i;
    const MAlphaMaskSector* s = row + (at >> 4);
    if ((at & 15) == 0 && i + 16 <= n) {
      // Whole sectors; neighbouring uniform ones of one value in one go.
      int32_t k = 16;
      if (s->block != nullptr) {
        blend.Row(d + i, s->block + offset, 16);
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
    uint32_t four = s->uniform * 0x01010101u;
    if (s->block != nullptr) std::memcpy(&four, s->block + offset + (at & 15), 4);
    blend.Four(d + i, four);
    i += 4;
  }
  if (head) Store(d, first);
  if (tail) Store(d + n - 4, last);
}

}  // namespace

}  // namespace alphamask

namespace alphamask {

void AlphablendWalkSse2(const ClippedArea& area, const MAlphaMask& mask, const MColor& color) noexcept {
  const Alphablend blend(color);
  Walk(area, mask, [&](MColor* d, int32_t u, int32_t v, int32_t n) { BlendSpan(blend, d, mask, u, v, n); });
}

bool HasAvx2() noexcept {
  static const bool avx2 = vellisant::platform::detect_instruction_sets().avx2;
  return avx2;
}

}  // namespace alphamask

template <>
void AlphaMaskKernel<MColorOp::Alphablend>(MBitmap& target, MRect& rect, const MAlphaMask& mask, int32_t mx, int32_t my,
                                           const MColor& color) noexcept {
  alphamask::ClippedArea area;
  if (!alphamask::Clip(target, rect, mask, mx, my, area)) return;
  if (alphamask::HasAvx2()) {
    alphamask::AlphablendWalkAvx2(area, mask, color);
  } else {
    alphamask::AlphablendWalkSse2(area, mask, color);
  }
}
