/*
 * Checks lines, open and closed point lists and polygon fills as drawn onto a real bitmap. The pen
 * positions belong to the bitmap, not to the drawer, so the tests read them from the target after
 * each call. The first fixture uses the software kernels and the second the native path, and the
 * two treat the pen and the closing side of a PolyLine differently.
 */
#include "GraphicsTestSupport.h"
#include "graphics/MDrawerToMBitmap.h"

#include <gtest/gtest.h>
#include <initializer_list>

namespace {

using P = MVector2DT<int32_t>;
using PF = MVector2DT<double>;

const MColor kBlank = Bgra(0, 0, 0, 0);
const MColor kInk = Bgra(40, 80, 120, 255);

MPointList Points(std::initializer_list<P> points) {
  MPointList list;
  for (P p : points) list.Add(p);
  return list;
}

// Counts the pixels that differ from the blank fill, so the target must be filled with kBlank
// beforehand.
int Touched(MBitmap& bitmap) {
  int n = 0;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) n += At(bitmap, x, y) != kBlank;
  }
  return n;
}

class LineFrontsTest : public ::testing::Test {
 protected:
  LineFrontsTest() { Fill(target, kBlank); }
  MBitmap target{{16, 12}, false};
  MDrawerToMBitmap drawer{&target};
};

TEST_F(LineFrontsTest, LineToThePenOrWithoutOperationDrawsNothing) {
  drawer.MoveTo({5, 5});
  drawer.LineTo({5, 5}, kInk, MColorOp::Copy);
  EXPECT_EQ(Touched(target), 0);
  // Neither value draws, and the pen stays at (5, 5) too, so a later line still starts from there.
  for (MColorOp op : {MColorOp::None, static_cast<MColorOp>(17)}) {
    drawer.LineTo({9, 7}, kInk, op);
    drawer.LineToF({9.5, 7.5}, kInk, op);
  }
  EXPECT_EQ(Touched(target), 0);
  EXPECT_EQ(target.CurrentPosition(), (P{5, 5}));

  drawer.LineTo({9, 5}, kInk, MColorOp::Copy);
  EXPECT_EQ(target.CurrentPosition(), (P{9, 5}));
  // Both end points are drawn: columns 5 to 9 make 5 pixels.
  EXPECT_EQ(Touched(target), 5);
}

TEST_F(LineFrontsTest, TheTwoPensAreIndependentAndSharedByDrawersOfOneBitmap) {
  MDrawerToMBitmap second(&target);
  drawer.MoveTo({1, 1});
  second.MoveToF({2.5, 3.5});
  EXPECT_EQ(target.CurrentPosition(), (P{1, 1}));
  EXPECT_EQ(target.CurrentPositionF(), (PF{2.5, 3.5}));
  // Starts at (1, 1), where the other drawer has put the shared integer pen; the floating-point
  // pen does not move.
  second.LineTo({4, 1}, kInk, MColorOp::Copy);
  EXPECT_EQ(target.CurrentPosition(), (P{4, 1}));
  EXPECT_EQ(target.CurrentPositionF(), (PF{2.5, 3.5}));
  drawer.LineToF({6.5, 3.5}, kInk, MColorOp::Copy);
  EXPECT_EQ(target.CurrentPositionF(), (PF{6.5, 3.5}));
  EXPECT_EQ(target.CurrentPosition(), (P{4, 1}));
}

TEST_F(LineFrontsTest, SoftwarePolyLineIsOpenAndSkipsRepeatedPoints) {
  drawer.PolyLine(Points({{0, 0}, {0, 0}, {5, 0}}), kInk, MColorOp::Copy);
  EXPECT_EQ(Touched(target), 6);
  EXPECT_EQ(target.CurrentPosition(), (P{5, 0}));
  drawer.PolyLine(Points({{3, 3}, {8, 3}, {8, 8}}), kInk, MColorOp::Copy);
  EXPECT_EQ(At(target, 5, 5), kBlank);  // the closing diagonal is not drawn
  EXPECT_EQ(target.CurrentPosition(), (P{8, 8}));
}

TEST_F(LineFrontsTest, SoftwareFillPolygonAndTheViewsOffset) {
  MDrawer view(&drawer, {3, 2});
  view.FillPolygon(Points({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), kInk, MColorOp::Copy);
  // The outline is part of the fill, so 0 to 4 covers 5 x 5 = 25 pixels, which the offset moves to
  // columns 3 to 7 and rows 2 to 6.
  EXPECT_EQ(Touched(target), 25);
  EXPECT_EQ(At(target, 3, 2), kInk);
  EXPECT_EQ(At(target, 7, 6), kInk);
  EXPECT_EQ(At(target, 2, 2), kBlank);
}

class NativeLineFrontsTest : public ::testing::Test {
 protected:
  NativeLineFrontsTest() { Fill(target, kBlank); }
  // The native path needs both this bitmap, created with true, and the drawer's own flag.
  MBitmap target{{16, 12}, true};
  MDrawerToMBitmap drawer{&target, true};
};

TEST_F(NativeLineFrontsTest, PolyLineClosesItsOutlineAndLeavesThePen) {
  drawer.MoveTo({1, 1});
  drawer.PolyLine(Points({{3, 3}, {8, 3}, {8, 8}}), kInk, MColorOp::Copy);
  EXPECT_EQ(target.CurrentPosition(), (P{1, 1}));
  EXPECT_NE(At(target, 5, 5), kBlank);  // the closing diagonal
  EXPECT_EQ(At(target, 6, 4), kBlank);  // a hollow brush: no fill
}

TEST_F(NativeLineFrontsTest, OnlyOpaqueDrawingTakesTheNativePath) {
  // Alphablend below 240 stays with the software kernels: the pen moves.
  drawer.PolyLine(Points({{3, 3}, {8, 3}}), Bgra(40, 80, 120, 200), MColorOp::Alphablend);
  EXPECT_EQ(target.CurrentPosition(), (P{8, 3}));
  drawer.FillPolygon(Points({{2, 2}, {10, 2}, {10, 9}, {2, 9}}), Bgra(40, 80, 120, 250), MColorOp::Alphablend);
  // The colour arrives unblended, since alpha 250 is at or above 240 and counts as opaque.
  EXPECT_EQ(At(target, 6, 6).blue, 40);
  EXPECT_EQ(At(target, 6, 6).red, 120);
  EXPECT_EQ(target.CurrentPosition(), (P{8, 3}));
}

}  // namespace
