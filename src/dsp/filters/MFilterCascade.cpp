#include "dsp/filters/MFilterCascade.h"

#include "dsp/kernels/ProcessorFeatures.h"
#include "foundation/MException.h"
#include "platform/dsp/vector_ops.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

void DesignLowPassCascade(MFilterCascade<10>& set, double frequency, double sampleRate, int32_t order) {
  if (order < 0 || order > 10) throw MException(MString("Invalid filter type."), 2);
  if (order == 0) {
    set.sections[0].Setup(MAudioFilters::LowPass6, 0.0, frequency, sampleRate, 0.7071067811865476);
    set.count = 1;
    return;
  }
  const double w = 6.283185307179586 * frequency / sampleRate;
  const double c = std::cos(w);
  const double s = std::sin(w);
  const double amplitude = std::pow(10.0, 0.0 * 0.5 * 0.05);
  const ButterworthSections& row = ButterworthTable[order - 1];
  for (int32_t k = 0; k < order; ++k) {
    MAudioFilters::Filter<double>& f = set.sections[k];
    f.type = MAudioFilters::LowPass;
    f.gain = 0.0;
    f.frequency = frequency;
    f.sampleRate = sampleRate;
    f.q = row.q[k];
    f.cosw = c;
    f.alpha = s / (2.0 * row.q[k]);
    f.ComputeCoefficients(amplitude);
  }
  set.count = order;
}

namespace {

constexpr float kSectionOffset = 1e-15f;

// The sections skewed by one sample: at step t section k takes sample t - k,
// which section k - 1 finished at step t - 1. The sections of a step do not
// wait for each other, where one section after the other waits on every
// sample's recursion. Each section computes exactly what biquad_filter
// computes, in the same order, and the offset follows it as before.
void ProcessSkewed(vellisant::platform::biquad_64f_32f* const* states, int32_t count, const float* source,
                   float* destination, int32_t n) {
  constexpr int32_t kMax = 10;
  double b0[kMax], b1[kMax], b2[kMax], a1[kMax], a2[kMax];
  double x1[kMax], x2[kMax], y1[kMax], y2[kMax];
  float carry[kMax];  // the last output of each section but the last
  for (int32_t k = 0; k < count; ++k) {
    const vellisant::platform::biquad_64f_32f& s = *states[k];
    b0[k] = s.b0;
    b1[k] = s.b1;
    b2[k] = s.b2;
    a1[k] = s.a1;
    a2[k] = s.a2;
    x1[k] = s.x1;
    x2[k] = s.x2;
    y1[k] = s.y1;
    y2[k] = s.y2;
  }
  auto section = [&](int32_t k, double x) {
    const double y = b0[k] * x + b1[k] * x1[k] + b2[k] * x2[k] - a1[k] * y1[k] - a2[k] * y2[k];
    x2[k] = x1[k];
    x1[k] = x;
    y2[k] = y1[k];
    y1[k] = y;
    return static_cast<float>(y) + kSectionOffset;
  };
  const int32_t last = count - 1;
  for (int32_t t = 0; t < n + last; ++t) {
    const int32_t high = t < last ? t : last;
    const int32_t low = t >= n ? t - n + 1 : 0;
    // From the last section down, so that each reads its predecessor's
    // output of the step before. In place, sample t - last is written long
    // after the first section read it.
    for (int32_t k = high; k >= low; --k) {
      const float out = section(k, k == 0 ? double(source[t]) : double(carry[k - 1]));
      if (k == last) {
        destination[t - last] = out;
      } else {
        carry[k] = out;
      }
    }
  }
  for (int32_t k = 0; k < count; ++k) {
    vellisant::platform::biquad_64f_32f& s = *states[k];
    s.x1 = x1[k];
    s.x2 = x2[k];
    s.y1 = y1[k];
    s.y2 = y2[k];
  }
}

// The same with four lanes to a vector, for one signal or two side by side:
// lane Streams k + i holds section k of signal i. The sections are skewed
// by S samples: at step t section k takes sample t - S k, which its
// predecessor (Streams lanes down) finished S steps before, so a step waits
// only on the step S before it, and two signals fill the lanes of a ten-
// section cascade that one leaves partly empty. Each lane computes exactly
// what biquad_filter computes (the same operations in the same order);
// lanes outside their samples (the ramps at both ends, the unused lanes of
// the last vector) keep their states.
//
// A vector only reads outputs of S steps before, so the vectors split into
// stages that each run a whole chunk of steps before the next stage takes
// it: a stage's states stay in registers, where all ten sections of two
// signals do not fit, and its vectors' recursions still overlap. The lanes
// between stages travel through a buffer with a lead of S steps.
template <int32_t Vectors, int32_t Skew, int32_t Signals>
struct SkewedLanes {
  static constexpr int32_t V = Vectors;
  static constexpr int32_t S = Skew;
  static constexpr int32_t Streams = Signals;
  __m256d b0[V], b1[V], b2[V], a1[V], a2[V];
  __m256d x1[V], x2[V], y1[V], y2[V];
  // Step t mod S's slot, read again S steps later: for a stage's first
  // vector its own outputs, for the others their next inputs, put together
  // when their outputs and those of the vector below are at hand.
  __m128 ring[S][V];
  // Each lane's skew S k; far out of range for lanes without a section.
  __m256i delay[V];
  int32_t n, last;
  __m128i pick;  // the last section's lanes, first in the vector
};

// Steps one chunk of the stages takes; the buffers between them live on the
// stack.
constexpr int32_t kChunkSteps = 256;

#define SKEWED_TARGET __attribute__((target("avx2")))
#define SKEWED_INLINE __attribute__((target("avx2"), always_inline)) inline

// One section's output in the cascade's own order of operations (every
// path must round alike): b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
template <class L>
SKEWED_INLINE __m256d SectionOutput(const L& l, int32_t v, __m256d x, __m256d x1, __m256d x2, __m256d y1, __m256d y2) {
  return _mm256_sub_pd(_mm256_sub_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(l.b0[v], x), _mm256_mul_pd(l.b1[v], x1)),
                                                   _mm256_mul_pd(l.b2[v], x2)),
                                     _mm256_mul_pd(l.a1[v], y1)),
                       _mm256_mul_pd(l.a2[v], y2));
}

