#include "dsp/filters/MFilterCascade.h"

#include "foundation/MException.h"
#include "platform/dsp/vector_ops.h"

#include <cmath>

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
      ProcessSkewed(skewed, count, source, destination, n);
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
