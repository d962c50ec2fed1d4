#include "plugin/MBlockRampState.h"

MBlockRampState::MBlockRampState() noexcept : sinc(0), synchronizePhase(0), declick(1) {
  ResetFourRamps();
  ResetEightGains();
}

void MBlockRampState::ResetFourRamps() noexcept {
  // A reset that found no call leaves nothing a second one would change:
  // blocks without calls (no phase group in use) skip it.
  static_assert(kRampCount == 4);
  const bool called = (ramps[0].callCount | ramps[1].callCount | ramps[2].callCount | ramps[3].callCount) != 0;
  if (!called && rampsSettled_) return;
  ::ResetFourRamps(ramps);
  rampsSettled_ = !called;
}

void MBlockRampState::ResetEightGains() noexcept {
  for (MRelaxedAtomic<double>& gain : channelGains) gain = 1.0;
}
