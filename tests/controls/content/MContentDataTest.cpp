/*
 * Checks content records, the text, image, document or custom drawing a control shows: measuring,
 * sharing, drawing, XML loading, wrapping and fitting. The fixture's drawer has fixed character,
 * icon, spacing and border sizes, so each expected number is a sum that can be redone by hand. A
 * content is read through GetData and changed through GetWritableData, which separates a shared
 * record before handing it out. Measuring and drawing take the content again as an argument beside
 * its data. Rectangles include their right and bottom edges.
 */
#include "controls/content/MContentDrawing.h"
#include "foundation/MException.h"
#include "graphics/GraphicsTestSupport.h"
#include "graphics/MAlphaMask.h"
#include "richtext/MSTML.h"
#include "richtext/STMLTestDrawer.h"
#include "streams/xml/MXMLItem.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using vellisant::test::STMLCall;
using vellisant::test::STMLTestDrawer;

// Stands outside the test namespaces beside MRect, where GoogleTest finds it by argument-dependent
// lookup and prints edges instead of raw bytes.
inline std::ostream& operator<<(std::ostream& out, const MRect& r) {
  return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

// Both ends are inclusive: R(0, 0, 99, 49) is 100 x 50.
MRect R(int32_t l, int32_t t, int32_t r, int32_t b) { return MRect{l, t, r, b}; }

// Characters 10 pixels wide and lines 10 high; spacings 3 (beside) and 2
// (stacked), borders 4 and 1; an icon of 7 x 4.
class ContentTest : public testing::Test {
 protected:
  ContentTest() {
    // Entries 2 and 3 are the spacings beside and stacked, 4 and 5 the horizontal and vertical
    // border. The borders count on both sides, which adds 8 to a width and 2 to a height.
    drawer.metrics[2] = 3;
    drawer.metrics[3] = 2;
    drawer.metrics[4] = 4;
    drawer.metrics[5] = 1;
  }
  struct Sizes {
    // No measure is expected to be -1, so an output that a call leaves unset makes the comparison
    // fail.
    int32_t width = -1, height = -1, widthForHeight = -1, heightForWidth = -1, used = -1, natural = -1, minimal = -1;
  };
  // The default height has room for ten lines and the default width for a hundred characters, so
  // the short texts here are not squeezed unless a test passes limits of its own.
  Sizes Measure(const MContentRef& content, int32_t forHeight = 100, int32_t forWidth = 1000) {
    Sizes s;
    const MContentData& data = content.GetData();
    data.ComputeSize(content, drawer, s.width, s.height);
    s.widthForHeight = data.MeasureWidthForHeight(content, drawer, forHeight);
    s.heightForWidth = data.MeasureHeightForWidth(content, drawer, forWidth, &s.used);
    s.natural = data.GetNaturalHeight(content, drawer);
    s.minimal = data.GetMinimalWidth(content, drawer);
    return s;
  }
  // The source points at a font the drawer owns, so it must not outlive the fixture.
  MTextSource Source(const char* text) { return MTextSource{MString(text), drawer.fonts[0].get(), 0}; }

  STMLTestDrawer drawer;
};

void DrawNothing(const MContentRef&, MDrawer&, const MRect&) {}

// --- measures ---------------------------------------------------------------

TEST_F(ContentTest, EmptyAndCustomContentsMeasureOnlyTheVerticalBorders) {
  MContentRef empty;
  // Called for its effect: it gives the empty handle a record, which GetData needs in the lines
  // below.
  empty.GetWritableData();
  int32_t w = -1, h = -1;
  empty.GetData().ComputeSize(empty, drawer, w, h);
  // The horizontal borders of 4 are left out when there is nothing to show, while the vertical
  // ones still count.
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 2);

  MContentRef custom;
  custom.GetWritableData().SetCustomDrawFunction(&DrawNothing);
  // Of the six measures, ComputeSize's height alone includes the borders; the others stay at 0.
  const Sizes s = Measure(custom);
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.height, 2);
  EXPECT_EQ(s.widthForHeight, 0);
  EXPECT_EQ(s.heightForWidth, 0);
  EXPECT_EQ(s.natural, 0);
  EXPECT_EQ(s.minimal, 0);
}

