/*
 * Drives values with units through typed text, shown text, normalized positions and step sizes,
 * and compares the results with the stored numbers. Where a value is bound to a local variable, a
 * write through the value shows up in the local, and a direct write to the local is seen by the
 * next read. Typed text is converted from the shown unit to the stored one and then limited to the
 * range, so 150 percent ends as 1. CreateContentAt works the other way and formats the number at a
 * position without storing it. Some cases take their range or step from an XML item, which must
 * also refresh what was derived from the old range.
 */
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"
#include "values/MUnitValues.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

MString ContentText(const MContentRef& content) { return content.GetData().GetText(); }

TEST(MUnitValues, LogFrequencyAxisEnds) {
  EXPECT_DOUBLE_EQ(Log10Of20Hz, std::log10(20.0));
  EXPECT_DOUBLE_EQ(Log10Of20000Hz, std::log10(20000.0));
}

TEST(MUnitValues, PercentsTypeAndShowPercent) {
  double ratio = 0;
  MValuePercents value(&ratio, 0, 1);
  EXPECT_TRUE(value.SetText("12.5%"));
  // 12.5 / 100 is 0.125, which a double holds exactly, so EXPECT_EQ is enough.
  EXPECT_EQ(ratio, 0.125);
  EXPECT_EQ(value.GetText(), MString("12.5%"));
  EXPECT_TRUE(value.SetText("150"));
  EXPECT_EQ(ratio, 1);
  EXPECT_EQ(ContentText(value.CreateContentAt(0.005)), MString("0.50%"));

  float single = 0;
  MValuePercentsF singleValue(&single, 0, 1);
  // Blanks before the number and words after it are skipped.
  EXPECT_TRUE(singleValue.SetText("  50 percent"));
  EXPECT_EQ(single, 0.5f);
  EXPECT_EQ(singleValue.GetText(), MString("50.0%"));
  EXPECT_EQ(ContentText(singleValue.CreateContentAt(0.25)), MString("25.0%"));
}

TEST(MUnitValues, PanReadsOnlyTheLeadingNumber) {
  double pan = -0.5;
  MValuePan value(&pan, -1, 1);
  EXPECT_EQ(value.GetText(), MString("50% left"));
  EXPECT_TRUE(value.SetText("50% left"));
  EXPECT_EQ(pan, 0.5);
  // Position 0.5 of the range -1..1 is 0, which is shown as a word instead of a percentage.
  EXPECT_EQ(ContentText(value.CreateContentAt(0.5)), MString("center"));
  // The steps are float constants widened to double. 0.01f and 0.01 differ as doubles, so the
  // expected value needs the same cast.
  EXPECT_EQ(value.GetSmallStep(), static_cast<double>(0.01f));
  EXPECT_EQ(value.GetLargeStep(), static_cast<double>(0.1f));
  // A narrow range steps by a hundredth of it.
  MValuePan narrow(&pan, 0, 0.5);
  EXPECT_DOUBLE_EQ(narrow.GetSmallStep(), 0.005);
  EXPECT_DOUBLE_EQ(narrow.GetLargeStep(), 0.05);
}

TEST(MUnitValues, DegreesAndTimes) {
  double phase = 0;
  MValueDegreesFrom01 degrees(&phase, 0, 1);
  EXPECT_TRUE(degrees.SetText("90"));
  // A full turn is 1, so 90 / 360 gives 0.25.
  EXPECT_EQ(phase, 0.25);
  EXPECT_EQ(degrees.GetText(), MString(u"90\u00B0 (25.0%)"));

  double seconds = 0;
  MValueTimeMS time(&seconds, 0, 1);
  EXPECT_TRUE(time.SetText("250"));
  EXPECT_EQ(seconds, 0.25);
  EXPECT_EQ(time.GetText(), MString("250 ms"));
  EXPECT_EQ(ContentText(time.CreateContentAt(0.004)), MString("4.0 ms"));
  EXPECT_EQ(time.GetSmallStep(), static_cast<double>(0.001f));
  EXPECT_EQ(time.GetLargeStep(), static_cast<double>(0.01f));
  MValueTimeMS longTime(&seconds, 0, 100);
  // A range a hundred times as long leaves the small step at one millisecond.
  EXPECT_EQ(longTime.GetSmallStep(), static_cast<double>(0.001f));
}

