/*
 * Converts between stored numbers and the text a user sees or types, one unit per class. Typed
 * text mostly goes through TypedNumber, is scaled to the stored unit and ends in StoreAndClamp;
 * shape names have a reader of their own. A value and a position preview generally share one
 * formatter, so both read alike. Two classes cache numbers derived from their settings, the
 * logarithms of a range and the reciprocal of a step size, which have to be refreshed whenever
 * their source changes.
 */
#include "values/MUnitValues.h"

#include "streams/xml/MXMLItem.h"
#include "values/SignalGeneratorShapeNames.h"
#include "values/ValueTexts.h"

#include <cmath>
#include <limits>

// Written out so that they are constant-initialised: static initialisers of
// other files may read them.
const double Log10Of20Hz = 1.3010299956639813;
const double Log10Of20000Hz = 4.301029995663981;

namespace {

// The leading number of a typed text; none (or NaN, or an infinity) is 0.
double TypedNumber(const MString& text) noexcept {
  double x = MString::ToDouble(text);
  return std::isfinite(x) ? x : 0.0;
}

// Converting a double beyond float's range is undefined behaviour, so the number is held at the
// largest finite float first. A NaN would pass both comparisons; TypedNumber has already turned it
// into 0.
float ToFloat(double x) noexcept {
  constexpr double high = std::numeric_limits<float>::max();
  return static_cast<float>(x > high ? high : (x < -high ? -high : x));
}

// Steps of `small` and `large`, or a hundredth of the range and ten
// hundredths when that is smaller than `small`.
template <class Value>
void SetStepsWithin(Value& value, double small, double large) noexcept {
  // For a range of 0 to 0.5 with steps 0.01 and 0.1, the hundredth is 0.005, so the steps become
  // 0.005 and 0.05. Over 0 to 10 the given steps stay.
  double hundredth = (value.GetMaximum() - value.GetMinimum()) * 0.01;
  if (hundredth < small) {
    small = hundredth;
    large = 10.0 * hundredth;
  }
  value.SetSmallStep(small);
  value.SetLargeStep(large);
}

}  // namespace

// --- percent --------------------------------------------------------------------

MString MValuePercents::FormatValue() const { return FormatPercents(GetValue()); }

MContentRef MValuePercents::CreateContentAt(double position) const {
  return TextContent(FormatPercents(PositionToValue(position)));
}

bool MValuePercents::ParseText(const MString& text) { return StoreAndClamp(TypedNumber(text) * 0.01); }

MString MValuePercentsF::FormatValue() const { return FormatPercents(GetValue()); }

MContentRef MValuePercentsF::CreateContentAt(double position) const {
  // The width is taken in float; only the scaling by position is done in double.
  float width = maximum_ - minimum_;
  return TextContent(FormatPercents(minimum_ + static_cast<double>(width) * position));
}

// Scaling comes before narrowing, so ToFloat limits the ratio, not the typed percentage.
bool MValuePercentsF::ParseText(const MString& text) { return StoreAndClamp(ToFloat(TypedNumber(text) * 0.01)); }

// --- quantised numbers ----------------------------------------------------------

MValueStepDouble::MValueStepDouble() : MValueNumber(MValueLink<double>::Holding(0.0), 0.0, 100.0) {}

MValueStepDouble::MValueStepDouble(const MValueLink<double>& link, double minimum, double maximum, double stepSize)
    : MValueNumber(link, minimum, maximum) {
  SetStepSize(stepSize);
  SetStepsWithin(*this, stepSize, 10.0 * stepSize);
}

void MValueStepDouble::SetStepSize(double stepSize) noexcept {
  // Without a positive size there is no grid to round to.
  if (!(stepSize > 0.0) || !std::isfinite(stepSize)) return;
  stepSize_ = stepSize;
  // Clamp multiplies by this instead of dividing, so both fields must change together.
  inverseStepSize_ = 1.0 / stepSize;
}

void MValueStepDouble::LoadProperties(MXMLItem& item) {
  MValueNumber::LoadProperties(item);
  if (item.HasAttribute("step")) SetStepSize(ReadNumber(item.GetAttribute()));
}

