/*
 * Checks which pixels the circle outline and the filled disc visit, in what order and with what
 * coverage. Most tests pass a recorder to the shape functions and read back its visits; a few run
 * the kernels on a real bitmap to show how coverage combines with a colour operation. Coverage
 * runs from 0 to 255, and the recorder answers -1 where the shape did not draw. The outline and
 * the disc treat zero and negative radii differently, and clipping can change the disc's coverage.
 */
#include "../GraphicsTestSupport.h"
#include "ShapeRecorder.h"
#include "graphics/raster/CircleKernel.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Large enough that the small shapes below are not cut unless a test passes a clip of its own.
const MRect kWide{0, 0, 99, 99};

ShapeRecorder Outline(MVector2DT<int32_t> centre, int32_t radius, const MRect& clip = kWide) {
  ShapeRecorder recorder;
  shapes::CircleOutline(clip, centre, radius, recorder);
  return recorder;
}

ShapeRecorder Disc(MVector2DT<int32_t> centre, int32_t radius, const MRect& clip = kWide) {
  ShapeRecorder recorder;
  shapes::Disc(clip, centre, radius, recorder);
  return recorder;
}

// A pixel relative to the centre with its expected coverage; the other seven octants follow by
// changing signs and swapping i and j.
struct Offset {
  int i, j, coverage;
};

struct OutlineCase {
  int radius;
  // Counts all octants and includes pixels drawn with coverage 0.
  size_t pixels;
  std::vector<Offset> octant;  // the first octant, extreme point included
};

TEST(CircleKernel, OutlinePixelsAndTheirCoverageInEveryOctant) {
  const std::vector<OutlineCase> cases = {
      {1, 8, {{0, 1, 255}, {1, 1, 0}}},
      {2, 16, {{0, 2, 255}, {1, 2, 186}, {1, 1, 69}}},
      {3, 32, {{0, 3, 255}, {1, 3, 211}, {1, 2, 44}, {2, 3, 60}, {2, 2, 195}}},
      {4, 40, {{0, 4, 255}, {1, 4, 222}, {1, 3, 33}, {2, 4, 118}, {2, 3, 137}, {3, 3, 164}}},
      {5, 56, {{0, 5, 255}, {1, 5, 229}, {1, 4, 26}, {2, 5, 148}, {2, 4, 107}, {3, 5, 0}, {3, 4, 255}, {4, 4, 0}}},
      {10,
       112,
       {{0, 10, 255},
        {1, 10, 242},
        {1, 9, 13},
        {2, 10, 203},
        {2, 9, 52},
        {3, 10, 137},
        {3, 9, 118},
        {4, 10, 42},
        {4, 9, 213},
        {5, 9, 168},
        {5, 8, 87},
        {6, 9, 0},
        {6, 8, 255},
        {7, 8, 36},
        {7, 7, 219}}},
  };
  const int cx = 40, cy = 50;
  for (const OutlineCase& c : cases) {
    SCOPED_TRACE(c.radius);
    const ShapeRecorder r = Outline({cx, cy}, c.radius);
    EXPECT_EQ(r.Visits().size(), c.pixels);
    // Compared with the visit count, this proves that no pixel is drawn twice, which would matter
    // for blending operations.
    EXPECT_EQ(r.Counts().size(), c.pixels);  // each pixel once
    size_t expected = 0;
    for (const Offset& o : c.octant) {
      for (int sx : {-1, 1}) {
        for (int sy : {-1, 1}) {
          EXPECT_EQ(r.CoverageAt(cx + sx * o.i, cy + sy * o.j), o.coverage) << o.i << "," << o.j;
          EXPECT_EQ(r.CoverageAt(cx + sx * o.j, cy + sy * o.i), o.coverage) << o.j << "," << o.i;
        }
      }
      // Offsets on an axis or a diagonal have four distinct images, the others eight. For radius 2
      // that makes 4 + 8 + 4 = 16.
      expected += (o.i == 0 || o.i == o.j) ? 4 : 8;
    }
    EXPECT_EQ(expected, c.pixels);  // nothing beyond the octant's images
  }
}

