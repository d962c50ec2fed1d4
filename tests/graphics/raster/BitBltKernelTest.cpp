/*
 * Checks the bitmap and pattern transfer kernels pixel by pixel against expectations computed
 * independently of their loops. The source holds a different colour at each position, so a
 * misplaced copy is visible, and the target is refilled with one background colour before most
 * comparisons. Further tests compare the row forms and all dispatched operations with the single
 * pixel operation, which serves as the reference.
 */
#include "graphics/GraphicsTestSupport.h"
#include "graphics/raster/BitBltKernel.h"
#include "graphics/raster/ColorOpDispatch.h"
#include "graphics/raster/PatBltKernel.h"

#include <gtest/gtest.h>

namespace {

// Blue encodes the column and green the row, so each source position is unique. Up to (9, 9) all
// channels stay within a byte; the alpha there is 255 - 63 - 27 = 165.
MColor Pattern(int x, int y) { return Bgra(x * 10 + 1, y * 10 + 1, 100 + x + y, 255 - 7 * x - 3 * y); }

void FillPattern(MBitmap& bitmap) {
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) At(bitmap, x, y) = Pattern(x, y);
  }
}

const MColor kBackground = Bgra(50, 160, 70, 80);
// Only the alpha of this colour is used as the transfer's constant strength, here the full one.
constexpr MColor kOpaque{0, 0, 0, 255};

class BlitKernelTest : public ::testing::Test {
 protected:
  BlitKernelTest() {
    Fill(target, kBackground);
    FillPattern(source);
  }
  // Target pixel (x, y) shows source pixel (x - dx, y - dy) where inside
  // `drawn`, the background elsewhere.
  void ExpectCopied(const MRect& drawn, int dx, int dy) {
    for (int y = 0; y < target.GetHeight(); ++y) {
      for (int x = 0; x < target.GetWidth(); ++x) {
        // The whole target is checked, so a write outside the clipped rectangle fails as well as a
        // wrong pixel inside it.
        const MColor expected = drawn.Contains(x, y) ? Pattern(x - dx, y - dy) : kBackground;
        ASSERT_EQ(At(target, x, y), expected) << x << "," << y;
      }
    }
  }
  MBitmap target{{40, 40}, false};
  MBitmap source{{10, 10}, false};
};

TEST_F(BlitKernelTest, ClippingMovesTheSourcePositionAlong) {
  struct Case {
    MRect clip;
    MRect dst;
    MVector2DT<int32_t> pos;
    MRect drawn;  // what the rectangle is clipped to
    int dx, dy;
  };
  const Case cases[] = {
      {{0, 0, 39, 39}, {10, 20, 30, 35}, {-3, -2}, {13, 22, 22, 31}, 13, 22},  // negative source position
      {{15, 0, 39, 39}, {10, 0, 19, 9}, {0, 0}, {15, 0, 19, 9}, 10, 0},        // 5 pixels cut at the left
      {{0, 0, 39, 39}, {0, 0, 19, 3}, {4, 0}, {0, 0, 5, 3}, -4, 0},            // cut to the source's last column
      {{0, 0, 39, 39}, {0, 0, 19, 3}, {10, 0}, MRect::Empty(), 0, 0},          // beyond the source
      {{0, 0, -1, -1}, {0, 0, 9, 9}, {0, 0}, MRect::Empty(), 0, 0},            // empty clip
      {{0, 0, 39, 39}, {5, 5, 4, 9}, {0, 0}, MRect::Empty(), 0, 0},            // reversed rectangle
  };
  for (const Case& c : cases) {
    Fill(target, kBackground);
    target.SetClipRect(c.clip);
    // A copy, because the kernel narrows the rectangle it is given to the part it drew. That
    // result is checked only where something was drawn.
    MRect r = c.dst;
    BitBltKernel<MColorOp::Copy>(target, r, source, c.pos, kOpaque);
    ExpectCopied(c.drawn, c.dx, c.dy);
    if (!c.drawn.IsEmpty()) {
      EXPECT_EQ(r, c.drawn);
    }
  }
}

