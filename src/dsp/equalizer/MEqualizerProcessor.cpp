/*
 * Rebuilds the equalizer's filter sections from its current settings, filling working_ and then
 * publishing it. Under the band lock, Recalculate chooses between one listening band-pass, the
 * current band alone and the whole band list, and AddBandSections appends the sections of each
 * enabled band. Both ways out of Recalculate go through PublishSections, so an unprepared
 * equalizer publishes an empty set. The high-pass cascade design and the complex division are free
 * functions that use none of this state.
 */
#include "dsp/equalizer/MEqualizerProcessor.h"

#include "foundation/MException.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

[[noreturn]] void ThrowDivisionByZero() { throw MException(MString("Complex division by zero.")); }

}  // namespace

template <int32_t Bands, int32_t Reserved1, int32_t Reserved2>
void MEqualizerProcessor<Bands, Reserved1, Reserved2>::Recalculate() {
  auto lock = LockBands();
  RecalculateCornerFilters();
  Sections& s = working_;
  s.count = 0;
  if (!IsPrepared()) {
    PublishSections();
    return;
  }

  const int32_t bandCount = std::min<int32_t>(GetBands().GetCount(), kBandCount);
  int32_t first = 0;
  int32_t last = bandCount - 1;
  const bool autoListening = GetAutoListen() && GetCurrentBand() >= 0;
  if (autoListening) {
    first = std::min<int32_t>(GetCurrentBand(), kBandCount - 1);
    last = first;
  }
  // Listening wins over auto-listen: the range 0 to -1 keeps the band loop from running, so the
  // band-pass in slot 0 stays the only section.
  if (IsListening()) {
    first = 0;
    last = -1;
    MAudioFilters::Filter<double>& f = s.bands[0];
    const double q = WidthToQ(GetListeningWidth());
    f.type = MAudioFilters::BandPass;
    // The limit matters at low rates: at 32000 Hz a listening frequency of 20000 Hz is designed at
    // 15680 Hz.
    f.frequency = std::min(GetListeningFrequency(), GetSampleRate() * kHighestDesignFraction);
    f.sampleRate = GetSampleRate();
    f.gain = 0.0;
    f.q = q;
    const double w = kTwoPi * f.frequency / f.sampleRate;
    f.cosw = std::cos(w);
    f.alpha = std::sin(w) / (2.0 * q);
    f.ComputeCoefficients(std::pow(10.0, 0.0));
    s.count = 1;
  }
  const float factor = GetBandGainFactor();
  // A factor of zero, below zero or NaN adds no bands at all, pass types included.
  if (factor - 1e-20 > 0.0) {
    for (int32_t b = first; b <= last && b < bandCount; ++b) {
      const BandPoint& band = *GetBands()[b];
      if (band.enabled) AddBandSections(band, s.bands, s.count, factor);
    }
  }
  PublishSections();
}

