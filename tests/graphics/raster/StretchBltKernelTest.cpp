/*
 * Checks bilinear scaling from the single sample up to whole blits. SampleBilinear is first pinned
 * to hand-worked numbers and then serves as the reference: an expected pixel is a sample passed
 * through the same MPixelOperation and SourceWeight the kernels are compared with. The fixture's
 * target starts filled with kBackground, so a pixel that should stay untouched can be told from a
 * drawn one. Kernels take the destination rectangle by reference and cut it down to what was
 * drawn, so it is set again before it is reused.
 */
#include "graphics/GraphicsTestSupport.h"
#include "graphics/raster/StretchBltKernel.h"

#include <gtest/gtest.h>

namespace {

// Only the alpha acts as strength here: the colour bytes are 0, yet copied pixels keep the
// source's colours.
constexpr MColor kOpaque{0, 0, 0, 255};
const MColor kBackground = Bgra(1, 2, 3, 4);

// Channels that tell columns and rows apart: blue 20 x + 5, green 20 y + 5.
void FillRamp(MBitmap& bitmap) {
  // The last value that fits a byte is 20 * 12 + 5 = 245, so a ramp can tell at most 13 columns or
  // rows apart.
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) At(bitmap, x, y) = Bgra(20 * x + 5, 20 * y + 5, 200, 255);
  }
}

// One blend of two bytes with weight t on the second.
int Mix(int a, int b, int t) { return (a * (255 - t) + b * t) >> 8; }

// The weights in Mix add up to 255 but the shift divides by 256, so each blend of two equal
// non-zero bytes loses 1. The expected values repeat that loss instead of using exact averages.
TEST(SampleBilinearTest, TwoHorizontalBlendsThenOneVertical) {
  MBitmap ramp({4, 3}, false);
  FillRamp(ramp);
  // x = 1.5: ix 1, wx = trunc(0.5 * 255) = 127; y = 0.25: iy 0, wy 63.
  const MColor s = ramp.SampleBilinear(1.5f, 0.25f);
  // Columns 1 and 2 hold 25 and 45: (25 * 128 + 45 * 127) >> 8 = 34 in both rows, and blending 34
  // with 34 gives 33.
  EXPECT_EQ(s.blue, Mix(Mix(25, 45, 127), Mix(25, 45, 127), 63));
  EXPECT_EQ(s.green, Mix(Mix(5, 5, 127), Mix(25, 25, 127), 63));
  // The last column and row blend the last pair with full weight on the
  // second.
  const MColor corner = ramp.SampleBilinear(3.0f, 2.0f);
  // The pair is columns 2 and 3, so no read goes past the edge: 65 * 255 >> 8 = 64, then 64 * 255
  // >> 8 = 63.
  EXPECT_EQ(corner.blue, Mix(Mix(45, 65, 255), Mix(45, 65, 255), 255));
  EXPECT_EQ(corner.green, Mix(Mix(25, 25, 255), Mix(45, 45, 255), 255));
  // Constant areas lose 2, a source one pixel wide 1, one pixel high 2.
  MBitmap flat({3, 3}, false), column({1, 3}, false), row({3, 1}, false);
  Fill(flat, Bgra(100, 1, 0, 255));
  Fill(column, Bgra(100, 1, 0, 255));
  Fill(row, Bgra(100, 1, 0, 255));
  // 100 becomes 99 and then 98, 255 becomes 254 and then 253, and 1 drops to 0.
  EXPECT_EQ(flat.SampleBilinear(1.0f, 1.0f), Bgra(98, 0, 0, 253));
  EXPECT_EQ(column.SampleBilinear(0.0f, 1.0f), Bgra(99, 0, 0, 254));
  EXPECT_EQ(row.SampleBilinear(1.0f, 0.0f), Bgra(98, 0, 0, 253));
  // A bitmap without pixels yields a zero sample instead of reading memory.
  EXPECT_EQ(MBitmap().SampleBilinear(0.0f, 0.0f), Bgra(0, 0, 0, 0));
}

class StretchKernelTest : public ::testing::Test {
 protected:
  StretchKernelTest() { Fill(target, kBackground); }
  MBitmap target{{30, 30}, false};
};

