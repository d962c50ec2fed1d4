#pragma once
// The lane loops' body (FlangerLanes.h) for both readers and instruction
// sets, in its steps. A block runs in chunks; per chunk the lines before the
// filters take the inputs, one pass forms each sample's read points, ramps
// and input chain, the jet gains and the saturation follow in passes of
// their own, and the feedback pass reads the line, feeds it and mixes. The
// passes that each instruction set runs its own way are LanePasses (SSE2
// here, AVX2 in FlangerLanesAVX2.h); the feedback pass is LaneFeedback, in
// the file of each reader and instruction set. Private to the lane loops'
// files.
//
// Thread: the audio thread; nothing here allocates or locks.

#include "effect/FlangerLanesCommon.h"

#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace flanger_lanes {

// The passes of a chunk that an instruction set runs its own way:
// JetGainPass, SaturationPass and, for AVX2, InputWithReadPoints.
template <bool Avx2>
struct LanePasses;

// A chunk's feedback pass, each reader's and instruction set's own: a static
// Run<Jet, DepthRamping, Saturating>(finish, values, count).
template <bool Sinc, bool Avx2>
struct LaneFeedback;

// The sweep width, the jet oscillator's phases and the ramps, advanced as
// the one-channel loop advances them.
struct LaneRamps {
  const FlangerBlock& block;
  const double target;     // the sweep width a glide ends at
  const double increment;  // the oscillator's phase step
  const MShapeTableView shape;
  double r, dr;  // the sweep width and its glide step
  __m128d psi;   // both lanes' oscillator phases
  double readJet, jetPhase, readFeedback, readDepth;

  [[gnu::always_inline]] LaneRamps(const FlangerBlock& blockIn, const double* jetPhaseStart, double range,
                                   double rangeStep)
      : block(blockIn),
        target(blockIn.targetRange),
        increment(blockIn.increment),
        shape(blockIn.shape),
        r(range),
        dr(rangeStep),
        psi(_mm_set_pd(jetPhaseStart[1], jetPhaseStart[0])),
        readJet(blockIn.jet.start),
        jetPhase(blockIn.jetPhase.start),
        readFeedback(blockIn.feedback.start),
        readDepth(blockIn.depth.start) {}

  // The sweep width one sample on, held at the target once it gets there.
  [[gnu::always_inline]] void Glide() {
    r = r + dr;
    if ((dr > 0.0 && r >= target) || (dr <= 0.0 && r < target)) {
      r = target;
      dr = 0.0;
    }
  }

  // Sample k's feedback and depth ramps and, with the jet, its jet and the
  // shape table's position (the jet gain follows in a pass of its own).
  template <bool DepthRamping, bool Jet, bool Avx2>
  [[gnu::always_inline]] void Record(ChunkValues& values, int32_t k) {
    RecordRamps<DepthRamping>(block, values, k, readFeedback, readDepth);
    if constexpr (Jet) {
      values.jet[k] = readJet;
      psi = _mm_add_pd(psi, _mm_set1_pd(increment));
      _mm_store_pd(values.jetGain[k],
                   _mm_mul_pd(_mm_add_pd(psi, _mm_set1_pd(jetPhase)), _mm_set1_pd(shape.lookupScale)));
      if constexpr (!Avx2) values.jetOffset[k] = readJet >= 0.0 ? 1.0 : 0.0;
      readJet += block.jet.step;
      jetPhase += block.jetPhase.step;
    }
  }
};

// Both lanes' read points sample by sample (values.m, t, whole and, for the
// cubic reader, start), as the one-channel loop reads the modulated lines.
struct LaneReadPoints {
  const __m128d halfWindow, twiceMargin;
  const __m128i lengths, lastIndex, lastStart, longEnough;
  __m128i positions;  // the lanes' write positions at the current sample

  [[gnu::always_inline]] LaneReadPoints(const MVibratoRing& modulated0, const MVibratoRing& modulated1)
      : halfWindow(_mm_set_pd(modulated1.halfWindow, modulated0.halfWindow)),
        twiceMargin(_mm_set_pd(modulated1.twiceMargin, modulated0.twiceMargin)),
        lengths(_mm_setr_epi32(modulated0.length, modulated1.length, 0, 0)),
        lastIndex(_mm_sub_epi32(lengths, _mm_set1_epi32(1))),
        lastStart(_mm_sub_epi32(lengths, _mm_set1_epi32(2))),
        longEnough(_mm_cmpgt_epi32(lengths, _mm_set1_epi32(3))),
        positions(_mm_setzero_si128()) {}

