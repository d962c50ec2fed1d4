/*
 * Keeps a number variable within a range and converts it to and from texts, 0-1 positions and
 * steps. Displayed and typed texts both go through format_, while stored texts use a plain number
 * that does not depend on it. Typed texts and value steps end in StoreAndClamp, which reports a
 * change only if the variable differs after clamping; SetDefault and SetNormalized compare before
 * clamping. Integer instances do their sums in 128 bits and saturate, so extreme ranges and steps
 * do not wrap.
 */
#include "values/MValueNumber.h"

#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MStringScanner.h"
#include "streams/xml/MXMLItem.h"

#include <cmath>
#include <limits>

namespace {

double FiniteOrZero(double x) noexcept { return std::isfinite(x) ? x : 0.0; }

// A double brought into T without undefined conversions: floating types
// saturate at their largest finite numbers; integers truncate toward zero and
// saturate, NaN giving 0.
template <class T>
T FromDouble(double x) noexcept {
  constexpr T high = std::numeric_limits<T>::max();
  // lowest, not min: for floating types min is the smallest positive number.
  constexpr T low = std::numeric_limits<T>::lowest();
  if constexpr (std::is_floating_point_v<T>) {
    // Converting a double beyond float's range is undefined, so it is caught first. NaN fails both
    // tests and passes through unchanged.
    if (x > static_cast<double>(high)) return high;
    if (x < static_cast<double>(low)) return low;
    return static_cast<T>(x);
  } else {
    if (!(x == x)) return 0;
    // The comparison includes equality because the largest 64-bit integer rounds up to 2^63 as a
    // double, which no longer fits the type.
    if (x >= static_cast<double>(high)) return high;
    if (x <= static_cast<double>(low)) return low;
    return static_cast<T>(x);
  }
}

// value + delta, saturating at T's ends (integers only).
template <class T>
T AddSaturating(T value, __int128 delta) noexcept {
  // 128 bits hold any 64-bit value plus a 32-bit step count times a 64-bit step, so the sum itself
  // cannot overflow.
  __int128 sum = static_cast<__int128>(value) + delta;
  if (sum > static_cast<__int128>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  if (sum < static_cast<__int128>(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
  return static_cast<T>(sum);
}

// Reads field 0 of `text` matched against `pattern`; false unless exactly
// one field was captured (or when the pattern is malformed).
template <class T>
bool ScanNumber(const MString& pattern, const MString& text, T& out) noexcept {
  try {
    MStringScanner scanner(pattern, text);
    if constexpr (std::is_floating_point_v<T>) {
      double d = 0;
      scanner.ReadDouble(d);
      out = FromDouble<T>(FiniteOrZero(d));
    } else if constexpr (sizeof(T) == 2) {
      int16_t i = 0;
      scanner.ReadInt16(i);
      out = i;
    } else if constexpr (sizeof(T) == 4) {
      int32_t i = 0;
      scanner.ReadInt(i);
      out = i;
    } else {
      int64_t i = 0;
      scanner.ReadInt64(i);
      out = i;
    }
    // `out` may already have been written when this is false, so callers must look at the result
    // before using it.
    return scanner.GetCapturedCount() == 1;
  } catch (const MException&) {
    return false;
  }
}

}  // namespace

template <class T, class S, int A, int B>
MValueNumber<T, S, A, B>::MValueNumber(const MValueLink<T>& link, T minimum, T maximum)
    : link_(link), minimum_(minimum), maximum_(maximum) {
  T& v = *link_.target;
  // The maximum is applied before the minimum, so the minimum wins if the two are crossed. Clamp
  // keeps the same order.
  if (v > maximum_) {
    v = maximum_;
    link_.hasValue = true;
  }
  if (v < minimum_) {
    v = minimum_;
    link_.hasValue = true;
  }
  // Reads the parameter, not link_, whose private value has just been clamped. A private start of
  // 20 in 0..10 leaves the variable at 10 and the default at 20; SetDefault clamps when it applies
  // it.
  default_ = link.IsPrivate() ? link.value : v;
  // For integers, 0..5000 gives steps of 5 and 50, while 0..100 gives 0.1, raised to 1, and a
  // large step of 10.
  double step = GetWidth() * 0.001;
  if constexpr (A == 1) {
    double whole = std::trunc(step);
    smallStep_ = whole < 1.0 ? T(1) : FromDouble<T>(whole);
  } else {
    smallStep_ = step > 0.0 ? FromDouble<T>(step) : T(1);
  }
  largeStep_ = static_cast<T>(10 * smallStep_);
}

template <class T, class S, int A, int B>
double MValueNumber<T, S, A, B>::GetWidth() const noexcept {
  // The full 64-bit range is wider than long long can express, so the difference is taken in 128
  // bits.
  if constexpr (A == 1)
    return static_cast<double>(static_cast<__int128>(maximum_) - minimum_);
  else
    return static_cast<double>(static_cast<S>(maximum_) - static_cast<S>(minimum_));
}

template <class T, class S, int A, int B>
T MValueNumber<T, S, A, B>::ReadNumber(const MString& text) noexcept {
  if constexpr (A == 1)
    return static_cast<T>(MString::ToInteger(text, 10));
  else
    return FromDouble<T>(FiniteOrZero(MString::ToDouble(text)));
}

template <class T, class S, int A, int B>
MString MValueNumber<T, S, A, B>::ToString() {
  if constexpr (A == 1)
    return IntegerToString(GetValue());
  else
    return DoubleToString(GetValue(), 6);
}

template <class T, class S, int A, int B>
void MValueNumber<T, S, A, B>::FromString(const MString& text) {
  *link_.target = ReadNumber(text);
}

template <class T, class S, int A, int B>
bool MValueNumber<T, S, A, B>::SetDefault() {
  bool changed = *link_.target != default_;
  *link_.target = default_;
  link_.hasValue = true;
  // The default may lie outside the range, through the constructor, LoadProperties or
  // SetDefaultValue.
  Clamp();
  return changed;
}

template <class T, class S, int A, int B>
bool MValueNumber<T, S, A, B>::Save(MXMLItem& item) {
  MString text;
  // Does not reuse ToString, because a double is stored with more digits than ToString writes.
  if constexpr (A == 1)
    text = IntegerToString(GetValue());
  else if constexpr (std::is_same_v<T, float>)
    text = DoubleToString(GetValue(), 6);
  else
    text = DoubleToString(GetValue(), 12);
  item.SetAttribute(name_, text);
  return true;
}

template <class T, class S, int A, int B>
void MValueNumber<T, S, A, B>::Load(MXMLItem& item) {
  // GetAttribute below takes no name and reads the attribute found here, so no other lookup may
  // come between them. The same pairing runs through LoadProperties.
  if (!item.HasAttribute(name_)) {
    SetDefault();
    return;
  }
  T read{};
  // Uses the plain pattern rather than format_, to match what Save writes. A text that does not
  // scan leaves the variable as it was.
  if (ScanNumber(MString("{0}"), item.GetAttribute(), read)) {
    *link_.target = read;
    link_.hasValue = true;
  }
}

template <class T, class S, int A, int B>
void MValueNumber<T, S, A, B>::LoadProperties(MXMLItem& item) {
  MValue::LoadProperties(item);
  if (item.HasAttribute("min")) minimum_ = ReadNumber(item.GetAttribute());
  if (item.HasAttribute("max")) maximum_ = ReadNumber(item.GetAttribute());
  bool hasDefault = item.HasAttribute("default");
  if (hasDefault) {
    default_ = ReadNumber(item.GetAttribute());
    *link_.target = default_;
    link_.hasValue = true;
  }
  // Applied after the default so that it decides the variable: default 3 with value 5 gives
  // variable 5 and default 3, while value 5 alone sets both to 5.
  if (item.HasAttribute("value")) {
    *link_.target = ReadNumber(item.GetAttribute());
    link_.hasValue = true;
    if (!hasDefault) default_ = *link_.target;
  }
  if (item.HasAttribute("inc")) smallStep_ = ReadNumber(item.GetAttribute());
  if (item.HasAttribute("maxinc"))
    largeStep_ = ReadNumber(item.GetAttribute());
  else if (smallStep_ > largeStep_)
    largeStep_ = smallStep_;
  if (item.HasAttribute("format")) format_ = item.GetAttribute();
}

template <class T, class S, int A, int B>
const MCharFilter::Interface& MValueNumber<T, S, A, B>::GetCharFilter() const {
  if constexpr (A == 1)
    return MCharFilter::IntegerFilter::Instance();
  else
    return MCharFilter::FloatFilter::Instance();
}

template <class T, class S, int A, int B>
MString MValueNumber<T, S, A, B>::FormatNumber(T value) const {
  // A malformed format from a control description shows the plain number.
  try {
    MStringFormatter formatter = MStringFormatter::Create(format_);
    // Widened to one integer and one floating argument type, whatever T is.
    if constexpr (A == 1)
      formatter.AddArgument(static_cast<int64_t>(value));
    else
      formatter.AddArgument(static_cast<double>(value));
    return formatter.GetResult();
  } catch (const MException&) {
    if constexpr (A == 1)
      return IntegerToString(value);
    else
      return DoubleToString(value, 4);
  }
}

template <class T, class S, int A, int B>
MString MValueNumber<T, S, A, B>::FormatValue() const {
  return FormatNumber(GetValue());
}

template <class T, class S, int A, int B>
T MValueNumber<T, S, A, B>::PositionToValue(double position) const noexcept {
  if constexpr (A == 1) {
    // Rounds the distance from the minimum: in 0..10, position 0.25 gives trunc(2.5 + 0.5) = 3.
    double offset = std::trunc(GetWidth() * position + 0.5);
    return AddSaturating<T>(minimum_, FromDouble<long long>(offset));
  } else if constexpr (std::is_same_v<T, float>) {
    float width = maximum_ - minimum_;
    return minimum_ + FromDouble<float>(static_cast<double>(width) * position);
  } else {
    return minimum_ + (maximum_ - minimum_) * position;
  }
}

template <class T, class S, int A, int B>
MContentRef MValueNumber<T, S, A, B>::CreateContentAt(double position) const {
  return TextContent(FormatNumber(PositionToValue(position)));
}

template <class T, class S, int A, int B>
bool MValueNumber<T, S, A, B>::StoreAndClamp(T value) {
  T before = *link_.target;
  *link_.target = value;
  link_.hasValue = true;
  Clamp();
  // Compared after clamping, so stepping up from 10 in 0..10 stores 11, returns to 10 and gives
  // false.
  return *link_.target != before;
}

template <class T, class S, int A, int B>
bool MValueNumber<T, S, A, B>::ParseText(const MString& text) {
  T read{};
  // The display format doubles as the reading pattern, so changing it also changes which typed
  // texts are accepted.
  if (!ScanNumber(format_, text, read)) return false;
  return StoreAndClamp(read);
}

template <class T, class S, int A, int B>
void MValueNumber<T, S, A, B>::Clamp() {
  T& v = *link_.target;
  if (v > maximum_) {
    v = maximum_;
    link_.hasValue = true;
  }
  // Written so that NaN, which compares false, ends at the minimum too.
  if (!(v >= minimum_)) {
    v = minimum_;
    link_.hasValue = true;
  }
}

template <class T, class S, int A, int B>
bool MValueNumber<T, S, A, B>::Step(int32_t steps) {
  if constexpr (B == 1) {
    // Starts from a position already limited to 0..1. In 0..2000 a value of 500 moved by 10 steps
    // goes from 0.25 to 0.26, which is 520.
    double position = GetNormalized() + steps * 0.001;
    if (!(position > 0.0)) position = 0.0;
    if (position > 1.0) position = 1.0;
    return SetNormalized(position);
  } else if constexpr (A == 1) {
    // The sign is kept apart because the count is raised to at least 1: zero steps still move
    // nothing. With a small step of 5, -10 steps give a count of 2 and move by -10.
    int32_t sign = (steps > 0) - (steps < 0);
    // Widened before negating, as the most negative 32-bit number has no positive counterpart.
    int64_t count = (steps < 0 ? -static_cast<int64_t>(steps) : steps) / 4;
    if (count < 1) count = 1;
    return StoreAndClamp(AddSaturating<T>(GetValue(), static_cast<__int128>(sign) * count * smallStep_));
  } else {
    return StoreAndClamp(FromDouble<T>(GetValue() + static_cast<double>(steps) * smallStep_));
  }
}

template <class T, class S, int A, int B>
bool MValueNumber<T, S, A, B>::StepAccelerated(int32_t steps, int32_t acceleration) {
  double power = std::pow(2.0, acceleration);
  if constexpr (A == 1) {
    // The power is truncated first: a negative acceleration moves nothing.
    double factor = std::trunc(power) * static_cast<double>(smallStep_);
    // Compared as doubles so that a huge power is capped before conversion. With steps 1 and 10,
    // acceleration 3 moves by 8 and acceleration 4 by 10 instead of 16.
    T step = factor > static_cast<double>(largeStep_) ? largeStep_ : FromDouble<T>(factor);
    return StoreAndClamp(AddSaturating<T>(GetValue(), static_cast<__int128>(steps) * step));
  } else if constexpr (std::is_same_v<T, float>) {
    // The power is limited to float's range before multiplying. Here a negative acceleration does
    // move the value: -1 halves the small step.
    float step = FromDouble<float>(power) * smallStep_;
    if (step > largeStep_) step = largeStep_;
    return StoreAndClamp(GetValue() + static_cast<float>(steps) * step);
  } else {
    double step = power * smallStep_;
    if (step > largeStep_) step = largeStep_;
    return StoreAndClamp(GetValue() + steps * step);
  }
}

template <class T, class S, int A, int B>
double MValueNumber<T, S, A, B>::GetNormalized() const {
  // An empty range has zero width and would divide by zero.
  if (maximum_ == minimum_) return 0.0;
  double offset;
  if constexpr (A == 1)
    offset = static_cast<double>(static_cast<__int128>(GetValue()) - minimum_);
  else
    offset = static_cast<double>(static_cast<S>(GetValue()) - static_cast<S>(minimum_));
  double position = offset / GetWidth();
  // Written as a negation so that a NaN position also gives 0.
  if (!(position > 0.0)) return 0.0;
  return position > 1.0 ? 1.0 : position;
}

template <class T, class S, int A, int B>
bool MValueNumber<T, S, A, B>::SetNormalized(double position) {
  T v = PositionToValue(position);
  // Taken before Clamp, so a position of 1.5 gives true even when the variable was at the maximum
  // and ends there again.
  bool changed = *link_.target != v;
  *link_.target = v;
  link_.hasValue = true;
  Clamp();
  return changed;
}

template <class T, class S, int A, int B>
int32_t MValueNumber<T, S, A, B>::GetStepCount() const {
  // Both ends count: 0..10 has 11 values.
  if constexpr (A == 1)
    return static_cast<int32_t>(static_cast<int64_t>(static_cast<__int128>(maximum_) - minimum_ + 1));
  else
    return 0;
}

// The first two instances differ only in how Step moves. Each line here has its extern counterpart
// in the header, and a new instance needs both.
template class MValueNumber<double, double, 0, 0>;
template class MValueNumber<double, double, 0, 1>;
template class MValueNumber<float, double, 0, 0>;
template class MValueNumber<int, int, 1, 0>;
template class MValueNumber<short, int, 1, 0>;
template class MValueNumber<long long, long long, 1, 0>;
