#pragma once
// Small hash tables of 8, 32 or 256 buckets whose buckets are lists kept
// sorted by key. String keys go to bucket HashNoCase(key) & (N - 1) and
// sort by the no-case comparison; 32-bit integer keys go to bucket
// key & (N - 1) and sort by value. A lookup is one hash and a bisection.
//
// Not synchronised.

#include "foundation/MList.h"
#include "foundation/MString.h"
#include "foundation/MTaggedValue.h"
#include "foundation/Sorting.h"

#include <cstdint>
#include <utility>

template <class Key>
struct MHashKeyTraits;

template <>
struct MHashKeyTraits<MString> {
  static uint32_t Hash(const MString& key) noexcept { return static_cast<uint32_t>(key.HashNoCase()); }
  static int32_t Compare(const MString& a, const MString& b) noexcept { return CompareNames(a, b); }
};

template <>
struct MHashKeyTraits<int32_t> {
  static uint32_t Hash(int32_t key) noexcept { return static_cast<uint32_t>(key); }
  static int32_t Compare(int32_t a, int32_t b) noexcept { return a < b ? -1 : (a > b ? 1 : 0); }
};

template <class Key, class Value, int32_t BucketCount, class Traits = MHashKeyTraits<Key>>
class MHashTable {
  static_assert(BucketCount > 0 && (BucketCount & (BucketCount - 1)) == 0, "bucket count is a power of two");

 public:
  struct Entry {
    Key key;
    Value value;
  };
  using Bucket = MList<Entry, 2>;

  static int32_t BucketOf(const Key& key) noexcept {
    return static_cast<int32_t>(Traits::Hash(key) & static_cast<uint32_t>(BucketCount - 1));
  }

  MHashTable() noexcept = default;
  MHashTable(const MHashTable&) = delete;
  MHashTable& operator=(const MHashTable&) = delete;
  ~MHashTable() { Clear(); }

  // Puts the entry at its sorted place in its bucket (after entries with an
  // equal key) and returns the stored value.
  Value& Insert(Key key, Value value) {
    Bucket& bucket = buckets_[BucketOf(key)];
    int32_t index = 0;
    while (index < bucket.GetCount() && Traits::Compare(bucket.GetAt(index).key, key) <= 0) ++index;
    bucket.InsertAt(index, Entry{std::move(key), std::move(value)});
    ++count_;
    return bucket.GetAt(index).value;
  }

  // The value stored under `key`, or null.
  Value* Find(const Key& key) noexcept {
    Bucket& bucket = buckets_[BucketOf(key)];
    int32_t index = BisectSearch(bucket, 0, bucket.GetCount() - 1, key,
                                 [](const Entry& entry, const Key& k) { return Traits::Compare(entry.key, k); });
    return index < 0 ? nullptr : &bucket.GetAt(index).value;
  }
  const Value* Find(const Key& key) const noexcept { return const_cast<MHashTable*>(this)->Find(key); }

  int32_t GetCount() const noexcept { return count_; }
  const Bucket& GetBucket(int32_t index) const noexcept { return buckets_[index]; }
  MTaggedValue& GetOwner() noexcept { return owner_; }

  // Releases every entry, sets the count to 0 and resets the owner slot.
  void Clear() noexcept {
    for (Bucket& bucket : buckets_) bucket.Clear();
    count_ = 0;
    owner_.Reset();
  }

 private:
  Bucket buckets_[BucketCount];
  int32_t count_ = 0;
  MTaggedValue owner_;
};

// The teardown of the 32-bucket string maps: the total count becomes 0,
// every entry's texts are released and every bucket's array freed, and an
// owned object goes with the map. The map stays usable, empty.
template <class Value>
void DestroyStringMapHash(MHashTable<MString, Value, 32>& map) noexcept {
  map.Clear();
}
