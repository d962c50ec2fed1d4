#pragma once
// Reference responses for the equalizer tests, computed from the design
// formulas in long double and independently of the filter code: the Audio
// EQ Cookbook sections and the two one-pole sections.

#include "dsp/filters/MAudioFilters.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

namespace vellisant::test {

constexpr long double kRefPi = 3.141592653589793238462643383279L;

struct RefSection {
  long double b0, b1, b2, a0, a1, a2;
};

inline RefSection ReferenceSection(int type, long double gainDb, long double f, long double fs, long double q) {
  const long double w = 2 * kRefPi * f / fs, c = std::cos(w), al = std::sin(w) / (2 * q);
  const long double A = std::pow(10.0L, gainDb / 40), s = 2 * std::sqrt(A) * al;
  const long double p = std::exp(-w);
  switch (type) {
    case 0:
      return {1 + al * A, -2 * c, 1 - al * A, 1 + al / A, -2 * c, 1 - al / A};
    case 1:
      return {A * ((A + 1) - (A - 1) * c + s), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - s),
              (A + 1) + (A - 1) * c + s,       -2 * ((A - 1) + (A + 1) * c),    (A + 1) + (A - 1) * c - s};
    case 2:
      return {A * ((A + 1) + (A - 1) * c + s), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - s),
              (A + 1) - (A - 1) * c + s,       2 * ((A - 1) - (A + 1) * c),      (A + 1) - (A - 1) * c - s};
    case 3:
      return {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al};
    case 4:
      return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al};
    case 5:
      return {1 - p, 0, 0, 1, -p, 0};  // one-pole low-pass
    case 6:
      return {(1 + p) / 2, -(1 + p) / 2, 0, 1, -p, 0};  // one-pole high-pass
    case 7:
      return {al, 0, -al, 1 + al, -2 * c, 1 - al};
    case 8:
      return {1, -2 * c, 1, 1 + al, -2 * c, 1 - al};
  }
  return {1, 0, 0, 1, 0, 0};
}

inline std::complex<long double> ReferenceResponse(const RefSection& s, long double at, long double fs) {
  const long double w = 2 * kRefPi * at / fs;
  const std::complex<long double> z1 = std::polar(1.0L, -w), z2 = z1 * z1;
  return (s.b0 + s.b1 * z1 + s.b2 * z2) / (s.a0 + s.a1 * z1 + s.a2 * z2);
}

inline double ReferenceMagnitude(int type, double gainDb, double f, double fs, double q, double at) {
  return static_cast<double>(std::abs(ReferenceResponse(ReferenceSection(type, gainDb, f, fs, q), at, fs)));
}

// The Q of a band width by the width law, computed on its own.
inline double ReferenceQ(double width) { return 20.0 - 19.95 * std::sqrt(std::sqrt(width)); }

// |H| of the first `count` designed sections at one frequency.
template <typename Sections>
double DesignedMagnitude(const Sections& sections, int count, double at, double fs) {
  std::complex<long double> h = 1.0L;
  const long double w = 2 * kRefPi * at / fs;
  const std::complex<long double> z1 = std::polar(1.0L, -w), z2 = z1 * z1;
  for (int i = 0; i < count; ++i) {
    const MAudioFilters::Filter<double>& f = sections[i];
    h *= (static_cast<long double>(f.b0) + static_cast<long double>(f.b1) * z1 + static_cast<long double>(f.b2) * z2) /
         (1.0L - static_cast<long double>(f.minusA1) * z1 - static_cast<long double>(f.minusA2) * z2);
  }
  return static_cast<double>(std::abs(h));
}

// The amplitude of a sine of frequency f in y[start .. start + n), by
// correlation over whole periods.
inline double SineAmplitude(const std::vector<float>& y, int start, int n, double f, double fs) {
  long double s = 0, c = 0;
  for (int i = start; i < start + n; ++i) {
    const long double phase = 2 * kRefPi * f * i / fs;
    s += y[i] * std::sin(phase);
    c += y[i] * std::cos(phase);
  }
  return static_cast<double>(2 * std::sqrt(s * s + c * c) / n);
}

inline std::vector<float> Sine(double f, double fs, int n, double amplitude = 0.5) {
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(amplitude * std::sin(2 * kRefPi * f * i / fs));
  return x;
}

}  // namespace vellisant::test
