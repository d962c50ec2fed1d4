#pragma once
// The argument block of the plug-in command protocol: four tagged entries
// (empty, a plain value or borrowed pointer, or an object the block owns).
// Integers travel in the value; a double travels as a pointer to it. A
// sender fills a block on its stack, sends it and lets it go: destroying the
// block deletes its owned objects, entry 3 first, and empties every entry.
//
// Also the two function types through which the sides reach each other and
// the conversions between pointers and 64-bit results.

#include "foundation/MObject.h"
#include "foundation/MTaggedValue.h"

#include <cstdint>

class MPluginCallArgs;

// The entry function of a plug-in: (plug-in object or null, command, block).
using MPluginEntry = int64_t (*)(void* plugin, int32_t command, MPluginCallArgs& args);
// The host's callback: (host object, command, block).
using MPluginHostCallback = int64_t (*)(void* host, int32_t command, MPluginCallArgs& args);

inline int64_t PointerToResult(const void* pointer) noexcept {
  return static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer));
}
template <class T>
T* ResultToPointer(int64_t result) noexcept {
  return reinterpret_cast<T*>(static_cast<intptr_t>(result));
}

class MPluginCallArgs {
 public:
  static constexpr int kCount = 4;

  MPluginCallArgs() noexcept = default;
  MPluginCallArgs(const MPluginCallArgs&) = delete;
  MPluginCallArgs& operator=(const MPluginCallArgs&) = delete;
  ~MPluginCallArgs() { Reset(); }

  // Deletes owned objects (entry 3 first) and empties every entry.
  void Reset() noexcept {
    for (int i = kCount - 1; i >= 0; --i) entries_[i].Reset();
  }

  // Setters replace the entry (deleting an object it owned). An index
  // outside 0..3 is ignored by the setters and reads as empty.
  void SetValue(int index, int64_t value) noexcept {
    if (Valid(index)) entries_[index].SetValue(value);
  }
  void SetPointer(int index, const void* pointer) noexcept {
    if (Valid(index)) entries_[index].SetBorrowed(const_cast<void*>(pointer));
  }
  template <class F>
  void SetFunction(int index, F* function) noexcept {
    if (Valid(index)) entries_[index].SetValue(reinterpret_cast<intptr_t>(function));
  }
  void SetOwned(int index, MObject* object) noexcept {
    if (Valid(index)) entries_[index].SetOwned(object);
  }

  MTaggedValue::Kind GetKind(int index) const noexcept {
    return Valid(index) ? entries_[index].GetKind() : MTaggedValue::KindEmpty;
  }
  int64_t GetValue(int index) const noexcept { return Valid(index) ? entries_[index].GetValue() : 0; }
  int32_t GetInt32(int index) const noexcept { return static_cast<int32_t>(GetValue(index)); }
  void* GetPointer(int index) const noexcept { return Valid(index) ? entries_[index].GetPointer() : nullptr; }
  template <class T>
  T* GetPointerAs(int index) const noexcept {
    return static_cast<T*>(GetPointer(index));
  }
  template <class F>
  F* GetFunction(int index) const noexcept {
    return reinterpret_cast<F*>(static_cast<intptr_t>(GetValue(index)));
  }

 private:
  static bool Valid(int index) noexcept { return index >= 0 && index < kCount; }

  MTaggedValue entries_[kCount];
};