// Even at scale 1 every pixel goes through the sampler, so white 255 comes out as 253. Rectangles
// include their right and bottom edges: 0 to 4 covers five pixels, and column 5 must stay
// background.
TEST_F(StretchKernelTest, SameSizeIsNotAnIdentity) {
  MBitmap white({5, 5}, false);
  Fill(white, Bgra(255, 255, 255, 255));
  MRect r{0, 0, 4, 4};
  StretchBltKernel<MColorOp::Copy>(target, r, white, 0, 0, 4, 4, kOpaque);
  EXPECT_EQ(At(target, 2, 3), Bgra(253, 253, 253, 253));
  // Set again because the kernel may have changed it.
  r = {0, 0, 4, 4};
  StretchBltKernel<MColorOp::Copy>(target, r, white, 0, 0, 4, 4, Bgra(0, 0, 0, 128));
  // The alpha of the colour argument scales only the alpha written, 254 * 128 >> 8 = 127; the
  // colour bytes stay at 253.
  EXPECT_EQ(At(target, 2, 3), Bgra(253, 253, 253, (254 * 128) >> 8));
  EXPECT_EQ(At(target, 5, 3), kBackground);
}

// Destination column x shows the sample at the expected source coordinate.
void ExpectColumns(MBitmap& target, const MBitmap& source, int y, std::initializer_list<float> xs, int firstX = 0) {
  // The source is sampled in its row 0 whatever target row y is looked at, so this fits only blits
  // whose row y shows source row 0.
  int x = firstX;
  for (float u : xs) {
    // Starts from the background because the pixel operation works on an existing destination
    // pixel.
    MColor expected = kBackground;
    const MColor s = source.SampleBilinear(u, 0.0f);
    MPixelOperation<MColorOp::Copy>::Apply(expected, s, SourceWeight(s, 255));
    EXPECT_EQ(At(target, x, y), expected) << "column " << x << " sampling " << u;
    ++x;
  }
}

// The first and last destination pixels land exactly on the two ends of the source span, so the
// step is the source span divided by the destination width less one. Clipping must drop columns
// without shifting the samples of the others.
TEST_F(StretchKernelTest, EndPixelsAlignAndClippingKeepsCoordinates) {
  MBitmap ramp({12, 1}, false);
  FillRamp(ramp);
  struct Case {
    MRect clip, dst;
    float sl, sr;
    int firstX;
    std::initializer_list<float> samples;  // of columns firstX, firstX + 1, …
    // The right edge expected in the rectangle after the call, and the last column drawn.
    int lastX;
  };
  // In the fourth case the step is 18 / 9 = 2: column 4 samples 10, while column 5 would sample
  // 12, beyond the last source column 11, so drawing ends at 4. In the fifth, -3 + 6 * 0.5 = 0
  // makes column 6 the first one drawn.
  const Case cases[] = {
      {{0, 0, 29, 29}, {0, 0, 4, 0}, 0, 2, 0, {0, 0.5f, 1, 1.5f, 2}, 4},
      {{0, 0, 29, 29}, {0, 0, 4, 0}, 0, 8, 0, {0, 2, 4, 6, 8}, 4},
      {{5, 0, 29, 29}, {0, 0, 8, 0}, 0, 8, 5, {5, 6, 7, 8}, 8},              // 5 pixels left of the clip
      {{0, 0, 29, 29}, {0, 0, 9, 0}, 2, 20, 0, {2, 4, 6, 8, 10}, 4},         // right beyond the source
      {{0, 0, 29, 29}, {0, 0, 10, 0}, -3, 2, 6, {0, 0.5f, 1, 1.5f, 2}, 10},  // left of -3 at scale 0.5
      {{0, 0, 29, 29}, {3, 0, 3, 0}, 4, 9, 3, {4}, 3},                       // one pixel wide: the source left
      {{0, 0, 29, 29}, {0, 0, 3, 0}, 7, 7, 0, {7, 7, 7, 7}, 3},              // one source column
  };
  for (const Case& c : cases) {
    Fill(target, kBackground);
    target.SetClipRect(c.clip);
    MRect r = c.dst;
    StretchBltKernel<MColorOp::Copy>(target, r, ramp, c.sl, 0, c.sr, 0, kOpaque);
    ExpectColumns(target, ramp, 0, c.samples, c.firstX);
    EXPECT_EQ(r.left, c.firstX);
    EXPECT_EQ(r.right, c.lastX);
    for (int x = 0; x < 30; ++x) {
      if (x < c.firstX || x > c.lastX) {
        EXPECT_EQ(At(target, x, 0), kBackground) << x;
      }
    }
  }
}

// Covers spans wholly right of, left of and below the source, then spans whose ends are reversed
// in x and in y. Reversed spans are not mirrored; they draw nothing.
TEST_F(StretchKernelTest, SpansThatMissTheSourceDrawNothing) {
  MBitmap ramp({6, 6}, false);
  FillRamp(ramp);
  struct Case {
    float l, t, r, b;
  };
  const Case cases[] = {{6, 0, 9, 5}, {-5, 0, -1, 5}, {0, 6, 5, 9}, {3, 0, 2, 5}, {0, 4, 5, 1}};
  for (const Case& c : cases) {
    MRect r{0, 0, 9, 9};
    StretchBltKernel<MColorOp::Copy>(target, r, ramp, c.l, c.t, c.r, c.b, kOpaque);
  }
  // The right edge lies before the left one, which makes the destination empty.
  MRect reversed{5, 0, 4, 9};
  StretchBltKernel<MColorOp::Copy>(target, reversed, ramp, 0, 0, 5, 5, kOpaque);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) ASSERT_EQ(At(target, x, y), kBackground) << x << "," << y;
  }
}

