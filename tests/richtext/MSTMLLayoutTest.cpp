/*
 * Parses small mark-up documents, lays them out or draws them into a recording drawer, and
 * compares the heights, widths, rectangles, colours and glyph positions with numbers worked out by
 * hand. The STMLLayout fixture holds one document and one drawer that its helpers share, so
 * parsing has to come before a test reads blocks or rows, and a layout or measuring pass before it
 * reads assigned cell widths. Parameterised fixtures derive from it to run one check over a table
 * of mark-ups. A few tests skip the fixture and check colour arithmetic or real pixels in a
 * bitmap.
 */
#include "graphics/GraphicsTestSupport.h"
#include "graphics/MDrawerToMBitmap.h"
#include "richtext/MSTML.h"
#include "richtext/STMLTestDrawer.h"

#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

using vellisant::test::STMLCall;
using vellisant::test::STMLTestDrawer;

namespace {

// Right and bottom edges are inclusive: a space 100 wide and 13 high is R(0, 0, 99, 12).
MRect R(int32_t l, int32_t t, int32_t r, int32_t b) { return MRect{l, t, r, b}; }

}  // namespace

// Declared outside the unnamed namespace so that GoogleTest's printing can find it by
// argument-dependent lookup and show the four edges when a comparison fails.
inline std::ostream& operator<<(std::ostream& out, const MRect& r) {
  return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

// A document parsed from mark-up, laid out and drawn into a test drawer.
class STMLLayout : public testing::Test {
 protected:
  // Replaces the text of the shared document, so one test can parse several times, as when Measure
  // is followed by Draw on the same mark-up.
  MSTML& Parse(const char* text) {
    document.SetText(MString(text));
    return document;
  }
  // Points at the fixture's own document and drawer and reads drawer.colors[0] at the call, so a
  // test that wants another text colour has to set it first.
  MSTMLContext Context() { return MSTMLContext{&document, &drawer, 0, drawer.colors[0]}; }
  // The tokenizer folds runs of blanks and line feeds; texts that need
  // them are added as plain text after the mark-up.
  MSTML& Parse(const char* markup, const char* plain) {
    // The mark-up goes in first because the styles it leaves open, such as <left> or <ci>, then
    // apply to the plain text appended behind it.
    document.SetText(MString(markup));
    document.AppendPlainText(MString(plain));
    return document;
  }
  void Draw(const char* text, int32_t width, int32_t height = 1000) {
    Parse(text);
    DrawParsed(width, height);
  }
  // Draws what was parsed last, so it also serves after Measure or the two-argument Parse. The
  // sizes become inclusive edges: width 100 gives a right edge of 99.
  void DrawParsed(int32_t width, int32_t height = 1000) {
    document.DrawInto(drawer, R(0, 0, width - 1, height - 1), -1, MColor{});
  }
  // Parses and measures without drawing; the document stays parsed for later calls. MeasureHeight
  // needs a variable to write the used width to, so a local takes it and is passed on only when
  // the caller asked for it.
  int32_t Measure(const char* text, int32_t width, int32_t* used = nullptr) {
    Parse(text);
    MSTMLContext context = Context();
    int32_t usedWidth = 0;
    const int32_t h = document.MeasureHeight(context, width, usedWidth);
    if (used != nullptr) *used = usedWidth;
    return h;
  }
  MSTMLItem* Block(int32_t i) { return document.children.GetAt(i); }
  // Gives null when the block is not a table row. Callers use the result unchecked, so the mark-up
  // must yield a row at that index, as <tr> and <li> do.
  MSTMLTableRow* Row(int32_t i) { return dynamic_cast<MSTMLTableRow*>(document.children.GetAt(i)); }

  MSTML document;
  STMLTestDrawer drawer;
};

// --- containers and objects ------------------------------------------------

TEST_F(STMLLayout, EmptyDocumentHasNoHeightAndDrawsNothing) {
  Parse("");
  MSTMLContext context = Context();
  EXPECT_EQ(document.Layout(context, {100, 100}), 0);
  // Starts at -1 so that the 0 expected below proves the function wrote the value.
  int32_t used = -1;
  EXPECT_EQ(document.MeasureHeight(context, 100, used), 0);
  EXPECT_EQ(used, 0);
  Draw("", 100);
  EXPECT_TRUE(drawer.calls.empty());
}

TEST_F(STMLLayout, ContainerStacksBlocksAndClampsToTheHeight) {
  Parse("<p>a<p>b<hline>");
  MSTMLContext context = Context();
  EXPECT_EQ(document.Layout(context, {100, 1000}), 10 + 10 + 13);
  // The 33 pixels of content are cut to the 15 on offer, while GetLineHeight below still answers
  // the full 33.
  EXPECT_EQ(document.Layout(context, {100, 15}), 15);
  EXPECT_EQ(document.GetLineHeight(context), 33);
  document.DrawInto(drawer, R(0, 0, 99, 999), -1, MColor{});
  EXPECT_EQ(drawer.GlyphsAt(0), std::vector<int32_t>{0});
  EXPECT_EQ(drawer.GlyphsAt(10), std::vector<int32_t>{0});
}

TEST_F(STMLLayout, DefaultLineIsOnePixelSixInCentredInThirteen) {
  Draw("<hline>", 100);
  EXPECT_EQ(Block(0)->height, 13);
  // The line keeps 6 pixels clear on each side, 0 + 6 and 99 - 6, and its row is (0 + 12 - 1) / 2
  // = 5.
  const auto fills = drawer.Calls("fill");
  ASSERT_EQ(fills.size(), 1u);
  // Shape colour, its alpha 255 scaled by the line alpha 200.
  EXPECT_EQ(fills[0].rect, R(6, (0 + 12 - 1) / 2, 93, (0 + 12 - 1) / 2));
  EXPECT_EQ(fills[0].color.red, drawer.colors[1].red);
  EXPECT_EQ(fills[0].alpha, 200);
}

TEST_F(STMLLayout, LineWithoutAlphaDrawsNothing) {
  Draw("<hline alpha=0>", 100);
  EXPECT_TRUE(drawer.Calls("fill").empty());
}

TEST_F(STMLLayout, RectangleSizes) {
  // The first rectangle has no size and falls back to 1 x 1. The second is stacked under it, so
  // its 4 rows are 1 to 4, and 100% of 50 runs from 0 to 49.
  Draw("<rectangle><rectangle width=100% height=4>", 50);
  EXPECT_EQ(Block(0)->height, 1);
  EXPECT_EQ(Block(1)->height, 4);
  const auto fills = drawer.Calls("fill");
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].rect, R(0, 0, 0, 0));
  EXPECT_EQ(fills[1].rect, R(0, 1, 49, 4));
  EXPECT_EQ(fills[1].color, MColor::FromRGBA(255, 0, 0, 255));
}

