#pragma once
// Biquad and first-order IIR sections, designed in double precision.
// Second-order forms follow the Audio EQ Cookbook; every coefficient carries
// an offset of 1e-15 (the float constant, widened) that keeps the recursions
// out of denormal numbers when the input falls silent.

#include "foundation/MEnumNameHash.h"

#include <cstdint>

// The names of MAudioFilters::FilterType.
// GetName also gives "AllPass" for 9 and 10; the name lookup knows the first nine.
enum class MAudioFilterType : int32_t {
  Peak,
  LowShelf,
  HighShelf,
  LowPass,
  HighPass,
  LowPass6,
  HighPass6,
  BandPass,
  Notch,
};

template <>
struct MEnumDeclaration<MAudioFilterType> {
  static const MEnumNameHash& Names() noexcept;
};

// The slopes of a generalized crossover.
enum class MCrossoverGeneralizedType : int32_t {
  Slope12,
  Slope24,
  Slope48,
  Slope72,
  Slope96,
  Slope120,
};

template <>
struct MEnumDeclaration<MCrossoverGeneralizedType> {
  static const MEnumNameHash& Names() noexcept;
};

namespace MAudioFilters {

enum FilterType : int32_t {
  Peak = 0,
  LowShelf = 1,
  HighShelf = 2,
  LowPass = 3,
  HighPass = 4,
  LowPass6 = 5,   // one-pole low-pass, 6 dB per octave
  HighPass6 = 6,  // one-pole high-pass, 6 dB per octave
  BandPass = 7,   // 0 dB peak gain
  Notch = 8,
  AllPass = 9,  // second order
  AllPassFirstOrder = 10,
};

constexpr int32_t FilterTypeCount = 11;
// Names by type: the key name (stored texts), the display name and the short
// name. Types 9 and 10 share their names.
extern const char* const FilterTypeKeyNames[FilterTypeCount];
extern const char* const FilterTypeDisplayNames[FilterTypeCount];
extern const char* const FilterTypeShortNames[FilterTypeCount];

// The anti-denormal offset: the float 1e-15 widened to double.
constexpr double kCoefficientOffset = static_cast<double>(1e-15f);

// The highest frequency a section taken from a setting is designed at, as a
// share of its rate: above half the rate sin w turns negative and the poles
// leave the unit circle. 20 kHz at 44.1 kHz lies below it.
constexpr double kHighestDesignShare = 0.49;

// The frequency a design takes: the given one, or the highest one where the
// given one lies above it.
inline double LimitDesignFrequency(double frequency, double sampleRate) {
  const double highest = kHighestDesignShare * sampleRate;
  return frequency > highest ? highest : frequency;
}

template <typename T>
struct Filter;

// One section: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, normalised so that
// a0 = 1, with the feedback coefficients stored sign-inverted. Not
// synchronised: an owner that designs on one thread and filters on another
// serialises the two.
template <>
struct Filter<double> {
  double cosw = 0.0;         // cos(w), w = 2 pi frequency / sample rate
  double alpha = 0.0;        // sin(w) / (2 Q)
  uint32_t changeCount = 0;  // raised by every design; states compare it
  int32_t type = Peak;
  double gain = 0.0;        // dB
  double frequency = 0.0;   // Hz
  double sampleRate = 0.0;  // Hz
  double q = 0.0;
  double b0 = 0.0;
  double b2 = 0.0;
  double minusA2 = 0.0;
  double b1 = 0.0;
  double minusA1 = 0.0;

  double a1() const { return -minusA1; }
  double a2() const { return -minusA2; }

  // Stores type, frequency, sample rate and Q and designs the section.
  // Throws MException "Invalid filter type." (code 2) for a type outside
  // 0 to 10, after the change count was raised; the coefficients stay.
  void Setup(int32_t filterType, double gainDb, double frequencyHz, double sampleRateHz, double quality);

  // The cookbook coefficients from cosw, alpha, type and the amplitude
  // factor A = 10^(gain / 40). Raises the change count first, then throws
  // "Invalid filter type." for types other than 0-4 and 7-9.
  void ComputeCoefficients(double amplitude);
};

}  // namespace MAudioFilters

// The Butterworth section table: entry k describes a Butterworth filter of
// order 2 (k + 1) as k + 1 biquad sections with the Q values
// 1 / (2 cos((2 (k - j) + 1) pi / (4 (k + 1)))), j = 0 .. k, largest first,
// rounded to ten decimal places. Unused slots are 0.
struct ButterworthSections {
  int32_t count;
  double q[10];
};
extern const ButterworthSections ButterworthTable[10];
