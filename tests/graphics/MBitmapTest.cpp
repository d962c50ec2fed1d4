/*
 * Checks the bitmap's two pixel forms, 32-bit colours and palette indices, and its ties to native
 * bitmaps and icons. Colour pixels may live in a system bitmap's memory or apart from it, and
 * several tests hinge on which: the same pointer, a detached copy or no system bitmap at all. The
 * copy and contrast tests check that work stays inside the clip rectangle, whose right and bottom
 * are inclusive. Sizes and sources that are refused must leave the bitmap empty.
 */
#include "GraphicsTestSupport.h"
#include "display/graphics/native_graphics.h"
#include "graphics/MBitmap.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace platform = vellisant::platform;

namespace {

// A w x h bitmap whose pixel (x, y) is (x, y, 7, 255).
void FillCoordinates(MBitmap& bitmap) {
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) At(bitmap, x, y) = Bgra(x, y, 7, 255);
  }
}

TEST(MBitmapTest, CreateWithTheSameSizeKeepsEverything) {
  MBitmap bitmap({4, 3}, true);
  MColor* pixels = bitmap.GetPixels();
  MSysBitmap* sys = bitmap.GetSysBitmap();
  bitmap.SetClipRect({1, 1, 2, 2});
  // The size matches, so the call changes nothing, not even the storage kind that the second
  // argument asks for.
  bitmap.Create({4, 3}, false);
  EXPECT_EQ(bitmap.GetPixels(), pixels);
  EXPECT_EQ(bitmap.GetSysBitmap(), sys);
  EXPECT_EQ(bitmap.GetClipRect(), (MRect{1, 1, 2, 2}));
  EXPECT_TRUE(bitmap.ArePixelsSystemMemory());
  EXPECT_EQ(reinterpret_cast<uint8_t*>(pixels), sys->GetBitmap()->bits);
}

TEST(MBitmapTest, SizesBelowOneOrAboveTheLimitsLeaveItEmpty) {
  MBitmap bitmap({5, 5}, false);
  // A size below one empties the bitmap quietly, while one above the limits also throws.
  bitmap.Create({0, 5}, false);
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_EQ(bitmap.GetClipRect(), MRect::Empty());
  bitmap.Create({-1, 1}, true);
  EXPECT_TRUE(bitmap.IsEmpty());
  // One side too long, an area of 2^28, and an area of 2^32, which would wrap to 0 in 32-bit
  // arithmetic and look small.
  for (MVector2DT<int32_t> size :
       {MVector2DT<int32_t>{16385, 1}, MVector2DT<int32_t>{16384, 16384}, MVector2DT<int32_t>{0x10000, 0x10000}}) {
    // Made again each time, so the checks show that a refused size drops the old pixels.
    bitmap.Create({5, 5}, false);
    EXPECT_MEXCEPTION_CODE(bitmap.Create(size, false), "Out of memory.", 0);
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_EQ(bitmap.GetPixels(), nullptr);
  }
  bitmap.Create({16384, 4096}, false);  // exactly 2^26 pixels
  EXPECT_EQ(bitmap.GetWidth(), 16384);
}

TEST(MBitmapTest, CreateOfAPalettisedBitmapMakesA32BitOne) {
  MColor palette[256] = {};
  MBitmap bitmap;
  bitmap.CreatePalettised({3, 2}, palette);
  EXPECT_TRUE(bitmap.IsPalettised());
  EXPECT_EQ(bitmap.GetPixels(), nullptr);
  // The size is equal here too, but a palettised bitmap is rebuilt, not kept.
  bitmap.Create({3, 2}, false);
  EXPECT_FALSE(bitmap.IsPalettised());
  EXPECT_NE(bitmap.GetPixels(), nullptr);
}

TEST(MBitmapTest, SetClipRectClampsButTheSystemBitmapKeepsTheRectangle) {
  MBitmap bitmap({100, 50}, true);
  bitmap.SetClipRect({-10, -10, 1000, 1000});
  EXPECT_EQ(bitmap.GetClipRect(), (MRect{0, 0, 99, 49}));
  EXPECT_EQ(bitmap.GetSysBitmap()->GetClipRect(), (MRect{-10, -10, 1000, 1000}));
  // Clamping treats the edges separately: left stays 200 and right falls to 99, which leaves an
  // empty rectangle.
  bitmap.SetClipRect({200, 0, 300, 10});
  EXPECT_EQ(bitmap.GetClipRect(), (MRect{200, 0, 99, 10}));
  EXPECT_TRUE(bitmap.GetClipRect().IsEmpty());
}

