/*
 * Checks that a list of edge records gives up storage as it shrinks, refuses bad indexes and sorts
 * in place by y, then x. Each test builds its own list through Add, so the tests share no state.
 * The sort tests use x0 as a record's identity, since records with equal x and y could not be told
 * apart otherwise.
 */
#include "GraphicsTestSupport.h"
#include "graphics/MPolygonEdge.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

MPolygonEdgeList ListOf(int count) {
  MPolygonEdgeList list;
  for (int i = 0; i < count; ++i) list.Add({i, i, 0, 0, 0, 0, 1});
  return list;
}

TEST(MPolygonEdgeList, RemoveAtShrinksByTheCapacityRule) {
  MPolygonEdgeList five = ListOf(5);
  ASSERT_EQ(five.GetCapacity(), 8);
  // Four records left in a capacity of 8 bring it down to 4. Those behind index 1 move up one
  // place, so the record with x = 4 ends at index 3.
  five.RemoveAt(1);
  EXPECT_EQ(five.GetCount(), 4);
  EXPECT_EQ(five.GetCapacity(), 4);
  EXPECT_EQ(five[1].x, 2);
  EXPECT_EQ(five[3].x, 4);

  MPolygonEdgeList three = ListOf(3);
  three.RemoveAt(2);
  EXPECT_EQ(three.GetCount(), 2);
  EXPECT_EQ(three.GetCapacity(), 2);

  // With two records left, 2 is the first index past the end. A refused call must leave the count
  // alone.
  for (int bad : {-1, 2}) {
    EXPECT_MEXCEPTION_CODE(three.RemoveAt(bad), "Index out of range.", 0);
    EXPECT_EQ(three.GetCount(), 2);
  }
  three.RemoveAt(0);
  three.RemoveAt(0);
  EXPECT_EQ(three.GetCapacity(), 0);
  EXPECT_EQ(three.GetData(), nullptr);
}

TEST(MPolygonEdgeList, SortOrdersByRowThenColumn) {
  std::mt19937 random(7);
  for (int count : {0, 1, 2, 7, 8, 9, 31, 100}) {
    MPolygonEdgeList list;
    for (int i = 0; i < count; ++i) {
      // Five columns by four rows give only 20 positions, so counts 31 and 100 must contain equal
      // keys.
      list.Add({static_cast<int32_t>(random() % 5), static_cast<int32_t>(random() % 4), i, 0, 0, 0, 1});
    }
    std::vector<int> before;
    for (const MPolygonEdge& e : list) before.push_back(e.x0);
    // The last index is inclusive and would be -1 for an empty list.
    if (count > 0) list.Sort(0, count - 1);
    std::vector<int> after;
    for (int i = 0; i < count; ++i) {
      after.push_back(list[i].x0);
      if (i > 0) {
        EXPECT_TRUE(list[i - 1].y < list[i].y || (list[i - 1].y == list[i].y && list[i - 1].x <= list[i].x));
      }
    }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "records lost or doubled, count " << count;
  }
}

TEST(MPolygonEdgeList, SmallRangesMoveTheFirstGreatestToTheEnd) {
  // Two equal records: the first found greatest is swapped to the end.
  MPolygonEdgeList list;
  list.Add({0, 0, 1, 0, 0, 0, -1});
  list.Add({0, 0, 2, 0, 0, 0, 1});
  list.Sort(0, 1);
  EXPECT_EQ(list[0].x0, 2);
  EXPECT_EQ(list[1].x0, 1);
}

}  // namespace