template <int32_t Bands, int32_t Reserved1, int32_t Reserved2>
void MEqualizerProcessor<Bands, Reserved1, Reserved2>::AddBandSections(const BandPoint& band,
                                                                       MAudioFilters::Filter<double>* sections,
                                                                       int32_t& count, float bandGainFactor) const {
  const double rate = GetSampleRate();
  const double nyquist = rate * 0.5;
  const int32_t type = std::clamp<int32_t>(band.type, 0, kLastBandType);
  const int32_t order = std::clamp<int32_t>(band.order, 0, kMaxOrder);
  const bool peakOrShelf = type <= MAudioFilters::HighShelf;
  const double width = std::isfinite(band.width) ? std::clamp(band.width, 0.0, 1.0) : DefaultWidth();
  double q = WidthToQ(width);
  const double f0 = std::pow(10.0, band.x);
  double g = static_cast<double>(bandGainFactor) * band.y;
  // A band at or above half the rate makes no sections, like its harmonics.
  if (!(f0 < nyquist) || !(f0 > 0.0) || !std::isfinite(g)) return;
  const int32_t n = peakOrShelf ? std::clamp<int32_t>(band.harmonicsMaxCount, 0, kMaxHarmonicsCount) + 1 : order + 1;

  if (GetAutoListen() && GetCurrentBand() >= 0) {
    if (peakOrShelf || type == MAudioFilters::Notch) {
      if (count >= kBandSectionCapacity) return;
      // Design at the gain that makes the band's difference from the dry
      // signal (H - 1) as loud as the band itself, then keep only that
      // difference.
      const double listenGain = std::fabs(20.0 * std::log10(std::pow(10.0, g * 0.05) + 1.0));
      MAudioFilters::Filter<double>& f = sections[count++];
      f.Setup(type, listenGain, f0, rate, q);
      // H - 1 has the numerator b - a over the same denominator. The feedback terms are stored
      // negated, so adding minusA1 and minusA2 subtracts a1 and a2, and the poles stay put.
      f.b0 = f.b0 - 1.0;
      f.b1 = f.b1 + f.minusA1;
      f.b2 = f.b2 + f.minusA2;
    } else {
      for (int32_t i = 0; i < n && count < kBandSectionCapacity; ++i) {
        sections[count++].Setup(type, std::fabs(g), f0, rate, q);
      }
    }
    return;
  }

  const double semitones = band.harmonicsSemitones;
  const bool octaves = std::fabs(semitones - 12.0) < 1e-50;
  double f = f0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t h = i + 2;
    // Section 0 is the band itself and flag i - 1 belongs to harmonic section i. A harmonic
    // switched off adds no section, but gain, frequency and Q still advance below, so later ones
    // keep their places.
    if (i == 0 || band.harmonics[i - 1]) {
      if (count >= kBandSectionCapacity) return;
      sections[count++].Setup(type, g, f, rate, q);
    }
    if (!peakOrShelf) continue;
    g *= band.harmonicsDepth;
    // Written as a negated comparison so that NaN ends the series too, as does the frequency test
    // at the end of the loop.
    if (!(std::fabs(g) >= 0.001)) break;
    if (!band.harmonicsLinear) {
      f = octaves ? f * 2.0 : f * std::pow(2.0, semitones / 12.0);
    } else {
      // Linear spacing multiplies f0 by 2, 3, 4: 100 Hz gives 200, 300, 400, where the other
      // branch gives 200, 400, 800 for octaves. At 12 semitones the exponent is 1, so both forms
      // agree.
      f = octaves ? f0 * h : f0 * std::pow(static_cast<double>(h), std::pow(2.0, semitones / 12.0) - 1.0);
      // Each step closes a tenth of the distance to 20, so a Q of 1 becomes 2.9, then 4.61.
      q = q + (20.0 - q) * 0.1;
    }
    if (!(f < nyquist) || !(f > 0.0)) break;
  }
}

template class MEqualizerProcessor<6, 0, 0>;

void DesignHighPassCascade(MFilterCascade<10>& set, double frequency, double sampleRate, int32_t slope) {
  slope = std::clamp<int32_t>(slope, 0, 10);
  if (slope == 0) {
    set.sections[0].Setup(MAudioFilters::HighPass6, 0.0, frequency, sampleRate, 0.7071067811865476);
    set.count = 1;
    return;
  }
  const double w = kTwoPi * frequency / sampleRate;
  const double c = std::cos(w);
  const double s = std::sin(w);
  const ButterworthSections& row = ButterworthTable[slope - 1];
  // The sections share one corner frequency and differ only in Q, so the sine and cosine are
  // computed once.
  for (int32_t i = 0; i < slope; ++i) {
    MAudioFilters::Filter<double>& f = set.sections[i];
    f.type = MAudioFilters::HighPass;
    f.gain = 0.0;
    f.frequency = frequency;
    f.sampleRate = sampleRate;
    f.q = row.q[i];
    f.cosw = c;
    f.alpha = s / (2.0 * row.q[i]);
    f.ComputeCoefficients(1.0);
  }
  set.count = slope;
}

// Dividing by the larger part of b keeps the ratio r within -1 to 1 and avoids squaring large
// values. For (1 + 2i) / (3 + 4i), r = 0.75 and d = 6.25, giving 0.44 + 0.08i. A zero divisor
// lands in the first branch, and both results are computed before a is overwritten.
void ComplexDivide(MComplex& a, const MComplex& b) {
  if (std::fabs(b.re) <= std::fabs(b.im)) {
    if (b.im == 0.0) ThrowDivisionByZero();
    const double r = b.re / b.im;
    const double d = b.re * r + b.im;
    if (d == 0.0) ThrowDivisionByZero();
    a = {(a.re * r + a.im) / d, (a.im * r - a.re) / d};
  } else {
    const double r = b.im / b.re;
    const double d = b.im * r + b.re;
    if (d == 0.0) ThrowDivisionByZero();
    a = {(a.im * r + a.re) / d, (a.im - a.re * r) / d};
  }
}