struct BoxCase {
  const char* markup;
  MRect box;
};

// Lets GoogleTest name a case by its mark-up instead of dumping the bytes of the structure.
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.markup; }

class STMLBox : public STMLLayout, public testing::WithParamInterface<BoxCase> {};

// A rectangle (natural 1 x 1) placed in a 100 x 13 space.
TEST_P(STMLBox, PlacesTheBoxInItsSpace) {
  Parse(GetParam().markup);
  auto* object = dynamic_cast<MSTMLObject*>(Block(0));
  ASSERT_NE(object, nullptr);
  MSTMLContext context = Context();
  // Asks for the placement directly, without a layout pass, so the space is exactly the one passed
  // here.
  EXPECT_EQ(object->PlaceBox(context, R(0, 0, 99, 12)), GetParam().box);
}

// Without align the box starts at the left. Centring 30 in 100 gives (0 - 30 + 99) / 2 = 34, up to
// 34 + 29 = 63. Half of 13 rows is 6, rows 0 to 5. Pixel sizes and percentages beyond the space
// are cut to it, and stretch places this object as the centred default does.
INSTANTIATE_TEST_SUITE_P(Placements, STMLBox,
                         testing::Values(BoxCase{"<rectangle>", R(0, 5, 0, 5)},  // centred: (0 - 1 + 12) / 2
                                         BoxCase{"<rectangle valign=top>", R(0, 0, 0, 0)},
                                         BoxCase{"<rectangle valign=bottom>", R(0, 12, 0, 12)},
                                         BoxCase{"<rectangle valign=stretch>", R(0, 5, 0, 5)},
                                         BoxCase{"<rectangle width=50%>", R(0, 5, 49, 5)},
                                         BoxCase{"<rectangle width=30 align=right>", R(70, 5, 99, 5)},
                                         BoxCase{"<rectangle width=30 align=center>", R(34, 5, 63, 5)},
                                         BoxCase{"<rectangle width=maxstdiconsizex>", R(0, 5, 15, 5)},
                                         BoxCase{"<rectangle width=500 height=500>", R(0, 0, 99, 12)},
                                         BoxCase{"<rectangle width=150% height=200%>", R(0, 0, 99, 12)},
                                         BoxCase{"<rectangle height=50% valign=top>", R(0, 0, 0, 5)}));

// The bar's edges and the marker's centre are x coordinates in the drawn box; the rows are the
// same for all cases and are written out in the test.
struct IndicatorCase {
  const char* markup;
  int32_t barLeft;
  int32_t barRight;
  int32_t middle;
};

void PrintTo(const IndicatorCase& c, std::ostream* out) { *out << c.markup; }

class STMLIndicatorDraw : public STMLLayout, public testing::WithParamInterface<IndicatorCase> {};

