/*
 * Draws into small bitmaps through MNativeDC and compares single pixels, covering outlines, fills,
 * polygons, the focus frame, clipping, object selection, shared records and window contexts. Later
 * tests cover alpha blending, tiling and scaling, and compare the fast raster blends with a plain
 * reference. Most drawing tests follow one order: create a context over the bitmap, select pen and
 * brush, draw, read the pixels, then deselect before the objects are destroyed. Two kinds of
 * coordinates occur: shapes and AlphaBlend take inclusive right and bottom edges, while BitBlt and
 * StretchBlt take a width and a height.
 */
#include "../GraphicsTestSupport.h"
#include "display/graphics/pixel_raster.h"
#include "graphics/MBitmap.h"
#include "graphics/native/MNativeDC.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace platform = vellisant::platform;

namespace {

// A memory context over a system bitmap, taken out again at the end.
class DrawingContext {
 public:
  // Dereferences the system bitmap, so the given bitmap must already have one. The reference is
  // bound before the context is built from it, which relies on the declaration order of the two
  // members.
  explicit DrawingContext(MBitmap& bitmap) : sys_(*bitmap.GetSysBitmap()), dc_(MNativeDC::CreateMemoryDC(sys_)) {}
  // Runs before the members are destroyed, so the bitmap is out of the context by the time the
  // context goes away.
  ~DrawingContext() { dc_.SelectObject(sys_); }
  MNativeDC& operator*() { return dc_; }
  MNativeDC* operator->() { return &dc_; }

 private:
  // Must stay declared ahead of dc_, whose initializer uses it. The bitmap belongs to the caller
  // and has to outlive this object.
  MSysBitmap& sys_;
  MNativeDC dc_;
};

// The picture as text rows: '#' pen, 'o' brush, '.' untouched.
std::vector<std::string> Picture(MBitmap& bitmap, const MColor& pen, const MColor& brush) {
  std::vector<std::string> rows;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    std::string row;
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      const MColor c = At(bitmap, x, y);
      // The pen is tested first, so a pixel reads as '#' if pen and brush have the same colour.
      row += c == pen ? '#' : c == brush ? 'o' : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

class MNativeDCTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Inclusive coordinates on this bitmap run from 0 to 29. It starts out with all channels zero,
    // so an untouched pixel differs from both drawn colours in its alpha as well.
    bitmap.Create({30, 30}, true);
    Fill(bitmap, Bgra(0, 0, 0, 0));
  }
  MBitmap bitmap;
  const MColor penColor = Bgra(16, 32, 48, 64);
  const MColor brushColor = Bgra(1, 2, 3, 4);
  // What drawing writes: the colour, opaque.
  const MColor penPixel = Bgra(16, 32, 48, 255);
  const MColor brushPixel = Bgra(1, 2, 3, 255);
};

TEST_F(MNativeDCTest, PensAndBrushesTakeTheColourValue) {
  MNativePen pen(1, penColor);
  const auto* native = static_cast<const platform::native_pen*>(pen.GetHandle());
  // Red sits in the lowest byte, then green, then blue: 48 + 256 * 32 + 65536 * 16. The alpha of
  // 64 does not enter the value.
  EXPECT_EQ(native->color, 48u + 256u * 32u + 65536u * 16u);
  MNativeBrush brush(brushColor);
  EXPECT_EQ(static_cast<const platform::native_brush*>(brush.GetHandle())->color, NativeColorValue(brushColor));
  // A pen style that is not accepted makes the constructor throw, so no half-built pen is left
  // behind.
  EXPECT_MEXCEPTION_CODE(MNativePen(1, penColor, 77), "Could not create system pen.", 0);
}

TEST_F(MNativeDCTest, RectangleIsAnInclusiveOutline) {
  DrawingContext dc(bitmap);
  MNativePen pen(1, penColor);
  // A brush built without a colour leaves the interior alone, so only the outline is counted
  // below.
  MNativeBrush hollow;
  dc->SelectObjectChecked(pen);
  dc->SelectObjectChecked(hollow);
  dc->Rectangle(10, 10, 19, 19);
  int drawn = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      // The corners 10 and 19 both belong to the frame, which makes each side ten pixels long.
      const bool frame = x >= 10 && x <= 19 && y >= 10 && y <= 19 && (x == 10 || x == 19 || y == 10 || y == 19);
      EXPECT_EQ(At(bitmap, x, y) == penPixel, frame) << x << "," << y;
      drawn += At(bitmap, x, y) == penPixel;
    }
  }
  // Four sides of ten pixels share four corners: 4 * 10 - 4 = 36.
  EXPECT_EQ(drawn, 36);
  // Both objects are locals declared after the context and are destroyed before it, so they are
  // taken out of it first.
  dc->SelectObject(hollow);
  dc->SelectObject(pen);
}

