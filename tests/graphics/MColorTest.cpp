/*
 * Pins down the integer arithmetic of the colour type and of the bitmap-wide transforms. Plain
 * tests compare single conversions between channels and hue, saturation and value with results
 * worked out by hand. The fixture's tests write one or two pixels, run a transform over the whole
 * bitmap and read the pixels back. Results are compared exactly, so even a change in rounding
 * shows up as a failure.
 */
#include "GraphicsTestSupport.h"
#include "graphics/MBitmap.h"
#include "values/MColor.h"

#include <gtest/gtest.h>

namespace {

struct HsvCase {
  // As int the values print as numbers in the failure message; uint8_t would stream as characters.
  int h, s, v;
  int red, green, blue;
};

TEST(MColorTest, SetHSVFollowsTheIntegerSectors) {
  const HsvCase cases[] = {
      {0, 255, 255, 255, 0, 0},    // red
      {85, 255, 255, 1, 255, 0},   // just before the green sector boundary
      {170, 255, 255, 0, 3, 255},  // just before the blue one
      {200, 0, 77, 77, 77, 77},    // saturation 0 is grey
      // h 255: q 1530, sector 5 (odd), f 250; p = (155 * 201) >> 8 = 121,
      // m = ((255 - ((101 * 250) >> 8)) * 201) >> 8 = 123.
      {255, 100, 200, 200, 121, 123},
  };
  for (const HsvCase& c : cases) {
    // The 9s have to be overwritten by SetHSV, while alpha 42 has to come through unchanged.
    MColor color = Bgra(9, 9, 9, 42);
    color.SetHSV(static_cast<uint8_t>(c.h), static_cast<uint8_t>(c.s), static_cast<uint8_t>(c.v));
    EXPECT_EQ(color, Bgra(c.blue, c.green, c.red, 42)) << "h " << c.h << " s " << c.s << " v " << c.v;
  }
}

TEST(MColorTest, AnalysisTruncatesTheHueTowardZero) {
  EXPECT_EQ(MColor::HueOf(MColor::FromRGBA(200, 0, 100, 255)), 235);  // -21 mod 256
  EXPECT_EQ(MColor::HueOf(MColor::FromRGBA(200, 1, 2, 255)), 0);      // -0.21 toward zero
  EXPECT_EQ(MColor::HueOf(MColor::FromRGBA(90, 90, 90, 255)), 0);
  EXPECT_EQ(MColor::SaturationOf(MColor::FromRGBA(200, 100, 50, 0)), 191);  // 150 * 255 / 200
  EXPECT_EQ(MColor::ValueOf(MColor::FromRGBA(20, 100, 50, 0)), 100);
}

TEST(MColorTest, EqualizerPointColorsUseSaturation100) {
  MColor expected{0, 0, 0, 255};
  expected.SetHSV(31, 100, 60);
  // Entry 9 must equal entry 1, and entry 8 entry 0: the colours repeat with a period of eight.
  EXPECT_EQ(EqualizerPointColors[1], expected);
  EXPECT_EQ(EqualizerPointColors[9], expected);
  EXPECT_EQ(EqualizerPointColors[8], EqualizerPointColors[0]);
}

class ColorTransformTest : public ::testing::Test {
 protected:
  void SetUp() override { bitmap.Create({3, 1}, false); }
  MBitmap bitmap;
};

TEST_F(ColorTransformTest, ColorizeWithAlphaZeroOnlyRounds) {
  At(bitmap, 0, 0) = Bgra(255, 1, 128, 77);
  // At alpha 0 the tint has no weight, yet each colour channel still goes through (c * 255) >> 8:
  // 255 gives 254, 1 gives 0 and 128 gives 127.
  bitmap.Colorize(MColor::FromRGBA(0, 255, 0, 0));
  EXPECT_EQ(At(bitmap, 0, 0), Bgra(254, 0, 127, 77));
}

TEST_F(ColorTransformTest, ColorizeKeepsBlackAndGreysWhateverTheHue) {
  At(bitmap, 0, 0) = Bgra(0, 0, 0, 255);
  At(bitmap, 1, 0) = Bgra(100, 100, 100, 3);
  bitmap.Colorize(MColor::FromRGBA(0, 0, 255, 255));
  EXPECT_EQ(At(bitmap, 0, 0), Bgra(0, 0, 0, 255));
  EXPECT_EQ(At(bitmap, 1, 0), Bgra(99, 99, 99, 3));  // (100 * 255) >> 8
}

TEST_F(ColorTransformTest, ColorizeHueAndSaturationTakesBothFromTheColour) {
  At(bitmap, 0, 0) = Bgra(50, 50, 200, 255);
  bitmap.ColorizeHueAndSaturation(MColor::FromRGBA(0, 255, 0, 255));  // hue 85, saturation 255
  MColor t{0, 0, 0, 0};
  // 200 is the pixel's largest channel, which is its value and is kept; hue and saturation are
  // replaced.
  t.SetHSV(85, 255, 200);
  EXPECT_EQ(At(bitmap, 0, 0), Bgra((t.blue * 255) >> 8, (t.green * 255) >> 8, (t.red * 255) >> 8, 255));
}

TEST_F(ColorTransformTest, AdjustSaturationByZeroGivesTheGreyOfTheValue) {
  At(bitmap, 0, 0) = Bgra(10, 200, 30, 5);
  bitmap.AdjustSaturation(0, 0.0f);
  EXPECT_EQ(At(bitmap, 0, 0), Bgra(200, 200, 200, 5));
  At(bitmap, 1, 0) = Bgra(10, 200, 30, 5);
  bitmap.AdjustSaturation(1000, 1.0f);  // clamped to 255
  EXPECT_EQ(MColor::SaturationOf(At(bitmap, 1, 0)), 255);
}

TEST(MColorTest, TransformsOfAPalettisedBitmapChangeThePaletteOnly) {
  MColor palette[256] = {};
  palette[7] = Bgra(10, 200, 30, 5);
  MBitmap bitmap;
  bitmap.CreatePalettised({2, 2}, palette);
  bitmap.GetIndices()[3] = 7;
  bitmap.AdjustSaturation(0, 0.0f);
  EXPECT_EQ(bitmap.GetPalette()[7], Bgra(200, 200, 200, 5));
  EXPECT_EQ(bitmap.GetIndices()[3], 7);
}

}  // namespace
