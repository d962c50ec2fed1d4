/*
 * Draws antialiased lines between whole-number points and checks single pixels, the number of
 * pixels changed and the pen position. The fixture starts from a blank bitmap, and its count
 * compares against that blank colour, so it only means something where the bitmap was not refilled
 * with another one. Single lines come first, then lines from the pen, then chains that reuse the
 * pen between segments.
 */
#include "graphics/GraphicsTestSupport.h"
#include "graphics/raster/LineKernel.h"

#include <gtest/gtest.h>

namespace {

using P = MVector2DT<int32_t>;

class LineKernelTest : public ::testing::Test {
 protected:
  LineKernelTest() { Fill(bitmap, kBlank); }
  int Touched() const {
    int n = 0;
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
      for (int x = 0; x < bitmap.GetWidth(); ++x) n += At(const_cast<MBitmap&>(bitmap), x, y) != kBlank;
    }
    return n;
  }
  static constexpr MColor kBlank{0, 0, 0, 0};
  MBitmap bitmap{{12, 8}, false};
};

TEST_F(LineKernelTest, CopyWritesTheCoverageIntoTheAlpha) {
  const MColor ink = Bgra(10, 20, 30, 255);
  LineKernel<MColorOp::Copy>(bitmap, {0, 0}, {4, 1}, ink);
  // The line rises one row in four columns. At column 1 it is a quarter of the way down, so the
  // 255 splits into 191 for row 0 and 64 for row 1. The ends get the full 255 on one pixel, which
  // makes 2 + 3 * 2 = 8 pixels.
  const struct {
    int x, y, a;
  } expected[] = {{0, 0, 255}, {1, 0, 191}, {1, 1, 64}, {2, 1, 127}, {2, 0, 128}, {3, 1, 191}, {3, 0, 64}, {4, 1, 255}};
  for (auto e : expected) EXPECT_EQ(At(bitmap, e.x, e.y), Bgra(10, 20, 30, e.a)) << e.x << "," << e.y;
  EXPECT_EQ(Touched(), 8);
}

TEST_F(LineKernelTest, EndsInEitherOrderGiveTheSamePixels) {
  MBitmap other({12, 8}, false);
  Fill(other, kBlank);
  // With slope one half, some columns split evenly into 127 and 128. Walking from the other end
  // could hand the odd unit to the other pixel, so both orders must lead to the same walk.
  LineKernel<MColorOp::Alphablend>(bitmap, {7, 3}, {1, 0}, Bgra(200, 100, 50, 180));
  LineKernel<MColorOp::Alphablend>(other, {1, 0}, {7, 3}, Bgra(200, 100, 50, 180));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 12; ++x) EXPECT_EQ(At(bitmap, x, y), At(other, x, y)) << x << "," << y;
  }
}

TEST_F(LineKernelTest, AddAndOverflowGivesNeighboursTheFullColour) {
  Fill(bitmap, Bgra(250, 0, 0, 9));
  LineKernel<MColorOp::AddAndOverflow>(bitmap, {0, 0}, {4, 1}, Bgra(10, 1, 2, 0));
  // The line's coverage here is 64, yet the whole colour is added: 250 + 10 = 260 wraps to 4.
  EXPECT_EQ(At(bitmap, 1, 1), Bgra(4, 1, 2, 9));
  EXPECT_EQ(At(bitmap, 5, 5), Bgra(250, 0, 0, 9));
}

TEST_F(LineKernelTest, StaysInsideTheClipAndOnPalettisedTargetsDrawsNothing) {
  bitmap.SetClipRect({3, 2, 5, 4});
  // The ends are 2^32 - 1 columns apart, a distance that doesn't fit in 32 bits.
  LineKernel<MColorOp::Copy>(bitmap, {INT32_MIN, -7}, {INT32_MAX, 90}, Bgra(1, 1, 1, 255));
  LineKernel<MColorOp::Copy>(bitmap, {0, 3}, {11, 3}, Bgra(1, 1, 1, 255));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 12; ++x) {
      if (!MRect{3, 2, 5, 4}.Contains(x, y)) {
        EXPECT_EQ(At(bitmap, x, y), kBlank) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(At(bitmap, 4, 3), Bgra(1, 1, 1, 255));

  MColor palette[256] = {};
  MBitmap indexed;
  indexed.CreatePalettised({4, 4}, palette);
  LineKernel<MColorOp::Copy>(indexed, {0, 0}, {3, 3}, Bgra(1, 1, 1, 255));
  // The pen must move even though a palettised target takes no drawing.
  LineToKernel<MColorOp::Copy>(indexed, {2, 1}, Bgra(1, 1, 1, 255));
  EXPECT_EQ(indexed.CurrentPosition(), (P{2, 1}));
}

TEST_F(LineKernelTest, LineToDrawsFromThePenAndMovesIt) {
  const MColor ink = Bgra(0, 0, 255, 255);
  bitmap.CurrentPosition() = {5, 5};
  LineToKernel<MColorOp::Copy>(bitmap, {5, 5}, ink);
  EXPECT_EQ(Touched(), 0);
  bitmap.SetClipRect({0, 0, 3, 3});
  LineToKernel<MColorOp::Copy>(bitmap, {9, 6}, ink);
  EXPECT_EQ(Touched(), 0);
  EXPECT_EQ(bitmap.CurrentPosition(), (P{9, 6}));
}

TEST_F(LineKernelTest, PolyLineChainsOpenSegmentsAndBlendsInnerVerticesTwice) {
  const MColor ink = Bgra(255, 255, 255, 127);
  MList<P> points;
  PolyLineKernel<MColorOp::Alphablend>(bitmap, points, ink);
  EXPECT_EQ(Touched(), 0);

  points.Add({0, 0});
  PolyLineKernel<MColorOp::Alphablend>(bitmap, points, ink);
  EXPECT_EQ(Touched(), 0);
  EXPECT_EQ(bitmap.CurrentPosition(), (P{0, 0}));

  // Repeating the first point makes a segment of no length. It must paint nothing, or (0, 0) would
  // be blended twice.
  points.Add({0, 0});
  points.Add({5, 0});
  points.Add({5, 4});
  PolyLineKernel<MColorOp::Alphablend>(bitmap, points, ink);
  EXPECT_EQ(bitmap.CurrentPosition(), (P{5, 4}));
  // Weight 127; the inner vertex (5, 0) is blended twice.
  EXPECT_EQ(At(bitmap, 0, 0).blue, (255 * 127) >> 8);
  EXPECT_EQ(At(bitmap, 3, 0).blue, (255 * 127) >> 8);
  const int once = (255 * 127) >> 8;
  // The first blend gives 32385 >> 8 = 126; the second gives (32385 + 126 * 128) >> 8 = 189.
  EXPECT_EQ(At(bitmap, 5, 0).blue, (255 * 127 + once * 128) >> 8);
  // Open: nothing joins (5, 4) back to (0, 0).
  EXPECT_EQ(At(bitmap, 2, 2), kBlank);
  EXPECT_EQ(Touched(), 6 + 4);
}

}  // namespace