// Box (0, 0, 100, 9): span 100.
TEST_P(STMLIndicatorDraw, FillsBetweenValueAndMiddle) {
  // A width of 101 puts the right edge at 100, so a value's share of its range reads directly as a
  // percentage: 0.25 lands on x = 25.
  Draw(GetParam().markup, 101);
  const auto gradients = drawer.Calls("gradient");
  ASSERT_EQ(gradients.size(), 2u);
  EXPECT_EQ(gradients[0].rect, R(GetParam().barLeft, 1, GetParam().barRight, 4));
  EXPECT_EQ(gradients[1].rect, R(GetParam().barLeft, 5, GetParam().barRight, 8));
  const auto frames = drawer.Calls("frame");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].rect, R(1, 1, 99, 8));
  const auto fills = drawer.Calls("fill");
  ASSERT_EQ(fills.size(), 1u);
  // The marker is three pixels wide around the middle value and one row shorter at each end than
  // the bar.
  EXPECT_EQ(fills[0].rect, R(GetParam().middle - 1, 2, GetParam().middle + 1, 7));
  EXPECT_EQ(fills[0].color, MColor::FromRGBA(0, 0, 0, 255));
}

// The bar runs from the smaller to the larger of value and middle, so its left edge is not always
// the value. Values outside the range are held at its ends: 2 gives 100 and -1 gives 0. With
// min=-10 and max=10, value 5 is 15 / 20 of the span, 75, and an unset middle acts as 0, giving
// 50.
INSTANTIATE_TEST_SUITE_P(
    Values, STMLIndicatorDraw,
    testing::Values(IndicatorCase{"<indicator width=100% height=10 value=0.25 middle=0.5>", 25, 50, 50},
                    IndicatorCase{"<indicator width=100% height=10 value=0.75 middle=0.5>", 50, 75, 50},
                    IndicatorCase{"<indicator width=100% height=10 value=2 middle=0.5>", 50, 100, 50},
                    IndicatorCase{"<indicator width=100% height=10 value=-1 middle=0.5>", 0, 50, 50},
                    IndicatorCase{"<indicator width=100% height=10 value=5 min=-10 max=10>", 50, 75, 50},
                    // A range without extent draws at the left edge.
                    IndicatorCase{"<indicator width=100% height=10 value=3 min=2 max=2 middle=2>", 0, 0, 0}));

TEST_F(STMLLayout, ImageLargerThanItsSpaceIsShrunkIntoIt) {
  // Twice the space in both directions, so the whole source, 0 to 19, has to be squeezed into 10 x
  // 10. The size must be set before the image is drawn.
  drawer.SetIconSize(20, 20);
  MSTMLImage image;
  image.sourceKind = MSTMLImage::kStdIcon;
  MSTMLContext context = Context();
  image.Draw(context, R(0, 0, 9, 9), false);
  const auto stretches = drawer.Calls("stretch");
  ASSERT_EQ(stretches.size(), 1u);
  EXPECT_EQ(stretches[0].rect, R(0, 0, 9, 9));
  EXPECT_EQ(drawer.lastSource, R(0, 0, 19, 19));
  EXPECT_EQ(stretches[0].alpha, 200);
}

TEST_F(STMLLayout, InlineImageTakesItsWidthAndIsCentredInTheLine) {
  Draw("<left>a<img icon=add>b", 100);
  const auto stretches = drawer.Calls("stretch");
  ASSERT_EQ(stretches.size(), 1u);
  // Icon 7 x 4 in a 10-pixel line: (0 - 4 + 9) / 2.
  EXPECT_EQ(stretches[0].rect, R(10, 2, 16, 5));
  // The "a" takes 0 to 9 and the icon 10 to 16, so "b" starts at 17.
  EXPECT_EQ(drawer.GlyphsAt(0), (std::vector<int32_t>{0, 17}));
}

TEST_F(STMLLayout, UnregisteredImageTakesNoSpace) {
  Parse("<left><img number=3>ab");
  MSTMLContext context = Context();
  // Only the two glyphs of "ab" count. An image directly before a word would otherwise add its
  // width to it.
  EXPECT_EQ(document.GetMinWidth(context), 20);
}

// --- backgrounds ------------------------------------------------------------

TEST(STMLColors, BrightnessInversion) {
  // Only the brightness is mirrored about 255, and alpha passes through. Black, brightness 0,
  // becomes white; full red, brightness 255, becomes black and not cyan.
  EXPECT_EQ(MSTMLItem::InvertBrightness(MColor::FromRGBA(0, 0, 0, 77)), MColor::FromRGBA(255, 255, 255, 77));
  EXPECT_EQ(MSTMLItem::InvertBrightness(MColor::FromRGBA(255, 0, 0, 255)), MColor::FromRGBA(0, 0, 0, 255));
  // Saturation 150 * 255 / 200 = 191, hue 50 * 255 / 900 = 14, value 55.
  EXPECT_EQ(MSTMLItem::InvertBrightness(MColor::FromRGBA(200, 100, 50, 9)), MColor::FromRGBA(55, 27, 14, 9));
}

struct GradientCase {
  MColor fill;
  MColor middle;
};

class STMLGradient : public testing::TestWithParam<GradientCase> {};

