#pragma once
// A cascade of biquad sections used from the front: the layout of the
// low-cut and high-cut sets and of the up-sampler's and input filters'
// cascades. Running the sections is the owner's.

#include <cstdint>

#include "dsp/filters/MAudioFilters.h"

template <int32_t Capacity = 10>
struct MFilterCascade {
  static constexpr int32_t capacity = Capacity;
  MAudioFilters::Filter<double> sections[Capacity];
  int32_t count = Capacity;
};

// Fills the set as a Butterworth low-pass: order 0 is one one-pole section
// (6 dB per octave); order n = 1 .. 10 is n cookbook low-pass sections with
// the Q values of table entry n - 1 (12 n dB per octave). Sections beyond
// the count keep what they held. Throws MException "Invalid filter type."
// for an order outside 0 to 10, changing nothing.
void DesignLowPassCascade(MFilterCascade<10>& set, double frequency, double sampleRate, int32_t order);