// Section outputs as the next sections take them: rounded to float, then
// the offset.
SKEWED_INLINE __m128 Passed(__m256d y) { return _mm_add_ps(_mm256_cvtpd_ps(y), _mm_set1_ps(kSectionOffset)); }

// A vector's inputs from its outputs and those of the vector below: lane j
// takes lane j - Streams's output, the lowest lanes from below.
template <int32_t Streams>
SKEWED_INLINE __m128 Shifted(__m128 own, __m128 below) {
  return _mm_castsi128_ps(_mm_alignr_epi8(_mm_castps_si128(own), _mm_castps_si128(below), 16 - 4 * Streams));
}

// The inputs of a stage's first vector: its lowest Streams lanes take the
// stage's input of this step (the source samples, or the lanes below the
// stage S steps ago), the others its own outputs of S steps ago.
template <int32_t Streams>
SKEWED_INLINE __m128 StageInput(const float* in, __m128 own) {
  if constexpr (Streams == 1)
    return Shifted<1>(own, _mm_broadcast_ss(in));
  else
    return _mm_movelh_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(in))), own);
}

// After a stage's step: its top Streams lanes to the next stage, S steps
// ahead, or from the last stage the last section's lanes.
template <int32_t Streams, bool Last>
SKEWED_INLINE void StageOutput(__m128 top, __m128i pick, float* out, int32_t j) {
  if constexpr (Last) {
    const __m128 picked = _mm_permutevar_ps(top, pick);
    if constexpr (Streams == 1)
      _mm_store_ss(out + j, picked);
    else
      _mm_store_sd(reinterpret_cast<double*>(out + 2 * j), _mm_castps_pd(picked));
  } else if constexpr (Streams == 1) {
    _mm_store_ss(out + j, _mm_shuffle_ps(top, top, 0xff));
  } else {
    _mm_storeh_pd(reinterpret_cast<double*>(out + 2 * j), _mm_castps_pd(top));
  }
}