// The 9 rows split into 0 to 4 and 5 to 8, the odd row going to the upper part. The second part
// swaps the colours, so both parts meet in the middle shade.
TEST_P(STMLGradient, ShadesTowardsTheMiddleRow) {
  STMLTestDrawer drawer;
  MSTMLItem::FillTwoPartGradient(drawer, R(0, 0, 9, 8), GetParam().fill);
  ASSERT_EQ(drawer.calls.size(), 2u);
  EXPECT_EQ(drawer.calls[0].rect, R(0, 0, 9, 4));
  EXPECT_EQ(drawer.calls[0].color, GetParam().fill);
  EXPECT_EQ(drawer.calls[0].to, GetParam().middle);
  EXPECT_EQ(drawer.calls[1].rect, R(0, 5, 9, 8));
  EXPECT_EQ(drawer.calls[1].color, GetParam().middle);
  EXPECT_EQ(drawer.calls[1].to, GetParam().fill);
}

// The brightness moves by 16: up from 0 and 100, down from 255, where there is no room above. The
// other channels scale along, 50 * 116 / 100 = 58, and alpha stays as given.
INSTANTIATE_TEST_SUITE_P(
    Colors, STMLGradient,
    testing::Values(GradientCase{MColor::FromRGBA(0, 0, 0, 255), MColor::FromRGBA(16, 16, 16, 255)},
                    GradientCase{MColor::FromRGBA(255, 255, 255, 9), MColor::FromRGBA(239, 239, 239, 9)},
                    // v = 100 -> 116: each channel * 116 / 100.
                    GradientCase{MColor::FromRGBA(100, 50, 0, 255), MColor::FromRGBA(116, 58, 0, 255)}));

TEST(STMLGradientPixels, BlackShadesToGrey16InTheMiddleRow) {
  MBitmap bitmap({4, 9}, false);
  Fill(bitmap, MColor::FromRGBA(255, 255, 255, 255));
  MDrawerToMBitmap drawer(&bitmap);
  MSTMLItem::FillTwoPartGradient(drawer, R(0, 0, 3, 8), MColor::FromRGBA(0, 0, 0, 255));
  // The outer rows 0 and 8 keep the fill colour, while rows 4 and 5, the last of one part and the
  // first of the next, carry the middle shade.
  EXPECT_EQ(At(bitmap, 1, 0).red, 0);
  // The drawer's blend reaches a gradient's end colour within one step.
  EXPECT_NEAR(At(bitmap, 1, 4).red, 16, 1);
  EXPECT_NEAR(At(bitmap, 1, 5).red, 16, 1);
  EXPECT_EQ(At(bitmap, 1, 8).red, 0);
}

// The fixed fonts' glyphs are one covered pixel at the pen: a smoke image
// of a centred line through the bitmap drawer.
class PixelDrawer : public MDrawerToMBitmap {
 public:
  explicit PixelDrawer(MBitmap* target) : MDrawerToMBitmap(target) {}
  // Answers the same font for every standard font. The drawer owns it, so the pointer must not be
  // used after the drawer is gone.
  MFont* GetFont(MStdFont) const override { return font.get(); }
  MColor GetColor(MStdColor) const override { return MColor::FromRGBA(0, 0, 0, 255); }
  std::unique_ptr<FakeFont> font = std::make_unique<FakeFont>(10, 8, 10);
};

TEST(STMLPixels, CentredLineDrawsItsGlyphs) {
  MBitmap bitmap({40, 10}, false);
  Fill(bitmap, MColor::FromRGBA(255, 255, 255, 255));
  PixelDrawer drawer(&bitmap);
  MSTML document;
  document.SetText(MString("<center>ab"));
  document.DrawInto(drawer, R(0, 0, 39, 9), -1, MColor{});
  // (40 - 20 + 1) >> 1 = 10.
  EXPECT_EQ(At(bitmap, 10, 0).red, 0);
  EXPECT_EQ(At(bitmap, 20, 0).red, 0);
  // White pixels at the edge, beside the pen and below it show that the black ones are single
  // glyph pixels and not a filled cell.
  EXPECT_EQ(At(bitmap, 0, 0).red, 255);
  EXPECT_EQ(At(bitmap, 11, 0).red, 255);
  EXPECT_EQ(At(bitmap, 10, 1).red, 255);
}

TEST_F(STMLLayout, FillAlphaIsHexadecimalOfTheTextColour) {
  Draw("<p fillalpha=50>x", 100);
  const auto gradients = drawer.Calls("gradient");
  ASSERT_EQ(gradients.size(), 2u);
  // The attribute's 50 means 0x50, which is 80, and the opaque text colour leaves it unreduced.
  // The 10-pixel line is shaded in two parts, of which rows 0 to 4 are the first.
  EXPECT_EQ(gradients[0].alpha, 0x50);
  EXPECT_EQ(gradients[0].rect, R(0, 0, 99, 4));
}

TEST_F(STMLLayout, BorderDrawsNestedFramesInTheTextColour) {
  Draw("<tr border=2 borderalpha=80><td padding=0>x</td></tr>", 50);
  const auto frames = drawer.Calls("frame");
  ASSERT_EQ(frames.size(), 2u);
  // The row is 10 for the text plus 2 of border above and below, 14 in all, so its last row is 13.
  // Each border pixel is a frame of its own, one step further in, and the text starts at (2, 2).
  EXPECT_EQ(frames[0].rect, R(0, 0, 49, 13));
  EXPECT_EQ(frames[1].rect, R(1, 1, 48, 12));
  EXPECT_EQ(frames[0].alpha, (256 * 0x80) >> 8);
  EXPECT_EQ(drawer.GlyphsAt(2), std::vector<int32_t>{2});
}

