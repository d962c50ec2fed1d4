#pragma once
// The filter sections of the multiband IIR crossover: for every crossover
// point a high-pass, a low-pass and an all-pass cascade. Mode (order index)
// 0 uses single Q 0.5 sections and a first-order all-pass; mode m = 1 .. 5
// uses m sections per cascade with the Q values of a Butterworth filter of
// order 2m, which the crossover runs twice for Linkwitz-Riley responses.

#include "dsp/filters/MAudioFilters.h"

#include <cstdint>

struct IIRCrossoverDesign {
  static constexpr int32_t MaxBands = 6;
  static constexpr int32_t MaxCrossovers = MaxBands - 1;
  static constexpr int32_t MaxSections = 5;
  static constexpr int32_t MaxMode = 5;

  struct Cascade {
    MAudioFilters::Filter<double> sections[MaxSections];
    int32_t count = 0;
  };

  int32_t bandCount = 0;
  Cascade highPass[MaxCrossovers];  // cascade i: the lower edge of band i + 1
  Cascade lowPass[MaxCrossovers];   // cascade i: the upper edge of band i
  Cascade allPass[MaxCrossovers];
  int32_t orderIndex = 0;

  // The crossover's entry point; the same design as DesignIIRCrossover.
  void SetBands(int32_t bands, const double* frequencies, double sampleRate, int32_t mode);
};

// Designs bandCount - 1 crossover points at the given frequencies (Hz, in
// ascending order); one above MAudioFilters::LimitDesignFrequency's limit
// for the rate is designed at that limit. Sections beyond the new counts
// keep what they held, and every redesigned section's change count moves
// on, so running states pick up the new taps without losing their filter
// memory. Throws MException "Index out of range." for a band count outside
// 1 to 6 and "Invalid filter type." for a mode outside 0 to 5, changing
// nothing.
void DesignIIRCrossover(IIRCrossoverDesign& design, int32_t bandCount, const double* frequencies, double sampleRate,
                        int32_t orderIndex);
