#pragma once
// The cubic reader's lane loops for processors with AVX2 (FlangerLanes.h):
// at a fixed sweep width CubicLaneLoopAVX2, with its values laid out
// channel by channel; while the sweep width glides, and for lines shorter
// than 8 samples, LaneLoopBody in AVX2 code with the feedback pass here.
// Two files compile them, so that neither takes minutes:
// FlangerLanesCubicAVX2.cpp the loops at a fixed sweep width and the
// table of all, FlangerLanesCubicGlideAVX2.cpp the gliding ones.
//
// Thread: the audio thread; nothing here allocates or locks.

#include "effect/FlangerLanesAVX2.h"
#include "effect/FlangerLanesCubic.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <type_traits>
#include <utility>

namespace flanger_lanes {

namespace {

// The Catmull-Rom step of CatmullRomLanes in eight lanes: four samples of
// both channels.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256 CatmullRom8(__m256 xm1, __m256 x0, __m256 x1,
                                                                                 __m256 x2, __m256 t) {
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 inner = _mm256_add_ps(
      _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(x1, _mm256_set1_ps(2.0f)), xm1),
                    _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(x0, _mm256_set1_ps(5.0f)), x2), half)),
      _mm256_mul_ps(
          _mm256_mul_ps(
              _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_sub_ps(x0, x1), _mm256_set1_ps(3.0f)), xm1), x2), half),
          t));
  return _mm256_add_ps(
      _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(inner, t), _mm256_mul_ps(_mm256_sub_ps(x1, xm1), half)), t), x0);
}

// (x[0], x[0], x[1], x[1]): a per-sample value for two samples of both lanes.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256d Spread(const double* x) {
  return _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(x)), 0x50);
}

// Four samples written into a ring given by its parts (MDelayRing::Write
// four times).
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void WriteFour(float* data, int32_t& position,
                                                                             int32_t length, __m128 v) {
  if (position + 4 < length) {
    _mm_storeu_ps(data + position, v);
    position += 4;
    return;
  }
  alignas(16) float x[4];
  _mm_store_ps(x, v);
  for (const float sample : x) {
    data[position] = sample;
    if (++position >= length) position = 0;
  }
}

// The feedback pass of one chunk of the cubic reader for processors with
// AVX2. Runs of samples whose reads lie clear of the run's writes read
// first, four samples of both lanes at a time, then feed the line and mix
// four at a time, with the operations of the one-sample steps (the wet
// signal's DC blocker's, while saturating, sample after sample).
template <bool Jet, bool DepthRamping, bool Saturating>
struct CubicFeedbackAVX2 {
  MVibratoRing& modulated0;
  MVibratoRing& modulated1;
  const ChunkValues& values;
  const float* dry0;
  const float* dry1;
  float* output0;
  float* output1;
  double dryGain, wetGain;
  __m256 guard;
  LaneBlocker* wetBlocker;  // while saturating

