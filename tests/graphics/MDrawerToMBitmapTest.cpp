/*
 * Checks how blits, stretches and pattern fills land in a bitmap by comparing the resulting pixels
 * with values worked out by hand. MDrawerToMBitmapTest draws a patterned source onto a flat
 * background, so that a wrong offset or stray write shows as a wrong pixel. NativeTargetTest does
 * the same on a system bitmap, and the last test sweeps extreme rectangles over both kinds of
 * target. Rectangles include their right and bottom edges, so {0, 0, 19, 19} covers 20 by 20
 * pixels. On the native path, Alphablend reads a premultiplied copy kept with the source until
 * UpdateBitmap drops it.
 */
#include "GraphicsTestSupport.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MDrawerToMBitmap.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Pixel (x, y) of the test sources: distinct in every channel.
MColor Pattern(int x, int y) { return Bgra(x * 10 + 1, y * 10 + 1, 100 + x + y, 255 - x - y); }

void FillPattern(MBitmap& bitmap) {
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) At(bitmap, x, y) = Pattern(x, y);
  }
}

const MColor kBackground = Bgra(50, 60, 70, 80);

// Global because Collect is a free function without state of its own; a test that reads it must
// clear it first.
std::vector<std::string> gReports;
void Collect(const MString& text) { gReports.push_back(vellisant::test::ToUtf8(text)); }

class MDrawerToMBitmapTest : public ::testing::Test {
 protected:
  MDrawerToMBitmapTest() {
    Fill(target, kBackground);
    FillPattern(source);
  }

  // Declared before the drawer, which holds its address: members are built in this order and
  // destroyed in reverse, so the target outlives the drawer.
  MBitmap target{{20, 20}, false};
  MBitmap source{{10, 10}, false};
  MDrawerToMBitmap drawer{&target};
};

TEST_F(MDrawerToMBitmapTest, SizeClipAndPixels) {
  EXPECT_EQ(drawer.GetWidth(), 20);
  // The clip is cut to the bitmap: left -5 becomes 0 and bottom 40 becomes 19, the last row.
  drawer.SetClipRect({-5, 2, 12, 40});
  EXPECT_EQ(drawer.GetClipRect(), (MRect{0, 2, 12, 19}));
  At(target, 12, 19) = Bgra(1, 2, 3, 4);
  EXPECT_EQ(drawer.GetPixel({12, 19}), Bgra(1, 2, 3, 4));
  // Column 13 is one past the clip's right edge 12. Reads outside the clip give opaque black, not
  // the stored pixel.
  EXPECT_EQ(drawer.GetPixel({13, 19}), Bgra(0, 0, 0, 255));
  EXPECT_EQ(drawer.GetPixel({5, 1}), Bgra(0, 0, 0, 255));  // inside the bitmap, outside the clip
  drawer.SetPixel({3, 3}, Bgra(9, 8, 7, 0));               // alpha 0 is written as it is
  // Row 1 lies above the clip's top 2, so this write is dropped and the background stays.
  drawer.SetPixel({3, 1}, Bgra(9, 8, 7, 0));
  EXPECT_EQ(At(target, 3, 3), Bgra(9, 8, 7, 0));
  EXPECT_EQ(At(target, 3, 1), kBackground);
  // A drawer without a target has size 0, reads opaque black and must return from a blit without
  // touching memory.
  MDrawerToMBitmap none(nullptr);
  EXPECT_EQ(none.GetWidth(), 0);
  EXPECT_EQ(none.GetPixel({0, 0}), Bgra(0, 0, 0, 255));
  none.BitBlt({0, 0, 3, 3}, &source, {0, 0}, 255, MColorOp::Copy);
}

TEST_F(MDrawerToMBitmapTest, OperationsNoneAnd17DrawNothing) {
  MAlphaMask mask;
  mask.Create(10, 10);
  // Both values go through each drawing call over the full target, so one scan afterwards is
  // enough to catch a stray write by any of them.
  for (MColorOp op : {MColorOp::None, static_cast<MColorOp>(17)}) {
    drawer.PatBlt({0, 0, 19, 19}, &source, {0, 0, 9, 9}, 255, op);
    drawer.BitBlt({0, 0, 19, 19}, &source, {0, 0}, 255, op);
    drawer.AlphaMask({0, 0, 19, 19}, &mask, {0, 0}, Bgra(1, 1, 1, 255), op);
    drawer.StretchBlt({0, 0, 19, 19}, &source, {0, 0, 9, 9}, 255, op);
    drawer.StretchBltH({0, 0, 19, 19}, &source, {0, 0, 9, 9}, 255, op);
    drawer.StretchBltV({0, 0, 19, 19}, &source, {0, 0, 9, 9}, 255, op);
  }
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) ASSERT_EQ(At(target, x, y), kBackground) << x << "," << y;
  }
}

