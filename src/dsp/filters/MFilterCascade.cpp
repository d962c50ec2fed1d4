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

void ProcessFilterCascade(const MAudioFilters::Filter<double>* sections, int32_t count, IIRStateSet* states,
                          const float* source, float* destination, int32_t n) {
  if (n <= 0) return;
  if (count <= 0) {
    if (source != destination) vellisant::platform::move_f32(destination, source, n);
    return;
  }
  for (int32_t k = 0; k < count; ++k) {
    states[k].Update(sections[k]);
    states[k].mixed.Filter(source, destination, n);
    vellisant::platform::add_constant_inplace_f32(destination, 1e-15f, n);
    source = destination;
  }
}