TEST_F(ContentTest, EmptyTextWithALeftImage) {
  const MContentRef content = MContentRef::FromTextAndIcon(MString(""), MStdIcon::Add, MContentData::kLeftOfText);
  // The measures treat the empty text differently. ComputeSize still counts the spacing and a line
  // of 10, giving 18 x 12; the width for a height drops the spacing and gives 15; the natural
  // height takes just the icon and the borders, 6.
  const Sizes s = Measure(content);
  EXPECT_EQ(s.width, 7 + 3 + 2 * 4);
  EXPECT_EQ(s.height, 10 + 2 * 1);
  EXPECT_EQ(s.widthForHeight, 7 + 2 * 4);
  EXPECT_EQ(s.natural, 4 + 2 * 1);
}

struct StackCase {
  const char* text;
  int32_t width;  // inner width
};

class ContentStack : public ContentTest, public testing::WithParamInterface<StackCase> {};

// An icon 25 wide above the text.
TEST_P(ContentStack, ImageAboveTextIsAsWideAsTheWiderOfThem) {
  // The icon has to be wider than one character and narrower than four, so that each case has a
  // different part deciding the width.
  drawer.SetIconSize(25, 4);
  const MContentRef content =
      MContentRef::FromTextAndIcon(MString(GetParam().text), MStdIcon::Add, MContentData::kAboveText);
  const Sizes s = Measure(content);
  // "abcd" is 40 wide against the icon's 25 and gives 48; "a" is only 10, so the icon decides and
  // gives 33.
  const int32_t expected = GetParam().width + 2 * 4;
  EXPECT_EQ(s.width, expected);
  EXPECT_EQ(s.widthForHeight, expected);
  EXPECT_EQ(s.used, expected);
  EXPECT_EQ(s.minimal, expected);
  // Stacked: spacing 2 between image and text.
  EXPECT_EQ(s.height, 2 + 4 + 10 + 2);
  EXPECT_EQ(s.heightForWidth, 4 + 2 + 10 + 2);
  EXPECT_EQ(s.natural, 4 + 10 + 2 + 2);
}

INSTANTIATE_TEST_SUITE_P(Texts, ContentStack, testing::Values(StackCase{"abcd", 40}, StackCase{"a", 25}));

TEST_F(ContentTest, TextBesideImageMeasures) {
  const MContentRef content = MContentRef::FromTextAndIcon(MString("ab cd"), MStdIcon::Add, MContentData::kRightOfText);
  // Height 12 leaves room for one line only.
  const Sizes s = Measure(content, 12, 1000);
  EXPECT_EQ(s.width, 7 + 3 + 50 + 8);
  EXPECT_EQ(s.height, 10 + 2);
  EXPECT_EQ(s.widthForHeight, 7 + 50 + 3 + 8);
  EXPECT_EQ(s.used, 7 + 50 + 3 + 8);
  // The minimal width counts the widest word, 20 for "ab", in place of the whole 50, which gives
  // 38 instead of 68.
  EXPECT_EQ(s.minimal, 7 + 20 + 3 + 8);
  // Too narrow for one line: two lines.
  int32_t used = 0;
  // 48 less borders 8, icon 7 and spacing 3 leaves 30 for a text of 50, so "ab" and "cd" get a
  // line each.
  EXPECT_EQ(content.GetData().MeasureHeightForWidth(content, drawer, 8 + 7 + 3 + 30, &used), 20 + 2);
}

struct WidthCase {
  const char* text;
  int32_t height;
  int32_t width;
};

// GoogleTest calls this to name the parameter in its output, which is clearer than the bytes of a
// struct that holds a pointer.
void PrintTo(const WidthCase& c, std::ostream* out) { *out << '"' << c.text << "\" h=" << c.height; }

class TextWidthForHeight : public ContentTest, public testing::WithParamInterface<WidthCase> {};