  // One sample of both lanes, the steps of the one-sample loop.
  FLANGER_AVX2 void Finish1(int32_t k, __m128 w) {
    const __m128d one = _mm_set1_pd(1.0);
    const __m128 fedInput = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values.fed[k])));
    const __m128d wide = _mm_cvtps_pd(w);
    const __m128 fed = BoundFeed(_mm_add_ps(_mm_cvtpd_ps(_mm_mul_pd(wide, _mm_set1_pd(values.feedback[k]))), fedInput));
    guard = _mm256_or_ps(guard, _mm256_castps128_ps256(_mm_sub_ps(fed, fed)));
    modulated0.Write(Low(fed));
    modulated1.Write(High(fed));
    double dryGainNow = dryGain, wetGainNow = wetGain;
    if constexpr (DepthRamping) {
      dryGainNow = values.dryGain[k];
      wetGainNow = values.wetGain[k];
    }
    const __m128 d = Floats(dry0[k], dry1[k]);
    const __m128d dryPart = _mm_mul_pd(_mm_cvtps_pd(d), _mm_set1_pd(dryGainNow));
    __m128d wet;
    if constexpr (Jet)
      wet =
          _mm_mul_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_load_pd(values.jetGain[k]), _mm_set1_pd(values.jet[k])), one),
                                _mm_set1_pd(wetGainNow)),
                     wide);
    else
      wet = _mm_mul_pd(_mm_set1_pd(wetGainNow), wide);
    if constexpr (Saturating) wet = wetBlocker->Step(wet);
    const __m128 out = _mm_cvtpd_ps(_mm_add_pd(wet, dryPart));
    guard = _mm256_or_ps(guard, _mm256_castps128_ps256(_mm_sub_ps(out, out)));
    output0[k] = Low(out);
    output1[k] = High(out);
  }

  // Finish1's mix for samples k and k + 1, lane l of sample k + i in 2 i + l.
  FLANGER_AVX2 __m256d Mix2(int32_t k, __m256d wide, __m128 d) const {
    const __m256d dryGains = DepthRamping ? Spread(values.dryGain + k) : _mm256_set1_pd(dryGain);
    const __m256d wetGains = DepthRamping ? Spread(values.wetGain + k) : _mm256_set1_pd(wetGain);
    const __m256d dryPart = _mm256_mul_pd(_mm256_cvtps_pd(d), dryGains);
    __m256d wet;
    if constexpr (Jet)
      wet = _mm256_mul_pd(
          _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(values.jetGain[k]), Spread(values.jet + k)),
                                      _mm256_set1_pd(1.0)),
                        wetGains),
          wide);
    else
      wet = _mm256_mul_pd(wetGains, wide);
    if constexpr (Saturating) {
      // Sample k, then sample k + 1.
      const __m128d first = wetBlocker->Step(_mm256_castpd256_pd128(wet));
      wet = _mm256_set_m128d(wetBlocker->Step(_mm256_extractf128_pd(wet, 1)), first);
    }
    return _mm256_add_pd(wet, dryPart);
  }

  // Finish1 for samples k .. k + 3.
  FLANGER_AVX2 void Finish4(int32_t k, __m256 w) {
    const __m256i byLane = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256d wide01 = _mm256_cvtps_pd(_mm256_castps256_ps128(w));
    const __m256d wide23 = _mm256_cvtps_pd(_mm256_extractf128_ps(w, 1));
    const __m256 fed = BoundFeed8(
        _mm256_add_ps(_mm256_set_m128(_mm256_cvtpd_ps(_mm256_mul_pd(wide23, Spread(values.feedback + k + 2))),
                                      _mm256_cvtpd_ps(_mm256_mul_pd(wide01, Spread(values.feedback + k)))),
                      _mm256_loadu_ps(values.fed[k])));
    guard = _mm256_or_ps(guard, _mm256_sub_ps(fed, fed));
    const __m256 fedByLane = _mm256_permutevar8x32_ps(fed, byLane);
    WriteFour(modulated0.data, modulated0.position, modulated0.length, _mm256_castps256_ps128(fedByLane));
    WriteFour(modulated1.data, modulated1.position, modulated1.length, _mm256_extractf128_ps(fedByLane, 1));
    // Read before the outputs are written: an output may be its input.
    const __m128 d0 = _mm_loadu_ps(dry0 + k), d1 = _mm_loadu_ps(dry1 + k);
    // In order: the wet signal's blocker runs from sample to sample.
    const __m128 early = _mm256_cvtpd_ps(Mix2(k, wide01, _mm_unpacklo_ps(d0, d1)));
    const __m128 late = _mm256_cvtpd_ps(Mix2(k + 2, wide23, _mm_unpackhi_ps(d0, d1)));
    const __m256 out = _mm256_set_m128(late, early);
    guard = _mm256_or_ps(guard, _mm256_sub_ps(out, out));
    const __m256 outByLane = _mm256_permutevar8x32_ps(out, byLane);
    _mm_storeu_ps(output0 + k, _mm256_castps256_ps128(outByLane));
    _mm_storeu_ps(output1 + k, _mm256_extractf128_ps(outByLane, 1));
  }

  // The taps of sample k's read in lane `lane`, j samples into the run.
  static const float* Taps(const MVibratoRing& ring, const ChunkValues& values, int32_t k, int32_t lane, int32_t j,
                           float* spare) {
    const int32_t first = values.start[k][lane];
    if (first >= 0) return ring.data + first;
    _mm_storeu_ps(spare, CubicTaps(ring, values.whole[k][lane] + PositionAhead(ring.position, ring.length, j)));
    return spare;
  }

  // clear[k]: the most writes before sample k that its taps in both lanes
  // lie clear of (whole >= 1 and whole < L - 2 - j), 0 for none.
  FLANGER_AVX2 void ClearReads(int32_t* clear, int32_t count) const {
    const int32_t last0 = modulated0.length - 2, last1 = modulated1.length - 2;
    const __m256i last = _mm256_setr_epi32(last0, last1, last0, last1, last0, last1, last0, last1);
    const __m256i pairs = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    for (int32_t k = 0; k < count; k += 4) {
      const __m256i whole = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values.whole[k]));
      __m256i room = _mm256_and_si256(_mm256_cmpgt_epi32(whole, _mm256_setzero_si256()), _mm256_sub_epi32(last, whole));
      room = _mm256_permutevar8x32_epi32(room, pairs);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(clear + k),
                       _mm_min_epi32(_mm256_castsi256_si128(room), _mm256_extracti128_si256(room, 1)));
    }
  }

  // The chunk's count samples; the guard of what was written, lanes 0 and 1.
  FLANGER_AVX2 __m128 Run(int32_t count) {
    guard = _mm256_setzero_ps();
    // Eight more than a chunk, none clear, for the run search.
    alignas(16) int32_t clear[kChunk + 8];
    ClearReads(clear, count);
    for (int32_t k = count; k < count + 8; ++k) clear[k] = 0;
    alignas(32) float w[kChunk][2];
    for (int32_t k = 0; k < count;) {
      if (values.whole[k][0] == INT32_MIN || values.whole[k][1] == INT32_MIN) {
        Finish1(k, Floats(vibrato_detail::ReadAt<false>(modulated0, values.m[k][0]),
                          vibrato_detail::ReadAt<false>(modulated1, values.m[k][1])));
        ++k;
        continue;
      }
      // This sample and the following ones clear of the run's writes.
      // clear[k + j] > j, eight samples at a time.
      int32_t run = 1;
      while (run < count - k) {
        const __m256i room = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(clear + k + run));
        const __m256i need = _mm256_add_epi32(_mm256_set1_epi32(run), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const uint32_t fits =
            static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(room, need))));
        const int32_t more = std::countr_zero(~fits);
        run += more;
        if (more < 8) break;
      }
      if (run > count - k) run = count - k;
      int32_t j = 0;
      for (; j + 4 <= run; j += 4) {
        const int32_t s = k + j;
        alignas(16) float spare[8][4];
        const float* at[8];
        const __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values.start[s]));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(starts)) == 0) {
          // Every read within its ring.
          for (int32_t i = 0; i < 4; ++i) {
            at[2 * i] = modulated0.data + values.start[s + i][0];
            at[2 * i + 1] = modulated1.data + values.start[s + i][1];
          }
        } else {
          for (int32_t i = 0; i < 4; ++i) {
            at[2 * i] = Taps(modulated0, values, s + i, 0, j + i, spare[2 * i]);
            at[2 * i + 1] = Taps(modulated1, values, s + i, 1, j + i, spare[2 * i + 1]);
          }
        }
        const __m256 t = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_loadu_pd(values.t[s + 2])),
                                         _mm256_cvtpd_ps(_mm256_loadu_pd(values.t[s])));
        // Sample i of lane l in register lane 2 i + l (samples 2 and 3 in the upper half).
        const __m256 lo0 = _mm256_loadu2_m128(at[4], at[0]), lo1 = _mm256_loadu2_m128(at[5], at[1]);
        const __m256 hi0 = _mm256_loadu2_m128(at[6], at[2]), hi1 = _mm256_loadu2_m128(at[7], at[3]);
        const __m256d u0 = _mm256_castps_pd(_mm256_unpacklo_ps(lo0, lo1));
        const __m256d u1 = _mm256_castps_pd(_mm256_unpacklo_ps(hi0, hi1));
        const __m256d v0 = _mm256_castps_pd(_mm256_unpackhi_ps(lo0, lo1));
        const __m256d v1 = _mm256_castps_pd(_mm256_unpackhi_ps(hi0, hi1));
        _mm256_store_ps(
            w[j],
            CatmullRom8(_mm256_castpd_ps(_mm256_unpacklo_pd(u0, u1)), _mm256_castpd_ps(_mm256_unpackhi_pd(u0, u1)),
                        _mm256_castpd_ps(_mm256_unpacklo_pd(v0, v1)), _mm256_castpd_ps(_mm256_unpackhi_pd(v0, v1)), t));
      }
      for (; j < run; ++j) {
        alignas(16) float spare[2][4];
        const __m128 a = _mm_loadu_ps(Taps(modulated0, values, k + j, 0, j, spare[0]));
        const __m128 b = _mm_loadu_ps(Taps(modulated1, values, k + j, 1, j, spare[1]));
        const __m128 t = _mm_cvtpd_ps(_mm_load_pd(values.t[k + j]));
        const __m128 low = _mm_unpacklo_ps(a, b);   // x[i - 1], x[i] of both lanes
        const __m128 high = _mm_unpackhi_ps(a, b);  // x[i + 1], x[i + 2]
        _mm_storel_pi(reinterpret_cast<__m64*>(w[j]),
                      CatmullRomLanes(low, _mm_movehl_ps(low, low), high, _mm_movehl_ps(high, high), t));
      }
      j = 0;
      for (; j + 4 <= run; j += 4) Finish4(k + j, _mm256_load_ps(w[j]));
      for (; j < run; ++j) Finish1(k + j, _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w[j]))));
      k += run;
    }
    const __m128 folded = _mm_or_ps(_mm256_castps256_ps128(guard), _mm256_extractf128_ps(guard, 1));
    return _mm_or_ps(folded, _mm_movehl_ps(folded, folded));
  }
};

