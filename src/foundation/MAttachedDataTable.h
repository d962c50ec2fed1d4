#pragma once
// Per-object table of S entries mapping four-character keys to tagged
// values. Controls carry one of 16 entries, other carriers one of 8.
//
// A key's home entry is the XOR of its four bytes modulo S; probing goes on
// at (i + 1) mod S. Callers look a key up first and set it only when it is
// missing, so a key is in a table at most once.

#include "foundation/MTaggedValue.h"

#include <cstdint>
#include <utility>

// Packs a four-character code with its characters in memory order.
constexpr uint32_t MakeAttachedDataKey(const char (&code)[5]) noexcept {
  return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

template <int32_t S>
class MAttachedDataTable {
  static_assert(S > 0);

 public:
  static constexpr uint32_t kFreeKey = 0xFFFFFFFFu;
  static constexpr int32_t kSize = S;

  static constexpr int32_t HomeOf(uint32_t key) noexcept {
    uint32_t x = (key ^ (key >> 8) ^ (key >> 16) ^ (key >> 24)) & 0xFFu;
    return static_cast<int32_t>(x % static_cast<uint32_t>(S));
  }

  MAttachedDataTable() noexcept = default;
  MAttachedDataTable(const MAttachedDataTable&) = delete;
  MAttachedDataTable& operator=(const MAttachedDataTable&) = delete;
  // Frees every entry; owned objects (kind 2) are deleted.
  ~MAttachedDataTable() {
    for (Entry& entry : entries_) {
      if (entry.key != kFreeKey) {
        entry.key = kFreeKey;
        entry.value.Reset();
      }
    }
  }

  // The entry holding `key`, or -1. Visits at most S entries.
  int32_t Find(uint32_t key) const noexcept {
    int32_t home = HomeOf(key);
    int32_t i = home;
    do {
      if (entries_[i].key == key) return i;
      i = (i + 1) % S;
    } while (i != home);
    return -1;
  }

  // The value of `key`, or null.
  MTaggedValue* Get(uint32_t key) noexcept {
    int32_t i = Find(key);
    return i < 0 ? nullptr : &entries_[i].value;
  }

  // Stores the value at the key's home entry when it is free, else at the
  // first free entry after it in probe order; returns the entry, or -1 (and
  // the value is reset) when the table is full.
  int32_t Set(uint32_t key, MTaggedValue value) noexcept {
    int32_t home = HomeOf(key);
    int32_t i = home;
    do {
      if (entries_[i].key == kFreeKey) {
        entries_[i].key = key;
        entries_[i].value = std::move(value);
        return i;
      }
      i = (i + 1) % S;
    } while (i != home);
    return -1;
  }

  // Frees the key's entry (deleting an owned object); false when absent.
  // Lookups probe every entry, so a freed one breaks no chain.
  bool Remove(uint32_t key) noexcept {
    const int32_t i = Find(key);
    if (i < 0) return false;
    entries_[i].value.Reset();
    entries_[i].key = kFreeKey;
    return true;
  }

  uint32_t GetKeyAt(int32_t index) const noexcept { return entries_[index].key; }
  MTaggedValue& GetValueAt(int32_t index) noexcept { return entries_[index].value; }

 private:
  struct Entry {
    uint32_t key = kFreeKey;
    MTaggedValue value;
  };
  Entry entries_[S];
};
