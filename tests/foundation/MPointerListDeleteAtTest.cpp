/*
 * Checks taking single elements out of a pointer list that holds malloc blocks: the gap closes,
 * capacity falls with the count, and a bad index throws and changes nothing. Block i holds the
 * number i, so the values read back show which elements are left and in what order.
 */
#include "foundation/ExpectMException.h"
#include "foundation/MList.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

MPointerList ListOf(int count) {
  MPointerList list;
  for (int i = 0; i < count; ++i) {
    int* block = static_cast<int*>(std::malloc(sizeof(int)));
    *block = i;
    list.Add(block);
  }
  return list;
}

int ValueAt(MPointerList& list, int index) { return *static_cast<int*>(list.GetAt(index)); }

TEST(MPointerListDeleteAt, RemovesClosesTheGapAndShrinks) {
  MPointerList three = ListOf(3);
  ASSERT_EQ(three.GetCapacity(), 4);
  three.DeleteAt(0);
  EXPECT_EQ(three.GetCount(), 2);
  // Three elements had room for 4; the two that are left get room for 2.
  EXPECT_EQ(three.GetCapacity(), 2);
  EXPECT_EQ(ValueAt(three, 0), 1);
  EXPECT_EQ(ValueAt(three, 1), 2);

  MPointerList five = ListOf(5);
  ASSERT_EQ(five.GetCapacity(), 8);
  five.DeleteAt(2);
  EXPECT_EQ(five.GetCount(), 4);
  EXPECT_EQ(five.GetCapacity(), 4);
  EXPECT_EQ(ValueAt(five, 2), 3);

  // keep: the caller takes the block over.
  void* kept = five.GetAt(3);
  five.DeleteAt(3, true);
  EXPECT_EQ(five.GetCount(), 3);
  std::free(kept);

  MPointerList one = ListOf(1);
  one.DeleteAt(0);
  EXPECT_EQ(one.GetCapacity(), 0);
  EXPECT_EQ(one.GetData(), nullptr);
  three.DeleteAll();
  five.DeleteAll();
}

TEST(MPointerListDeleteAt, NullElementsAndBadIndexes) {
  MPointerList list;
  list.Add(nullptr);
  list.Add(std::malloc(4));
  list.DeleteAt(0);
  EXPECT_EQ(list.GetCount(), 1);
  // One element is left, so -1 and 1 are the nearest indexes on either side of the valid 0.
  for (int bad : {-1, 1}) EXPECT_MEXCEPTION(list.DeleteAt(bad), "Index out of range.");
  EXPECT_EQ(list.GetCount(), 1);
  list.DeleteAll();
}

}  // namespace