// One chunk's feedback pass through CubicFeedbackAVX2.
template <bool Jet, bool DepthRamping, bool Saturating>
__attribute__((target("avx2"))) __m128 CubicFeedbackChunkAVX2(MVibratoRing& modulated0, MVibratoRing& modulated1,
                                                              const ChunkValues& values, const float* dry0,
                                                              const float* dry1, float* output0, float* output1,
                                                              int32_t count, double dryGain, double wetGain,
                                                              LaneBlocker* wetBlocker) {
  CubicFeedbackAVX2<Jet, DepthRamping, Saturating> pass{
      modulated0, modulated1, values, dry0, dry1, output0, output1, dryGain, wetGain, _mm256_setzero_ps(), wetBlocker};
  return pass.Run(count);
}

// --- The cubic reader at a fixed sweep width, for processors with AVX2 ---
//
// The same steps as LaneLoopBody with its values laid out channel by
// channel, so that four samples of one channel sit side by side: the read
// points, the feedback and the mix take them with plain loads and stores,
// and runs of reads whose first taps follow each other load their taps
// directly. The low-pass of sample k and the high-pass of sample k - 1 share
// one register (lanes 0, 1 the low-pass of both channels, 2, 3 the
// high-pass), each lane with its own taps, so that both filters of both
// channels take one set of operations per sample; a chunk's first step
// leaves the high-pass alone and one more step at its end runs only the
// high-pass.

struct CubicChunk {
  alignas(32) double m[2][kChunk];       // read offsets, for reads the fast path cannot take
  alignas(32) float t[2][kChunk];        // read fractions
  alignas(32) int32_t whole[2][kChunk];  // INT32_MIN: the general path
  // The input chain's value fed into the line, from index 4 on (3 takes a
  // chunk's first, discarded high-pass step).
  alignas(32) float fedRows[2][kChunk + 8];
  alignas(32) float preDelayed[2][kChunk];
  alignas(32) float dry[2][kChunk];
  alignas(32) double feedback[kChunk];  // the ramps at each sample
  alignas(32) double dryGain[kChunk];
  alignas(32) double wetGain[kChunk];
  alignas(32) double filteredRows[2][kChunk + 8];  // the input chain before the saturation, as fedRows
  alignas(32) double jet[kChunk];                  // while the jet ramps
  alignas(32) double jetPosition[2][kChunk];  // the jet oscillator's phases, or while a jet ramp moves its positions
  alignas(32) double wetMix[2][kChunk];       // the wet gain with the jet's factor, (g j + 1) w
  alignas(32) double quotients[kChunk];       // the saturation's, one channel at a time
  alignas(32) int32_t jetIndex[2][kChunk];    // the shape table's indices and fractions at jetPosition
  alignas(32) float jetFraction[2][kChunk];
  float* Fed(int32_t c) { return fedRows[c] + 4; }
  const float* Fed(int32_t c) const { return fedRows[c] + 4; }
  double* Filtered(int32_t c) { return filteredRows[c] + 4; }
  const double* Filtered(int32_t c) const { return filteredRows[c] + 4; }
};

// Both channels' low-pass (lanes 0, 1) and high-pass (lanes 2, 3):
// FlangerBiquad::Run in every lane.
struct SkewedBiquads {
  __m256d b0, b1, b2, minusA1, minusA2;

  // From FlangerBlock::skewed.
  FLANGER_AVX2 explicit SkewedBiquads(const double (&taps)[5][4])
      : b0(_mm256_load_pd(taps[0])),
        b1(_mm256_load_pd(taps[1])),
        b2(_mm256_load_pd(taps[2])),
        minusA1(_mm256_load_pd(taps[3])),
        minusA2(_mm256_load_pd(taps[4])) {}
  FLANGER_AVX2 __m256d Run(__m256d x, __m256d& z1, __m256d& z2) const {
    const __m256d y = _mm256_add_pd(_mm256_mul_pd(b0, x), z1);
    z1 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(b1, x), _mm256_mul_pd(minusA1, y)), z2);
    z2 = _mm256_add_pd(_mm256_mul_pd(b2, x), _mm256_mul_pd(minusA2, y));
    return y;
  }
};

// One channel's read points four samples at a time (values.m, t, whole),
// the steps of ReadPointsAVX2.
struct CubicReadPoints {
  __m256d width, halfWindow, twiceMargin;

  FLANGER_AVX2 CubicReadPoints(double r, const MVibratoRing& ring)
      : width(_mm256_set1_pd(r)),
        halfWindow(_mm256_set1_pd(ring.halfWindow)),
        twiceMargin(_mm256_set1_pd(ring.twiceMargin)) {}

  FLANGER_AVX2 void Four(const double* lfo, double* m, float* t, int32_t* whole) const {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d clamped = _mm256_min_pd(one, _mm256_max_pd(_mm256_set1_pd(-1.0), _mm256_loadu_pd(lfo)));
    const __m256d offset = _mm256_mul_pd(_mm256_sub_pd(clamped, one), width);
    const __m256d q = _mm256_add_pd(_mm256_add_pd(offset, halfWindow), twiceMargin);
    const __m128i w = _mm256_cvttpd_epi32(q);
    _mm256_storeu_pd(m, offset);
    _mm_storeu_ps(t, _mm256_cvtpd_ps(_mm256_sub_pd(q, _mm256_cvtepi32_pd(w))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(whole), w);
  }

  // One sample: lane 0 of the same steps.
  FLANGER_AVX2 void One(const double* lfo, double* m, float* t, int32_t* whole) const {
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d clamped = _mm_min_pd(one, _mm_max_pd(_mm_set1_pd(-1.0), _mm_load_sd(lfo)));
    const __m128d offset = _mm_mul_pd(_mm_sub_pd(clamped, one), _mm256_castpd256_pd128(width));
    const __m128d q =
        _mm_add_pd(_mm_add_pd(offset, _mm256_castpd256_pd128(halfWindow)), _mm256_castpd256_pd128(twiceMargin));
    const __m128i w = _mm_cvttpd_epi32(q);
    _mm_store_sd(m, offset);
    _mm_store_ss(t, _mm_cvtpd_ps(_mm_sub_pd(q, _mm_cvtepi32_pd(w))));
    *whole = _mm_cvtsi128_si32(w);
  }
};

// FlangerSaturate for four values of the flanger's curve (Pade, knee +0,
// asymmetry 1). Two of MWaveShaper::Process's steps are cut short where no
// bit of the result changes: the magnitude just clears the sign bit (so -0
// reads as +0), and the knee of +0 is not added (which only turns a curve
// of -0 into +0). Each can only flip the sign of a shaped zero s, and s is
// only ever added to (s - f)^2, which is +0 or more.
struct PlainSaturation4 {
  __m256d normalisation, inputScale, outputScale, mix, complement;