TEST(MBitmapTest, CopyRectFromClipsLikeTheUnclippedCopy) {
  MBitmap source({10, 10}, false);
  FillCoordinates(source);
  MBitmap target({20, 20}, false);
  Fill(target, Bgra(0, 0, 0, 0));
  target.SetClipRect({5, 0, 19, 19});
  // Starting 5 pixels left of the clip: the source is read from x + 5.
  MRect d{0, 0, 7, 0};
  // The rectangle goes in and out, returning the part really copied. The 5 columns cut at the left
  // are added to the source position, so target (5, 0) shows source (1 + 5, 2).
  target.CopyRectFrom(d, source, {1, 2});
  EXPECT_EQ(d, (MRect{5, 0, 7, 0}));
  EXPECT_EQ(At(target, 5, 0), Bgra(6, 2, 7, 255));
  EXPECT_EQ(At(target, 4, 0), Bgra(0, 0, 0, 0));
  // A negative source x moves the destination right.
  target.SetClipRect({0, 0, 19, 19});
  d = {0, 1, 3, 1};
  // Source columns -2 and -1 do not exist, so the copy begins at target column 2 with source
  // column 0.
  target.CopyRectFrom(d, source, {-2, 0});
  EXPECT_EQ(d, (MRect{2, 1, 3, 1}));
  EXPECT_EQ(At(target, 2, 1), Bgra(0, 0, 7, 255));
  // Past the source's right edge: stops at its last column.
  d = {0, 3, 19, 3};
  // Source columns 6 to 9 give four pixels, so the right edge comes back as 3.
  target.CopyRectFrom(d, source, {6, 0});
  EXPECT_EQ(d, (MRect{0, 3, 3, 3}));
  EXPECT_EQ(At(target, 3, 3), Bgra(9, 0, 7, 255));
}

TEST(MBitmapTest, CopyRectFromReadsAPalettisedSourceAndLeavesAPalettisedTarget) {
  MColor palette[256] = {};
  palette[1] = Bgra(1, 2, 3, 4);
  MBitmap indexed;
  indexed.CreatePalettised({2, 1}, palette);
  indexed.GetIndices()[0] = 1;
  indexed.GetIndices()[1] = 0;
  MBitmap target({2, 1}, false);
  Fill(target, Bgra(9, 9, 9, 9));
  MRect d{0, 0, 1, 0};
  // Indices are looked up in the palette, alpha included, so index 1 arrives as Bgra(1, 2, 3, 4).
  target.CopyRectFrom(d, indexed, {0, 0});
  EXPECT_EQ(At(target, 0, 0), Bgra(1, 2, 3, 4));
  EXPECT_EQ(At(target, 1, 0), Bgra(0, 0, 0, 0));
  d = {0, 0, 1, 0};
  indexed.CopyRectFrom(d, target, {0, 0});
  EXPECT_EQ(indexed.GetIndices()[0], 1);
  EXPECT_EQ(indexed.GetPalette()[0], Bgra(0, 0, 0, 0));
}

TEST(MBitmapTest, CopyFromDestroysWhatTheTargetHeld) {
  MBitmap source({3, 2}, false);
  FillCoordinates(source);
  MBitmap target({8, 8}, true);
  // The target takes the source's size with a full clip, and loses its system bitmap because the
  // copy does not make one.
  target.CopyFrom(source);
  EXPECT_EQ(target.GetWidth(), 3);
  EXPECT_EQ(target.GetHeight(), 2);
  EXPECT_FALSE(target.HasSysBitmap());
  EXPECT_EQ(target.GetClipRect(), (MRect{0, 0, 2, 1}));
  EXPECT_EQ(std::memcmp(target.GetPixels(), source.GetPixels(), 6 * sizeof(MColor)), 0);
}

TEST(MBitmapTest, CopyOfAPalettisedBitmapKeepsItsIndicesInline) {
  MColor palette[256] = {};
  palette[200] = Bgra(5, 6, 7, 8);
  MBitmap source;
  source.CreatePalettised({2, 2}, palette);
  std::memset(source.GetIndices(), 200, 4);
  MBitmap copy;
  copy.CopyFrom(source);
  // Destroying the source first shows that the copy has its own indices and palette.
  source.Destroy();
  EXPECT_TRUE(copy.IsPalettised());
  EXPECT_FALSE(copy.HasSysBitmap());
  EXPECT_EQ(copy.GetColorAt(1, 1), Bgra(5, 6, 7, 8));
  copy.CreateSysBitmap();
  ASSERT_TRUE(copy.HasSysBitmap());
  EXPECT_EQ(copy.GetSysBitmap()->GetBitmap()->bits_per_pixel, 8);
}

