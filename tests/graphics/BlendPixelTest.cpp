#include "GraphicsTestSupport.h"
#include "graphics/raster/BlendPixel.h"

#include <gtest/gtest.h>

namespace {

// One pixel changed by operation Op with operand o at weight a.
template <MColorOp Op>
MColor Apply(MColor d, const MColor& o, int a) {
  MPixelOperation<Op>::Apply(d, o, a);
  return d;
}

TEST(BlendPixelTest, WeightComesFromAlphaAndCoverage) {
  EXPECT_EQ(SolidWeight(Bgra(0, 0, 0, 255), 255), 255);
  EXPECT_EQ(SolidWeight(Bgra(0, 0, 0, 0), 255), 0);
  EXPECT_EQ(SolidWeight(Bgra(0, 0, 0, 255), 0), 0);
  EXPECT_EQ(SolidWeight(Bgra(0, 0, 0, 127), 255), 127);
  EXPECT_EQ(SourceWeight(Bgra(0, 0, 0, 200), 128), 100);  // 201 * 128 >> 8
}

TEST(BlendPixelTest, OpaqueWhiteAlphablendGives254AndKeepsAlpha) {
  MBitmap bitmap({2, 1}, false);
  Fill(bitmap, Bgra(0, 77, 255, 33));
  BlendPixel<MColorOp::Alphablend>(Bgra(255, 255, 255, 255), bitmap, 1, 0, 255);
  EXPECT_EQ(At(bitmap, 1, 0), Bgra(254, 254, 254, 33));
  EXPECT_EQ(At(bitmap, 0, 0), Bgra(0, 77, 255, 33));
}

TEST(BlendPixelTest, SourceFormTakesOnlyTheAlphaOfTheColour) {
  MBitmap bitmap({1, 1}, false);
  Fill(bitmap, Bgra(0, 0, 0, 9));
  BlendSourcePixel<MColorOp::Copy>(Bgra(1, 2, 3, 128), bitmap, 0, 0, Bgra(10, 20, 30, 255));
  EXPECT_EQ(At(bitmap, 0, 0), Bgra(10, 20, 30, 128));
}

// At weight 0 the blending operations lower each channel from 1 up by one;
// the others leave the pixel alone.
TEST(BlendPixelTest, WeightZero) {
  const MColor d = Bgra(1, 128, 255, 200);
  const MColor o = Bgra(90, 10, 240, 255);
  const MColor lowered = Bgra(0, 127, 254, 200);
  EXPECT_EQ(Apply<MColorOp::Alphablend>(d, o, 0), lowered);
  EXPECT_EQ(Apply<MColorOp::Modulate>(d, o, 0), lowered);
  EXPECT_EQ(Apply<MColorOp::Color>(d, o, 0), lowered);
  EXPECT_EQ(Apply<MColorOp::Invert>(d, o, 0), lowered);
  EXPECT_EQ(Apply<MColorOp::Difference>(d, o, 0), lowered);
  EXPECT_EQ(Apply<MColorOp::IncContrast>(d, o, 0), lowered);
  EXPECT_EQ(Apply<MColorOp::DecContrast>(d, o, 0), lowered);
  EXPECT_EQ(Apply<MColorOp::Overlay>(d, o, 0), lowered);
  EXPECT_EQ(Apply<MColorOp::Add>(d, o, 0), d);
  EXPECT_EQ(Apply<MColorOp::Subtract>(d, o, 0), d);
  EXPECT_EQ(Apply<MColorOp::Lighten>(d, o, 0), d);
  EXPECT_EQ(Apply<MColorOp::Darken>(d, o, 0), d);
  EXPECT_EQ(Apply<MColorOp::LightenByContrast>(d, o, 0), d);
  EXPECT_EQ(Apply<MColorOp::DarkenByContrast>(d, o, 0), d);
}

TEST(BlendPixelTest, CopyAndOverlayWriteAlpha) {
  EXPECT_EQ(Apply<MColorOp::Copy>(Bgra(1, 2, 3, 255), Bgra(10, 20, 30, 255), 0), Bgra(10, 20, 30, 0));
  // Onto alpha 0 the pixel is replaced whole.
  EXPECT_EQ(Apply<MColorOp::Overlay>(Bgra(99, 99, 99, 0), Bgra(10, 20, 30, 255), 100), Bgra(10, 20, 30, 100));
  // Otherwise blended, the alpha raised and stopped at 255.
  EXPECT_EQ(Apply<MColorOp::Overlay>(Bgra(0, 0, 0, 200), Bgra(255, 255, 255, 255), 100),
            Bgra(99, 99, 99, 255));  // (255 * 100) >> 8
}

TEST(BlendPixelTest, ArithmeticOperations) {
  // AddAndOverflow wraps and ignores the weight.
  EXPECT_EQ(Apply<MColorOp::AddAndOverflow>(Bgra(200, 0, 255, 7), Bgra(100, 5, 1, 0), 0), Bgra(44, 5, 0, 7));
  // Add: ((o + 1) * a) >> 8 = (101 * 255) >> 8 = 100, stopped at 255.
  EXPECT_EQ(Apply<MColorOp::Add>(Bgra(10, 200, 0, 1), Bgra(100, 100, 100, 0), 255), Bgra(110, 255, 100, 1));
  EXPECT_EQ(Apply<MColorOp::Subtract>(Bgra(10, 200, 0, 1), Bgra(100, 100, 100, 0), 255), Bgra(0, 100, 0, 1));
  // Difference is one-sided: a channel at or above the operand goes to 0.
  EXPECT_EQ(Apply<MColorOp::Difference>(Bgra(200, 50, 0, 1), Bgra(100, 100, 255, 0), 255), Bgra(0, 49, 254, 1));
  // Invert at full weight: (255 - d) * 255 >> 8.
  EXPECT_EQ(Apply<MColorOp::Invert>(Bgra(0, 255, 100, 1), Bgra(0, 0, 0, 0), 255), Bgra(254, 0, 154, 1));
  // Modulate: m = ((d + 1) * o) >> 8 = (201 * 128) >> 8 = 100, then blend.
  EXPECT_EQ(Apply<MColorOp::Modulate>(Bgra(200, 0, 0, 1), Bgra(128, 0, 0, 0), 255), Bgra(99, 0, 0, 1));
}

TEST(BlendPixelTest, ContrastTargetsRoundTowardZero) {
  using Inc = MPixelOperation<MColorOp::IncContrast>;
  using Dec = MPixelOperation<MColorOp::DecContrast>;
  EXPECT_EQ(Inc::Target(100, 128), 0);    // trunc(-27 * 2287 / 255) + 127 = -115, clamped
  EXPECT_EQ(Inc::Target(130, 128), 153);  // trunc(3 * 2287 / 255) + 127
  EXPECT_EQ(Inc::Target(200, 255), 200);  // factor 1
  EXPECT_EQ(Dec::Target(200, 0), 127);    // flattened
  EXPECT_EQ(Dec::Target(200, 255), 200);
  EXPECT_EQ(Dec::Target(0, 128), 64);  // trunc(-127 * 128 / 255) + 127 = -63 + 127
}

TEST(BlendPixelTest, ByContrastAtFullWeight) {
  EXPECT_EQ(Apply<MColorOp::LightenByContrast>(Bgra(0, 10, 200, 3), Bgra(255, 255, 255, 0), 255),
            Bgra(255, 255, 255, 3));
  EXPECT_EQ(Apply<MColorOp::DarkenByContrast>(Bgra(255, 10, 200, 3), Bgra(0, 0, 0, 0), 255), Bgra(0, 0, 0, 3));
  // e = ((o + 1) * a) >> 8 = (128 * 255) >> 8 = 127: d * 255 / 128.
  EXPECT_EQ(Apply<MColorOp::LightenByContrast>(Bgra(100, 0, 200, 3), Bgra(127, 127, 127, 0), 255),
            Bgra(199, 0, 255, 3));
  // e = ((256 - 128) * 255) >> 8 = 127: (d - 127) * 255 / 128.
  EXPECT_EQ(Apply<MColorOp::DarkenByContrast>(Bgra(100, 200, 255, 3), Bgra(128, 128, 128, 0), 255),
            Bgra(0, 145, 255, 3));
}

TEST(BlendPixelTest, LightenAndDarkenRescaleBrightness) {
  // Black turns into the grey v = ((O + 1) * a) >> 8 = (100 * 255) >> 8 = 99.
  EXPECT_EQ(Apply<MColorOp::Lighten>(Bgra(0, 0, 0, 5), Bgra(0, 99, 0, 0), 255), Bgra(99, 99, 99, 5));
  EXPECT_EQ(Apply<MColorOp::Darken>(Bgra(0, 0, 0, 5), Bgra(0, 99, 0, 0), 255), Bgra(0, 0, 0, 5));
  // D = 100 to v = 100 + ((51 * 255) >> 8) = 150: each channel d * 150 / 100.
  EXPECT_EQ(Apply<MColorOp::Lighten>(Bgra(50, 100, 20, 5), Bgra(50, 0, 0, 0), 255), Bgra(75, 150, 30, 5));
  // v = 100 - ((256 - 200) * 255 >> 8) = 45.
  EXPECT_EQ(Apply<MColorOp::Darken>(Bgra(50, 100, 20, 5), Bgra(200, 0, 0, 0), 255), Bgra(22, 45, 9, 5));
}

TEST(BlendPixelTest, ColorTakesTheOperandsHue) {
  // A grey operand has hue 0 (red); onto a grey pixel only blend rounds.
  EXPECT_EQ(Apply<MColorOp::Color>(Bgra(80, 80, 80, 9), Bgra(50, 50, 50, 0), 255), Bgra(79, 79, 79, 9));
  // Pure blue hue onto a saturated red keeps saturation and value.
  MColor t{0, 0, 0, 0};
  t.SetHSV(170, 255, 200);
  EXPECT_EQ(Apply<MColorOp::Color>(Bgra(0, 0, 200, 9), Bgra(255, 0, 0, 0), 255),
            Bgra((t.blue * 255) >> 8, (t.green * 255) >> 8, (t.red * 255) >> 8, 9));
}

}  // namespace