  FLANGER_AVX2 explicit PlainSaturation4(const SaturatorLanes& s)
      : normalisation(_mm256_set1_pd(s.shaper.normalisation)),
        inputScale(_mm256_set1_pd(s.shaper.inputScale)),
        outputScale(_mm256_set1_pd(s.shaper.outputScale)),
        mix(_mm256_set1_pd(s.mixValue)),
        complement(_mm256_set1_pd(s.complementValue)) {}
  // The curve's quotient for |f| < 1.
  FLANGER_AVX2 __m256d Quotient(__m256d f) const {
    const __m256d u = _mm256_mul_pd(inputScale, _mm256_andnot_pd(_mm256_set1_pd(-0.0), f));
    const __m256d numerator =
        _mm256_mul_pd(_mm256_mul_pd(outputScale, u), _mm256_add_pd(_mm256_mul_pd(u, u), _mm256_set1_pd(27.0)));
    const __m256d denominator =
        _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(9.0), u), u), _mm256_set1_pd(27.0));
    return _mm256_div_pd(numerator, denominator);
  }
  // The value fed, from f and its Quotient.
  FLANGER_AVX2 __m256d Finish(__m256d f, __m256d quotient) const {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d negative = _mm256_andnot_pd(_mm256_cmp_pd(f, _mm256_setzero_pd(), _CMP_GE_OQ), sign);
    const __m256d positive = Select4(_mm256_cmp_pd(_mm256_andnot_pd(sign, f), _mm256_set1_pd(1.0), _CMP_LT_OQ),
                                     _mm256_mul_pd(quotient, normalisation), _mm256_set1_pd(1.0));
    const __m256d shaped = _mm256_xor_pd(positive, negative);
    const __m256d difference = _mm256_sub_pd(shaped, f);
    return BoundSaturation4(
        _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(shaped, _mm256_mul_pd(difference, difference)), mix),
                      _mm256_mul_pd(f, complement)));
  }
};

// The input chain's values of a chunk saturated, both channels, into the
// values the lines are fed: a pass of its own, whose quotients overlap
// rather than wait beside the feedback's serial steps.
FLANGER_AVX2 void SaturateChunk(const SaturatorLanes& saturate, const PlainSaturation4& plain, bool plainSaturation,
                                CubicChunk& values, int32_t count) {
  const int32_t whole = count & ~3;
  if (plainSaturation) {
    const PlainSaturation4 curve = plain;
    for (int32_t c = 0; c < 2; ++c) {
      const double* const f = values.Filtered(c);
      float* const v = values.Fed(c);
      // The quotients in a pass of their own: the rest of the curve, waiting
      // on the division, would otherwise hold back the next quotients.
      for (int32_t k = 0; k < whole; k += 4)
        _mm256_store_pd(values.quotients + k, curve.Quotient(_mm256_load_pd(f + k)));
      for (int32_t k = 0; k < whole; k += 4)
        _mm_store_ps(v + k, _mm256_cvtpd_ps(curve.Finish(_mm256_load_pd(f + k), _mm256_load_pd(values.quotients + k))));
    }
  } else {
    for (int32_t c = 0; c < 2; ++c) saturate.Block(values.Filtered(c), values.Fed(c), whole);
  }
  for (int32_t k = whole; k < count; ++k) {
    const __m128 v = _mm_cvtpd_ps(saturate.Run(_mm_set_pd(values.Filtered(1)[k], values.Filtered(0)[k])));
    values.Fed(0)[k] = Low(v);
    values.Fed(1)[k] = High(v);
  }
}

// The jet's factors of the wet gain for a chunk, (g j + 1) w with g the jet
// gain at the jet oscillator's phase: the phases and ramps advanced sample by
// sample as the one-channel loop advances them, then the gains four at a
// time. Channel 0's row serves both channels when they run at one phase.
struct CubicJetMix {
  const FlangerBlock& block;
  const float* table;  // the shape's
  bool shared;
  __m128d psi;  // both channels' oscillator phases
  double readJet, jetPhase;
  // Neither ramp moves: the jet and its phase stay (a -0 that the sums would
  // turn into +0 gives the same gains and mix), and the phases alone are
  // recorded, their positions formed four at a time.
  bool steady;

  // The steady oscillator's phases at samples k .. k + n - 1, recorded
  // beside the filters' longer serial steps, which hide the phases' own.
  FLANGER_AVX2 void Phases(CubicChunk& values, int32_t k, int32_t n) {
    if (!steady) return;
    const __m128d increment = _mm_set1_pd(block.increment);
    if (shared) {
#pragma GCC unroll 4
      for (int32_t i = k; i < k + n; ++i) {
        psi = _mm_add_pd(psi, increment);
        _mm_storel_pd(values.jetPosition[0] + i, psi);
      }
      return;
    }
#pragma GCC unroll 4
    for (int32_t i = k; i < k + n; ++i) {
      psi = _mm_add_pd(psi, increment);
      _mm_storel_pd(values.jetPosition[0] + i, psi);
      _mm_storeh_pd(values.jetPosition[1] + i, psi);
    }
  }