TEST_P(TextWidthForHeight, FindsTheNarrowestWidth) {
  // With x at 1 and the blank at 0, "aaaa x" needs 41 on one line and 40 when wrapped, so a search
  // that stops one pixel off is noticed.
  drawer.fonts[0]->SetAdvance(u'x', 1);
  drawer.fonts[0]->SetAdvance(u' ', 0);
  EXPECT_EQ(GetTextWidthForHeight(Source(GetParam().text), GetParam().height, 0), GetParam().width);
}

// For "aaa bb cccc" a height of 10 allows one line, 30 + 20 + 40 = 90; 20 allows two, the wider
// being 50; 1000 allows a line for each word, the widest being 40. A height of 0 still counts as
// one line.
INSTANTIATE_TEST_SUITE_P(Cases, TextWidthForHeight,
                         testing::Values(
                             // One word: its width for any height.
                             WidthCase{"abcdef", 0, 60}, WidthCase{"abcdef", 10, 60}, WidthCase{"abcdef", 1000, 60},
                             // Widest word 40, unwrapped 41.
                             WidthCase{"aaaa x", 0, 41},
                             // Blanks take no room here: "aaa bb" (50) over "cccc".
                             WidthCase{"aaa bb cccc", 20, 50}, WidthCase{"aaa bb cccc", 10, 90},
                             WidthCase{"aaa bb cccc", 1000, 40}));

TEST_F(ContentTest, MinimalTextWidthIsTheWidestWordOrTheWholeSingleLine) {
  // Wrapped, the widest word "cde" decides with 30. The bit 16 makes the text a single line, so
  // all eight characters count, blanks included.
  EXPECT_EQ(GetTextMinimalWidth(Source("ab cde f"), 0), 30);
  EXPECT_EQ(GetTextMinimalWidth(Source("ab cde f"), 16 | 8), 80);
  const MContentRef single = MContentRef::FromText(MString("ab cd"), 24);
  EXPECT_EQ(single.GetData().GetMinimalWidth(single, drawer), 50 + 8);
}

// --- the record -------------------------------------------------------------

TEST(ContentRecord, ResetKeepsAlignmentAndBorderValues) {
  MContentData data;
  data.alignment = 9;
  // The border is kept in 16 bits: 0x10004 loses its upper part and reads back as 4.
  data.SetBorder({3, 0x10004});
  data.SetText(MString("x"));
  data.iconPosition = 3;
  data.font = 2;
  data.Reset();
  EXPECT_EQ(data.alignment, 9);
  EXPECT_EQ(data.borderX, 3);
  EXPECT_EQ(data.borderY, 4);
  // Reset keeps the border numbers but clears all flags, including the one that marks borders as
  // explicit.
  EXPECT_EQ(data.flags, 0);
  EXPECT_TRUE(data.GetText().IsEmpty());
  EXPECT_EQ(data.textFlags, 8);
  EXPECT_EQ(data.iconPosition, 1u);
  EXPECT_EQ(data.font, -1);
  EXPECT_EQ(data.maskColorRole, 1u);
  EXPECT_EQ(data.userObjectKind, MContentData::kHeldObject);
}

class CountingDrawer : public MContentDrawer {
 public:
  explicit CountingDrawer(int* deleted) : deleted_(deleted) {}
  ~CountingDrawer() override { ++*deleted_; }
  // The clone reports to the same counter, so the total covers the original and its copies.
  MContentDrawer* Clone() const override { return new CountingDrawer(deleted_); }
  void Draw(const MContentRef&, MDrawer&, const MRect&) override {}

 private:
  int* deleted_;
};

class CountingObject : public MObject {
 public:
  explicit CountingObject(int* deleted) : deleted_(deleted) {}
  ~CountingObject() override { ++*deleted_; }

 private:
  int* deleted_;
};

