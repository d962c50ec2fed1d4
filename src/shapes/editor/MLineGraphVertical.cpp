/*
 * Maps log10 of Hz linearly onto positions 0 to 1 and back; 1 kHz, held as 3.0, lands near 0.566,
 * and NaN becomes the low end.
 */
#include "shapes/editor/MLineGraphVertical.h"

#include <algorithm>
#include <cmath>

namespace {

double ClampOrLow(double v, double low, double high) noexcept { return std::isnan(v) ? low : std::clamp(v, low, high); }

}  // namespace

double MLineGraphVerticalLogFrequency::ValueToPosition(const double* v) {
  return ClampOrLow((*v - kMinValue) * 0.3333333333333333, 0.0, 1.0);
}

double MLineGraphVerticalLogFrequency::PositionToValue(const double* position) {
  return ClampOrLow(3.0 * *position + kMinValue, kMinValue, kMaxValue);
}