TEST_F(MNativeDCTest, ShapesFillInsideTheOutline) {
  // Seven by six pixels: the ellipse uses rows 0 to 4, and row 5 shows that nothing spills below
  // its box.
  MBitmap small({7, 6}, true);
  Fill(small, Bgra(0, 0, 0, 0));
  DrawingContext dc(small);
  MNativePen pen(1, penColor);
  MNativeBrush brush(brushColor);
  dc->SelectObjectChecked(pen);
  dc->SelectObjectChecked(brush);
  // Inside its inclusive box, touching each side at its middle, symmetric,
  // corners left out.
  dc->Ellipse(0, 0, 6, 4);
  const std::vector<std::string> picture = Picture(small, penPixel, brushPixel);
  EXPECT_EQ(picture[5], ".......");
  EXPECT_EQ(picture[0][0], '.');
  EXPECT_EQ(picture[4][6], '.');
  EXPECT_EQ(picture[0][3], '#');
  EXPECT_EQ(picture[2][0], '#');
  EXPECT_EQ(picture[2][6], '#');
  EXPECT_EQ(picture[4][3], '#');
  EXPECT_EQ(picture[2][3], 'o');
  for (int y = 0; y < 5; ++y) {
    // Each row must read the same backwards, and the next check mirrors rows about row 2, so row 0
    // equals row 4.
    EXPECT_EQ(picture[y], std::string(picture[y].rbegin(), picture[y].rend()));
    EXPECT_EQ(picture[y], picture[4 - y]);
  }
  // Wipes the ellipse, since the rounded rectangle is compared over the whole bitmap.
  Fill(small, Bgra(0, 0, 0, 0));
  dc->RoundRect(0, 0, 6, 5, 4, 4);  // corner radius 2
  const std::vector<std::string> round = {
      ".#####.",  //
      "#ooooo#",  //
      "#ooooo#",  //
      "#ooooo#",  //
      "#ooooo#",  //
      ".#####.",
  };
  EXPECT_EQ(Picture(small, penPixel, brushPixel), round);
  dc->SelectObject(brush);
  dc->SelectObject(pen);
}

TEST_F(MNativeDCTest, PolygonFillsByTheEvenOddRule) {
  MBitmap small({9, 9}, true);
  Fill(small, Bgra(0, 0, 0, 0));
  DrawingContext dc(small);
  // The null pen draws no outline, so every changed pixel comes from the fill alone.
  MNativePen none(1, penColor, platform::kPenNull);
  MNativeBrush brush(brushColor);
  dc->SelectObjectChecked(none);
  dc->SelectObjectChecked(brush);
  // Two nested squares traced as one figure: the inner one is a hole.
  const MVector2DT<int32_t> points[] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {3, 3}, {6, 3}, {6, 6}, {3, 6}, {3, 3}};
  // Ten points are passed, as each square repeats its starting corner. The step from (0, 0) to (3,
  // 3) and the closing edge back run along the same line, so they cancel out in the even-odd
  // count.
  dc->Polygon(points, 10);
  EXPECT_EQ(At(small, 1, 1), brushPixel);
  EXPECT_EQ(At(small, 8, 8), brushPixel);
  EXPECT_EQ(At(small, 4, 4), Bgra(0, 0, 0, 0));
  // The hole includes its top left pixel (3, 3), just as the outer square includes (0, 0).
  EXPECT_EQ(At(small, 3, 3), Bgra(0, 0, 0, 0));
  // Column 2 lies between the outer and the inner square: one edge has been crossed, so it is
  // filled.
  EXPECT_EQ(At(small, 2, 4), brushPixel);
  dc->SelectObject(brush);
  dc->SelectObject(none);
}