  // The factors of samples 0 .. whole - 1 in the first Rows rows, from their
  // recorded phases (Steady) or positions, in three passes (the table's
  // indices, its values, the factors): each is a short chain of steps, so
  // that many samples' chains overlap. False, with no factor formed, where a
  // position needs Interpolate's clamping.
  template <bool Steady, int32_t Rows, bool DepthRamping>
  FLANGER_AVX2 bool Passes(CubicChunk& values, int32_t whole, double wetGain) const {
    __m256d outside = _mm256_setzero_pd();
    for (int32_t c = 0; c < Rows; ++c)
      for (int32_t k = 0; k < whole; k += 4) {
        const __m256d row = _mm256_load_pd(values.jetPosition[c] + k);
        const __m256d at = Steady ? _mm256_mul_pd(_mm256_add_pd(row, _mm256_set1_pd(jetPhase)),
                                                  _mm256_set1_pd(block.shape.lookupScale))
                                  : row;
        outside = _mm256_or_pd(outside, ShapeOutside4(at));
        _mm_store_ps(values.jetFraction[c] + k, ShapeIndices4(at, values.jetIndex[c] + k));
      }
    if (_mm256_movemask_pd(outside) != 0) return false;
    for (int32_t c = 0; c < Rows; ++c)
      for (int32_t k = 0; k < whole; k += 4)
        _mm256_store_pd(values.wetMix[c] + k,
                        ShapeLookup4(table, values.jetIndex[c] + k, _mm_load_ps(values.jetFraction[c] + k)));
    const __m256d one = _mm256_set1_pd(1.0);
    for (int32_t k = 0; k < whole; k += 4) {
      const __m256d jets = Steady ? _mm256_set1_pd(readJet) : _mm256_load_pd(values.jet + k);
      // FlangerJetGain's 1 for a jet of 0 or more.
      const __m256d offsets = _mm256_and_pd(_mm256_cmp_pd(jets, _mm256_setzero_pd(), _CMP_GE_OQ), one);
      const __m256d wet = DepthRamping ? _mm256_load_pd(values.wetGain + k) : _mm256_set1_pd(wetGain);
      for (int32_t c = 0; c < Rows; ++c) {
        const __m256d gains = JetGains4(_mm256_load_pd(values.wetMix[c] + k), offsets);
        _mm256_store_pd(values.wetMix[c] + k, _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(gains, jets), one), wet));
      }
    }
    return true;
  }

  template <bool DepthRamping>
  FLANGER_AVX2 void Run(CubicChunk& values, int32_t count, double wetGain) {
    const int32_t rows = shared ? 1 : 2;
    if (!steady) {
      const __m128d increment = _mm_set1_pd(block.increment), scale = _mm_set1_pd(block.shape.lookupScale);
      for (int32_t k = 0; k < count; ++k) {
        values.jet[k] = readJet;
        psi = _mm_add_pd(psi, increment);
        const __m128d at = _mm_mul_pd(_mm_add_pd(psi, _mm_set1_pd(jetPhase)), scale);
        _mm_storel_pd(values.jetPosition[0] + k, at);
        _mm_storeh_pd(values.jetPosition[1] + k, at);
        readJet += block.jet.step;
        jetPhase += block.jetPhase.step;
      }
    }
    const auto passes = [&](auto steadyRamps, auto rowCount) __attribute__((always_inline, target("avx2"))) {
      return Passes<decltype(steadyRamps)::value, decltype(rowCount)::value, DepthRamping>(values, count & ~3, wetGain);
    };
    using One = std::integral_constant<int32_t, 1>;
    using Two = std::integral_constant<int32_t, 2>;
    const bool formed = steady && shared ? passes(std::true_type{}, One{})
                        : steady         ? passes(std::true_type{}, Two{})
                        : shared         ? passes(std::false_type{}, One{})
                                         : passes(std::false_type{}, Two{});
    // The rest one sample at a time: the last few, or all where a position
    // is out of the passes' range.
    const int32_t whole = formed ? count & ~3 : 0;
    for (int32_t c = 0; c < rows; ++c)
      for (int32_t k = whole; k < count; ++k) {
        const double jet = steady ? readJet : values.jet[k];
        const double at =
            steady ? (values.jetPosition[c][k] + jetPhase) * block.shape.lookupScale : values.jetPosition[c][k];
        const double wet = DepthRamping ? values.wetGain[k] : wetGain;
        values.wetMix[c][k] = (FlangerJetGain(MShapeTableView::Interpolate(table, at), jet) * jet + 1.0) * wet;
      }
  }
};

// The feedback pass of one chunk, four samples of both channels at a time
// where their reads lie clear of the group's writes, else sample by sample.
// The lines' state lives in locals, so that stores into the lines and the
// outputs never make the compiler reload it.
template <bool Jet, bool DepthRamping, bool Saturating>
struct CubicFeedbackByChannel {
  MVibratoRing* modulated;  // both channels
  const CubicChunk& values;
  const float* dry[2];
  float* output[2];
  bool jetShared;  // both channels at one jet phase: channel 0's wet factors serve both
  double dryGain, wetGain;
  __m128 guard[2];
  LaneBlocker* wetBlocker;  // while saturating