TEST(ContentRecord, FirstHolderToChangeGetsACopy) {
  int deleted = 0;
  {
    // The inner block ends the life of both handles before the deletions are counted.
    MContentRef first = MContentRef::FromText(MString("old"), 8);
    // The argument true hands the drawer over: from here on the content deletes it, and the test
    // must not.
    first.GetWritableData().SetCustomDrawer(new CountingDrawer(&deleted), true);
    MContentRef second = first;
    EXPECT_EQ(first.GetRefCount(), 2);
    // The record has two holders, so second gets a copy and is changed alone. Each record is then
    // left with one holder, and first keeps "old".
    second.GetWritableData().SetText(MString("new"));
    EXPECT_EQ(first.GetRefCount(), 1);
    EXPECT_EQ(second.GetRefCount(), 1);
    EXPECT_EQ(first.GetData().GetText(), MString("old"));
    EXPECT_EQ(second.GetData().GetText(), MString("new"));
    // The owned drawer was cloned, not shared.
    EXPECT_NE(first.GetData().customDrawer, second.GetData().customDrawer);
  }
  // One deletion is the original drawer, the other its clone. Sharing the pointer between the
  // records would have deleted one object twice.
  EXPECT_EQ(deleted, 2);
}

TEST(ContentRecord, CopyLeavesAnOwnedUserObjectOut) {
  int deleted = 0;
  {
    MContentRef first = MContentRef::FromText(MString("x"), 8);
    first.GetWritableData().SetUserObject(new CountingObject(&deleted), true);
    MContentRef second = first;
    // Called just to force the copy. An owned object can have one deleter only, so the copy ends
    // up with none and the first record keeps it.
    second.GetWritableData();
    EXPECT_EQ(second.GetData().userObjectKind, MContentData::kNoObject);
    EXPECT_EQ(second.GetData().userObject, nullptr);
    EXPECT_EQ(first.GetData().userObjectKind, MContentData::kOwnedObject);
  }
  EXPECT_EQ(deleted, 1);
}

TEST(ContentRecord, CopyDeepCopiesTheDocument) {
  MContentRef first;
  first.GetWritableData().SetSTML(MString("<p>a<p>b"));
  MContentRef second = first;
  second.GetWritableData();
  ASSERT_NE(second.GetData().GetSTML(), nullptr);
  EXPECT_NE(second.GetData().GetSTML(), first.GetData().GetSTML());
  EXPECT_EQ(second.GetData().GetSTML()->children.GetCount(), 2);
  // Dropping the first record must not take paragraphs away from the second; a copy that shared
  // child nodes would fail here.
  first.Release();
  EXPECT_EQ(second.GetData().GetSTML()->children.GetCount(), 2);
}

TEST(ContentRecord, SelfAssignmentKeepsTheContent) {
  MContentRef content = MContentRef::FromText(MString("kept"), 8);
  MContentRef& alias = content;
  // The content is its own only holder. Giving up the old record before taking the new one would
  // destroy the very record being assigned.
  content.Assign(alias);
  content = alias;
  EXPECT_EQ(content.GetRefCount(), 1);
  EXPECT_EQ(content.GetData().GetText(), MString("kept"));
}

TEST(ContentRecord, ReleaseTextAndObjectDeletesAnOwnedObject) {
  int deleted = 0;
  // A type local to the test is enough, so the function goes by the member names text,
  // userObjectKind and userObject and not by a fixed class.
  struct Item {
    MString text;
    uint32_t userObjectKind;
    MObject* userObject;
  } item{MString("a"), MContentData::kOwnedObject, new CountingObject(&deleted)};
  ReleaseTextAndObject(item);
  EXPECT_EQ(deleted, 1);
  // The kind is reset together with the deletion, so a later release finds no object to delete
  // again.
  EXPECT_EQ(item.userObjectKind, MContentData::kNoObject);
  EXPECT_TRUE(item.text.IsEmpty());
}

// --- drawing -----------------------------------------------------------------

struct AlignCase {
  uint8_t alignment;
  MRect text;
};

// The cast matters: a uint8_t would go to the stream as a character, not as a number.
void PrintTo(const AlignCase& c, std::ostream* out) { *out << "alignment " << int{c.alignment}; }

class ContentAlign : public ContentTest, public testing::WithParamInterface<AlignCase> {};

