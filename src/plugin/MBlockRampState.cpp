/*
 * Puts the ramps and gains into their starting state.
 */
#include "plugin/MBlockRampState.h"

MBlockRampState::MBlockRampState() noexcept : sinc(0), synchronizePhase(0), declick(1) {
  ResetFourRamps();
  ResetEightGains();
}

void MBlockRampState::ResetCalledRamps(bool called) noexcept {
  ::ResetFourRamps(ramps);
  // After calls, one more full reset runs before resets are skipped.
  rampsSettled_ = !called;
}

void MBlockRampState::ResetEightGains() noexcept {
  for (MRelaxedAtomic<double>& gain : channelGains) gain = 1.0;
}
