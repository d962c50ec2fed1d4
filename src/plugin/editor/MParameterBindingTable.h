#pragma once
// A parameter panel's table from parameter indexes to what shows them: B
// buckets (index & (B - 1)), each an array of (index, object) kept sorted by
// index, so a lookup is one bisection in one small bucket; and the count of
// all records.
//
// Threads: GUI thread, under the panel's window lock.

#include "foundation/MList.h"

#include <cstdint>

// Of `count` places sorted by key, the first whose key is not below `key`,
// or count; keyAt(i) reads the key of place i.
template <class KeyAt>
int32_t FindFirstKeyNotBelow(int32_t count, int32_t key, KeyAt keyAt) noexcept {
  int32_t low = 0, high = count;
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (keyAt(middle) < key)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

template <class T, int32_t B>
class MParameterBindingTable {
  static_assert(B > 0 && (B & (B - 1)) == 0, "a power of two of buckets");

 public:
  // Before the first record whose index is not smaller.
  void Insert(int32_t index, T* object) {
    InsertSortedByKey(buckets_[Bucket(index)], MIntKeyRecord{index, reinterpret_cast<intptr_t>(object)});
    ++count_;
  }
  // The first record of the index, or null.
  T* Find(int32_t index) const noexcept {
    const MSortedKeyArray& bucket = buckets_[Bucket(index)];
    const int32_t low = FindFirstKeyNotBelow(bucket.GetCount(), index, [&](int32_t i) { return bucket[i].key; });
    if (low == bucket.GetCount() || bucket[low].key != index) return nullptr;
    return reinterpret_cast<T*>(static_cast<intptr_t>(bucket[low].value));
  }
  // Takes out the first record of the index; false when there is none.
  bool Remove(int32_t index) {
    MSortedKeyArray& bucket = buckets_[Bucket(index)];
    for (int32_t i = 0; i < bucket.GetCount(); ++i) {
      if (bucket[i].key != index) continue;
      bucket.RemoveAt(i);
      --count_;
      return true;
    }
    return false;
  }
  // Frees every bucket's storage.
  void Clear() noexcept {
    for (MSortedKeyArray& bucket : buckets_) bucket.Clear();
    count_ = 0;
  }

  int32_t GetCount() const noexcept { return count_; }

 private:
  static int32_t Bucket(int32_t index) noexcept { return index & (B - 1); }

  MSortedKeyArray buckets_[B];
  int32_t count_ = 0;
};
