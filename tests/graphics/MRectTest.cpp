/*
 * Pins down the arithmetic of a rectangle whose right and bottom edges belong to it: the width is
 * right - left + 1, and a right below left or a bottom below top means empty. The tests use
 * literal values and share nothing, so their order does not matter.
 */
#include "graphics/MRect.h"

#include <climits>
#include <gtest/gtest.h>

TEST(MRectTest, DefaultIsTheEmptyRectangle) {
  constexpr MRect r;
  EXPECT_EQ(r, (MRect{0, 0, -1, -1}));
  EXPECT_EQ(r, MRect::Empty());
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(r.Width(), 0);
  EXPECT_EQ(r.Height(), 0);
}

TEST(MRectTest, RightAndBottomAreInclusive) {
  constexpr MRect r{10, 10, 19, 19};
  EXPECT_FALSE(r.IsEmpty());
  EXPECT_EQ(r.Width(), 10);
  EXPECT_EQ(r.Height(), 10);
  EXPECT_TRUE(r.Contains(19, 19));
  EXPECT_FALSE(r.Contains(20, 10));
  EXPECT_FALSE(r.Contains(10, 9));
  EXPECT_TRUE((MRect{5, 5, 5, 5}).Contains(5, 5));
  EXPECT_TRUE((MRect{5, 5, 4, 9}).IsEmpty());
  EXPECT_TRUE((MRect{5, 5, 9, 4}).IsEmpty());
}

TEST(MRectTest, SizesDoNotOverflow) {
  constexpr MRect r{INT32_MIN, 0, INT32_MAX, 0};
  // INT32_MAX - INT32_MIN + 1 is 4294967296, which needs more than 32 bits.
  EXPECT_EQ(r.Width(), int64_t{1} << 32);
}

TEST(MRectTest, IntersectionMayBeEmpty) {
  EXPECT_EQ(MRect::Intersect({-10, -10, 1000, 1000}, {0, 0, 99, 49}), (MRect{0, 0, 99, 49}));
  const MRect apart = MRect::Intersect({0, 0, 9, 9}, {20, 0, 29, 9});
  // The greater left and top meet the smaller right and bottom: left 20 exceeds right 9, which is
  // how "no overlap" is expressed.
  EXPECT_EQ(apart, (MRect{20, 0, 9, 9}));
  EXPECT_TRUE(apart.IsEmpty());
  EXPECT_EQ((MRect{1, 2, 3, 4}).Offset(-1, 10), (MRect{0, 12, 2, 14}));
}

TEST(MRectTest, FloatingFormHoldsTheSameValues) {
  EXPECT_EQ(MRectF::FromRect({-3, 4, 99, 49}), (MRectF{-3.0, 4.0, 99.0, 49.0}));
}