TEST_F(STMLLayout, InvertedCellDrawsNoFrameAndInvertsItsText) {
  // The channels differ so that the plain colour and its inversions cannot be confused: inverting
  // the brightness gives 55, 27, 14. It has to be set before Draw, which renders with it.
  drawer.colors[0] = MColor::FromRGBA(200, 100, 50, 255);
  Draw("<tr><td invert=1 border=2><left><ci>a</ci>b</td></tr>", 100);
  // The cell asks for a border of 2, but an inverted cell draws none; its background is shaded
  // from the text colour instead.
  EXPECT_TRUE(drawer.Calls("frame").empty());
  const auto gradients = drawer.Calls("gradient");
  ASSERT_GE(gradients.size(), 2u);
  EXPECT_EQ(gradients[0].color, drawer.colors[0]);
  const auto masks = drawer.Calls("mask");
  ASSERT_EQ(masks.size(), 2u);
  // Highlighted: its cell filled in the (inverted) text colour, the glyph
  // in its own colour; outside the highlight the glyph is inverted.
  EXPECT_EQ(masks[0].color, drawer.colors[0]);
  EXPECT_EQ(masks[1].color, MSTMLItem::InvertBrightness(drawer.colors[0]));
  const auto fills = drawer.Calls("fill");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].color, MSTMLItem::InvertChannels(drawer.colors[0]));
}

TEST_F(STMLLayout, HighlightOnPlainBackgroundInvertsTheGlyph) {
  drawer.colors[0] = MColor::FromRGBA(200, 100, 50, 255);
  Draw("<left><ci>a</ci>b", 100);
  const auto masks = drawer.Calls("mask");
  ASSERT_EQ(masks.size(), 2u);
  // The reverse of the inverted cell: here the highlighted glyph takes the inverted colour and the
  // one after it keeps the text colour.
  EXPECT_EQ(masks[0].color, MSTMLItem::InvertBrightness(drawer.colors[0]));
  EXPECT_EQ(masks[1].color, drawer.colors[0]);
  ASSERT_EQ(drawer.Calls("fill").size(), 1u);
  EXPECT_EQ(drawer.Calls("fill")[0].rect, R(0, 0, 9, 9));
}

TEST_F(STMLLayout, RunColourAndAlphaComeFromTheStyle) {
  Draw("<left><cred><alpha value=128>a", 100);
  const auto masks = drawer.Calls("mask");
  ASSERT_EQ(masks.size(), 1u);
  MColor expected = drawer.colors[5];
  // This value is decimal, unlike fillalpha and borderalpha: (256 * 128) >> 8 = 128.
  expected.alpha = uint8_t((256 * 128) >> 8);
  EXPECT_EQ(masks[0].color, expected);
}

// --- paragraphs -------------------------------------------------------------

TEST_F(STMLLayout, EmptyParagraphIsAsHighAsItsFirstRunsFont) {
  Parse("<b>");
  MSTMLContext context = Context();
  ASSERT_EQ(document.children.GetCount(), 1);
  // The bold run holds no characters, yet its font still gives the paragraph a height of 16.
  // Drawing it records nothing.
  EXPECT_EQ(document.Layout(context, {100, 100}), 16);
  EXPECT_EQ(Block(0)->GetLineHeight(context), 16);
  document.DrawInto(drawer, R(0, 0, 99, 99), -1, MColor{});
  EXPECT_TRUE(drawer.calls.empty());
}

TEST_F(STMLLayout, JustifiedLinesShareTheExtraSpace) {
  // Line 1 "aaaa bbbb" is 90 wide: E = 10 over 10 characters gives q = 1
  // and r = 1 for its one blank. Line 2 ends at a line feed and line 3
  // ends the text: neither is justified.
  Parse("", "aaaa bbbb ccc\ndd ee");
  DrawParsed(100);
  // Each letter advances 10 + q = 11. The blank at 44 advances 10 + 1 + 1 = 12, which brings the
  // second word to 56. Blanks leave no glyph, so the list has eight entries.
  EXPECT_EQ(drawer.GlyphsAt(0), (std::vector<int32_t>{0, 11, 22, 33, 56, 67, 78, 89}));
  EXPECT_EQ(drawer.GlyphsAt(10), (std::vector<int32_t>{0, 10, 20}));
  EXPECT_EQ(drawer.GlyphsAt(20), (std::vector<int32_t>{0, 10, 30, 40}));
}

TEST_F(STMLLayout, JustifyRemainderGoesToTheBlanks) {
  // "aaa bbb" is 70 wide in 75: q = 5 / 7 = 0, the one blank takes r = 5.
  Draw("aaa bbb ccc", 75);
  // The blank at 30 advances 10 + 5 and the second word starts at 45; its last glyph covers 65 to
  // 74, flush with the right edge.
  EXPECT_EQ(drawer.GlyphsAt(0), (std::vector<int32_t>{0, 10, 20, 45, 55, 65}));
}

