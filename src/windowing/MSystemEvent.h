#pragma once
// Rules shared by every control that reads system input.

#include <cstdint>

class MSystemEvent {
 public:
  // Wheel notches of a wheel delta (120 per notch, truncated toward zero);
  // a smaller turn still counts as one step in its direction.
  static int32_t GetWheelSteps(int32_t wheelDelta) noexcept;
};
