#pragma once
// Number values whose variable carries a unit. Each keeps the number value's
// binding, range, steps, default and storage and changes its display text,
// the text at a position, the parsing of typed text and, for some, the
// position law, the clamping or the steps.
//
// Typed texts are read by their leading number only (as C's atof, in the
// "C" locale); units and words after it are ignored, and a text without a
// number reads as 0 in the type's unit. The result is then clamped.

#include "values/MValueNumber.h"

#include <vector>

// Ends of the logarithmic frequency axes: log10(20) and log10(20000).
extern const double Log10Of20Hz;
extern const double Log10Of20000Hz;

// A ratio, 1.0 = 100 %; typed "12.5%" is 0.125.
class MValuePercents : public MValueNumber<double, double, 0, 0> {
 public:
  MValuePercents(const MValueLink<double>& link, double minimum, double maximum)
      : MValueNumber(link, minimum, maximum) {}
  MString FormatValue() const override;
  MContentRef CreateContentAt(double position) const override;
  bool ParseText(const MString& text) override;
};

// A ratio in single precision.
class MValuePercentsF : public MValueNumber<float, double, 0, 0> {
 public:
  MValuePercentsF(const MValueLink<float>& link, float minimum, float maximum) : MValueNumber(link, minimum, maximum) {}
  MString FormatValue() const override;
  MContentRef CreateContentAt(double position) const override;
  bool ParseText(const MString& text) override;
};

// A number quantised to multiples of a step size; the range is applied
// after quantising, so a maximum off the grid is still reachable.
class MValueStepDouble : public MValueNumber<double, double, 0, 0> {
 public:
  // Private value 0 over 0..100, step size 0.01 (control descriptions).
  MValueStepDouble();
  // Small step = step size, large step 10 of them; both a hundredth of the
  // range (and ten hundredths) when that is smaller.
  MValueStepDouble(const MValueLink<double>& link, double minimum, double maximum, double stepSize);

  // The number value's properties and "step", the step size; a step size
  // that is not a positive number is ignored.
  void LoadProperties(MXMLItem& item) override;
  void Clamp() override;

  double GetStepSize() const noexcept { return stepSize_; }
  // Ignored unless positive and finite.
  void SetStepSize(double stepSize) noexcept;

 protected:
  double stepSize_ = 0.01;
  double inverseStepSize_ = 100.0;
};

// A quantised ratio shown as percent.
class MValueStepPercents : public MValueStepDouble {
 public:
  MValueStepPercents(const MValueLink<double>& link, double minimum, double maximum, double stepSize)
      : MValueStepDouble(link, minimum, maximum, stepSize) {}
  MString FormatValue() const override;
  MContentRef CreateContentAt(double position) const override;
  bool ParseText(const MString& text) override;
};

// Panorama, -1 left to +1 right; typed numbers are percent.
class MValuePan : public MValueNumber<double, double, 0, 0> {
 public:
  MValuePan(const MValueLink<double>& link, double minimum, double maximum);
  MString FormatValue() const override;
  MContentRef CreateContentAt(double position) const override;
  bool ParseText(const MString& text) override;
};

// A phase, 1.0 = one turn, shown and typed in degrees.
class MValueDegreesFrom01 : public MValueNumber<double, double, 0, 0> {
 public:
  MValueDegreesFrom01(const MValueLink<double>& link, double minimum, double maximum)
      : MValueNumber(link, minimum, maximum) {}
  MString FormatValue() const override;
  MContentRef CreateContentAt(double position) const override;
  bool ParseText(const MString& text) override;
};

// A frequency in Hz on a logarithmic position; steps move the position by a
// thousandth, so the frequency by a constant ratio. The range must be
// positive; an owner that changes it calls UpdateLogRange.
class MValueFrequency : public MValueNumber<double, double, 0, 1> {
 public:
  MValueFrequency(const MValueLink<double>& link, double minimum, double maximum);

  void UpdateLogRange() noexcept;
  double GetLogMinimum() const noexcept { return logMinimum_; }
  double GetLogMaximum() const noexcept { return logMaximum_; }

  void LoadProperties(MXMLItem& item) override;
  MString FormatValue() const override;
  MContentRef CreateContentAt(double position) const override;
  bool ParseText(const MString& text) override;
  // Not limited to 0..1; 1 for an empty range.
  double GetNormalized() const override;
  bool SetNormalized(double position) override;

 private:
  double logMinimum_ = 0.0;
  double logMaximum_ = 0.0;
};

// A frequency in Hz on a linear position.
class MValueFrequencyLinear : public MValueNumber<double, double, 0, 0> {
 public:
  MValueFrequencyLinear(const MValueLink<double>& link, double minimum, double maximum)
      : MValueNumber(link, minimum, maximum) {}
  MString FormatValue() const override;
};

// The base-10 logarithm of a frequency, shown and typed in Hz; a typed 0 or
// less is refused.
class MValueFrequencyLog : public MValueNumber<double, double, 0, 0> {
 public:
  MValueFrequencyLog(const MValueLink<double>& link, double minimum, double maximum)
      : MValueNumber(link, minimum, maximum) {}
  MString FormatValue() const override;
  MContentRef CreateContentAt(double position) const override;
  bool ParseText(const MString& text) override;
};

// A linear gain shown and typed in decibels ("silence" typed back reads as
// 0 dB, a gain of 1).
class MValueVolume : public MValueNumber<double, double, 0, 0> {
 public:
  MValueVolume(const MValueLink<double>& link, double minimum, double maximum);
  MString FormatValue() const override;
  MContentRef CreateContentAt(double position) const override;
  bool ParseText(const MString& text) override;
};

// A time in seconds shown and typed in milliseconds.
class MValueTimeMS : public MValueNumber<double, double, 0, 0> {
 public:
  MValueTimeMS(const MValueLink<double>& link, double minimum, double maximum);
  MString FormatValue() const override;
  MContentRef CreateContentAt(double position) const override;
  bool ParseText(const MString& text) override;
};

// A MIDI note number shown as a note name; the step index is the note.
class MValueMIDINote : public MValueNumber<int, int, 1, 0> {
 public:
  MValueMIDINote(const MValueLink<int>& link, int minimum, int maximum) : MValueNumber(link, minimum, maximum) {}
  MString FormatValue() const override;
  // The note text for 0..127, an empty text for any other index.
  MContentRef CreateStepContent(int32_t index) const override;
};

// A pitch shown with its sign and two digits ("+1.50").
class MValuePitch : public MValueNumber<double, double, 0, 0> {
 public:
  MValuePitch(const MValueLink<double>& link, double minimum, double maximum);
};

// A shape position 0 to 15 shown as a shape name or a blend of two.
class MValueSignalGeneratorShape : public MValueNumber<double, double, 0, 0> {
 public:
  explicit MValueSignalGeneratorShape(const MValueLink<double>& link) : MValueNumber(link, 0.0, 15.0) {}
  MString FormatValue() const override;
  // The text at position x 15, whatever the range.
  MContentRef CreateContentAt(double position) const override;
  // Names and numbers both: all characters.
  const MCharFilter::Interface& GetCharFilter() const override;
  // A shape's name in any letter case, a blend of two, or a number
  // (ReadSignalGeneratorShape).
  bool ParseText(const MString& text) override;
  std::vector<MString> GetNames() const override;
  bool TakesText(const MString& text) const override;
};

// The built-in shapes' names, in shape order.
std::vector<MString> SignalGeneratorShapeNameList();