  // A chunk starts at the lines' write positions.
  [[gnu::always_inline]] void StartChunk(const MVibratoRing& modulated0, const MVibratoRing& modulated1) {
    positions = _mm_setr_epi32(modulated0.position, modulated1.position, 0, 0);
  }

  // Sample k's read points at the sweep width, which then glides on.
  template <bool Sinc, bool Gliding>
  [[gnu::always_inline]] void At(const double* lfo0, const double* lfo1, int32_t k, LaneRamps& ramps,
                                 ChunkValues& values) {
    const __m128d one = _mm_set1_pd(1.0);
    const __m128i ones = _mm_set1_epi32(1);
    // ClampBlock's clamp: below -1 becomes -1, then above 1 becomes 1 (NaN stays).
    const __m128d clamped = _mm_min_pd(one, _mm_max_pd(_mm_set1_pd(-1.0), _mm_set_pd(lfo1[k], lfo0[k])));
    const __m128d m = _mm_mul_pd(_mm_sub_pd(clamped, one), _mm_set1_pd(ramps.r));
    if constexpr (Gliding) ramps.Glide();
    // vibrato_detail::ReadAt's position and fraction; a truncation that
    // does not fit 32 bits gives INT32_MIN, which sends the read to the
    // general path.
    const __m128d q = _mm_add_pd(_mm_add_pd(m, halfWindow), twiceMargin);
    const __m128i whole = _mm_cvttpd_epi32(q);
    _mm_store_pd(values.m[k], m);
    _mm_store_pd(values.t[k], _mm_sub_pd(q, _mm_cvtepi32_pd(whole)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(values.whole[k]), whole);
    if constexpr (!Sinc) {
      // vibrato_detail::CubicRing's reduction and its test for four taps
      // within the ring (1 <= i <= L - 3); anything else takes the general
      // path with the index unreduced.
      __m128i index = _mm_add_epi32(whole, positions);
      index = _mm_sub_epi32(index, _mm_and_si128(lengths, _mm_cmpgt_epi32(index, lastIndex)));
      const __m128i inside = _mm_and_si128(
          longEnough, _mm_and_si128(_mm_cmpgt_epi32(index, _mm_setzero_si128()), _mm_cmpgt_epi32(lastStart, index)));
      const __m128i first =
          _mm_or_si128(_mm_and_si128(inside, _mm_sub_epi32(index, ones)), _mm_andnot_si128(inside, _mm_set1_epi32(-1)));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(values.start[k]), first);
      positions = _mm_add_epi32(positions, ones);
      positions = _mm_sub_epi32(positions, _mm_and_si128(lengths, _mm_cmpgt_epi32(positions, lastIndex)));
    }
  }
};

// Both lanes' input chain after the pre-delay: the low-pass, then the
// high-pass, with their states for the block.
struct LaneFilters {
  const BiquadLanes lowPass, highPass;
  __m128d lz1, lz2, hz1, hz2;

  [[gnu::always_inline]] LaneFilters(const FlangerBlock& block, FlangerChannel* const* channels)
      : lowPass(block.lowPass),
        highPass(block.highPass),
        lz1(_mm_set_pd(channels[1]->lowPassZ1, channels[0]->lowPassZ1)),
        lz2(_mm_set_pd(channels[1]->lowPassZ2, channels[0]->lowPassZ2)),
        hz1(_mm_set_pd(channels[1]->highPassZ1, channels[0]->highPassZ1)),
        hz2(_mm_set_pd(channels[1]->highPassZ2, channels[0]->highPassZ2)) {}

  // Sample k's chain, whose serial filter sums overlap the rest of its pass:
  // what the line is fed or, while saturating, the value the saturation
  // takes (after one more offset before the high-pass).
  template <bool Saturating>
  [[gnu::always_inline]] void Run(ChunkValues& values, int32_t k) {
    const __m128 p = Floats(values.preDelayed[0][k], values.preDelayed[1][k]);
    const __m128d u = _mm_cvtps_pd(_mm_add_ps(p, _mm_set1_ps(1e-15f)));
    __m128d a = lowPass.Run(u, lz1, lz2);
    if constexpr (Saturating) a = _mm_add_pd(a, _mm_set1_pd(kHighPassOffset));
    const __m128d f = highPass.Run(a, hz1, hz2);
    if constexpr (Saturating)
      _mm_store_pd(values.filtered[k], f);
    else
      _mm_storel_pi(reinterpret_cast<__m64*>(values.fed[k]), _mm_cvtpd_ps(f));
  }