void MValueStepDouble::Clamp() {
  double& v = *link_.target;
  // Rounds to the nearest multiple, halves upwards. With a step of 0.25, 0.3 gives x = 1.2 and
  // becomes 0.25, while -0.375 gives x = -1.5, low = -2 and becomes -0.25.
  double x = v * inverseStepSize_;
  double low = std::floor(x);
  v = (x - low >= 0.5 ? low + 1.0 : low) * stepSize_;
  link_.hasValue = true;
  // The range has to come last, because rounding can leave it: with step 0.4 and maximum 1.0, a
  // value of 1.0 rounds to 1.2 and is brought back to 1.0.
  MValueNumber::Clamp();
}

MString MValueStepPercents::FormatValue() const { return FormatPercents(GetValue()); }

MContentRef MValueStepPercents::CreateContentAt(double position) const {
  return TextContent(FormatPercents(PositionToValue(position)));
}

bool MValueStepPercents::ParseText(const MString& text) { return StoreAndClamp(TypedNumber(text) * 0.01); }

// --- panorama and phase ---------------------------------------------------------

MValuePan::MValuePan(const MValueLink<double>& link, double minimum, double maximum)
    : MValueNumber(link, minimum, maximum) {
  // Over the full -1 to 1 a hundredth of the range is 0.02, so these steps stay; a range narrower
  // than 1 shrinks them.
  SetStepsWithin(*this, 0.01f, 0.1f);
}

MString MValuePan::FormatValue() const { return FormatPan(GetValue()); }

MContentRef MValuePan::CreateContentAt(double position) const {
  return TextContent(FormatPan(PositionToValue(position)));
}

// The side comes from the sign alone: "-50" is stored as -0.5.
bool MValuePan::ParseText(const MString& text) { return StoreAndClamp(TypedNumber(text) * 0.01); }

MString MValueDegreesFrom01::FormatValue() const { return FormatDegrees(GetValue()); }

MContentRef MValueDegreesFrom01::CreateContentAt(double position) const {
  return TextContent(FormatDegrees(PositionToValue(position)));
}

// A typed 90 is stored as 0.25, a quarter turn.
bool MValueDegreesFrom01::ParseText(const MString& text) { return StoreAndClamp(TypedNumber(text) / 360.0); }

// --- frequencies ----------------------------------------------------------------

MValueFrequency::MValueFrequency(const MValueLink<double>& link, double minimum, double maximum)
    : MValueNumber(link, minimum, maximum) {
  UpdateLogRange();
  SetStepsWithin(*this, 1.0, 100.0);
}

// Needs both ends above zero, since log10 of 0 is minus infinity and would spoil every position
// computed from it. 20 to 20000 gives about 1.301 and 4.301.
void MValueFrequency::UpdateLogRange() noexcept {
  logMinimum_ = std::log10(minimum_);
  logMaximum_ = std::log10(maximum_);
}

void MValueFrequency::LoadProperties(MXMLItem& item) {
  MValueNumber::LoadProperties(item);
  // The base may have read a new range, which would leave the cached logarithms stale.
  UpdateLogRange();
}

MString MValueFrequency::FormatValue() const { return FormatFrequency(GetValue()); }

MContentRef MValueFrequency::CreateContentAt(double position) const {
  // Interpolates between the logarithms, so equal distances are equal ratios: halfway from 20 to
  // 20000 is about 632 Hz, not 10010.
  return TextContent(FormatFrequency(std::pow(10.0, logMinimum_ + (logMaximum_ - logMinimum_) * position)));
}

bool MValueFrequency::ParseText(const MString& text) { return StoreAndClamp(TypedNumber(text)); }

double MValueFrequency::GetNormalized() const {
  // With equal ends the division below would have a zero divisor.
  if (maximum_ == minimum_) return 1.0;
  return (std::log10(GetValue()) - logMinimum_) / (logMaximum_ - logMinimum_);
}

bool MValueFrequency::SetNormalized(double position) {
  double w = std::pow(10.0, logMinimum_ + (logMaximum_ - logMinimum_) * position);
  double& v = *link_.target;
  link_.hasValue = true;
  bool changed = w != v;
  if (changed) v = w;
  // Brings back positions outside 0 to 1: over 20 to 20000, position 1.1 yields about 39905 Hz
  // before this call.
  Clamp();
  return changed;
}

MString MValueFrequencyLinear::FormatValue() const { return FormatFrequency(GetValue()); }

