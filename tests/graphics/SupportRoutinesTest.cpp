/*
 * Checks three separate drawing helpers against values worked out in the tests: the smoothing of a
 * bitmap, the scales of a data graph and the preview curve. The smoothing tests fill bitmaps with
 * a pattern that can be computed again for each pixel, so the untouched original need not be kept.
 * The curve tests draw into a recording drawer that stores the points it receives and checks the
 * colour and operation of each line as it arrives.
 */
#include "GraphicsTestSupport.h"
#include "graphics/DataGraphScale.h"
#include "graphics/MDrawer.h"
#include "graphics/MPreviewCurve.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// --- MBitmap::Smooth -----------------------------------------------------------

MColor Varied(int x, int y) { return Bgra(x * 37 + y * 11, 200 - x * 9, y * 50 + 3, (x * y * 29) & 255); }

// At the sizes used here blue, green and red stay within 0 to 255 without wrapping: at (5, 4) blue
// is 185 + 44 = 229.
void FillVaried(MBitmap& bitmap) {
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) At(bitmap, x, y) = Varied(x, y);
  }
}

// Index 0 to 3 follows the argument order of Bgra, so four computed bytes can be handed back to it
// in sequence.
uint8_t Byte(const MColor& c, int i) { return i == 0 ? c.blue : i == 1 ? c.green : i == 2 ? c.red : c.alpha; }

TEST(MBitmapSmooth, AmountZeroOnlyLowersInteriorBytesByOne) {
  MBitmap bitmap({6, 5}, false);
  FillVaried(bitmap);
  bitmap.Smooth(0.0f);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      const bool border = x == 0 || y == 0 || x == 5 || y == 4;
      for (int i = 0; i < 4; ++i) {
        const int before = Byte(Varied(x, y), i);
        // The result equals (v * 255) >> 8, which is v - 1 for every byte but 0: 200 * 255 =
        // 51000, and 51000 >> 8 = 199. Border pixels lack a neighbour on some side and keep their
        // value.
        const int expected = border || before == 0 ? before : before - 1;
        EXPECT_EQ(Byte(At(bitmap, x, y), i), expected) << x << "," << y << " byte " << i;
      }
    }
  }
}

TEST(MBitmapSmooth, AmountOneTakesTheQuarteredNeighboursInPlace) {
  MBitmap bitmap({5, 4}, false), expected({5, 4}, false);
  FillVaried(bitmap);
  FillVaried(expected);
  // Row by row, left to right: above and left are already the new values.
  for (int y = 1; y < 3; ++y) {
    for (int x = 1; x < 4; ++x) {
      MColor& p = At(expected, x, y);
      // The neighbours come from the bitmap being rewritten, so the loop order matters: an
      // untouched copy as the source would give other sums from the second interior pixel on.
      const MColor n[4] = {At(expected, x, y - 1), At(expected, x, y + 1), At(expected, x - 1, y),
                           At(expected, x + 1, y)};
      uint8_t out[4];
      for (int i = 0; i < 4; ++i) {
        int sum = 0;
        // Each neighbour is quartered before adding, and each division drops its remainder: four
        // bytes of 255 give 4 * 63 = 252, not 255. The scaling after it then yields (252 * 255) >>
        // 8 = 251.
        for (const MColor& c : n) sum += Byte(c, i) / 4;
        out[i] = static_cast<uint8_t>((sum * 255) >> 8);
      }
      p = Bgra(out[0], out[1], out[2], out[3]);
    }
  }
  bitmap.Smooth(1.0f);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(At(bitmap, x, y), At(expected, x, y)) << x << "," << y;
  }
}

// A bitmap two pixels wide or high has no interior pixel, so even the full amount changes nothing.
TEST(MBitmapSmooth, SmallAndPalettisedBitmapsStayAsTheyAre) {
  for (auto [w, h] : {std::pair{2, 5}, std::pair{5, 2}}) {
    MBitmap bitmap({w, h}, false);
    FillVaried(bitmap);
    bitmap.Smooth(1.0f);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) EXPECT_EQ(At(bitmap, x, y), Varied(x, y));
    }
  }
  MColor palette[256] = {};
  MBitmap indexed;
  indexed.CreatePalettised({4, 4}, palette);
  indexed.Smooth(1.0f);
  MBitmap empty;
  empty.Smooth(0.5f);
}

