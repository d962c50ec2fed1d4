#include "FakeFont.h"
#include "graphics/MFont.h"
#include "graphics/MTextLayout.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Line {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t charCount;
  int32_t consumedCount;
  bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& l) {
  return out << "{x " << l.x << " y " << l.y << " w " << l.width << " chars " << l.charCount << " consumed "
             << l.consumedCount << "}";
}

// The lines a walker meets, stepping through each the way the glyph kernel does.
std::vector<Line> Walk(MFont& font, const MString& text, const MRect& rect, uint8_t flags) {
  MTextLayout layout;
  layout.Initialize(rect, MTextSource{text, &font, 0}, flags);
  std::vector<Line> lines;
  if (layout.consumedCount == 0) return lines;
  while (layout.HasLine()) {
    lines.push_back({layout.x, layout.y, layout.width, layout.charCount, layout.consumedCount});
    while (layout.charCount > 0 && !layout.source.AtEnd()) {
      --layout.charCount;
      layout.source.Read();
    }
    layout.NextLine();
  }
  return lines;
}

MString Text(const char16_t* s) { return MString(s); }

}  // namespace

TEST(MTextLayoutTest, HelloWorldBreaksAfterTheSpaceThatIsConsumedNotDrawn) {
  FakeFont font(1);
  // "Hello wor" fits (9 pixels), "Hello worl" does not.
  const std::vector<Line> lines = Walk(font, Text(u"Hello world"), {0, 0, 8, 100}, 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (Line{0, 0, 5, 5, 6}));
  EXPECT_EQ(lines[1], (Line{0, 10, 5, 5, 5}));
}

TEST(MTextLayoutTest, LineFeedsAndWordsLongerThanTheLine) {
  FakeFont font(1);
  struct Case {
    const char16_t* text;
    int32_t right;
    std::vector<int32_t> consumed;
  } cases[] = {
      {u"ab\ncd", 100, {3, 2}}, {u"ab\n", 100, {3}},
      {u"\n\n", 100, {1, 1}},   {u"abcdef", 3, {4, 2}},  // cut after the last character that fits
      {u"", 100, {}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> consumed;
    for (const Line& l : Walk(font, Text(c.text), {0, 0, c.right, 1000}, 0)) consumed.push_back(l.consumedCount);
    EXPECT_EQ(consumed, c.consumed) << vellisant::test::ToUtf8(Text(c.text));
  }
  // Two line feeds are two empty lines of one line height each.
  EXPECT_EQ(font.GetTextSize(Text(u"\n\n")), (MVector2DT<int32_t>{0, 20}));
  EXPECT_EQ(font.GetTextSize(Text(u"")), (MVector2DT<int32_t>{0, 0}));
}

TEST(MTextLayoutTest, ARectangleNarrowerThanEveryCharacterHasNoLine) {
  FakeFont font(5);
  EXPECT_TRUE(Walk(font, Text(u"abc"), {0, 0, 3, 100}, 0).empty());
}

TEST(MTextLayoutTest, HorizontalPlacement) {
  FakeFont font(1);
  struct Case {
    uint8_t flags;
    int32_t right;  // rectangle from 0
    int32_t x;
  } cases[] = {
      {MTextLayout::kCentre, 14, 3},  // 10 in 15: gap 5, (5 + 1) >> 1
      {MTextLayout::kRight, 14, 5},
      {MTextLayout::kLeft, 14, 0},
      {MTextLayout::kCentre | MTextLayout::kSingleLine, 5, -2},  // wider than the rectangle: starts left of it
      {MTextLayout::kRight | MTextLayout::kSingleLine, 5, -4},
  };
  for (const Case& c : cases) {
    const std::vector<Line> lines = Walk(font, Text(u"abcdefghij"), {0, 0, c.right, 100}, c.flags);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].x, c.x) << int{c.flags};
  }
}

TEST(MTextLayoutTest, VerticalPlacementNeverStartsAboveTheRectangle) {
  FakeFont font(1, 8, 10);
  // 30 pixels (three lines) in a rectangle 25 high.
  EXPECT_EQ(Walk(font, Text(u"a\nb\nc"), {0, 5, 100, 29}, MTextLayout::kVerticalCentre)[0].y, 5);
  EXPECT_EQ(Walk(font, Text(u"a\nb"), {0, 5, 100, 29}, MTextLayout::kVerticalCentre)[0].y, 7);
  EXPECT_EQ(Walk(font, Text(u"a\nb"), {0, 5, 100, 29}, MTextLayout::kBottom)[0].y, 10);
  EXPECT_EQ(Walk(font, Text(u"a\nb"), {0, 5, 100, 29}, MTextLayout::kBottom | MTextLayout::kVerticalCentre)[0].y, 7);
  // Lines whose top lies below the bottom are not walked; one starting
  // inside is, whole.
  EXPECT_EQ(Walk(font, Text(u"a\nb\nc\nd"), {0, 0, 100, 20}, 0).size(), 3u);
  EXPECT_EQ(Walk(font, Text(u"a\nb\nc\nd"), {0, 0, 100, 19}, 0).size(), 2u);
}

