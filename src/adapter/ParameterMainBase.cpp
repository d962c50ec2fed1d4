/*
 * Converts parameter values to and from the 0 to 1 scale and to and from text, and carries a write
 * on to whoever has to hear of it. The parameter_law functions work on a record alone; those that
 * need a converter to see another value run it on a copy. ParameterBase reports writes to the
 * hosted effect, ParameterBaseCustom to the adapter's own callbacks and events. In both,
 * AfterWrite may run on any thread and only requests editor work, while NotifyValueChanged does
 * that work on the GUI thread. The creators at the end build, register and link the wrappers.
 */
#include "adapter/ParameterMainBase.h"

#include "adapter/MWrapperEditorServices.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MStringList.h"

#include <limits>

// --- value laws (any thread) -------------------------------------------------

namespace parameter_law {
namespace {

// An unlisted scale counts as linear, here and in InverseLaw; a new law has to be added to both or
// values no longer survive the round trip.
double ApplyLaw(int32_t scale, double v) noexcept {
  switch (scale) {
    case MPluginParameter::ScaleSquare:
      return v * v;
    case MPluginParameter::ScaleFourthPower:
      return (v * v) * (v * v);
    default:
      return v;
  }
}

// Below the minimum a non-linear law has no position; it reads as 0.
double InverseLaw(int32_t scale, double u) noexcept {
  switch (scale) {
    case MPluginParameter::ScaleSquare:
      return u > 0.0 ? std::sqrt(u) : 0.0;
    case MPluginParameter::ScaleFourthPower:
      return u > 0.0 ? std::pow(u, 0.25) : 0.0;
    default:
      return u;
  }
}

// floor(x), plus one when the fraction is at least one half, kept inside
// the 32-bit range.
int32_t RoundHalfUp(double x) noexcept {
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  // Written as a negation so that a NaN also leaves here; casting it to an integer would be
  // undefined.
  if (!(x >= kLow)) return std::numeric_limits<int32_t>::min();
  if (x >= kHigh) return std::numeric_limits<int32_t>::max();
  const double whole = std::floor(x);
  double n = whole + (x - whole >= 0.5 ? 1.0 : 0.0);
  if (n > kHigh) n = kHigh;
  return static_cast<int32_t>(n);
}

// One converter serves both directions: here it gets no text and fills out, while the Parse
// functions hand it a text and read the value it left in the record.
MString Convert(MPluginParameter& record) {
  MString out;
  record.converter(out, record, MString());
  return out;
}

}  // namespace

// With a range of -24 to 24 and the square law, -12 lies at 0.25 of the span and reads as 0.5;
// FloatFromUnit(0.5) leads back to -12. A zero span would divide by zero, so it reads as 0.
double FloatToUnit(const MPluginParameter& record, double x) noexcept {
  const double span = record.asFloat.maximum - record.asFloat.minimum;
  if (span == 0.0) return 0.0;
  return InverseLaw(record.scale, (x - record.asFloat.minimum) / span);
}

double FloatFromUnit(const MPluginParameter& record, double v) noexcept {
  const double span = record.asFloat.maximum - record.asFloat.minimum;
  return record.asFloat.minimum + span * ApplyLaw(record.scale, v);
}

double IntegerToUnit(const MPluginParameter& record, double x) noexcept {
  // Subtracted as doubles because the span of two 32-bit limits can exceed the 32-bit range.
  const double span = double(record.asInteger.maximum) - double(record.asInteger.minimum);
  if (span == 0.0) return 0.0;
  return (x - double(record.asInteger.minimum)) / span;
}

int32_t IntegerFromUnit(const MPluginParameter& record, double v) noexcept {
  const double lo = record.asInteger.minimum;
  const double hi = record.asInteger.maximum;
  // Halves go up, also below zero: 0 to 3 at 0.5 gives 1.5 and then 2, while -3 to 0 at 0.5 gives
  // -1.5 and then -1.
  return RoundHalfUp(lo + (hi - lo) * v);
}

// Items sit at even steps with the last one at 1: of four, index 2 reads as 2/3. One item or none
// has no step to divide by.
double EnumToUnit(const MPluginParameter& record, int32_t index) noexcept {
  if (record.asEnum.count <= 1) return 0.0;
  return double(index) / double(record.asEnum.count - 1);
}

int32_t EnumFromUnit(const MPluginParameter& record, double v) noexcept {
  const int32_t count = record.asEnum.count;
  if (count <= 1) return 0;
  // Cuts 0 to 1 into count equal parts. With four items 2/3 gives 2.17, rounded to 2, so
  // EnumToUnit's positions come back as the same index. At v = 1 the sum is 3.5, rounded to 4, and
  // the clamp below brings it to 3.
  const int32_t i = RoundHalfUp(double(count) * v - 0.5);
  return i < 0 ? 0 : i > count - 1 ? count - 1 : i;
}

MString FloatText(MPluginParameter& record) {
  // A converter takes precedence over the format, and the format over the plain number.
  if (record.converter != nullptr) return Convert(record);
  const double value = record.asFloat.value.Load();
  if (!record.format.IsEmpty()) return MStringFormatter::Create(record.format).AddArgument(value).GetResult();
  return DoubleToString(value, 6);
}

MString IntegerText(MPluginParameter& record) {
  if (record.converter != nullptr) return Convert(record);
  const int64_t value = record.asInteger.value.Load();
  if (!record.format.IsEmpty()) return MStringFormatter::Create(record.format).AddArgument(value).GetResult();
  return IntegerToString(value, 10);
}

MString EnumText(MPluginParameter& record) {
  if (record.converter != nullptr) return Convert(record);
  return record.GetEnumName(record.asEnum.index.Load());
}

MString FloatTextOf(const MPluginParameter& record, double value) {
  // The value goes into a copy because FloatText and a converter read it from the record; the live
  // parameter must not change just to show a text.
  MPluginParameter copy(record);
  copy.asFloat.value = value;
  return FloatText(copy);
}

MString IntegerTextOf(const MPluginParameter& record, int32_t value) {
  MPluginParameter copy(record);
  copy.asInteger.value = value;
  return IntegerText(copy);
}

MString EnumTextOf(const MPluginParameter& record, int32_t index) {
  MPluginParameter copy(record);
  copy.asEnum.index = index;
  return EnumText(copy);
}

double ParseFloat(const MPluginParameter& record, const MString& text) {
  double x;
  if (record.converter != nullptr) {
    // The converter writes its result into the record it is given, so it gets a copy. The range
    // for the final conversion still comes from the original.
    MPluginParameter copy(record);
    MString ignored;
    copy.converter(ignored, copy, text);
    x = copy.asFloat.value.Load();
  } else {
    x = MString::ToDouble(text);
  }
  return FloatToUnit(record, x);
}

double ParseInteger(const MPluginParameter& record, const MString& text) {
  double x;
  if (record.converter != nullptr) {
    MPluginParameter copy(record);
    MString ignored;
    copy.converter(ignored, copy, text);
    x = copy.asInteger.value.Load();
  } else {
    // Signed formats show a '+' before positive numbers.
    const bool plus = text.GetLength() > 0 && text[0] == u'+';
    x = double(MString::ToInteger(plus ? text.Mid(1, MString::kWholeLength) : text, 10));
  }
  return IntegerToUnit(record, x);
}

double ParseEnum(const MPluginParameter& record, const MString& text) {
  if (record.converter != nullptr) {
    MPluginParameter copy(record);
    MString ignored;
    copy.converter(ignored, copy, text);
    return EnumToUnit(record, copy.asEnum.index.Load());
  }
  for (int32_t i = 0; i < record.asEnum.count; ++i) {
    const MString name = record.GetEnumName(i);
    // The length test makes this a match of the whole text, so a name that merely begins the text
    // does not count. When no name matches, the result is 0, the position of the first item.
    if (name.GetLength() == text.GetLength() && MString::CompareRange(name, 0, text, 0, MString::kWholeLength) == 0)
      return EnumToUnit(record, i);
  }
  return 0.0;
}

double ParseSwitch(const MString& text) {
  const auto is = [&text](const char* word) {
    const MString name(word);
    return name.GetLength() == text.GetLength() && MString::CompareRange(name, 0, text, 0, MString::kWholeLength) == 0;
  };
  if (is("On")) return 1.0;
  if (is("Off")) return 0.0;
  // Any other text is read as a number, so "1" means the same as "On".
  return MString::ToDouble(text);
}

}  // namespace parameter_law

