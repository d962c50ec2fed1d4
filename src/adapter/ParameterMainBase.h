#pragma once
// The automation wrappers over plain parameter records: each covers one
// parameter (a block of one index) and translates between the host's
// normalised value (0 to 1) and the record's typed value, renders and parses
// value texts, switches the record between its plain and modulated value and
// tells of changes.
//
//   ParameterMainBase: the name texts and the identifier.
//   ParameterBase: a record of a hosted effect; changes notify the effect,
//     flag its recalculation and refresh the effect's parameter panel.
//   ParameterBaseCustom: a record the adapter owns; changes go to a change
//     event (GUI thread) and synchronous callbacks (the caller's thread).
//   ParameterFloatT, ParameterIntT, ParameterEnumT, ParameterBoolT over
//     either base, ParameterGroupT over ParameterBase: the typed behaviour.
//
// A record whose range is empty (minimum equal to maximum, an enumeration
// of one name) normalises to 0. Values that are not finite are ignored.
//
// Threads: SetValue, GetValue and the texts run on the caller's thread (host
// automation and modulators on the audio side, the editor on the GUI side)
// and take no lock; NotifyValueChanged runs on the GUI thread only (through
// the editor update queue).

#include "adapter/MEffectAdapterState.h"
#include "foundation/MString.h"
#include "foundation/MTaggedValue.h"
#include "foundation/threads/MEvent.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MPlugin.h"
#include "plugin/MPluginParameter.h"
#include "plugin/MProcessingThreadScope.h"

#include <atomic>
#include <cmath>
#include <cstdint>

// The value laws shared by the typed wrappers (no state; any thread).
namespace parameter_law {
// Float: the normalised position of x, inverse scale law included.
double FloatToUnit(const MPluginParameter& record, double x) noexcept;
// Float: the value a normalised v stands for.
double FloatFromUnit(const MPluginParameter& record, double v) noexcept;
double IntegerToUnit(const MPluginParameter& record, double x) noexcept;
// Nearest integer, halves upward; not limited to the record's range.
int32_t IntegerFromUnit(const MPluginParameter& record, double v) noexcept;
double EnumToUnit(const MPluginParameter& record, int32_t index) noexcept;
// Equal bins, limited to the names.
int32_t EnumFromUnit(const MPluginParameter& record, double v) noexcept;

// The texts of the record's current value, by type (converter first).
MString FloatText(MPluginParameter& record);
MString IntegerText(MPluginParameter& record);
MString EnumText(MPluginParameter& record);
// The same for a value the record does not hold: a copy carries it, so the
// live record is never touched.
MString FloatTextOf(const MPluginParameter& record, double value);
MString IntegerTextOf(const MPluginParameter& record, int32_t value);
MString EnumTextOf(const MPluginParameter& record, int32_t index);
// Parsing into a normalised value; the record stays unchanged.
double ParseFloat(const MPluginParameter& record, const MString& text);
double ParseInteger(const MPluginParameter& record, const MString& text);
double ParseEnum(const MPluginParameter& record, const MString& text);
// A switch: the shown "On" and "Off" (any case), otherwise the leading number.
double ParseSwitch(const MString& text);
}  // namespace parameter_law

class ParameterMainBase : public MAudioPlugin::AutomationAdapter {
 public:
  ParameterMainBase() noexcept = default;
  ~ParameterMainBase() override;

  // A record's value is one field of it (the typed wrappers below).
  static int32_t OneSpan(MValueSpan* spans, int32_t room, const void* field, MValueSpan::Kind kind) noexcept {
    if (room < 1) return -1;
    spans[0] = MValueSpan{field, 1, kind};
    return 1;
  }

  MString GetName(int32_t local) override;
  // The identifier text, the full name and the group name, joined by " - "
  // (empty parts left out).
  MString GetID(int32_t local) override;

  MString name;
  MString fullName;
  MString groupName;
};

class ParameterBase : public ParameterMainBase {
 public:
  // GUI thread: refreshes the panel's controls of `index` while the panel
  // exists.
  void NotifyValueChanged() override;
  bool IsRandomizable() override;
  // The record's own randomisation, not forced; nothing is notified.
  void Randomize(double amount) override;
  // An effect's record is an attribute of the effect's element, which a
  // host's state keeps for every band (the owner corrects for the bands a
  // document leaves out).
  void GetHeldByDocument(uint8_t* held) override {
    for (int32_t local = 0; local < count; ++local) held[local] = 1;
  }