TEST_F(MDrawerToMBitmapTest, CopyBlitCopiesAllFourBytesEvenAtAlphaZero) {
  MBitmap small({20, 20}, false);
  Fill(small, kBackground);
  MDrawerToMBitmap onto(&small);
  // Source pixel (6, 6) lands at (1, 1) because the blit starts at (5, 5). Its alpha was 243; with
  // 0, a copy that skipped transparent pixels would leave the background there.
  At(source, 6, 6).alpha = 0;
  // Opacity 0 does not matter to Copy. From (5, 5) the 10 by 10 source has 5 columns and rows
  // left, so only 0 to 4 of the destination change.
  onto.BitBlt({0, 0, 9, 9}, &source, {5, 5}, 0, MColorOp::Copy);
  EXPECT_EQ(At(small, 1, 1), At(source, 6, 6));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      ASSERT_EQ(At(small, x, y), x <= 4 && y <= 4 ? At(source, x + 5, y + 5) : kBackground) << x << "," << y;
    }
  }
  EXPECT_EQ(source.GetAlphaSysBitmap(), nullptr);  // no preparation for a copy
  // Pixel (7, 7) was not reached by the copy above, so it still holds the background: 50, 60, 70
  // become 49, 59, 69 and alpha 80 stays.
  onto.BitBlt({0, 0, 9, 9}, &source, {0, 0}, 0, MColorOp::Alphablend);
  EXPECT_EQ(At(small, 7, 7), Bgra(49, 59, 69, 80));  // weight 0 still lowers the channels by one
}

TEST_F(MDrawerToMBitmapTest, PatBltIsAnchoredAtTheUnclippedCorner) {
  drawer.SetClipRect({5, 5, 19, 19});
  drawer.PatBlt({2, 3, 11, 12}, &source, {0, 0, 3, 3}, 255, MColorOp::Copy);
  // The tile is 4 by 4 and starts at (2, 3), not at the clip. The first visible pixel (5, 5)
  // therefore shows pattern pixel (3, 2); anchoring at the clip corner would show (0, 0).
  for (int y = 5; y <= 12; ++y) {
    for (int x = 5; x <= 11; ++x) ASSERT_EQ(At(target, x, y), Pattern((x - 2) % 4, (y - 3) % 4)) << x << "," << y;
  }
  EXPECT_EQ(At(target, 12, 12), kBackground);
  // Column 4 is inside the destination but left of the clip; column 12 above is inside the clip
  // but past the destination.
  EXPECT_EQ(At(target, 4, 8), kBackground);
}

TEST_F(MDrawerToMBitmapTest, BrokenSourcesDrawNothing) {
  MBitmap empty;
  EXPECT_FALSE(drawer.PrepareBitmap(empty));
  drawer.BitBlt({0, 0, 19, 19}, &empty, {0, 0}, 255, MColorOp::Alphablend);
  drawer.BitBlt({0, 0, 19, 19}, &empty, {0, 0}, 255, MColorOp::Copy);
  drawer.StretchBlt({0, 0, 19, 19}, &empty, {0, 0, 9, 9}, 255, MColorOp::Add);
  drawer.PatBlt({0, 0, 19, 19}, &empty, {0, 0, 9, 9}, 255, MColorOp::Add);
  // A tile beyond the pattern is cut to it; a tile left empty draws nothing.
  drawer.PatBlt({0, 0, 19, 19}, &source, {12, 0, 20, 9}, 255, MColorOp::Copy);
  // The rows 12 to 20, and in the next two calls the columns -9 to -2 and 10 to 19, miss the 10 by
  // 10 source altogether.
  drawer.StretchBltH({0, 0, 19, 19}, &source, {0, 12, 9, 20}, 255, MColorOp::Copy);
  drawer.StretchBltV({0, 0, 19, 19}, &source, {-9, 0, -2, 9}, 255, MColorOp::Copy);
  drawer.StretchBlt({0, 0, 19, 19}, &source, {10, 0, 19, 9}, 255, MColorOp::Copy);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) ASSERT_EQ(At(target, x, y), kBackground) << x << "," << y;
  }
  // Columns 8 to 12 are cut to 8 and 9, a tile two pixels wide, so the destination shows 8, 9, 8.
  // This call draws, so it must follow the scan above.
  drawer.PatBlt({0, 0, 3, 0}, &source, {8, 0, 12, 0}, 255, MColorOp::Copy);
  EXPECT_EQ(At(target, 0, 0), Pattern(8, 0));
  EXPECT_EQ(At(target, 1, 0), Pattern(9, 0));
  EXPECT_EQ(At(target, 2, 0), Pattern(8, 0));
}

