#pragma once
// The per-channel filter state of the six-band equalizer (the equalizer's
// ChannelState): one state set per band section, then the high-pass and
// low-pass cut sections, then two words and three sample queues for the
// equalizer processing. The processing addresses the members by position, so
// their counts and order are fixed. A new state holds no biquad states; each
// set creates its state on its first update.
//
// Thread: owned by the audio side (one per processed channel); built and
// destroyed outside the audio thread.

#include "dsp/filters/IIRStateSet.h"
#include "foundation/MArrayQueue.h"

#include <cstdint>

class MEqualizerChannelState {
 public:
  static constexpr int kBandSections = 104;
  static constexpr int kCutSections = 10;

  MEqualizerChannelState() = default;
  ~MEqualizerChannelState();
  MEqualizerChannelState(const MEqualizerChannelState&) = delete;
  MEqualizerChannelState& operator=(const MEqualizerChannelState&) = delete;

  IIRStateSet bandSections[kBandSections];     // set k for band section k
  IIRStateSet highPassSections[kCutSections];  // the low-cut cascade
  IIRStateSet lowPassSections[kCutSections];   // the high-cut cascade
  uint64_t words[2] = {0, 0};
  MArrayQueue<float> queues[3];
};
