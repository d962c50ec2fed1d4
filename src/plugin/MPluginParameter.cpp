/*
 * Declares, copies, limits and randomizes parameter records. The type chosen at declaration
 * decides which value area AssignValue, ClampValue and Randomize work on. Randomize treats a float
 * as a position between 0 and 1: InverseLaw turns the current value into that position, ApplyLaw
 * turns the moved position back into a value, and ClampValue has the last word on the range.
 * Integers and enumerations are moved directly in whole steps, and switches are tossed like a
 * coin.
 */
#include "plugin/MPluginParameter.h"

#include "foundation/MStringList.h"
#include "foundation/threads/MRandom.h"

#include <cmath>

namespace {

// lo for a value that is not a number or a range whose minimum exceeds its
// maximum.
double LimitToRange(double v, double lo, double hi) noexcept {
  // The negated test is also true for not-a-number, which a plain v < lo would let through to be
  // returned.
  if (!(v >= lo) || lo > hi) return lo;
  return v > hi ? hi : v;
}

// Nearest whole number, halves upwards.
double RoundHalfUp(double x) noexcept {
  // Measuring from the floor makes negative halves go upwards too: -2.5 has the floor -3 and a
  // distance of 0.5, so it becomes -2.
  const double whole = std::floor(x);
  return x - whole >= 0.5 ? whole + 1.0 : whole;
}

double ApplyLaw(int32_t scale, double t) noexcept {
  switch (scale) {
    case MPluginParameter::ScaleSquare:
      return t * t;
    case MPluginParameter::ScaleFourthPower:
      return (t * t) * (t * t);
    default:
      return t;
  }
}

// Undoes ApplyLaw for t from 0 upwards. A negative t would give not-a-number from the root, so
// callers limit t first.
double InverseLaw(int32_t scale, double t) noexcept {
  switch (scale) {
    case MPluginParameter::ScaleSquare:
      return std::sqrt(t);
    case MPluginParameter::ScaleFourthPower:
      return std::sqrt(std::sqrt(t));
    default:
      return t;
  }
}

// Limits t to [0, 1]; not-a-number becomes 0.
double LimitUnit(double t) noexcept {
  if (!(t >= 0.0)) return 0.0;
  return t > 1.0 ? 1.0 : t;
}

// Limits x to [minimum, maximum] in double precision (minimum wins when the
// range is inverted, and for not-a-number), ready for an int32 conversion.
int32_t LimitToInt(double x, int32_t minimum, int32_t maximum) noexcept {
  if (!(x >= minimum) || minimum > maximum) return minimum;
  if (x > maximum) return maximum;
  // The range tests come before this cast because converting a double outside the int32 range is
  // undefined. The cast drops any fraction; Randomize passes whole numbers.
  return static_cast<int32_t>(x);
}

bool AmountAtLeastHalf(double amount) noexcept { return amount + 1e-50 >= 0.5; }

}  // namespace

double DrawRandomUnit() noexcept { return MRandom::Next() / 32767.0; }

// The fields are listed by hand, so a new field must be added here too or the copy silently gets
// its default. The group switch is copied as a pointer: the copy and the original operate the same
// switch. The borrowed attachment is valid only as long as its owner keeps it.
MPluginParameter::MPluginParameter(const MPluginParameter& other)
    : flags(other.flags),
      type(other.type),
      name(other.name),
      key(other.key),
      help(other.help),
      nameSuffix(other.nameSuffix),
      namePrefix(other.namePrefix),
      pointers(other.pointers),
      converterOwner(other.converterOwner),
      converter(other.converter),
      format(other.format),
      hostTag(other.hostTag),
      asFloat(other.asFloat),
      asInteger(other.asInteger),
      asEnum(other.asEnum),
      asBool(other.asBool),
      asGroup(other.asGroup),
      action(other.action),
      scale(other.scale),
      attachment(other.attachment),
      ownsAttachment(0),
      attachmentRandomizer(other.attachmentRandomizer),
      shiftDone(other.shiftDone),
      text(other.text),
      wrapper(other.wrapper) {
  for (int i = 0; i < 3; ++i) {
    modeColumns[i] = other.modeColumns[i];
    modeShift[i] = other.modeShift[i];
  }
}

MPluginParameter::~MPluginParameter() { DeleteAttachment(); }

