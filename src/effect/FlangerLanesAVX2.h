#pragma once
// The lane loops' AVX2 parts that both readers' AVX2 loops share
// (FlangerLanes.h): the flanger's saturation curve and the jet gains four
// values at a time, the read points of a chunk two samples of both lanes at
// a time, and the AVX2 form of LaneLoopBody's passes. Private to the lane
// loops' files.
//
// Thread: the audio thread; nothing here allocates or locks.

#include "effect/FlangerLanesLoopBody.h"

#include <cstdint>
#include <immintrin.h>

// AVX2 code inlined into callers of its own kind.
#define FLANGER_AVX2 [[gnu::always_inline]] inline __attribute__((target("avx2")))
// Inlined only once its caller lies inside a function for AVX2 processors.
#define FLANGER_AVX2_CALLED inline __attribute__((target("avx2")))

namespace flanger_lanes {

[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d Select4(__m256d mask, __m256d yes, __m256d no) {
  return _mm256_blendv_pd(no, yes, mask);
}

// MWaveShaper::Process takes the curve of |f| and gives it the sign of f.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d Magnitude4(__m256d f, __m256d& nonNegative) {
  nonNegative = _mm256_cmp_pd(f, _mm256_setzero_pd(), _CMP_GE_OQ);
  return Select4(nonNegative, f, _mm256_xor_pd(f, _mm256_set1_pd(-0.0)));
}

// SaturatorLanes::Block four values at a time for processors with AVX2, for
// the flanger's curve: Pade, a knee of +0 and an asymmetry of 1, where the
// steps the knee and the asymmetry take change no bits and are left out
// (x - 0 is x, 1 y is y, and no magnitude lies below a knee of 0); any other
// curve runs SaturatorLanes::Block. Three passes over the block, each with a
// short dependent chain so that many values are in flight at once: the
// curve's numerator and denominator, the quotient and the shaped value, then
// the mix. scratch holds 2 n values.
// FlangerBoundFeed in eight lanes; the constant first, so that a NaN passes.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256 BoundFeed8(__m256 fed) {
  return _mm256_max_ps(_mm256_set1_ps(-kFlangerFeedLimit), _mm256_min_ps(_mm256_set1_ps(kFlangerFeedLimit), fed));
}

// FlangerSaturate's bound in four lanes; the constant first, so that a NaN
// passes.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d BoundSaturation4(__m256d v) {
  return _mm256_max_pd(_mm256_set1_pd(-kFlangerSaturationLimit),
                       _mm256_min_pd(_mm256_set1_pd(kFlangerSaturationLimit), v));
}

inline __attribute__((target("avx2"))) void SaturateBlockAVX2(const SaturatorLanes& s, const double* f, float* v,
                                                              int32_t n, double* scratch) {
  const MWaveShaper& shaper = s.shaper;
  if (!s.FlangerCurve()) return s.Block(f, v, n);
  const __m256d one = _mm256_set1_pd(1.0), sign = _mm256_set1_pd(-0.0);
  const __m256d knee = _mm256_set1_pd(shaper.knee), normalisation = _mm256_set1_pd(shaper.normalisation);
  const __m256d inputScale = _mm256_set1_pd(shaper.inputScale), outputScale = _mm256_set1_pd(shaper.outputScale);
  const __m256d mix = _mm256_set1_pd(s.mixValue), complement = _mm256_set1_pd(s.complementValue);
  const int32_t whole = n & ~3;
  double* numerator = scratch;
  double* denominator = scratch + n;
  for (int32_t k = 0; k < whole; k += 4) {
    __m256d nonNegative;
    const __m256d u = _mm256_mul_pd(inputScale, Magnitude4(_mm256_loadu_pd(f + k), nonNegative));
    _mm256_storeu_pd(numerator + k, _mm256_mul_pd(_mm256_mul_pd(outputScale, u),
                                                  _mm256_add_pd(_mm256_mul_pd(u, u), _mm256_set1_pd(27.0))));
    _mm256_storeu_pd(denominator + k,
                     _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(9.0), u), u), _mm256_set1_pd(27.0)));
  }
  // The shaped values over the numerators.
  for (int32_t k = 0; k < whole; k += 4) {
    __m256d nonNegative;
    const __m256d x = Magnitude4(_mm256_loadu_pd(f + k), nonNegative);
    const __m256d curve = _mm256_div_pd(_mm256_loadu_pd(numerator + k), _mm256_loadu_pd(denominator + k));
    const __m256d positive =
        Select4(_mm256_cmp_pd(x, one, _CMP_LT_OQ), _mm256_mul_pd(_mm256_add_pd(curve, knee), normalisation), one);
    _mm256_storeu_pd(numerator + k, Select4(nonNegative, positive, _mm256_xor_pd(positive, sign)));
  }
  for (int32_t k = 0; k < whole; k += 4) {
    const __m256d x0 = _mm256_loadu_pd(f + k);
    const __m256d shaped = _mm256_loadu_pd(numerator + k);
    const __m256d difference = _mm256_sub_pd(shaped, x0);
    const __m256d result =
        BoundSaturation4(_mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(shaped, _mm256_mul_pd(difference, difference)), mix),
                                       _mm256_mul_pd(x0, complement)));
    _mm_storeu_ps(v + k, _mm256_cvtpd_ps(result));
  }
  s.Block(f + whole, v + whole, n - whole);
}

