/*
 * Turns a filter type, frequency, Q and gain into normalized biquad coefficients, and supplies the
 * Butterworth Q table and the name tables for the types. Setup computes the first-order types
 * itself and sends the others through ComputeCoefficients, which callers may also use directly
 * once type, cosw and alpha are set. Both routes advance changeCount, by which filter states
 * notice new coefficients. The name tables serve the enum declarations at the end.
 */
#include "dsp/filters/MAudioFilters.h"

#include "foundation/MException.h"

#include <cmath>

namespace MAudioFilters {

// Names are not unique: the last two entries are both "AllPass", so the text alone cannot tell
// those types apart.
const char* const FilterTypeKeyNames[FilterTypeCount] = {
    "Peak",      "LowShelf", "HighShelf", "LowPass", "HighPass", "LowPass6",
    "HighPass6", "BandPass", "Notch",     "AllPass", "AllPass",
};
// Here the first-order low-pass and high-pass also share their text with the second-order ones.
const char* const FilterTypeDisplayNames[FilterTypeCount] = {
    "Peak",      "Low-shelf", "High-shelf", "Low-pass", "High-pass", "Low-pass",
    "High-pass", "Band-pass", "Notch",      "All-pass", "All-pass",
};
const char* const FilterTypeShortNames[FilterTypeCount] = {
    "peak",     "lowshelf", "highshelf", "lowpass", "highpass", "lowpass",
    "highpass", "bandpass", "notch",     "allpass", "allpass",
};

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The filter design's exception code.
constexpr int32_t kFilterDesignErrorCode = 2;

[[noreturn]] void ThrowInvalidType() { throw MException(MString("Invalid filter type."), kFilterDesignErrorCode); }

}  // namespace

// The sample rate must not be zero, nor may the quality for second-order types, since both are
// divisors. The first-order types ignore gain and quality and leave cosw, alpha and gain
// untouched.
void Filter<double>::Setup(int32_t filterType, double gainDb, double frequencyHz, double sampleRateHz, double quality) {
  constexpr double eps = kCoefficientOffset;
  type = filterType;
  frequency = frequencyHz;
  sampleRate = sampleRateHz;
  q = quality;
  const double w = frequency * kTwoPi / sampleRate;
  switch (type) {
    case LowPass6: {
      ++changeCount;
      // The pole: 1000 Hz at 48000 Hz gives w = 0.1309 and p = 0.877. Then b0 = 0.123, and the
      // gain at DC is (1 - p) / (1 - p) = 1, apart from the tiny offset.
      const double p = std::exp(-w);
      b0 = 1.0 - p + eps;
      b1 = 0.0;
      b2 = 0.0;
      minusA2 = 0.0;
      minusA1 = p + eps;
      return;
    }
    case HighPass6: {
      ++changeCount;
      const double p = std::exp(-w);
      // With b0 = k and b1 = -k the gain is zero at DC and 2k / (1 + p) = 1 at half the sample
      // rate; p = 0.877 gives k = 0.939.
      const double k = (p + 1.0) * 0.5;
      b0 = k + eps;
      b1 = eps - k;
      b2 = 0.0;
      minusA2 = 0.0;
      minusA1 = p + eps;
      return;
    }
    case AllPassFirstOrder: {
      // (p - z^-1) / (1 - p z^-1): unit magnitude, -1 at DC.
      ++changeCount;
      const double p = std::exp(-w);
      b0 = p + eps;
      b1 = -0.999999999999999;
      b2 = 0.0;
      minusA2 = 0.0;
      minusA1 = p + eps;
      return;
    }
    default:
      cosw = std::cos(w);
      gain = gainDb;
      alpha = std::sin(w) / (2.0 * q);
      // A is the square root of the linear gain, 10^(dB / 40): +12 dB gives 10^0.3 = 1.995, and
      // the filter reaches A² = 3.98.
      ComputeCoefficients(std::pow(10.0, gainDb * 0.5 * 0.05));
      return;
  }
}