// This form scales columns but copies source rows 0 to 3 unscaled, over and over. The repeat
// counts from the rectangle's own top: with the clip at 12, the first visible row shows source row
// (12 - 10) % 4 = 2, not 0.
TEST_F(StretchKernelTest, HorizontalFormRepeatsRowsFromTheUnclippedTop) {
  MBitmap ramp({3, 6}, false);
  FillRamp(ramp);
  for (int clipTop : {0, 12}) {
    Fill(target, kBackground);
    target.SetClipRect({0, clipTop, 29, 29});
    MRect r{0, 10, 4, 19};
    StretchBltHKernel<MColorOp::Copy>(target, r, ramp, 0.0f, 0, 2.0f, 3, kOpaque);
    for (int y = 0; y < 30; ++y) {
      const bool drawn = y >= std::max(10, clipTop) && y <= 19;
      MColor expected = kBackground;
      if (drawn) {
        const MColor s = ramp.SampleBilinear(0.5f, static_cast<float>((y - 10) % 4));
        MPixelOperation<MColorOp::Copy>::Apply(expected, s, SourceWeight(s, 255));
        // Recovers the row from the green byte: row 3 holds 65, sampling takes it to 63, and (63 +
        // 2) / 20 = 3.
        EXPECT_EQ((At(target, 1, y).green + 2) / 20, (y - 10) % 4) << y;
      }
      ASSERT_EQ(At(target, 1, y), expected) << "clip top " << clipTop << " row " << y;
    }
  }
  // Rows cut to the source; no rows left draws nothing.
  Fill(target, kBackground);
  // The loop left the clip starting at row 12, which would hide the rows looked at next.
  target.SetClipRect({0, 0, 29, 29});
  MRect r{0, 0, 4, 9};
  StretchBltHKernel<MColorOp::Copy>(target, r, ramp, 0.0f, 7, 2.0f, 9, kOpaque);
  r = {0, 0, 4, 9};
  StretchBltHKernel<MColorOp::Copy>(target, r, ramp, 0.0f, -4, 2.0f, -1, kOpaque);
  EXPECT_EQ(At(target, 0, 0), kBackground);
  r = {0, 0, 0, 9};
  // Rows 4 to 9 are cut to 4 and 5 before repeating, so the period is 2 and target row 3 shows row
  // 5.
  StretchBltHKernel<MColorOp::Copy>(target, r, ramp, 0.0f, 4, 0.0f, 9, kOpaque);  // rows 4 and 5
  EXPECT_EQ((At(target, 0, 0).green + 2) / 20, 4);
  EXPECT_EQ((At(target, 0, 3).green + 2) / 20, 5);
}

// The mirror case: columns 1 to 3 repeat from the unclipped left edge 2, so column 5, the first
// inside the clip, shows source column 1 + (5 - 2) % 3 = 1. Rows are scaled by 2 / 4, which puts
// target row 2 on source row 1.
TEST_F(StretchKernelTest, VerticalFormRepeatsColumns) {
  MBitmap ramp({4, 3}, false);
  FillRamp(ramp);
  MRect r{2, 0, 11, 4};
  target.SetClipRect({5, 0, 29, 29});
  StretchBltVKernel<MColorOp::Copy>(target, r, ramp, 1, 0.0f, 3, 2.0f, kOpaque);
  for (int x = 0; x < 14; ++x) {
    MColor expected = kBackground;
    if (x >= 5 && x <= 11) {
      const MColor s = ramp.SampleBilinear(static_cast<float>(1 + (x - 2) % 3), 1.0f);
      MPixelOperation<MColorOp::Copy>::Apply(expected, s, SourceWeight(s, 255));
    }
    ASSERT_EQ(At(target, x, 2), expected) << x;
  }
}

