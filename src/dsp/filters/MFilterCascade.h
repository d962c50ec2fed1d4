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

// Two independent signals, each through its own sections and states, both
// cascades with `count` sections: each destination gets bit for bit what
// ProcessFilterCascade gives it alone, but the two run side by side. Each
// signal may be in place; the two must not overlap. Audio thread.
void ProcessFilterCascadePair(const MAudioFilters::Filter<double>* sectionsA, IIRStateSet* statesA,
                              const float* sourceA, float* destinationA, const MAudioFilters::Filter<double>* sectionsB,
                              IIRStateSet* statesB, const float* sourceB, float* destinationB, int32_t count,
                              int32_t n);

// Zero-stuffing on the way in: signal i's sample t is
// (host[i][t / factor] + offset) gain where t is a multiple of factor, and
// the offset elsewhere, each in float.
struct StuffedPair {
  const float* host[2];
  int32_t factor;
  float gain;
  float offset;
};

// ProcessFilterCascadePair of two stuffed signals of n samples, the results
// in the destinations: bit for bit what stuffing into the destinations and
// filtering them in place gives, without the stuffed signals first written
// out where the vector loops run. The destinations must not overlap the
// host samples. Audio thread.
void ProcessFilterCascadePairStuffed(const MAudioFilters::Filter<double>* sectionsA, IIRStateSet* statesA,
                                     float* destinationA, const MAudioFilters::Filter<double>* sectionsB,
                                     IIRStateSet* statesB, float* destinationB, int32_t count,
                                     const StuffedPair& stuffed, int32_t n);

// A stuffed pair with each signal's sections, states and destination.
struct StuffedPairCascades {
  const MAudioFilters::Filter<double>* sections[2];
  IIRStateSet* states[2];
  float* destination[2];
  StuffedPair stuffed;
};

// ProcessFilterCascadePairStuffed of two pairs, all four cascades with
// `count` sections: bit for bit what the two calls give, but where the
// vector loops take them the second pair follows the first through the
// same lanes, which then fill and drain once for both. Audio thread.
void ProcessFilterCascadeTwoPairsStuffed(const StuffedPairCascades& first, const StuffedPairCascades& second,
                                         int32_t count, int32_t n);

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

// Both cascades (of equal section count) side by side.
template <int32_t Capacity>
void ProcessFilterCascades(const MFilterCascade<Capacity>& a, IIRStateSet* statesA, const float* sourceA,
                           float* destinationA, const MFilterCascade<Capacity>& b, IIRStateSet* statesB,
                           const float* sourceB, float* destinationB, int32_t n) {
  const auto clamp = [](int32_t count) { return count < 0 ? 0 : (count > Capacity ? Capacity : count); };
  if (clamp(a.count) != clamp(b.count)) {
    a.Process(statesA, sourceA, destinationA, n);
    b.Process(statesB, sourceB, destinationB, n);
    return;
  }
  ProcessFilterCascadePair(a.sections, statesA, sourceA, destinationA, b.sections, statesB, sourceB, destinationB,
                           clamp(a.count), n);
}

// The two stuffed signals written out, n samples each.
void StuffPair(const StuffedPair& stuffed, float* destinationA, float* destinationB, int32_t n);

// Both stuffed signals through their cascades, side by side where the
// section counts are equal.
template <int32_t Capacity>
void ProcessFilterCascadesStuffed(const MFilterCascade<Capacity>& a, IIRStateSet* statesA, float* destinationA,
                                  const MFilterCascade<Capacity>& b, IIRStateSet* statesB, float* destinationB,
                                  const StuffedPair& stuffed, int32_t n) {
  const auto clamp = [](int32_t count) { return count < 0 ? 0 : (count > Capacity ? Capacity : count); };
  if (clamp(a.count) != clamp(b.count)) {
    StuffPair(stuffed, destinationA, destinationB, n);
    a.Process(statesA, destinationA, destinationA, n);
    b.Process(statesB, destinationB, destinationB, n);
    return;
  }
  ProcessFilterCascadePairStuffed(a.sections, statesA, destinationA, b.sections, statesB, destinationB, clamp(a.count),
                                  stuffed, n);
}

// Fills the set as a Butterworth low-pass: order 0 is one one-pole section
// (6 dB per octave); order n = 1 .. 10 is n cookbook low-pass sections with
// the Q values of table entry n - 1 (12 n dB per octave). Sections beyond
// the count keep what they held. Throws MException "Invalid filter type."
// for an order outside 0 to 10, changing nothing.
void DesignLowPassCascade(MFilterCascade<10>& set, double frequency, double sampleRate, int32_t order);