struct AlignCase {
  const char* markup;
  std::vector<int32_t> glyphs;
};

void PrintTo(const AlignCase& c, std::ostream* out) { *out << c.markup; }

class STMLAlign : public STMLLayout, public testing::WithParamInterface<AlignCase> {};

TEST_P(STMLAlign, PlacesTheLine) {
  Draw(GetParam().markup, 55);
  EXPECT_EQ(drawer.GlyphsAt(0), GetParam().glyphs);
}

// "ab" is 20 wide in 55: centred it starts at (55 - 20 + 1) >> 1 = 18, right-aligned at 55 - 20 =
// 35. Justified text stays at 0 because its only line is also its last.
INSTANTIATE_TEST_SUITE_P(Alignments, STMLAlign,
                         testing::Values(AlignCase{"<left>ab", {0, 10}}, AlignCase{"<center>ab", {18, 28}},
                                         AlignCase{"<right>ab", {35, 45}}, AlignCase{"<justify>ab", {0, 10}}));

TEST_F(STMLLayout, LongWordIsCutAtTheOverflowingCharacter) {
  // Three characters of 10 fit into 35, so eight characters break into 3, 3 and 2, which makes
  // three lines of 10.
  EXPECT_EQ(Measure("<left>abcdefgh", 35), 30);
  Draw("<left>abcdefgh", 35);
  EXPECT_EQ(drawer.GlyphsAt(0), (std::vector<int32_t>{0, 10, 20}));
  EXPECT_EQ(drawer.GlyphsAt(20), (std::vector<int32_t>{0, 10}));
}

TEST_F(STMLLayout, NothingFitsNothingIsLaidOut) {
  // Not even one character: no line; the height is the font's.
  EXPECT_EQ(Measure("<left>abc", 5), 10);
  DrawParsed(5);
  EXPECT_TRUE(drawer.calls.empty());
  MSTMLContext context = Context();
  // Widths below 1 end at once too.
  EXPECT_EQ(document.Layout(context, {0, 100}), 10);
  EXPECT_EQ(document.Layout(context, {-50, 100}), 10);
}

TEST_F(STMLLayout, TwoBlanksAtABreakStayOnTheFirstLine) {
  // The <ci> highlight fills a cell for blanks as well, which GlyphsAt would not show. Three
  // letters and two blanks fill the 50 pixels exactly; the first blank has its cell at 30, the
  // last one gets none, and "bbb" starts the next line at 0.
  Parse("<left><ci>", "aaa  bbb");
  DrawParsed(50);
  std::vector<MRect> cells;
  for (const STMLCall& c : drawer.Calls("fill")) cells.push_back(c.rect);
  EXPECT_EQ(cells, (std::vector<MRect>{R(0, 0, 9, 9), R(10, 0, 19, 9), R(20, 0, 29, 9), R(30, 0, 39, 9),
                                       R(0, 10, 9, 19), R(10, 10, 19, 19), R(20, 10, 29, 19)}));
}

TEST_F(STMLLayout, LineFeedForcesABreak) {
  Parse("<left>", "a\n\nbbb");
  MSTMLContext context = Context();
  int32_t used = 0;
  // The width of 1000 rules out wrapping, so the three lines come from the two feeds alone, and
  // the empty one between them is still 10 high. The used width of 30 is that of "bbb".
  EXPECT_EQ(document.MeasureHeight(context, 1000, used), 30);
  EXPECT_EQ(used, 30);
}

TEST_F(STMLLayout, MixedFontsShareTheBaseline) {
  // Bold: ascent 12, 16 high; normal: ascent 8, 10 high.
  Parse("<left>a<b>b");
  MSTMLContext context = Context();
  EXPECT_EQ(document.Layout(context, {100, 100}), 16);
  document.DrawInto(drawer, R(0, 0, 99, 99), -1, MColor{});
  const auto masks = drawer.Calls("mask");
  ASSERT_EQ(masks.size(), 2u);
  // The line takes the larger ascent, 12, as its baseline, so the normal glyph with ascent 8 moves
  // down by 4 while the bold one starts at the top.
  EXPECT_EQ(masks[0].rect.top, 12 - 8);
  EXPECT_EQ(masks[1].rect.top, 0);
  EXPECT_EQ(masks[1].rect.left, 10);
}

TEST_F(STMLLayout, SingleLineShowsTextBeforeTheLineFeed) {
  Parse("<left singleline=1>", "ab cd\nef");
  MSTMLContext context = Context();
  // Without wrapping the least width is all of "ab cd", blank included. The text after the feed
  // adds neither width nor height, and a width of 20 does not break the line: glyphs are placed at
  // 30 and 40, past the right edge.
  EXPECT_EQ(document.GetMinWidth(context), 50);
  EXPECT_EQ(document.Layout(context, {20, 100}), 10);
  int32_t used = 0;
  EXPECT_EQ(document.MeasureHeight(context, 20, used), 10);
  EXPECT_EQ(used, 50);
  document.DrawInto(drawer, R(0, 0, 19, 99), -1, MColor{});
  EXPECT_EQ(drawer.GlyphsAt(0), (std::vector<int32_t>{0, 10, 30, 40}));
  EXPECT_EQ(drawer.Calls("mask").size(), 4u);
}