  MPlugin* effect = nullptr;               // not owned
  MPluginParameter* definition = nullptr;  // the effect's record
  MObject** panelRef = nullptr;            // where the adapter keeps the effect's panel (the editor half's)
  uint32_t index = 0;                      // among both parameter lists of the effect

 protected:
  // After a write: unless silent, the effect hears of the change, a
  // recalculating record flags the effect's recalculation and an editor
  // refresh is queued.
  void AfterWrite(bool silent);
};

class ParameterBaseCustom : public ParameterMainBase {
 public:
  using ChangeEvent = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;
  using ChangeCallbacks = MCallback<MOnNotifyParams, MHandlerNoAdditionals>;

  ParameterBaseCustom() noexcept = default;
  // The owned user object goes first, then the callbacks and the event.
  ~ParameterBaseCustom() override;

  // Writes nothing; performs the notification of a write.
  void SetValue(int32_t local, double value01, bool silent) override;
  // GUI thread: posts the change event (when it has handlers).
  void NotifyValueChanged() override;
  bool IsRandomizable() override;
  // The block's generic randomisation through silent writes.
  void Randomize(double amount) override;
  const MPluginParameter* GetOwnRecord() const noexcept override { return definition; }

  MPluginParameter* definition = nullptr;  // the adapter's record, not owned
  // Members are destroyed in reverse order: the user object first.
  ChangeEvent changeEvent;
  ChangeCallbacks changeCallbacks;
  MTaggedValue userObject;

 protected:
  // Unless silent, and only when the change event has a handler, an editor
  // refresh is queued; the callbacks run in every case.
  void AfterWrite(bool silent);
};

// --- typed wrappers ------------------------------------------------------------

template <class B>
class ParameterFloatT : public B {
 public:
  // Makes, registers and connects the wrapper of an adapter-owned float
  // record; the record is never randomised.
  static ParameterFloatT* CreateFor(MCustomParameterRecord& object, MEffectAdapterState& adapter);

  // While modulated, the process call's writes (the ramp's steps) go to the
  // modulated value; another thread's write keeps to the value, where the
  // ramp's end finds it instead of overwriting it.
  void SettleAfterLoad(int32_t) override {
    MPluginParameter& r = *this->definition;
    r.asFloat.previousValue = r.asFloat.value.Load();
  }
  void SetValue(int32_t, double v, bool silent) override {
    MPluginParameter& r = *this->definition;
    if (!std::isfinite(v)) return;
    const double x = parameter_law::FloatFromUnit(r, v);
    if (r.IsModulated() && MProcessingThreadScope::Active()) {
      r.asFloat.modulatedValue = x;
    } else {
      r.asFloat.value = x;
    }
    this->AfterWrite(silent);
  }
  double GetValue(int32_t) override {
    return parameter_law::FloatToUnit(*this->definition, this->definition->asFloat.value.Load());
  }
  // Every value at once (a state reads them all): no call per value.
  void GetValues(double* values) override {
    for (int32_t local = 0; local < this->count; ++local) values[local] = ParameterFloatT::GetValue(local);
  }
  int32_t GetValueSpans(MValueSpan* spans, int32_t room) override {
    return ParameterMainBase::OneSpan(spans, room, &this->definition->asFloat.value, MValueSpan::RelaxedDouble);
  }
  MString GetValueText(int32_t) override { return parameter_law::FloatText(*this->definition); }
  MString GetValueTextFrom01(int32_t, double v) override {
    return parameter_law::FloatTextOf(*this->definition, parameter_law::FloatFromUnit(*this->definition, v));
  }
  double ParseValueText(int32_t, const MString& text) override {
    return parameter_law::ParseFloat(*this->definition, text);
  }
  bool IsInterpolated(int32_t) override { return this->definition->HasFlag(MPluginParameter::FlagInterpolated); }
  void SetModulated(int32_t, bool on) override {
    MPluginParameter& r = *this->definition;
    r.asFloat.modulatedValue = r.asFloat.value.Load();
    if (on) {
      r.flags.Set(MPluginParameter::FlagModulated);
    } else {
      r.flags.Clear(MPluginParameter::FlagModulated);
    }
  }
  int32_t GetType(int32_t) override { return MPluginParameter::TypeFloat; }
  double GetDefaultValue(int32_t) override {
    return parameter_law::FloatToUnit(*this->definition, this->definition->asFloat.defaultValue);
  }
};