TEST_F(BlitKernelTest, CopyAndAlphablendAtTheirConstantAlpha) {
  MRect r{0, 0, 9, 9};
  BitBltKernel<MColorOp::Copy>(target, r, source, {0, 0}, Bgra(1, 2, 3, 128));
  EXPECT_EQ(At(target, 0, 0), Bgra(1, 1, 100, 128));  // ((255 + 1) * 128) >> 8
  // The pixel at (3, 2) has alpha 255 - 21 - 6 = 228, so the result is (229 * 128) >> 8 = 114.
  EXPECT_EQ(At(target, 3, 2), Bgra(31, 21, 105, ((255 - 27 + 1) * 128) >> 8));
  MBitmap white({5, 5}, false);
  Fill(white, Bgra(255, 255, 255, 255));
  r = {0, 0, 4, 4};
  BitBltKernel<MColorOp::Alphablend>(target, r, white, {0, 0}, kOpaque);
  // White blended at full strength ends at 254 in the colour channels, not 255.
  EXPECT_EQ(At(target, 4, 4), Bgra(254, 254, 254, At(target, 4, 4).alpha));
  EXPECT_EQ(At(target, 4, 4).alpha, ((255 - 28 - 12 + 1) * 128) >> 8);  // the target's alpha kept
}

// The row forms of Alphablend and Copy give what one pixel at a time gives,
// at every length and with every alpha.
TEST(BlitRowTest, FastRowsMatchThePixelOperation) {
  // Longer than a multiple of eight, so the last row length leaves pixels over after any groups of
  // four or eight.
  constexpr int kMax = 37;
  MColor s[kMax], d[kMax];
  for (int g : {0, 1, 127, 128, 254, 255}) {
    for (int n : {0, 1, 3, 4, 7, 31, 37}) {
      for (int pass = 0; pass < 6; ++pass) {
        for (int i = 0; i < kMax; ++i) {
          // Stretches of four and of eight transparent and opaque pixels between
          // mixed ones.
          const int kind = (i / (pass < 3 ? 4 : 8) + pass) % 3;
          s[i] = Bgra(i * 7, 255 - i * 3, i * 11, kind == 0 ? 0 : kind == 1 ? 255 : (i * 37 + g) & 255);
          d[i] = Bgra(i * 5, i * 13, 255 - i, i * 17);
        }
        // Each row form gets its own copy of the same target, since they all work in place.
        MColor alpha[kMax], alpha4[kMax], copy[kMax];
        std::copy(d, d + kMax, alpha);
        std::copy(d, d + kMax, alpha4);
        std::copy(d, d + kMax, copy);
        blit::BlendSourceRowAlphablend(alpha, s, n, static_cast<uint8_t>(g));
        blit::BlendSourceRowAlphablendSse2(alpha4, s, n, static_cast<uint8_t>(g));
        blit::BlendSourceRowCopy(copy, s, n, static_cast<uint8_t>(g));
        // Runs past n to the end of the buffer: pixels from n on must keep their old value, and
        // with n = 0 that means all of them.
        for (int i = 0; i < kMax; ++i) {
          MColor a = d[i], c = d[i];
          if (i < n) {
            MPixelOperation<MColorOp::Alphablend>::Apply(a, s[i], SourceWeight(s[i], static_cast<uint8_t>(g)));
            MPixelOperation<MColorOp::Copy>::Apply(c, s[i], SourceWeight(s[i], static_cast<uint8_t>(g)));
          }
          ASSERT_EQ(alpha[i], a) << "g " << g << " n " << n << " i " << i;
          ASSERT_EQ(alpha4[i], a) << "g " << g << " n " << n << " i " << i;
          ASSERT_EQ(copy[i], c) << "g " << g << " n " << n << " i " << i;
        }
      }
    }
  }
}

TEST_F(BlitKernelTest, EveryOperationChangesPixelsByItsSourceForm) {
  for (int op = 1; op <= 16; ++op) {
    Fill(target, kBackground);
    MRect r{2, 3, 6, 5};
    // The dispatcher turns the runtime number into a compile-time constant, which k() yields as
    // the template argument.
    DispatchColorOp(static_cast<MColorOp>(op), [&](auto k) {
      BitBltKernel<k()>(target, r, source, {1, 1}, Bgra(0, 0, 0, 200));
    });
    for (int y = 3; y <= 5; ++y) {
      for (int x = 2; x <= 6; ++x) {
        MColor expected = kBackground;
        DispatchColorOp(static_cast<MColorOp>(op), [&](auto k) {
          // The target starts at (2, 3) and the source at (1, 1), so the offsets are 1 and 2.
          const MColor s = Pattern(x - 1, y - 2);
          MPixelOperation<k()>::Apply(expected, s, SourceWeight(s, 200));
        });
        ASSERT_EQ(At(target, x, y), expected) << "op " << op << " at " << x << "," << y;
      }
    }
    // The first pixel right of the inclusive edge, which no operation may touch.
    EXPECT_EQ(At(target, 7, 5), kBackground);
  }
}

