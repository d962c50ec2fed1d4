/*
 * Checks the functions that turn numbers into texts with units, and those that read such texts
 * back. Formatting is driven by one table that a parameterized test walks row by row, with small
 * adapters giving each function the same signature. Parsing has a table of its own that also holds
 * texts to be refused. Dates and times are checked apart, by a round trip through their text.
 */
#include "foundation/MDateTime.h"
#include "support/MStringPrinting.h"
#include "values/ValueTexts.h"

#include <cmath>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>

namespace {

// One row: the argument goes through the function pointer and must give the expected text. The
// call name serves only the failure output, so for an adapted function it names the function
// tested, not the adapter.
struct TextCase {
  const char* call;
  MString (*format)(double);
  double argument;
  const char16_t* expected;
};

// GoogleTest finds this overload by the argument's type and prints a failing row as, for example,
// FormatPan(0.259) instead of as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.call << "(" << c.argument << ")"; }

// Binds an empty separator, so number and unit touch: 440Hz.
MString Separated(double hz) { return FormatFrequencyWithSeparator(hz, MString()); }
MString LogSeparated(double x) { return FormatLogFrequencyWithSeparator(x, MString(" ")); }
// The table passes doubles; the cast gives back the whole note number, and -1 stays -1 to reach
// the empty text.
MString MIDINote(double n) { return FormatMIDINote(static_cast<int>(n)); }

// Rows sit on both sides of the points where a format changes. Frequencies choose their unit
// before rounding, so 9999.5 gives 10000 Hz while 10000 gives 10.0 kHz. Pan cuts the percent off,
// so 0.259 gives 25%, not 26%. Shapes blend two neighbours by the fraction: 2.3 is 70% of shape 2
// and 30% of shape 3. Shapes outside 0 to 15 take the nearest end, and NaN takes the first.
const TextCase kTextCases[] = {
    {"FormatPercents", FormatPercents, 0.5, u"50.0%"},
    {"FormatPercents", FormatPercents, 0.005, u"0.50%"},
    {"FormatPercents", FormatPercents, -0.25, u"-25.0%"},
    {"FormatPercents", FormatPercents, 0, u"0.00%"},
    {"FormatPercents", FormatPercents, 0.01, u"1.0%"},
    {"FormatVolumeDecibels", FormatVolumeDecibels, 0, u"silence"},
    {"FormatVolumeDecibels", FormatVolumeDecibels, 1, u"0.00 dB"},
    {"FormatVolumeDecibels", FormatVolumeDecibels, 0.5, u"-6.02 dB"},
    {"FormatVolumeDecibels", FormatVolumeDecibels, 0.1, u"-20.0 dB"},
    {"FormatVolumeDecibels", FormatVolumeDecibels, 10, u"20.0 dB"},
    {"FormatVolumeDecibels", FormatVolumeDecibels, -0.5, u"-6.02 dB"},
    {"FormatDecibelsNumber", FormatDecibelsNumber, 0.5, u"-6.02"},
    {"FormatDecibelsNumber", FormatDecibelsNumber, 0.01, u"-40.0"},
    {"FormatDecibelsNumber", FormatDecibelsNumber, 0, u"silence"},
    {"FormatFrequency", FormatFrequency, 0, u"0 Hz"},
    {"FormatFrequency", FormatFrequency, 0.5, u"0.5000 Hz"},
    {"FormatFrequency", FormatFrequency, 5, u"5.00 Hz"},
    {"FormatFrequency", FormatFrequency, 50, u"50.0 Hz"},
    {"FormatFrequency", FormatFrequency, 440, u"440 Hz"},
    {"FormatFrequency", FormatFrequency, 440.5, u"441 Hz"},
    {"FormatFrequency", FormatFrequency, 9999.5, u"10000 Hz"},
    {"FormatFrequency", FormatFrequency, 10000, u"10.0 kHz"},
    {"FormatFrequency", FormatFrequency, 20000, u"20.0 kHz"},
    {"FormatFrequency", FormatFrequency, -50, u"-50.0 Hz"},
    {"FormatFrequencyWithSeparator", Separated, 440, u"440Hz"},
    {"FormatFrequencyWithSeparator", Separated, 0, u"0Hz"},
    {"FormatFrequencyWithSeparator", Separated, 5, u"5.00Hz"},
    {"FormatFrequencyWithSeparator", Separated, 12000, u"12.0kHz"},
    {"FormatLogFrequency", FormatLogFrequency, 3, u"1000 Hz"},
    {"FormatLogFrequency", FormatLogFrequency, 2, u"100 Hz"},
    {"FormatLogFrequency", FormatLogFrequency, 4.5, u"31.6 kHz"},
    {"FormatLogFrequencyWithSeparator", LogSeparated, 3, u"1000 Hz"},
    {"FormatFrequencyAsNote", FormatFrequencyAsNote, 440, u"A4 (0 cents)"},
    {"FormatFrequencyAsNote", FormatFrequencyAsNote, 445, u"A4 (+20 cents)"},
    {"FormatFrequencyAsNote", FormatFrequencyAsNote, 435, u"A4 (-20 cents)"},
    {"FormatFrequencyAsNote", FormatFrequencyAsNote, 523.2511306011972, u"C5 (0 cents)"},
    {"FormatFrequencyAsNote", FormatFrequencyAsNote, 0, u""},
    {"FormatFrequencyAsNote", FormatFrequencyAsNote, -440, u""},
    {"FormatPan", FormatPan, 0, u"center"},
    {"FormatPan", FormatPan, -0.5, u"50% left"},
    {"FormatPan", FormatPan, 0.259, u"25% right"},
    {"FormatPan", FormatPan, -0.004, u"0% left"},
    {"FormatPan", FormatPan, 1, u"100% right"},
    {"FormatDegrees", FormatDegrees, 0, u"0\u00B0 (0%)"},
    {"FormatDegrees", FormatDegrees, 0.25, u"90\u00B0 (25.0%)"},
    {"FormatDegrees", FormatDegrees, 1, u"360\u00B0 (100.0%)"},
    {"FormatTimeMS", FormatTimeMS, 0, u"0 ms"},
    {"FormatTimeMS", FormatTimeMS, 0.00005, u"0.050 ms"},
    {"FormatTimeMS", FormatTimeMS, 0.0005, u"0.50 ms"},
    {"FormatTimeMS", FormatTimeMS, 0.005, u"5.0 ms"},
    {"FormatTimeMS", FormatTimeMS, 0.25, u"250 ms"},
    {"FormatTimeMS", FormatTimeMS, 2.5, u"2500 ms"},
    {"FormatMIDINote", MIDINote, 0, u"C0"},
    {"FormatMIDINote", MIDINote, 60, u"C5"},
    {"FormatMIDINote", MIDINote, 62, u"D5"},
    {"FormatMIDINote", MIDINote, 69, u"A5"},
    {"FormatMIDINote", MIDINote, 127, u"G10"},
    {"FormatMIDINote", MIDINote, -1, u""},
    {"FormatSignalGeneratorShape", FormatSignalGeneratorShape, 5, u"Sine"},
    {"FormatSignalGeneratorShape", FormatSignalGeneratorShape, 2.3, u"70% Sine power 8, 30% Sine power 4"},
    {"FormatSignalGeneratorShape", FormatSignalGeneratorShape, 14.999, u"Mess"},
    {"FormatSignalGeneratorShape", FormatSignalGeneratorShape, 15, u"Mess"},
    {"FormatSignalGeneratorShape", FormatSignalGeneratorShape, 20, u"Mess"},
    {"FormatSignalGeneratorShape", FormatSignalGeneratorShape, -1, u"Exponencial"},
    {"FormatSignalGeneratorShape", FormatSignalGeneratorShape, 0.004, u"Exponencial"},
    {"FormatSignalGeneratorShape", FormatSignalGeneratorShape, 14.5, u"50% Noise, 50% Mess"},
    {"FormatSignalGeneratorShape", FormatSignalGeneratorShape, std::nan(""), u"Exponencial"},
};

class ValueTexts : public testing::TestWithParam<TextCase> {};

TEST_P(ValueTexts, GiveTheUnitText) {
  const TextCase& c = GetParam();
  // The texts are compared whole, so spacing, sign and number of decimals all count.
  EXPECT_EQ(c.format(c.argument), MString(c.expected));
}

// Without this line the parameterized test would have no rows to run. The prefix names the suite
// Table/ValueTexts, which keeps it apart from the plain tests named ValueTexts below.
INSTANTIATE_TEST_SUITE_P(Table, ValueTexts, testing::ValuesIn(kTextCases));

// Shown texts read back as what they show; other texts are refused.
TEST(ValueTexts, ShownTextsReadBack) {
  // Pan drops the fraction of a percent when shown, so 13% stands for 0.13 up to 0.14 and reads
  // back as 0.135, but 100% reads as exactly 1. Degrees are divided by 360, so 45 gives 0.125. A
  // blend adds the second share to the first shape's index: 5 + 0.7 = 5.7.
  const struct {
    bool (*parse)(const MString&, double&);
    const char16_t* text;
    bool read;
    double value;
  } cases[] = {
      {ParsePan, u"center", true, 0.0},
      {ParsePan, u"13% left", true, -0.135},  // the middle of the percent shown
      {ParsePan, u"100% right", true, 1.0},
      {ParsePan, u"0.3", false, 0.0},
      {ParseDegrees, u"90", true, 0.25},
      {ParseDegrees, u"45\u00B0 (12.5%)", true, 0.125},
      {ParseDegrees, u"-36\u00B0 (-10.0%)", true, -0.1},
      {ParseDegrees, u"inf", false, 0.0},
      {ParseSignalGeneratorShape, u"Sine", true, 5.0},
      {ParseSignalGeneratorShape, u"Mess", true, 15.0},
      {ParseSignalGeneratorShape, u"30% Sine, 70% Harmonics", true, 5.7},
      {ParseSignalGeneratorShape, u"50% Noise, 50% Mess", true, 14.5},
      {ParseSignalGeneratorShape, u"30% Sine, 70% Triangle", false, 0.0},  // not neighbours
      {ParseSignalGeneratorShape, u"3", false, 0.0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    double value = 0.0;
    EXPECT_EQ(cases[i].parse(MString(cases[i].text), value), cases[i].read) << "case " << i;
    // For a refused text only the returned false is checked, not what the parser left in the
    // value.
    if (cases[i].read) {
      EXPECT_NEAR(value, cases[i].value, 1e-12) << "case " << i;
    }
  }
}

TEST(ValueTexts, DateAndTime) {
  MDateTime moment;
  moment.date = {2013, 5, 7};
  // Hours, minutes, seconds and milliseconds; the single digits show the padding with zeros in the
  // texts.
  moment.time = {9, 3, 1, 250};
  EXPECT_EQ(moment.ToString(), MString("2013-05-07 09:03:01"));
  EXPECT_EQ(moment.TimeToString(true), MString("09:03:01.250"));
  EXPECT_EQ(moment.date.ToString(), MString("2013-05-07"));
  // The texts read back as the same moment.
  MDateTime back = MDateTime::FromString(moment.ToString());
  // The text carries no milliseconds, so the 250 are lost on the way and the moments are compared
  // by their total seconds.
  EXPECT_EQ(back.GetTotalSeconds(), moment.GetTotalSeconds());
}

}  // namespace
