/*
 * Checks rectangle outlines and fills in two ways. Outlines are first run against a recorder that
 * counts visits per pixel, because a pixel visited twice is also blended or added twice; the same
 * kernels then run on real bitmaps to show that effect in colour. Fills are checked against each
 * operation's formula and for the way they cut the caller's rectangle to the clip. Rectangles and
 * clips include their right and bottom edges throughout.
 */
#include "../GraphicsTestSupport.h"
#include "ShapeRecorder.h"
#include "graphics/raster/ColorOpDispatch.h"
#include "graphics/raster/RectangleKernel.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

using Counts = std::map<std::pair<int32_t, int32_t>, int>;

void DispatchOp(MColorOp op, MBitmap& target, MRect& rect, const MColor& colour) {
  // The kernel takes its operation as a template argument. The dispatcher passes a value whose
  // call is a constant expression, which turns the run-time operation into that argument.
  DispatchColorOp(op, [&](auto k) { FillRectangleKernel<k()>(target, rect, colour); });
}

Counts OutlineCounts(const MRect& rect, const MRect& clip = {0, 0, 99, 99}) {
  ShapeRecorder recorder;
  shapes::RectangleOutline(clip, rect, recorder);
  // A rectangle's edges lie on whole pixels, so no partial coverage may appear.
  for (const Visit& v : recorder.Visits()) EXPECT_EQ(v.coverage, 255);
  return recorder.Counts();
}

// Every pixel of columns l..r of rows t..b counted `times`.
void Add(Counts& counts, int l, int t, int r, int b, int times = 1) {
  for (int y = t; y <= b; ++y) {
    for (int x = l; x <= r; ++x) counts[{x, y}] += times;
  }
}

TEST(RectangleKernel, OutlineChangesEachPixelOnceAndThinOnesTwice) {
  Counts box;
  Add(box, 10, 20, 13, 20);
  Add(box, 10, 23, 13, 23);
  // The sides cover only rows 21 and 22, between the top and bottom rows, which is why the corners
  // count once. In the two-row box below, no rows are left for the sides.
  Add(box, 10, 21, 10, 22);
  Add(box, 13, 21, 13, 22);
  EXPECT_EQ(OutlineCounts({10, 20, 13, 23}), box);
  EXPECT_EQ(OutlineCounts({13, 20, 10, 23}), box);  // reversed: the ordered rectangle
  EXPECT_EQ(OutlineCounts({13, 23, 10, 20}), box);

  Counts twoRows;
  Add(twoRows, 10, 20, 13, 21);
  EXPECT_EQ(OutlineCounts({10, 20, 13, 21}), twoRows);
  Counts oneRow;
  Add(oneRow, 10, 20, 13, 20, 2);
  EXPECT_EQ(OutlineCounts({10, 20, 13, 20}), oneRow);
  Counts oneColumn;
  Add(oneColumn, 10, 20, 10, 25);
  // The left and right sides fall on the same column, so rows 21..24 count twice, while the top
  // and bottom pixels count once.
  Add(oneColumn, 10, 21, 10, 24);
  EXPECT_EQ(OutlineCounts({10, 20, 10, 25}), oneColumn);
}

TEST(RectangleKernel, OutlineIsCutToTheClip) {
  // The top edge lies above the clip: the sides start at the clip's top row.
  Counts cut;
  Add(cut, 10, 23, 13, 23);
  Add(cut, 10, 21, 10, 22);
  Add(cut, 13, 21, 13, 22);
  EXPECT_EQ(OutlineCounts({10, 15, 13, 23}, {0, 21, 99, 99}), cut);
  EXPECT_TRUE(OutlineCounts({10, 20, 13, 23}, MRect::Empty()).empty());
  // Edges at the ends of the 32-bit range have no rows beyond them.
  Counts far;
  // Of the four edges only the left column crosses this clip. Stepping past the top or bottom row
  // in 32 bits must not wrap.
  Add(far, 0, 0, 0, 9);
  EXPECT_EQ(OutlineCounts({0, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 9, 9}), far);
}

TEST(RectangleKernel, OperationsAtFullCoverage) {
  MBitmap target({30, 30}, false);
  Fill(target, Bgra(0, 100, 250, 77));
  RectangleKernel<MColorOp::Alphablend>(target, {10, 20, 13, 20}, Bgra(0, 0, 0, 128));
  // Blended twice: 100 -> (100 * 127) >> 8 = 49 -> (49 * 127) >> 8 = 24.
  EXPECT_EQ(At(target, 11, 20), Bgra(0, 24, 61, 77));
  RectangleKernel<MColorOp::Copy>(target, {1, 1, 4, 4}, Bgra(1, 2, 3, 9));
  EXPECT_EQ(At(target, 1, 1), Bgra(1, 2, 3, 9));
  EXPECT_EQ(At(target, 2, 2), Bgra(0, 100, 250, 77));
  RectangleKernel<MColorOp::AddAndOverflow>(target, {1, 6, 4, 6}, Bgra(100, 200, 10, 0));
  // Green goes 100 + 200 = 300, which wraps to 44, and then 44 + 200 = 244. Red goes 250 + 10 + 10
  // = 270, which wraps to 14.
  EXPECT_EQ(At(target, 2, 6), Bgra(200, 244, 14, 77));  // one row: added twice, wrapping
  RectangleKernel<MColorOp::Lighten>(target, {1, 8, 4, 8}, Bgra(255, 255, 255, 255));
  // v = min(255, 250 + 1) and the rest rescaled: 100 * 255 / 250 = 102.
  EXPECT_EQ(At(target, 1, 8), Bgra(0, 102, 255, 77));

  RectangleHSpanKernel<MColorOp::Copy>(target, 8, 0, 3, Bgra(9, 9, 9, 9));
  EXPECT_EQ(At(target, 3, 0), Bgra(9, 9, 9, 9));
  EXPECT_EQ(At(target, 8, 0), Bgra(9, 9, 9, 9));
  // The ends come in reverse and one lies below the bitmap, so the span is ordered and then cut to
  // rows 27..29.
  RectangleVSpanKernel<MColorOp::Copy>(target, 29, 40, 27, Bgra(8, 8, 8, 8));
  EXPECT_EQ(At(target, 29, 27), Bgra(8, 8, 8, 8));
  EXPECT_EQ(At(target, 29, 29), Bgra(8, 8, 8, 8));
}

