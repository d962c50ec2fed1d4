/*
 * Blends a row of source pixels onto a target row, with vector code for the Alphablend and Copy
 * operations. Alphablend enters through a dispatcher that picks the AVX2 or the SSE2 loop, and a
 * wide loop passes its leftover pixels to narrower steps, down to MPixelOperation::Apply one at a
 * time. That scalar rule sets the result: the shortcuts and the 16-bit arithmetic must agree with
 * it to the bit, or a pixel's colour would depend on its place in the row.
 */
#include "graphics/raster/BitBltKernel.h"

#include "platform/system/instruction_sets.h"

#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

namespace blit {

namespace {

// Unaligned access, because a clipped row can begin at any pixel. Four MColor must fill exactly 16
// bytes, with alpha in the top byte of each 32-bit lane.
inline __m128i Load(const MColor* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(MColor* p, __m128i v) noexcept { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i AlphaBytes() noexcept { return _mm_set1_epi32(static_cast<int>(0xFF000000u)); }
// The alpha byte is zero here, so subtracting this leaves alpha as it was.
inline __m128i OneEachColour() noexcept { return _mm_set1_epi32(0x00010101); }

// The weights ((source alpha + 1) * g) >> 8 of four pixels, one per 32-bit
// lane.
inline __m128i Weights(__m128i s, __m128i g) noexcept {
  // The largest product is 256 * 255 = 65280, so a 16-bit multiplication loses nothing. Alpha 127
  // with g 128 gives 128 * 128 >> 8 = 64.
  const __m128i alphaPlusOne = _mm_add_epi32(_mm_srli_epi32(s, 24), _mm_set1_epi32(1));
  return _mm_srli_epi32(_mm_mullo_epi16(alphaPlusOne, g), 8);
}

}  // namespace

namespace {

// Four pixels of Alphablend at their weights w (one per 32-bit lane).
// o * a + d * (255 - a) = 255 d + (o - d) a lies in 0 .. 65025, so it can
// be formed modulo 2^16 with one multiplication per channel.
inline __m128i BlendFour(__m128i sp, __m128i dp, __m128i w) noexcept {
  const __m128i zero = _mm_setzero_si128();
  // The weight is copied into both halves of its lane, and the unpacking doubles that again, so
  // all four 16-bit channels of a pixel meet the same weight.
  const __m128i w16 = _mm_or_si128(w, _mm_slli_epi32(w, 16));
  const __m128i alo = _mm_unpacklo_epi32(w16, w16);
  const __m128i ahi = _mm_unpackhi_epi32(w16, w16);
  auto half = [](__m128i o, __m128i d, __m128i a) {
    // With o = 10, d = 200, a = 64: 51000 - 12160 = 38840, and >> 8 gives 151. The shift must be
    // logical, since sums above 32767 have the sign bit set.
    const __m128i d255 = _mm_sub_epi16(_mm_slli_epi16(d, 8), d);
    return _mm_srli_epi16(_mm_add_epi16(d255, _mm_mullo_epi16(_mm_sub_epi16(o, d), a)), 8);
  };
  const __m128i lo = half(_mm_unpacklo_epi8(sp, zero), _mm_unpacklo_epi8(dp, zero), alo);
  const __m128i hi = half(_mm_unpackhi_epi8(sp, zero), _mm_unpackhi_epi8(dp, zero), ahi);
  // Channels are at most 65025 >> 8 = 254, so packing never saturates. Alpha was blended along
  // with the colours and is replaced by the target's own.
  return _mm_or_si128(_mm_andnot_si128(AlphaBytes(), _mm_packus_epi16(lo, hi)), _mm_and_si128(AlphaBytes(), dp));
}

}  // namespace

void BlendSourceRowAlphablendSse2(MColor* d, const MColor* s, int32_t n, uint8_t g) noexcept {
  const __m128i constant = _mm_set1_epi32(g);
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i s0 = Load(s + i), s1 = Load(s + i + 4);
    const __m128i w0 = Weights(s0, constant), w1 = Weights(s1, constant);
    // Weights are at most 255, so the signed pack keeps them exact and one comparison tests all
    // eight.
    const __m128i w = _mm_packs_epi32(w0, w1);
    // Transparent and opaque stretches, common in interface images, need
    // no multiplication: weight 0 gives d - 1 (d * 255 >> 8), weight 255
    // gives s - 1, in each colour channel.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(w, zero)) == 0xFFFF) {
      // Saturation keeps a channel of 0 at 0, as 0 * 255 >> 8 does. Skipping the store would leave
      // 200 where the scalar rule gives 199.
      Store(d + i, _mm_subs_epu8(Load(d + i), OneEachColour()));
      Store(d + i + 4, _mm_subs_epu8(Load(d + i + 4), OneEachColour()));
      continue;
    }
    // Reached only when g and all eight source alphas are 255; lowering either to 254 already
    // gives weight 254.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(w, full)) == 0xFFFF) {
      const __m128i keep = AlphaBytes();
      Store(d + i,
            _mm_or_si128(_mm_andnot_si128(keep, _mm_subs_epu8(s0, OneEachColour())), _mm_and_si128(keep, Load(d + i))));
      Store(d + i + 4, _mm_or_si128(_mm_andnot_si128(keep, _mm_subs_epu8(s1, OneEachColour())),
                                    _mm_and_si128(keep, Load(d + i + 4))));
      continue;
    }
    Store(d + i, BlendFour(s0, Load(d + i), w0));
    Store(d + i + 4, BlendFour(s1, Load(d + i + 4), w1));
  }
  // At most one step, as fewer than eight pixels remain.
  for (; i + 4 <= n; i += 4) {
    const __m128i sp = Load(s + i);
    Store(d + i, BlendFour(sp, Load(d + i), Weights(sp, constant)));
  }
  for (; i < n; ++i) MPixelOperation<MColorOp::Alphablend>::Apply(d[i], s[i], SourceWeight(s[i], g));
}

