#include "values/ValueTexts.h"

#include "foundation/MDateTime.h"
#include "foundation/MStringFormatter.h"
#include "foundation/ReferencePitch.h"
#include "values/SignalGeneratorShapeNames.h"

#include <cmath>
#include <cstdint>

namespace {

// Indexed by note number modulo 12, so the index must not be negative.
const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

constexpr char16_t kDegreeSign = 0x00B0;

// Integers beyond this are not shown by any text here; it keeps the
// conversions defined for any input.
constexpr double kIntegerLimit = 9.0e18;

// Cuts toward zero: 25.7 gives 25 and -25.7 gives -25. NaN gives 0 and huge values stop at the
// limit, because casting a double outside the integer's range is undefined.
int64_t Saturate(double x) {
  if (!(x == x)) return 0;
  if (x >= kIntegerLimit) return static_cast<int64_t>(kIntegerLimit);
  if (x <= -kIntegerLimit) return -static_cast<int64_t>(kIntegerLimit);
  return static_cast<int64_t>(x);
}

// Halves go up for negative numbers too: -2.5 has the floor -3 and a fraction of 0.5, so it gives
// -2.
int64_t RoundHalfUp(double x) {
  double low = std::floor(x);
  return Saturate(x - low >= 0.5 ? low + 1.0 : low);
}

MString Format1(const char* format, double value) {
  return MStringFormatter::Create(format).AddArgument(value).GetResult();
}

MString Decibels(double gain, const char* small, const char* large) {
  // Tested before the logarithm, which would be minus infinity for a gain of 0.
  if (std::fabs(gain) < 1e-50) return MString("silence");
  double d = 20.0 * std::log10(std::fabs(gain));
  return Format1(std::fabs(d) < 10.0 ? small : large, d);
}

// The index is not checked here; callers keep it from 0 to SignalGeneratorShapeCount - 1.
MString ShapeName(int32_t index) {
  const char* name = SignalGeneratorShapeNames[index];
  return name ? MString(name) : MString();
}

bool SameText(const MString& a, const MString& b) {
  return a.GetLength() == b.GetLength() && MString::CompareRange(a, 0, b, 0, MString::kWholeLength) == 0;
}

// The shape named by the text from `start` to `end`, spaces around it
// ignored; -1 when none is.
int32_t ShapeIndex(const MString& text, int32_t start, int32_t end) {
  while (start < end && text[start] == u' ') ++start;
  while (end > start && text[end - 1] == u' ') --end;
  const MString name = text.Mid(start, end - start);
  for (int32_t i = 0; i < SignalGeneratorShapeCount; ++i)
    if (SameText(name, ShapeName(i))) return i;
  return -1;
}

// Accepts spaces, one sign and one point before the first digit, as in " -.5", and looks no
// further, so "50% left" passes. The parsers ask this first to tell a text without a number from
// one that says 0.
bool StartsWithNumber(const MString& text) {
  int32_t i = 0;
  while (i < text.GetLength() && text[i] == u' ') ++i;
  if (i < text.GetLength() && (text[i] == u'-' || text[i] == u'+')) ++i;
  if (i < text.GetLength() && text[i] == u'.') ++i;
  return i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9';
}

}  // namespace

MString FormatPercents(double ratio) { return Format1(std::fabs(ratio) < 0.01 ? "{0.2}%" : "{0.1}%", ratio * 100.0); }

MString FormatVolumeDecibels(double gain) { return Decibels(gain, "{0;.2} dB", "{0;.1} dB"); }

MString FormatDecibelsNumber(double gain) { return Decibels(gain, "{0;.2}", "{0;.1}"); }

MString FormatFrequency(double hz) {
  double size = std::fabs(hz);
  if (size < 1e-5) return MString("0 Hz");
  if (size < 1.0) return Format1("{0;.4} Hz", hz);
  if (size < 10.0) return Format1("{0;.2} Hz", hz);
  if (size < 100.0) return Format1("{0;.1} Hz", hz);
  // Whole hertz from 100 up to 10000: 440.5 shows as "441 Hz".
  if (size < 10000.0) return MStringFormatter::Create("{0} Hz").AddArgument(RoundHalfUp(hz)).GetResult();
  return Format1("{0;.1} kHz", hz * 0.001);
}

MString FormatLogFrequency(double log10Hz) { return FormatFrequency(std::pow(10.0, log10Hz)); }