// --- ParameterMainBase -----------------------------------------------------------

ParameterMainBase::~ParameterMainBase() = default;

MString ParameterMainBase::GetName(int32_t) { return name; }

MString ParameterMainBase::GetID(int32_t) {
  // The three parts are joined in a fixed order; changing the order or a part changes the
  // identifier by which the parameter is known.
  return ConcatenateWithDash(ConcatenateWithDash(identifier, fullName), groupName);
}

// --- ParameterBase: records of a hosted effect -----------------------------------

// Any thread (the caller's).
void ParameterBase::AfterWrite(bool silent) {
  // The write is noted even when silent; silent only holds back the effect, the recalculation and
  // the panel.
  NoteWrite();
  if (silent) return;
  effect->ParameterChanged(int32_t(index));
  if (definition->HasFlag(MPluginParameter::FlagRecalculateOnChange)) effect->info.RaiseRecalculation();
  // Only the reference is tested here. Whether a panel exists behind it is checked in
  // NotifyValueChanged, when the refresh runs.
  if (panelRef != nullptr && plugin != nullptr) plugin->NeedUpdateEditor(this);
}

// GUI thread.
void ParameterBase::NotifyValueChanged() {
  MWrapperEditorServices* services = MWrapperEditorServices::Installed();
  if (panelRef == nullptr || *panelRef == nullptr || services == nullptr) return;
  services->UpdateParameterControl(*panelRef, int32_t(index));
}

bool ParameterBase::IsRandomizable() { return definition->HasFlag(MPluginParameter::FlagRandomizable); }

void ParameterBase::Randomize(double amount) {
  definition->Randomize(amount, false);
  NoteWrite();
}

