#pragma once
// A value object over a plain field of a multiparameter or of one of its
// targets (mode, bank count, range mode, a bank value) that the audio
// thread reads under the multiparameters' lock while the editor changes it.
//
// The value V works on a plain copy of the field: every operation first
// takes the field into the copy and, when it changed the copy, stores the
// copy back under the multiparameters' lock. A host's load writes these
// fields on its thread under that lock too, so the field is read under it
// as well. The field may be of another type than V's variable (a mode word
// under a list index). Without a field the value works on its copy alone.
//
// Threads: GUI thread (the controls' window lock held), like every value.

#include "editors/records/MRecordValue.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "foundation/threads/MLock.h"
#include "plugin/MLockOrder.h"
#include "values/MValue.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace multiparameter_field_detail {

template <class F, class T>
struct Copy {
  using ValueType = T;
  explicit Copy(F* source) noexcept : field(source), value(source ? T(*source) : T{}), taken(value) {}

  // The field now: a resolver finds it anew each time (its owner may have
  // been replaced meanwhile).
  F* Field() const noexcept { return resolve != nullptr ? resolve(context) : field; }
  void Take() const {
    if (!Same(value, taken)) return;
    if (F* f = Field()) {
      MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
      taken = value = T(*f);
    }
  }
  void Give() const {
    if (!Same(value, taken)) {
      if (F* f = Field()) {
        MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
        *f = F(value);
      }
      taken = value;
    }
  }

  F* (*resolve)(const void* context) = nullptr;
  const void* context = nullptr;
  static bool Same(const T& a, const T& b) noexcept { return std::memcmp(&a, &b, sizeof(T)) == 0; }

  F* field;
  mutable T value;
  mutable T taken;
};

}  // namespace multiparameter_field_detail

template <class V, class F, class T = F>
class MMultiParameterFieldValue : public MCopiedFieldValue<V, multiparameter_field_detail::Copy<F, T>> {
  using Field = MCopiedFieldValue<V, multiparameter_field_detail::Copy<F, T>>;
  using typename Field::Copy;

 public:
  // V over the copy; V's construction may clamp the copy, which the field
  // does not follow: a value shown is never written back unasked.
  template <class... A>
  explicit MMultiParameterFieldValue(F* field, A&&... arguments) : Field(field, std::forward<A>(arguments)...) {
    Copy::taken = Copy::value;
  }

  // Points the value at another field (null: none).
  void Rebind(F* field) noexcept {
    if (field == Copy::field) return;
    Copy::field = field;
    Copy::taken = Copy::value = field ? T(*field) : T{};
  }
  // The field found through `resolve` (with `context`) at every operation
  // instead of a fixed one.
  void Resolve(F* (*resolve)(const void* context), const void* context) noexcept {
    Copy::resolve = resolve;
    Copy::context = context;
    F* field = Copy::Field();
    Copy::taken = Copy::value = field ? T(*field) : T{};
  }
  F* GetField() const noexcept { return Copy::Field(); }
};