TEST(MUnitValues, FrequencyHasALogarithmicPosition) {
  double hz = 632.46;
  MValueFrequency value(&hz, 20, 20000);
  // 632.46 is about the square root of 20 x 20000, the middle of the range on a logarithmic axis.
  // It is rounded, hence the tolerance.
  EXPECT_NEAR(value.GetNormalized(), 0.5, 1e-5);
  EXPECT_TRUE(value.SetNormalized(1));
  EXPECT_DOUBLE_EQ(hz, 20000);
  EXPECT_EQ(ContentText(value.CreateContentAt(0)), MString("20.0 Hz"));
  EXPECT_EQ(value.GetSmallStep(), 1);
  EXPECT_EQ(value.GetLargeStep(), 100);

  // Typed numbers are Hz: "1.5 kHz" is 1.5 Hz, raised to the minimum.
  EXPECT_TRUE(value.SetText("1.5 kHz"));
  EXPECT_EQ(hz, 20);
  EXPECT_EQ(value.GetText(), MString("20.0 Hz"));

  // A step multiplies by a thousandth of the range's ratio.
  hz = 1000;
  EXPECT_TRUE(value.Step(1));
  // The range's ratio is 20000 / 20 = 1000, and 1000 to the power 0.001 is about 1.0069, so one
  // step goes from 1000 to about 1006.9 Hz.
  EXPECT_NEAR(hz, 1000 * std::pow(1000.0, 0.001), 1e-9);

  MValueFrequency narrow(&hz, 20, 80);
  // The range spans 60 Hz, and a hundredth and a tenth of it are smaller than the 1 and 100 Hz
  // used for the wide range.
  EXPECT_DOUBLE_EQ(narrow.GetSmallStep(), 0.6);
  EXPECT_DOUBLE_EQ(narrow.GetLargeStep(), 6);

  // The log range follows properties read from a description.
  MXMLItem item("value");
  item.SetAttribute("min", "100");
  item.SetAttribute("max", "10000");
  item.SetAttribute("value", "1000");
  value.LoadProperties(item);
  // The logarithms of 100 and 10000 are 2 and 4, and that of 1000 is 3, halfway. With the
  // logarithms of the old range the position would be wrong.
  EXPECT_DOUBLE_EQ(value.GetLogMinimum(), 2);
  EXPECT_DOUBLE_EQ(value.GetNormalized(), 0.5);

  MValueFrequencyLinear linear(&hz, 0, 20000);
  hz = 12000;
  EXPECT_EQ(linear.GetText(), MString("12.0 kHz"));
  EXPECT_TRUE(linear.SetNormalized(0.5));
  EXPECT_EQ(hz, 10000);
}

TEST(MUnitValues, LogFrequencyRefusesNumbersWithoutALogarithm) {
  double logHz = Log10Of20Hz;
  MValueFrequencyLog value(&logHz, Log10Of20Hz, Log10Of20000Hz);
  EXPECT_TRUE(value.SetText("1000"));
  // The variable holds the base 10 logarithm of the frequency, so 1000 Hz is stored as 3.
  EXPECT_DOUBLE_EQ(logHz, 3);
  EXPECT_EQ(value.GetText(), MString("1000 Hz"));
  // Zero and negative numbers have no logarithm. They are refused before anything is stored, so
  // the 3 survives.
  EXPECT_FALSE(value.SetText("0"));
  EXPECT_FALSE(value.SetText("-5"));
  EXPECT_DOUBLE_EQ(logHz, 3);
  EXPECT_EQ(ContentText(value.CreateContentAt(1)), MString("20.0 kHz"));
}

TEST(MUnitValues, VolumeTypesDecibels) {
  double gain = 0;
  MValueVolume value(&gain, 0, 1);
  // A gain of 0 has no finite decibel number, so a word is shown.
  EXPECT_EQ(value.GetText(), MString("silence"));
  EXPECT_TRUE(value.SetText("-6"));
  // Decibels become gain by 10 to the power dB / 20: -6 / 20 = -0.3, about 0.501.
  EXPECT_NEAR(gain, std::pow(10.0, -0.3), 1e-12);
  EXPECT_EQ(value.GetText(), MString("-6.00 dB"));
  gain = 0.5;
  EXPECT_EQ(value.GetText(), MString("-6.02 dB"));
  // The displayed word reads back as 0 dB, full gain.
  EXPECT_TRUE(value.SetText("silence"));
  EXPECT_EQ(gain, 1.0);
  EXPECT_EQ(value.GetSmallStep(), static_cast<double>(0.0004f));
  EXPECT_EQ(value.GetLargeStep(), static_cast<double>(0.1f));
  EXPECT_EQ(ContentText(value.CreateContentAt(0.1)), MString("-20.0 dB"));
}

