// MEqualizerBase::AutomationAdapterType: the bands as normalised parameters.

#include "dsp/equalizer/MEqualizerBase.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MStringList.h"
#include "values/ValueTexts.h"

#include <algorithm>
#include <cmath>

namespace {

// x is the base-10 logarithm of the frequency, as ParseValueText shows, so equal steps of the
// parameter are equal frequency ratios.
constexpr double kXSpan = MEqualizerBase::kMaxX - MEqualizerBase::kMinX;

// Indexed by k % kParametersPerBand, so the order has to match the parameter kinds. The trailing
// spaces separate the label from the band number that GetName appends.
const char* const kKindLabels[MEqualizerBase::kParametersPerBand] = {
    "Enable ", "Frequency ", "Gain ", "Q ", "Type ", "Harmonics ", "Harmonics semitones ",
};

// 0 to 1; a text that gave no usable number reads as 0.
double Clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

}  // namespace

// Parameter k is band * kParametersPerBand + kind: with seven per band, 16 is kind 2 of the third
// band. NaN is refused up front because std::clamp would let it through.
void MEqualizerBase::AutomationAdapterType::SetValue(int32_t k, double v, bool silent) {
  if (k < 0 || k >= kParameterCount || std::isnan(v)) return;
  v = std::clamp(v, 0.0, 1.0);
  {
    // The lock covers just the lookup and the write; the block ends before Recalculate and the
    // editor notice, which run without this lock.
    auto lock = equalizer_.LockBands();
    BandPoint* band = equalizer_.GetBand(k / kParametersPerBand);
    if (band == nullptr) return;
    ApplyNormalized(*band, k % kParametersPerBand, v);
  }
  // A silent change is stored in the band, but neither recalculates the equalizer nor tells the
  // plugin.
  if (silent) return;
  equalizer_.Recalculate();
  if (plugin != nullptr) plugin->NeedUpdateEditor(*this);
}

void MEqualizerBase::AutomationAdapterType::SetValueIfChanged(int32_t k, double v, bool silent) {
  // The tolerance is so small that practically any difference counts as a change. A NaN compares
  // false and is dropped here. The lock is released between the read and the write, so the two are
  // not one atomic step.
  if (std::fabs(GetValue(k) - v) >= 1e-50) SetValue(k, v, silent);
}

double MEqualizerBase::AutomationAdapterType::GetValue(int32_t k) const {
  if (k < 0 || k >= kParameterCount) return 0.0;
  auto lock = equalizer_.LockBands();
  const BandPoint* band = equalizer_.GetBand(k / kParametersPerBand);
  return band != nullptr ? NormalizedValue(*band, k % kParametersPerBand) : 0.0;
}

// The inverse of ApplyNormalized; a change to one formula needs the matching change in the other.
// A gain of 6 dB gives 30 / 48 = 0.625, and 48 * 0.625 - 24 gives 6 again.
double MEqualizerBase::NormalizedValue(const BandPoint& band, int32_t kind) noexcept {
  switch (kind) {
    case AutomationAdapterType::Enable:
      return band.enabled ? 1.0 : 0.0;
    case AutomationAdapterType::Frequency:
      return (band.x - kMinX) / kXSpan;
    case AutomationAdapterType::Gain:
      return (band.y + 24.0) / 48.0;
    case AutomationAdapterType::Q:
      return band.width;
    case AutomationAdapterType::Type:
      // Dividing by 8.0 keeps the fraction: type 3 gives 0.375.
      return band.type / 8.0;
    case AutomationAdapterType::HarmonicsDepth:
      return (band.harmonicsDepth + 1.0) / 2.0;
    default:
      return (band.harmonicsSemitones - 1.0) / 47.0;
  }
}

void MEqualizerBase::NormalizedValues(const BandPoint& band, double* values) noexcept {
  // In one call: here the kinds' switch unrolls into the seven formulas.
  for (int32_t kind = 0; kind < kParametersPerBand; ++kind) values[kind] = NormalizedValue(band, kind);
}

// Expects v in 0 .. 1; both callers clamp it beforehand, and apart from the type nothing is
// limited here.
void MEqualizerBase::ApplyNormalized(BandPoint& band, int32_t kind, double v) noexcept {
  switch (kind) {
    case AutomationAdapterType::Enable:
      band.enabled = v >= 0.5;
      break;
    case AutomationAdapterType::Frequency:
      band.x = kMinX + v * kXSpan;
      break;
    case AutomationAdapterType::Gain:
      band.y = 48.0 * v - 24.0;
      break;
    case AutomationAdapterType::Q:
      band.width = v;
      break;
    case AutomationAdapterType::Type:
      // Rounds to the nearest type: 0.3 gives floor(2.9) = 2, which then reads back as 0.25. The
      // clamp keeps the result at or below kLastBandType.
      band.type = std::clamp<int32_t>(static_cast<int32_t>(std::floor(8.0 * v + 0.5)), 0, kLastBandType);
      break;
    case AutomationAdapterType::HarmonicsDepth:
      band.harmonicsDepth = 2.0 * v - 1.0;
      break;
    default:
      band.harmonicsSemitones = 47.0 * v + 1.0;
      break;
  }
}

