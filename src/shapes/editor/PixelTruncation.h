#pragma once
// Pixel coordinates computed in doubles, truncated toward zero. Values
// beyond 32 bits (a deep zoom, a range without height) saturate and NaN
// gives 0, so that the drawer clips them away instead of wrapping.

#include <cmath>
#include <cstdint>
#include <limits>

inline int32_t TruncatePixel(double v) noexcept {
  if (!(v > -2147483648.0)) return std::isnan(v) ? 0 : std::numeric_limits<int32_t>::min();
  if (!(v < 2147483647.0)) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

// The nearest pixel, halves upward (floor, plus one from a fraction of 0.5),
// saturated as TruncatePixel.
inline int32_t RoundPixel(double v) noexcept {
  double whole = std::floor(v);
  if (v - whole >= 0.5) whole += 1.0;
  return TruncatePixel(whole);
}
