#pragma once
// One channel's filter states of a modulator's audio input chain
// (MModulatorInputFilter): the low-pass and high-pass sections, the
// equalizer's bank, the four-section cascade and the quadrature pair. A
// modulator keeps one record per channel slot of a bus, eight in all.
//
// Threads: built and released on the set-up thread (under the adapter's
// processing locks); the audio thread only runs the filters through
// GetFilterStates. Nothing here allocates: every biquad state lives in
// place.

#include "dsp/filters/IIRStateSet.h"
#include "dsp/filters/MEqualizerChannelState.h"
#include "plugin/MModulatorInputFilter.h"

#include <cstdint>

class MModulatorChannelState {
 public:
  static constexpr int32_t kChannelSlots = 8;

  MModulatorChannelState() = default;
  // Releases in the order pairs, cascade, filter bank, input stage.
  ~MModulatorChannelState();
  MModulatorChannelState(const MModulatorChannelState&) = delete;
  MModulatorChannelState& operator=(const MModulatorChannelState&) = delete;

  // Drops every biquad state (the delay lines start empty again) and empties
  // the filter bank's sample queues' contents; harmless on a released record.
  void Release() noexcept;

  // The pointers the input filter chain runs on.
  MModulatorInputFilter::ChannelStates GetFilterStates() noexcept {
    used_ = true;
    return {inputStates, &filterBank, bandStates, &statePairs[0][0]};
  }

  IIRStateSet inputStates[2];         // low-pass, high-pass
  MEqualizerChannelState filterBank;  // 104 band + 10 + 10 cut sections, three queues
  IIRStateSet bandStates[4];          // the four-section cascade
  IIRStateSet statePairs[4][2];       // stage k: chain A, then chain B

 private:
  // Whether the states went out since they were last released: a record
  // nobody ran is released already, and its thousand sections stay
  // untouched (a preparation would otherwise walk them all).
  bool used_ = false;
};
