/*
 * Checks lines with fractional end points at two levels. The walker reports pixel and coverage
 * triples to a callback, and these are compared as ordered lists, so the order of the writes
 * matters as well as their values. The bitmap tests then show what that order leaves behind under
 * a copying operation and how the pen moves.
 */
#include "graphics/GraphicsTestSupport.h"
#include "graphics/raster/LineFKernel.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using PF = MVector2DT<double>;

struct Write {
  int x, y, c;
  friend bool operator==(const Write&, const Write&) = default;
};
std::ostream& operator<<(std::ostream& out, const Write& w) { return out << "(" << w.x << "," << w.y << ")" << w.c; }

std::vector<Write> Walk(const MRect& clip, PF a, PF b) {
  std::vector<Write> writes;
  WalkSampledLine(clip, a, b, [&](int32_t x, int32_t y, int32_t c) { writes.push_back({x, y, c}); });
  return writes;
}

TEST(LineFWalk, SamplesOneUnitApartWithBilinearShares) {
  const MRect clip{0, 0, 19, 19};
  // The samples lie at x = 1.5, 2.5, 3.5 and 4.5. Halfway between two columns, 255 splits into 127
  // for the right pixel, written first, and 128 for the left.
  EXPECT_EQ(
      Walk(clip, {1.5, 1}, {4.5, 1}),
      (std::vector<Write>{
          {2, 1, 127}, {1, 1, 128}, {3, 1, 127}, {2, 1, 128}, {4, 1, 127}, {3, 1, 128}, {5, 1, 127}, {4, 1, 128}}));
  EXPECT_EQ(Walk(clip, {1, 1}, {5, 1}),
            (std::vector<Write>{{1, 1, 255}, {2, 1, 255}, {3, 1, 255}, {4, 1, 255}, {5, 1, 255}}));
  EXPECT_EQ(Walk(clip, {1, 1}, {4.9, 1}), (std::vector<Write>{{1, 1, 255}, {2, 1, 255}, {3, 1, 255}, {4, 1, 255}}));
  // A line of no length still gives one sample. The pixel (3, 4) gets 0.25 * 0.5 * 255 = 31.875,
  // cut to 31. The four shares add up to 254, so a full 255 can't be relied on.
  EXPECT_EQ(Walk(clip, {2.25, 3.5}, {2.25, 3.5}), (std::vector<Write>{{3, 4, 31}, {3, 3, 32}, {2, 4, 95}, {2, 3, 96}}));
  EXPECT_EQ(Walk(clip, {4, 4}, {4, 4}), (std::vector<Write>{{4, 4, 255}}));
  // Near-vertical lines walk from the upper end whichever end comes first.
  EXPECT_EQ(Walk(clip, {3, 9}, {3.001, 2}), Walk(clip, {3.001, 2}, {3, 9}));
}

TEST(LineFWalk, NarrowClipsAndHostilePointsDrawNothingOutside) {
  EXPECT_TRUE(Walk({3, 0, 3, 19}, {0, 5}, {9, 5}).empty());
  EXPECT_TRUE(Walk({0, 3, 19, 3}, {5, 0}, {5, 9}).empty());
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const MRect clip{2, 2, 8, 8};
  // Ends are paired in both orders and with themselves, so walks between non-finite or huge points
  // have to come to an end as well.
  const PF ends[] = {{inf, 3}, {-inf, -inf}, {nan, 4}, {1e300, -1e300}, {5.5, 5.5}, {-3, 12}};
  for (PF a : ends) {
    for (PF b : ends) {
      for (const Write& w : Walk(clip, a, b)) EXPECT_TRUE(clip.Contains(w.x, w.y)) << w;
    }
  }
}

TEST(LineFKernel, CopyKeepsTheLastWriteAndLineToMovesThePen) {
  MBitmap bitmap({8, 4}, false);
  Fill(bitmap, Bgra(0, 0, 0, 0));
  bitmap.CurrentPositionF() = {1.5, 1};
  LineToFKernel<MColorOp::Copy>(bitmap, {4.5, 1}, Bgra(9, 8, 7, 255));
  EXPECT_EQ(At(bitmap, 1, 1), Bgra(9, 8, 7, 128));
  // This pixel gets 127 from the sample at 3.5 and then 128 from the one at 4.5; Copy keeps the
  // second.
  EXPECT_EQ(At(bitmap, 4, 1), Bgra(9, 8, 7, 128));
  EXPECT_EQ(At(bitmap, 5, 1), Bgra(9, 8, 7, 127));
  EXPECT_EQ(bitmap.CurrentPositionF(), (PF{4.5, 1}));

  Fill(bitmap, Bgra(0, 0, 0, 0));
  // The added 1e-51 is far below the precision of a double at 4.5, so the target equals the pen.
  // Unlike the bare walk, a line to the pen's own position draws nothing.
  LineToFKernel<MColorOp::Copy>(bitmap, {4.5 + 1e-51, 1}, Bgra(9, 8, 7, 255));
  EXPECT_EQ(bitmap.CurrentPositionF(), (PF{4.5, 1}));
  EXPECT_EQ(At(bitmap, 4, 1), Bgra(0, 0, 0, 0));
  // Wholly outside the clip nothing is drawn, but the pen moves.
  bitmap.CurrentPositionF() = {20, 20};
  LineToFKernel<MColorOp::Copy>(bitmap, {40, 30}, Bgra(9, 8, 7, 255));
  EXPECT_EQ(bitmap.CurrentPositionF(), (PF{40, 30}));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(bitmap, x, y), Bgra(0, 0, 0, 0));
  }
}

}  // namespace