// Uses type, cosw and alpha as they stand and reads neither frequency nor q, so a caller changing
// those must refresh cosw and alpha first. A matters only to the peak and the shelves and must be
// positive, as the peak divides by it and the shelves take its root.
void Filter<double>::ComputeCoefficients(double A) {
  ++changeCount;
  const double c = cosw;
  const double al = alpha;
  double nb0, nb1, nb2, na0, na1, na2;
  switch (type) {
    case Peak:
      // At the centre frequency the gain is (al · A) / (al / A) = A². With A = 1 both polynomials
      // are equal and the filter passes the signal unchanged.
      nb0 = 1.0 + al * A;
      nb1 = -2.0 * c;
      nb2 = 1.0 - al * A;
      na0 = 1.0 + al / A;
      na1 = -2.0 * c;
      na2 = 1.0 - al / A;
      break;
    case LowShelf: {
      // For the low shelf the gain is A² at DC and falls to 1 at half the sample rate.
      const double s = 2.0 * std::sqrt(A) * al;
      nb0 = A * ((A + 1.0) - (A - 1.0) * c + s);
      nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
      nb2 = A * ((A + 1.0) - (A - 1.0) * c - s);
      na0 = (A + 1.0) + (A - 1.0) * c + s;
      na1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
      na2 = (A + 1.0) + (A - 1.0) * c - s;
      break;
    }
    case HighShelf: {
      // Mirror image of the low shelf: the terms in c change sign, so A² now applies at the top
      // and 1 at DC.
      const double s = 2.0 * std::sqrt(A) * al;
      nb0 = A * ((A + 1.0) + (A - 1.0) * c + s);
      nb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
      nb2 = A * ((A + 1.0) + (A - 1.0) * c - s);
      na0 = (A + 1.0) - (A - 1.0) * c + s;
      na1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
      na2 = (A + 1.0) - (A - 1.0) * c - s;
      break;
    }
    case LowPass:
      // The numerator sums to 2(1 - c), just like the denominator, so the gain at DC is 1.
      nb0 = (1.0 - c) / 2.0;
      nb1 = 1.0 - c;
      nb2 = (1.0 - c) / 2.0;
      na0 = 1.0 + al;
      na1 = -2.0 * c;
      na2 = 1.0 - al;
      break;
    case HighPass:
      // The numerator sums to zero, which blocks DC, while the gain at half the sample rate is 1.
      nb0 = (1.0 + c) / 2.0;
      nb1 = -(1.0 + c);
      nb2 = (1.0 + c) / 2.0;
      na0 = 1.0 + al;
      na1 = -2.0 * c;
      na2 = 1.0 - al;
      break;
    case BandPass:
      // At the centre frequency the gain is al / al = 1, so Q changes the width but not the peak.
      nb0 = al;
      nb1 = 0.0;
      nb2 = -al;
      na0 = 1.0 + al;
      na1 = -2.0 * c;
      na2 = 1.0 - al;
      break;
    case Notch:
      nb0 = 1.0;
      nb1 = -2.0 * c;
      nb2 = 1.0;
      na0 = 1.0 + al;
      na1 = -2.0 * c;
      na2 = 1.0 - al;
      break;
    case AllPass:
      // The numerator is the denominator in reverse order, which keeps the magnitude at 1 and
      // changes only the phase.
      nb0 = 1.0 - al;
      nb1 = -2.0 * c;
      nb2 = 1.0 + al;
      na0 = 1.0 + al;
      na1 = -2.0 * c;
      na2 = 1.0 - al;
      break;
    default:
      // The first-order types end here too, since only Setup can compute them. The results are
      // still in locals, so b0 to minusA2 keep their old values.
      ThrowInvalidType();
  }
  constexpr double eps = kCoefficientOffset;
  // Dividing by na0 makes the leading feedback coefficient 1. The feedback terms are stored
  // negated, so a recursion adds them.
  b0 = nb0 / na0 + eps;
  b1 = nb1 / na0 + eps;
  b2 = nb2 / na0 + eps;
  minusA1 = -na1 / na0 + eps;
  minusA2 = -na2 / na0 + eps;
}

}  // namespace MAudioFilters