TEST(MBitmapTest, CreateSysBitmapMakesACopyUnlessThePixelsAreSystemMemory) {
  MBitmap plain({2, 2}, false);
  Fill(plain, Bgra(1, 2, 3, 4));
  plain.CreateSysBitmap();
  ASSERT_TRUE(plain.HasSysBitmap());
  At(plain, 0, 0) = Bgra(9, 9, 9, 9);  // later drawing does not reach the copy
  EXPECT_EQ(reinterpret_cast<MColor*>(plain.GetSysBitmap()->GetBitmap()->bits)[0], Bgra(1, 2, 3, 4));

  MBitmap system({2, 2}, true);
  MSysBitmap* sys = system.GetSysBitmap();
  Fill(system, Bgra(1, 2, 3, 4));
  // These pixels already are the system bitmap's memory, so the same object must stay.
  system.CreateSysBitmap();
  EXPECT_EQ(system.GetSysBitmap(), sys);
  EXPECT_EQ(At(system, 1, 1), Bgra(1, 2, 3, 4));
}

TEST(MBitmapTest, AlphaSysBitmapIsPremultipliedByShifting) {
  MBitmap bitmap({3, 1}, false);
  At(bitmap, 0, 0) = Bgra(200, 100, 50, 128);
  At(bitmap, 1, 0) = Bgra(255, 255, 255, 255);
  At(bitmap, 2, 0) = Bgra(90, 80, 70, 0);
  bitmap.CreateAlphaSysBitmap();
  ASSERT_NE(bitmap.GetAlphaSysBitmap(), nullptr);
  const auto* p = reinterpret_cast<const MColor*>(bitmap.GetAlphaSysBitmap()->GetBitmap()->bits);
  // A channel becomes channel * alpha >> 8, so 200 at alpha 128 gives 100. The shift divides by
  // 256, which is why 255 at full alpha ends as 254. The alpha itself is kept.
  EXPECT_EQ(p[0], Bgra(100, 50, 25, 128));
  EXPECT_EQ(p[1], Bgra(254, 254, 254, 255));
  EXPECT_EQ(p[2], Bgra(0, 0, 0, 0));
  bitmap.ReleaseAlphaSysBitmap();
  EXPECT_EQ(bitmap.GetAlphaSysBitmap(), nullptr);
  MBitmap empty;
  EXPECT_MEXCEPTION_CODE(empty.CreateAlphaSysBitmap(), "Could not create system bitmap with alpha.", 0);
}

TEST(MBitmapTest, FlipVerticalSwapsRowsAroundTheMiddle) {
  MBitmap bitmap({2, 3}, false);
  FillCoordinates(bitmap);
  // Rows 0 and 2 change places and row 1 stays.
  bitmap.FlipVertical();
  EXPECT_EQ(At(bitmap, 1, 0), Bgra(1, 2, 7, 255));
  EXPECT_EQ(At(bitmap, 1, 1), Bgra(1, 1, 7, 255));
  EXPECT_EQ(At(bitmap, 0, 2), Bgra(0, 0, 7, 255));
  MBitmap one({3, 1}, false);
  FillCoordinates(one);
  one.FlipVertical();
  EXPECT_EQ(At(one, 2, 0), Bgra(2, 0, 7, 255));
}

TEST(MBitmapTest, CreateFromSysBitmapMakesAlphaFreeBitmapsOpaque) {
  platform::native_bitmap* native = platform::create_dib_section(2, 1, 32, nullptr);
  ASSERT_NE(native, nullptr);
  auto* p = reinterpret_cast<MColor*>(native->bits);
  // When all alphas are 0 the source counts as having none, and the pixels become opaque. The
  // single nonzero alpha set below makes the stored alphas count as they are, zeros included.
  p[0] = Bgra(1, 2, 3, 0);
  p[1] = Bgra(4, 5, 6, 0);
  MSysBitmap sys(native, true);
  MBitmap bitmap({7, 7}, true);
  ASSERT_TRUE(bitmap.CreateFromSysBitmap(sys));
  EXPECT_FALSE(bitmap.HasSysBitmap());
  EXPECT_EQ(At(bitmap, 0, 0), Bgra(1, 2, 3, 255));
  EXPECT_EQ(At(bitmap, 1, 0), Bgra(4, 5, 6, 255));
  p[1].alpha = 1;
  ASSERT_TRUE(bitmap.CreateFromSysBitmap(sys));
  EXPECT_EQ(At(bitmap, 0, 0), Bgra(1, 2, 3, 0));
  EXPECT_EQ(At(bitmap, 1, 0), Bgra(4, 5, 6, 1));
  // A bitmap's own system bitmap can be read back into it.
  MBitmap self({2, 2}, true);
  Fill(self, Bgra(1, 1, 1, 1));
  // The source is the bitmap's own storage, so it has to be read before that storage is released.
  EXPECT_TRUE(self.CreateFromSysBitmap(*self.GetSysBitmap()));
  EXPECT_EQ(At(self, 1, 1), Bgra(1, 1, 1, 1));
  MSysBitmap none(nullptr, true);
  // A failed read empties the bitmap instead of keeping the old image.
  EXPECT_FALSE(self.CreateFromSysBitmap(none));
  EXPECT_TRUE(self.IsEmpty());
}

