/*
 * Feeds mark-up to MSTML and compares the blocks it builds with a textual dump. Most cases are
 * pairs of mark-up and expected dump, run through one parameterised test by way of Parse, which
 * uses a fresh document each time. The remaining tests hold a document themselves, because they
 * look at what one dump can't show: state carried between calls, copies, the image table, and the
 * bounds on replays, nesting and block count. The value readers are tested directly, without a
 * document. A change to the dump format touches nearly every expectation here, even when the
 * parser is unchanged.
 */
#include "foundation/MException.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLDump.h"
#include "richtext/MSTMLValues.h"
#include "richtext/STMLTestDrawer.h"

#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace {

// Each call parses into its own document, so no style, tag set or block leaks from one case into
// the next. SetText appends, so a shared document would mix their dumps.
std::string Parse(const char* text) {
  MSTML document;
  document.SetText(MString(text));
  return DumpSTML(document);
}

// The cast gives null when the block at this index is a row, rectangle or other non-paragraph, so
// a test can assert on the type as well as the content. The paragraph still belongs to the
// container and must not be used after it is gone.
const MSTMLParagraph* Paragraph(const MSTMLContainer& container, int32_t index) {
  return dynamic_cast<const MSTMLParagraph*>(container.children.GetAt(index));
}

// --- style stacks -----------------------------------------------------------