// The size bands match those of FormatFrequency and have to be changed together with them.
MString FormatFrequencyWithSeparator(double hz, const MString& separator) {
  double size = std::fabs(hz);
  if (size < 1e-5) return MStringFormatter::Create("0{0}Hz").AddArgument(separator).GetResult();
  const char* format;
  if (size < 1.0)
    format = "{0;.4}{1}Hz";
  else if (size < 10.0)
    format = "{0;.2}{1}Hz";
  else if (size < 100.0)
    format = "{0;.1}{1}Hz";
  else if (size < 10000.0)
    return MStringFormatter::Create("{0}{1}Hz").AddArgument(RoundHalfUp(hz)).AddArgument(separator).GetResult();
  else
    return MStringFormatter::Create("{0;.1}{1}kHz").AddArgument(hz * 0.001).AddArgument(separator).GetResult();
  return MStringFormatter::Create(format).AddArgument(hz).AddArgument(separator).GetResult();
}

MString FormatLogFrequencyWithSeparator(double log10Hz, const MString& separator) {
  return FormatFrequencyWithSeparator(std::pow(10.0, log10Hz), separator);
}

MString FormatFrequencyAsNote(double hz) {
  // Raised by 100 octaves so that every audible note number is positive.
  double s = 12.0 * std::log2(hz / ReferencePitchC5) + 60.0 + 1200.0;
  // From -0.5 up, n is at least 0, which keeps n % 12 a valid index into the names.
  if (!(s >= -0.5)) return MString();  // 0 Hz and below, NaN
  int64_t n = RoundHalfUp(s);
  // What is left after the nearest note, from -50 to 50. With s = 1257.2, n is 1257: 1257 % 12 = 9
  // is "A", 1257 / 12 - 100 = 4, and the rest is 20 cents.
  int64_t cents = RoundHalfUp((s - static_cast<double>(n)) * 100.0);
  return MStringFormatter::Create("{0}{1} ({2+} cents)")
      .AddArgument(kNoteNames[n % 12])
      .AddArgument(IntegerToString(n / 12 - 100))
      .AddArgument(cents)
      .GetResult();
}

MString FormatPan(double pan) {
  if (std::fabs(pan) < 1e-50) return MString("center");
  // The percent is cut, not rounded: -0.257 shows as "25% left". ParsePan relies on this when it
  // adds half a percent.
  if (pan < 0) return MStringFormatter::Create("{0}% left").AddArgument(Saturate(pan * -100.0)).GetResult();
  return MStringFormatter::Create("{0}% right").AddArgument(Saturate(pan * 100.0)).GetResult();
}

bool ParsePan(const MString& text, double& pan) {
  if (SameText(text, MString("center"))) {
    pan = 0.0;
    return true;
  }
  const bool left = text.FindNoCase(MString("% left")) >= 0;
  // A number alone is not enough; one of the two sides has to be named.
  if (!StartsWithNumber(text) || (!left && text.FindNoCase(MString("% right")) < 0)) return false;
  const double n = MString::ToDouble(text);
  if (!std::isfinite(n)) return false;
  // The text shows the whole percent below the size.
  const double size = std::fabs(n) >= 100.0 ? 1.0 : (std::fabs(n) + 0.5) * 0.01;
  // The side comes from the word, not from a sign in the number. "25% left" gives -0.255, which
  // FormatPan shows as "25% left" again.
  pan = left ? -size : size;
  return true;
}

bool ParseDegrees(const MString& text, double& phase) {
  if (!StartsWithNumber(text)) return false;
  const double degrees = MString::ToDouble(text);
  if (!std::isfinite(degrees)) return false;
  phase = degrees / 360.0;
  const int32_t open = text.Find(u'(');
  // A plain number of degrees ends here; only a percent inside a parenthesis refines it.
  if (open < 0 || text.Find(u'%', open) < 0) return true;
  const double percent = MString::ToDouble(text.Mid(open + 1, MString::kWholeLength));
  // Each rounded number stands for a small range of phases, and the answer must lie in both. For
  // "91° (25.3%)" the degrees allow 0.2514 to 0.2542 and the percent 0.2525 to 0.2535, so the
  // phase is 0.253.
  const double low = std::fmax((degrees - 0.5) / 360.0, (percent - 0.05) * 0.01);
  const double high = std::fmin((degrees + 0.5) / 360.0, (percent + 0.05) * 0.01);
  // If the ranges do not meet, as in "90° (50%)", the two numbers contradict each other and the
  // phase from the degrees, 0.25, stays.
  if (low <= high) phase = 0.5 * (low + high);
  return true;
}

