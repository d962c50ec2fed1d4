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

// The same with four sections to a vector and the sections skewed by two
// samples: at step t section k takes sample t - 2k, which its predecessor
// finished two steps before, so a step waits only on the step before last.
// Each lane computes exactly what biquad_filter computes (no fused
// multiply-adds, the same order); lanes outside their samples (the ramps
// at both ends, the unused lanes of the last vector) keep their states.
template <int32_t V>
struct SkewedLanes {
  __m256d b0[V], b1[V], b2[V], a1[V], a2[V];
  __m256d x1[V], x2[V], y1[V], y2[V];
  __m128 previous[V], beforePrevious[V];
  int32_t count, n, last, lastVector, lastLane;
};

// One step; with masks only in the ramps at both ends.
template <int32_t V, bool Ramp>
__attribute__((target("avx2"), always_inline)) inline void SkewedStep(SkewedLanes<V>& l, int32_t t, const float* source,
                                                                      float* destination) {
  const __m128 offset = _mm_set1_ps(kSectionOffset);
  const __m128 first = _mm_set1_ps(t < l.n ? source[t] : 0.0f);
  __m128 outputs[V];
#pragma GCC unroll 3
  for (int32_t v = 0; v < V; ++v) {
    // Lane j's input: lane j - 1's output two steps ago (lane 0 of the
    // first vector: the source sample).
    const __m128 below = v == 0 ? first : l.beforePrevious[v - 1];
    const __m128 in =
        _mm_castsi128_ps(_mm_alignr_epi8(_mm_castps_si128(l.beforePrevious[v]), _mm_castps_si128(below), 12));
    const __m256d x = _mm256_cvtps_pd(in);
    const __m256d y = _mm256_sub_pd(
        _mm256_sub_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(l.b0[v], x), _mm256_mul_pd(l.b1[v], l.x1[v])),
                                    _mm256_mul_pd(l.b2[v], l.x2[v])),
                      _mm256_mul_pd(l.a1[v], l.y1[v])),
        _mm256_mul_pd(l.a2[v], l.y2[v]));
    __m128 out = _mm_add_ps(_mm256_cvtpd_ps(y), offset);
    if constexpr (Ramp) {
      alignas(32) int64_t active[4];
      alignas(16) int32_t lanes[4];
      for (int32_t j = 0; j < 4; ++j) {
        const int32_t k = 4 * v + j;
        const int32_t sample = t - 2 * k;
        lanes[j] = k < l.count && sample >= 0 && sample < l.n ? -1 : 0;
        active[j] = lanes[j];
      }
      const __m256d keep = _mm256_castsi256_pd(_mm256_load_si256(reinterpret_cast<const __m256i*>(active)));
      l.x2[v] = _mm256_blendv_pd(l.x2[v], l.x1[v], keep);
      l.x1[v] = _mm256_blendv_pd(l.x1[v], x, keep);
      l.y2[v] = _mm256_blendv_pd(l.y2[v], l.y1[v], keep);
      l.y1[v] = _mm256_blendv_pd(l.y1[v], y, keep);
      out = _mm_and_ps(out, _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes))));
    } else {
      l.x2[v] = l.x1[v];
      l.x1[v] = x;
      l.y2[v] = l.y1[v];
      l.y1[v] = y;
    }
    outputs[v] = out;
  }
  const int32_t sample = t - 2 * l.last;
  if (sample >= 0) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, outputs[l.lastVector]);
    destination[sample] = lanes[l.lastLane];
  }
#pragma GCC unroll 3
  for (int32_t v = 0; v < V; ++v) {
    l.beforePrevious[v] = l.previous[v];
    l.previous[v] = outputs[v];
  }
}

template <int32_t V>
__attribute__((target("avx2"))) void ProcessSkewedAVX2(vellisant::platform::biquad_64f_32f* const* states,
                                                       int32_t count, const float* source, float* destination,
                                                       int32_t n) {
  SkewedLanes<V> l;
  l.count = count;
  l.n = n;
  l.last = count - 1;
  l.lastVector = l.last / 4;
  l.lastLane = l.last % 4;
  for (int32_t v = 0; v < V; ++v) {
    alignas(32) double t[9][4];
    for (int32_t j = 0; j < 4; ++j) {
      const int32_t k = 4 * v + j;
      const vellisant::platform::biquad_64f_32f* s = k < count ? states[k] : nullptr;
      t[0][j] = s != nullptr ? s->b0 : 0.0;
      t[1][j] = s != nullptr ? s->b1 : 0.0;
      t[2][j] = s != nullptr ? s->b2 : 0.0;
      t[3][j] = s != nullptr ? s->a1 : 0.0;
      t[4][j] = s != nullptr ? s->a2 : 0.0;
      t[5][j] = s != nullptr ? s->x1 : 0.0;
      t[6][j] = s != nullptr ? s->x2 : 0.0;
      t[7][j] = s != nullptr ? s->y1 : 0.0;
      t[8][j] = s != nullptr ? s->y2 : 0.0;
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
    l.previous[v] = l.beforePrevious[v] = _mm_setzero_ps();
  }
  const int32_t steps = n + 2 * l.last;
  // Every real lane takes its sample from step 2 (4 V - 1) on, until the
  // source ends.
  const int32_t full = std::min(2 * (4 * V - 1), steps);
  const int32_t fullEnd = std::max(full, n);
  int32_t t = 0;
  for (; t < full; ++t) SkewedStep<V, true>(l, t, source, destination);
  for (; t < fullEnd; ++t) SkewedStep<V, false>(l, t, source, destination);
  for (; t < steps; ++t) SkewedStep<V, true>(l, t, source, destination);
  for (int32_t v = 0; v < V; ++v) {
    alignas(32) double t4[4][4];
    _mm256_store_pd(t4[0], l.x1[v]);
    _mm256_store_pd(t4[1], l.x2[v]);
    _mm256_store_pd(t4[2], l.y1[v]);
    _mm256_store_pd(t4[3], l.y2[v]);
    for (int32_t j = 0; j < 4; ++j) {
      const int32_t k = 4 * v + j;
      if (k >= count) continue;
      vellisant::platform::biquad_64f_32f& s = *states[k];
      s.x1 = t4[0][j];
      s.x2 = t4[1][j];
      s.y1 = t4[2][j];
      s.y2 = t4[3][j];
    }
  }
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
    vellisant::platform::biquad_64f_32f* skewed[10];
    bool ready = true;
    for (int32_t k = 0; k < count; ++k) {
      states[k].Update(sections[k]);
      skewed[k] = states[k].mixed.Get();
      ready = ready && skewed[k] != nullptr;
    }
    // A section without a state passes its input on: one after the other.
    if (ready) {
      if (ProcessorFeatureFlags::AVX2) {
        if (count <= 4) {
          ProcessSkewedAVX2<1>(skewed, count, source, destination, n);
        } else if (count <= 8) {
          ProcessSkewedAVX2<2>(skewed, count, source, destination, n);
        } else {
          ProcessSkewedAVX2<3>(skewed, count, source, destination, n);
        }
      } else {
        ProcessSkewed(skewed, count, source, destination, n);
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
