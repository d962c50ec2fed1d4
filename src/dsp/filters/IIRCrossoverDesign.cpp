/*
 * Fills the high-pass, low-pass and all-pass cascades of a crossover design, one of each per
 * crossover point. The sine and cosine of a point's frequency are computed once and passed to
 * Design, which sets a section's fields directly and lets ComputeCoefficients finish the work. The
 * order index selects either the single-section case or a row of ButterworthTable.
 */
#include "dsp/filters/IIRCrossoverDesign.h"

#include "foundation/MException.h"

#include <cmath>

namespace {

using MAudioFilters::Filter;

constexpr double kTwoPi = 6.283185307179586;

// Does the work of Filter::Setup with cosw and alpha supplied by the caller. The 1.0 is the
// amplitude factor for 0 dB, matching the gain of 0.
void Design(Filter<double>& f, int32_t type, double frequency, double sampleRate, double q, double cosw, double alpha) {
  f.type = type;
  f.gain = 0.0;
  f.frequency = frequency;
  f.sampleRate = sampleRate;
  f.q = q;
  f.cosw = cosw;
  f.alpha = alpha;
  f.ComputeCoefficients(1.0);
}

}  // namespace

void DesignIIRCrossover(IIRCrossoverDesign& design, int32_t bandCount, const double* f, double sampleRate,
                        int32_t orderIndex) {
  // Both checks come before the first write, so a rejected call leaves the design as it was.
  if (bandCount < 1 || bandCount > IIRCrossoverDesign::MaxBands) throw MException(MString("Index out of range."));
  if (orderIndex < 0 || orderIndex > IIRCrossoverDesign::MaxMode) throw MException(MString("Invalid filter type."), 2);
  design.bandCount = bandCount;
  design.orderIndex = orderIndex;
  // Three bands need two crossover points; one band needs none, and the loop does not run.
  for (int32_t i = 0; i + 1 < bandCount; ++i) {
    // Limits set for a higher rate meet as one crossover just below half the
    // rate; its bands add up to the all-pass there as everywhere.
    const double fi = MAudioFilters::LimitDesignFrequency(f[i], sampleRate);
    const double w = fi * kTwoPi / sampleRate;
    const double cosw = std::cos(w);
    const double sinw = std::sin(w);
    IIRCrossoverDesign::Cascade& hp = design.highPass[i];
    IIRCrossoverDesign::Cascade& lp = design.lowPass[i];
    IIRCrossoverDesign::Cascade& ap = design.allPass[i];
    if (orderIndex == 0) {
      // With Q 0.5, alpha = sinw / (2 · 0.5), which is sinw itself.
      Design(hp.sections[0], MAudioFilters::HighPass, fi, sampleRate, 0.5, cosw, sinw);
      Design(lp.sections[0], MAudioFilters::LowPass, fi, sampleRate, 0.5, cosw, sinw);
      ap.sections[0].Setup(MAudioFilters::AllPassFirstOrder, 0.0, fi, sampleRate, 0.5);
      hp.count = lp.count = ap.count = 1;
    } else {
      // Mode 1 reads row 0 with its single Q 0.7071; mode 2 reads row 1 with Q 1.3066 and 0.5412.
      // Mode 5 reaches row 4, whose five sections just fill a cascade.
      const ButterworthSections& row = ButterworthTable[orderIndex - 1];
      for (int32_t j = 0; j < row.count; ++j) {
        const double q = row.q[j];
        // The three filters share Q and alpha and so have the same poles, which lets the all-pass
        // follow the phase of the bands' sum.
        const double alpha = sinw / (2.0 * q);
        Design(hp.sections[j], MAudioFilters::HighPass, fi, sampleRate, q, cosw, alpha);
        Design(lp.sections[j], MAudioFilters::LowPass, fi, sampleRate, q, cosw, alpha);
        Design(ap.sections[j], MAudioFilters::AllPass, fi, sampleRate, q, cosw, alpha);
      }
      hp.count = lp.count = ap.count = row.count;
    }
  }
}

void IIRCrossoverDesign::SetBands(int32_t bands, const double* frequencies, double sampleRate, int32_t mode) {
  DesignIIRCrossover(*this, bands, frequencies, sampleRate, mode);
}