// Row n - 1 holds the n section Qs of a Butterworth filter of order 2n, highest first: Q = 1 / (2
// sin((2j + 1)π / 4n)) for j from 0. For n = 2 this gives 1.3066 and 0.5412. Each row multiplies
// to about 0.7071, the -3 dB gain at the cutoff.
const ButterworthSections ButterworthTable[10] = {
    {1, {0.7071067812}},
    {2, {1.3065629649, 0.5411961001}},
    {3, {1.9318516526, 0.7071067812, 0.5176380902}},
    {4, {2.5629154477, 0.8999762231, 0.6013448869, 0.5097955791}},
    {5, {3.1962266107, 1.1013446323, 0.7071067812, 0.5611631188, 0.5062325629}},
    {6, {3.8306487878, 1.3065629649, 0.8213398159, 0.6302362070, 0.5411961001, 0.5043144803}},
    {7, {4.4657021352, 1.5138713215, 0.9397929600, 0.7071067812, 0.5905110548, 0.5297264863, 0.5031637883}},
    {8,
     {5.1011486187, 1.7224470982, 1.0606776860, 0.7881546235, 0.6468217834, 0.5669440348, 0.5224986149, 0.5024192862}},
    {9,
     {5.7368566228, 1.9318516526, 1.1831007916, 0.8717233978, 0.7071067812, 0.6103872944, 0.5516889595, 0.5176380902,
      0.5019099188}},
    {10,
     {6.3727474216, 2.1418287849, 1.3065629649, 0.9569404277, 0.7698845216, 0.6575434999, 0.5864138483, 0.5411961001,
      0.5142075968, 0.5015460992}},
};

namespace {

const char* const kMAudioFilterTypeNames[] = {
    "Peak",      "LowShelf", "HighShelf", "LowPass", "HighPass", "LowPass6",
    "HighPass6", "BandPass", "Notch",     "AllPass", "AllPass",
};

constexpr MEnumTable kMAudioFilterTypeTable = {.names = kMAudioFilterTypeNames,
                                               .nameCount = 11,
                                               .count = 9,
                                               .emptyValue = 0,
                                               .missValue = 0,
                                               .missError = nullptr};

// Sized from the table's count of 9, not its 11 names; the two numbers must change together.
uint32_t gMAudioFilterTypeStorage[2 * 9];
// constinit guarantees there is no run-time initialization, so static constructors elsewhere can
// already refer to the object.
constinit MEnumNameHash gMAudioFilterTypeNames(kMAudioFilterTypeTable, gMAudioFilterTypeStorage);

// The order follows DesignIIRCrossover's order index: mode m from 1 runs m second-order sections
// twice, 24 · m dB per octave, so mode 3 is "72dB/oct". Mode 0 has a single section and 12 dB.
const char* const kMCrossoverGeneralizedTypeNames[] = {
    "12dB/oct", "24dB/oct", "48dB/oct", "72dB/oct", "96dB/oct", "120dB/oct",
};

constexpr MEnumTable kMCrossoverGeneralizedTypeTable = {.names = kMCrossoverGeneralizedTypeNames,
                                                        .nameCount = 6,
                                                        .count = 6,
                                                        .emptyValue = 0,
                                                        .missValue = 0,
                                                        .missError = nullptr};

uint32_t gMCrossoverGeneralizedTypeStorage[2 * 6];
constinit MEnumNameHash gMCrossoverGeneralizedTypeNames(kMCrossoverGeneralizedTypeTable,
                                                        gMCrossoverGeneralizedTypeStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MAudioFilterType>::Names() noexcept { return gMAudioFilterTypeNames; }

const MEnumNameHash& MEnumDeclaration<MCrossoverGeneralizedType>::Names() noexcept {
  return gMCrossoverGeneralizedTypeNames;
}