// MShapeTableView::Interpolate's last step at four table indices j (already
// wrapped) and fractions f.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d ShapeLookup4(const float* table, const int32_t* j,
                                                                                   __m128 f) {
  const auto pair = [table](int32_t at) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + at)));
  };
  // (t[j0], t[j1], t[j0 + 1], t[j1 + 1]) and the same of j2 and j3.
  const __m128 low = _mm_unpacklo_ps(pair(j[0]), pair(j[1]));
  const __m128 high = _mm_unpacklo_ps(pair(j[2]), pair(j[3]));
  return _mm256_cvtps_pd(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), f), _mm_movelh_ps(low, high)),
                                    _mm_mul_ps(f, _mm_movehl_ps(high, low))));
}

// Positions from +0 up to 2^31 need none of MShapeTableView::Interpolate's
// clamping: the sign bits of the result's lanes mark any other (with the
// sign bit set, not a number or far off).
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d ShapeOutside4(__m256d s) {
  return _mm256_or_pd(s, _mm256_cmp_pd(s, _mm256_set1_pd(2147483648.0), _CMP_NLT_UQ));
}

// Interpolate's index and fraction of four positions inside its range.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m128 ShapeIndices4(__m256d s, int32_t* j) {
  const __m128i whole = _mm256_cvttpd_epi32(s);
  _mm_store_si128(reinterpret_cast<__m128i*>(j),
                  _mm_and_si128(whole, _mm_set1_epi32(MShapeTableView::kTableLength - 1)));
  return _mm256_cvtpd_ps(_mm256_sub_pd(s, _mm256_cvtepi32_pd(whole)));
}

// MShapeTableView::Interpolate at four table positions s; any outside its
// fast range sends all four through Interpolate.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d ShapeValues4(const float* table, __m256d s) {
  if (__builtin_expect(_mm256_movemask_pd(ShapeOutside4(s)) != 0, 0)) {
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, s);
    for (double& lane : lanes) lane = MShapeTableView::Interpolate(table, lane);
    return _mm256_load_pd(lanes);
  }
  alignas(16) int32_t j[4];
  const __m128 f = ShapeIndices4(s, j);
  return ShapeLookup4(table, j, f);
}

// FlangerJetGain of four shape values, less their offsets (1 for a jet of
// 0 or more, else 0: no sign change, as the gain is never -0).
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d JetGains4(__m256d value, __m256d offsets) {
  return _mm256_sub_pd(_mm256_mul_pd(_mm256_add_pd(value, _mm256_set1_pd(1.0)), _mm256_set1_pd(0.5)), offsets);
}

// JetGains two samples at a time, for processors with AVX2.
inline __attribute__((target("avx2"))) void JetGainsAVX2(const float* table, double* g, const double* offset,
                                                         int32_t n) {
  int32_t k = 0;
  for (; k + 2 <= n; k += 2) {
    const __m256d value = ShapeValues4(table, _mm256_load_pd(g + 2 * k));
    const __m256d offsets = _mm256_setr_pd(offset[k], offset[k], offset[k + 1], offset[k + 1]);
    _mm256_store_pd(g + 2 * k, JetGains4(value, offsets));
  }
  JetGains(table, g + 2 * k, offset + k, n - k);
}

// JetGainsAVX2 where both lanes hold the same positions (channels at one
// phase): lane 0 of four samples at a time, its gains into both lanes.
inline __attribute__((target("avx2"))) void JetGainsSharedAVX2(const float* table, double* g, const double* offset,
                                                               int32_t n) {
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    // Lane 0 of samples k .. k + 3.
    const __m256d s =
        _mm256_permute4x64_pd(_mm256_unpacklo_pd(_mm256_load_pd(g + 2 * k), _mm256_load_pd(g + 2 * k + 4)), 0xD8);
    const __m256d gains = JetGains4(ShapeValues4(table, s), _mm256_loadu_pd(offset + k));
    _mm256_store_pd(g + 2 * k, _mm256_permute4x64_pd(gains, 0x50));
    _mm256_store_pd(g + 2 * k + 4, _mm256_permute4x64_pd(gains, 0xFA));
  }
  JetGains(table, g + 2 * k, offset + k, n - k);
}