TEST_F(MNativeDCTest, FarOffPolygonPointsAreCutNotWalked) {
  MBitmap small({9, 9}, true);
  Fill(small, Bgra(0, 0, 0, 0));
  DrawingContext dc(small);
  MNativePen pen(1, penColor);
  MNativeBrush brush(brushColor);
  dc->SelectObjectChecked(pen);
  dc->SelectObjectChecked(brush);
  // Covers the whole bitmap; its edges lie far outside.
  const MVector2DT<int32_t> points[] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
  dc->Polygon(points, 3);
  EXPECT_EQ(At(small, 0, 0), brushPixel);
  EXPECT_EQ(At(small, 8, 8), brushPixel);
  // A line through the bitmap from far away is drawn where it crosses it.
  Fill(small, Bgra(0, 0, 0, 0));
  // Two points enclose no area, so what appears is the pen's line along row 4; row 3 stays
  // untouched.
  const MVector2DT<int32_t> sliver[] = {{-2000000000, 4}, {2000000000, 4}};
  dc->Polygon(sliver, 2);
  EXPECT_EQ(At(small, 0, 4), penPixel);
  EXPECT_EQ(At(small, 8, 4), penPixel);
  EXPECT_EQ(At(small, 4, 3), Bgra(0, 0, 0, 0));
  dc->SelectObject(brush);
  dc->SelectObject(pen);
}

TEST_F(MNativeDCTest, FocusRectIsADottedXorFrame) {
  Fill(bitmap, Bgra(10, 20, 30, 40));
  DrawingContext dc(bitmap);
  dc->DrawFocusRect(2, 2, 5, 4);
  // Each colour channel is inverted, 255 - 10 = 245 and likewise 235 and 225, while the alpha of
  // 40 is kept.
  EXPECT_EQ(At(bitmap, 2, 2), Bgra(245, 235, 225, 40));
  // Every other frame pixel is skipped: (2, 2) and (5, 3) have an even x + y and are inverted, (3,
  // 2) has an odd one.
  EXPECT_EQ(At(bitmap, 3, 2), Bgra(10, 20, 30, 40));
  EXPECT_EQ(At(bitmap, 3, 3), Bgra(10, 20, 30, 40));  // inside
  EXPECT_EQ(At(bitmap, 5, 3), Bgra(245, 235, 225, 40));
  // Inverting the same dots again restores them, so a second identical call erases the frame
  // without a saved background.
  dc->DrawFocusRect(2, 2, 5, 4);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(bitmap, x, y), Bgra(10, 20, 30, 40));
  }
}

TEST_F(MNativeDCTest, MemoryContextTakesTheBitmapsClip) {
  // This clip covers exactly the 30 by 30 bitmap, so the context needs no clipping of its own.
  bitmap.SetClipRect({0, 0, 29, 29});
  {
    // The context picks up the clip when it is created, hence a fresh one for each clip rectangle.
    DrawingContext dc(bitmap);
    EXPECT_FALSE(dc->GetContext()->clipped);
  }
  // Reaches beyond the bitmap on three sides, so only the right edge at 4 matters: column 4 is
  // drawn, column 5 is not.
  bitmap.SetClipRect({-10, -10, 4, 1000});
  DrawingContext dc(bitmap);
  ASSERT_TRUE(dc->GetContext()->clipped);
  MNativePen pen(1, penColor);
  dc->SelectObjectChecked(pen);
  dc->Rectangle(0, 0, 9, 9);
  EXPECT_EQ(At(bitmap, 4, 0), penPixel);
  EXPECT_EQ(At(bitmap, 5, 0), Bgra(0, 0, 0, 0));
  dc->SelectObject(pen);
}

TEST_F(MNativeDCTest, SelectingPutsThePreviousObjectBack) {
  DrawingContext dc(bitmap);
  // The pen a new context starts with; deselecting must bring back exactly this one.
  platform::native_pen* original = dc->GetContext()->pen;
  MNativePen first(1, penColor);
  MNativePen second(1, brushColor);
  dc->SelectObjectChecked(first);
  // Deselecting works only for an object that was selected, so the first pen stays current.
  dc->SelectObject(second);  // never selected: nothing
  EXPECT_EQ(dc->GetContext()->pen, first.GetHandle());
  dc->SelectObject(first);
  EXPECT_EQ(dc->GetContext()->pen, original);
  MNativeRegion empty;
  EXPECT_MEXCEPTION_CODE(dc->SelectObjectChecked(empty), "Not initialized GDI object specified to select.", 0);
  EXPECT_MEXCEPTION_CODE(dc->SelectClipRegion(empty), "Not initialized clipping region specified to select.", 0);
  // A valid region gets past the initialization check but cannot be selected as a drawing object,
  // so the failure comes with a different message and code.
  MNativeRegion region(0, 0, 3, 3, true);
  EXPECT_MEXCEPTION_CODE(dc->SelectObjectChecked(region), "GDI operation error.", 768);
}