MString MValueFrequencyLog::FormatValue() const { return FormatLogFrequency(GetValue()); }

MContentRef MValueFrequencyLog::CreateContentAt(double position) const {
  // The stored number is already a logarithm, so the plain position law gives a logarithmic axis
  // without cached ends.
  return TextContent(FormatLogFrequency(PositionToValue(position)));
}

bool MValueFrequencyLog::ParseText(const MString& text) {
  double hz = TypedNumber(text);
  // Text without a number also reads as 0 and ends here, before anything is stored. A typed 1000
  // goes on and is stored as 3.
  if (hz <= 0.0) return false;
  return StoreAndClamp(std::log10(hz));
}

// --- gain and time --------------------------------------------------------------

MValueVolume::MValueVolume(const MValueLink<double>& link, double minimum, double maximum)
    : MValueNumber(link, minimum, maximum) {
  // The steps are in linear gain, not decibels.
  SetStepsWithin(*this, 0.0004f, 0.1f);
}

MString MValueVolume::FormatValue() const { return FormatVolumeDecibels(GetValue()); }

MContentRef MValueVolume::CreateContentAt(double position) const {
  return TextContent(FormatVolumeDecibels(PositionToValue(position)));
}

// Multiplying by 0.05 divides by the 20 of the amplitude decibel formula: -6 becomes 10 to the
// power -0.3, a gain of about 0.501.
bool MValueVolume::ParseText(const MString& text) { return StoreAndClamp(std::pow(10.0, TypedNumber(text) * 0.05)); }

MValueTimeMS::MValueTimeMS(const MValueLink<double>& link, double minimum, double maximum)
    : MValueNumber(link, minimum, maximum) {
  // One and ten milliseconds, set directly, so a short range does not shrink them.
  SetSmallStep(0.001f);
  SetLargeStep(0.01f);
}

MString MValueTimeMS::FormatValue() const { return FormatTimeMS(GetValue()); }

MContentRef MValueTimeMS::CreateContentAt(double position) const {
  return TextContent(FormatTimeMS(PositionToValue(position)));
}

bool MValueTimeMS::ParseText(const MString& text) { return StoreAndClamp(TypedNumber(text) * 0.001); }

// --- notes, pitch and shapes ----------------------------------------------------

MString MValueMIDINote::FormatValue() const { return FormatMIDINote(GetValue()); }

MContentRef MValueMIDINote::CreateStepContent(int32_t index) const {
  // The index is used as the note itself, not as an offset from the minimum.
  return TextContent(index >= 0 && index <= 127 ? FormatMIDINote(index) : MString());
}

MValuePitch::MValuePitch(const MValueLink<double>& link, double minimum, double maximum)
    : MValueNumber(link, minimum, maximum) {
  // The sign and digits come from this format, so the inherited text functions need no override.
  SetFormat("{0;+.02}");
  SetStepsWithin(*this, 0.1f, 1.0);
}

MString MValueSignalGeneratorShape::FormatValue() const { return FormatSignalGeneratorShape(GetValue()); }

MContentRef MValueSignalGeneratorShape::CreateContentAt(double position) const {
  // Position 0.5 shows the text for 7.5.
  return TextContent(FormatSignalGeneratorShape(position * 15.0));
}

const MCharFilter::Interface& MValueSignalGeneratorShape::GetCharFilter() const {
  return MCharFilter::AllFilter::Instance();
}

bool MValueSignalGeneratorShape::ParseText(const MString& text) {
  double position = 0.0;
  // Unreadable text stops at the first test, so the stored position stays as it was.
  return ReadSignalGeneratorShape(text, position) && StoreAndClamp(position);
}

std::vector<MString> MValueSignalGeneratorShape::GetNames() const { return SignalGeneratorShapeNameList(); }

bool MValueSignalGeneratorShape::TakesText(const MString& text) const {
  double position = 0.0;
  // Uses the same reader as ParseText, so blends and numbers, which GetNames does not list, are
  // accepted too.
  return ReadSignalGeneratorShape(text, position);
}

std::vector<MString> SignalGeneratorShapeNameList() {
  std::vector<MString> names;
  for (const char* name : SignalGeneratorShapeNames) names.emplace_back(name);
  return names;
}