namespace {

__attribute__((target("avx2"))) inline __m256i LoadAvx2(const MColor* p) noexcept {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline void StoreAvx2(MColor* p, const __m256i& v) noexcept {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// 255 d + (o - d) a modulo 2^16, shifted: the blend of BlendFour.
__attribute__((target("avx2"))) inline __m256i HalfAvx2(const __m256i& o, const __m256i& d, const __m256i& a) noexcept {
  const __m256i d255 = _mm256_sub_epi16(_mm256_slli_epi16(d, 8), d);
  return _mm256_srli_epi16(_mm256_add_epi16(d255, _mm256_mullo_epi16(_mm256_sub_epi16(o, d), a)), 8);
}

}  // namespace

// Eight pixels a step, for processors with AVX2 (picked at run time); the
// rest goes to the four-pixel form. In-lane unpacking keeps each weight
// with its pixel.
__attribute__((target("avx2"))) void BlendSourceRowAlphablendAvx2(MColor* d, const MColor* s, int32_t n,
                                                                  uint8_t g) noexcept {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i constant = _mm256_set1_epi32(g);
  const __m256i opaque = _mm256_set1_epi32(255);
  const __m256i colourOnes = _mm256_set1_epi32(0x00010101);
  const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sp = LoadAvx2(s + i);
    const __m256i w =
        _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_add_epi32(_mm256_srli_epi32(sp, 24), one), constant), 8);
    // The mask has 32 bits, one per byte, so -1 means all eight weights matched.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(w, zero)) == -1) {
      StoreAvx2(d + i, _mm256_subs_epu8(LoadAvx2(d + i), colourOnes));
      continue;
    }
    const __m256i dp = LoadAvx2(d + i);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(w, opaque)) == -1) {
      StoreAvx2(d + i, _mm256_or_si256(_mm256_andnot_si256(alphaBytes, _mm256_subs_epu8(sp, colourOnes)),
                                       _mm256_and_si256(alphaBytes, dp)));
      continue;
    }
    const __m256i w16 = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    // lo holds pixels 0, 1, 4, 5 and hi holds 2, 3, 6, 7; the pack also works within 128-bit
    // halves and so restores the order.
    const __m256i lo =
        HalfAvx2(_mm256_unpacklo_epi8(sp, zero), _mm256_unpacklo_epi8(dp, zero), _mm256_unpacklo_epi32(w16, w16));
    const __m256i hi =
        HalfAvx2(_mm256_unpackhi_epi8(sp, zero), _mm256_unpackhi_epi8(dp, zero), _mm256_unpackhi_epi32(w16, w16));
    StoreAvx2(d + i, _mm256_or_si256(_mm256_andnot_si256(alphaBytes, _mm256_packus_epi16(lo, hi)),
                                     _mm256_and_si256(alphaBytes, dp)));
  }
  // At most seven pixels are left here, or the whole row when it is shorter than eight.
  if (i < n) BlendSourceRowAlphablendSse2(d + i, s + i, n - i, g);
}

void BlendSourceRowAlphablend(MColor* d, const MColor* s, int32_t n, uint8_t g) noexcept {
  // Detected on the first call and kept. The AVX2 form must stay behind this flag, as a processor
  // without it would fault on its instructions.
  static const bool avx2 = vellisant::platform::detect_instruction_sets().avx2;
  if (avx2) {
    BlendSourceRowAlphablendAvx2(d, s, n, g);
  } else {
    BlendSourceRowAlphablendSse2(d, s, n, g);
  }
}

// Colours are copied unscaled and the weight becomes the target's alpha. n must not be negative,
// since the byte count is formed as size_t.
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
    // The weight fits in eight bits, so the shift puts it exactly in the alpha byte: alpha 255
    // with g 128 stores 128.
    Store(d + i, _mm_or_si128(_mm_andnot_si128(AlphaBytes(), sp), _mm_slli_epi32(Weights(sp, constant), 24)));
  }
  for (; i < n; ++i) MPixelOperation<MColorOp::Copy>::Apply(d[i], s[i], SourceWeight(s[i], g));
}

}  // namespace blit