// Fails while its alpha copy is being made, with the library's MException or, when plain is set,
// with a foreign exception. The test uses the two to tell silent failures from reported ones.
class ThrowingBitmap : public MBitmap {
 public:
  bool plain = false;
  ThrowingBitmap() : MBitmap({4, 4}, false) {}
  void CreateAlphaSysBitmap() override {
    if (plain) throw std::runtime_error("broken");
    throw MException(MString("quiet"));
  }
};

TEST_F(MDrawerToMBitmapTest, FailuresEndQuietlyAndOnlyForeignOnesAreReported) {
  gReports.clear();
  const MSystemExceptionSink previous = SetSystemExceptionSink(&Collect);
  ThrowingBitmap broken;
  EXPECT_FALSE(drawer.PrepareBitmap(broken));
  drawer.BitBlt({0, 0, 3, 3}, &broken, {0, 0}, 255, MColorOp::Add);
  EXPECT_TRUE(gReports.empty());
  broken.plain = true;
  EXPECT_FALSE(drawer.PrepareBitmap(broken));
  // The sink is set outside the fixture and would outlast this test, so the previous one goes back
  // before the reports are compared.
  SetSystemExceptionSink(previous);
  EXPECT_EQ(gReports, std::vector<std::string>{"SYSTEM EXCEPTION! MDrawerToMBitmap::PrepareBitmap"});
  EXPECT_EQ(At(target, 0, 0), kBackground);
}

TEST_F(MDrawerToMBitmapTest, BitmapServices) {
  MBitmap made;
  drawer.CreateBitmap(made, {6, 5});
  ASSERT_TRUE(made.HasSysBitmap());
  At(made, 2, 2) = Bgra(1, 2, 3, 4);
  // Asking again for the same size keeps the bitmap and its pixels, which the marker at (2, 2)
  // proves.
  drawer.CreateBitmap(made, {6, 5});
  EXPECT_EQ(At(made, 2, 2), Bgra(1, 2, 3, 4));
  EXPECT_TRUE(drawer.PrepareBitmap(made));
  ASSERT_NE(made.GetAlphaSysBitmap(), nullptr);
  drawer.UpdateBitmap(made);
  EXPECT_EQ(made.GetAlphaSysBitmap(), nullptr);
}

// --- the native path ----------------------------------------------------------

class NativeTargetTest : public ::testing::Test {
 protected:
  NativeTargetTest() { Fill(target, Bgra(0, 0, 0, 255)); }
  MBitmap target{{50, 20}, true};
  MDrawerToMBitmap drawer{&target};
};

TEST_F(NativeTargetTest, AlphablendUsesThePremultipliedCopyUntilUpdated) {
  // Alpha 0 in the target tells the two paths apart: the native blend raises it to 255.
  Fill(target, Bgra(0, 0, 0, 0));
  MBitmap source({4, 4}, false);
  Fill(source, Bgra(200, 100, 0, 255));
  drawer.BitBlt({0, 0, 3, 3}, &source, {0, 0}, 255, MColorOp::Alphablend);
  // The native blend works on all four bytes of the premultiplied copy
  // (c * 255 >> 8); the software path would keep the target's alpha 0.
  EXPECT_EQ(At(target, 1, 1), Bgra(199, 99, 0, 255));
  // The source changes without a call to UpdateBitmap, so the next blend still shows the old
  // colour from the stored copy.
  Fill(source, Bgra(10, 20, 30, 255));
  drawer.BitBlt({0, 0, 3, 3}, &source, {0, 0}, 255, MColorOp::Alphablend);
  EXPECT_EQ(At(target, 1, 1), Bgra(199, 99, 0, 255));
  // Drops the stale copy. The next blend makes a new one, where 10, 20, 30 become 9, 19, 29.
  drawer.UpdateBitmap(source);
  drawer.BitBlt({0, 0, 3, 3}, &source, {0, 0}, 255, MColorOp::Alphablend);
  EXPECT_EQ(At(target, 1, 1), Bgra(9, 19, 29, 255));
  // Other operations stay on the software path.
  drawer.BitBlt({0, 0, 3, 3}, &source, {0, 0}, 255, MColorOp::Add);
  // Add reads the source itself: 9 + 10 is 19, where the premultiplied copy would give 18.
  EXPECT_EQ(At(target, 1, 1), Bgra(19, 39, 59, 255));
}

