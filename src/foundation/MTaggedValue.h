#pragma once
// Holders of optionally owned objects.
//
// MTaggedValue: a kind and a 64-bit value. Empty, a plain value or borrowed
// pointer, or an MObject the holder owns and deletes (through its virtual
// destructor) when it is reset or destroyed.
//
// MOwnedPointer: an object pointer with an owned flag; a new holder is null
// and owning.

#include "foundation/MObject.h"

#include <cstdint>
#include <utility>

class MTaggedValue {
 public:
  enum Kind : int32_t {
    KindEmpty = 0,
    KindValue = 1,  // a plain value or a borrowed pointer
    KindOwned = 2,  // an MObject the holder deletes
  };

  MTaggedValue() noexcept = default;
  MTaggedValue(const MTaggedValue&) = delete;
  MTaggedValue& operator=(const MTaggedValue&) = delete;
  MTaggedValue(MTaggedValue&& other) noexcept
      : kind_(std::exchange(other.kind_, KindEmpty)), value_(std::exchange(other.value_, 0)) {}
  MTaggedValue& operator=(MTaggedValue&& other) noexcept {
    if (this != &other) {
      Reset();
      kind_ = std::exchange(other.kind_, KindEmpty);
      value_ = std::exchange(other.value_, 0);
    }
    return *this;
  }
  ~MTaggedValue() { Reset(); }

  static MTaggedValue FromValue(int64_t value) noexcept { return MTaggedValue(KindValue, value); }
  static MTaggedValue FromBorrowed(void* pointer) noexcept {
    return MTaggedValue(KindValue, static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer)));
  }
  static MTaggedValue FromOwned(MObject* object) noexcept {
    return MTaggedValue(KindOwned, static_cast<int64_t>(reinterpret_cast<intptr_t>(object)));
  }

  // Each setter resets first (deleting an owned object).
  void SetValue(int64_t value) noexcept { *this = FromValue(value); }
  void SetBorrowed(void* pointer) noexcept { *this = FromBorrowed(pointer); }
  void SetOwned(MObject* object) noexcept { *this = FromOwned(object); }

  Kind GetKind() const noexcept { return kind_; }
  bool IsEmpty() const noexcept { return kind_ == KindEmpty; }
  int64_t GetValue() const noexcept { return value_; }
  void* GetPointer() const noexcept { return reinterpret_cast<void*>(static_cast<intptr_t>(value_)); }
  // The owned object (kind 2), else null.
  MObject* GetObject() const noexcept { return kind_ == KindOwned ? static_cast<MObject*>(GetPointer()) : nullptr; }

  // Deletes an owned, non-null object; the kind becomes empty in every case.
  void Reset() noexcept {
    if (kind_ == KindOwned) delete static_cast<MObject*>(GetPointer());
    kind_ = KindEmpty;
    value_ = 0;
  }

 private:
  MTaggedValue(Kind kind, int64_t value) noexcept : kind_(kind), value_(value) {}

  Kind kind_ = KindEmpty;
  int64_t value_ = 0;
};

template <class T>
class MOwnedPointerT {
 public:
  MOwnedPointerT() noexcept = default;
  MOwnedPointerT(T* object, bool owned) noexcept : object_(object), owned_(owned) {}
  MOwnedPointerT(const MOwnedPointerT&) = delete;
  MOwnedPointerT& operator=(const MOwnedPointerT&) = delete;
  MOwnedPointerT(MOwnedPointerT&& other) noexcept
      : object_(std::exchange(other.object_, nullptr)), owned_(std::exchange(other.owned_, true)) {}
  MOwnedPointerT& operator=(MOwnedPointerT&& other) noexcept {
    if (this != &other) {
      Reset();
      object_ = std::exchange(other.object_, nullptr);
      owned_ = std::exchange(other.owned_, true);
    }
    return *this;
  }
  ~MOwnedPointerT() { Reset(); }

  T* Get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  bool IsOwned() const noexcept { return owned_; }

  // Resets, then holds `object`, owning it when `owned` is set.
  void Set(T* object, bool owned) noexcept {
    if (object != object_) Reset();
    object_ = object;
    owned_ = owned;
  }

  // An owning holder deletes its object and becomes null; a holder that does
  // not own its object keeps the pointer.
  void Reset() noexcept {
    if (owned_ && object_ != nullptr) {
      delete object_;
      object_ = nullptr;
    }
  }

 private:
  T* object_ = nullptr;
  bool owned_ = true;
};

using MOwnedPointer = MOwnedPointerT<MObject>;
