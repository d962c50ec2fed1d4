#pragma once
// The value objects of the generated parameter controls, bound to the value
// field of a parameter record.
//
// The record keeps its values as lock-free words that the audio thread reads
// while the editor changes them, so a value object cannot hand its control
// the field's address. MRecordValue<V, T> is a V (a number or list value)
// whose variable is a plain copy of the field: every operation first takes
// the field's current value into the copy and, when it changed the copy,
// stores it back whole. The control thus reads and writes the record as if
// bound to it, and neither side ever sees a torn value.
//
// MBoundContentValue<V> gives V the content text callback of the generated
// controls: the content a control shows asks the value for its text each
// time it is read, so a repaint shows the record's value of the moment.
//
// Threads: GUI thread (the controls' window lock held), like every value.

#include "foundation/threads/MRelaxedAtomic.h"
#include "plugin/MPluginParameter.h"
#include "values/MValue.h"
#include "values/MValueList.h"
#include "values/MValueNumber.h"
#include "values/MValueScale.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// The content text callback: a content's text is the text that its user
// object, a value, reports now (a copy).
MString BoundObjectText(const MContentRef& content);

template <class V>
class MBoundContentValue : public V {
 public:
  using V::V;

  // The value's text now, with BoundObjectText as the content's provider.
  MContentRef CreateContent() override {
    MContentRef content = V::CreateContent();
    MContentData& data = content.GetWritableData();
    data.textProvider = &BoundObjectText;
    data.SetUserObject(this, false);
    return content;
  }
};

namespace record_value_detail {

// The plain copy of the field, a base so that it exists before V binds it.
// An operation inside another (V's steps clamp, for one) keeps a change the
// outer one has not given back yet, and otherwise takes the field again,
// which a converter may have written meanwhile.
template <class T>
struct Copy {
  using ValueType = T;
  explicit Copy(MRelaxedAtomic<T>& source) noexcept : field(source), value(source.Load()), taken(value) {}

  void Take() const noexcept {
    if (Same(value, taken)) taken = value = field.Load();
  }
  // Stores only a change, so that a value another thread wrote meanwhile
  // stays unless this operation changed it.
  void Give() const noexcept {
    if (!Same(value, taken)) {
      field.Store(value);
      taken = value;
    }
  }
  // Bit for bit, so that a NaN counts as unchanged.
  static bool Same(const T& a, const T& b) noexcept { return std::memcmp(&a, &b, sizeof(T)) == 0; }

  MRelaxedAtomic<T>& field;
  mutable T value;
  mutable T taken;
};

}  // namespace record_value_detail

// A V over the plain copy that C keeps of an outside field: every operation
// of V runs between C's Take and Give. C has Take, Give and the copy
// `value` of type C::ValueType.
template <class V, class C>
class MCopiedFieldValue : protected C, public MBoundContentValue<V> {
 protected:
  using Copy = C;
  using Base = MBoundContentValue<V>;

  // C from its argument, then V over the copy.
  template <class CopyArgument, class... A>
  explicit MCopiedFieldValue(CopyArgument&& copyArgument, A&&... arguments)
      : C(std::forward<CopyArgument>(copyArgument)),
        Base(MValueLink<typename C::ValueType>(&this->C::value), std::forward<A>(arguments)...) {}

  // Runs an operation of V between taking the field and giving it back.
  template <class F>
  auto Around(F&& operation) const {
    Copy::Take();
    if constexpr (std::is_void_v<decltype(operation())>) {
      operation();
      Copy::Give();
    } else {
      auto result = operation();
      Copy::Give();
      return result;
    }
  }

 public:
  MString ToString() override {
    return Around([&] { return Base::ToString(); });
  }
  void FromString(const MString& text) override {
    Around([&] { Base::FromString(text); });
  }
  bool SetDefault() override {
    return Around([&] { return Base::SetDefault(); });
  }
  MString GetText() override {
    return Around([&] { return Base::GetText(); });
  }
  MString FormatValue() const override {
    return Around([&] { return Base::FormatValue(); });
  }
  MContentRef CreateContent() override {
    return Around([&] { return Base::CreateContent(); });
  }
  bool SetText(const MString& text) override {
    return Around([&] { return Base::SetText(text); });
  }
  bool ParseText(const MString& text) override {
    return Around([&] { return Base::ParseText(text); });
  }
  void Clamp() override {
    Around([&] { Base::Clamp(); });
  }
  bool StepAccelerated(int32_t steps, int32_t acceleration) override {
    return Around([&] { return Base::StepAccelerated(steps, acceleration); });
  }
  bool Step(int32_t steps) override {
    return Around([&] { return Base::Step(steps); });
  }
  double GetNormalized() const override {
    return Around([&] { return Base::GetNormalized(); });
  }
  bool SetNormalized(double position) override {
    return Around([&] { return Base::SetNormalized(position); });
  }
  bool SetStep(int32_t index) override {
    return Around([&] { return Base::SetStep(index); });
  }
};

template <class V, class T>
class MRecordValue : public MCopiedFieldValue<V, record_value_detail::Copy<T>> {
  using Field = MCopiedFieldValue<V, record_value_detail::Copy<T>>;
  using typename Field::Base;
  using typename Field::Copy;

 public:
  // V's construction over the copy (which may clamp it: the field follows).
  template <class... A>
  explicit MRecordValue(MRelaxedAtomic<T>& field, A&&... arguments) : Field(field, std::forward<A>(arguments)...) {
    Copy::taken = field.Load();
    Copy::Give();
  }

  bool Save(MXMLItem& item) override {
    return this->Around([&] { return Base::Save(item); });
  }
  void Load(MXMLItem& item) override {
    this->Around([&] { Base::Load(item); });
  }
  void LoadProperties(MXMLItem& item) override {
    this->Around([&] { Base::LoadProperties(item); });
  }
};

// The value objects of the record types: a float's number, an integer's
// number, an enumeration's index into its names.
using MRecordFloatValue = MRecordValue<MValueNumber<double, double, 0, 0>, double>;
using MRecordIntegerValue = MRecordValue<MValueNumber<int, int, 1, 0>, int>;
using MRecordEnumValue = MRecordValue<MValueList<const char*, const char* const*, int>, int>;

// The scale wrappers of a float (square law and fourth power), showing the
// wrapped number through the same content text callback.
using MBoundValueScaleSqr = MBoundContentValue<MValueScaleSqr>;
using MBoundValueScalePower4 = MBoundContentValue<MValueScalePower<4>>;

extern template class MRecordValue<MValueNumber<double, double, 0, 0>, double>;
extern template class MRecordValue<MValueNumber<int, int, 1, 0>, int>;
extern template class MRecordValue<MValueList<const char*, const char* const*, int>, int>;
extern template class MBoundContentValue<MValueScaleSqr>;
extern template class MBoundContentValue<MValueScalePower<4>>;

// The value takes its display text from the record's converter (asked with
// an empty input) and reads typed text through it; the record becomes the
// value's context (borrowed; an object the value owned there is deleted).
void BindRecordConverter(MValue& value, MPluginParameter& record);