TEST_P(ContentAlign, PlacesTheMeasuredBox) {
  MContentRef content = MContentRef::FromText(MString("ab"), 0);
  content.GetWritableData().alignment = GetParam().alignment;
  // Alignment 0 centres the box: (100 - 28) / 2 = 36 and (50 - 12) / 2 = 19. Alignment 10 puts it
  // at 72 and 38, against the right and bottom edges. 3 uses the full width and 5 the whole
  // rectangle, so there only the borders come off.
  content.GetData().Draw(content, drawer, R(0, 0, 99, 49));
  const auto texts = drawer.Calls("text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rect, GetParam().text);
}

// Measured box 28 x 12 in 100 x 50; borders 4 and 1 come off afterwards.
INSTANTIATE_TEST_SUITE_P(Alignments, ContentAlign,
                         testing::Values(AlignCase{5, R(4, 1, 95, 48)}, AlignCase{0, R(36 + 4, 19 + 1, 63 - 4, 30 - 1)},
                                         AlignCase{3, R(4, 19 + 1, 95, 30 - 1)},
                                         AlignCase{10, R(72 + 4, 38 + 1, 95, 48)}));

struct SpacingCase {
  int32_t spacing;
  int32_t textLeft;
};

class ContentSpacing : public ContentTest, public testing::WithParamInterface<SpacingCase> {};

TEST_P(ContentSpacing, LeftIconIsFlushLeftAndTheTextFollowsIt) {
  MContentRef content = MContentRef::FromTextAndIcon(MString("ab"), MStdIcon::Add, MContentData::kLeftOfText);
  // The larger of this and the style's 3 is used: 0 and 2 both put the text at 4 + 7 + 3 = 14,
  // while 10 puts it at 21.
  content.GetWritableData().textImageSpacing = GetParam().spacing;
  content.GetData().Draw(content, drawer, R(0, 0, 99, 49));
  const auto texts = drawer.Calls("text");
  const auto images = drawer.Calls("image");
  ASSERT_EQ(texts.size(), 1u);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(texts[0].rect, R(GetParam().textLeft, 1, 95, 48));
  // The icon's rectangle is as wide as the icon, 4 to 10, but takes the full height between the
  // borders, not the icon's 4.
  EXPECT_EQ(images[0].rect, R(4, 1, 4 + 7 - 1, 48));
  // The state alpha 200 scaled by the image alpha 255.
  EXPECT_EQ(images[0].alpha, 200);
}

// The style's spacing is 3: a smaller one changes nothing.
INSTANTIATE_TEST_SUITE_P(Spacings, ContentSpacing,
                         testing::Values(SpacingCase{0, 4 + 3 + 7}, SpacingCase{2, 4 + 3 + 7},
                                         SpacingCase{10, 4 + 10 + 7}));

TEST_F(ContentTest, DrawingIsClippedToTheRectangle) {
  const MRect saved = drawer.clip;
  MContentRef content = MContentRef::FromText(MString("a long text wider than the rectangle"), 24);
  // Centring makes the measured size matter. The text is 360 pixels wide, so without the cap its
  // box would start far left of the rectangle.
  content.GetWritableData().alignment = 0;
  content.GetData().Draw(content, drawer, R(10, 10, 29, 19));
  // The first entry narrows the clip to the rectangle and the second puts the earlier clip back,
  // which later drawing on the same drawer depends on.
  ASSERT_EQ(drawer.clips.size(), 2u);
  EXPECT_EQ(drawer.clips[0], R(10, 10, 29, 19));
  EXPECT_EQ(drawer.clip, saved);
  const auto texts = drawer.Calls("text");
  ASSERT_EQ(texts.size(), 1u);
  // The measured box is capped by the rectangle.
  EXPECT_GE(texts[0].rect.left, 10);
  EXPECT_LE(texts[0].rect.right, 29);
}

TEST_F(ContentTest, AlphaMaskIsTintedInTheShapeColour) {
  // The content is given the mask's address, so the mask is declared first and outlives it.
  MAlphaMask mask;
  mask.Create(2, 1);
  mask.SetCoverage(0, 0, 255);
  mask.SetCoverage(1, 0, 0);
  MContentRef content;
  MContentData& data = content.GetWritableData();
  // The role passed is the record's own default, 1, which is why the tint is compared with
  // colors[1].
  data.SetAlphaMask(&mask, data.maskColorRole);
  data.Draw(content, drawer, R(0, 0, 9, 9));
  const auto images = drawer.Calls("image");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].alpha, 255);
  // The whole mask is the source: with inclusive edges, 0 to 1 by 0 to 0 is 2 x 1 pixels.
  EXPECT_EQ(drawer.lastSource, R(0, 0, 1, 0));
  EXPECT_EQ(drawer.lastPixel.red, drawer.colors[1].red);
  EXPECT_EQ(drawer.lastPixel.green, drawer.colors[1].green);
  // The pixel looked at has full coverage, which comes out as full alpha in the tint colour.
  EXPECT_EQ(drawer.lastPixel.alpha, 255);
}