template <class B>
class ParameterIntT : public B {
 public:
  // As the float wrapper's.
  void SetValue(int32_t, double v, bool silent) override {
    MPluginParameter& r = *this->definition;
    if (!std::isfinite(v)) return;
    const int32_t n = parameter_law::IntegerFromUnit(r, v);
    if (r.IsModulated() && MProcessingThreadScope::Active()) {
      r.asInteger.modulatedValue = n;
    } else {
      r.asInteger.value = n;
    }
    this->AfterWrite(silent);
  }
  double GetValue(int32_t) override {
    return parameter_law::IntegerToUnit(*this->definition, this->definition->asInteger.value.Load());
  }
  void GetValues(double* values) override {
    for (int32_t local = 0; local < this->count; ++local) values[local] = ParameterIntT::GetValue(local);
  }
  int32_t GetValueSpans(MValueSpan* spans, int32_t room) override {
    return ParameterMainBase::OneSpan(spans, room, &this->definition->asInteger.value, MValueSpan::RelaxedInt32);
  }
  MString GetValueText(int32_t) override { return parameter_law::IntegerText(*this->definition); }
  MString GetValueTextFrom01(int32_t, double v) override {
    return parameter_law::IntegerTextOf(*this->definition, parameter_law::IntegerFromUnit(*this->definition, v));
  }
  double ParseValueText(int32_t, const MString& text) override {
    return parameter_law::ParseInteger(*this->definition, text);
  }
  bool IsInterpolated(int32_t) override { return this->definition->HasFlag(MPluginParameter::FlagInterpolated); }
  void SetModulated(int32_t, bool on) override {
    MPluginParameter& r = *this->definition;
    r.asInteger.modulatedValue = r.asInteger.value.Load();
    if (on) {
      r.flags.Set(MPluginParameter::FlagModulated);
    } else {
      r.flags.Clear(MPluginParameter::FlagModulated);
    }
  }
  int32_t GetType(int32_t) override { return MPluginParameter::TypeInteger; }
  double GetDefaultValue(int32_t) override {
    return parameter_law::IntegerToUnit(*this->definition, this->definition->asInteger.defaultValue);
  }
};

// Enumerations have no modulated value.
template <class B>
class ParameterEnumT : public B {
 public:
  void SetValue(int32_t, double v, bool silent) override {
    if (!std::isfinite(v)) return;
    this->definition->asEnum.index = parameter_law::EnumFromUnit(*this->definition, v);
    this->AfterWrite(silent);
  }
  double GetValue(int32_t) override {
    return parameter_law::EnumToUnit(*this->definition, this->definition->asEnum.index.Load());
  }
  void GetValues(double* values) override {
    for (int32_t local = 0; local < this->count; ++local) values[local] = ParameterEnumT::GetValue(local);
  }
  int32_t GetValueSpans(MValueSpan* spans, int32_t room) override {
    return ParameterMainBase::OneSpan(spans, room, &this->definition->asEnum.index, MValueSpan::RelaxedInt32);
  }
  MString GetValueText(int32_t) override { return parameter_law::EnumText(*this->definition); }
  MString GetValueTextFrom01(int32_t, double v) override {
    return parameter_law::EnumTextOf(*this->definition, parameter_law::EnumFromUnit(*this->definition, v));
  }
  double ParseValueText(int32_t, const MString& text) override {
    return parameter_law::ParseEnum(*this->definition, text);
  }
  bool IsInterpolated(int32_t) override { return false; }
  int32_t GetType(int32_t) override { return MPluginParameter::TypeEnum; }
  int32_t GetStepCount(int32_t) override {
    return this->definition->asEnum.count > 1 ? this->definition->asEnum.count - 1 : 0;
  }
  double GetDefaultValue(int32_t) override {
    return parameter_law::EnumToUnit(*this->definition, this->definition->asEnum.defaultIndex);
  }
};