TEST(CircleKernel, OutlineClipKeepsTheOrderAndDropsWhatLiesOutside) {
  const std::vector<Visit> expected = {
      {10, 13, 255}, {10, 7, 255}, {7, 10, 255}, {11, 13, 211}, {11, 7, 211}, {9, 13, 211}, {9, 7, 211},
      {7, 11, 211},  {7, 9, 211},  {11, 12, 44}, {11, 8, 44},   {9, 12, 44},  {9, 8, 44},   {8, 11, 44},
      {8, 9, 44},    {8, 13, 60},  {8, 7, 60},   {7, 12, 60},   {7, 8, 60},   {8, 12, 195}, {8, 8, 195}};
  // The clip ends at column 11, which removes the images in columns 12 and 13; the remaining
  // visits keep their order.
  EXPECT_EQ(Outline({10, 10}, 3, {0, 0, 11, 99}).Visits(), expected);
  // The circle ends at column 13, one short of this clip.
  EXPECT_TRUE(Outline({10, 10}, 3, {14, 0, 99, 99}).Visits().empty());
  EXPECT_TRUE(Outline({10, 10}, 3, MRect::Empty()).Visits().empty());
}

TEST(CircleKernel, NegativeRadiusDrawsTheCircleOfItsSizeOnlyWhenWhollyInside) {
  ShapeRecorder negative = Outline({10, 10}, -3);
  std::vector<Visit> a = negative.Visits(), b = Outline({10, 10}, 3).Visits();
  // Both lists are sorted because only the set of pixels and their coverage has to agree, not the
  // drawing order.
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a, b);
  // The circle starts at column 7, so a clip from 8 cuts it; a negative radius then draws nothing
  // at all.
  EXPECT_TRUE(Outline({10, 10}, -3, {8, 0, 99, 99}).Visits().empty());
}

TEST(CircleKernel, RadiusZeroChangesTheCentreFourTimes) {
  // With radius 0 the four images of the extreme point fall on the centre itself, and each is
  // still drawn.
  const std::vector<Visit> four(4, Visit{10, 10, 255});
  EXPECT_EQ(Outline({10, 10}, 0).Visits(), four);
  MBitmap target({20, 20}, false);
  Fill(target, Bgra(0, 100, 250, 77));
  CircleKernel<MColorOp::Add>(target, {10, 10}, 0, Bgra(10, 10, 10, 255));
  // Four additions of 10 take 0 to 40 and 100 to 140, while 250 stops at 255; the alpha is kept.
  EXPECT_EQ(At(target, 10, 10), Bgra(40, 140, 255, 77));
  EXPECT_EQ(At(target, 11, 10), Bgra(0, 100, 250, 77));
}

TEST(CircleKernel, RadiusOneGivesTheDiagonalPixelsCoverageZero) {
  MBitmap target({20, 20}, false);
  Fill(target, Bgra(0, 100, 250, 77));
  CircleKernel<MColorOp::Alphablend>(target, {10, 10}, 1, Bgra(255, 255, 255, 255));
  EXPECT_EQ(At(target, 10, 11), Bgra(254, 254, 254, 77));
  // Coverage 0 is no skip: blending lowers 100 to 99 and 250 to 249, and 0 stays at 0.
  EXPECT_EQ(At(target, 11, 11), Bgra(0, 99, 249, 77));  // weight 0 still blends
  CircleKernel<MColorOp::Copy>(target, {10, 10}, 1, Bgra(1, 2, 3, 200));
  // Copy writes the colour in full and scales only the alpha, so coverage 0 leaves the colour with
  // alpha 0.
  EXPECT_EQ(At(target, 9, 9), Bgra(1, 2, 3, 0));
  EXPECT_EQ(At(target, 9, 10), Bgra(1, 2, 3, 200));
}

// Single precision as the steps say: in double the outer pixel of this
// column would get 248.
TEST(CircleKernel, OutlineCoverageIsComputedInSinglePrecision) {
  // The exact height in column 2 is about 84.976, and its fraction times 255 falls just short of
  // 249, so the rounding of the precision decides.
  const ShapeRecorder r = Outline({0, 0}, 85, {0, 0, 10, 99});
  EXPECT_EQ(r.CoverageAt(2, 85), 249);
  EXPECT_EQ(r.CoverageAt(2, 84), 6);
}