TEST_F(StretchKernelTest, AlphablendScalesUpAndDownAcrossTheWholeRectangle) {
  MBitmap ramp({8, 8}, false);
  FillRamp(ramp);
  MRect r{0, 0, 15, 15};
  // Sixteen destination pixels span source 0 to 7, hence the step of 7 / 15 used for the expected
  // samples.
  StretchBltKernel<MColorOp::Alphablend>(target, r, ramp, 0, 0, 7, 7, Bgra(0, 0, 0, 200));
  for (int y : {0, 5, 15}) {
    for (int x : {0, 7, 15}) {
      MColor expected = kBackground;
      const MColor s = ramp.SampleBilinear(x * (7.0f / 15.0f), y * (7.0f / 15.0f));
      MPixelOperation<MColorOp::Alphablend>::Apply(expected, s, SourceWeight(s, 200));
      EXPECT_EQ(At(target, x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(At(target, 16, 16), kBackground);
}

// --- resizing -----------------------------------------------------------------

TEST(MBitmapResizeTest, SizesAndSamples) {
  MBitmap bitmap({3, 3}, false);
  FillRamp(bitmap);
  // Resizing to the present size leaves the pixels alone: 45 would be 43 after a resample.
  bitmap.Resize({3, 3});
  EXPECT_EQ(At(bitmap, 2, 2), Bgra(45, 45, 200, 255));
  EXPECT_FALSE(bitmap.HasSysBitmap());

  MBitmap one;
  one.CopyFrom(bitmap);
  one.Resize({1, 1});
  ASSERT_EQ(one.GetWidth(), 1);
  EXPECT_EQ(At(one, 0, 0), Bgra(3, 3, 198, 253));  // the sample at (0, 0): each byte b as max(0, b - 2)
  EXPECT_TRUE(one.HasSysBitmap());
  EXPECT_EQ(one.GetClipRect(), (MRect{0, 0, 0, 0}));

  MBitmap up;
  up.CopyFrom(bitmap);
  // Columns step by 2 / 4 and rows by 2 / 1, so pixel (1, 1) is the sample at (0.5, 2).
  up.Resize({5, 2});
  ASSERT_EQ(up.GetWidth(), 5);
  EXPECT_EQ(At(up, 1, 1), bitmap.SampleBilinear(0.5f, 2.0f));  // alpha 255 stays

  // A zero size in both directions keeps size and pixels and only drops the system bitmap; zero in
  // one direction, as below, empties the bitmap.
  one.Resize({0, 0});
  EXPECT_EQ(one.GetWidth(), 1);
  EXPECT_FALSE(one.HasSysBitmap());
  EXPECT_EQ(At(one, 0, 0), Bgra(3, 3, 198, 253));
  one.Resize({0, 4});
  EXPECT_TRUE(one.IsEmpty());
}

}  // namespace

namespace {

// The row-by-row walk gives, pixel for pixel, what the plain walk gives,
// enlarging and shrinking, at awkward widths and for sources one pixel
// wide or high.
TEST(StretchWalkTest, RowWalkMatchesThePixelWalk) {
  struct Case {
    int sw, sh, dw, dh;
  };
  const Case cases[] = {{7, 5, 31, 13}, {31, 23, 7, 5},   {1, 9, 5, 17}, {9, 1, 17, 3},
                        {2, 2, 1, 1},   {13, 11, 13, 11}, {5, 6, 4, 29}, {64, 64, 1023, 2}};
  // A fixed seed makes a failure repeatable; the unsigned arithmetic wraps by definition.
  uint32_t seed = 12345;
  auto next = [&seed] { return static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 23); };
  for (const Case& c : cases) {
    MBitmap source({c.sw, c.sh}, false);
    for (int i = 0; i < c.sw * c.sh; ++i) source.GetPixels()[i] = Bgra(next(), next(), next(), next());
    MBitmap fast({c.dw, c.dh}, false), plain({c.dw, c.dh}, false);
    // Both targets get the same start pixel, because Alphablend mixes with what is already there.
    for (int i = 0; i < c.dw * c.dh; ++i) fast.GetPixels()[i] = plain.GetPixels()[i] = Bgra(next(), next(), 9, 200);
    MRect r{0, 0, c.dw - 1, c.dh - 1};
    StretchBltKernel<MColorOp::Alphablend>(fast, r, source, 0, 0, c.sw - 1.0f, c.sh - 1.0f, Bgra(0, 0, 0, 230));
    stretch::ScaledAxis columns, rows;
    ASSERT_TRUE(stretch::MapScaledAxis(0, c.dw - 1, 0, c.sw - 1.0f, 0, c.dw - 1, c.sw, columns));
    ASSERT_TRUE(stretch::MapScaledAxis(0, c.dh - 1, 0, c.sh - 1.0f, 0, c.dh - 1, c.sh, rows));
    // The strength 230 must equal the alpha given to the kernel above, or the two results could
    // not match.
    stretch::Walk<MColorOp::Alphablend>(plain, stretch::DirectPixels{source.GetPixels()}, c.sw, c.sh, columns, rows,
                                        230);
    for (int i = 0; i < c.dw * c.dh; ++i) {
      ASSERT_EQ(fast.GetPixels()[i], plain.GetPixels()[i])
          << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " pixel " << i;
    }
  }
}

}  // namespace