// One step of vectors V0 .. V1 - 1 in the ramps at both ends, lanes outside
// their samples masked. j: the step within the chunk.
template <class L, int32_t V0, int32_t V1, bool Last>
SKEWED_TARGET void StageRampStep(L& l, const float* in, float* out, int32_t t, int32_t j) {
  constexpr int32_t Streams = L::Streams;
  __m128* ring = l.ring[t % L::S];
  __m128 below = _mm_setzero_ps();
  for (int32_t v = V0; v < V1; ++v) {
    // The vector's first and last sections; one without any sample this
    // step only passes on the outputs below it (its own reach only lanes
    // without samples), one with all its lanes in their samples needs no
    // mask.
    const int32_t low = 4 * v / Streams;
    const int32_t high = std::min(l.last, (4 * v + 3) / Streams);
    if (t < L::S * low || t >= l.n + L::S * high) {
      if (v > V0) ring[v] = Shifted<Streams>(_mm_setzero_ps(), below);
      below = _mm_setzero_ps();
      continue;
    }
    const __m128 inputs = v == V0 ? StageInput<Streams>(in + Streams * j, ring[v]) : ring[v];
    const __m256d x = _mm256_cvtps_pd(inputs);
    const __m256d y = SectionOutput(l, v, x, l.x1[v], l.x2[v], l.y1[v], l.y2[v]);
    if (t >= L::S * high && t < l.n + L::S * low) {
      l.x2[v] = l.x1[v];
      l.x1[v] = x;
      l.y2[v] = l.y1[v];
      l.y1[v] = y;
    } else {
      // Lanes outside their samples feed only lanes outside theirs.
      const __m256i sample = _mm256_sub_epi64(_mm256_set1_epi64x(t), l.delay[v]);
      const __m256d keep = _mm256_castsi256_pd(_mm256_and_si256(_mm256_cmpgt_epi64(sample, _mm256_set1_epi64x(-1)),
                                                                _mm256_cmpgt_epi64(_mm256_set1_epi64x(l.n), sample)));
      l.x2[v] = _mm256_blendv_pd(l.x2[v], l.x1[v], keep);
      l.x1[v] = _mm256_blendv_pd(l.x1[v], x, keep);
      l.y2[v] = _mm256_blendv_pd(l.y2[v], l.y1[v], keep);
      l.y1[v] = _mm256_blendv_pd(l.y1[v], y, keep);
    }
    const __m128 passed = Passed(y);
    ring[v] = v == V0 ? passed : Shifted<Streams>(passed, below);
    below = passed;
  }
  StageOutput<Streams, Last>(below, l.pick, out, Last ? j : j + L::S);
}

// The steps of vectors V0 .. V1 - 1 from t (a multiple of S) while every
// lane of them takes its sample, up to end, S at a time with the states'
// roles swapped rather than moved: x[p] and y[p] hold a vector's input and
// output of the last step of parity p, in registers for the whole run.
// Returns the first step not taken.
template <class L, int32_t V0, int32_t V1, bool Last>
SKEWED_TARGET int32_t StageFullSteps(L& l, const float* in, float* out, int32_t t, int32_t j, int32_t end) {
  constexpr int32_t S = L::S;
  constexpr int32_t Streams = L::Streams;
  static_assert(S % 2 == 0, "a run of S steps ends at the parity it began with");
  constexpr int32_t W = V1 - V0;
  __m256d x[2][W], y[2][W];
  for (int32_t w = 0; w < W; ++w) {
    x[1][w] = l.x1[V0 + w];  // step t - 1 has parity 1
    x[0][w] = l.x2[V0 + w];
    y[1][w] = l.y1[V0 + w];
    y[0][w] = l.y2[V0 + w];
  }
  const __m128i pick = l.pick;
  const auto step = [&](int32_t u, int32_t at) __attribute__((always_inline, target("avx2"))) {
    __m128* ring = l.ring[u];
    const int32_t p = u & 1;
    __m128 below = _mm_setzero_ps();
#pragma GCC unroll 5
    for (int32_t w = 0; w < W; ++w) {
      const int32_t v = V0 + w;
      const __m128 inputs = w == 0 ? StageInput<Streams>(in + Streams * at, ring[v]) : ring[v];
      const __m256d input = _mm256_cvtps_pd(inputs);
      const __m256d result = SectionOutput(l, v, input, x[1 - p][w], x[p][w], y[1 - p][w], y[p][w]);
      x[p][w] = input;
      y[p][w] = result;
      const __m128 passed = Passed(result);
      ring[v] = w == 0 ? passed : Shifted<Streams>(passed, below);
      below = passed;
    }
    StageOutput<Streams, Last>(below, pick, out, Last ? at : at + S);
  };
  for (; t + S <= end; t += S, j += S) {
#pragma GCC unroll 8
    for (int32_t u = 0; u < S; ++u) step(u, j + u);
  }
  for (int32_t w = 0; w < W; ++w) {
    l.x1[V0 + w] = x[1][w];
    l.x2[V0 + w] = x[0][w];
    l.y1[V0 + w] = y[1][w];
    l.y2[V0 + w] = y[0][w];
  }
  return t;
}

