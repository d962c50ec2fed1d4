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
// what biquad_filter computes (no fused multiply-adds, the same order);
// lanes outside their samples (the ramps at both ends, the unused lanes of
// the last vector) keep their states.
template <int32_t V, int32_t S, int32_t Streams>
struct SkewedLanes {
  __m256d b0[V], b1[V], b2[V], a1[V], a2[V];
  __m256d x1[V], x2[V], y1[V], y2[V];
  // The outputs of step t in slot t mod S, read again at step t + S.
  __m128 history[S][V];
  // Each lane's skew S k; far out of range for lanes without a section.
  __m256i delay[V];
  const float* source[Streams];
  float* destination[Streams];
  int32_t n, last;
  __m128i pick;  // the last section's lanes, first in the vector
};

// One section's output in the cascade's own order of operations (every
// path must round alike): b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
template <int32_t V, int32_t S, int32_t Streams>
__attribute__((target("avx2"), always_inline)) inline __m256d SectionOutput(const SkewedLanes<V, S, Streams>& l,
                                                                            int32_t v, __m256d x, __m256d x1,
                                                                            __m256d x2, __m256d y1, __m256d y2) {
  return _mm256_sub_pd(_mm256_sub_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(l.b0[v], x), _mm256_mul_pd(l.b1[v], x1)),
                                                   _mm256_mul_pd(l.b2[v], x2)),
                                     _mm256_mul_pd(l.a1[v], y1)),
                       _mm256_mul_pd(l.a2[v], y2));
}

// One step in the ramps at both ends, lanes outside their samples masked.
// Vectors run from the last down, so that each reads its predecessor's
// output of step t - S before that slot takes the predecessor's output of
// step t.
template <int32_t V, int32_t S, int32_t Streams>
__attribute__((target("avx2"))) void SkewedRampStep(SkewedLanes<V, S, Streams>& l, int32_t t) {
  const __m128 offset = _mm_set1_ps(kSectionOffset);
  __m128 first = _mm_setzero_ps();
  if (t < l.n) {
    if constexpr (Streams == 1)
      first = _mm_set1_ps(l.source[0][t]);
    else
      first = _mm_setr_ps(0.0f, 0.0f, l.source[0][t], l.source[1][t]);
  }
  __m128* history = l.history[t % S];
  for (int32_t v = V - 1; v >= 0; --v) {
    // Lane j's input: lane j - Streams's output S steps ago (the lowest
    // lanes of the first vector: the source samples).
    const __m128 below = v == 0 ? first : history[v - 1];
    const __m128 in =
        _mm_castsi128_ps(_mm_alignr_epi8(_mm_castps_si128(history[v]), _mm_castps_si128(below), 16 - 4 * Streams));
    const __m256d x = _mm256_cvtps_pd(in);
    const __m256d y = SectionOutput(l, v, x, l.x1[v], l.x2[v], l.y1[v], l.y2[v]);
    // Lanes outside their samples feed only lanes outside theirs.
    const __m256i sample = _mm256_sub_epi64(_mm256_set1_epi64x(t), l.delay[v]);
    const __m256d keep = _mm256_castsi256_pd(_mm256_and_si256(_mm256_cmpgt_epi64(sample, _mm256_set1_epi64x(-1)),
                                                              _mm256_cmpgt_epi64(_mm256_set1_epi64x(l.n), sample)));
    l.x2[v] = _mm256_blendv_pd(l.x2[v], l.x1[v], keep);
    l.x1[v] = _mm256_blendv_pd(l.x1[v], x, keep);
    l.y2[v] = _mm256_blendv_pd(l.y2[v], l.y1[v], keep);
    l.y1[v] = _mm256_blendv_pd(l.y1[v], y, keep);
    history[v] = _mm_add_ps(_mm256_cvtpd_ps(y), offset);
  }
  const int32_t sample = t - S * l.last;
  if (sample >= 0) {
    const __m128 picked = _mm_permutevar_ps(history[l.last * Streams / 4], l.pick);
    _mm_store_ss(l.destination[0] + sample, picked);
    if constexpr (Streams == 2) _mm_store_ss(l.destination[1] + sample, _mm_movehdup_ps(picked));
  }
}

