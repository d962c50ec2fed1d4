#pragma once
// The callback a container or vector editor calls when an item is picked:
// a function with its context, called with code 4 and an argument table
// whose argument 0 is the item's index.
//
// Threads: the caller's.

#include <cstdint>

class MTaggedValue;

struct MIndexCallback {
  static constexpr int32_t kIndexPicked = 4;
  // The table has four entries; the callee may leave owned objects (kind 2)
  // in it, which are deleted after the call.
  using Function = void (*)(void* context, int32_t code, MTaggedValue* arguments);

  Function function = nullptr;
  void* context = nullptr;
};

// Nothing without a function.
void InvokeIndexCallback(const MIndexCallback& callback, int64_t index);
