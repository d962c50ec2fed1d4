/*
 * Tears down one channel's filter states, for good in the destructor or for reuse through Release.
 * Both share ReleaseFilterBank, which leaves the sample queues to its callers: the destructor
 * frees their storage, Release only empties them.
 */
#include "adapter/MModulatorChannelState.h"

namespace {

void ReleaseFilterBank(MEqualizerChannelState& bank) noexcept {
  for (IIRStateSet& set : bank.bandSections) set.Release();
  for (IIRStateSet& set : bank.highPassSections) set.Release();
  for (IIRStateSet& set : bank.lowPassSections) set.Release();
  bank.words[0] = 0;
  bank.words[1] = 0;
}

}  // namespace

MModulatorChannelState::~MModulatorChannelState() {
  for (int k = 3; k >= 0; --k) {
    statePairs[k][1].Release();
    statePairs[k][0].Release();
  }
  for (int k = 3; k >= 0; --k) bandStates[k].Release();
  for (int i = 2; i >= 0; --i) filterBank.queues[i].ReleaseStorage();
  ReleaseFilterBank(filterBank);
  inputStates[1].Release();
  inputStates[0].Release();
}

void MModulatorChannelState::Release() noexcept {
  // GetFilterStates sets the flag again, so a second Release in a row does no work; the destructor
  // ignores the flag and releases in any case.
  if (!used_) return;
  used_ = false;
  for (auto& pair : statePairs) {
    pair[0].Release();
    pair[1].Release();
  }
  for (IIRStateSet& set : bandStates) set.Release();
  ReleaseFilterBank(filterBank);
  // The queues keep their storage, so the audio thread need not grow them
  // again after a preparation.
  for (auto& queue : filterBank.queues) queue.Clear();
  for (IIRStateSet& set : inputStates) set.Release();
}
