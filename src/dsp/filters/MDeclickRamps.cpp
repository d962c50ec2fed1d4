/*
 * Sets the ramps idle with one common length; a length of 100.7 gives 100 samples but an
 * inverseLength of 1 / 100.7.
 */
#include "dsp/filters/MDeclickRamps.h"

#include "dsp/filters/SaturatingTruncate.h"

void MDeclickRamps::Init(MDeclickRamp (&ramps)[kChannels], double length) {
  const int32_t samples = SaturatingTruncate(length);
  for (MDeclickRamp& ramp : ramps) {
    ramp.previous2 = 0.0f;
    ramp.previous1 = 0.0f;
    ramp.offset = 0.0f;
    ramp.step = 0.0f;
    ramp.pending = 0;
    ramp.remaining = 0;
    ramp.inverseLength = 1.0 / length;
    ramp.length = samples;
  }
}