TEST_F(ContentTest, OwnColourAndTextAlpha) {
  MContentRef content = MContentRef::FromText(MString("a"), 8);
  MContentData& data = content.GetWritableData();
  // Without this role the text would take a colour of the style, and the own colour set next would
  // not be used.
  data.colorRole = MContentData::kOwnColor;
  // The arguments run from blue to red: 1, 2, 3 is drawn as red 3, green 2, blue 1. The alpha of
  // 255 is scaled by the text alpha, which leaves 128.
  data.SetOwnColor(1, 2, 3, 255);
  data.textAlpha = 128;
  data.Draw(content, drawer, R(0, 0, 9, 9));
  const auto texts = drawer.Calls("text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].color, MColor::FromRGBA(3, 2, 1, 128));
}

TEST_F(ContentTest, STMLContentDrawsTheDocument) {
  MContentRef content;
  content.GetWritableData().SetSTML(MString("<left>ab"));
  const Sizes s = Measure(content);
  EXPECT_EQ(s.width, 20 + 8);
  EXPECT_EQ(s.height, 10 + 2);
  EXPECT_EQ(s.minimal, 20 + 8);
  content.GetData().Draw(content, drawer, R(0, 0, 99, 49));
  // The borders place the document at 4, 1, so the first glyph is at x 4 and the second one
  // advance of 10 further, both on the line at y 1.
  EXPECT_EQ(drawer.GlyphsAt(1), (std::vector<int32_t>{4, 14}));
}

TEST_F(ContentTest, SingleLineFlagMakesASingleLineDocument) {
  MContentRef content;
  MContentData& data = content.GetWritableData();
  // Has to be set before SetSTML, which moves the single-line bit 16 into the document and leaves
  // 8 behind.
  data.textFlags = 24;
  data.SetSTML(MString("ab cd"));
  ASSERT_NE(data.GetSTML(), nullptr);
  EXPECT_TRUE(data.GetSTML()->GetSingleLineDefault());
  EXPECT_EQ(data.textFlags, 8);
}

// --- XML -----------------------------------------------------------------------

MContentRef Load(std::initializer_list<std::pair<const char*, const char*>> attributes) {
  MXMLItem item(MString("control"));
  for (const auto& [name, value] : attributes) item.SetAttribute(MString(name), MString(value));
  MContentRef content;
  // Loading may throw for a bad value; nothing is caught here, so the exception reaches the test
  // that expects it.
  content.GetWritableData().LoadFromXML(item);
  return content;
}

TEST(ContentXML, STMLWinsOverText) {
  const MContentRef content = Load({{"stml", "<b>rich"}, {"text", "plain"}});
  // The mask picks out the two competing flags, so the test shows that the text is not kept beside
  // the document.
  EXPECT_EQ(content.GetData().flags & (MContentData::kSTML | MContentData::kText), MContentData::kSTML);
  ASSERT_NE(content.GetData().GetSTML(), nullptr);
  EXPECT_EQ(content.GetData().GetSTML()->children.GetCount(), 1);
}

TEST(ContentXML, IconWinsOverBitmap) {
  const MContentRef content = Load({{"text", "t"}, {"icon", "add"}, {"bitmap", "question"}});
  EXPECT_EQ(content.GetData().imageMode, MContentData::kIconImage);
  EXPECT_EQ(content.GetData().imageNumber, int32_t(MStdIcon::Add));
  // The image attributes exclude one another, but the text is kept with the winner, so both flags
  // are set.
  EXPECT_EQ(content.GetData().flags, MContentData::kText | MContentData::kImage);
  EXPECT_EQ(Load({{"bitmap", "question"}}).GetData().imageMode, MContentData::kStdBitmapImage);
  // An unknown bitmap name falls back to number 0 without an error, unlike an unknown alignment.
  EXPECT_EQ(Load({{"bitmap", "nosuch"}}).GetData().imageNumber, 0);
}

TEST(ContentXML, OneBorderSetsTheExplicitFlag) {
  const MContentRef content = Load({{"borderx", "5px"}});
  EXPECT_NE(content.GetData().flags & MContentData::kExplicitBorders, 0);
  EXPECT_EQ(content.GetData().borderX, 5);
  // The flag covers both borders at once, so the one not given is a real 0 and not the style's
  // value.
  EXPECT_EQ(content.GetData().borderY, 0);
}

TEST(ContentXML, FontAlignmentAndSpacing) {
  const MContentRef content =
      Load({{"font", "bold"}, {"alignment", "right,bottom"}, {"spacebetweentextandbitmap", "-3"}});
  EXPECT_EQ(content.GetData().font, 1);
  // Right and bottom combine to 10, the value that the drawing cases place in the lower right
  // corner.
  EXPECT_EQ(content.GetData().alignment, 10);
  // A negative spacing is kept as read; loading does not clamp it.
  EXPECT_EQ(content.GetData().textImageSpacing, -3);
  EXPECT_MEXCEPTION_CODE(Load({{"alignment", "sideways"}}), "Invalid MAlignment identifier to parse (sideways).", 0);
}

TEST_F(ContentTest, BorderXAloneDrawsWithoutVerticalBorder) {
  const MContentRef content = [] {
    MXMLItem item(MString("control"));
    item.SetAttribute(MString("text"), MString("ab"));
    item.SetAttribute(MString("borderx"), MString("6"));
    MContentRef c;
    c.GetWritableData().LoadFromXML(item);
    return c;
  }();
  content.GetData().Draw(content, drawer, R(0, 0, 99, 49));
  const auto texts = drawer.Calls("text");
  ASSERT_EQ(texts.size(), 1u);
  // The explicit 6 comes off both sides, 0 + 6 and 99 - 6, and the style's vertical border of 1 is
  // not applied, so the height stays 0 to 49.
  EXPECT_EQ(texts[0].rect, R(6, 0, 93, 49));
}

}  // namespace