// The steps from t (a multiple of S) while every section takes its sample,
// two at a time with the states' roles swapped rather than moved: x[p] and
// y[p] hold a vector's input and output of the last step of parity p.
// Returns the first step not taken.
template <int32_t V, int32_t S, int32_t Streams>
__attribute__((target("avx2"))) int32_t SkewedFullSteps(SkewedLanes<V, S, Streams>& l, int32_t t) {
  static_assert(S == 2, "one slot of the outputs per parity");
  if (t + 2 > l.n) return t;
  const __m128 offset = _mm_set1_ps(kSectionOffset);
  const float* sourceA = l.source[0];
  const float* sourceB = l.source[Streams - 1];
  float* destinationA = l.destination[0];
  float* destinationB = l.destination[Streams - 1];
  const int32_t lastVector = l.last * Streams / 4;
  const int32_t shift = S * l.last;
  __m256d x[2][V], y[2][V];
  for (int32_t v = 0; v < V; ++v) {
    x[1][v] = l.x1[v];  // step t - 1 has parity 1
    x[0][v] = l.x2[v];
    y[1][v] = l.y1[v];
    y[0][v] = l.y2[v];
  }
  __m128* history = &l.history[0][0];
  const auto step = [&](int32_t u, int32_t at) __attribute__((always_inline, target("avx2"))) {
    __m128* slot = history + u * V;
    __m128 first;
    if constexpr (Streams == 1)
      first = _mm_set1_ps(sourceA[at]);
    else
      first = _mm_setr_ps(0.0f, 0.0f, sourceA[at], sourceB[at]);
#pragma GCC unroll 5
    for (int32_t v = V - 1; v >= 0; --v) {
      const __m128 below = v == 0 ? first : slot[v - 1];
      const __m128 in =
          _mm_castsi128_ps(_mm_alignr_epi8(_mm_castps_si128(slot[v]), _mm_castps_si128(below), 16 - 4 * Streams));
      const __m256d input = _mm256_cvtps_pd(in);
      const __m256d out = SectionOutput(l, v, input, x[1 - u][v], x[u][v], y[1 - u][v], y[u][v]);
      x[u][v] = input;
      y[u][v] = out;
      slot[v] = _mm_add_ps(_mm256_cvtpd_ps(out), offset);
    }
    const __m128 picked = _mm_permutevar_ps(slot[lastVector], l.pick);
    _mm_store_ss(destinationA + (at - shift), picked);
    if constexpr (Streams == 2) _mm_store_ss(destinationB + (at - shift), _mm_movehdup_ps(picked));
  };
  for (; t + 2 <= l.n; t += 2) {
    step(0, t);
    step(1, t + 1);
  }
  for (int32_t v = 0; v < V; ++v) {
    l.x1[v] = x[1][v];
    l.x2[v] = x[0][v];
    l.y1[v] = y[1][v];
    l.y2[v] = y[0][v];
  }
  return t;
}

template <int32_t V, int32_t S, int32_t Streams>
__attribute__((target("avx2"))) void ProcessSkewedAVX2(vellisant::platform::biquad_64f_32f* const (*states)[10],
                                                       int32_t count, const float* const* source,
                                                       float* const* destination, int32_t n) {
  SkewedLanes<V, S, Streams> l;
  l.n = n;
  l.last = count - 1;
  for (int32_t i = 0; i < Streams; ++i) {
    l.source[i] = source[i];
    l.destination[i] = destination[i];
  }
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
    for (int32_t i = 0; i < S; ++i) l.history[i][v] = _mm_setzero_ps();
  }
  // From step S (count - 1) on every section takes its sample, until the
  // source ends.
  const int32_t steps = n + S * l.last;
  int32_t t = 0;
  for (; t < S * l.last; ++t) SkewedRampStep(l, t);
  t = SkewedFullSteps(l, t);
  for (; t < steps; ++t) SkewedRampStep(l, t);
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

constexpr int32_t kSkew = 2;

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
          ProcessSkewedAVX2<1, kSkew, 1>(skewed, count, &source, &destination, n);
        } else if (count <= 8) {
          ProcessSkewedAVX2<2, kSkew, 1>(skewed, count, &source, &destination, n);
        } else {
          ProcessSkewedAVX2<3, kSkew, 1>(skewed, count, &source, &destination, n);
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
  if (ProcessorFeatureFlags::AVX2 && count >= 2 && count <= 10 && n >= count) {
    vellisant::platform::biquad_64f_32f* skewed[2][10];
    const bool readyA = ReadyStates(sectionsA, count, statesA, skewed[0]);
    const bool readyB = ReadyStates(sectionsB, count, statesB, skewed[1]);
    if (readyA && readyB) {
      const float* sources[2] = {sourceA, sourceB};
      float* destinations[2] = {destinationA, destinationB};
      switch ((count + 1) / 2) {
        case 1:
          ProcessSkewedAVX2<1, kSkew, 2>(skewed, count, sources, destinations, n);
          break;
        case 2:
          ProcessSkewedAVX2<2, kSkew, 2>(skewed, count, sources, destinations, n);
          break;
        case 3:
          ProcessSkewedAVX2<3, kSkew, 2>(skewed, count, sources, destinations, n);
          break;
        case 4:
          ProcessSkewedAVX2<4, kSkew, 2>(skewed, count, sources, destinations, n);
          break;
        default:
          ProcessSkewedAVX2<5, kSkew, 2>(skewed, count, sources, destinations, n);
          break;
      }
      return;
    }
  }
  ProcessFilterCascade(sectionsA, count, statesA, sourceA, destinationA, n);
  ProcessFilterCascade(sectionsB, count, statesB, sourceB, destinationB, n);
}
