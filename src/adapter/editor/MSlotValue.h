#pragma once
// A value object over a field of a MIDI controller record that the audio
// thread reads while the settings window edits it, and that the window
// points at another record whenever its list's current row changes.
//
// As MRecordValue (editors/records/MRecordValue.h), the value V works on a
// plain copy of the field: every operation first takes the field into the
// copy and, when it changed the copy, stores the copy back whole, so
// neither side ever sees a torn word. The field may be of another integral
// type than V's variable (a record's mode word under a list index).
// Without a field the value works on its copy alone.
//
// Threads: GUI thread (the controls' window lock held), like every value.

#include "editors/records/MRecordValue.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "values/MValue.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace slot_value_detail {

template <class F, class T>
struct Copy {
  using ValueType = T;
  explicit Copy(MRelaxedAtomic<F>* source) noexcept
      : field(source), value(source ? T(source->Load()) : T{}), taken(value) {}

  void Take() const noexcept {
    if (field != nullptr && Same(value, taken)) taken = value = T(field->Load());
  }
  void Give() const noexcept {
    if (!Same(value, taken)) {
      if (field != nullptr) field->Store(F(value));
      taken = value;
    }
  }
  static bool Same(const T& a, const T& b) noexcept { return std::memcmp(&a, &b, sizeof(T)) == 0; }

  MRelaxedAtomic<F>* field;
  mutable T value;
  mutable T taken;
};

}  // namespace slot_value_detail

template <class V, class F, class T = F>
class MSlotValue : public MCopiedFieldValue<V, slot_value_detail::Copy<F, T>> {
  using Field = MCopiedFieldValue<V, slot_value_detail::Copy<F, T>>;
  using typename Field::Copy;

 public:
  // V over the copy; V's construction may clamp the copy, which the field
  // does not follow: a value shown is never written back unasked.
  template <class... A>
  explicit MSlotValue(MRelaxedAtomic<F>* field, A&&... arguments) : Field(field, std::forward<A>(arguments)...) {
    Copy::taken = Copy::value;
  }

  // Points the value at another field (null: none); true when it changed.
  bool Rebind(MRelaxedAtomic<F>* field) noexcept {
    if (field == Copy::field) return false;
    Copy::field = field;
    Copy::taken = Copy::value = field ? T(field->Load()) : T{};
    return true;
  }
  MRelaxedAtomic<F>* GetField() const noexcept { return Copy::field; }
};
