#include "foundation/MHashTable.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>

namespace {

struct Tracked : MObject {
  explicit Tracked(int* deaths) : deaths_(deaths) {}
  ~Tracked() override { ++*deaths_; }
  int* deaths_;
};

TEST(MHashTable, StringKeysIgnoreCaseAndKeepBucketsSorted) {
  MHashTable<MString, int64_t, 8> table;
  const char* keys[] = {"Alpha", "beta",  "Gamma",  "delta", "Epsilon", "zeta", "Eta",     "theta",
                        "Iota",  "kappa", "Lambda", "mu",    "Nu",      "xi",   "Omicron", "pi"};
  int64_t value = 0;
  for (const char* key : keys) table.Insert(MString(key), value++);
  EXPECT_EQ(table.GetCount(), 16);

  for (int64_t i = 0; i < 16; ++i) {
    MString upper = MString(keys[i]).ToUpperCopy();
    const int64_t* found = table.Find(upper);
    ASSERT_NE(found, nullptr) << keys[i];
    EXPECT_EQ(*found, i);
  }
  EXPECT_EQ(table.Find(MString("omega")), nullptr);

  int32_t total = 0;
  for (int32_t b = 0; b < 8; ++b) {
    const auto& bucket = table.GetBucket(b);
    total += bucket.GetCount();
    for (int32_t i = 0; i < bucket.GetCount(); ++i) {
      EXPECT_EQ(bucket[i].key.HashNoCase() & 7, b);
      if (i > 0) {
        EXPECT_LT(MString::CompareRange(bucket[i - 1].key, 0, bucket[i].key, 0, MString::kWholeLength), 0);
      }
    }
  }
  EXPECT_EQ(total, 16);
}

TEST(MHashTable, IntegerKeysUseTheLowBits) {
  MHashTable<int32_t, MString, 32> table;
  table.Insert(77, "seventy-seven");  // 77 & 31 = 13
  table.Insert(13, "thirteen");
  table.Insert(-1, "minus one");  // bucket 31
  EXPECT_EQ(table.GetBucket(13).GetCount(), 2);
  EXPECT_EQ(table.GetBucket(13)[0].key, 13);
  EXPECT_EQ(table.GetBucket(31).GetCount(), 1);
  EXPECT_EQ(*table.Find(77), MString("seventy-seven"));
  EXPECT_EQ(*table.Find(-1), MString("minus one"));
  EXPECT_EQ(table.Find(45), nullptr);  // same bucket as 13 and 77, not there
}

TEST(MHashTable, ClearEmptiesAndResetsTheOwner) {
  int deaths = 0;
  MHashTable<MString, MString, 256> table;
  table.Insert("key", "value");
  table.GetOwner().SetOwned(new Tracked(&deaths));
  table.Clear();
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_EQ(table.Find("key"), nullptr);
  EXPECT_EQ(deaths, 1);
  EXPECT_TRUE(table.GetOwner().IsEmpty());
}

TEST(MHashTable, DestroyingAStringMapFreesEveryBucketAndTheOwnedObject) {
  int deaths = 0;
  MHashTable<MString, MString, 32> map;
  for (const char* key : {"a", "b", "A#B", "Global", "LFO 1#Shape"}) map.Insert(MString::CreateCopy(key), "text");
  map.GetOwner().SetOwned(new Tracked(&deaths));
  DestroyStringMapHash(map);
  EXPECT_EQ(map.GetCount(), 0);
  for (int32_t b = 0; b < 32; ++b) {
    EXPECT_EQ(map.GetBucket(b).GetCount(), 0) << b;
    EXPECT_EQ(map.GetBucket(b).GetCapacity(), 0) << b;
    EXPECT_EQ(map.GetBucket(b).GetData(), nullptr) << b;
  }
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(map.GetOwner().GetKind(), MTaggedValue::KindEmpty);
  // A map that never held anything goes the same way.
  MHashTable<MString, MString, 32> empty;
  DestroyStringMapHash(empty);
  EXPECT_EQ(empty.GetCount(), 0);
}

}  // namespace
