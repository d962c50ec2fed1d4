#include "FakeFont.h"
#include "GraphicsTestSupport.h"
#include "graphics/AlignedTextOut.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MTextLayout.h"
#include "graphics/raster/GlyphKernel.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

const MColor kWhite{255, 255, 255, 255};
const MColor kBlack{0, 0, 0, 255};
const MColor kBack{10, 20, 30, 255};

class AlignedTextOutTest : public ::testing::Test {
 protected:
  AlignedTextOutTest() : target({40, 20}, false) { Fill(target, kBack); }

  // Columns of row `y` whose pixel is `c`.
  std::vector<int> ColumnsOf(int y, const MColor& c) {
    std::vector<int> xs;
    for (int x = 0; x < target.GetWidth(); ++x) {
      if (At(target, x, y) == c) xs.push_back(x);
    }
    return xs;
  }
  int CountNot(const MColor& c) {
    int n = 0;
    for (int y = 0; y < target.GetHeight(); ++y) {
      for (int x = 0; x < target.GetWidth(); ++x) n += At(target, x, y) == c ? 0 : 1;
    }
    return n;
  }

  MBitmap target;
};

}  // namespace

TEST(TextShadowColorTest, ComplementAtScaledAlpha) {
  struct Case {
    MColor color;
    uint8_t strength;
    MColor shadow;
  } cases[] = {
      {{10, 20, 30, 127}, 128, {245, 235, 225, 64}},
      {{0, 0, 0, 255}, 255, {255, 255, 255, 255}},
      {{1, 2, 3, 0}, 255, {254, 253, 252, 0}},
      {{1, 2, 3, 255}, 0, {254, 253, 252, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextShadowColor(c.color, c.strength), c.shadow);
}

TEST_F(AlignedTextOutTest, GlyphsLandAtThePenOnTheBaseline) {
  // Ascent 8, glyph top 0: each one-pixel mask lands on the line's top row.
  FakeFont font(3, 8, 10);
  AlignedTextOutToBitmap(&target, 0, &font, {2, 4, 39, 19}, MString("ab c"), 0, kWhite, MColorOp::Copy);
  EXPECT_EQ(ColumnsOf(4, kWhite), (std::vector<int>{2, 5, 11}));
  EXPECT_EQ(CountNot(kBack), 3);
}

TEST_F(AlignedTextOutTest, ShadowOnlyForLinesTallerThanTen) {
  FakeFont tall(2, 8, 11);
  AlignedTextOutToBitmap(&target, 255, &tall, {0, 0, 39, 19}, MString("a"), 0, kBlack, MColorOp::Copy);
  EXPECT_EQ(At(target, 0, 0), kBlack);
  EXPECT_EQ(At(target, 1, 1), kWhite);  // the complement, one pixel right and down
  EXPECT_EQ(CountNot(kBack), 2);

  Fill(target, kBack);
  FakeFont ten(2, 8, 10);
  AlignedTextOutToBitmap(&target, 255, &ten, {0, 0, 39, 19}, MString("a"), 0, kBlack, MColorOp::Copy);
  EXPECT_EQ(CountNot(kBack), 1);
}

TEST_F(AlignedTextOutTest, TheTextPassOverwritesWhatItSharesWithTheShadow) {
  // Two glyphs of two-pixel masks: text on (0..1, 0..1), shadow on (1..2, 1..2).
  FakeFont tall(1, 8, 11, 2);
  AlignedTextOutToBitmap(&target, 255, &tall, {0, 0, 39, 19}, MString("aa"), 0, kBlack, MColorOp::Copy);
  EXPECT_EQ(At(target, 0, 0), kBlack);
  EXPECT_EQ(At(target, 1, 1), kBlack);
  EXPECT_EQ(At(target, 2, 1), kWhite);
  EXPECT_EQ(At(target, 2, 2), kWhite);
  EXPECT_EQ(CountNot(kBack), 7);
}

TEST_F(AlignedTextOutTest, NothingDrawn) {
  FakeFont tall(2, 8, 11);
  struct Case {
    MColorOp op;
    MColor color;
    const char* text;
  } cases[] = {
      {MColorOp::None, kWhite, "a"},
      {static_cast<MColorOp>(17), kWhite, "a"},
      {MColorOp::Copy, {255, 255, 255, 0}, "a"},  // alpha 0: no text and no shadow
      {MColorOp::Copy, kWhite, ""},
  };
  for (const Case& c : cases) {
    AlignedTextOutToBitmap(&target, 255, &tall, {0, 0, 39, 19}, MString(c.text), 0, c.color, c.op);
    EXPECT_EQ(CountNot(kBack), 0) << static_cast<int>(c.op);
  }
  AlignedTextOutToBitmap(nullptr, 255, &tall, {0, 0, 39, 19}, MString("a"), 0, kWhite, MColorOp::Copy);
  AlignedTextOutToBitmap(&target, 255, nullptr, {0, 0, 39, 19}, MString("a"), 0, kWhite, MColorOp::Copy);
}

TEST_F(AlignedTextOutTest, JustifiedPenSharesExtraAndRemainder) {
  // "ab cd ef" cut at the following space in 31 pixels: gap 23, 2 after
  // every character, 3 more after the first space and 4 after the second.
  FakeFont font(1);
  DrawGlyphKernel<MColorOp::Copy>(
      target,
      [&] {
        MTextLayout layout;
        layout.Initialize({0, 0, 30, 19}, MTextSource{MString("ab cd ef ghijklmnopqrstuvwxyzabcdefgh"), &font, 0},
                          MTextLayout::kJustify);
        return layout;
      }(),
      kWhite);
  // a 0, b 3, space 6 (+3), c 12, d 15, space 18 (+4), e 25, f 28: the line
  // ends 2 short of the edge at 30.
  EXPECT_EQ(ColumnsOf(0, kWhite), (std::vector<int>{0, 3, 12, 15, 25, 28}));
}

TEST_F(AlignedTextOutTest, ControlCharactersNeitherDrawNorAdvanceAndClipIsTheOnlyCut) {
  FakeFont font(2);
  AlignedTextOutToBitmap(&target, 0, &font, {-3, 0, 1, 19},
                         MString("ab\x01"
                                 "c"),
                         MTextLayout::kSingleLine, kWhite, MColorOp::Copy);
  // Pen at -3: a is clipped away, b at -1 too, c follows b directly at 1.
  EXPECT_EQ(ColumnsOf(0, kWhite), (std::vector<int>{1}));
  target.SetClipRect({0, 0, 0, 19});
  Fill(target, kBack);
  AlignedTextOutToBitmap(&target, 0, &font, {0, 0, 39, 19}, MString("abc"), 0, kWhite, MColorOp::Copy);
  EXPECT_EQ(CountNot(kBack), 1);
}

TEST_F(AlignedTextOutTest, EveryOperationDrawsThroughItsMaskKernel) {
  FakeFont font(2);
  AlignedTextOutToBitmap(&target, 0, &font, {0, 0, 39, 19}, MString("a"), 0, {100, 100, 100, 255},
                         MColorOp::AddAndOverflow);
  EXPECT_EQ(At(target, 0, 0), (MColor{110, 120, 130, 255}));
  EXPECT_EQ(At(target, 1, 0), kBack);
}

TEST_F(AlignedTextOutTest, TheBitmapDrawerDrawsTextThroughTheSameOutput) {
  FakeFont font(3, 8, 10);
  MDrawerToMBitmap drawer(&target);
  drawer.AlignedTextOut(&font, {2, 4, 39, 19}, MString("ab c"), 0, kWhite, MColorOp::Copy);
  EXPECT_EQ(ColumnsOf(4, kWhite), (std::vector<int>{2, 5, 11}));
  EXPECT_EQ(CountNot(kBack), 3);
}
