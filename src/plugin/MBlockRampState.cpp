#include "plugin/MBlockRampState.h"

MBlockRampState::MBlockRampState() noexcept : sinc(0), synchronizePhase(0), declick(1) {
  ResetFourRamps();
  ResetEightGains();
}

void MBlockRampState::ResetFourRamps() noexcept { ::ResetFourRamps(ramps); }

void MBlockRampState::ResetEightGains() noexcept {
  for (MRelaxedAtomic<double>& gain : channelGains) gain = 1.0;
}
