#pragma once
// A pointer handed through code that knows its class only by a forward
// declaration, and so cannot turn it into an MObject*: the audio side hands
// on a control it holds that way, and the editor half takes it back as the
// same class. Taken back as any other class it is null, so that a wrong
// object handed in is never used as a control.
//
// Threads: a plain value; any thread.

#include <cstddef>

class MOpaquePointer {
 public:
  MOpaquePointer() noexcept = default;
  MOpaquePointer(std::nullptr_t) noexcept {}
  template <class T>
  MOpaquePointer(T* pointer) noexcept : pointer_(pointer), type_(pointer != nullptr ? &kType<T> : nullptr) {}

  // The pointer when it was handed as a T*, else null.
  template <class T>
  T* Get() const noexcept {
    return type_ == &kType<T> ? static_cast<T*>(pointer_) : nullptr;
  }
  bool IsNull() const noexcept { return pointer_ == nullptr; }

 private:
  // Distinct objects, so one address for each class.
  template <class T>
  static constexpr char kType = 0;

  void* pointer_ = nullptr;
  const void* type_ = nullptr;
};