MString MEqualizerBase::FieldText(const BandPoint& band, int32_t kind) {
  switch (kind) {
    case AutomationAdapterType::Enable:
      return MString(band.enabled ? "On" : "Off");
    case AutomationAdapterType::Frequency:
      return FormatLogFrequency(band.x);
    case AutomationAdapterType::Gain:
      return MStringFormatter::Create(MString("{+0.2} dB")).AddArgument(band.y).GetResult();
    case AutomationAdapterType::Q:
      return DoubleToString(WidthToQ(band.width), 6);
    case AutomationAdapterType::Type:
      return FormatBandTypeCaption(band.type, 1, MString(" "));
    case AutomationAdapterType::HarmonicsDepth:
      return FormatPercents(band.harmonicsDepth);
    default:
      return MStringFormatter::Create(MString("{0.02}")).AddArgument(band.harmonicsSemitones).GetResult();
  }
}

MString MEqualizerBase::AutomationAdapterType::GetValueText(int32_t k) const {
  if (k < 0 || k >= kParameterCount) return MString();
  auto lock = equalizer_.LockBands();
  const BandPoint* band = equalizer_.GetBand(k / kParametersPerBand);
  return band != nullptr ? FieldText(*band, k % kParametersPerBand) : MString();
}

// Shows what a value would read as without setting it: the value is applied to a local copy and
// the real band stays unchanged. If the band does not exist, a default one stands in.
MString MEqualizerBase::AutomationAdapterType::GetValueTextFrom01(int32_t k, double v) const {
  if (k < 0 || k >= kParameterCount) return MString();
  BandPoint band;
  {
    auto lock = equalizer_.LockBands();
    // Copied under the lock, so the formatting below can run after it is released.
    if (const BandPoint* current = equalizer_.GetBand(k / kParametersPerBand)) band = *current;
  }
  ApplyNormalized(band, k % kParametersPerBand, Clamp01(v));
  return FieldText(band, k % kParametersPerBand);
}

MString MEqualizerBase::AutomationAdapterType::GetName(int32_t k) const {
  if (k < 0 || k >= kParameterCount) return MString();
  // Bands count from 1 for the user: index 16 gives "Equalizer band 3" joined with "Gain 3".
  const MString number = IntegerToString(k / kParametersPerBand + 1);
  return ConcatenateWithDash(MString("Equalizer band ") + number,
                             MString(kKindLabels[k % kParametersPerBand]) + number);
}

double MEqualizerBase::AutomationAdapterType::ParseValueText(int32_t k, const MString& text) const {
  if (k < 0 || k >= kParameterCount) return 0.0;
  switch (k % kParametersPerBand) {
    case Enable:
      return static_cast<double>(MString::ToInteger(text, 10));
    case Frequency:
      // Zero has a logarithm of minus infinity and a negative frequency gives NaN; Clamp01 turns
      // both into 0.
      return Clamp01((std::log10(MString::ToDouble(text)) - kMinX) / kXSpan);
    case Gain:
      return Clamp01((MString::ToDouble(text) + 24.0) / 48.0);
    case Q:
      // Typed as Q but returned as a width: 20 gives width 0, and the fourth power spreads the
      // rest over the range.
      return Clamp01(std::pow((MString::ToDouble(text) - 20.0) * kInverseQSpan, 4.0));
    case Type:
      return 0.0;
    case HarmonicsDepth:
      // The text is in percent from -100 to 100: 50 gives (0.5 + 1) * 0.5 = 0.75.
      return Clamp01((MString::ToDouble(text) * 0.01 + 1.0) * 0.5);
    default:
      return Clamp01((MString::ToDouble(text) - 1.0) / 47.0);
  }
}

bool MEqualizerBase::AutomationAdapterType::IsContinuous(int32_t k) const noexcept {
  // A negative k gives a negative or zero remainder, which does no harm because the range test
  // below rejects it.
  const int32_t kind = k % kParametersPerBand;
  return k >= 0 && k < kParameterCount && kind != Enable && kind != Type;
}

void MEqualizerBase::AutomationAdapterType::NotifyValueChanged() { equalizer_.RefreshBands(); }

// With a band the value is linked to the band's own width, so edits go straight into it and the
// band has to outlive this object. Without one the link holds a default width of its own.
MEqualizerBase::MValueQ::MValueQ(BandPoint* band)
    : MValueNumber(band != nullptr ? MValueLink<double>(&band->width) : MValueLink<double>::Holding(DefaultWidth()),
                   0.0, 1.0),
      band_(band) {
  SetDefaultValue(DefaultWidth());
}

MString MEqualizerBase::MValueQ::FormatValue() const {
  return FormatBandWidth(band_ != nullptr ? band_->type : 0, GetValue());
}

bool MEqualizerBase::MValueQ::ParseText(const MString& text) {
  // Taken before the write and compared after the clamp, so a text that is limited back to the old
  // width reports no change.
  const double old = GetValue();
  *link_.target = QToWidth(MString::ToDouble(text));
  Clamp();
  return GetValue() != old;
}

MString FormatQ(double width) {
  return MStringFormatter::Create(MString("{0;.2}")).AddArgument(MEqualizerBase::WidthToQ(width)).GetResult();
}

// The band type is accepted but has no effect on the text.
MString FormatBandWidth(int32_t, double width) { return FormatQ(width); }
