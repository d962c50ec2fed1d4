#pragma once
// The lane loops' shared parts (FlangerLanes.h), for both readers and both
// instruction sets: the vector helpers of two lanes, the input chain's
// saturation and the jet gains in both lanes, the values a chunk's passes
// leave for its feedback pass, the lines' block steps, and the loop table's
// columns, which each reader's and instruction set's file fills. Private to
// the lane loops' files.
//
// Thread: the audio thread; nothing here allocates or locks.

#include "effect/FlangerLanes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace flanger_lanes {

constexpr double kHighPassOffset = static_cast<double>(1e-15f);

inline double Low(__m128d v) { return _mm_cvtsd_f64(v); }
inline double High(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
inline float Low(__m128 v) { return _mm_cvtss_f32(v); }
inline float High(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1)); }
inline __m128 Floats(float lane0, float lane1) { return _mm_unpacklo_ps(_mm_set_ss(lane0), _mm_set_ss(lane1)); }

// The biquad of FlangerBiquad::Run in both lanes.
struct BiquadLanes {
  __m128d b0, b1, b2, minusA1, minusA2;

  explicit BiquadLanes(const FlangerBiquad& q)
      : b0(_mm_set1_pd(q.b0)),
        b1(_mm_set1_pd(q.b1)),
        b2(_mm_set1_pd(q.b2)),
        minusA1(_mm_set1_pd(q.minusA1)),
        minusA2(_mm_set1_pd(q.minusA2)) {}
  __m128d Run(__m128d x, __m128d& z1, __m128d& z2) const {
    const __m128d y = _mm_add_pd(_mm_mul_pd(b0, x), z1);
    z1 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(b1, x), _mm_mul_pd(minusA1, y)), z2);
    z2 = _mm_add_pd(_mm_mul_pd(b2, x), _mm_mul_pd(minusA2, y));
    return y;
  }
};

inline __m128d Select(__m128d mask, __m128d yes, __m128d no) {
  return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

// True for the lanes of a truncation that did not fit 32 bits (or was not a
// number): cvttpd2dq gives INT32_MIN for them.
inline bool TruncationFailed(__m128i whole) {
  return (_mm_movemask_epi8(_mm_cmpeq_epi32(whole, _mm_set1_epi32(INT32_MIN))) & 0xFF) != 0;
}

// The shape table of both lanes at s table points: MShapeTableView::Interpolate.
[[gnu::always_inline]] inline __m128d InterpolatePair(const float* table, __m128d s) {
  const __m128d inside = _mm_and_pd(_mm_cmpge_pd(s, _mm_setzero_pd()), _mm_cmplt_pd(s, _mm_set1_pd(1e15)));
  s = _mm_and_pd(inside, s);
  const __m128i whole = _mm_cvttpd_epi32(s);
  if (TruncationFailed(whole))
    return _mm_set_pd(MShapeTableView::Interpolate(table, High(s)), MShapeTableView::Interpolate(table, Low(s)));
  const __m128 f = _mm_cvtpd_ps(_mm_sub_pd(s, _mm_cvtepi32_pd(whole)));
  const __m128i j = _mm_and_si128(whole, _mm_set1_epi32(MShapeTableView::kTableLength - 1));
  const float* at0 = table + _mm_cvtsi128_si32(j);
  const float* at1 = table + _mm_cvtsi128_si32(_mm_shuffle_epi32(j, 1));
  // (t[j0], t[j1], t[j0 + 1], t[j1 + 1])
  const __m128 points = _mm_unpacklo_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at0))),
                                        _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at1))));
  const __m128 value =
      _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), f), points), _mm_mul_ps(f, _mm_movehl_ps(points, points)));
  return _mm_cvtps_pd(value);
}

// FlangerBoundFeed in four lanes; the constant first, so that a NaN passes.
[[gnu::always_inline]] inline __m128 BoundFeed(__m128 fed) {
  return _mm_max_ps(_mm_set1_ps(-kFlangerFeedLimit), _mm_min_ps(_mm_set1_ps(kFlangerFeedLimit), fed));
}