TEST_F(MNativeDCTest, RecordsAreSharedAndReleasedByTheLastOwner) {
  MNativePen pen(1, penColor);
  {
    MNativePen copy(pen);
    // Copying shares the record instead of making a second native pen; the count goes to 2 and
    // falls back to 1 when the copy leaves its scope.
    EXPECT_EQ(copy.GetRecord(), pen.GetRecord());
    EXPECT_EQ(pen.GetRecord()->referenceCount, 2);
  }
  EXPECT_EQ(pen.GetRecord()->referenceCount, 1);
  EXPECT_NE(pen.GetHandle(), nullptr);
}

TEST_F(MNativeDCTest, WindowContextsNeedASurface) {
  MNativeDC dc;
  // No surface provider has been installed by this test yet, so asking for a window context
  // throws.
  EXPECT_MEXCEPTION_CODE(dc.GetWindowDC(&dc), "Could create device context for a window.", 0);
  // Static, because the provider below captures nothing and so converts to a plain function
  // pointer; a capture would prevent that.
  static uint32_t surface[4 * 4];
  auto provider = [](void*, platform::window_surface& s) {
    s = {surface, 4, 4};
    return true;
  };
  // The provider is global state. The former one is kept and put back after the window context has
  // ended, so later tests are not affected.
  platform::window_surface_provider previous = platform::set_window_surface_provider(provider);
  {
    MNativeDC window;
    window.GetWindowDC(&window);
    MNativePen pen(1, penColor);
    window.SelectObjectChecked(pen);
    window.Rectangle(0, 0, 3, 3);
    window.SelectObject(pen);
    EXPECT_EQ(window.GetRecord()->kind, 1);
  }
  platform::set_window_surface_provider(previous);
  // The surface holds alpha in the top byte, then red, green and blue, and drawing writes alpha
  // 255.
  EXPECT_EQ(surface[0], 0xFF000000u | (48u << 16) | (32u << 8) | 16u);
  // Index 5 is row 1, column 1 of the four pixel wide surface, inside the frame; index 15 below is
  // the corner (3, 3).
  EXPECT_EQ(surface[5], 0xFFFFFFFFu);  // the default brush is white
  EXPECT_EQ(surface[4 * 3 + 3], surface[0]);
}

// Source-over of premultiplied sources.
class AlphaBlendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target.Create({10, 10}, true);
    Fill(target, Bgra(255, 255, 255, 255));
    source.Create({4, 4}, false);
    Fill(source, Bgra(200, 100, 50, 128));
    // Has to follow the fill, since the blend tests read the source through the alpha bitmap made
    // here.
    source.CreateAlphaSysBitmap();
  }
  MBitmap target;
  MBitmap source;
};

TEST_F(AlphaBlendTest, BlendsPremultipliedOverOpaqueWhite) {
  DrawingContext dst(target);
  MNativeDC src = MNativeDC::CreateMemoryDC(*source.GetAlphaSysBitmap());
  // The edges are inclusive, so 1 to 2 covers two pixels, matching 0 to 1 in the source; (3, 3)
  // lies outside.
  dst->AlphaBlend(1, 1, 2, 2, src, 0, 0, 1, 1, 255, true);
  src.SelectObject(*source.GetAlphaSysBitmap());
  // Premultiplying by 128 turns 200, 100 and 50 into 100, 50 and 25. White contributes 255 - 128 =
  // 127 to each, giving 227, 177 and 152.
  EXPECT_EQ(At(target, 1, 1), Bgra(227, 177, 152, 255));
  EXPECT_EQ(At(target, 2, 2), Bgra(227, 177, 152, 255));
  EXPECT_EQ(At(target, 3, 3), Bgra(255, 255, 255, 255));
}