  FLANGER_AVX2 void Run(int32_t count) {
    float* const data0 = modulated[0].data;
    float* const data1 = modulated[1].data;
    const int32_t length0 = modulated[0].length, length1 = modulated[1].length;
    int32_t position0 = modulated[0].position, position1 = modulated[1].position;
    __m128 guard0 = guard[0], guard1 = guard[1];
    const float* const dry0 = dry[0];
    const float* const dry1 = dry[1];
    float* const output0 = output[0];
    float* const output1 = output[1];
    const double* const wetMix0 = values.wetMix[0];
    const double* const wetMix1 = values.wetMix[jetShared ? 0 : 1];
    // Lanes 0 .. 3 channel 0 at samples k .. k + 3, lanes 4 .. 7 channel 1.
    const __m256i lengths = _mm256_setr_m128i(_mm_set1_epi32(length0), _mm_set1_epi32(length1));
    const __m256i lastIndex = _mm256_sub_epi32(lengths, _mm256_set1_epi32(1));
    const __m256i lastStart = _mm256_sub_epi32(lengths, _mm256_set1_epi32(2));
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3);
    // The write positions at samples k .. k + 3 (the lines hold 8 samples or more).
    const auto wrap = [&](__m256i p) __attribute__((always_inline, target("avx2"))) {
      return _mm256_sub_epi32(p, _mm256_and_si256(lengths, _mm256_cmpgt_epi32(p, lastIndex)));
    };
    __m256i positions =
        wrap(_mm256_add_epi32(_mm256_setr_m128i(_mm_set1_epi32(position0), _mm_set1_epi32(position1)), steps));
    const auto write1 = [](float* data, int32_t& position, int32_t length, float x) {
      data[position] = x;
      if (++position >= length) position = 0;
    };
    // The mix of one channel's four samples from their wet parts.
    const auto mix4 = [&](int32_t k, __m256d wet, const float* dryIn, __m256d dryGains)
        __attribute__((always_inline, target("avx2"))) {
      const __m256d dryPart = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(dryIn + k)), dryGains);
      return _mm256_cvtpd_ps(_mm256_add_pd(wet, dryPart));
    };
    // One channel's sample k from its read w, the one-sample loop's steps:
    // what it feeds the line; its wet part.
    const auto feed1 = [&](int32_t k, int32_t c, float w, float fedInput, float* data, int32_t& position,
                           int32_t length, __m128& g) __attribute__((always_inline, target("avx2"))) {
      const double wide = w;
      const float fed = FlangerBoundFeed(static_cast<float>(wide * values.feedback[k]) + fedInput);
      g = _mm_or_ps(g, _mm_set_ss(fed - fed));
      write1(data, position, length, fed);
      const double wetNow = Jet ? (c == 0 ? wetMix0 : wetMix1)[k] : DepthRamping ? values.wetGain[k] : wetGain;
      return wetNow * wide;
    };
    // And its output from the wet part.
    const auto out1 = [&](int32_t k, int32_t c, double wet, __m128& g) __attribute__((always_inline, target("avx2"))) {
      const double dryNow = DepthRamping ? values.dryGain[k] : dryGain;
      const double dryPart = static_cast<double>((c == 0 ? dry0 : dry1)[k]) * dryNow;
      const float out = static_cast<float>(wet + dryPart);
      g = _mm_or_ps(g, _mm_set_ss(out - out));
      (c == 0 ? output0 : output1)[k] = out;
    };
    // Sample k alone, after every earlier write.
    const auto single = [&](int32_t k) __attribute__((always_inline, target("avx2"))) {
      float w[2];
      const MDelayRing ring0{data0, length0, position0}, ring1{data1, length1, position1};
      const int32_t whole0 = values.whole[0][k], whole1 = values.whole[1][k];
      if (whole0 == INT32_MIN || whole1 == INT32_MIN) {
        MVibratoRing line0 = modulated[0], line1 = modulated[1];
        line0.position = position0;
        line1.position = position1;
        w[0] = vibrato_detail::ReadAt<false>(line0, values.m[0][k]);
        w[1] = vibrato_detail::ReadAt<false>(line1, values.m[1][k]);
      } else {
        const __m128 a = CubicTaps(ring0, static_cast<int64_t>(whole0) + position0);
        const __m128 b = CubicTaps(ring1, static_cast<int64_t>(whole1) + position1);
        const __m128 low = _mm_unpacklo_ps(a, b);   // x[i - 1], x[i] of both channels
        const __m128 high = _mm_unpackhi_ps(a, b);  // x[i + 1], x[i + 2]
        const __m128 v = CatmullRomLanes(low, _mm_movehl_ps(low, low), high, _mm_movehl_ps(high, high),
                                         Floats(values.t[0][k], values.t[1][k]));
        w[0] = Low(v);
        w[1] = High(v);
      }
      double wet0 = feed1(k, 0, w[0], values.Fed(0)[k], data0, position0, length0, guard0);
      double wet1 = feed1(k, 1, w[1], values.Fed(1)[k], data1, position1, length1, guard1);
      if constexpr (Saturating) {
        const __m128d blocked = wetBlocker->Step(_mm_set_pd(wet1, wet0));
        wet0 = Low(blocked);
        wet1 = High(blocked);
      }
      out1(k, 0, wet0, guard0);
      out1(k, 1, wet1, guard1);
      positions = wrap(_mm256_add_epi32(positions, _mm256_set1_epi32(1)));
    };

    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
      const __m256i whole = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(values.whole[1] + k),
                                                reinterpret_cast<const __m128i*>(values.whole[0] + k));
      // Sample k + i's taps lie clear of the i writes before it in the
      // group: 1 <= whole and whole < L - 2 - i.
      const __m256i room =
          _mm256_and_si256(_mm256_cmpgt_epi32(whole, _mm256_setzero_si256()), _mm256_sub_epi32(lastStart, whole));
      if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(room, steps))) != 0xFF) {
        for (int32_t i = 0; i < 4; ++i) single(k + i);
        continue;
      }
      // vibrato_detail::CubicRing's index and its test for four taps within the ring.
      const __m256i index = wrap(_mm256_add_epi32(whole, positions));
      const __m256i inside =
          _mm256_and_si256(_mm256_cmpgt_epi32(index, _mm256_setzero_si256()), _mm256_cmpgt_epi32(lastStart, index));
      const __m256i first = _mm256_permutevar8x32_epi32(index, _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4));
      __m256 xm1, x0, x1, x2;
      if (_mm256_movemask_ps(_mm256_castsi256_ps(inside)) == 0xFF &&
          _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(index, _mm256_add_epi32(first, steps)))) == 0xFF) {
        // Each sample's taps one on from the last sample's: the taps in order.
        const float* a = data0 + (_mm256_cvtsi256_si32(index) - 1);
        const float* b = data1 + (_mm256_extract_epi32(index, 4) - 1);
        xm1 = _mm256_loadu2_m128(b, a);
        x0 = _mm256_loadu2_m128(b + 1, a + 1);
        x1 = _mm256_loadu2_m128(b + 2, a + 2);
        x2 = _mm256_loadu2_m128(b + 3, a + 3);
      } else {
        // Sample i's taps in row i, both channels, then turned into columns.
        alignas(32) int32_t at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
        const MDelayRing ring0{data0, length0, position0}, ring1{data1, length1, position1};
        __m256 rows[4];
        for (int32_t i = 0; i < 4; ++i) {
          const __m128 a = at[i] >= 1 && at[i] + 2 < length0
                               ? _mm_loadu_ps(data0 + (at[i] - 1))
                               : CubicTaps(ring0, static_cast<int64_t>(values.whole[0][k + i]) +
                                                      PositionAhead(position0, length0, i));
          const __m128 b = at[4 + i] >= 1 && at[4 + i] + 2 < length1
                               ? _mm_loadu_ps(data1 + (at[4 + i] - 1))
                               : CubicTaps(ring1, static_cast<int64_t>(values.whole[1][k + i]) +
                                                      PositionAhead(position1, length1, i));
          rows[i] = _mm256_set_m128(b, a);
        }
        const __m256 low01 = _mm256_unpacklo_ps(rows[0], rows[1]), low23 = _mm256_unpacklo_ps(rows[2], rows[3]);
        const __m256 high01 = _mm256_unpackhi_ps(rows[0], rows[1]), high23 = _mm256_unpackhi_ps(rows[2], rows[3]);
        xm1 = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(low01), _mm256_castps_pd(low23)));
        x0 = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(low01), _mm256_castps_pd(low23)));
        x1 = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(high01), _mm256_castps_pd(high23)));
        x2 = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(high01), _mm256_castps_pd(high23)));
      }
      const __m256 w = CatmullRom8(xm1, x0, x1, x2, _mm256_loadu2_m128(values.t[1] + k, values.t[0] + k));
      // The writes and the mix, with the operations of the one-sample steps.
      const __m256d feedback = _mm256_loadu_pd(values.feedback + k);
      const __m256d dryGains = DepthRamping ? _mm256_loadu_pd(values.dryGain + k) : _mm256_set1_pd(dryGain);
      const __m256d wetGains0 = Jet            ? _mm256_loadu_pd(wetMix0 + k)
                                : DepthRamping ? _mm256_loadu_pd(values.wetGain + k)
                                               : _mm256_set1_pd(wetGain);
      const __m256d wetGains1 = Jet ? _mm256_loadu_pd(wetMix1 + k) : wetGains0;
      const __m256d wide0 = _mm256_cvtps_pd(_mm256_castps256_ps128(w));
      const __m256d wide1 = _mm256_cvtps_pd(_mm256_extractf128_ps(w, 1));
      const __m128 fed0 =
          BoundFeed(_mm_add_ps(_mm256_cvtpd_ps(_mm256_mul_pd(wide0, feedback)), _mm_loadu_ps(values.Fed(0) + k)));
      const __m128 fed1 =
          BoundFeed(_mm_add_ps(_mm256_cvtpd_ps(_mm256_mul_pd(wide1, feedback)), _mm_loadu_ps(values.Fed(1) + k)));
      guard0 = _mm_or_ps(guard0, _mm_sub_ps(fed0, fed0));
      guard1 = _mm_or_ps(guard1, _mm_sub_ps(fed1, fed1));
      WriteFour(data0, position0, length0, fed0);
      WriteFour(data1, position1, length1, fed1);
      // Each channel's dry input is read before its output is written: they may be one.
      __m256d wet0 = _mm256_mul_pd(wetGains0, wide0), wet1 = _mm256_mul_pd(wetGains1, wide1);
      if constexpr (Saturating) {
        // Sample after sample, both channels side by side, and back.
        const __m256d even = _mm256_unpacklo_pd(wet0, wet1), odd = _mm256_unpackhi_pd(wet0, wet1);
        const __m128d y0 = wetBlocker->Step(_mm256_castpd256_pd128(even));
        const __m128d y1 = wetBlocker->Step(_mm256_castpd256_pd128(odd));
        const __m128d y2 = wetBlocker->Step(_mm256_extractf128_pd(even, 1));
        const __m128d y3 = wetBlocker->Step(_mm256_extractf128_pd(odd, 1));
        const __m256d blockedEven = _mm256_set_m128d(y2, y0), blockedOdd = _mm256_set_m128d(y3, y1);
        wet0 = _mm256_unpacklo_pd(blockedEven, blockedOdd);
        wet1 = _mm256_unpackhi_pd(blockedEven, blockedOdd);
      }
      const __m128 out0 = mix4(k, wet0, dry0, dryGains);
      guard0 = _mm_or_ps(guard0, _mm_sub_ps(out0, out0));
      _mm_storeu_ps(output0 + k, out0);
      const __m128 out1 = mix4(k, wet1, dry1, dryGains);
      guard1 = _mm_or_ps(guard1, _mm_sub_ps(out1, out1));
      _mm_storeu_ps(output1 + k, out1);
      positions = wrap(_mm256_add_epi32(positions, _mm256_set1_epi32(4)));
    }
    for (; k < count; ++k) single(k);

    modulated[0].position = position0;
    modulated[1].position = position1;
    guard[0] = guard0;
    guard[1] = guard1;
  }
};

}  // namespace