// Clears the pointer even when it is borrowed, so a second call does nothing. ownsAttachment stays
// as it is and also governs an attachment set later.
void MPluginParameter::DeleteAttachment() noexcept {
  if (ownsAttachment != 0 && attachment != nullptr) delete attachment;
  attachment = nullptr;
}

void MPluginParameter::InitFloat(const MString& newName, const MString& newKey, const MString& newHelp, double minimum,
                                 double maximum, double defaultValue, const MString& newFormat,
                                 Converter newConverter) {
  type = TypeFloat;
  name = newName;
  key = newKey;
  help = newHelp;
  asFloat.minimum = minimum;
  asFloat.maximum = maximum;
  asFloat.defaultValue = defaultValue;
  asFloat.value = defaultValue;
  // Starts equal to the value, so the first block has no ramp to run.
  asFloat.previousValue = defaultValue;
  format = newFormat;
  converter = newConverter;
}

void MPluginParameter::InitEnum(const MString& newName, const MString& newKey, const MString& newHelp,
                                const char* const* names, int32_t count, int32_t defaultIndex, Converter newConverter) {
  type = TypeEnum;
  name = newName;
  key = newKey;
  help = newHelp;
  // Only the pointer is kept, so the array and its texts must outlive the record and its copies.
  asEnum.names = names;
  asEnum.count = count;
  asEnum.defaultIndex = defaultIndex;
  asEnum.index = defaultIndex;
  asEnum.showAsSelector = 0;
  converter = newConverter;
}

void MPluginParameter::InitGroup(const MString& newName, const MString& newHelp, bool besidePrevious,
                                 const MString& newKey, std::atomic<bool>* groupSwitch) {
  type = TypeGroup;
  name = newName;
  help = newHelp;
  key = newKey;
  flags.Assign(kBesidePreviousFlags, besidePrevious);
  asGroup.groupSwitch = groupSwitch;
  // The switch must already hold its intended initial state here, since that state is recorded as
  // the default.
  asGroup.defaultState = groupSwitch != nullptr && groupSwitch->load(std::memory_order_relaxed) ? 1 : 0;
  asGroup.icon = nullptr;
  modeColumns[0] = 1;
  modeColumns[1] = 2;
  modeColumns[2] = 2;
  // An attachment set before this call is dropped, so a group's attachment has to be set after
  // InitGroup.
  DeleteAttachment();
}

MString MPluginParameter::GetFullName() const { return JoinWithDash(namePrefix, nameSuffix); }

MString MPluginParameter::GetEnumName(int32_t index) const {
  if (asEnum.names == nullptr || index < 0 || index >= asEnum.count) return MString();
  return MString(asEnum.names[index]);
}

// The range and default stay this record's own and the new value is not limited to them; call
// ClampValue where the ranges may differ. A float's previousValue is also left alone.
void MPluginParameter::AssignValue(const MPluginParameter& other) {
  type = other.type;
  name = other.name;
  key = other.key;
  converter = other.converter;
  format = other.format;
  switch (type) {
    case TypeFloat:
      asFloat.value = other.asFloat.value.Load();
      break;
    case TypeInteger:
      asInteger.value = other.asInteger.value.Load();
      break;
    case TypeEnum:
      asEnum.index = other.asEnum.index.Load();
      break;
    case TypeBool:
      asBool.state = other.asBool.state.Load();
      break;
    case TypeGroup:
      if (asGroup.groupSwitch != nullptr && other.asGroup.groupSwitch != nullptr)
        asGroup.groupSwitch->store(other.asGroup.groupSwitch->load(std::memory_order_relaxed),
                                   std::memory_order_relaxed);
      break;
    case TypeText:
      text = other.text;
      break;
    default:
      break;
  }
}

// Limits on reading only; the stored value and modulatedValue stay unchanged.
double MPluginParameter::GetEffectiveFloatInRange() const noexcept {
  return LimitToRange(GetEffectiveFloat(), asFloat.minimum, asFloat.maximum);
}