TEST_F(AlphaBlendTest, ConstantAlphaZeroAndReversedDestinationsLeaveTheTarget) {
  Fill(target, Bgra(1, 77, 254, 9));
  DrawingContext dst(target);
  MNativeDC src = MNativeDC::CreateMemoryDC(*source.GetAlphaSysBitmap());
  dst->AlphaBlend(0, 0, 3, 3, src, 0, 0, 3, 3, 0, true);
  dst->AlphaBlend(0, 0, 3, 3, src, 0, 0, 3, 3, 0, false);
  // The left edge 5 lies right of the right edge 4, so the destination is empty although its rows
  // are in order.
  dst->AlphaBlend(5, 5, 4, 9, src, 0, 0, 3, 3, 255, true);
  src.SelectObject(*source.GetAlphaSysBitmap());
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) EXPECT_EQ(At(target, x, y), Bgra(1, 77, 254, 9));
  }
}

TEST_F(AlphaBlendTest, SourceOutsideItsBitmapFails) {
  DrawingContext dst(target);
  MNativeDC src = MNativeDC::CreateMemoryDC(*source.GetAlphaSysBitmap());
  // Source columns 0 to 4 are five, one more than the bitmap has; the call throws instead of
  // cutting the source.
  EXPECT_MEXCEPTION_CODE(dst->AlphaBlend(0, 0, 4, 4, src, 0, 0, 4, 4, 255, true), "GDI operation error.", 768);
  src.SelectObject(*source.GetAlphaSysBitmap());
}

TEST_F(AlphaBlendTest, TilesStartTopLeftAndAreCutAtTheEdges) {
  // A source whose pixel (x, y) is opaque (x, y, 0): the copy shows which
  // source pixel landed where.
  MBitmap pattern({4, 4}, true);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) At(pattern, x, y) = Bgra(x, y, 0, 255);
  }
  Fill(target, Bgra(9, 9, 9, 9));
  DrawingContext dst(target);
  DrawingContext src(pattern);
  // The tile is four pixels wide and high, so target column 9 shows source column 9 % 4 = 1, and
  // row 3 lies below the target's inclusive bottom of 2.
  dst->AlphaBlendTiled(0, 0, 9, 2, *src, 0, 0, 3, 3, 255, false);
  EXPECT_EQ(At(target, 3, 2), Bgra(3, 2, 0, 255));
  EXPECT_EQ(At(target, 4, 0), Bgra(0, 0, 0, 255));
  EXPECT_EQ(At(target, 9, 1), Bgra(1, 1, 0, 255));
  EXPECT_EQ(At(target, 0, 3), Bgra(9, 9, 9, 9));
  // A source under one pixel draws nothing.
  dst->AlphaBlendTiled(0, 5, 9, 9, *src, 2, 0, 1, 3, 255, false);
  EXPECT_EQ(At(target, 0, 5), Bgra(9, 9, 9, 9));
}

TEST_F(AlphaBlendTest, ScaledSourcesTakeTheNearestSample) {
  MBitmap pattern({2, 1}, true);
  At(pattern, 0, 0) = Bgra(10, 0, 0, 255);
  At(pattern, 1, 0) = Bgra(20, 0, 0, 255);
  DrawingContext dst(target);
  DrawingContext src(pattern);
  // Four target columns take two source columns, so columns 0 and 1 show the first sample and 2
  // and 3 the second, with no mixing.
  dst->AlphaBlend(0, 0, 3, 0, *src, 0, 0, 1, 0, 255, true);
  EXPECT_EQ(At(target, 1, 0), Bgra(10, 0, 0, 255));
  EXPECT_EQ(At(target, 2, 0), Bgra(20, 0, 0, 255));
  // Here 4 and 2 are width and height: the target is columns 0 to 3 in rows 1 and 2.
  dst->StretchBlt(0, 1, 4, 2, *src, 0, 0, 2, 1, platform::kSourceCopy);
  EXPECT_EQ(At(target, 0, 2), Bgra(10, 0, 0, 255));
  EXPECT_EQ(At(target, 3, 1), Bgra(20, 0, 0, 255));
  dst->BitBlt(5, 5, 2, 1, *src, 0, 0, platform::kSourceCopy);
  EXPECT_EQ(At(target, 6, 5), Bgra(20, 0, 0, 255));
  // The raster operation is not one this call accepts, so it throws.
  EXPECT_MEXCEPTION_CODE(dst->BitBlt(5, 5, 2, 1, *src, 0, 0, 0x00EE0086u), "GDI operation error.", 768);
}