  [[gnu::always_inline]] void StoreTo(FlangerChannel* const* channels) const {
    channels[0]->lowPassZ1 = Low(lz1);
    channels[1]->lowPassZ1 = High(lz1);
    channels[0]->lowPassZ2 = Low(lz2);
    channels[1]->lowPassZ2 = High(lz2);
    channels[0]->highPassZ1 = Low(hz1);
    channels[1]->highPassZ1 = High(hz1);
    channels[0]->highPassZ2 = Low(hz2);
    channels[1]->highPassZ2 = High(hz2);
  }
};

// Both lanes' lines before the filters: the pre-delay and the dry line.
struct LaneInputLines {
  MDelayRing preDelay0, preDelay1, dry0, dry1;

  [[gnu::always_inline]] explicit LaneInputLines(FlangerChannel* const* channels)
      : preDelay0(channels[0]->preDelay),
        preDelay1(channels[1]->preDelay),
        dry0(channels[0]->dry),
        dry1(channels[1]->dry) {}

  // A chunk's inputs into the lines, their guards or-ed in by lane (lane 0
  // into guard0, lane 1 into guard1). dryInput: what the mix takes as the
  // dry signal, the inputs or the dry line's output.
  template <bool Dry>
  [[gnu::always_inline]] void Feed(ChunkValues& values, const float* input0, const float* input1, int32_t count,
                                   __m128& guard0, __m128& guard1, const float*& dryInput0, const float*& dryInput1) {
    guard0 = GuardBlock(guard0, input0, count);
    guard1 = GuardBlock(guard1, input1, count);
    DelayBlock(preDelay0, input0, values.preDelayed[0], count);
    DelayBlock(preDelay1, input1, values.preDelayed[1], count);
    dryInput0 = input0;
    dryInput1 = input1;
    if constexpr (Dry) {
      DelayBlock(dry0, input0, values.dry[0], count);
      DelayBlock(dry1, input1, values.dry[1], count);
      dryInput0 = values.dry[0];
      dryInput1 = values.dry[1];
    }
  }

  [[gnu::always_inline]] void StoreTo(FlangerChannel* const* channels) const {
    channels[0]->preDelay.position = preDelay0.position;
    channels[1]->preDelay.position = preDelay1.position;
    channels[0]->dry.position = dry0.position;
    channels[1]->dry.position = dry1.position;
  }
};

template <>
struct LanePasses<false> {
  // FlangerJetGain of the chunk's table positions, in place.
  [[gnu::always_inline]] static void JetGainPass(const float* table, ChunkValues& values, int32_t count,
                                                 bool /*shared*/) {
    JetGains(table, values.jetGain[0], values.jetOffset, count);
  }
  // The saturation apart from the filters' serial sums, several samples at once.
  [[gnu::always_inline]] static void SaturationPass(const SaturatorLanes& saturate, ChunkValues& values,
                                                    int32_t count) {
    saturate.Block(values.filtered[0], values.fed[0], 2 * count);
  }
};

// The end of sample k in both lanes from their reads w, as the one-channel
// loop ends it: w times the feedback plus the input chain's value into the
// lines, w (by the jet's factor too, then through the wet signal's DC
// blocker while saturating) mixed with the dry input into the outputs, and
// every value written or-ed into the guard.
template <bool Jet, bool DepthRamping, bool Saturating>
struct LaneFinish {
  MVibratoRing& modulated0;
  MVibratoRing& modulated1;
  const ChunkValues& values;
  const float* dryInput0;
  const float* dryInput1;
  float* output0;
  float* output1;
  double dryGain, wetGain;  // while the depth does not ramp
  __m128& guard;
  LaneBlocker* wetBlocker;  // while saturating

