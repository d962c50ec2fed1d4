#pragma once
// The equalizer that turns its bands into filter sections: pass types become
// order + 1 equal sections in cascade, peaks and shelves add harmonics at
// higher frequencies, and the listening modes replace the normal sections.

#include "dsp/equalizer/MEqualizerBase.h"
#include "dsp/filters/MFilterCascade.h"

#include <cstdint>

// Design frequencies are kept below this fraction of the sample rate: at and
// above half the rate the second-order designs are unstable.
constexpr double kHighestDesignFraction = 0.49;

template <int32_t Bands = 6, int32_t Reserved1 = 0, int32_t Reserved2 = 0>
class MEqualizerProcessor : public MEqualizerBase {
  static_assert(Bands == MEqualizerBase::kBandCount && Reserved1 == 0 && Reserved2 == 0,
                "only the six-band equalizer exists");

 public:
  MEqualizerProcessor() = default;
  ~MEqualizerProcessor() override = default;

  // GUI / owner thread: the corner filters and the band or listening
  // sections, under the band lock; then publishes them.
  void Recalculate() override;

 protected:
  // Appends one band's sections to sections[0 .. capacity), advancing count;
  // stops at the capacity. The band's fields are used within their model
  // ranges whatever they hold.
  void AddBandSections(const BandPoint& band, MAudioFilters::Filter<double>* sections, int32_t& count,
                       float bandGainFactor) const;
};

extern template class MEqualizerProcessor<6, 0, 0>;

// Fills the set as a Butterworth high-pass: slope 0 is one one-pole section
// (6 dB/oct); slope k = 1 .. 10 is k cookbook high-pass sections with the Q
// values of table entry k - 1 (12 k dB/oct). Slopes outside 0 to 10 are
// brought into that range.
void DesignHighPassCascade(MFilterCascade<10>& set, double frequency, double sampleRate, int32_t slope);

// A complex number for evaluating responses.
struct MComplex {
  double re = 0.0;
  double im = 0.0;
};

// a = a / b in place by Smith's method. Throws MException "Complex division
// by zero." for a zero divisor (or a zero scaled denominator).
void ComplexDivide(MComplex& a, const MComplex& b);