// FlangerJetGain's 1 for a jet of 0 or more, else 0, for n samples' jets.
inline __attribute__((target("avx2"))) void JetOffsetsAVX2(const double* jet, double* offset, int32_t n) {
  int32_t k = 0;
  for (; k + 4 <= n; k += 4)
    _mm256_storeu_pd(offset + k, _mm256_and_pd(_mm256_cmp_pd(_mm256_loadu_pd(jet + k), _mm256_setzero_pd(), _CMP_GE_OQ),
                                               _mm256_set1_pd(1.0)));
  for (; k < n; ++k) offset[k] = jet[k] >= 0.0 ? 1.0 : 0.0;
}

// The read points of a chunk (values.m, t, whole and, for the cubic reader,
// start) at a fixed sweep width r, as the one-sample pass computes them,
// two samples of both lanes at a time for processors with AVX2; the steps
// can run inside another pass, whose latency they fill.
template <bool Sinc>
struct ReadPointsAVX2 {
  ChunkValues& values;
  const double* lfo0;
  const double* lfo1;
  __m256d width, halfWindow, twiceMargin;
  __m128i lengths, lastIndex, lastStart, longEnough;
  // The write positions at samples k and k + 1 of both lanes.
  __m128i positions;

  FLANGER_AVX2_CALLED ReadPointsAVX2(ChunkValues& valuesIn, const double* lfo0In, const double* lfo1In, double r,
                                     const MVibratoRing& modulated0, const MVibratoRing& modulated1, int32_t position0,
                                     int32_t position1)
      : values(valuesIn), lfo0(lfo0In), lfo1(lfo1In) {
    width = _mm256_set1_pd(r);
    halfWindow =
        _mm256_setr_pd(modulated0.halfWindow, modulated1.halfWindow, modulated0.halfWindow, modulated1.halfWindow);
    twiceMargin =
        _mm256_setr_pd(modulated0.twiceMargin, modulated1.twiceMargin, modulated0.twiceMargin, modulated1.twiceMargin);
    const int32_t length0 = modulated0.length, length1 = modulated1.length;
    lengths = _mm_setr_epi32(length0, length1, length0, length1);
    lastIndex = _mm_sub_epi32(lengths, _mm_set1_epi32(1));
    lastStart = _mm_sub_epi32(lengths, _mm_set1_epi32(2));
    longEnough = _mm_cmpgt_epi32(lengths, _mm_set1_epi32(3));
    const auto next = [](int32_t position, int32_t length) {
      return position + 1 > length - 1 ? position + 1 - length : position + 1;
    };
    positions = _mm_setr_epi32(position0, position1, next(position0, length0), next(position1, length1));
  }