  [[gnu::always_inline]] void operator()(int32_t k, __m128 w) const {
    const __m128d one = _mm_set1_pd(1.0);
    const __m128 fedInput = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values.fed[k])));
    const __m128d wide = _mm_cvtps_pd(w);
    const __m128 fed = BoundFeed(_mm_add_ps(_mm_cvtpd_ps(_mm_mul_pd(wide, _mm_set1_pd(values.feedback[k]))), fedInput));
    guard = _mm_or_ps(guard, _mm_sub_ps(fed, fed));
    modulated0.Write(Low(fed));
    modulated1.Write(High(fed));
    double dryGainNow = dryGain, wetGainNow = wetGain;
    if constexpr (DepthRamping) {
      dryGainNow = values.dryGain[k];
      wetGainNow = values.wetGain[k];
    }
    // Read before output[k] is written: the output may be the input.
    const __m128 d = Floats(dryInput0[k], dryInput1[k]);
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
    guard = _mm_or_ps(guard, _mm_sub_ps(out, out));
    output0[k] = Low(out);
    output1[k] = High(out);
  }
};

// True when the reads of the sample j after the current one, at whole
// parts `whole`, lie clear of the j writes in between: taps from `before`
// samples before to `after` samples after ring index whole + position,
// newest L - whole - after samples back and oldest within the ring.
[[gnu::always_inline]] inline bool AheadOfWrites(const MVibratoRing& modulated0, const MVibratoRing& modulated1,
                                                 const int32_t* whole, int32_t before, int32_t after, int32_t j) {
  return whole[0] >= before && whole[0] < modulated0.length - after - j && whole[1] >= before &&
         whole[1] < modulated1.length - after - j;
}

// A chunk's feedback pass sample by sample: a read the fast paths cannot
// take (a whole part of INT32_MIN) goes through vibrato_detail::ReadAt; from
// any other sample on, readAhead(k) reads it and what it can of the samples
// after it, finishes them and returns how many.
template <bool Sinc, bool Jet, bool DepthRamping, bool Saturating, typename ReadAhead>
[[gnu::always_inline]] inline void FeedbackSamples(const LaneFinish<Jet, DepthRamping, Saturating>& finish,
                                                   const ChunkValues& values, int32_t count,
                                                   const ReadAhead& readAhead) {
  for (int32_t k = 0; k < count;) {
    const int32_t whole0 = values.whole[k][0], whole1 = values.whole[k][1];
    if (whole0 == INT32_MIN || whole1 == INT32_MIN) {
      finish(k, Floats(vibrato_detail::ReadAt<Sinc>(finish.modulated0, values.m[k][0]),
                       vibrato_detail::ReadAt<Sinc>(finish.modulated1, values.m[k][1])));
      ++k;
      continue;
    }
    k += readAhead(k);
  }
}

// A chunk's pass before the feedback pass, sample by sample: the read
// points, the ramps and the input chain. At a fixed sweep width the AVX2
// loops form the read points in the same pass, several samples at once.
template <bool Sinc, bool Saturating, bool Gliding, bool DepthRamping, bool Jet, bool Avx2>
[[gnu::always_inline]] inline void InputPass(LaneReadPoints& points, LaneRamps& ramps, LaneFilters& filters,
                                             ChunkValues& values, const double* lfo0, const double* lfo1,
                                             const MVibratoRing& modulated0, const MVibratoRing& modulated1,
                                             int32_t count) {
  constexpr bool pointsFirst = Avx2 && !Gliding;
  points.StartChunk(modulated0, modulated1);
  const auto sample = [&](int32_t k) __attribute__((always_inline)) {
    if constexpr (!pointsFirst) points.At<Sinc, Gliding>(lfo0, lfo1, k, ramps, values);
    ramps.Record<DepthRamping, Jet, Avx2>(values, k);
    filters.Run<Saturating>(values, k);
  };
  if constexpr (pointsFirst)
    LanePasses<Avx2>::template InputWithReadPoints<Sinc>(values, lfo0, lfo1, ramps.r, modulated0, modulated1, count,
                                                         sample);
  else
    for (int32_t k = 0; k < count; ++k) sample(k);
}

// Bit l set while lane l read and wrote only finite values: both lanes'
// input guards folded into lanes 0 and 1 of the guard.
[[gnu::always_inline]] inline uint32_t FiniteLanes(__m128 guard, __m128 guard0, __m128 guard1) {
  guard0 = _mm_or_ps(guard0, _mm_movehl_ps(guard0, guard0));
  guard0 = _mm_or_ps(guard0, _mm_shuffle_ps(guard0, guard0, 1));
  guard1 = _mm_or_ps(guard1, _mm_movehl_ps(guard1, guard1));
  guard1 = _mm_or_ps(guard1, _mm_shuffle_ps(guard1, guard1, 1));
  guard = _mm_or_ps(guard, _mm_unpacklo_ps(guard0, guard1));
  const int finite = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(guard), _mm_setzero_si128())));
  return static_cast<uint32_t>(finite) & 3u;
}