// The saturation step of FlangerSaturate in both lanes, its constants held
// in registers for the block; the Pade curve (the flanger's) in the lanes,
// any other one lane by lane.
struct SaturatorLanes {
  const MWaveShaper& shaper;
  const bool pade;
  const double mixValue, complementValue, asymmetryValue;
  const __m128d knee, normalisation, inputScale, outputScale, mix, complement, asymmetry;

  SaturatorLanes(const MWaveShaper* s, double mixIn, double complementIn, double asymmetryIn)
      : shaper(*s),
        pade(s->type == MWaveShaper::PadeTanh),
        mixValue(mixIn),
        complementValue(complementIn),
        asymmetryValue(asymmetryIn),
        knee(_mm_set1_pd(s->knee)),
        normalisation(_mm_set1_pd(s->normalisation)),
        inputScale(_mm_set1_pd(s->inputScale)),
        outputScale(_mm_set1_pd(s->outputScale)),
        mix(_mm_set1_pd(mixIn)),
        complement(_mm_set1_pd(complementIn)),
        asymmetry(_mm_set1_pd(asymmetryIn)) {}

  [[gnu::always_inline]] __m128d Run(__m128d f) const {
    if (!pade)
      return _mm_set_pd(FlangerSaturate(shaper, High(f), mixValue, complementValue, asymmetryValue),
                        FlangerSaturate(shaper, Low(f), mixValue, complementValue, asymmetryValue));
    // MWaveShaper::Process: the curve of |f| with the sign of f.
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d nonNegative = _mm_cmpge_pd(f, _mm_setzero_pd());
    const __m128d x = Select(nonNegative, f, _mm_xor_pd(f, sign));
    const __m128d v = _mm_mul_pd(inputScale, _mm_sub_pd(x, knee));
    const __m128d curve =
        _mm_div_pd(_mm_mul_pd(_mm_mul_pd(outputScale, v), _mm_add_pd(_mm_mul_pd(v, v), _mm_set1_pd(27.0))),
                   _mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(9.0), v), v), _mm_set1_pd(27.0)));
    const __m128d positive =
        Select(_mm_cmplt_pd(x, knee), _mm_mul_pd(x, normalisation),
               Select(_mm_cmplt_pd(x, one), _mm_mul_pd(_mm_add_pd(curve, knee), normalisation), one));
    const __m128d shaped = Select(nonNegative, positive, _mm_xor_pd(positive, sign));
    const __m128d difference = _mm_sub_pd(shaped, f);
    return Bound(
        _mm_add_pd(_mm_mul_pd(_mm_add_pd(shaped, _mm_mul_pd(_mm_mul_pd(difference, difference), asymmetry)), mix),
                   _mm_mul_pd(f, complement)));
  }

  // FlangerSaturate's bound; the constant first, so that a NaN passes.
  [[gnu::always_inline]] static __m128d Bound(__m128d v) {
    return _mm_max_pd(_mm_set1_pd(-kFlangerSaturationLimit), _mm_min_pd(_mm_set1_pd(kFlangerSaturationLimit), v));
  }

  // The flanger's own curve: Pade, a knee of +0 and an asymmetry of 1, where
  // the knee's and the asymmetry's steps change no bits.
  bool FlangerCurve() const {
    return pade && shaper.knee == 0.0 && !std::signbit(shaper.knee) && asymmetryValue == 1.0;
  }

  // Run over n values (pairs of lanes), into floats.
  void Block(const double* f, float* v, int32_t n) const {
    for (int32_t k = 0; k + 2 <= n; k += 2)
      _mm_storel_pi(reinterpret_cast<__m64*>(v + k), _mm_cvtpd_ps(Run(_mm_loadu_pd(f + k))));
  }
};

// FlangerBlockStep in both lanes, on one of the channels' blockers
// (FlangerChannel::fedBlocker or wetBlocker). The states run on from chunk
// to chunk and go back to the channels at the block's end.
struct LaneBlocker {
  const double pole, gain, offset;
  FlangerBlockerState FlangerChannel::*const which;
  __m128d input, output;

