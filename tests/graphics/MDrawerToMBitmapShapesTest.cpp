/*
 * Checks rectangles, gradients, rounded rectangles and circles through the public drawing calls,
 * by counting changed pixels and comparing chosen ones. Each shape can be drawn by a software
 * kernel or by a native path, depending on the bitmap, the drawer's flag, the operation and the
 * colour's alpha. Three drawers over two bitmaps cover these combinations. Both bitmaps start in
 * one background colour, and a test that counts again has to refill its bitmap first.
 */
#include "GraphicsTestSupport.h"
#include "graphics/MDrawerToMBitmap.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Four different channel values, so swapped channels or a changed alpha cannot go unnoticed.
const MColor kBackground = Bgra(50, 60, 70, 80);

class ShapeFronts : public ::testing::Test {
 protected:
  ShapeFronts() {
    Fill(plain, kBackground);
    Fill(system, kBackground);
  }

  int Changed(MBitmap& bitmap) {
    int n = 0;
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
      for (int x = 0; x < bitmap.GetWidth(); ++x) n += At(bitmap, x, y) != kBackground;
    }
    return n;
  }

  MBitmap plain{{30, 30}, false};
  MBitmap system{{30, 30}, true};
  MDrawerToMBitmap drawer{&plain};
  // Window has both the native bitmap and the flag, systemOnly the same bitmap without the flag,
  // so a difference between the two comes from the flag alone. They share pixels, and the bitmaps
  // are declared first because the drawers point to them.
  MDrawerToMBitmap window{&system, true};
  MDrawerToMBitmap systemOnly{&system, false};
};

TEST_F(ShapeFronts, OperationsNoneAnd17DrawNothingOnAnyPath) {
  for (MColorOp op : {MColorOp::None, static_cast<MColorOp>(17)}) {
    for (MDrawerToMBitmap* d : {&drawer, &window}) {
      const MColor c = Bgra(1, 2, 3, 255);
      d->Rectangle({2, 2, 20, 20}, c, op);
      d->FillRectangle({2, 2, 20, 20}, c, op);
      d->FillRectangleGradient({2, 2, 20, 20}, c, c, 2, op);
      d->RoundRectangle({2, 2, 20, 20}, 4, c, op);
      d->FillRoundRectangle({2, 2, 20, 20}, 4, c, op);
      d->Circle({10, 10}, 5, c, op);
      d->FillCircle({10, 10}, 5, c, op);
    }
  }
  EXPECT_EQ(Changed(plain), 0);
  EXPECT_EQ(Changed(system), 0);
  // A drawer without a bitmap accepts these calls; the test passes if they simply return.
  MDrawerToMBitmap none(nullptr);
  none.FillRectangle({0, 0, 5, 5}, Bgra(1, 2, 3, 4), MColorOp::Copy);
  none.FillRectangleGradient({0, 0, 5, 5}, Bgra(1, 2, 3, 4), Bgra(1, 2, 3, 4), 1, MColorOp::Copy);
  none.Circle({3, 3}, 2, Bgra(1, 2, 3, 4), MColorOp::Copy);
}

TEST_F(ShapeFronts, FillRectangleFillsDirectlyOrBlends) {
  // Columns 0 to 4 end just left of this clip, so the first fill changes nothing. The second
  // leaves columns 8 and 9 in rows 5 and 6, which makes 4 pixels.
  drawer.SetClipRect({5, 5, 9, 9});
  drawer.FillRectangle({0, 0, 4, 20}, Bgra(1, 2, 3, 4), MColorOp::Copy);
  EXPECT_EQ(Changed(plain), 0);
  drawer.FillRectangle({8, 0, 20, 6}, Bgra(1, 2, 3, 4), MColorOp::Copy);
  EXPECT_EQ(Changed(plain), 4);
  EXPECT_EQ(At(plain, 9, 6), Bgra(1, 2, 3, 4));
  drawer.SetClipRect({0, 0, 29, 29});

  // Alphablend at alpha 255 replaces, alpha included; at 254 it blends.
  drawer.FillRectangle({0, 20, 3, 20}, Bgra(255, 255, 255, 255), MColorOp::Alphablend);
  EXPECT_EQ(At(plain, 0, 20), Bgra(255, 255, 255, 255));
  drawer.FillRectangle({0, 21, 3, 21}, Bgra(255, 255, 255, 254), MColorOp::Alphablend);
  // Weight 254: (255 * 254 + 50 * 1) >> 8 = 253.
  EXPECT_EQ(At(plain, 0, 21), Bgra(253, 253, 253, 80));
  // Add puts 10 on each colour channel, 50 to 60 for blue, and leaves the bitmap's alpha 80 alone.
  drawer.FillRectangle({0, 22, 3, 22}, Bgra(10, 10, 10, 255), MColorOp::Add);
  EXPECT_EQ(At(plain, 3, 22), Bgra(60, 70, 80, 80));
}