MString FormatDegrees(double phase) {
  MString degree(kDegreeSign);
  if (std::fabs(phase) < 1e-50) return MStringFormatter::Create("0{0} (0%)").AddArgument(degree).GetResult();
  return MStringFormatter::Create("{0}{1} ({2.1}%)")
      .AddArgument(RoundHalfUp(phase * 360.0))
      .AddArgument(degree)
      .AddArgument(phase * 100.0)
      .GetResult();
}

MString FormatTimeMS(double seconds) {
  double size = std::fabs(seconds);
  if (size < 1e-50) return MString("0 ms");
  double ms = seconds * 1000.0;
  MString text;
  // Smaller times get more digits: 0.00005 s shows "0.050 ms", 0.0005 s "0.50 ms" and 0.005 s "5.0
  // ms".
  if (size < 0.0001)
    text = DoubleToString(ms, 3);
  else if (size < 0.001)
    text = DoubleToString(ms, 2);
  else if (size < 0.01)
    text = DoubleToString(ms, 1);
  else
    text = IntegerToString(RoundHalfUp(ms));
  return text.Append(" ms");
}

MString FormatMIDINote(int note) {
  // The remainder of a negative note would be negative and index before the table.
  if (note < 0) return MString();
  return MString(kNoteNames[note % 12]) + IntegerToString(note / 12);
}

MString FormatSignalGeneratorShape(double position) {
  int32_t i;
  double fraction;
  if (position >= 15.0) {
    // The end is expressed as the full second share of the last pair, so that i + 1 never passes
    // the last shape.
    i = 14;
    fraction = 1.0;
  } else {
    if (!(position > 0.0)) position = 0.0;  // negative or NaN
    i = static_cast<int32_t>(position);
    fraction = position - i;
  }
  // A share that rounds to 0 or 100 shows one name alone: 4.996 reads as "Sine", while 4.3 reads
  // as "70% Sine square, 30% Sine".
  int64_t q = RoundHalfUp(fraction * 100.0);
  if (q == 0) return ShapeName(i);
  if (q == 100) return ShapeName(i + 1);
  return MStringFormatter::Create("{0}% {1}, {2}% {3}")
      .AddArgument(100 - q)
      .AddArgument(ShapeName(i))
      .AddArgument(q)
      .AddArgument(ShapeName(i + 1))
      .GetResult();
}

bool ParseSignalGeneratorShape(const MString& text, double& position) {
  const int32_t comma = text.Find(u',');
  const int32_t firstPercent = text.Find(u'%');
  // No shape name contains a comma, so a text without one can only be a single name.
  if (comma < 0) {
    const int32_t i = ShapeIndex(text, 0, text.GetLength());
    if (i < 0) return false;
    position = double(i);
    return true;
  }
  // "a% First, b% Second": the second share is the fraction past the first.
  const int32_t secondPercent = text.Find(u'%', comma);
  if (firstPercent < 0 || firstPercent > comma || secondPercent < 0) return false;
  const int32_t first = ShapeIndex(text, firstPercent + 1, comma);
  const int32_t second = ShapeIndex(text, secondPercent + 1, text.GetLength());
  // Only a shape and its direct successor form a blend, since a position lies between two
  // neighbours.
  if (first < 0 || second != first + 1) return false;
  const double share = MString::ToDouble(text.Mid(comma + 1, secondPercent - comma - 1));
  if (!std::isfinite(share)) return false;
  // Just the second share is read; the first is not compared with it. "70% Sine power 8, 30% Sine
  // power 4" gives 2 + 0.3 = 2.3.
  position = double(first) + std::fmin(std::fmax(share, 0.0), 100.0) * 0.01;
  return true;
}

bool ReadSignalGeneratorShape(const MString& text, double& position) {
  if (ParseSignalGeneratorShape(text, position)) return true;
  if (!StartsWithNumber(text)) return false;
  const double number = MString::ToDouble(text);
  if (!std::isfinite(number)) return false;
  // Taken as typed, without limiting it to 0 to 15; FormatSignalGeneratorShape copes with values
  // outside.
  position = number;
  return true;
}

// --- date and time texts --------------------------------------------------------

MString MDate::ToString() const {
  return MStringFormatter::Create(gDatePattern).AddArgument(year).AddArgument(month).AddArgument(day).GetResult();
}

MString MDateTime::TimeToString(bool withFraction) const {
  MStringFormatter formatter = MStringFormatter::Create(withFraction ? gTimePattern : gShortTimePattern);
  formatter.AddArgument(time.hour).AddArgument(time.minute).AddArgument(time.second);
  // The fourth argument goes only with the pattern for fractions.
  if (withFraction) formatter.AddArgument(time.microseconds);
  return formatter.GetResult();
}

MString MDateTime::ToString() const { return date.ToString() + " " + TimeToString(false); }