// Steps t0 .. t1 - 1 of one stage: in holds its input of each step (Streams
// floats a step), out takes what it passes on. Steps in which none of the
// stage's lanes has a sample change nothing and pass on nothing that a lane
// with a sample reads: they are left out. Kept out of line: inlined, the
// compiler takes the lanes apart into more values than the registers hold.
template <class L, int32_t V0, int32_t V1, bool Last>
__attribute__((target("avx2"), noinline)) void RunStage(L& l, const float* in, float* out, int32_t t0, int32_t t1) {
  constexpr int32_t S = L::S;
  // The stage's first and last sections: section k takes samples from step
  // S k to step n + S k - 1.
  const int32_t low = 4 * V0 / L::Streams;
  const int32_t high = std::min(l.last, (4 * V1 - 1) / L::Streams);
  const int32_t fullFrom = S * high;
  const int32_t fullEnd = std::min(t1, l.n + S * low);
  int32_t t = std::max(t0, S * low);
  const int32_t stop = std::min(t1, l.n + S * high);
  while (t < stop) {
    if (t >= fullFrom && t + S <= fullEnd) {
      t = StageFullSteps<L, V0, V1, Last>(l, in, out, t, t - t0, fullEnd);
    } else {
      StageRampStep<L, V0, V1, Last>(l, in, out, t, t - t0);
      ++t;
    }
  }
}

// A chunk's source samples side by side, Streams floats a step; zeros past
// the source's end.
template <int32_t Streams>
SKEWED_TARGET void GatherChunk(const float* const* source, int32_t from, int32_t available, int32_t steps, float* in) {
  int32_t j = 0;
  if constexpr (Streams == 2) {
    const float* a = source[0] + from;
    const float* b = source[1] + from;
    for (; j + 4 <= available; j += 4) {
      const __m128 va = _mm_loadu_ps(a + j);
      const __m128 vb = _mm_loadu_ps(b + j);
      _mm_store_ps(in + 2 * j, _mm_unpacklo_ps(va, vb));
      _mm_store_ps(in + 2 * j + 4, _mm_unpackhi_ps(va, vb));
    }
  }
  for (; j < available; ++j)
    for (int32_t i = 0; i < Streams; ++i) in[Streams * j + i] = source[i][from + j];
  for (j *= Streams; j < Streams * steps; ++j) in[j] = 0.0f;
}

// The same made from host samples by zero-stuffing: step from + j takes
// sample from + j of each stuffed signal.
SKEWED_TARGET void GatherStuffedChunk(const StuffedPair& stuffed, int32_t from, int32_t available, int32_t steps,
                                      float* in) {
  const int32_t f = stuffed.factor;
  const float offset = stuffed.offset;
  const float gain = stuffed.gain;
  int32_t j = 0;
  if (f == 2 && from % 2 == 0) {
    // Four host samples of each signal make eight steps' pairs.
    const float* a = stuffed.host[0] + from / 2;
    const float* b = stuffed.host[1] + from / 2;
    const __m128 offsets = _mm_set1_ps(offset);
    const __m128 gains = _mm_set1_ps(gain);
    for (; j + 8 <= available; j += 8) {
      const __m128 va = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(a + j / 2), offsets), gains);
      const __m128 vb = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(b + j / 2), offsets), gains);
      const __m128 low = _mm_unpacklo_ps(va, vb);
      const __m128 high = _mm_unpackhi_ps(va, vb);
      _mm_store_ps(in + 2 * j, _mm_movelh_ps(low, offsets));
      _mm_store_ps(in + 2 * j + 4, _mm_movehl_ps(offsets, low));
      _mm_store_ps(in + 2 * j + 8, _mm_movelh_ps(high, offsets));
      _mm_store_ps(in + 2 * j + 12, _mm_movehl_ps(offsets, high));
    }
  }
  for (; j < available; ++j) {
    const int32_t t = from + j;
    for (int32_t i = 0; i < 2; ++i) in[2 * j + i] = t % f == 0 ? (stuffed.host[i][t / f] + offset) * gain : offset;
  }
  for (j *= 2; j < 2 * steps; ++j) in[j] = 0.0f;
}

