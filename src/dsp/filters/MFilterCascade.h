#pragma once
// A cascade of biquad sections used from the front: the layout of the
// low-cut and high-cut sets and of the up-sampler's, the loudness
// analysis's and the input filters' cascades.

#include "dsp/filters/IIRStateSet.h"
#include "dsp/filters/MAudioFilters.h"

#include <cstdint>

// Runs n samples from source to destination (which may be the source)
// through the first `count` sections, each followed by the 1e-15 offset;
// states[k] follows section k. No section in use copies. Audio thread.
void ProcessFilterCascade(const MAudioFilters::Filter<double>* sections, int32_t count, IIRStateSet* states,
                          const float* source, float* destination, int32_t n);

template <int32_t Capacity = 10>
struct MFilterCascade {
  static constexpr int32_t capacity = Capacity;
  MAudioFilters::Filter<double> sections[Capacity];
  int32_t count = Capacity;

  // states: at least `count` sets, one per section.
  void Process(IIRStateSet* states, const float* source, float* destination, int32_t n) const {
    ProcessFilterCascade(sections, count < 0 ? 0 : (count > Capacity ? Capacity : count), states, source, destination,
                         n);
  }
};

// Fills the set as a Butterworth low-pass: order 0 is one one-pole section
// (6 dB per octave); order n = 1 .. 10 is n cookbook low-pass sections with
// the Q values of table entry n - 1 (12 n dB per octave). Sections beyond
// the count keep what they held. Throws MException "Invalid filter type."
// for an order outside 0 to 10, changing nothing.
void DesignLowPassCascade(MFilterCascade<10>& set, double frequency, double sampleRate, int32_t order);