TEST(MTextLayoutTest, SingleLine) {
  FakeFont font(1);
  std::vector<Line> lines = Walk(font, Text(u"ab\ncd"), {0, 0, 0, 100}, MTextLayout::kSingleLine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (Line{0, 0, 2, 2, 2}));
  // A trailing blank is not drawn, but counts in the width.
  lines = Walk(font, Text(u"ab "), {0, 0, 100, 100}, MTextLayout::kSingleLine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].charCount, 2);
  EXPECT_EQ(lines[0].width, 3);
}

TEST(MTextLayoutTest, JustificationSharesTheGap) {
  FakeFont font(1);
  // "ab cd ef" cut at the following space: consumed 9, spaces 2; widths 8
  // in a rectangle of 31 leave a gap of 23.
  MTextLayout layout;
  layout.Initialize({0, 0, 30, 100}, MTextSource{Text(u"ab cd ef ghijklmnopqrstuvwxyzabcdefgh"), &font, 0},
                    MTextLayout::kJustify);
  EXPECT_EQ(layout.consumedCount, 9);
  EXPECT_EQ(layout.spaceCount, 2);
  EXPECT_EQ(layout.justificationExtra, 2);
  EXPECT_EQ(layout.justificationRemainder, 7);
  // The last line stays left-aligned and unjustified, and so does a line
  // ended by a line feed.
  layout.Initialize({0, 0, 30, 100}, MTextSource{Text(u"ab cd\nef"), &font, 0}, MTextLayout::kJustify);
  EXPECT_EQ(layout.justificationExtra, 0);
  EXPECT_EQ(layout.justificationRemainder, 0);
}

TEST(MTextLayoutTest, JustificationRemainderDoesNotReachTheNextLine) {
  FakeFont font(1);
  font.SetAdvance(u'd', 4);
  // Line 1 "abc" is cut inside the word: gap 3, extra 1, remainder 1 and no
  // space to take it. Line 2 "d g" is the last line, with one space.
  MTextLayout layout;
  layout.Initialize({0, 0, 5, 100}, MTextSource{Text(u"abcd g"), &font, 0}, MTextLayout::kJustify);
  EXPECT_EQ(layout.consumedCount, 3);
  EXPECT_EQ(layout.justificationExtra, 1);
  EXPECT_EQ(layout.justificationRemainder, 1);
  ASSERT_TRUE(layout.NextLine());
  EXPECT_EQ(layout.spaceCount, 1);
  EXPECT_EQ(layout.justificationExtra, 0);
  EXPECT_EQ(layout.justificationRemainder, 0);
}

TEST(MTextLayoutTest, MeasuringOperations) {
  FakeFont font(2);
  font.characterSpacing = 1;  // every character 3 wide
  int32_t used = -1;
  struct Case {
    const char16_t* text;
    int32_t width;
    int32_t wrap, wrapWidth;
    int32_t fit, fitWidth;
  } cases[] = {
      {u"ab cd", 100, 5, 15, 5, 15},
      {u"ab cd", 10, 3, 6, 3, 9},    // wrap after the blank, width before it
      {u"abcd", 7, 2, 6, 2, 6},      // no blank: what fits
      {u"ab\ncd", 100, 3, 6, 2, 6},  // the line feed counted by wrapping only
      {u"a\x01"
       u"b",
       100, 3, 6, 3, 6},  // silent characters count, no width
      {u"", 10, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const MString text = Text(c.text);
    EXPECT_EQ(font.GetWordWrapCharCount(text, c.width, &used), c.wrap) << vellisant::test::ToUtf8(text);
    EXPECT_EQ(used, c.wrapWidth) << vellisant::test::ToUtf8(text);
    EXPECT_EQ(font.GetFittingCharCount(text, c.width, &used), c.fit) << vellisant::test::ToUtf8(text);
    EXPECT_EQ(used, c.fitWidth) << vellisant::test::ToUtf8(text);
  }
  // Only the text width gives control characters their glyph's width.
  EXPECT_EQ(font.GetTextWidth(Text(u"a\x01\nb")), 12);
  EXPECT_EQ(font.GetTextSize(Text(u"abc\nd")), (MVector2DT<int32_t>{9, 20}));
}

TEST(MTextLayoutTest, HighBytesOfEightBitTextAreMeasuredAsSignExtendedCodes) {
  FakeFont font(1);
  font.SetAdvance(char16_t{0xFF80}, 7);
  font.SetAdvance(char16_t{0x80}, 3);
  EXPECT_EQ(font.GetTextWidth(MString("\x80")), 7);
}

TEST(MTextLayoutTest, RepeatedMeasuringRendersEachCharacterOnce) {
  FakeFont font(1);
  font.GetTextWidth(Text(u"abab"));
  font.GetTextSize(Text(u"abab\nba"));
  EXPECT_EQ(font.renders, 2);
}