TEST_F(ShapeFronts, GradientsMixByWeightsOutOf255) {
  MBitmap tall({3, 256}, false);
  MDrawerToMBitmap onto(&tall);
  // With 256 rows the weight of the second colour equals the row number. The weights sum to 255
  // but the shift divides by 256, so even two equal channels lose a little: (255 * 255) >> 8 =
  // 254, as alpha shows on every row.
  onto.FillRectangleGradient({0, 0, 2, 255}, Bgra(0, 0, 0, 255), Bgra(255, 255, 255, 255), 2, MColorOp::Copy);
  for (int y = 0; y < 256; ++y) {
    const int grey = (255 * y) >> 8;
    ASSERT_EQ(At(tall, 1, y), Bgra(grey, grey, grey, 254)) << y;
  }
  EXPECT_EQ(At(tall, 2, 255), Bgra(254, 254, 254, 254));

  // Horizontal: the first colour at the left column, the second at the right.
  drawer.FillRectangleGradient({0, 0, 10, 1}, Bgra(0, 100, 200, 255), Bgra(200, 100, 0, 255), 1, MColorOp::Copy);
  EXPECT_EQ(At(plain, 0, 1), Bgra(0, 99, 199, 254));
  // The middle column has weight 5 * 255 / 10 = 127 for the second colour and 128 for the first,
  // so blue is 99 and red 100.
  EXPECT_EQ(At(plain, 5, 0), Bgra((200 * 127) >> 8, 99, (200 * 128) >> 8, 254));
  EXPECT_EQ(At(plain, 10, 0), Bgra(199, 99, 0, 254));
  // One row high: the first colour.
  drawer.FillRectangleGradient({0, 5, 3, 5}, Bgra(100, 100, 100, 100), Bgra(0, 0, 0, 0), 2, MColorOp::Copy);
  EXPECT_EQ(At(plain, 3, 5), Bgra(99, 99, 99, 99));
  // Alphablend never reaches alpha 255, so every line is blended.
  drawer.FillRectangleGradient({0, 7, 0, 8}, Bgra(255, 255, 255, 255), Bgra(255, 255, 255, 255), 2,
                               MColorOp::Alphablend);
  EXPECT_EQ(At(plain, 0, 7), Bgra(252, 252, 252, 80));  // (254 * 254 + 50) >> 8
  // The right edge lies left of the left edge, so there is no column to fill.
  drawer.FillRectangleGradient({5, 5, 4, 9}, Bgra(1, 1, 1, 1), Bgra(1, 1, 1, 1), 2, MColorOp::Copy);
  EXPECT_EQ(At(plain, 4, 6), kBackground);
}