// Squares beyond 32 bits: the circle's right end still lies where it should.
TEST(CircleKernel, RadiiAbove46340AreDrawnWhereTheyPass) {
  // The centre lies at -49995, so the circle's right end falls on column 5. The square of the
  // radius, 2500000000, is more than a signed 32-bit integer holds.
  const ShapeRecorder r = Outline({5 - 50000, 10}, 50000, {0, 0, 19, 19});
  EXPECT_EQ(r.CoverageAt(5, 10), 255);
  // One row off the centre the edge retreats by only about 0.00001 pixel, so column 5 keeps full
  // coverage.
  EXPECT_EQ(r.CoverageAt(5, 11), 255);
  EXPECT_EQ(r.CoverageAt(6, 11), 0);
  for (const Visit& v : r.Visits()) EXPECT_TRUE(v.x >= 0 && v.x <= 19 && v.y >= 0 && v.y <= 19) << v;

  const ShapeRecorder d = Disc({5 - 50000, 10}, 50000, {0, 0, 19, 19});
  for (int y = 0; y <= 19; ++y) {
    EXPECT_EQ(d.Row(y, 0, 6), (std::vector<int32_t>{255, 255, 255, 255, 255, 255, -1})) << y;
  }
  // Columns 0 to 5 in each of the 20 rows, each drawn once.
  EXPECT_EQ(d.Visits().size(), 20u * 6);
}

TEST(FillCircleKernel, DiscPixelCountsEachPixelOnce) {
  const std::vector<std::pair<int, size_t>> cases = {{1, 9}, {2, 21}, {3, 45}, {4, 69}, {5, 101}, {8, 241}, {10, 357}};
  for (const auto& [radius, pixels] : cases) {
    const ShapeRecorder r = Disc({40, 40}, radius);
    EXPECT_EQ(r.Visits().size(), pixels) << radius;
    EXPECT_EQ(r.Counts().size(), pixels) << radius;
  }
  // Unlike the outline, the disc draws nothing for a radius of zero or less.
  EXPECT_TRUE(Disc({40, 40}, 0).Visits().empty());
  EXPECT_TRUE(Disc({40, 40}, -5).Visits().empty());
}

TEST(FillCircleKernel, DiscEdgesFadeFromRadiusToRadiusPlusOne) {
  const ShapeRecorder one = Disc({10, 10}, 1);
  // The corner is about 1.414 from the centre, and (2 - 1.414) * 255 gives 149.
  EXPECT_EQ(one.Row(9, 9, 11), (std::vector<int32_t>{149, 255, 149}));
  EXPECT_EQ(one.Row(10, 9, 11), (std::vector<int32_t>{255, 255, 255}));
  EXPECT_EQ(one.Row(11, 9, 11), (std::vector<int32_t>{149, 255, 149}));

  const ShapeRecorder three = Disc({10, 10}, 3);
  // In the top row, one column off the centre, the distance is the square root of 10: (4 - 3.162)
  // * 255 gives 213. The lower half mirrors these rows.
  const std::vector<std::vector<int32_t>> rows = {{-1, 100, 213, 255, 213, 100, -1},
                                                  {100, 255, 255, 255, 255, 255, 100},
                                                  {213, 255, 255, 255, 255, 255, 213},
                                                  {255, 255, 255, 255, 255, 255, 255}};
  for (int dy = -3; dy <= 3; ++dy) EXPECT_EQ(three.Row(10 + dy, 7, 13), rows[3 - std::abs(dy)]) << dy;

  // Radius 8: the half-width and end coverage of each row of the upper half.
  const ShapeRecorder eight = Disc({50, 50}, 8);
  EXPECT_EQ(eight.Row(42, 47, 53), (std::vector<int32_t>{116, 192, 239, 255, 239, 192, 116}));
  const std::vector<std::pair<int, int>> spans = {{5, 101}, {6, 131}, {7, 101}, {7, 239},
                                                  {8, 116}, {8, 192}, {8, 239}, {8, 255}};
  for (int dy = -7; dy <= 0; ++dy) {
    // Row dy = -7 is the first entry: half-width 5 and end coverage 101. The rows above and below
    // the centre share an entry.
    const auto [w, end] = spans[dy + 7];
    for (int y : {50 + dy, 50 - dy}) {
      EXPECT_EQ(eight.CoverageAt(50 - w, y), end) << dy;
      EXPECT_EQ(eight.CoverageAt(50 + w, y), end) << dy;
      EXPECT_EQ(eight.CoverageAt(50 - w - 1, y), -1) << dy;
      // Only the two end pixels of these rows fade; everything between them is full.
      for (int x = 51 - w; x < 50 + w; ++x) ASSERT_EQ(eight.CoverageAt(x, y), 255) << x << "," << y;
    }
  }
}

