#pragma once
// The value scales of the data-graph drawing, chosen by its mode: 0 linear,
// 1 magnitude, 2 power, 3 and 4 decibels mapped linearly from -90 dB
// (-120 dB) to 0 dB onto 0 to 1, louder values above 1. Below the floor
// a decibel scale gives 0, so the logarithm is never taken of 0.

#include <cmath>

template <int Mode>
double DataGraphScale(const double* x) noexcept {
  static_assert(Mode >= 0 && Mode <= 4, "data-graph scales are 0 to 4");
  const double v = *x;
  if constexpr (Mode == 0) {
    return v;
  } else if constexpr (Mode == 1) {
    return std::fabs(v);
  } else if constexpr (Mode == 2) {
    return v * v;
  } else if constexpr (Mode == 3) {
    if (std::fabs(v) < 3.16227766e-05) return 0.0;
    return 20.0 * std::log10(std::fabs(v)) * (1.0 / 90.0) + 1.0;
  } else {
    if (std::fabs(v) < 1e-06) return 0.0;
    return 20.0 * std::log10(std::fabs(v)) * (1.0 / 120.0) + 1.0;
  }
}
