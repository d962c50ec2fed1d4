#pragma once
// Double to signed 32-bit, truncated toward zero, saturating at the limits
// (NaN gives 0): lengths computed from settings never become undefined
// conversions.

#include <cmath>
#include <cstdint>
#include <limits>

inline int32_t SaturatingTruncate(double value) {
  if (std::isnan(value)) return 0;
  if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}
