/*
 * Turns a raw wheel delta into whole steps: 300 gives 2, -40 gives -1 and 0 gives 0.
 */
#include "windowing/MSystemEvent.h"

int32_t MSystemEvent::GetWheelSteps(int32_t wheelDelta) noexcept {
  if (wheelDelta >= 120 || wheelDelta <= -120) return wheelDelta / 120;
  return wheelDelta < 0 ? -1 : wheelDelta > 0 ? 1 : 0;
}
