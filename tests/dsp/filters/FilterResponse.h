#pragma once
// Frequency response of designed sections, for the filter tests.

#include "dsp/filters/MAudioFilters.h"

#include <cmath>
#include <complex>

namespace vellisant::test {

// H(e^jw) of one section, from its stored (sign-inverted) coefficients.
inline std::complex<double> Response(const MAudioFilters::Filter<double>& f, double frequency, double sampleRate) {
  const double w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
  const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
  return (f.b0 + f.b1 * z1 + f.b2 * z2) / (1.0 - f.minusA1 * z1 - f.minusA2 * z2);
}

template <typename Sections>
std::complex<double> CascadeResponse(const Sections& sections, int count, double frequency, double sampleRate) {
  std::complex<double> h = 1.0;
  for (int i = 0; i < count; ++i) h *= Response(sections[i], frequency, sampleRate);
  return h;
}

}  // namespace vellisant::test