// A group switch can show or hide other controls, so the whole panel is laid out again instead of
// one control. This specialisation has to stand before the explicit instantiation of the group
// template below.
template <>
void ParameterGroupT<ParameterBase>::NotifyValueChanged() {
  MWrapperEditorServices* services = MWrapperEditorServices::Installed();
  if (panelRef == nullptr || *panelRef == nullptr || services == nullptr) return;
  services->UpdatePanel(*panelRef);
}

// --- ParameterBaseCustom: records of the adapter ---------------------------------

ParameterBaseCustom::~ParameterBaseCustom() { userObject.Reset(); }

// Stores nothing: at this level a write consists of its notifications alone.
void ParameterBaseCustom::SetValue(int32_t, double, bool silent) { AfterWrite(silent); }

// Any thread (the caller's): the callbacks must be safe there.
void ParameterBaseCustom::AfterWrite(bool silent) {
  NoteWrite();
  // changeEvent is meant for the GUI thread, so a write only requests an update, and only when
  // somebody listens. The callbacks below run at once on the writer's thread, for silent writes as
  // well.
  if (!silent && plugin != nullptr && changeEvent.HasHandlers()) plugin->NeedUpdateEditor(this);
  if (changeCallbacks.HasHandlers()) {
    MOnNotifyParams params;
    params.source = this;
    changeCallbacks.Fire(params);
  }
}

// GUI thread.
void ParameterBaseCustom::NotifyValueChanged() {
  MOnNotifyParams params;
  params.source = this;
  changeEvent.Post(params);
}

bool ParameterBaseCustom::IsRandomizable() {
  // A wrapper without a record counts as not randomizable.
  return definition != nullptr && definition->HasFlag(MPluginParameter::FlagRandomizable);
}

void ParameterBaseCustom::Randomize(double amount) { MAudioPlugin::AutomationAdapter::Randomize(amount); }

// --- creators (GUI thread, while the adapter builds its parameters) --------------

template <>
ParameterFloatT<ParameterBaseCustom>* ParameterFloatT<ParameterBaseCustom>::CreateFor(MCustomParameterRecord& object,
                                                                                      MEffectAdapterState& adapter) {
  MPluginParameter& record = object.record;
  // Cleared on the record itself, which is where IsRandomizable looks, so this parameter is left
  // out of randomising.
  record.flags.Clear(MPluginParameter::FlagRandomizable);
  auto* wrapper = new ParameterFloatT<ParameterBaseCustom>();
  object.wrapper = wrapper;
  wrapper->definition = &record;
  wrapper->name = record.name;
  wrapper->fullName = record.GetFullName();
  wrapper->plugin = &adapter.plugin;
  wrapper->order = int32_t(record.hostTag);
  adapter.plugin.RegisterAutomationAdapter(wrapper);
  // With this handler changeEvent has a listener, so each write that is not silent asks for an
  // editor update.
  wrapper->changeEvent.AddHandler(&adapter, &MEffectAdapterState::OnCustomParameterChanged);
  // The object is held as borrowed, not owned; it also points back at the wrapper through
  // object.wrapper.
  wrapper->userObject.SetBorrowed(&object);
  return wrapper;
}

ParameterMainBase* CreateCustomParameterWrapper(MAudioPlugin& adapter, MPluginParameter& record,
                                                const MString& blockPrefix, int32_t order) {
  ParameterBaseCustom* wrapper;
  switch (record.type) {
    case MPluginParameter::TypeFloat:
      wrapper = new ParameterFloatT<ParameterBaseCustom>();
      break;
    case MPluginParameter::TypeInteger:
      wrapper = new ParameterIntT<ParameterBaseCustom>();
      break;
    case MPluginParameter::TypeEnum:
      wrapper = new ParameterEnumT<ParameterBaseCustom>();
      break;
    case MPluginParameter::TypeBool:
      wrapper = new ParameterBoolT<ParameterBaseCustom>();
      break;
    default:
      // An unsupported type leaves before anything is registered or linked, so callers must expect
      // null.
      return nullptr;
  }
  wrapper->definition = &record;
  wrapper->name = record.name;
  wrapper->fullName = record.GetFullName();
  wrapper->plugin = &adapter;
  wrapper->order = order;
  wrapper->blockPrefix = blockPrefix;
  adapter.RegisterAutomationAdapter(wrapper);
  // Unlike CreateFor, this links the wrapper in the record, leaves the flags alone and adds no
  // change handler.
  record.wrapper = wrapper;
  return wrapper;
}

// The specialised members above are part of these instantiations, so the list stays at the end of
// the file.
template class ParameterFloatT<ParameterBase>;
template class ParameterIntT<ParameterBase>;
template class ParameterEnumT<ParameterBase>;
template class ParameterBoolT<ParameterBase>;
template class ParameterGroupT<ParameterBase>;
template class ParameterFloatT<ParameterBaseCustom>;
template class ParameterIntT<ParameterBaseCustom>;
template class ParameterEnumT<ParameterBaseCustom>;
template class ParameterBoolT<ParameterBaseCustom>;