  // Samples k and k + 1: lane l of sample k + i in 2 i + l.
  FLANGER_AVX2_CALLED void Two(int32_t k) {
    const __m256d one = _mm256_set1_pd(1.0), minusOne = _mm256_set1_pd(-1.0);
    const __m128i ones = _mm_set1_epi32(1);
    const __m128d a = _mm_loadu_pd(lfo0 + k), b = _mm_loadu_pd(lfo1 + k);
    const __m256d lfo = _mm256_set_m128d(_mm_unpackhi_pd(a, b), _mm_unpacklo_pd(a, b));
    const __m256d clamped = _mm256_min_pd(one, _mm256_max_pd(minusOne, lfo));
    const __m256d m = _mm256_mul_pd(_mm256_sub_pd(clamped, one), width);
    const __m256d q = _mm256_add_pd(_mm256_add_pd(m, halfWindow), twiceMargin);
    const __m128i whole = _mm256_cvttpd_epi32(q);
    _mm256_storeu_pd(values.m[k], m);
    _mm256_storeu_pd(values.t[k], _mm256_sub_pd(q, _mm256_cvtepi32_pd(whole)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values.whole[k]), whole);
    if constexpr (!Sinc) {
      __m128i index = _mm_add_epi32(whole, positions);
      index = _mm_sub_epi32(index, _mm_and_si128(lengths, _mm_cmpgt_epi32(index, lastIndex)));
      const __m128i inside = _mm_and_si128(
          longEnough, _mm_and_si128(_mm_cmpgt_epi32(index, _mm_setzero_si128()), _mm_cmpgt_epi32(lastStart, index)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(values.start[k]),
                       _mm_or_si128(_mm_and_si128(inside, _mm_sub_epi32(index, ones)),
                                    _mm_andnot_si128(inside, _mm_set1_epi32(-1))));
      positions = _mm_add_epi32(positions, _mm_set1_epi32(2));
      positions = _mm_sub_epi32(positions, _mm_and_si128(lengths, _mm_cmpgt_epi32(positions, lastIndex)));
    }
  }

  // The last odd sample k: lanes 0 and 1 of the same steps.
  FLANGER_AVX2_CALLED void One(int32_t k) {
    const __m128i ones = _mm_set1_epi32(1);
    const __m128d clamped = _mm_min_pd(_mm_set1_pd(1.0), _mm_max_pd(_mm_set1_pd(-1.0), _mm_set_pd(lfo1[k], lfo0[k])));
    const __m128d m = _mm_mul_pd(_mm_sub_pd(clamped, _mm_set1_pd(1.0)), _mm256_castpd256_pd128(width));
    const __m128d q =
        _mm_add_pd(_mm_add_pd(m, _mm256_castpd256_pd128(halfWindow)), _mm256_castpd256_pd128(twiceMargin));
    const __m128i whole = _mm_cvttpd_epi32(q);
    _mm_store_pd(values.m[k], m);
    _mm_store_pd(values.t[k], _mm_sub_pd(q, _mm_cvtepi32_pd(whole)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(values.whole[k]), whole);
    if constexpr (!Sinc) {
      __m128i index = _mm_add_epi32(whole, positions);
      index = _mm_sub_epi32(index, _mm_and_si128(lengths, _mm_cmpgt_epi32(index, lastIndex)));
      const __m128i inside = _mm_and_si128(
          longEnough, _mm_and_si128(_mm_cmpgt_epi32(index, _mm_setzero_si128()), _mm_cmpgt_epi32(lastStart, index)));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(values.start[k]),
                       _mm_or_si128(_mm_and_si128(inside, _mm_sub_epi32(index, ones)),
                                    _mm_andnot_si128(inside, _mm_set1_epi32(-1))));
    }
  }

  // The chunk's count samples in a pass of their own.
  FLANGER_AVX2_CALLED void Run(int32_t count) {
    int32_t k = 0;
    for (; k + 2 <= count; k += 2) Two(k);
    if (k < count) One(k);
  }
};

template <>
struct LanePasses<true> {
  // The read points two samples at a time within the input chain's pass,
  // in the shadow of its serial filter sums; sample(k) runs the rest.
  template <bool Sinc, typename Sample>
  [[gnu::always_inline]] static void InputWithReadPoints(ChunkValues& values, const double* lfo0, const double* lfo1,
                                                         double r, const MVibratoRing& modulated0,
                                                         const MVibratoRing& modulated1, int32_t count,
                                                         const Sample& sample) {
    ReadPointsAVX2<Sinc> points(values, lfo0, lfo1, r, modulated0, modulated1, modulated0.position,
                                modulated1.position);
    int32_t k = 0;
    for (; k + 2 <= count; k += 2) {
      points.Two(k);
      sample(k);
      sample(k + 1);
    }
    if (k < count) {
      points.One(k);
      sample(k);
    }
  }
  // FlangerJetGain of the chunk's table positions, in place; shared: both
  // lanes at one phase.
  [[gnu::always_inline]] static void JetGainPass(const float* table, ChunkValues& values, int32_t count, bool shared) {
    JetOffsetsAVX2(values.jet, values.jetOffset, count);
    if (shared)
      JetGainsSharedAVX2(table, values.jetGain[0], values.jetOffset, count);
    else
      JetGainsAVX2(table, values.jetGain[0], values.jetOffset, count);
  }
  // The saturation apart from the filters' serial sums, several samples at once.
  [[gnu::always_inline]] static void SaturationPass(const SaturatorLanes& saturate, ChunkValues& values,
                                                    int32_t count) {
    SaturateBlockAVX2(saturate, values.filtered[0], values.fed[0], 2 * count, values.saturationScratch[0][0]);
  }
};

// The loop of each selector combination in AVX2 code: the same operations
// in three-operand form, and the sinc weights four taps at a time.
template <bool Sinc, bool Dry, bool Saturating, bool Gliding, bool DepthRamping, bool Jet>
__attribute__((target("avx2"), flatten)) uint32_t LaneLoopAVX2(
    const FlangerBlock& block, FlangerChannel* const* channels, const double* const* lfo, const double* jetPhaseStart,
    double& range, double& rangeStep, const float* const* input, float* const* output, int32_t n) {
  return LaneLoopBody<Sinc, Dry, Saturating, Gliding, DepthRamping, Jet, true>(block, channels, lfo, jetPhaseStart,
                                                                               range, rangeStep, input, output, n);
}

}  // namespace flanger_lanes