TEST_F(STMLLayout, WrappingMinWidthIsTheWidestWordWithGluedImages) {
  Parse("<left>aa <img icon=add>bbb cc");
  MSTMLContext context = Context();
  // No break is possible between the icon and "bbb", so they count as one word of 37, wider than
  // "aa" or "cc" at 20.
  EXPECT_EQ(document.GetMinWidth(context), 7 + 30);
}

struct WidthCase {
  const char* markup;
  int32_t height;
  int32_t width;
};

// Adds the height because the same mark-up appears in several cases.
void PrintTo(const WidthCase& c, std::ostream* out) { *out << c.markup << " h=" << c.height; }

class STMLWidthForHeight : public STMLLayout, public testing::WithParamInterface<WidthCase> {};

TEST_P(STMLWidthForHeight, FindsTheNarrowestWidth) {
  Parse(GetParam().markup);
  EXPECT_EQ(document.ComputeWidthForHeight(drawer, GetParam().height, -1), GetParam().width);
}

// A height of 5 is below one line and cannot be met, so the unwrapped width comes back, as it does
// for 10. Two lines need 60 for "aaa bb". With height to spare the answer is 41, one above the
// widest word, but a single word, whose unwrapped width is also its least, gives exactly 40.
INSTANTIATE_TEST_SUITE_P(Cases, STMLWidthForHeight,
                         testing::Values(
                             // Unwrapped "aaa bb cccc" is 110, the widest word 40.
                             WidthCase{"<left>aaa bb cccc", 5, 110}, WidthCase{"<left>aaa bb cccc", 10, 110},
                             WidthCase{"<left>aaa bb cccc", 20, 60}, WidthCase{"<left>aaa bb cccc", 100000, 41},
                             WidthCase{"<left>abcd", 100000, 40}, WidthCase{"", 10, 0}));

// --- tables -----------------------------------------------------------------

TEST_F(STMLLayout, MenuCaptionRowGivesTheIconCellItsMetric) {
  Parse(
      "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX fillalpha=50 "
      "padding=3><img icon=add></td><td valign=center>Caption</td></tr>");
  MSTMLContext context = Context();
  EXPECT_EQ(document.Layout(context, {200, 40}), 40);
  MSTMLTableRow* row = Row(0);
  // The width attribute excludes padding: the icon metric of 16 plus 3 on each side gives 22, and
  // the other cell takes the remaining 178.
  EXPECT_EQ(row->GetCell(0)->assignedWidth, 16 + 6);
  EXPECT_EQ(row->GetCell(1)->assignedWidth, 200 - 22);
}

TEST_F(STMLLayout, UnclaimedCellsShareTheRest) {
  Parse("<tr><td>a</td><td>b</td><td>c</td></tr>");
  MSTMLContext context = Context();
  // Layout writes the computed percentages and pixel widths into the cells, so it has to run
  // before they are read. 100 / 3 gives 33 each and the last cell takes the odd percent, 34% of
  // 300 = 102.
  document.Layout(context, {300, 100});
  MSTMLTableRow* row = Row(0);
  EXPECT_EQ(row->GetCell(0)->width.value, 33);
  EXPECT_EQ(row->GetCell(1)->width.value, 33);
  EXPECT_EQ(row->GetCell(2)->width.value, 34);
  EXPECT_EQ(row->GetCell(2)->assignedWidth, 102);
}

TEST_F(STMLLayout, CellBesideFullPercentagesGetsNothing) {
  int32_t used = 0;
  Measure("<tr><td width=40%>a</td><td width=60%>b</td><td>ccc</td></tr>", 200, &used);
  MSTMLTableRow* row = Row(0);
  // 40% and 60% leave 0% for the cell without a width. Its text is wider than the others', yet it
  // does not raise the used width below.
  EXPECT_EQ(row->GetCell(2)->width.value, 0);
  EXPECT_EQ(row->GetCell(2)->assignedWidth, 0);
  // Each cell holds 10 + 2 * 2: (14 * 100 + 39) / 40 = 35 and (1400 + 59) / 60 = 24.
  EXPECT_EQ(used, 35);
}

TEST_F(STMLLayout, PercentagesShareWhatFixedCellsLeave) {
  Parse("<tr><td width=50>a</td><td width=50%>b</td><td width=50%>c</td></tr>");
  MSTMLContext context = Context();
  document.Layout(context, {254, 100});
  MSTMLTableRow* row = Row(0);
  // The fixed cell is 50 plus padding of 2 on each side. The percentages apply to the 254 - 54 =
  // 200 that remain, 100 each.
  EXPECT_EQ(row->GetCell(0)->assignedWidth, 54);
  EXPECT_EQ(row->GetCell(1)->assignedWidth, 100);
  EXPECT_EQ(row->GetCell(2)->assignedWidth, 100);
  // Fixed 54, plus the larger need of (14 * 100 + 49) / 50 = 28.
  EXPECT_EQ(document.GetMinWidth(context), 54 + 28);
}

