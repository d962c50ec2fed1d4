#pragma once
// Per-channel de-click ramps: when a signal jumps (a shape or parameter
// change), the owner predicts the next sample by linear extrapolation from the
// last two inputs and fades the difference to the actual sample out linearly
// over `length` samples. The owners (the flanger, the modulation bases) run the
// ramps themselves; this holds the state and its set-up.
//
// Thread: the owner's audio thread (Init also from prepare).

#include <cstdint>

struct MDeclickRamp {
  float previous2 = 0.0f;  // second-to-last input sample of the last block
  float previous1 = 0.0f;  // last input sample
  float offset = 0.0f;     // current correction
  float step = 0.0f;       // change of the correction per sample
  int32_t pending = 0;     // set by the owner when a jump must be smoothed
  int32_t remaining = 0;   // samples left in the ramp; 0 = idle
  double inverseLength = 0.0;
  int32_t length = 0;  // ramp length in samples
};

class MDeclickRamps {
 public:
  static constexpr int kChannels = 8;

  // Clears every record and sets its length to length truncated toward zero,
  // and inverseLength to 1 / length.
  static void Init(MDeclickRamp (&ramps)[kChannels], double length);
};