struct FillCase {
  MColorOp op;
  MColor colour, pixel, expected;
};

// Weighted results are shifted down by 8 bits, so even the full weight of 255 can lose a level:
// inverting 100 gives 155, and (155 * 255) >> 8 = 154. Except under Copy and Overlay, the pixel's
// own alpha is left alone.
TEST(FillRectangleKernel, EachOperationChangesThePixelByItsFormula) {
  const std::vector<FillCase> cases = {
      {MColorOp::Alphablend, Bgra(200, 0, 100, 128), Bgra(100, 100, 100, 50), Bgra(149, 49, 99, 50)},
      // Weight 0 still blends: each channel (255 d) >> 8.
      {MColorOp::Alphablend, Bgra(200, 0, 100, 0), Bgra(100, 0, 255, 50), Bgra(99, 0, 254, 50)},
      {MColorOp::Modulate, Bgra(128, 255, 0, 255), Bgra(200, 200, 200, 9), Bgra(99, 199, 0, 9)},
      {MColorOp::Copy, Bgra(1, 2, 3, 4), Bgra(100, 100, 100, 50), Bgra(1, 2, 3, 4)},
      {MColorOp::Overlay, Bgra(10, 20, 30, 0), Bgra(100, 100, 100, 0), Bgra(10, 20, 30, 0)},
      {MColorOp::Overlay, Bgra(200, 0, 100, 128), Bgra(100, 100, 100, 200), Bgra(149, 49, 99, 255)},
      {MColorOp::Invert, Bgra(0, 0, 0, 255), Bgra(0, 100, 255, 7), Bgra(254, 154, 0, 7)},
      {MColorOp::Add, Bgra(100, 100, 9, 255), Bgra(200, 10, 0, 7), Bgra(255, 110, 9, 7)},
      {MColorOp::Subtract, Bgra(100, 100, 9, 255), Bgra(200, 10, 0, 7), Bgra(100, 0, 0, 7)},
      // Colour minus pixel, clamped at 0 before the weighting.
      {MColorOp::Difference, Bgra(50, 200, 0, 255), Bgra(80, 100, 0, 7), Bgra(0, 99, 0, 7)},
      {MColorOp::AddAndOverflow, Bgra(100, 1, 0, 0), Bgra(200, 10, 0, 7), Bgra(44, 11, 0, 7)},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    MBitmap target({4, 4}, false);
    Fill(target, c.pixel);
    MRect rect{1, 1, 2, 2};
    DispatchOp(c.op, target, rect, c.colour);
    EXPECT_EQ(At(target, 1, 1), c.expected);
    EXPECT_EQ(At(target, 2, 2), c.expected);
    // These two pixels touch the 2 by 2 rectangle from outside and show a fill that runs over its
    // edge.
    EXPECT_EQ(At(target, 0, 0), c.pixel);
    EXPECT_EQ(At(target, 3, 2), c.pixel);
  }
}

TEST(FillRectangleKernel, ClipsInPlaceAndFillsNothingReversedOrOutside) {
  MBitmap target({10, 10}, false);
  Fill(target, Bgra(5, 5, 5, 5));
  target.SetClipRect({2, 2, 7, 7});
  // The kernel writes the clipped rectangle back to its argument, so a caller that needs the
  // original bounds has to keep a copy.
  MRect r{-5, 5, 3, 40};
  FillRectangleKernel<MColorOp::Add>(target, r, Bgra(1, 1, 1, 255));
  EXPECT_EQ(r, (MRect{2, 5, 3, 7}));
  EXPECT_EQ(At(target, 2, 5), Bgra(6, 6, 6, 5));
  EXPECT_EQ(At(target, 1, 5), Bgra(5, 5, 5, 5));
  EXPECT_EQ(At(target, 3, 8), Bgra(5, 5, 5, 5));
  // In turn: reversed columns, reversed rows, and a rectangle that starts one column right of the
  // clip.
  for (MRect other : {MRect{5, 5, 4, 6}, MRect{5, 6, 6, 5}, MRect{8, 0, 9, 9}}) {
    FillRectangleKernel<MColorOp::Add>(target, other, Bgra(1, 1, 1, 255));
  }
  FillRectangleDirect(target, {6, 6, 20, 20}, Bgra(1, 2, 3, 4));
  int changed = 0;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) changed += At(target, x, y) != Bgra(5, 5, 5, 5);
  }
  // The first fill covers 2 columns by 3 rows. The direct fill is cut to columns and rows 6..7,
  // which adds 4 pixels that don't overlap the first 6.
  EXPECT_EQ(changed, 6 + 4);
  EXPECT_EQ(At(target, 7, 7), Bgra(1, 2, 3, 4));
}

}  // namespace