// --- DataGraphScale ----------------------------------------------------------

TEST(DataGraphScale, TheFiveScales) {
  const struct {
    double (*scale)(const double*);
    double x, expected;
  } cases[] = {
      {DataGraphScale<0>, -0.5, -0.5},
      {DataGraphScale<1>, -0.5, 0.5},
      {DataGraphScale<2>, -0.5, 0.25},
      {DataGraphScale<3>, 1.0, 1.0},
      {DataGraphScale<3>, -0.1, 1.0 - 20.0 / 90.0},
      {DataGraphScale<3>, 3.16227e-05, 0.0},
      {DataGraphScale<3>, 0.0, 0.0},
      {DataGraphScale<3>, 10.0, 1.0 + 20.0 / 90.0},
      {DataGraphScale<4>, 0.001, 0.5},
      {DataGraphScale<4>, 9.9e-07, 0.0},
      {DataGraphScale<4>, 1e-06, 0.0},
  };
  // Scale 3 follows 1 + 20 * log10(|x|) / 90 and scale 4 follows 1 + log10(x) / 6, both held at 0
  // from below: 0.001 on scale 4 gives 1 - 3 / 6 = 0.5. The input 3.16227e-05 lies just under the
  // zero point of scale 3, and the tolerance is tight enough to notice a missing lower bound.
  // There is no upper bound at 1, as the input 10 shows.
  for (const auto& c : cases) EXPECT_NEAR(c.scale(&c.x), c.expected, 1e-12) << c.x;
  const double tenth = 0.1;
  EXPECT_NEAR(DataGraphScale<3>(&tenth), 0.7778, 5e-5);
}

// --- the preview curve -------------------------------------------------------

class RecordingDrawer : public MDrawer {
 public:
  RecordingDrawer(int32_t width, int32_t height) : width_(width), height_(height) {}
  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }
  // Only standard colour 1 gets the value that LineToF expects, so a curve drawn in another
  // standard colour fails there.
  MColor GetColor(MStdColor color) const override {
    return static_cast<int32_t>(color) == 1 ? Bgra(1, 2, 3, 4) : Bgra(9, 9, 9, 9);
  }
  void MoveToF(MVector2DT<double> point) override { moves.push_back(point); }
  void LineToF(MVector2DT<double> point, MColor color, MColorOp op) override {
    lines.push_back(point);
    EXPECT_EQ(color, Bgra(1, 2, 3, 4));
    EXPECT_EQ(op, MColorOp::Overlay);
  }
  std::vector<MVector2DT<double>> moves, lines;

 private:
  int32_t width_, height_;
};

TEST(PreviewCurve, SpansColumnsOneToWidthAndRowsZeroToHeight) {
  RecordingDrawer drawer(6, 12);
  const double values[] = {-1.0, 0.0, 1.0, 3.0};
  // Four values fill columns 1 to 4, which is width - 2, and the rows span 0 to height - 2 = 10
  // with the maximum on top. The value 0 lies a quarter of the way from -1 to 3, so its row is 10
  // - 2.5 = 7.5. The first point is both moved to and drawn to, hence four lines for four values.
  DrawPreviewCurve(drawer, values, -1.0, 3.0, MColorOp::Overlay);
  ASSERT_EQ(drawer.moves.size(), 1u);
  EXPECT_EQ(drawer.moves[0], (MVector2DT<double>{1.0, 10.0}));
  const std::vector<MVector2DT<double>> expected{{1, 10}, {2, 7.5}, {3, 5}, {4, 0}};
  EXPECT_EQ(drawer.lines, expected);
}

TEST(PreviewCurve, DrawersTwoPixelsWideOrHighGetNothing) {
  const double values[] = {0.0, 0.0};
  // With two pixels or fewer in one direction, size - 2 leaves no span to draw in.
  for (auto [w, h] : {std::pair{2, 20}, std::pair{20, 2}, std::pair{0, 0}}) {
    RecordingDrawer drawer(w, h);
    DrawPreviewCurve(drawer, values, 0.0, 1.0, MColorOp::Overlay);
    EXPECT_TRUE(drawer.moves.empty());
    EXPECT_TRUE(drawer.lines.empty());
  }
}

}  // namespace
