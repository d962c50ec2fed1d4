#pragma once
// Name-value entries kept in a list by value, and the positional insert the
// sorted name tables (text codecs by name, parameter names) build on.

#include "foundation/MList.h"
#include "foundation/MString.h"

#include <cstdint>

template <typename T>
struct MNamedEntry {
  MString name;
  T value{};
};

template <typename T>
using MNamedEntryList = MList<MNamedEntry<T>, 2>;

// Puts a copy of the entry at the index limited to 0..count (a negative index
// inserts at the front, one past the end appends) and returns where it went.
// The copy shares the name's text; the list grows by the list rule.
template <typename T>
int32_t InsertEntryAt(MNamedEntryList<T>& list, int32_t index, const MNamedEntry<T>& entry) {
  const int32_t count = list.GetCount();
  const int32_t position = index < 0 ? 0 : (index > count ? count : index);
  list.InsertAt(position, entry);
  return position;
}