template <class B>
class ParameterBoolT : public B {
 public:
  void SetValue(int32_t, double v, bool silent) override {
    if (!std::isfinite(v)) return;
    this->definition->asBool.state = static_cast<uint8_t>(v >= 0.5 ? 1 : 0);
    this->AfterWrite(silent);
  }
  double GetValue(int32_t) override { return this->definition->asBool.state.Load() != 0 ? 1.0 : 0.0; }
  void GetValues(double* values) override {
    for (int32_t local = 0; local < this->count; ++local) values[local] = ParameterBoolT::GetValue(local);
  }
  int32_t GetValueSpans(MValueSpan* spans, int32_t room) override {
    return ParameterMainBase::OneSpan(spans, room, &this->definition->asBool.state, MValueSpan::RelaxedUInt8);
  }
  MString GetValueText(int32_t) override { return this->definition->asBool.state.Load() != 0 ? "On" : "Off"; }
  MString GetValueTextFrom01(int32_t, double v) override { return v < 0.5 ? "Off" : "On"; }
  double ParseValueText(int32_t, const MString& text) override { return parameter_law::ParseSwitch(text); }
  bool IsInterpolated(int32_t) override { return false; }
  int32_t GetType(int32_t) override { return MPluginParameter::TypeBool; }
};

// A switched group: the value is the group's switch, which lives outside
// the record. Refreshing re-lays out the panel, so the group's controls
// appear or disappear. A group without a switch reads Off and ignores
// writes.
template <class B>
class ParameterGroupT : public B {
 public:
  void SetValue(int32_t, double v, bool silent) override {
    std::atomic<bool>* groupSwitch = this->definition->asGroup.groupSwitch;
    if (!std::isfinite(v) || groupSwitch == nullptr) return;
    groupSwitch->store(v >= 0.5);
    this->AfterWrite(silent);
  }
  double GetValue(int32_t) override {
    const std::atomic<bool>* groupSwitch = this->definition->asGroup.groupSwitch;
    return groupSwitch != nullptr && groupSwitch->load() ? 1.0 : 0.0;
  }
  void GetValues(double* values) override {
    for (int32_t local = 0; local < this->count; ++local) values[local] = ParameterGroupT::GetValue(local);
  }
  // Without a switch the value never changes.
  int32_t GetValueSpans(MValueSpan* spans, int32_t room) override {
    const std::atomic<bool>* groupSwitch = this->definition->asGroup.groupSwitch;
    return groupSwitch != nullptr ? ParameterMainBase::OneSpan(spans, room, groupSwitch, MValueSpan::AtomicBool) : 0;
  }
  MString GetValueText(int32_t local) override { return GetValue(local) >= 0.5 ? "On" : "Off"; }
  MString GetValueTextFrom01(int32_t, double v) override { return v < 0.5 ? "Off" : "On"; }
  double ParseValueText(int32_t, const MString& text) override { return parameter_law::ParseSwitch(text); }
  bool IsInterpolated(int32_t) override { return false; }
  int32_t GetType(int32_t) override { return MPluginParameter::TypeBool; }
  void NotifyValueChanged() override;
};

template <>
ParameterFloatT<ParameterBaseCustom>* ParameterFloatT<ParameterBaseCustom>::CreateFor(MCustomParameterRecord& object,
                                                                                      MEffectAdapterState& adapter);
template <>
void ParameterGroupT<ParameterBase>::NotifyValueChanged();

// Makes the wrapper of an adapter-owned record of type 1 to 4 (null for any
// other type), with the given prefix and order, registers it and stores it
// in the record's wrapper pointer. Handlers are the caller's to add.
ParameterMainBase* CreateCustomParameterWrapper(MAudioPlugin& adapter, MPluginParameter& record,
                                                const MString& blockPrefix, int32_t order);

extern template class ParameterFloatT<ParameterBase>;
extern template class ParameterIntT<ParameterBase>;
extern template class ParameterEnumT<ParameterBase>;
extern template class ParameterBoolT<ParameterBase>;
extern template class ParameterGroupT<ParameterBase>;
extern template class ParameterFloatT<ParameterBaseCustom>;
extern template class ParameterIntT<ParameterBaseCustom>;
extern template class ParameterEnumT<ParameterBaseCustom>;
extern template class ParameterBoolT<ParameterBaseCustom>;