// --- wrapping -----------------------------------------------------------------

class WrapDrawer : public MContentDrawer {
 public:
  explicit WrapDrawer(bool wraps) : wraps_(wraps) {}
  // The clone answers alike but starts with no recorded question, so asked has to be read from the
  // drawer that was really called.
  MContentDrawer* Clone() const override { return new WrapDrawer(wraps_); }
  void Draw(const MContentRef&, MDrawer&, const MRect&) override {}
  bool CanWrap(const MContentRef& content) override {
    // Keeps the address, not a copy, so that a test can check which content object was passed in.
    asked = &content;
    return wraps_;
  }
  const MContentRef* asked = nullptr;

 private:
  bool wraps_;
};

TEST(ContentWrap, OnlyContentsThatTradeWidthForHeightCanWrap) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing. Each case
    // builds its content afresh.
    MContentRef (*make)();
    bool wraps;
  };
  const Case cases[] = {
      {"single-line text", [] { return MContentRef::FromText(MString("a b"), 24); }, false},
      {"text", [] { return MContentRef::FromText(MString("a b"), 8); }, true},
      {"text beside an icon", [] { return MContentRef::FromTextAndIcon(MString("a b"), MStdIcon::Down, 0); }, true},
      {"image only", [] { return MContentRef::FromIcon(MStdIcon::Down, 0); }, false},
      {"empty",
       [] {
         MContentRef content;
         content.GetWritableData();
         return content;
       },
       false},
      {"draw callback",
       [] {
         MContentRef content;
         content.GetWritableData().SetCustomDrawFunction(&DrawNothing);
         return content;
       },
       false},
      {"draw callback beside a wrapping drawer",
       [] {
         MContentRef content;
         content.GetWritableData().SetCustomDrawer(new WrapDrawer(true), true);
         // The drawer alone would answer true. With a callback set as well the answer is false, so
         // the callback takes precedence.
         content.GetWritableData().SetCustomDrawFunction(&DrawNothing);
         return content;
       },
       false},
      {"drawer that cannot wrap",
       [] {
         MContentRef content;
         content.GetWritableData().SetCustomDrawer(new WrapDrawer(false), true);
         return content;
       },
       false},
      {"drawer that wraps",
       [] {
         MContentRef content;
         content.GetWritableData().SetCustomDrawer(new WrapDrawer(true), true);
         return content;
       },
       true},
      {"document",
       [] {
         MContentRef content;
         content.GetWritableData().SetSTML(MString("<p>a<p>b"));
         return content;
       },
       true},
      {"single-line document",
       [] {
         MContentRef content;
         // The flag has to be there before the text is parsed, or the document would be made as
         // one that wraps.
         content.GetWritableData().textFlags = 24;
         content.GetWritableData().SetSTML(MString("a b"));
         return content;
       },
       false},
  };
  for (const Case& c : cases) {
    const MContentRef content = c.make();
    EXPECT_EQ(content.GetData().CanWrap(content), c.wraps) << c.name;
  }
}

