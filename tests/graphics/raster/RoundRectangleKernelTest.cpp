/*
 * Checks rounded rectangles, outlined and filled, through a recorder that keeps each visit with
 * its coverage, and then on real bitmaps. A pixel visited with coverage 0 differs from one not
 * visited, which reads as -1: some operations change a pixel even at coverage 0. The expected
 * numbers follow from circle geometry, and several cases sit where single and double precision or
 * 32-bit and 64-bit squares part ways. Radii too large for the rectangle are cut to half its
 * shorter extent, rounded down.
 */
#include "../GraphicsTestSupport.h"
#include "ShapeRecorder.h"
#include "graphics/raster/RoundRectangleKernel.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

const MRect kWide{0, 0, 99, 99};
using Row = std::vector<int32_t>;

ShapeRecorder Outline(const MRect& rect, int32_t radius, const MRect& clip = kWide) {
  ShapeRecorder recorder;
  shapes::RoundRectangleOutline(clip, rect, radius, recorder);
  return recorder;
}

ShapeRecorder Filled(const MRect& rect, int32_t radius, const MRect& clip = kWide) {
  ShapeRecorder recorder;
  shapes::FilledRoundRectangle(clip, rect, radius, recorder);
  return recorder;
}

std::vector<Visit> Sorted(std::vector<Visit> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(RoundRectangleKernel, SmallRectangleLimitsTheRadiusAndLeavesItsCorners) {
  // The rows span 25 - 20 = 5, so the radius is limited to 2. At offset 1 from the arc's centre
  // the circle lies at sqrt(4 - 1) = 1.732: the outer pixel gets 0.732 * 255 = 186 and the inner
  // one the remaining 69. The corner pixels themselves are not visited.
  const std::vector<Visit> expected =
      Sorted({{12, 20, 255}, {13, 20, 255}, {14, 20, 255}, {15, 20, 255}, {12, 25, 255}, {13, 25, 255},
              {14, 25, 255}, {15, 25, 255}, {10, 22, 255}, {10, 23, 255}, {17, 22, 255}, {17, 23, 255},
              {16, 25, 186}, {16, 20, 186}, {11, 25, 186}, {11, 20, 186}, {17, 24, 186}, {17, 21, 186},
              {10, 24, 186}, {10, 21, 186}, {16, 24, 69},  {16, 21, 69},  {11, 24, 69},  {11, 21, 69}});
  for (int radius : {2, 3, 9, 1000}) {
    EXPECT_EQ(Sorted(Outline({10, 20, 17, 25}, radius).Visits()), expected) << radius;
  }
  // This list is compared unsorted, so it also fixes the order of visits: top edge, bottom edge,
  // left side, then the arcs. Everything right of column 13 is gone.
  const std::vector<Visit> clipped = {{12, 20, 255}, {13, 20, 255}, {12, 25, 255}, {13, 25, 255},
                                      {10, 22, 255}, {10, 23, 255}, {11, 25, 186}, {11, 20, 186},
                                      {10, 24, 186}, {10, 21, 186}, {11, 24, 69},  {11, 21, 69}};
  EXPECT_EQ(Outline({10, 20, 17, 25}, 2, {0, 0, 13, 99}).Visits(), clipped);
}

TEST(RoundRectangleKernel, VisitCountsOfRadiiAndThinRectangles) {
  struct Case {
    MRect rect;
    int radius;
    size_t pixels;
    std::vector<std::pair<std::pair<int, int>, int>> counts;  // pixels visited more than once
  };
  // With radius 0 the four edges run their full length, so a corner belongs to two of them. In a
  // single column the left and right sides coincide: the middle pixel counts 2 and the ends 3, and
  // a single pixel lies on all four edges. Radius 7 on a rectangle two columns wide is limited to
  // 0.
  const std::vector<Case> cases = {
      {{0, 0, 20, 20}, 5, 96, {}},
      {{10, 20, 17, 25}, 0, 24, {{{10, 20}, 2}, {{17, 20}, 2}, {{10, 25}, 2}, {{17, 25}, 2}}},
      {{10, 20, 11, 22}, 7, 6, {{{10, 20}, 2}, {{11, 20}, 2}, {{10, 22}, 2}, {{11, 22}, 2}}},
      {{10, 20, 10, 22}, 0, 3, {{{10, 20}, 3}, {{10, 21}, 2}, {{10, 22}, 3}}},
      {{10, 20, 15, 20},
       0,
       6,
       {{{10, 20}, 3}, {{11, 20}, 2}, {{12, 20}, 2}, {{13, 20}, 2}, {{14, 20}, 2}, {{15, 20}, 3}}},
      {{10, 20, 10, 20}, 0, 1, {{{10, 20}, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rect.right);
    const auto counts = Outline(c.rect, c.radius).Counts();
    EXPECT_EQ(counts.size(), c.pixels);
    int more = 0;
    for (const auto& [pixel, n] : counts) more += n > 1;
    // Every listed pixel has a count above 1, so together with the check below this means that no
    // other pixel is visited twice.
    EXPECT_LE(static_cast<size_t>(more), c.counts.size());
    for (const auto& [pixel, n] : c.counts) EXPECT_EQ(counts.at(pixel), n) << pixel.first << "," << pixel.second;
  }
  // Radius 5 passes through whole pixels: (3, 5) gets 0, (3, 4) 255, the
  // diagonal (4, 4) 0, in the bottom-right corner centred on (15, 15).
  const ShapeRecorder five = Outline({0, 0, 20, 20}, 5);
  EXPECT_EQ(five.CoverageAt(18, 20), 0);
  EXPECT_EQ(five.CoverageAt(20, 18), 0);
  EXPECT_EQ(five.CoverageAt(18, 19), 255);
  EXPECT_EQ(five.CoverageAt(19, 19), 0);
  EXPECT_EQ(five.CoverageAt(20, 20), -1);
  // Radius 1 touches the four corner pixels with coverage 0, not the centre.
  const ShapeRecorder one = Outline({10, 20, 12, 22}, 4);
  EXPECT_EQ(one.Visits().size(), 8u);
  EXPECT_EQ(one.CoverageAt(10, 20), 0);
  EXPECT_EQ(one.CoverageAt(11, 20), 255);
  EXPECT_EQ(one.CoverageAt(11, 21), -1);
  // Reversed rectangles and an empty clip draw nothing.
  EXPECT_TRUE(Outline({10, 20, 5, 30}, 3).Visits().empty());
  EXPECT_TRUE(Outline(MRect::Empty(), 0).Visits().empty());
  EXPECT_TRUE(Outline({0, 0, 20, 20}, 5, MRect::Empty()).Visits().empty());
  // A negative radius draws square corners.
  EXPECT_EQ(Sorted(Outline({10, 20, 17, 25}, -4).Visits()), Sorted(Outline({10, 20, 17, 25}, 0).Visits()));
}

TEST(RoundRectangleKernel, ColorOperationCornerOfTheWorkedExample) {
  MBitmap target({10, 8}, false);
  const MColor background = Bgra(30, 120, 200, 255), colour = Bgra(200, 40, 10, 255);
  Fill(target, background);
  RoundRectangleKernel<MColorOp::Color>(target, {0, 0, 9, 7}, 3, colour);
  // The expected colour comes from the same pixel operation the kernel uses, so this test pins
  // down the coverage of each pixel, not the colour formula.
  const auto expect = [&](int x, int y, int coverage) {
    MColor pixel = background;
    MPixelOperation<MColorOp::Color>::Apply(pixel, colour, SolidWeight(colour, static_cast<uint8_t>(coverage)));
    EXPECT_EQ(At(target, x, y), pixel) << x << "," << y << " at " << coverage;
  };
  // The corner's centre is (3, 3). One row or column pair follows from sqrt(9 - 4) = 2.236, which
  // gives 60 outside and 195 inside; the other from sqrt(9 - 1) = 2.828, which gives 211 and 44.
  expect(1, 0, 60);
  expect(2, 0, 211);
  expect(3, 0, 255);
  expect(0, 1, 60);
  expect(1, 1, 195);
  expect(2, 1, 44);
  expect(0, 2, 211);
  expect(1, 2, 44);
  expect(0, 3, 255);
  expect(0, 4, 255);
  expect(8, 7, 60);  // the mirror image in the bottom-right corner
  EXPECT_EQ(At(target, 0, 0), background);
  EXPECT_EQ(At(target, 3, 3), background);
}

TEST(RoundRectangleKernel, ArcsAreComputedInSinglePrecisionAndSquaresIn64Bits) {
  // The corner centred on (85, 85): offset (2, 85) gets 249 (248 in double).
  EXPECT_EQ(Outline({0, 0, 300, 300}, 85, {0, 0, 99, 99}).CoverageAt(83, 0), 249);
  // Radius 50000: the bottom-right arc leaves the right edge at (5, 10).
  const ShapeRecorder huge = Outline({-200000, -200000, 5, 10 + 50000}, 50000, {0, 0, 19, 19});
  for (int y = 0; y <= 11; ++y) EXPECT_EQ(huge.CoverageAt(5, y), 255) << y;
  EXPECT_EQ(huge.CoverageAt(6, 11), 0);
  const ShapeRecorder filled = Filled({-200000, -200000, 5, 10 + 50000}, 50000, {0, 0, 19, 19});
  for (int y = 0; y <= 19; ++y) EXPECT_EQ(filled.Row(y, 0, 6), (Row{255, 255, 255, 255, 255, 255, -1})) << y;
}

TEST(FillRoundRectangleKernel, WorkedExampleRowsForEveryRadiusFromTheLimit) {
  const Row full(20, 255);
  for (int radius : {4, 5, 100}) {
    SCOPED_TRACE(radius);
    const ShapeRecorder r = Filled({0, 0, 19, 9}, radius);
    EXPECT_EQ(r.Counts().size(), r.Visits().size());  // no pixel twice
    // Rim coverage falls with the distance beyond the radius of 4. In the top row, offset (1, 4)
    // is 4.123 from the centre and gets 0.877 * 255 = 223; offset (2, 4) is 4.472 away and gets
    // 134. Columns 0 and 1 stay unvisited there.
    Row edge(20, -1);
    edge[2] = 134;
    edge[3] = 223;
    std::fill(edge.begin() + 4, edge.begin() + 16, 255);
    edge[16] = 223;
    edge[17] = 134;
    Row ends0 = full, ends134 = full, ends223 = full;
    // One row further in, the end pixel is at offset (4, 3), exactly 5 from the centre, so its
    // coverage is 0, but it is still visited.
    ends0.front() = ends0.back() = 0;
    ends134.front() = ends134.back() = 134;
    ends223.front() = ends223.back() = 223;
    const std::vector<Row> rows = {edge, ends0, ends134, ends223, full, full, ends223, ends134, ends0, edge};
    for (int y = 0; y < 10; ++y) EXPECT_EQ(r.Row(y, 0, 19), rows[y]) << y;
  }
}

TEST(FillRoundRectangleKernel, SmallRadiiEmptyRectanglesAndClip) {
  const ShapeRecorder one = Filled({10, 10, 14, 13}, 1);
  EXPECT_EQ(one.Visits().size(), 20u);
  for (const Visit& v : one.Visits()) {
    const bool corner = (v.x == 10 || v.x == 14) && (v.y == 10 || v.y == 13);
    // A corner is sqrt(2) = 1.414 from its centre, 0.414 beyond the radius, which leaves 0.586 *
    // 255 = 149.
    EXPECT_EQ(v.coverage, corner ? 149 : 255) << v;
  }
  for (int radius : {0, -3}) {
    const ShapeRecorder square = Filled({10, 10, 14, 13}, radius);
    EXPECT_EQ(square.Visits().size(), 20u);
    for (const Visit& v : square.Visits()) EXPECT_EQ(v.coverage, 255);
  }
  EXPECT_TRUE(Filled({0, 10, 5, 9}, 2).Visits().empty());
  EXPECT_TRUE(Filled({0, 0, 19, 9}, 4, MRect::Empty()).Visits().empty());
  // A clip through a corner changes only what lies inside, to the same values.
  const ShapeRecorder whole = Filled({0, 0, 19, 9}, 4);
  const MRect clip{1, 1, 3, 99};
  const ShapeRecorder cut = Filled({0, 0, 19, 9}, 4, clip);
  std::vector<Visit> inside;
  for (const Visit& v : whole.Visits()) {
    if (clip.Contains(v.x, v.y)) inside.push_back(v);
  }
  EXPECT_EQ(Sorted(cut.Visits()), Sorted(inside));
}

TEST(FillRoundRectangleKernel, PrecisionOfTheRowsAndTheRim) {
  // Radius 2117, top row: h = 47 (46 with a fused multiply-add).
  const ShapeRecorder top = Filled({0, 0, 4234, 4234}, 2117, {0, 0, 4234, 0});
  ASSERT_FALSE(top.Visits().empty());
  EXPECT_EQ(top.Visits().front().x, 2117 - 47);
  EXPECT_EQ(top.Visits().back().x, 2117 + 47);
  // Radius 98: the end pixel at offset (97, 15) gets 216 (215 in double).
  const ShapeRecorder rim = Filled({0, 0, 196, 196}, 98, {0, 0, 196, 196});
  EXPECT_EQ(rim.CoverageAt(98 + 97, 98 + 15), 216);
}

TEST(FillRoundRectangleKernel, OperationsOnTheRealBitmap) {
  MBitmap target({20, 10}, false);
  Fill(target, Bgra(200, 10, 0, 60));
  MRect rect{0, 0, 19, 9};
  FillRoundRectangleKernel<MColorOp::AddAndOverflow>(target, rect, 4, Bgra(100, 5, 1, 0));
  // The three fills build on each other's pixels, so their order matters. Here blue goes 200 + 100
  // = 300, which wraps to 44.
  EXPECT_EQ(At(target, 0, 1), Bgra(44, 15, 1, 60));  // coverage 0, full addition
  EXPECT_EQ(At(target, 0, 0), Bgra(200, 10, 0, 60));
  FillRoundRectangleKernel<MColorOp::Copy>(target, rect, 4, Bgra(1, 2, 3, 200));
  EXPECT_EQ(At(target, 5, 5), Bgra(1, 2, 3, 200));
  // Copy scales the written alpha by the coverage, so this rim pixel takes the new colour with
  // alpha 0.
  EXPECT_EQ(At(target, 0, 1), Bgra(1, 2, 3, 0));
  FillRoundRectangleKernel<MColorOp::Alphablend>(target, rect, 4, Bgra(255, 255, 255, 255));
  // Full weight still loses one level: (255 * 255) >> 8 = 254. The alpha of 200 comes from the
  // copy before it.
  EXPECT_EQ(At(target, 5, 5), Bgra(254, 254, 254, 200));
}

}  // namespace