TEST_F(BlitKernelTest, PalettisedSourcesAreReadThroughThePalette) {
  MColor palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = Bgra(i, 255 - i, i / 2, 255);
  MBitmap indexed;
  indexed.CreatePalettised({300, 2}, palette);
  // The indices wrap at 256, so the bitmap's 600 pixels use the whole palette.
  for (int i = 0; i < 600; ++i) indexed.GetIndices()[i] = static_cast<uint8_t>(i * 3);
  MBitmap wide({300, 2}, false);
  MRect r{0, 0, 299, 1};
  BitBltKernel<MColorOp::Copy>(wide, r, indexed, {0, 0}, kOpaque);
  // The last pixel is number 599 and 599 * 3 = 1797, whose low byte is 5.
  EXPECT_EQ(At(wide, 299, 1), palette[(599 * 3) & 255]);
  EXPECT_EQ(At(wide, 0, 0), palette[0]);
  // A palettised target is left alone.
  r = {0, 0, 9, 1};
  BitBltKernel<MColorOp::Copy>(indexed, r, source, {0, 0}, kOpaque);
  // Still the index written above, 1 * 3, so the transfer changed nothing.
  EXPECT_EQ(indexed.GetIndices()[1], 3);
}

// --- pattern transfer --------------------------------------------------------

TEST_F(BlitKernelTest, PatternIsAnchoredAtTheOriginWhateverTheClip) {
  struct Case {
    MRect clip;
    MRect dst;
    MRect tile;
    MVector2DT<int32_t> origin;
  };
  const Case cases[] = {
      {{0, 0, 39, 39}, {2, 3, 11, 12}, {0, 0, 3, 3}, {2, 3}},     // tiles at (2, 3), (6, 3), (10, 3), (2, 7) …
      {{7, 9, 39, 39}, {2, 3, 30, 30}, {2, 1, 6, 3}, {2, 3}},     // clipped: phase from the unclipped corner
      {{0, 0, 39, 39}, {5, 5, 7, 6}, {1, 2, 8, 8}, {5, 5}},       // no wider than the tile: no wrap
      {{0, 0, 39, 39}, {0, 0, 9, 9}, {4, 4, 4, 4}, {0, 0}},       // one pixel
      {{0, 0, 39, 39}, {10, 10, 20, 20}, {0, 0, 2, 2}, {-7, 4}},  // origin left of and above the rectangle
  };
  for (const Case& c : cases) {
    Fill(target, kBackground);
    target.SetClipRect(c.clip);
    MRect r = c.dst;
    PatBltKernel<MColorOp::Copy>(target, r, source, c.tile, kOpaque, c.origin.x, c.origin.y);
    // Built from the case and not from r, which is handed to the kernel by reference.
    const MRect drawn = MRect::Intersect(c.dst, c.clip);
    const int w = c.tile.right - c.tile.left + 1, h = c.tile.bottom - c.tile.top + 1;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        // The remainder of a negative number is negative in C++, so the size is added and reduced
        // again: for width 4 and origin 2, x = 0 gives -2, then column 2.
        const int u = ((x - c.origin.x) % w + w) % w, v = ((y - c.origin.y) % h + h) % h;
        const MColor expected = drawn.Contains(x, y) ? Pattern(c.tile.left + u, c.tile.top + v) : kBackground;
        ASSERT_EQ(At(target, x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST_F(BlitKernelTest, PatternAlphablendAtZeroAlphaLowersEveryChannel) {
  MRect r{0, 0, 39, 39};
  PatBltKernel<MColorOp::Alphablend>(target, r, source, {0, 0, 9, 9}, Bgra(0, 0, 0, 0), 0, 0);
  // Even at weight 0 the blend takes one from each colour channel, 50 to 49, while the alpha of 80
  // stays.
  EXPECT_EQ(At(target, 17, 33), Bgra(49, 159, 69, 80));
  r = {0, 0, 39, 39};
  // With an empty tile nothing is drawn; a further blend would have lowered the channels once
  // more.
  PatBltKernel<MColorOp::Alphablend>(target, r, source, {0, 0, -1, -1}, kOpaque, 0, 0);  // empty tile
  EXPECT_EQ(At(target, 17, 33), Bgra(49, 159, 69, 80));
}

}  // namespace