  LaneBlocker(const FlangerBlock& block, FlangerChannel* const* channels, FlangerBlockerState FlangerChannel::*blocker)
      : pole(block.blockerPole),
        gain(block.blockerGain),
        offset(blocker == &FlangerChannel::fedBlocker ? kFedBlockerOffset : kWetBlockerOffset),
        which(blocker),
        input(_mm_set_pd((channels[1]->*blocker).input, (channels[0]->*blocker).input)),
        output(_mm_set_pd((channels[1]->*blocker).output, (channels[0]->*blocker).output)) {}

  // One sample of both lanes.
  [[gnu::always_inline]] __m128d Step(__m128d x) {
    output = _mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_sub_pd(x, input), _mm_set1_pd(offset)), _mm_set1_pd(gain)),
                        _mm_mul_pd(_mm_set1_pd(pole), output));
    input = x;
    return output;
  }

  // A chunk's input chain values, as floats, in place: lane l's value of
  // sample k at lane_l[k stride].
  [[gnu::always_inline]] void Run(float* lane0, float* lane1, int32_t stride, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
      float& v0 = lane0[k * stride];
      float& v1 = lane1[k * stride];
      const __m128 y = _mm_cvtpd_ps(Step(_mm_cvtps_pd(Floats(v0, v1))));
      v0 = Low(y);
      v1 = High(y);
    }
  }

  void StoreTo(FlangerChannel* const* channels) const {
    alignas(16) double in[2], out[2];
    _mm_store_pd(in, input);
    _mm_store_pd(out, output);
    for (int32_t l = 0; l < 2; ++l) {
      FlangerBlockerState state{in[l], out[l]};
      if (which == &FlangerChannel::wetBlocker) FlangerSettleBlocker(state);
      channels[l]->*which = state;
    }
  }
};

// FlangerJetGain of both lanes' shape values at the table positions
// g[2 k + lane], in place, minus offset[k] (1 or 0: no sign change, as the
// gain is never -0).
inline void JetGains(const float* table, double* g, const double* offset, int32_t n) {
  const __m128d one = _mm_set1_pd(1.0), half = _mm_set1_pd(0.5);
  for (int32_t k = 0; k < n; ++k) {
    const __m128d value = InterpolatePair(table, _mm_load_pd(g + 2 * k));
    _mm_store_pd(g + 2 * k, _mm_sub_pd(_mm_mul_pd(_mm_add_pd(value, one), half), _mm_set1_pd(offset[k])));
  }
}

// Samples per pass: the loop runs in chunks, each in three passes over the
// chunk (read points, input chain, then the feedback loop), which keeps the
// serial work of each short enough to overlap across samples.
constexpr int32_t kChunk = 64;
// Most cubic reads a run of samples takes before the run's writes.
constexpr int32_t kCubicRun = 16;
// Most sinc sums that run side by side.
constexpr int32_t kSincGroup = 8;

// The setup of a chunk's sinc reads per sample and lane, worked out for the
// whole chunk before its feedback pass: SincRead's values, where the taps
// lie in the ring and how many writes each sample's reads lie clear of.
template <int32_t N>
struct SincChunkReads {
  alignas(32) double before[N][2];       // 128 t
  alignas(32) double after[N][2];        // 128 (1 - t)
  alignas(32) double wholeBefore[N][2];  // the rows as doubles
  alignas(32) double wholeAfter[N][2];
  alignas(16) int32_t rowBefore[N][2];
  alignas(16) int32_t rowAfter[N][2];
  // x[0]'s index in the ring where all 37 taps lie within it, else -1.
  alignas(16) int32_t first[N][2];
  alignas(16) int32_t hold[N];    // every tap of both lanes' reads uses the rows
  alignas(16) int32_t shared[N];  // both lanes read at the same fraction (the same bits)
  // The most writes before sample k that both its reads lie clear of
  // (AheadOfWrites with 18 taps either side); zero past the chunk.
  alignas(32) int32_t clear[N + 8];
};