// The feedback pass of LaneLoopBody's AVX2 form for the cubic reader.
template <>
struct LaneFeedback<false, true> {
  template <bool Jet, bool DepthRamping, bool Saturating>
  [[gnu::always_inline]] static void Run(const LaneFinish<Jet, DepthRamping, Saturating>& finish, ChunkValues& values,
                                         int32_t count) {
    finish.guard = _mm_or_ps(
        finish.guard, CubicFeedbackChunkAVX2<Jet, DepthRamping, Saturating>(
                          finish.modulated0, finish.modulated1, values, finish.dryInput0, finish.dryInput1,
                          finish.output0, finish.output1, count, finish.dryGain, finish.wetGain, finish.wetBlocker));
  }
};

namespace {

// LaneLoopAVX2 for the cubic reader at a fixed sweep width, through
// CubicChunk's layout; lines shorter than 8 samples take LaneLoopBody.
template <bool Dry, bool Saturating, bool DepthRamping, bool Jet>
__attribute__((target("avx2"))) uint32_t CubicLaneLoopAVX2(const FlangerBlock& block, FlangerChannel* const* channels,
                                                           const double* const* lfo, const double* jetPhaseStart,
                                                           double& range, double& rangeStep, const float* const* input,
                                                           float* const* output, int32_t n) {
  if (channels[0]->modulated.length < 8 || channels[1]->modulated.length < 8)
    return LaneLoopBody<false, Dry, Saturating, false, DepthRamping, Jet, true>(block, channels, lfo, jetPhaseStart,
                                                                                range, rangeStep, input, output, n);
  MVibratoRing modulated[2] = {channels[0]->modulated, channels[1]->modulated};
  MDelayRing preDelay[2] = {channels[0]->preDelay, channels[1]->preDelay};
  MDelayRing dryLine[2] = {channels[0]->dry, channels[1]->dry};
  // Lanes 0, 1: the low-pass of both channels; 2, 3: their high-pass.
  __m256d z1 =
      _mm256_setr_pd(channels[0]->lowPassZ1, channels[1]->lowPassZ1, channels[0]->highPassZ1, channels[1]->highPassZ1);
  __m256d z2 =
      _mm256_setr_pd(channels[0]->lowPassZ2, channels[1]->lowPassZ2, channels[0]->highPassZ2, channels[1]->highPassZ2);
  const SkewedBiquads filters(block.skewed);
  const MShapeTableView shape = block.shape;
  const SaturatorLanes saturate(block.saturator, block.saturation, block.saturationComplement, block.asymmetry);
  const bool plainSaturation = Saturating && saturate.FlangerCurve();
  const PlainSaturation4 plain(saturate);
  LaneBlocker fedBlocker(block, channels, &FlangerChannel::fedBlocker);
  LaneBlocker wetBlocker(block, channels, &FlangerChannel::wetBlocker);
  (void)plainSaturation;
  (void)plain;
  const __m128 tiny = _mm_set1_ps(1e-15f);
  const __m128d highPassOffset = _mm_set1_pd(Saturating ? kHighPassOffset : 0.0);

  double readFeedback = block.feedback.start;
  double readDepth = block.depth.start;
  // Both channels' jet phases run the same course from the same start.
  const bool jetShared = std::memcmp(&jetPhaseStart[0], &jetPhaseStart[1], sizeof(double)) == 0;
  (void)readDepth;

  CubicChunk values;
  CubicFeedbackByChannel<Jet, DepthRamping, Saturating> pass{
      modulated,  values,        {nullptr, nullptr}, {nullptr, nullptr},
      jetShared,  block.dryGain, block.wetGain,      {_mm_setzero_ps(), _mm_setzero_ps()},
      &wetBlocker};
  CubicJetMix jetMix{block,
                     shape.table,
                     jetShared,
                     _mm_set_pd(jetPhaseStart[1], jetPhaseStart[0]),
                     block.jet.start,
                     block.jetPhase.start,
                     block.jet.step == 0.0 && block.jetPhase.step == 0.0};
  __m128 inputGuard[2] = {_mm_setzero_ps(), _mm_setzero_ps()};

  for (int32_t first = 0; first < n; first += kChunk) {
    const int32_t count = n - first < kChunk ? n - first : kChunk;
    const float* in[2] = {input[0] + first, input[1] + first};
    float* out[2] = {output[0] + first, output[1] + first};
    const float* dryIn[2] = {in[0], in[1]};
    for (int32_t c = 0; c < 2; ++c) {
      inputGuard[c] = GuardBlock(inputGuard[c], in[c], count);
      DelayBlock(preDelay[c], in[c], values.preDelayed[c], count);
      if constexpr (Dry) {
        DelayBlock(dryLine[c], in[c], values.dry[c], count);
        dryIn[c] = values.dry[c];
      }
    }
    CubicReadPoints points0(range, modulated[0]), points1(range, modulated[1]);
    const double* lfo0 = lfo[0] + first;
    const double* lfo1 = lfo[1] + first;

    const auto ramps = [&](int32_t k) __attribute__((always_inline, target("avx2"))) {
      RecordRamps<DepthRamping>(block, values, k, readFeedback, readDepth);
    };
    // The input chain's output for four samples of one channel (from k - 1
    // on), and for one sample of both: what the line is fed, or the value
    // the feedback pass saturates.
    const auto feed4 = [&](int32_t c, int32_t k, __m256d f) __attribute__((always_inline, target("avx2"))) {
      if constexpr (Saturating)
        _mm256_storeu_pd(values.Filtered(c) + k, f);
      else
        _mm_storeu_ps(values.Fed(c) + k, _mm256_cvtpd_ps(f));
    };
    const auto feed1 = [&](int32_t k, __m128d f) __attribute__((always_inline, target("avx2"))) {
      if constexpr (Saturating) {
        _mm_storel_pd(values.Filtered(0) + k, f);
        _mm_storeh_pd(values.Filtered(1) + k, f);
      } else {
        const __m128 v = _mm_cvtpd_ps(f);
        values.Fed(0)[k] = Low(v);
        values.Fed(1)[k] = High(v);
      }
    };
    // One filter step: the low-pass of the sample whose input is in the
    // low half of u, the high-pass of the one before.
    __m128d lowPassOut = _mm_setzero_pd();
    const auto step = [&](__m256d x) __attribute__((always_inline, target("avx2"))) {
      const __m256d y = filters.Run(x, z1, z2);
      lowPassOut = _mm_add_pd(_mm256_castpd256_pd128(y), highPassOffset);
      return y;
    };
    // The chunk's first step has no sample for the high-pass yet: its lanes keep their state.
    const __m256d held1 = z1, held2 = z2;
    bool fresh = true;
    const auto settleFirst = [&]() __attribute__((always_inline, target("avx2"))) {
      if (fresh) {
        z1 = _mm256_blend_pd(z1, held1, 0xC);
        z2 = _mm256_blend_pd(z2, held2, 0xC);
        fresh = false;
      }
    };

    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
      points0.Four(lfo0 + k, values.m[0] + k, values.t[0] + k, values.whole[0] + k);
      points1.Four(lfo1 + k, values.m[1] + k, values.t[1] + k, values.whole[1] + k);
      ramps(k);
      ramps(k + 1);
      ramps(k + 2);
      ramps(k + 3);
      if constexpr (Jet) jetMix.Phases(values, k, 4);
      // Both channels' inputs, sample by sample.
      const __m128 p0 = _mm_loadu_ps(values.preDelayed[0] + k), p1 = _mm_loadu_ps(values.preDelayed[1] + k);
      const __m256d u01 = _mm256_cvtps_pd(_mm_add_ps(_mm_unpacklo_ps(p0, p1), tiny));
      const __m256d u23 = _mm256_cvtps_pd(_mm_add_ps(_mm_unpackhi_ps(p0, p1), tiny));
      const __m256d y0 = step(_mm256_insertf128_pd(u01, lowPassOut, 1));
      settleFirst();
      const __m256d y1 = step(_mm256_permute2f128_pd(u01, _mm256_castpd128_pd256(lowPassOut), 0x21));
      const __m256d y2 = step(_mm256_insertf128_pd(u23, lowPassOut, 1));
      const __m256d y3 = step(_mm256_permute2f128_pd(u23, _mm256_castpd128_pd256(lowPassOut), 0x21));
      // The high-pass outputs of samples k - 1 .. k + 2, channel by channel.
      const __m256d f01 = _mm256_permute2f128_pd(y0, y1, 0x31), f23 = _mm256_permute2f128_pd(y2, y3, 0x31);
      feed4(0, k - 1, _mm256_permute4x64_pd(_mm256_unpacklo_pd(f01, f23), 0xD8));
      feed4(1, k - 1, _mm256_permute4x64_pd(_mm256_unpackhi_pd(f01, f23), 0xD8));
    }
    for (; k < count; ++k) {
      points0.One(lfo0 + k, values.m[0] + k, values.t[0] + k, values.whole[0] + k);
      points1.One(lfo1 + k, values.m[1] + k, values.t[1] + k, values.whole[1] + k);
      ramps(k);
      if constexpr (Jet) jetMix.Phases(values, k, 1);
      const __m128d u = _mm_cvtps_pd(_mm_add_ps(Floats(values.preDelayed[0][k], values.preDelayed[1][k]), tiny));
      const __m256d y = step(_mm256_insertf128_pd(_mm256_castpd128_pd256(u), lowPassOut, 1));
      settleFirst();
      feed1(k - 1, _mm256_extractf128_pd(y, 1));
    }
    {
      // The high-pass of the chunk's last sample; the low-pass lanes keep their state.
      const __m256d before1 = z1, before2 = z2;
      const __m128d f = _mm256_extractf128_pd(step(_mm256_insertf128_pd(_mm256_setzero_pd(), lowPassOut, 1)), 1);
      z1 = _mm256_blend_pd(z1, before1, 0x3);
      z2 = _mm256_blend_pd(z2, before2, 0x3);
      feed1(count - 1, f);
    }

    if constexpr (Saturating) {
      SaturateChunk(saturate, plain, plainSaturation, values, count);
      fedBlocker.Run(values.Fed(0), values.Fed(1), 1, count);
    }
    if constexpr (Jet) jetMix.Run<DepthRamping>(values, count, pass.wetGain);
    pass.dry[0] = dryIn[0];
    pass.dry[1] = dryIn[1];
    pass.output[0] = out[0];
    pass.output[1] = out[1];
    pass.Run(count);
  }