struct DumpCase {
  // The mark-up goes through the parser in one SetText call; the dump has to match to the last
  // blank and line end.
  const char* text;
  const char* dump;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter. A
// failing case is then named by its mark-up instead of by the bytes of two pointers.
void PrintTo(const DumpCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

// One fixture serves the Styles, Blocks and TagSets instantiations; the prefix in the test name
// tells which table a failing case is in.
class STMLDumpTest : public testing::TestWithParam<DumpCase> {};

// The dump is a std::string, so comparing it with the const char* compares characters, not
// addresses.
TEST_P(STMLDumpTest, ParsesIntoTheExpectedBlocks) { EXPECT_EQ(Parse(GetParam().text), GetParam().dump); }

// Style pushes and pops as they show up in runs. A run is dumped for each stretch of equal style,
// and closing the last style at the end of a paragraph leaves an empty run with the restored
// style, as after "{0}". Alpha is kept in eight bits: 300 - 256 = 44. An alpha tag without a value
// gives 255. An image id packs its characters with the first in the lowest byte: "&#" is 0x26 and
// 0x23, so 0x2326 = 8998.
INSTANTIATE_TEST_SUITE_P(
    Styles, STMLDumpTest,
    testing::Values(
        // A closing tag pops whatever the stack's top is: the large font goes.
        DumpCase{"<b><l1>large</b> bold",
                 "p align=3\n"
                 "  run font=4 color=-1 alpha=255 \"large\"\n"
                 "  run font=1 color=-1 alpha=255 \" bold\"\n"},
        // A stray closing tag never removes the base entry.
        DumpCase{"</b>plain", "p align=3\n  run font=-1 color=-1 alpha=255 \"plain\"\n"},
        DumpCase{"<b>{0}</b><p>{1}",
                 "p align=3\n"
                 "  run font=1 color=-1 alpha=255 \"{0}\"\n"
                 "  run font=-1 color=-1 alpha=255 \"\"\n"
                 "p align=3\n"
                 "  run font=-1 color=-1 alpha=255 \"{1}\"\n"},
        DumpCase{"<cred><alpha value=300><ci>x</ci></alpha>y<alpha>z",
                 "p align=3\n"
                 "  run font=-1 color=5 alpha=44 highlight \"x\"\n"
                 "  run font=-1 color=5 alpha=255 \"y\"\n"
                 "  run font=-1 color=5 alpha=255 \"z\"\n"},
        // Leading blanks of a paragraph go; a blank after a style tag stays.
        DumpCase{"<left>  first <i> second",
                 "p align=0\n"
                 "  run font=-1 color=-1 alpha=255 \"first \"\n"
                 "  run font=2 color=-1 alpha=255 \" second\"\n"},
        DumpCase{"<justify><s/></justify>", "p align=3\n  run font=-1 color=-1 alpha=255 \"\"\n"},
        DumpCase{"<p/><p><i><cgreen>x",
                 "p align=3\n  run font=-1 color=-1 alpha=255 \"\"\n"
                 "p align=3\n  run font=2 color=6 alpha=255 \"x\"\n"},
        // No character references: an ampersand stays as written.
        DumpCase{"a &amp; b &lt;<img id=&#>",
                 "p align=3\n  run font=-1 color=-1 alpha=255 \"a &amp; b &lt;\"\n"
                 "  run font=-1 color=-1 alpha=255 [img number=8998 w=0px h=0px align=0 valign=1] \" \"\n"
                 "  run font=-1 color=-1 alpha=255 \"\"\n"},
        DumpCase{"<unknown a=1>text</unknown>", "p align=3\n  run font=-1 color=-1 alpha=255 \"text\"\n"},
        DumpCase{"", ""}));

// Block tags and their defaults. Fill and border opacities are read as hexadecimal, so
// fillalpha=50 dumps as 80 and borderalpha=80 as 128. A list item becomes a row of two cells, an
// autosized one with the bullet icon and one for the text; size 1 gives icon 44, no size 45, and
// size 7 icon 46. The id "AB" is 0x4241 = 16961, first character lowest. Cell padding starts at 2
// and isn't taken from the row, whose own default is 0.
INSTANTIATE_TEST_SUITE_P(
    Blocks, STMLDumpTest,
    testing::Values(
        DumpCase{"<center singleline=1 fill=FFFFFF80 fillalpha=50 invert=1>x",
                 "p align=1 singleline fill=FFFFFF80 fillalpha=80 invert\n"
                 "  run font=-1 color=-1 alpha=255 \"x\"\n"},
        // Text between the row and its first cell is dropped; "p" in a cell
        // starts a paragraph there.
        DumpCase{"<tr height=20 padding=3 cellspaces=4 border=1 borderalpha=80>lost<td valign=center "
                 "width=MaxStdIconSizeX fillalpha=50 padding=3><p>in</td>after</tr>back",
                 "tr height=20px padding=3 cellspaces=4 border=1 borderalpha=128\n"
                 "  td width=style19 autosize=0 valign=1 padding=3 border=0 borderalpha=255 fillalpha=80\n"
                 "    p align=3\n"
                 "      run font=-1 color=-1 alpha=255 \"in\"\n"
                 "p align=3\n"
                 "  run font=-1 color=-1 alpha=255 \"back\"\n"},
        DumpCase{"<tr><td width=50%>a<td width=50 fill=F00 autosize=1>b",
                 "tr height=0px padding=0 cellspaces=0 border=0 borderalpha=255\n"
                 "  td width=50% autosize=0 valign=0 padding=2 border=0 borderalpha=255\n"
                 "    p align=3\n"
                 "      run font=-1 color=-1 alpha=255 \"a\"\n"
                 "  td width=50px autosize=1 valign=0 padding=2 border=0 borderalpha=255 fill=000F00FF\n"
                 "    p align=3\n"
                 "      run font=-1 color=-1 alpha=255 \"b\"\n"},
        DumpCase{"<li size=7>item</li>next",
                 "tr height=0px padding=0 cellspaces=0 border=0 borderalpha=255\n"
                 "  td width=0% autosize=1 valign=1 padding=2 border=0 borderalpha=255\n"
                 "    img icon=46 w=0px h=0px align=0 valign=1\n"
                 "  td width=0% autosize=0 valign=0 padding=2 border=0 borderalpha=255\n"
                 "    p align=3\n"
                 "      run font=-1 color=-1 alpha=255 \"item\"\n"
                 "p align=3\n"
                 "  run font=-1 color=-1 alpha=255 \"next\"\n"},
        DumpCase{"<li size=1></li><li></li>",
                 "tr height=0px padding=0 cellspaces=0 border=0 borderalpha=255\n"
                 "  td width=0% autosize=1 valign=1 padding=2 border=0 borderalpha=255\n"
                 "    img icon=44 w=0px h=0px align=0 valign=1\n"
                 "  td width=0% autosize=0 valign=0 padding=2 border=0 borderalpha=255\n"
                 "tr height=0px padding=0 cellspaces=0 border=0 borderalpha=255\n"
                 "  td width=0% autosize=1 valign=1 padding=2 border=0 borderalpha=255\n"
                 "    img icon=45 w=0px h=0px align=0 valign=1\n"
                 "  td width=0% autosize=0 valign=0 padding=2 border=0 borderalpha=255\n"},
        // An image between words: word, object run " ", word.
        DumpCase{"one<img number=3 align=center valign=bottom>two",
                 "p align=3\n"
                 "  run font=-1 color=-1 alpha=255 \"one\"\n"
                 "  run font=-1 color=-1 alpha=255 [img number=3 w=0px h=0px align=1 valign=2] \" \"\n"
                 "  run font=-1 color=-1 alpha=255 \"two\"\n"},
        DumpCase{"<img id=AB><img bitmap=cross><img icon=controlname><img>",
                 "p align=3\n"
                 "  run font=-1 color=-1 alpha=255 [img number=16961 w=0px h=0px align=0 valign=1] \" \"\n"
                 "  run font=-1 color=-1 alpha=255 [img bitmap=7 w=0px h=0px align=0 valign=1] \" \"\n"
                 "  run font=-1 color=-1 alpha=255 [img icon=53 w=0px h=0px align=0 valign=1] \" \"\n"
                 "  run font=-1 color=-1 alpha=255 [img number=0 w=0px h=0px align=0 valign=1] \" \"\n"
                 "  run font=-1 color=-1 alpha=255 \"\"\n"},
        // Rectangles and indicators keep the paragraph; a line ends it.
        DumpCase{"a<rectangle color=00FF00 bordercolor=0000FF80>b<hline size=2 color=red alpha=9 width=50%>c",
                 "p align=3\n"
                 "  run font=-1 color=-1 alpha=255 \"ab\"\n"
                 "rectangle color=00FF00FF border=0000FF80 w=0px h=0px align=0 valign=1\n"
                 "hline size=2 color=5 alpha=9 hspace=6 vspace=6 w=50% h=0px align=0 valign=1\n"
                 "p align=3\n"
                 "  run font=-1 color=-1 alpha=255 \"c\"\n"},
        DumpCase{"<indicator value=0.25 min=-1 max=2 middle=0.5 height=deflayoutspace><hline>",
                 "indicator color=FF0000FF border=000000FF value=0.25 min=-1 max=2 middle=0.5 w=0px h=style0 "
                 "align=0 valign=1\n"
                 "hline size=1 color=1 alpha=200 hspace=6 vspace=6 w=100% h=0px align=0 valign=1\n"}));

// --- tag sets -------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(TagSets, STMLDumpTest,
                         testing::Values(
                             // The closing name pops the colour, then the font.
                             DumpCase{"<tagset name=\"name\"><b><cred></tagset>x<name>y</name>z",
                                      "p align=3\n"
                                      "  run font=-1 color=-1 alpha=255 \"x\"\n"
                                      "  run font=1 color=5 alpha=255 \"y\"\n"
                                      "  run font=-1 color=-1 alpha=255 \"z\"\n"},
                             // A set may name another set; every set of a name replays.
                             DumpCase{"<tagset name=inner><i></tagset><tagset name=outer><inner><cblue></tagset>"
                                      "<tagset name=outer><alpha value=7></tagset><outer>a</outer>b",
                                      "p align=3\n"
                                      "  run font=2 color=7 alpha=7 \"a\"\n"
                                      "  run font=-1 color=-1 alpha=255 \"b\"\n"},
                             // Text inside a recording is shown; a tagset opened while recording
                             // starts the next set.
                             DumpCase{"<tagset name=a>shown<b><tagset name=c><i></tagset><a>x</a><c>y",
                                      "p align=3\n"
                                      "  run font=-1 color=-1 alpha=255 \"shown\"\n"
                                      "  run font=1 color=-1 alpha=255 \"x\"\n"
                                      "  run font=2 color=-1 alpha=255 \"y\"\n"},
                             DumpCase{"<TagSet Name=Loud><B></TAGSET><loud>a</LOUD>",
                                      "p align=3\n"
                                      "  run font=1 color=-1 alpha=255 \"a\"\n"
                                      "  run font=-1 color=-1 alpha=255 \"\"\n"}));

// A set that names itself would replay for ever, so the parser has to cut the nesting off.
// Reaching the first assertion at all is half of what is tested; the other half is that the text
// after the cut still gets the style of the set.
TEST(STMLTagSet, SelfReplayStopsAtTheDepthBound) {
  MSTML document;
  // No closing tag here: the styles pushed by the nested replays are still on the stack when the
  // text ends.
  document.SetText(MString("<tagset name=loop><b><loop></tagset><loop>x"));
  const MSTMLParagraph* paragraph = Paragraph(document, 0);
  // The next line dereferences the paragraph, so a failure has to leave the test here rather than
  // merely be noted.
  ASSERT_NE(paragraph, nullptr);
  // One bold push per replay level.
  EXPECT_EQ(paragraph->runs.GetAt(paragraph->runs.GetCount() - 1)->font, 1);
  // A single closing tag undoes the pushes of all nested replays, not just one level of them: "y"
  // is back to the base font -1. The repeated bold pushes also leave no empty runs before "x".
  EXPECT_EQ(Parse("<tagset name=loop><b><loop></tagset><loop>x</loop>y"),
            "p align=3\n  run font=1 color=-1 alpha=255 \"x\"\n  run font=-1 color=-1 alpha=255 \"y\"\n");
}

// The depth bound alone is not enough when a set names itself several times, since the work grows
// as a power of the depth. The test passes by returning in reasonable time as much as by its
// count.
TEST(STMLTagSet, SetsThatMultiplyEachOtherEnd) {
  // Each level replays the set ten times: without a total bound this would
  // run 10^16 replays.
  std::string text = "<tagset name=a>";
  // Ten references per level: two levels are already 100 replays and three are 1000.
  for (int i = 0; i < 10; ++i) text += "<a>";
  text += "</tagset><a>x";
  MSTML document;
  document.SetText(MString(text.c_str()));
  // The replayed tags open no blocks of their own, so the text ends up in one paragraph however
  // many replays ran before the bound stopped them.
  EXPECT_EQ(document.children.GetCount(), 1);
}

// Here each replay leaves a visible trace, one paragraph, so the block count measures how many
// replays were let through.
TEST(STMLTagSet, AShortTextReplaysFewTags) {
  // A set of 16 tags that replays itself twice on every level: below the
  // depth bound that would be 2^16 replays of it, a paragraph each. The
  // total bound on replayed tags ends it after a few thousand.
  std::string text = "<tagset name=a><p>";
  // The 13 bold tags are filler. With the paragraph tag before them and the two references after
  // them the set has 1 + 13 + 2 = 16 tags, the divisor used below. Changing the loop count means
  // changing that divisor too.
  for (int i = 0; i < 13; ++i) text += "<b>";
  text += "<a><a></tagset><a>x";
  MSTML document;
  document.SetText(MString(text.c_str()));
  // Every full replay spends 16 tags of the budget and opens one paragraph, hence the quotient.
  // The bound counts tags, not replays, so a longer set gets fewer replays out of the same budget.
  EXPECT_EQ(document.children.GetCount(), MSTML::kMaxReplayedTags / 16 + 1);
  // This one guards the constant itself, as the line above would follow any value of it. The
  // quotient plus one stays below 5000 only while kMaxReplayedTags is at most 79983: 79983 / 16 +
  // 1 = 4999, but 79984 / 16 + 1 = 5000.
  EXPECT_LT(document.children.GetCount(), 5000);
}

// --- value forms ----------------------------------------------------------

TEST(STMLValues, ReadTheLenientForms) {
  using namespace MSTMLValues;
  // Reading stops at the first character that is not a digit and keeps what it has, so "12ab" is
  // 12. With no leading digit the result is 0, which a caller can't tell from a written zero.
  EXPECT_EQ(ReadDecimal(MString("12ab")), 12);
  EXPECT_EQ(ReadDecimal(MString("-7")), -7);
  EXPECT_EQ(ReadDecimal(MString("x")), 0);
  // Bare digits are taken as hexadecimal without a prefix, and both letter cases count: "50" is
  // 80, and "fFz" stops at the z with 255.
  EXPECT_EQ(ReadHexadecimal(MString("50")), 0x50);
  EXPECT_EQ(ReadHexadecimal(MString("fFz")), 0xFF);

  // With eight digits the last pair is the opacity, 0x80 = 128. Six digits leave it at 255, as the
  // next colour shows.
  const MColor alpha = ReadColor(MString("FFFFFF80"));
  EXPECT_EQ(alpha.alpha, 128);
  const MColor opaque = ReadColor(MString("102030"));
  EXPECT_EQ((std::array<int, 4>{opaque.red, opaque.green, opaque.blue, opaque.alpha}),
            (std::array<int, 4>{0x10, 0x20, 0x30, 255}));
  // Three digits are not the CSS short form. They are read as one number with zeros in front,
  // 000F00, so the red of a web page comes out here as a green of 15.
  const MColor f00 = ReadColor(MString("F00"));
  EXPECT_EQ((std::array<int, 4>{f00.red, f00.green, f00.blue, f00.alpha}), (std::array<int, 4>{0, 15, 0, 255}));

  // For a style size the style field holds the expected index and value is unused; for pixels and
  // percent it is the other way round.
  struct SizeCase {
    const char* text;
    int32_t kind, value, style;
  };
  // The number and the unit are found separately: in "5 0%" the digits end at the blank, giving 5,
  // yet the percent sign further on still sets the kind. Text that doesn't start as a number is
  // looked up as a style name, ignoring case, and an unknown name still yields a style size, with
  // index 0.
  for (const SizeCase& c :
       {SizeCase{"", MSTMLSize::kPixels, 0, 0}, SizeCase{"50%", MSTMLSize::kPercent, 50, 0},
        SizeCase{"50", MSTMLSize::kPixels, 50, 0}, SizeCase{"50px", MSTMLSize::kPixels, 50, 0},
        SizeCase{"5 0%", MSTMLSize::kPercent, 5, 0}, SizeCase{"MaxStdIconSizeX", MSTMLSize::kStyleSize, 0, 19},
        SizeCase{"windowbordersizey", MSTMLSize::kStyleSize, 0, 26},
        SizeCase{"nosuchsize", MSTMLSize::kStyleSize, 0, 0}}) {
    // The text is streamed into each check below because all the cases share these lines, and a
    // failure would otherwise not tell which one it was.
    const MSTMLSize size = ReadSize(MString(c.text));
    EXPECT_EQ(size.kind, c.kind) << c.text;
    // Only the member that belongs to the kind is compared; nothing is promised here about the
    // other one.
    if (c.kind == MSTMLSize::kStyleSize) {
      EXPECT_EQ(size.styleSize, c.style) << c.text;
    } else {
      EXPECT_EQ(size.value, c.value) << c.text;
    }
  }
  // The keyword readers ignore case and return the index in their table. A word that isn't in the
  // table gives 0, which is an index as well, so a misspelt keyword acts like the first entry
  // rather than as an error.
  EXPECT_EQ(ParseVerticalPlacement(MString("STRETCH")), 3);
  EXPECT_EQ(ParseVerticalPlacement(MString("bogus")), 0);
  EXPECT_EQ(ParseStdBitmap(MString("wait")), 6);
  EXPECT_EQ(ParseStdBitmap(MString("question")), 3);
  EXPECT_EQ(ParseStdColor(MString("shortcut")), 11);
  // 45 is also the icon that a list item without a size gets in the dumps above, so the two have
  // to change together.
  EXPECT_EQ(ParseStdIcon(MString("Bullet2")), 45);
  EXPECT_EQ(ParseStdIcon(MString("")), 0);
}

// --- document -------------------------------------------------------------

TEST(STMLDocument, SecondTextAppendsItsBlocks) {
  // A second SetText adds to the blocks already there, but starts with fresh styles: the bold left
  // open by the first text does not reach "second", whose font is -1. It also opens a new
  // paragraph instead of continuing the old one.
  MSTML document;
  document.SetText(MString("<b>first"));
  document.SetText(MString("second"));
  EXPECT_EQ(DumpSTML(document),
            "p align=3\n  run font=1 color=-1 alpha=255 \"first\"\n"
            "p align=3\n  run font=-1 color=-1 alpha=255 \"second\"\n");
}

// Plain text is for strings such as file names that may contain angle brackets. They have to come
// out letter for letter, without styling the text or closing a tag.
TEST(STMLDocument, PlainTextIsNeverMarkUp) {
  MSTML document;
  document.SetText(MString("<b>File:"));
  // In contrast to a second SetText, this continues the open paragraph and its current style, so
  // both parts form a single bold run. The leading blank stays, because the paragraph already has
  // text before it.
  document.AppendPlainText(MString(" <cred>a&amp;b</b>"));
  EXPECT_EQ(DumpSTML(document), "p align=3\n  run font=1 color=-1 alpha=255 \"File: <cred>a&amp;b</b>\"\n");
  // With no paragraph to continue, one is made, and two things differ: its alignment is 0 instead
  // of the 3 that mark-up starts with, and the leading blanks are dropped.
  MSTML fresh;
  fresh.AppendPlainText(MString("  name"));
  EXPECT_EQ(DumpSTML(fresh), "p align=0\n  run font=-1 color=-1 alpha=255 \"name\"\n");
}

// The attribute without a value in "<a b>" makes the tokenizer throw. Blocks are added while the
// text is read and are not rolled back, so a caller that catches the exception still has a
// document it can show.
TEST(STMLDocument, TokenizerErrorKeepsTheBlocksBuilt) {
  MSTML document;
  EXPECT_THROW(document.SetText(MString("<b>kept</b><p>more<a b>")), MException);
  // At least one, not exactly two: how much of the paragraph being built at the time of the error
  // survives is left open.
  ASSERT_GE(document.children.GetCount(), 1);
  EXPECT_EQ(Paragraph(document, 0)->runs.GetAt(0)->text, MString("kept"));
}

// The original is destroyed before the copy is looked at, so a copy that shared blocks with it
// would read freed memory here.
TEST(STMLDocument, CopySurvivesTheOriginal) {
  // The image table refers to this bitmap without copying it, as the pointer comparison below
  // shows. It is declared before the documents so that it outlives both.
  MBitmap image;
  auto original = std::make_unique<MSTML>();
  ASSERT_TRUE(original->AddImage(7, MSTMLImageEntry::kObject, &image));
  original->SetSingleLineDefault(true);
  original->SetText(MString("<tr><td>cell<img number=7></td></tr><li>x"));
  // Taken as a string while the original still exists; after the reset there is nothing left to
  // compare with.
  const std::string dump = DumpSTML(*original);
  MSTML copy(*original);
  original.reset();
  EXPECT_EQ(DumpSTML(copy), dump);
  // Unlike the blocks, the bitmap is shared: the copied entry has to point to the same object.
  EXPECT_EQ(copy.FindImage(7, nullptr), &image);
  EXPECT_TRUE(copy.GetSingleLineDefault());
  EXPECT_EQ(copy.GetTagSets().GetCount(), 0);
  // The copy parses on its own.
  copy.SetText(MString("more"));
  // The row, the list item's row and a new paragraph make three. The text was copied with its list
  // item still open, yet "more" lands beside that row and not in its cell.
  EXPECT_EQ(copy.children.GetCount(), 3);
}

// Clone copies the blocks into a bare container and leaves the parser state and the image table
// behind. Code that needs a second document has to use the copy constructor instead.
TEST(STMLDocument, CloneIsAPlainContainer) {
  MSTML document;
  document.SetText(MString("a<img number=1>b<tr><td>c"));
  // The caller owns the clone, so it goes straight into a unique_ptr.
  std::unique_ptr<MSTMLItem> clone(document.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(dynamic_cast<MSTML*>(clone.get()), nullptr);
  // The static cast relies on Clone of a document yielding an MSTMLContainer; a cast to MSTML
  // would be undefined, as the line above proves.
  EXPECT_EQ(DumpSTML(*static_cast<MSTMLContainer*>(clone.get())), DumpSTML(document));
}

// The numbers are multiples of 0x40, the worst case for the table: each new one has to step past
// all the earlier ones before it finds a free entry.
TEST(STMLDocument, ImageTableHoldsSixtyFourEntries) {
  MSTML document;
  MBitmap image;
  // Numbers that all hash to the same start entry.
  for (uint32_t i = 0; i < 64; ++i) ASSERT_TRUE(document.AddImage(i * 0x40, MSTMLImageEntry::kObject, &image));
  // All 64 entries are taken, so the refusal comes from the table being full and not from a clash
  // of numbers.
  EXPECT_FALSE(document.AddImage(5, MSTMLImageEntry::kObject, &image));
  // 0x40 * 63 = 4032 was added last and so lies at the far end of the probe sequence.
  EXPECT_EQ(document.FindImage(0x40 * 63, nullptr), &image);
  // A full table has no free entry to end the search for a missing number. The lookup has to stop
  // after one round instead of circling for ever.
  EXPECT_EQ(document.FindImage(5, nullptr), nullptr);
  // The highest number is refused even by an empty table, so it can't be used for an image.
  EXPECT_FALSE(MSTML().AddImage(0xFFFFFFFFu, MSTMLImageEntry::kObject, &image));
}

// Both parsing and layout follow the nesting, and layout does it by recursion. Without a limit on
// open rows, a long enough text would exhaust the stack.
TEST(STMLDocument, RowsInCellsNestOnlySoDeep) {
  // List items are rows with a cell for their text: they nest the same way.
  for (const char* level : {"<tr><td>", "<li>", "<tr><td><li>"}) {
    // 5000 repeats go beyond the limit for each form. The third form opens two rows per repeat, a
    // table row and a list item inside its cell, and both count towards the same depth.
    std::string text;
    for (int i = 0; i < 5000; ++i) text += level;
    text += "x";
    MSTML document;
    document.SetText(MString(text.c_str()));
    // Equality shows that the limit is really reached. A smaller count would mean that rows are
    // refused too early.
    EXPECT_EQ(document.GetOpenRowCount(), MSTML::kMaxRowDepth) << level;
    // The layout recurses once per level and comes back.
    vellisant::test::STMLTestDrawer drawer;
    // Receives the width the content needs; the test asks only for the height.
    int32_t widest = 0;
    EXPECT_GT(document.ComputeHeightForWidth(drawer, 400, &widest, -1), 0) << level;
  }
}

TEST(STMLDocument, LimitsCutLongInput) {
  std::string text;
  // Each paragraph tag makes a block of its own even without text, so ten more than the limit are
  // asked for. Equality below shows that exactly the surplus is refused.
  for (int i = 0; i < MSTML::kMaxBlocks + 10; ++i) text += "<p>";
  MSTML document;
  document.SetText(MString(text.c_str()));
  EXPECT_EQ(document.children.GetCount(), MSTML::kMaxBlocks);
  // Further blocks are refused, plain text included.
  document.AppendPlainText(MString("x"));
  // Whether the plain text joins the last paragraph or is dropped is left open; it just may not
  // add a block.
  EXPECT_LE(document.children.GetCount(), MSTML::kMaxBlocks);
}

}  // namespace

namespace {

// Answers one icon and one bitmap, and records what it was asked.
class StandardImageDrawer : public MDrawer {
 public:
  // MDrawer declares these queries const, so both the recorded number and the bitmap handed out
  // are mutable members.
  MBitmap* GetIcon(MStdIcon which) const override {
    askedIcon = int32_t(which);
    return &icon;
  }
  MBitmap* GetBitmap(MStdBitmap which) const override {
    askedBitmap = int32_t(which);
    return &bitmap;
  }
  mutable MBitmap icon;
  mutable MBitmap bitmap;
  // -1 means not asked yet.
  mutable int32_t askedIcon = -1;
  mutable int32_t askedBitmap = -1;
};

// An entry of a standard kind stores an index instead of a bitmap, and the bitmap is fetched from
// the drawer at lookup. The same document can therefore show different icons with different
// drawers.
TEST(STMLDocument, FindImageAsksTheDrawerForStandardImages) {
  MSTML document;
  StandardImageDrawer drawer;
  ASSERT_TRUE(document.AddImage(0x01020304, MSTMLImageEntry::kStdIcon, nullptr, 44));
  ASSERT_TRUE(document.AddImage(9, MSTMLImageEntry::kStdBitmap, nullptr, 3));
  // Comparing addresses proves that the drawer's own bitmap is returned and not a copy.
  EXPECT_EQ(document.FindImage(0x01020304, &drawer), &drawer.icon);
  EXPECT_EQ(drawer.askedIcon, 44);
  EXPECT_EQ(document.FindImage(9, &drawer), &drawer.bitmap);
  EXPECT_EQ(drawer.askedBitmap, 3);
  // A number that was never added gives null even though a drawer is there to ask.
  EXPECT_EQ(document.FindImage(10, &drawer), nullptr);
  // Numbers outside the standard tables never reach the style.
  ASSERT_TRUE(document.AddImage(11, MSTMLImageEntry::kStdIcon, nullptr, 54));
  ASSERT_TRUE(document.AddImage(12, MSTMLImageEntry::kStdBitmap, nullptr, -1));
  // AddImage accepted both entries, so the range check takes place at lookup.
  EXPECT_EQ(document.FindImage(11, &drawer), nullptr);
  EXPECT_EQ(document.FindImage(12, &drawer), nullptr);
  // Still the values of the earlier lookups: had 54 or -1 been passed on, the drawer would have
  // recorded them.
  EXPECT_EQ(drawer.askedIcon, 44);
  EXPECT_EQ(drawer.askedBitmap, 3);
}

}  // namespace