TEST(ContentWrap, TheDrawerIsAskedWithTheContent) {
  MContentRef content;
  // The content owns and deletes the drawer; this pointer is for looking only. It stays good
  // because the content has one holder and is never copied here.
  auto* drawer = new WrapDrawer(true);
  content.GetWritableData().SetCustomDrawer(drawer, true);
  EXPECT_TRUE(content.GetData().CanWrap(content));
  EXPECT_EQ(drawer->asked, &content);
}

// Ten pixels a character: a single-line text too wide keeps the start that
// fits with an ellipsis after it, never a blank before the ellipsis.
TEST(ContentFit, ATextTooWideEndsInAnEllipsisWithinTheWidth) {
  STMLTestDrawer drawer;
  // Each character is 10 wide, the ellipsis too. At 185 there is 175 left, 17 characters, ending
  // in "par". At 155 there is room for 14, whose last is the blank, so the blank is dropped. At 5
  // not even the ellipsis fits, yet it is still shown.
  const struct {
    int32_t width;
    const char16_t* shown;
  } cases[] = {
      {240, u"Band 2 - Main parameters"},  // fits exactly
      {185, u"Band 2 - Main par\u2026"},
      {155, u"Band 2 - Main\u2026"},  // the cut at the blank
      {5, u"\u2026"},
  };
  const MContentRef content = MContentRef::FromText(MString("Band 2 - Main parameters"),
                                                    MTextLayout::kSingleLine | MTextLayout::kVerticalCentre);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // Returns a content of its own, so the next width starts from the full text and not from one
    // already cut.
    const MContentRef fitted = FitTextToWidth(content, drawer, c.width);
    EXPECT_EQ(fitted.GetData().GetText(), MString(c.shown));
  }
  EXPECT_EQ(content.GetData().GetText(), MString("Band 2 - Main parameters"));  // the original stays
  // A text that may wrap is the layout's to break, not to cut.
  const MContentRef wrapping = MContentRef::FromText(MString("Band 2 - Main parameters"), MTextLayout::kVerticalCentre);
  // 50 is far below the 240 needed, yet without the single-line flag the text comes back whole.
  EXPECT_EQ(FitTextToWidth(wrapping, drawer, 50).GetData().GetText(), MString("Band 2 - Main parameters"));
}