TEST_F(NativeTargetTest, OneWayStretchBlendsStripsCutAtTheBottom) {
  MBitmap source({10, 4}, false);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 10; ++x) At(source, x, y) = Bgra(40 * y + 10, 0, 0, 255);
  }
  // Stretches across only: 10 columns become 50, while the 4 source rows repeat downwards. Ten
  // rows take two full strips and the first two rows of a third.
  drawer.StretchBltH({0, 0, 49, 9}, &source, {0, 0, 9, 3}, 255, MColorOp::Alphablend);
  for (int y = 0; y < 10; ++y) {
    // Opaque premultiplied copies: 40 y + 10 becomes 40 y + 9.
    for (int x : {0, 24, 49}) ASSERT_EQ(At(target, x, y), Bgra(40 * (y % 4) + 9, 0, 0, 255)) << x << "," << y;
  }
  EXPECT_EQ(At(target, 0, 10), Bgra(0, 0, 0, 255));
  // A reversed source ends at once.
  drawer.StretchBltH({0, 0, 49, 19}, &source, {0, 3, 9, 0}, 255, MColorOp::Alphablend);
  // Here left 9 lies past right 0, as top 3 lies past bottom 0 in the call before.
  drawer.StretchBltV({0, 0, 49, 19}, &source, {9, 0, 0, 3}, 255, MColorOp::Alphablend);
  EXPECT_EQ(At(target, 0, 10), Bgra(0, 0, 0, 255));
}

TEST_F(NativeTargetTest, CopyStretchIsNativeOnlyBetweenSystemBitmaps) {
  MBitmap plain({2, 2}, false), system({2, 2}, true);
  Fill(plain, Bgra(255, 255, 255, 255));
  Fill(system, Bgra(255, 255, 255, 255));
  drawer.StretchBlt({0, 0, 3, 3}, &system, {0, 0, 1, 1}, 0, MColorOp::Copy);
  EXPECT_EQ(At(target, 3, 3), Bgra(255, 255, 255, 255));  // a native copy, alpha ignored
  drawer.StretchBlt({10, 0, 13, 3}, &plain, {0, 0, 1, 1}, 255, MColorOp::Copy);
  EXPECT_EQ(At(target, 13, 3), Bgra(253, 253, 253, 253));  // the bilinear kernel
  // StretchBltV uses the kernel even between two system bitmaps, hence 253 and not 255. Each
  // stretch has columns of its own, so no result hides another.
  drawer.StretchBltV({20, 0, 23, 3}, &system, {0, 0, 1, 1}, 255, MColorOp::Copy);
  EXPECT_EQ(At(target, 23, 3), Bgra(253, 253, 253, 253));
}

}  // namespace

namespace {

// Rectangles and positions at the ends of the 32-bit range never write
// outside the clip rectangle (and, under the sanitizers, never overflow).
TEST(MDrawerToMBitmapExtremesTest, FarCoordinatesStayInsideTheClip) {
  constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  // Used as destinations and as sources in every pairing. The first is wider than an int32_t can
  // count, and the last is reversed.
  const MRect rects[] = {{kMin, kMin, kMax, kMax}, {kMax - 1, 0, kMax, 5}, {kMin, 3, kMin + 2, 4},
                         {-5, -5, 30, 30},         {3, 3, 3, 3},           {kMax, kMax, kMin, kMin}};
  const MVector2DT<int32_t> positions[] = {{kMin, kMin}, {kMax, 0}, {-3, 2}, {0, kMax}};
  MBitmap source({7, 5}, true);
  Fill(source, Bgra(9, 9, 9, 200));
  for (bool native : {false, true}) {
    MBitmap target({16, 16}, native);
    Fill(target, Bgra(1, 2, 3, 4));
    target.SetClipRect({4, 4, 11, 11});
    MDrawerToMBitmap drawer(&target);
    MDrawer view(&drawer, {0, 0});
    for (MColorOp op : {MColorOp::Copy, MColorOp::Alphablend, MColorOp::Add}) {
      for (const MRect& d : rects) {
        for (const MRect& s : rects) {
          drawer.PatBlt(d, &source, s, 255, op);
          drawer.StretchBlt(d, &source, s, 255, op);
          drawer.StretchBltH(d, &source, s, 255, op);
          drawer.StretchBltV(d, &source, s, 255, op);
          view.DrawBitmapAligned(d, &source, s, 0, 255, op);
        }
        for (MVector2DT<int32_t> p : positions) drawer.BitBlt(d, &source, p, 255, op);
      }
    }
    // Only pixels outside the clip are compared; what the many overlapping draws leave inside it
    // is not checked.
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        if (!target.GetClipRect().Contains(x, y)) {
          ASSERT_EQ(At(target, x, y), Bgra(1, 2, 3, 4)) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