TEST(FillCircleKernel, ClipMakesTheEdgeRowsAndColumnsFadeWhereItCuts) {
  using Row = std::vector<int32_t>;
  // At offset (-4, -7) the distance is about 8.062, which would fade to 239, but inside a row the
  // pixel is drawn full. Once the clip makes column 46 the left edge, the fade applies.
  EXPECT_EQ(Disc({50, 50}, 8).CoverageAt(46, 43), 255);
  const ShapeRecorder left = Disc({50, 50}, 8, {46, 0, 99, 99});
  EXPECT_EQ(left.CoverageAt(46, 43), 239);
  EXPECT_EQ(left.CoverageAt(46, 57), 239);
  EXPECT_EQ(left.CoverageAt(45, 43), -1);

  EXPECT_EQ(Disc({50, 50}, 8).Row(43, 45, 55), (Row{101, 255, 255, 255, 255, 255, 255, 255, 255, 255, 101}));
  // Row 43 is now the first one drawn, so each of its pixels gets its own fade: the neighbours of
  // the ends drop from 255 to 239. Cutting below row 57 does the same there.
  EXPECT_EQ(Disc({50, 50}, 8, {0, 43, 99, 99}).Row(43, 45, 55),
            (Row{101, 239, 255, 255, 255, 255, 255, 255, 255, 239, 101}));
  EXPECT_EQ(Disc({50, 50}, 8, {0, 0, 99, 57}).Row(57, 45, 55),
            (Row{101, 239, 255, 255, 255, 255, 255, 255, 255, 239, 101}));
  Row below = Disc({50, 50}, 8, {0, 52, 99, 99}).Row(52, 42, 58);
  EXPECT_EQ(below, (Row{192, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 192}));
  // Cut to one row: drawn once, as a pixel row.
  const ShapeRecorder single = Disc({50, 50}, 8, {0, 50, 99, 50});
  EXPECT_EQ(single.Visits().size(), 17u);
  EXPECT_EQ(single.CoverageAt(42, 50), 255);
  EXPECT_TRUE(Disc({50, 50}, 8, {59, 0, 99, 99}).Visits().empty());
}

// Single and double precision where the steps say: in double the row's
// half-width would be 2069 and the end pixel's coverage 215.
TEST(FillCircleKernel, DiscIsComputedInThePrecisionOfItsSteps) {
  // The clip leaves a single row, and the last visit is its right end.
  const ShapeRecorder wide = Disc({0, 0}, 2070, {0, 46, 2100, 46});
  ASSERT_FALSE(wide.Visits().empty());
  EXPECT_EQ(wide.Visits().back().x, 2070);
  // The exact fade lies a hair below 216, so the precision used decides between 215 and 216.
  EXPECT_EQ(Disc({0, 0}, 98, {0, 15, 99, 15}).CoverageAt(97, 15), 216);
}

TEST(FillCircleKernel, OperationsOnTheRealBitmap) {
  MBitmap target({20, 20}, false);
  Fill(target, Bgra(200, 10, 0, 0));
  FillCircleKernel<MColorOp::AddAndOverflow>(target, {10, 10}, 1, Bgra(100, 5, 1, 0));
  // 200 + 100 = 300 wraps to 44 instead of stopping at 255. The corner has coverage 149, yet it
  // gets the same sum as the centre.
  EXPECT_EQ(At(target, 9, 9), Bgra(44, 15, 1, 0));  // faded pixels get the full addition
  EXPECT_EQ(At(target, 10, 10), Bgra(44, 15, 1, 0));
  EXPECT_EQ(At(target, 8, 10), Bgra(200, 10, 0, 0));
  FillCircleKernel<MColorOp::Copy>(target, {10, 10}, 1, Bgra(1, 2, 3, 200));
  EXPECT_EQ(At(target, 10, 9), Bgra(1, 2, 3, 200));
  // The faded corner keeps the colour and scales the alpha: (201 * 149) >> 8 = 116.
  EXPECT_EQ(At(target, 11, 11), Bgra(1, 2, 3, (201 * 149) >> 8));
  MBitmap palettised;
  MColor palette[256] = {};
  palettised.CreatePalettised({8, 8}, palette);
  // Both kernels must also return normally when the target is palettised.
  FillCircleKernel<MColorOp::Copy>(palettised, {4, 4}, 2, Bgra(1, 2, 3, 4));
  CircleKernel<MColorOp::Copy>(palettised, {4, 4}, 2, Bgra(1, 2, 3, 4));
}

}  // namespace