// What the first two passes leave for the feedback loop, both lanes side by
// side per sample.
struct ChunkValues {
  alignas(16) double t[kChunk][2];         // read fractions
  alignas(16) double m[kChunk][2];         // read offsets, for reads the fast path cannot take
  alignas(32) double jetGain[kChunk][2];   // the shape table's position, then the jet gain
  double jetOffset[kChunk];                // FlangerJetGain's 1 for a jet of 0 or more, else 0
  alignas(16) int32_t whole[kChunk][2];    // INT32_MIN: the read takes the general path
  alignas(16) int32_t start[kChunk][2];    // cubic: the first tap's index in the ring, or -1 for the general path
  alignas(32) double filtered[kChunk][2];  // the input chain before saturation
  alignas(32) double saturationScratch[2][kChunk][2];
  alignas(16) float fed[kChunk][2];  // the input chain's value fed into the line
  alignas(16) float preDelayed[2][kChunk];
  alignas(16) float dry[2][kChunk];
  // The ramps at each sample, as the one-channel loop advances them.
  alignas(32) double feedback[kChunk];
  alignas(32) double dryGain[kChunk];  // while the depth ramps
  alignas(32) double wetGain[kChunk];
  alignas(32) double jet[kChunk];
  SincChunkReads<kChunk> sinc;  // the sinc reads' setup, for processors with AVX2
};

// The feedback and depth ramps at sample k into values, advanced as the
// one-channel loop advances them.
template <bool DepthRamping, typename Values>
[[gnu::always_inline]] inline void RecordRamps(const FlangerBlock& block, Values& values, int32_t k, double& feedback,
                                               double& depth) {
  values.feedback[k] = feedback;
  feedback += block.feedback.step;
  if constexpr (DepthRamping) {
    values.dryGain[k] = FlangerDryGain(depth);
    values.wetGain[k] = FlangerWetGain(depth);
    depth += block.depth.step;
  }
}

// MDelayRing::Step over a block, out[k] the ring's output for in[k]; in and
// out lie outside the ring: out is the ring's content oldest first and then
// the input L samples late, and the ring keeps the last L inputs.
inline void DelayBlock(MDelayRing& ring, const float* in, float* out, int32_t count) {
  const auto copy = [](float* to, const float* from, int32_t n) {
    if (n > 0) std::memcpy(to, from, sizeof(float) * static_cast<size_t>(n));
  };
  const int32_t length = ring.length;
  const int32_t position = ring.position;
  float* data = ring.data;
  if (length == 1 && count >= 1) {
    // No pre-delay, the cubic reader's dry line: the most common lines, one
    // copy and not three.
    out[0] = data[0];
    copy(out + 1, in, count - 1);
    data[0] = in[count - 1];
    return;
  }
  if (count <= length) {
    const int32_t first = count < length - position ? count : length - position;
    copy(out, data + position, first);
    copy(data + position, in, first);
    copy(out + first, data, count - first);
    copy(data, in + first, count - first);
    ring.position = position + count >= length ? position + count - length : position + count;
    return;
  }
  copy(out, data + position, length - position);
  copy(out + (length - position), data, position);
  copy(out + length, in, count - length);
  // Slot (p + j) mod L of the new position p holds in[count - L + j].
  const int32_t next = static_cast<int32_t>((static_cast<int64_t>(position) + count) % length);
  const float* last = in + (count - length);
  copy(data + next, last, length - next);
  copy(data, last + (length - next), next);
  ring.position = next;
}

// x - x over a block, or-ed into the guard: all-zero bits while x is finite.
[[gnu::always_inline]] inline __m128 GuardBlock(__m128 guard, const float* x, int32_t count) {
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m128 v = _mm_loadu_ps(x + k);
    guard = _mm_or_ps(guard, _mm_sub_ps(v, v));
  }
  for (; k < count; ++k) {
    const __m128 v = _mm_set_ss(x[k]);
    guard = _mm_or_ps(guard, _mm_sub_ps(v, v));
  }
  return guard;
}

// The loop table's columns: one reader's 32 loops for one instruction set,
// by the selectors' index without its reader bit (FlangerSelectors::Index()
// & 31). Each in the file of its reader and instruction set.
FlangerLaneLoop SelectCubicLaneLoopSSE2(std::size_t index);
FlangerLaneLoop SelectSincLaneLoopSSE2(std::size_t index);
FlangerLaneLoop SelectCubicLaneLoopAVX2(std::size_t index);
FlangerLaneLoop SelectSincLaneLoopAVX2(std::size_t index);

}  // namespace flanger_lanes
