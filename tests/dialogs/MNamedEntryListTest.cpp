/*
 * Checks InsertEntryAt on the named entry list: where an entry lands, how the capacity grows, and
 * that names are shared while values are kept whole. Each clamping case starts from a fresh list
 * of three, and Values reduces the result to one vector to compare.
 */
#include "dialogs/MNamedEntryList.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

MNamedEntryList<int32_t> ThreeEntries() {
  MNamedEntryList<int32_t> list;
  list.Add({"a", 1});
  list.Add({"b", 2});
  list.Add({"c", 3});
  return list;
}

std::vector<int32_t> Values(const MNamedEntryList<int32_t>& list) {
  std::vector<int32_t> values;
  for (int32_t i = 0; i < list.GetCount(); ++i) values.push_back(list[i].value);
  return values;
}

TEST(MNamedEntryListTest, IndexIsClampedIntoTheList) {
  struct Case {
    int32_t index;
    int32_t position;
    std::vector<int32_t> values;
  };
  // Index -5 moves up to 0 and 10 moves down to 3, the position after the last of three entries.
  const Case cases[] = {
      {-5, 0, {9, 1, 2, 3}}, {0, 0, {9, 1, 2, 3}}, {1, 1, {1, 9, 2, 3}}, {3, 3, {1, 2, 3, 9}}, {10, 3, {1, 2, 3, 9}},
  };
  for (const Case& c : cases) {
    MNamedEntryList<int32_t> list = ThreeEntries();
    EXPECT_EQ(InsertEntryAt(list, c.index, MNamedEntry<int32_t>{"new", 9}), c.position) << c.index;
    EXPECT_EQ(Values(list), c.values) << c.index;
  }
}

TEST(MNamedEntryListTest, CapacityGrowsOneTwoFourFourEightAndNeverShrinks) {
  MNamedEntryList<int32_t> list;
  // The capacity doubles only when the list is full: the third entry takes it from 2 to 4, the
  // fourth still fits, the fifth takes it to 8.
  const int32_t expected[] = {1, 2, 4, 4, 8};
  for (int32_t i = 0; i < 5; ++i) {
    InsertEntryAt(list, 0, MNamedEntry<int32_t>{"x", i});
    EXPECT_EQ(list.GetCapacity(), expected[i]) << i;
  }
  InsertEntryAt(list, 2, MNamedEntry<int32_t>{"y", 7});
  EXPECT_EQ(list.GetCapacity(), 8);
}

TEST(MNamedEntryListTest, NameIsSharedAndValueArrivesWhole) {
  MNamedEntryList<uint64_t> list;
  // Uses all 64 bits; cut to 32 it would arrive as 0x89ABCDEF.
  const MNamedEntry<uint64_t> shared{MString(u"Codec name"), 0x8123456789ABCDEFull};
  const int32_t before = shared.name.GetRefCount();
  InsertEntryAt(list, 0, shared);
  EXPECT_EQ(shared.name.GetRefCount(), before + 1);
  EXPECT_EQ(list[0].name.GetWideText(), shared.name.GetWideText());
  EXPECT_EQ(list[0].value, 0x8123456789ABCDEFull);

  const MNamedEntry<uint64_t> fixed{"static", 1};
  // The list holds one entry, so index 5 is clamped to 1.
  InsertEntryAt(list, 5, fixed);
  EXPECT_TRUE(list[1].name.IsStatic());
  EXPECT_EQ(list[1].name.GetStaticText(), fixed.name.GetStaticText());
}

}  // namespace