// The last stage's outputs of steps from .. from + count - 1 back to the
// destinations, at their samples.
template <int32_t Streams>
SKEWED_TARGET void ScatterChunk(const float* out, int32_t count, float* const* destination, int32_t at) {
  int32_t j = 0;
  if constexpr (Streams == 2) {
    float* a = destination[0] + at;
    float* b = destination[1] + at;
    for (; j + 4 <= count; j += 4) {
      const __m128 lo = _mm_loadu_ps(out + 2 * j);
      const __m128 hi = _mm_loadu_ps(out + 2 * j + 4);
      _mm_storeu_ps(a + j, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
      _mm_storeu_ps(b + j, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
    }
  }
  for (; j < count; ++j)
    for (int32_t i = 0; i < Streams; ++i) destination[i][at + j] = out[Streams * j + i];
}

template <class L>
SKEWED_TARGET void ProcessSkewedAVX2(vellisant::platform::biquad_64f_32f* const (*states)[10], int32_t count,
                                     const float* const* source, float* const* destination, int32_t n,
                                     const StuffedPair* stuffed) {
  constexpr int32_t V = L::V;
  constexpr int32_t S = L::S;
  constexpr int32_t Streams = L::Streams;
  static_assert(kChunkSteps % S == 0, "a chunk keeps the steps' parity");
  L l;
  l.n = n;
  l.last = count - 1;
  const int32_t lastLane = (l.last * Streams) % 4;
  l.pick = _mm_setr_epi32(lastLane, lastLane + Streams - 1, 0, 0);
  for (int32_t v = 0; v < V; ++v) {
    alignas(32) double t[9][4];
    alignas(32) int64_t delay[4];
    for (int32_t j = 0; j < 4; ++j) {
      const int32_t k = (4 * v + j) / Streams;
      const vellisant::platform::biquad_64f_32f* s = k < count ? states[(4 * v + j) % Streams][k] : nullptr;
      t[0][j] = s != nullptr ? s->b0 : 0.0;
      t[1][j] = s != nullptr ? s->b1 : 0.0;
      t[2][j] = s != nullptr ? s->b2 : 0.0;
      t[3][j] = s != nullptr ? s->a1 : 0.0;
      t[4][j] = s != nullptr ? s->a2 : 0.0;
      t[5][j] = s != nullptr ? s->x1 : 0.0;
      t[6][j] = s != nullptr ? s->x2 : 0.0;
      t[7][j] = s != nullptr ? s->y1 : 0.0;
      t[8][j] = s != nullptr ? s->y2 : 0.0;
      delay[j] = s != nullptr ? int64_t(S) * k : int64_t(1) << 62;
    }
    l.b0[v] = _mm256_load_pd(t[0]);
    l.b1[v] = _mm256_load_pd(t[1]);
    l.b2[v] = _mm256_load_pd(t[2]);
    l.a1[v] = _mm256_load_pd(t[3]);
    l.a2[v] = _mm256_load_pd(t[4]);
    l.x1[v] = _mm256_load_pd(t[5]);
    l.x2[v] = _mm256_load_pd(t[6]);
    l.y1[v] = _mm256_load_pd(t[7]);
    l.y2[v] = _mm256_load_pd(t[8]);
    l.delay[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(delay));
    for (int32_t i = 0; i < S; ++i) l.ring[i][v] = _mm_setzero_ps();
  }
  // Up to three vectors a stage: their states and a step's temporaries fit
  // the sixteen registers.
  constexpr int32_t kSplit = V <= 3 ? V : V - 2;
  alignas(16) float input[kChunkSteps * Streams];
  alignas(16) float middle[(kChunkSteps + S) * Streams] = {};
  alignas(16) float output[kChunkSteps * Streams];
  const int32_t shift = S * l.last;
  const int32_t steps = n + shift;
  for (int32_t t0 = 0; t0 < steps; t0 += kChunkSteps) {
    const int32_t t1 = steps - t0 < kChunkSteps ? steps : t0 + kChunkSteps;
    const int32_t available = std::clamp(n - t0, 0, t1 - t0);
    if constexpr (Streams == 2) {
      if (stuffed != nullptr)
        GatherStuffedChunk(*stuffed, t0, available, t1 - t0, input);
      else
        GatherChunk<Streams>(source, t0, available, t1 - t0, input);
    } else {
      GatherChunk<Streams>(source, t0, available, t1 - t0, input);
    }
    if constexpr (kSplit == V) {
      RunStage<L, 0, V, true>(l, input, output, t0, t1);
    } else {
      RunStage<L, 0, kSplit, false>(l, input, middle, t0, t1);
      RunStage<L, kSplit, V, true>(l, middle, output, t0, t1);
      // The lead of S steps opens the next chunk.
      for (int32_t j = 0; j < S * Streams; ++j) middle[j] = middle[Streams * (t1 - t0) + j];
    }
    const int32_t first = std::max(t0, shift);
    if (first < t1) ScatterChunk<Streams>(output + Streams * (first - t0), t1 - first, destination, first - shift);
  }
  for (int32_t v = 0; v < V; ++v) {
    alignas(32) double t4[4][4];
    _mm256_store_pd(t4[0], l.x1[v]);
    _mm256_store_pd(t4[1], l.x2[v]);
    _mm256_store_pd(t4[2], l.y1[v]);
    _mm256_store_pd(t4[3], l.y2[v]);
    for (int32_t j = 0; j < 4; ++j) {
      const int32_t k = (4 * v + j) / Streams;
      if (k >= count) continue;
      vellisant::platform::biquad_64f_32f& s = *states[(4 * v + j) % Streams][k];
      s.x1 = t4[0][j];
      s.x2 = t4[1][j];
      s.y1 = t4[2][j];
      s.y2 = t4[3][j];
    }
  }
}

#undef SKEWED_TARGET
#undef SKEWED_INLINE

// The states of the first `count` sections brought up to date; false when
// one could not be made (its section then passes its input on, which only
// the one-after-the-other loop does).
bool ReadyStates(const MAudioFilters::Filter<double>* sections, int32_t count, IIRStateSet* states,
                 vellisant::platform::biquad_64f_32f** ready) {
  bool all = true;
  for (int32_t k = 0; k < count; ++k) {
    states[k].Update(sections[k]);
    ready[k] = states[k].mixed.Get();
    all = all && ready[k] != nullptr;
  }
  return all;
}

// Four steps between a section's output and its successor's use of it:
// the rounding to float, the offset, the move between lanes and the
// section's own operations take that long.
constexpr int32_t kSkew = 4;
constexpr int32_t kShortBlock = 256;

template <int32_t V, int32_t Streams>
void RunSkewedAVX2(vellisant::platform::biquad_64f_32f* const (*states)[10], int32_t count, const float* const* source,
                   float* const* destination, int32_t n, const StuffedPair* stuffed = nullptr) {
  // A short block of one signal spends more in the ramps, which the
  // smaller skew halves, than it gains in the steps between them.
  if (Streams == 1 && n < kShortBlock)
    ProcessSkewedAVX2<SkewedLanes<V, 2, Streams>>(states, count, source, destination, n, stuffed);
  else
    ProcessSkewedAVX2<SkewedLanes<V, kSkew, Streams>>(states, count, source, destination, n, stuffed);
}

// The pair through the vector loops where they take it, from the sources
// or from the stuffed pair; false, having only brought the states' taps up
// to date, where not.
bool ProcessPairAVX2(const MAudioFilters::Filter<double>* sectionsA, IIRStateSet* statesA, const float* sourceA,
                     float* destinationA, const MAudioFilters::Filter<double>* sectionsB, IIRStateSet* statesB,
                     const float* sourceB, float* destinationB, int32_t count, int32_t n, const StuffedPair* stuffed) {
  if (!ProcessorFeatureFlags::AVX2 || count < 2 || count > 10 || n < count) return false;
  vellisant::platform::biquad_64f_32f* skewed[2][10];
  const bool readyA = ReadyStates(sectionsA, count, statesA, skewed[0]);
  const bool readyB = ReadyStates(sectionsB, count, statesB, skewed[1]);
  if (!readyA || !readyB) return false;
  const float* sources[2] = {sourceA, sourceB};
  float* destinations[2] = {destinationA, destinationB};
  switch ((count + 1) / 2) {
    case 1:
      RunSkewedAVX2<1, 2>(skewed, count, sources, destinations, n, stuffed);
      break;
    case 2:
      RunSkewedAVX2<2, 2>(skewed, count, sources, destinations, n, stuffed);
      break;
    case 3:
      RunSkewedAVX2<3, 2>(skewed, count, sources, destinations, n, stuffed);
      break;
    case 4:
      RunSkewedAVX2<4, 2>(skewed, count, sources, destinations, n, stuffed);
      break;
    default:
      RunSkewedAVX2<5, 2>(skewed, count, sources, destinations, n, stuffed);
      break;
  }
  return true;
}

}  // namespace

void ProcessFilterCascade(const MAudioFilters::Filter<double>* sections, int32_t count, IIRStateSet* states,
                          const float* source, float* destination, int32_t n) {
  if (n <= 0) return;
  if (count <= 0) {
    if (source != destination) vellisant::platform::move_f32(destination, source, n);
    return;
  }
  if (count >= 2 && count <= 10 && n >= count) {
    vellisant::platform::biquad_64f_32f* skewed[1][10];
    if (ReadyStates(sections, count, states, skewed[0])) {
      if (ProcessorFeatureFlags::AVX2) {
        if (count <= 4) {
          RunSkewedAVX2<1, 1>(skewed, count, &source, &destination, n);
        } else if (count <= 8) {
          RunSkewedAVX2<2, 1>(skewed, count, &source, &destination, n);
        } else {
          RunSkewedAVX2<3, 1>(skewed, count, &source, &destination, n);
        }
      } else {
        ProcessSkewed(skewed[0], count, source, destination, n);
      }
      return;
    }
  }
  for (int32_t k = 0; k < count; ++k) {
    states[k].Update(sections[k]);
    states[k].mixed.Filter(source, destination, n);
    vellisant::platform::add_constant_inplace_f32(destination, 1e-15f, n);
    source = destination;
  }
}

void ProcessFilterCascadePair(const MAudioFilters::Filter<double>* sectionsA, IIRStateSet* statesA,
                              const float* sourceA, float* destinationA, const MAudioFilters::Filter<double>* sectionsB,
                              IIRStateSet* statesB, const float* sourceB, float* destinationB, int32_t count,
                              int32_t n) {
  if (ProcessPairAVX2(sectionsA, statesA, sourceA, destinationA, sectionsB, statesB, sourceB, destinationB, count, n,
                      nullptr))
    return;
  ProcessFilterCascade(sectionsA, count, statesA, sourceA, destinationA, n);
  ProcessFilterCascade(sectionsB, count, statesB, sourceB, destinationB, n);
}

void StuffPair(const StuffedPair& stuffed, float* destinationA, float* destinationB, int32_t n) {
  float* destinations[2] = {destinationA, destinationB};
  const int32_t f = stuffed.factor < 1 ? 1 : stuffed.factor;
  for (int32_t i = 0; i < 2; ++i) {
    for (int32_t t = 0; t < n; ++t)
      destinations[i][t] = t % f == 0 ? (stuffed.host[i][t / f] + stuffed.offset) * stuffed.gain : stuffed.offset;
  }
}

void ProcessFilterCascadePairStuffed(const MAudioFilters::Filter<double>* sectionsA, IIRStateSet* statesA,
                                     float* destinationA, const MAudioFilters::Filter<double>* sectionsB,
                                     IIRStateSet* statesB, float* destinationB, int32_t count,
                                     const StuffedPair& stuffed, int32_t n) {
  if (n <= 0) return;
  if (stuffed.factor >= 1 && ProcessPairAVX2(sectionsA, statesA, nullptr, destinationA, sectionsB, statesB, nullptr,
                                             destinationB, count, n, &stuffed))
    return;
  StuffPair(stuffed, destinationA, destinationB, n);
  ProcessFilterCascade(sectionsA, count, statesA, destinationA, destinationA, n);
  ProcessFilterCascade(sectionsB, count, statesB, destinationB, destinationB, n);
}