// The fast blends (eight and four pixels at a time) against the plain one,
// 1:1 at odd widths.
TEST(PixelRasterTest, FastBlendMatchesTheReference) {
  // A fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 random(3);
  for (int width : {1, 3, 4, 7, 12, 33, 64}) {
    std::vector<uint32_t> src(width * 2), fast(width * 2), slow(width * 2);
    for (size_t i = 0; i < src.size(); ++i) {
      const uint32_t a = random() & 255;
      // Premultiplied, and some zero pixels for the skip.
      src[i] = (i % 5 == 0)
                   ? 0u
                   : (a << 24) | ((random() % (a + 1)) << 16) | ((random() % (a + 1)) << 8) | (random() % (a + 1));
      // Both targets start out equal. They are not refilled between the alpha passes, so each
      // blend works on the previous result.
      fast[i] = slow[i] = static_cast<uint32_t>(random());
    }
    for (int alpha : {0, 1, 128, 255}) {
      for (bool perPixel : {false, true}) {
        const platform::pixel_block s{src.data(), width, 2};
        const platform::raster_rect area{0, 0, width, 2};
        ASSERT_TRUE(platform::blend_premultiplied({fast.data(), width, 2}, area, area, s, area,
                                                  static_cast<uint8_t>(alpha), perPixel));
        ASSERT_TRUE(platform::blend_premultiplied_reference({slow.data(), width, 2}, area, area, s, area,
                                                            static_cast<uint8_t>(alpha), perPixel));
        ASSERT_EQ(fast, slow) << "width " << width << " alpha " << alpha << " per pixel " << perPixel;
      }
    }
  }
  EXPECT_EQ(platform::mul_un8(255, 255), 255u);
  EXPECT_EQ(platform::mul_un8(200, 0), 0u);
  // 128 * 128 / 255 is about 64.25, which gives 64.
  EXPECT_EQ(platform::mul_un8(128, 128), 64u);
}

// Runs of opaque pixels (which a full-strength blend copies) among
// translucent ones, 1:1 and scaled up to odd sizes, against the plain blend.
TEST(PixelRasterTest, OpaqueRunsAndScaledBlendsMatchTheReference) {
  std::mt19937 random(5);
  for (int width : {1, 5, 8, 13, 40}) {
    std::vector<uint32_t> src(width * 2);
    for (uint32_t& p : src) p = 0xFF000000u | (random() & 0xFFFFFFu);
    // The first pixel of the second row becomes translucent and interrupts the opaque run; its
    // channels stay below its alpha of 0x80.
    src[src.size() / 2] = 0x80402010u;
    const platform::pixel_block s{src.data(), width, 2};
    const platform::raster_rect from{0, 0, width, 2};
    // Right and bottom are exclusive here. The second target is 2 * width + 3 by 5, so neither
    // direction is a whole multiple of the source, and one column stays free at each side.
    for (const platform::raster_rect to : {platform::raster_rect{0, 0, width, 2}, {1, 0, 2 * width + 4, 5}}) {
      const int w = 2 * width + 5, h = 5;
      for (int alpha : {128, 255}) {
        for (bool perPixel : {false, true}) {
          std::vector<uint32_t> fast(w * h), slow(w * h);
          // Fresh random targets for each combination; pixels outside the destination are compared
          // too, so a stray write shows up.
          for (size_t i = 0; i < fast.size(); ++i) fast[i] = slow[i] = static_cast<uint32_t>(random());
          const platform::raster_rect all{0, 0, w, h};
          ASSERT_TRUE(platform::blend_premultiplied({fast.data(), w, h}, all, to, s, from, uint8_t(alpha), perPixel));
          ASSERT_TRUE(
              platform::blend_premultiplied_reference({slow.data(), w, h}, all, to, s, from, uint8_t(alpha), perPixel));
          ASSERT_EQ(fast, slow) << "width " << width << " to " << to.right << " alpha " << alpha;
        }
      }
    }
  }
}

}  // namespace