TEST_F(ShapeFronts, AClippedGradientChangesThePixelsItsStripFillsWould) {
  // The reference: one FillRectangle per row (column) in the mixed colour
  // of its place in the whole rectangle, under the same clip.
  const auto mix = [](uint8_t a, uint8_t b, int t) { return uint8_t((a * (255 - t) + b * t) >> 8); };
  struct Case {
    MRect rect;
    int32_t direction;
  };
  // Direction 1 mixes from left to right and 2 from top to bottom. The rectangles reach beyond the
  // clip set below, and two are a single column wide, once along the mix and once across it.
  const Case cases[] = {{{7, 2, 7, 27}, 2}, {{3, 2, 25, 27}, 2}, {{2, 9, 27, 12}, 1}, {{9, 0, 9, 29}, 1}};
  for (MColorOp op : {MColorOp::Alphablend, MColorOp::Add, MColorOp::Copy}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << int(op) << " " << c.rect.left << " " << c.rect.right << " " << c.direction);
      MBitmap expected({30, 30}, false);
      MBitmap actual({30, 30}, false);
      Fill(expected, kBackground);
      Fill(actual, kBackground);
      MDrawerToMBitmap reference(&expected);
      MDrawerToMBitmap gradient(&actual);
      for (MDrawerToMBitmap* d : {&reference, &gradient}) d->SetClipRect({4, 6, 20, 22});
      const MColor from = Bgra(10, 200, 40, 230), to = Bgra(250, 20, 90, 60);
      gradient.FillRectangleGradient(c.rect, from, to, c.direction, op);
      const bool horizontal = c.direction == 1;
      const int first = horizontal ? c.rect.left : c.rect.top, last = horizontal ? c.rect.right : c.rect.bottom;
      // At least 1, because a rectangle one column wide would otherwise divide by zero in the
      // weight.
      const int extent = std::max(last - first, 1);
      for (int i = first; i <= last; ++i) {
        // Measured from the whole rectangle's edge, not from the clip's. For rows 2 to 27 the
        // first visible row is 6, with weight 4 * 255 / 25 = 40; a gradient that started again at
        // the clip would have 0 there.
        const int t = uint8_t((i - first) * 255 / extent);
        const MColor color{mix(from.blue, to.blue, t), mix(from.green, to.green, t), mix(from.red, to.red, t),
                           mix(from.alpha, to.alpha, t)};
        reference.FillRectangle(
            horizontal ? MRect{i, c.rect.top, i, c.rect.bottom} : MRect{c.rect.left, i, c.rect.right, i}, color, op);
      }
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(At(actual, x, y), At(expected, x, y)) << x << ", " << y;
    }
  }
}

TEST_F(ShapeFronts, OutlinesAndFillsReachTheirKernels) {
  drawer.Rectangle({10, 20, 13, 23}, Bgra(1, 2, 3, 4), MColorOp::Copy);
  // A 4 x 4 outline without its 2 x 2 inside: 16 - 4 = 12 pixels.
  EXPECT_EQ(Changed(plain), 12);
  Fill(plain, kBackground);
  drawer.RoundRectangle({0, 0, 20, 20}, 5, Bgra(1, 2, 3, 4), MColorOp::Copy);
  EXPECT_EQ(Changed(plain), 96);
  Fill(plain, kBackground);
  drawer.FillRoundRectangle({0, 0, 19, 9}, 4, Bgra(1, 2, 3, 255), MColorOp::Copy);
  // The pixel at the rounded corner is only partly covered. Under Copy that coverage goes into the
  // alpha, 134 here, while the colour channels are written in full.
  EXPECT_EQ(At(plain, 2, 0), Bgra(1, 2, 3, (256 * 134) >> 8));
  EXPECT_EQ(At(plain, 1, 0), kBackground);
  Fill(plain, kBackground);
  drawer.Circle({10, 10}, 3, Bgra(1, 2, 3, 255), MColorOp::Copy);
  EXPECT_EQ(Changed(plain), 32);
  Fill(plain, kBackground);
  drawer.FillCircle({10, 10}, 3, Bgra(1, 2, 3, 255), MColorOp::Copy);
  EXPECT_EQ(Changed(plain), 45);
}