template <bool Sinc, bool Dry, bool Saturating, bool Gliding, bool DepthRamping, bool Jet, bool Avx2>
[[gnu::always_inline]] inline uint32_t LaneLoopBody(const FlangerBlock& block, FlangerChannel* const* channels,
                                                    const double* const* lfo, const double* jetPhaseStart,
                                                    double& rangeRef, double& rangeStepRef, const float* const* input,
                                                    float* const* output, int32_t n) {
  MVibratoRing modulated0 = channels[0]->modulated, modulated1 = channels[1]->modulated;
  LaneInputLines lines(channels);
  LaneFilters filters(block, channels);
  LaneReadPoints points(modulated0, modulated1);
  LaneRamps ramps(block, jetPhaseStart, rangeRef, rangeStepRef);
  // Both lanes' jet phases run the same course from the same start.
  const bool jetShared = std::memcmp(&jetPhaseStart[0], &jetPhaseStart[1], sizeof(double)) == 0;
  const SaturatorLanes saturate(block.saturator, block.saturation, block.saturationComplement, block.asymmetry);
  LaneBlocker fedBlocker(block, channels, &FlangerChannel::fedBlocker);
  LaneBlocker wetBlocker(block, channels, &FlangerChannel::wetBlocker);
  // Fixed while the depth does not ramp.
  const double dryGain = FlangerDryGain(block.depth.start);
  const double wetGain = FlangerWetGain(block.depth.start);
  // Lanes stay all-zero bits while every written value is finite.
  __m128 guard = _mm_setzero_ps();
  // The inputs' guards, one lane's samples in all four of a register.
  __m128 guard0 = _mm_setzero_ps(), guard1 = _mm_setzero_ps();

  ChunkValues values;
  for (int32_t first = 0; first < n; first += kChunk) {
    const int32_t count = n - first < kChunk ? n - first : kChunk;
    const float* dryInput0;
    const float* dryInput1;
    lines.Feed<Dry>(values, input[0] + first, input[1] + first, count, guard0, guard1, dryInput0, dryInput1);
    InputPass<Sinc, Saturating, Gliding, DepthRamping, Jet, Avx2>(points, ramps, filters, values, lfo[0] + first,
                                                                  lfo[1] + first, modulated0, modulated1, count);
    if constexpr (Jet) LanePasses<Avx2>::JetGainPass(ramps.shape.table, values, count, jetShared);
    if constexpr (Saturating) {
      LanePasses<Avx2>::SaturationPass(saturate, values, count);
      fedBlocker.Run(&values.fed[0][0], &values.fed[0][1], 2, count);
    }

    const LaneFinish<Jet, DepthRamping, Saturating> finish{
        modulated0,        modulated1, values,  dryInput0, dryInput1,  output[0] + first,
        output[1] + first, dryGain,    wetGain, guard,     &wetBlocker};
    LaneFeedback<Sinc, Avx2>::template Run<Jet, DepthRamping, Saturating>(finish, values, count);
  }

  channels[0]->modulated.position = modulated0.position;
  channels[1]->modulated.position = modulated1.position;
  lines.StoreTo(channels);
  filters.StoreTo(channels);
  if constexpr (Saturating) {
    fedBlocker.StoreTo(channels);
    wetBlocker.StoreTo(channels);
  }
  if constexpr (Gliding) {
    rangeRef = ramps.r;
    rangeStepRef = ramps.dr;
  }
  return FiniteLanes(guard, guard0, guard1);
}

// The loop of each selector combination, SSE2 code.
template <bool Sinc, bool Dry, bool Saturating, bool Gliding, bool DepthRamping, bool Jet>
uint32_t LaneLoop(const FlangerBlock& block, FlangerChannel* const* channels, const double* const* lfo,
                  const double* jetPhaseStart, double& range, double& rangeStep, const float* const* input,
                  float* const* output, int32_t n) {
  return LaneLoopBody<Sinc, Dry, Saturating, Gliding, DepthRamping, Jet, false>(block, channels, lfo, jetPhaseStart,
                                                                                range, rangeStep, input, output, n);
}

}  // namespace flanger_lanes
