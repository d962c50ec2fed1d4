#pragma once
// The value of a number variable: range, small and large step, default and
// a display format ("{0}" unless changed).
//
//   T  the variable's type
//   S  the type the range width is computed in (double for float, int for
//      short, T otherwise)
//   A  1 for integer types: whole-number positions and texts, discrete steps
//   B  1 when Step moves the position by a thousandth instead of the value
//
// Instances: <double,double,0,0>, <double,double,0,1>, <float,double,0,0>,
// <int,int,1,0>, <short,int,1,0>, <long long,long long,1,0>; control
// descriptions know them (B = 0) as "double", "float", "int32", "int16" and
// "int64".
//
// Texts: ToString writes fixed notation with 6 digits (integers in decimal);
// Save writes a double with up to 12 significant digits, a float with 6
// digits after the point. Reading takes the leading number; a text without
// one (or a NaN or infinite number) reads as 0. FromString, Load and
// LoadProperties never clamp. All number texts ignore the process locale.

#include "values/MValue.h"

#include <cstdint>
#include <type_traits>

template <class T, class S, int A, int B>
class MValueNumber : public MValue {
  static_assert((A == 1) == std::is_integral_v<T>, "A marks the integer instances");

 public:
  // Binds the link, clamps the variable into minimum..maximum and takes the
  // default from the start value (an outside variable: its clamped value; a
  // private one: the link's start value, unclamped). Small step: a
  // thousandth of the range (integers: truncated, at least 1; floating: 1
  // when not positive); large step: 10 small steps.
  MValueNumber(const MValueLink<T>& link, T minimum, T maximum);

  MString ToString() override;
  void FromString(const MString& text) override;
  // Variable := default, then Clamp; true when it held another value than
  // the default (even when clamping brings it back).
  bool SetDefault() override;
  bool Save(MXMLItem& item) override;
  // Reads the attribute by the pattern "{0}"; a missing one selects the
  // default. No clamping.
  void Load(MXMLItem& item) override;
  // "id", "min", "max", "default", "value", "inc", "maxinc", "format"; the
  // steps are not recomputed from a new range and nothing is clamped.
  void LoadProperties(MXMLItem& item) override;
  const MCharFilter::Interface& GetCharFilter() const override;
  // The format with the value as argument 0 ("{0}": four digits after the
  // point; integers plain decimal).
  MString FormatValue() const override;
  MContentRef CreateContentAt(double position) const override;
  // Reads the text by the format.
  bool ParseText(const MString& text) override;
  void Clamp() override;
  // 2^acceleration small steps per step, at most one large step.
  bool StepAccelerated(int32_t steps, int32_t acceleration) override;
  // Floating: steps small steps. Integer: |steps| / 4 small steps (at least
  // one) in the direction of steps. B = 1: the position moves by steps/1000.
  bool Step(int32_t steps) override;
  // Linear in the range, limited to 0..1; 0 for an empty range.
  double GetNormalized() const override;
  bool SetNormalized(double position) override;
  // Floating: 0. Integer: maximum - minimum + 1.
  int32_t GetStepCount() const override;

  T GetValue() const noexcept { return *link_.target; }
  const MValueLink<T>& GetLink() const noexcept { return link_; }
  T GetMinimum() const noexcept { return minimum_; }
  T GetMaximum() const noexcept { return maximum_; }
  T GetSmallStep() const noexcept { return smallStep_; }
  T GetLargeStep() const noexcept { return largeStep_; }
  T GetDefaultValue() const noexcept { return default_; }
  const MString& GetFormat() const noexcept { return format_; }

  // Setting the range does not recompute the steps and does not clamp.
  void SetMinimum(T minimum) noexcept { minimum_ = minimum; }
  void SetMaximum(T maximum) noexcept { maximum_ = maximum; }
  void SetSmallStep(T step) noexcept { smallStep_ = step; }
  void SetLargeStep(T step) noexcept { largeStep_ = step; }
  void SetDefaultValue(T value) noexcept { default_ = value; }
  void SetFormat(const MString& format) { format_ = format; }

 protected:
  // minimum + (maximum - minimum) x position, unclamped (integers rounded).
  T PositionToValue(double position) const noexcept;
  // The format applied to `value`.
  MString FormatNumber(T value) const;
  // Stores `value` and clamps; true when the variable differs from before.
  bool StoreAndClamp(T value);
  // The leading number of a text as the readers take it.
  static T ReadNumber(const MString& text) noexcept;
  // The range width as a double, computed without overflow.
  double GetWidth() const noexcept;

  MValueLink<T> link_;
  T minimum_;
  T maximum_;
  T smallStep_;
  T largeStep_;
  T default_;
  MString format_{"{0}"};
};

extern template class MValueNumber<double, double, 0, 0>;
extern template class MValueNumber<double, double, 0, 1>;
extern template class MValueNumber<float, double, 0, 0>;
extern template class MValueNumber<int, int, 1, 0>;
extern template class MValueNumber<short, int, 1, 0>;
extern template class MValueNumber<long long, long long, 1, 0>;