TEST(MBitmapTest, CreateFromIconReadsTheMaskAtItsPaddedStride) {
  // 13 x 13: mask rows are 16 bytes apart when read.
  std::unique_ptr<platform::native_bitmap> color(platform::create_dib_section(13, 13, 32, nullptr));
  auto* pixels = reinterpret_cast<MColor*>(color->bits);
  for (int i = 0; i < 169; ++i) pixels[i] = Bgra(10, 20, 30, 255);
  uint32_t palette[256] = {};
  std::unique_ptr<platform::native_bitmap> mask(platform::create_dib_section(13, 13, 8, palette));
  // The mask is filled here with rows 13 bytes apart. When read at 16, (3, 5) sits at byte 5 * 16
  // + 3 = 83; a reader stepping by 13 would take that byte for (5, 6). A nonzero mask byte makes
  // its pixel transparent.
  mask->bits[12] = 1;          // (12, 0)
  mask->bits[13 * 5 + 3] = 1;  // (3, 5)
  std::unique_ptr<platform::native_icon> icon(platform::create_icon(color.get(), mask.get()));
  ASSERT_NE(icon, nullptr);
  MBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateFromIcon(icon.get()));
  EXPECT_EQ(At(bitmap, 12, 0).alpha, 0);
  EXPECT_EQ(At(bitmap, 3, 5).alpha, 0);
  EXPECT_EQ(At(bitmap, 0, 1).alpha, 255);
  EXPECT_EQ(At(bitmap, 4, 5), Bgra(10, 20, 30, 255));
  // An icon without a colour bitmap is refused, and the image read before is dropped.
  std::unique_ptr<platform::native_icon> monochrome(platform::create_icon(nullptr, mask.get()));
  EXPECT_FALSE(bitmap.CreateFromIcon(monochrome.get()));
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_FALSE(bitmap.CreateFromIcon(nullptr));
}

struct ContrastCase {
  int contrast, brightness, before, after;
};

TEST(MBitmapTest, ChangeContrastAndBrightness) {
  // The expected values equal 127 + (before - 127) * contrast / 255 + brightness, with the
  // division cut toward zero and the sum clamped to 0 to 255. For contrast 128 and value 100, -27
  // * 128 / 255 is cut to -13, giving 114. A contrast of 255 keeps the value, 0 flattens it to 127
  // and -255 mirrors it. The alpha of 33 must not change.
  const ContrastCase cases[] = {
      {255, 0, 77, 77},   {128, 0, 100, 114}, {128, 0, 200, 163}, {510, 0, 0, 0},
      {510, 0, 255, 255}, {-255, 0, 10, 244}, {0, -20, 250, 107}, {255, 60, 200, 255},
  };
  for (const ContrastCase& c : cases) {
    MBitmap bitmap({1, 1}, false);
    At(bitmap, 0, 0) = Bgra(c.before, c.before, c.before, 33);
    bitmap.ChangeContrastAndBrightness(c.contrast, c.brightness);
    EXPECT_EQ(At(bitmap, 0, 0), Bgra(c.after, c.after, c.after, 33)) << "k " << c.contrast << " b " << c.brightness;
  }
}

TEST(MBitmapTest, ChangeContrastStaysInsideTheClip) {
  MBitmap bitmap({3, 1}, false);
  Fill(bitmap, Bgra(100, 100, 100, 1));
  bitmap.SetClipRect({1, 0, 1, 0});
  bitmap.ChangeContrastAndBrightness(0, 0);
  EXPECT_EQ(At(bitmap, 0, 0), Bgra(100, 100, 100, 1));
  EXPECT_EQ(At(bitmap, 1, 0), Bgra(127, 127, 127, 1));
  // Clamped to the 3-pixel width this clip is empty, so nothing is touched; column 2 would
  // otherwise become 177.
  bitmap.SetClipRect({5, 0, 9, 0});
  bitmap.ChangeContrastAndBrightness(0, 50);
  EXPECT_EQ(At(bitmap, 2, 0), Bgra(100, 100, 100, 1));
}

}  // namespace