TEST_F(STMLLayout, PixelHeightRowAnswersItsHeight) {
  int32_t used = 0;
  // The text would wrap to several lines at 30, but a row height in pixels overrides its contents.
  // The used width is then simply the row's least width.
  EXPECT_EQ(Measure("<tr height=7><td>many words in this cell</td></tr>", 30, &used), 7);
  MSTMLContext context = Context();
  EXPECT_EQ(Block(0)->GetLineHeight(context), 7);
  EXPECT_EQ(used, Block(0)->GetMinWidth(context));
}

TEST_F(STMLLayout, CellSpacingLeavesNoGapAtTheEdges) {
  Draw("<tr cellspaces=10><td fill=FF0000>a</td><td fill=00FF00>b</td></tr>", 210);
  const auto gradients = drawer.Calls("gradient");
  // Each filled cell is shaded in two parts, so entries 0 and 2 are the upper parts of the two
  // cells. One gap of 10 between them leaves 200, or 100 each.
  ASSERT_EQ(gradients.size(), 4u);
  EXPECT_EQ(gradients[0].rect.left, 0);
  EXPECT_EQ(gradients[0].rect.right, 99);
  EXPECT_EQ(gradients[2].rect.left, 110);
  EXPECT_EQ(gradients[2].rect.right, 209);
}

TEST_F(STMLLayout, BulletCellIsTheIconWidthPlusEight) {
  Parse("<li>text</li>");
  MSTMLContext context = Context();
  document.Layout(context, {200, 100});
  // A list item becomes a row of two cells: the bullet takes 7 + 8 = 15 and the text gets the
  // rest.
  EXPECT_EQ(Row(0)->GetCell(0)->assignedWidth, 7 + 8);
  EXPECT_EQ(Row(0)->GetCell(1)->assignedWidth, 200 - 15);
}

TEST_F(STMLLayout, CellPlacesItsContentsVertically) {
  // Row 40 high (padding 0); cells' inner space rows 2 .. 37.
  Draw("<tr height=40><td valign=center>a</td><td valign=bottom>b</td><td>c</td></tr>", 300, 40);
  // In whole numbers this is 39 / 2 - 9 / 2 = 19 - 4, so the centred text starts at row 15.
  EXPECT_EQ(drawer.GlyphsAt((2 + 37) / 2 - (10 - 1) / 2), std::vector<int32_t>{2});
  // Widths 99, 99 and 102 (33, 33 and 34 %), padding 2.
  EXPECT_EQ(drawer.GlyphsAt(37 - 9), std::vector<int32_t>{101});
  // A cell without valign keeps its contents at the top. Its left edge is 99 + 99, and the padding
  // of 2 makes 200.
  EXPECT_EQ(drawer.GlyphsAt(2), std::vector<int32_t>{200});
}

TEST_F(STMLLayout, AutoSizeCellIsAsWideAsItsUnwrappedText) {
  Parse("<tr><td autosize=1>abc de</td><td>x</td></tr>");
  MSTMLContext context = Context();
  document.Layout(context, {300, 100});
  // Six characters make 60, the blank included, and the default padding of 2 on each side accounts
  // for one of the fours.
  EXPECT_EQ(Row(0)->GetCell(0)->assignedWidth, 60 + 4 + 4);
}

TEST_F(STMLLayout, ManyRowsMeasureAtTheLargestWidth) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "<tr><td width=200%>a</td><td width=20>b</td></tr>";
  Parse(text.c_str());
  MSTMLContext context = Context();
  int32_t used = 0;
  // 200% of INT32_MAX does not fit into 32 bits, so a product that wrapped could surface as a
  // negative result. Only the signs are checked, not exact sizes.
  EXPECT_GT(document.MeasureHeight(context, INT32_MAX, used), 0);
  EXPECT_GE(used, 0);
  EXPECT_GE(document.ComputeWidthForHeight(drawer, 10, -1), 0);
}

TEST_F(STMLLayout, FramesOfCellsPushedToTheEndOfTheRangeStayThere) {
  // A first cell wider than the coordinates reach pushes the second to
  // their end; its frame and fill are drawn inward from there, never
  // wrapped round to the other end.
  Draw("<tr><td width=330000002%><td width=4 border=1 fill=F00>l", 1021, 600);
  // 330000002% of 1021 is about 3.37 billion, beyond the largest 32-bit coordinate of about 2.15
  // billion.
  int32_t frames = 0;
  for (const STMLCall& call : drawer.calls) {
    if (call.what != "frame" && call.what != "fill" && call.what != "gradient") continue;
    frames += call.what == "frame";
    EXPECT_GE(call.rect.left, 0) << call.what << " " << call.rect;
  }
  // Without this the loop would also pass if no frame had been recorded at all.
  EXPECT_GT(frames, 0);
}

}  // namespace