// The native path draws opaque and aliased: an outline pixel is exactly
// the colour with alpha 255, where the kernels would anti-alias or write
// the colour's own alpha.
TEST_F(ShapeFronts, NativePathRules) {
  // The native path takes Alphablend from alpha 240 upwards, so these two colours sit on either
  // side of the limit.
  const MColor nearlyOpaque = Bgra(1, 2, 3, 240), below = Bgra(1, 2, 3, 239);
  const MColor opaque = Bgra(1, 2, 3, 255);

  // Rectangle ignores the native flag.
  systemOnly.Rectangle({10, 20, 13, 23}, Bgra(1, 2, 3, 100), MColorOp::Copy);
  // Alpha 100 was asked for and 255 is found, which shows that the native path drew it even though
  // the drawer's flag is off.
  EXPECT_EQ(At(system, 10, 20), opaque);
  EXPECT_EQ(Changed(system), 12);
  Fill(system, kBackground);
  // Corners given in reverse order produce the same 12 pixels.
  systemOnly.Rectangle({13, 23, 10, 20}, nearlyOpaque, MColorOp::Alphablend);
  EXPECT_EQ(At(system, 13, 20), opaque);
  EXPECT_EQ(Changed(system), 12);
  Fill(system, kBackground);
  // RoundRectangle needs it.
  systemOnly.RoundRectangle({10, 20, 17, 25}, 2, Bgra(1, 2, 3, 100), MColorOp::Copy);
  EXPECT_EQ(At(system, 12, 20), Bgra(1, 2, 3, 100));
  Fill(system, kBackground);
  window.RoundRectangle({10, 20, 17, 25}, 2, below, MColorOp::Alphablend);
  EXPECT_NE(At(system, 12, 20), opaque);
  // The kernel blends the colour channels and keeps the bitmap's alpha 80, which tells it apart
  // from the native result of 255.
  EXPECT_EQ(At(system, 12, 20).alpha, 80);
  Fill(system, kBackground);
  window.RoundRectangle({10, 20, 17, 25}, 2, nearlyOpaque, MColorOp::Alphablend);
  EXPECT_EQ(At(system, 12, 20), opaque);

  // Circle: alpha 239 goes to the kernel, 240 to the native ellipse, which
  // fills the box of columns and rows 7 to 13 and touches its sides.
  Fill(system, kBackground);
  window.Circle({10, 10}, 3, below, MColorOp::Alphablend);
  // The same 32 pixels as the kernel circle in the test above.
  EXPECT_EQ(Changed(system), 32);
  EXPECT_EQ(At(system, 10, 13).alpha, 80);
  Fill(system, kBackground);
  window.Circle({10, 10}, 3, nearlyOpaque, MColorOp::Alphablend);
  EXPECT_EQ(At(system, 10, 13), opaque);
  EXPECT_EQ(At(system, 7, 10), opaque);
  EXPECT_EQ(At(system, 13, 10), opaque);
  EXPECT_EQ(At(system, 10, 7), opaque);
  EXPECT_EQ(At(system, 10, 10), kBackground);  // hollow
  // Nothing may be drawn outside the box, where an ellipse one pixel too large would show.
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      if (x < 7 || x > 13 || y < 7 || y > 13) {
        ASSERT_EQ(At(system, x, y), kBackground) << x << "," << y;
      }
    }
  }
  Fill(system, kBackground);
  // Copy counts as opaque whatever the alpha, so 9 becomes 255 here. Without the flag, below, the
  // kernel writes the 9 itself.
  window.FillCircle({10, 10}, 3, Bgra(1, 2, 3, 9), MColorOp::Copy);
  EXPECT_EQ(At(system, 10, 10), opaque);
  Fill(system, kBackground);
  systemOnly.FillCircle({10, 10}, 3, Bgra(1, 2, 3, 9), MColorOp::Copy);
  EXPECT_EQ(At(system, 10, 10), Bgra(1, 2, 3, 9));
  EXPECT_EQ(Changed(system), 45);
  Fill(system, kBackground);
  window.FillRoundRectangle({2, 2, 12, 12}, 4, nearlyOpaque, MColorOp::Alphablend);
  EXPECT_EQ(At(system, 7, 7), opaque);

  // The native clip region holds, and coordinates beyond 32 bits draw nothing.
  Fill(system, kBackground);
  // The clip ends at column 9 and so cuts through the disc, which spans columns 7 to 13.
  window.SetClipRect({0, 0, 9, 29});
  window.FillCircle({10, 10}, 3, opaque, MColorOp::Copy);
  EXPECT_EQ(At(system, 9, 10), opaque);
  EXPECT_EQ(At(system, 10, 10), kBackground);
  window.SetClipRect({0, 0, 29, 29});
  Fill(system, kBackground);
  // The box edges are centre plus and minus radius: INT32_MAX - 1 + 3 here and 10 + INT32_MAX
  // below do not fit into 32 bits. Wrapped to negative numbers they would describe some other
  // ellipse, so the bitmap has to stay unchanged.
  window.Circle({INT32_MAX - 1, 10}, 3, opaque, MColorOp::Copy);
  window.FillCircle({10, 10}, INT32_MAX, opaque, MColorOp::Copy);
  EXPECT_EQ(Changed(system), 0);
}

}  // namespace