  if constexpr (Saturating) {
    fedBlocker.StoreTo(channels);
    wetBlocker.StoreTo(channels);
  }
  for (int32_t c = 0; c < 2; ++c) {
    channels[c]->modulated.position = modulated[c].position;
    channels[c]->preDelay.position = preDelay[c].position;
    channels[c]->dry.position = dryLine[c].position;
  }
  alignas(32) double state1[4], state2[4];
  _mm256_store_pd(state1, z1);
  _mm256_store_pd(state2, z2);
  for (int32_t c = 0; c < 2; ++c) {
    channels[c]->lowPassZ1 = state1[c];
    channels[c]->lowPassZ2 = state2[c];
    channels[c]->highPassZ1 = state1[2 + c];
    channels[c]->highPassZ2 = state2[2 + c];
  }
  // A channel is finite while every bit of its guards is clear.
  const __m128i g0 = _mm_castps_si128(_mm_or_ps(inputGuard[0], pass.guard[0]));
  const __m128i g1 = _mm_castps_si128(_mm_or_ps(inputGuard[1], pass.guard[1]));
  return static_cast<uint32_t>(_mm_testz_si128(g0, g0)) | static_cast<uint32_t>(_mm_testz_si128(g1, g1)) << 1;
}

}  // namespace

// The gliding loops of the table, by Dry, Saturating, DepthRamping and Jet.
#define FLANGER_CUBIC_GLIDING_LOOPS(X) \
  X(false, false, false, false)        \
  X(false, false, false, true)         \
  X(false, false, true, false)         \
  X(false, false, true, true)          \
  X(false, true, false, false)         \
  X(false, true, false, true)          \
  X(false, true, true, false)          \
  X(false, true, true, true)           \
  X(true, false, false, false)         \
  X(true, false, false, true)          \
  X(true, false, true, false)          \
  X(true, false, true, true)           \
  X(true, true, false, false)          \
  X(true, true, false, true)           \
  X(true, true, true, false)           \
  X(true, true, true, true)

#define FLANGER_CUBIC_GLIDING_LOOP(Dry, Saturating, DepthRamping, Jet)                                    \
  uint32_t LaneLoopAVX2<false, Dry, Saturating, true, DepthRamping, Jet>(                                 \
      const FlangerBlock&, FlangerChannel* const*, const double* const*, const double*, double&, double&, \
      const float* const*, float* const*, int32_t)

}  // namespace flanger_lanes