void MPluginParameter::ClampValue() {
  switch (type) {
    case TypeFloat: {
      asFloat.value = LimitToRange(asFloat.value, asFloat.minimum, asFloat.maximum);
      break;
    }
    case TypeInteger: {
      // One load serves both comparisons, so they judge the same value even if another thread
      // writes meanwhile.
      const int32_t v = asInteger.value;
      if (v < asInteger.minimum || asInteger.minimum > asInteger.maximum)
        asInteger.value = asInteger.minimum;
      else if (v > asInteger.maximum)
        asInteger.value = asInteger.maximum;
      break;
    }
    case TypeEnum: {
      const int32_t v = asEnum.index;
      const int32_t last = asEnum.count - 1;
      // An empty list gives last = -1, and the index then falls back to 0.
      if (v < 0 || last < 0)
        asEnum.index = 0;
      else if (v > last)
        asEnum.index = last;
      break;
    }
    default:
      break;
  }
}

void MPluginParameter::Randomize(double amount, bool force) {
  if (!force && !flags.Has(FlagRandomizable)) return;
  // A full draw ignores the current value; a smaller amount moves away from it.
  const bool full = std::fabs(amount - 1.0) < 1e-50;
  switch (type) {
    case TypeFloat: {
      const double lo = asFloat.minimum;
      const double span = asFloat.maximum - lo;
      double v;
      if (full) {
        v = lo + span * ApplyLaw(scale, DrawRandomUnit());
      } else {
        // A zero span has nowhere to move: the position is 0, not 0/0.
        double t = span != 0.0 ? (asFloat.value - lo) / span : 0.0;
        // Limiting comes first because a stored value below the minimum would give a negative
        // position and no real root.
        t = InverseLaw(scale, LimitUnit(t));
        // The offset lies between -amount and +amount. With range 0 to 100, square law, value 25
        // and amount 0.1, the position is 0.5; a draw of 0.75 adds 0.05, and 0.55 squared gives
        // the value 30.25.
        t += 2.0 * amount * DrawRandomUnit() - amount;
        v = lo + span * ApplyLaw(scale, LimitUnit(t));
      }
      if (flags.Has(FlagWholeNumbers)) v = RoundHalfUp(v);
      asFloat.value = v;
      // Needed after the rounding, which can leave the range: with a maximum of 2.5, a value of
      // 2.5 rounds to 3 and is brought back to 2.5.
      ClampValue();
      asFloat.previousValue = asFloat.value.Load();
      break;
    }
    case TypeInteger: {
      const int32_t lo = asInteger.minimum;
      const int32_t hi = asInteger.maximum;
      // Subtracted as doubles because the int32 difference can overflow, as with -2000000000 to
      // 2000000000.
      const double span = static_cast<double>(hi) - static_cast<double>(lo);
      double v;
      if (full) {
        v = RoundHalfUp(DrawRandomUnit() * span + lo);
      } else {
        const double d = span * amount;
        // For range 0 to 10, value 5 and amount 0.2, d is 2; a draw of 0.75 gives the offset 1 and
        // the new value 6.
        v = asInteger.value + RoundHalfUp(2.0 * d * DrawRandomUnit() - d);
      }
      asInteger.value = LimitToInt(v, lo, hi);
      break;
    }
    case TypeEnum: {
      const int32_t count = asEnum.count;
      double v;
      if (full) {
        // With 4 names a draw of 0.6 gives 2.4 and so index 2. A draw of exactly 1 gives 4, which
        // the limit below turns into the last index, 3.
        v = std::trunc(DrawRandomUnit() * count);
      } else {
        // The index can move only once d reaches 0.5: 4 names and amount 0.1 give offsets within
        // 0.4, which all round to 0.
        const double d = count * amount;
        v = asEnum.index + RoundHalfUp(2.0 * d * DrawRandomUnit() - d);
      }
      asEnum.index = LimitToInt(v, 0, count > 0 ? count - 1 : 0);
      break;
    }
    case TypeBool:
      // A switch has no partial step, so an amount below one half leaves it alone. From there on
      // the toss may still yield the state it already had.
      if (AmountAtLeastHalf(amount)) asBool.state = MRandom::NextCoin() ? 1 : 0;
      break;
    case TypeGroup:
      if (asGroup.groupSwitch != nullptr && AmountAtLeastHalf(amount))
        asGroup.groupSwitch->store(MRandom::NextCoin(), std::memory_order_relaxed);
      break;
    default:
      break;
  }
}

MString MPluginSpecialParameter::GetFullName() const { return JoinWithDash(namePrefix, nameSuffix); }