TEST(MUnitValues, StepDoubleQuantisesBeforeTheRange) {
  struct Case {
    double in;
    double out;
  };
  double x = 0;
  MValueStepDouble value(&x, 0, 1, 0.25);
  EXPECT_EQ(value.GetStepSize(), 0.25);
  EXPECT_EQ(value.GetSmallStep(), 0.01);  // a hundredth of the range is smaller
  // Numbers go to the nearest multiple of 0.25, halves upwards: 0.375 is 1.5 steps and becomes 2,
  // or 0.5. -0.2 rounds to -0.25 and is then raised to 0. The results are exact in binary, so they
  // can be compared with EXPECT_EQ.
  for (Case c : {Case{0.3, 0.25}, Case{0.375, 0.5}, Case{0.9, 1}, Case{-0.2, 0}, Case{7, 1}}) {
    x = c.in;
    value.Clamp();
    EXPECT_EQ(x, c.out) << c.in;
  }
  // The grid comes first: a maximum off the grid stays reachable.
  MValueStepDouble offGrid(&x, 0, 0.9, 0.25);
  x = 0.9;
  offGrid.Clamp();
  // 0.9 is 3.6 steps and rounds to 1.0, which the range then cuts back to 0.9. In the other order
  // the result would be 1.0, outside the range.
  EXPECT_EQ(x, 0.9);

  MXMLItem item("value");
  item.SetAttribute("max", "1");
  item.SetAttribute("step", "0.5");
  MValueStepDouble described;
  EXPECT_EQ(described.GetStepSize(), 0.01);
  EXPECT_DOUBLE_EQ(described.GetSmallStep(), 0.1);
  described.LoadProperties(item);
  EXPECT_TRUE(described.SetNormalized(0.7));
  EXPECT_EQ(described.GetValue(), 0.5);
  item.SetAttribute("step", "0");  // no grid without a positive step: ignored
  described.LoadProperties(item);
  EXPECT_EQ(described.GetStepSize(), 0.5);

  double ratio = 0;
  MValueStepPercents percents(&ratio, 0, 1, 0.1);
  EXPECT_TRUE(percents.SetText("33"));
  // The grid applies to the stored ratio: 0.33 is 3.3 steps of 0.1 and rounds to 3.
  EXPECT_DOUBLE_EQ(ratio, 0.3);
  EXPECT_EQ(percents.GetText(), MString("30.0%"));
}

TEST(MUnitValues, MIDINotesShapesAndPitch) {
  int note = 60;
  MValueMIDINote value(&note, 0, 127);
  EXPECT_EQ(value.GetText(), MString("C5"));
  EXPECT_EQ(ContentText(value.CreateStepContent(60)), MString("C5"));
  // Steps run from 0 to 127, so 128 is the first index past the end. Indexes on either side give
  // an empty text.
  EXPECT_EQ(ContentText(value.CreateStepContent(128)), MString());
  EXPECT_EQ(ContentText(value.CreateStepContent(-1)), MString());
  EXPECT_EQ(value.GetStepCount(), 128);

  double shape = 2.3;
  MValueSignalGeneratorShape shapeValue(&shape);
  EXPECT_EQ(shapeValue.GetMaximum(), 15);
  // The fraction blends two neighbouring shapes: 2.3 takes 70% of shape 2 and 30% of shape 3.
  EXPECT_EQ(shapeValue.GetText(), MString("70% Sine power 8, 30% Sine power 4"));
  EXPECT_EQ(ContentText(shapeValue.CreateContentAt(1)), MString("Mess"));
  EXPECT_EQ(ContentText(shapeValue.CreateContentAt(0)), MString("Exponencial"));
  shapeValue.SetMaximum(5);  // the position still spans the sixteen shapes
  EXPECT_EQ(ContentText(shapeValue.CreateContentAt(1)), MString("Mess"));

  double pitch = 1.5;
  MValuePitch pitchValue(&pitch, -12, 12);
  EXPECT_EQ(pitchValue.GetText(), MString("+1.50"));
  EXPECT_TRUE(pitchValue.SetText("-2.25"));
  EXPECT_EQ(pitch, -2.25);
  EXPECT_EQ(pitchValue.GetText(), MString("-2.25"));
  EXPECT_EQ(pitchValue.GetSmallStep(), static_cast<double>(0.1f));
  EXPECT_EQ(pitchValue.GetLargeStep(), 1);
  MValuePitch finePitch(&pitch, 0, 1);
  // A hundredth of this range is 0.01, below the usual 0.1. For -12..12 it would be 0.24, so 0.1
  // applies there.
  EXPECT_DOUBLE_EQ(finePitch.GetSmallStep(), 0.01);
}

}  // namespace
