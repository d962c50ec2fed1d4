#include "EditFixture.h"
#include "controls/edit/MKeyboardControl.h"

#include <gtest/gtest.h>

using namespace vellisant::test;

namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// --- the line table ----------------------------------------------------------------------------------

struct LayoutCase {
  const char* name;
  const char* text;
  bool wrap;
  int32_t width;  // the edit's width; the vertical bar takes 12 of it
  // Start offset and length of each line. The line feed or the space that ends a line is in
  // neither line, so "abc\ndef" gives {0, 3} and {4, 3}. A word cut at the width loses nothing, so
  // there the next start is the last start plus the length.
  Pairs lines;
};

class EditLayoutTest : public EditTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(EditLayoutTest, LaysOutTheLineTable) {
  const LayoutCase& c = GetParam();
  // At width 12 + 45 the area is 45 pixels and a line may fill 44, which is four characters. "ab
  // cd" needs 50, so it breaks at the space, and "abcdefghij" is cut into 4, 4 and 2.
  MEdit& edit = Multi(c.text, c.wrap, {c.width, 50});
  EXPECT_EQ(Lines(edit), c.lines);
}

// Widths: 12 of the bar, then the text area; W - 1 is what a wrapped line
// may fill, 10 pixels a character.
INSTANTIATE_TEST_SUITE_P(Cases, EditLayoutTest,
                         ::testing::Values(LayoutCase{"Empty", "", true, 112, {{0, 0}}},
                                           LayoutCase{"EmptyUnwrapped", "", false, 112, {{0, 0}}},
                                           LayoutCase{"TrailingLineFeed", "ab\n", false, 112, {{0, 2}, {3, 0}}},
                                           LayoutCase{"TrailingLineFeedWrapped", "ab\n", true, 112, {{0, 2}, {3, 0}}},
                                           LayoutCase{"TwoLines", "abc\ndef", false, 112, {{0, 3}, {4, 3}}},
                                           LayoutCase{"TwoLinesWrapped", "abc\ndef", true, 112, {{0, 3}, {4, 3}}},
                                           LayoutCase{"WrapAtTheSpace", "ab cd", true, 12 + 45, {{0, 2}, {3, 2}}},
                                           LayoutCase{"NoWrapKeepsTheLine", "ab cd", false, 12 + 45, {{0, 5}}},
                                           LayoutCase{"EmptyLines", "\n\n", true, 112, {{0, 0}, {1, 0}, {2, 0}}},
                                           // A word wider than the area is cut at the width and
                                           // keeps every character.
                                           LayoutCase{
                                               "LongWordIsCut", "abcdefghij", true, 12 + 45, {{0, 4}, {4, 4}, {8, 2}}}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(EditTest, UnwrappedTextWidthIsTheWiderLineAndShowsTheHorizontalBar) {
  // Makes the second line the wider one, 10 + 20 + 10 = 40 against 30 for "abc", though both have
  // three characters.
  style->font.SetAdvance(u'e', 20);
  MEdit& edit = Multi("abc\ndef", false);
  EXPECT_EQ(edit.textWidth, 40);
  EXPECT_TRUE(edit.horizontalScrollBar->flags.visible);
  EXPECT_TRUE(edit.verticalScrollBar->flags.visible);
  EXPECT_EQ(edit.horizontalScrollBar->GetMaximum(), 40);
  EXPECT_EQ(edit.verticalScrollBar->GetMaximum(), 1);
}

TEST_F(EditTest, SingleLineEditUsesNoLinesAndHidesBothBars) {
  MEdit& edit = Single("abc\ndef");
  EXPECT_TRUE(edit.lines.IsEmpty());
  EXPECT_FALSE(edit.verticalScrollBar->flags.visible);
  EXPECT_FALSE(edit.horizontalScrollBar->flags.visible);
  EXPECT_EQ(edit.GetCaretLine(), -1);
  EXPECT_EQ(edit.GetPlasticDirections(), 1);
}

TEST_F(EditTest, LayoutWithoutWidthLeavesTheTableEmptyAndCaretMovesHarmless) {
  MEdit& edit = Multi("abc\ndef", false, {12, 50});
  EXPECT_TRUE(edit.lines.IsEmpty());
  EXPECT_EQ(edit.GetCaretLine(), -1);
  edit.SetCursorPos(5);
  edit.EnsureCaretVisible();
  EXPECT_EQ(edit.firstLine, 0);
  EXPECT_EQ(edit.GetCharIndexAt(3, 3), 0);
}

TEST_F(EditTest, ConstructionMakesTheHiddenBarsAndTheDefaults) {
  // The last argument asks for the key button; the MMultiLineEdit further down passes false and
  // has none.
  auto* edit = new MEdit(&window, MString("e"), MString("x"), true);
  EXPECT_EQ(edit->verticalScrollBar->id, MString("VScrollBar"));
  EXPECT_EQ(edit->horizontalScrollBar->id, MString("HScrollBar"));
  EXPECT_FALSE(edit->verticalScrollBar->IsHorizontal());
  EXPECT_TRUE(edit->horizontalScrollBar->IsHorizontal());
  EXPECT_FALSE(edit->verticalScrollBar->flags.visible);
  EXPECT_EQ(edit->maxLength, 2147483647);
  EXPECT_EQ(edit->selectionEnd, -1);
  EXPECT_EQ(edit->controlType, MControlType::Edit);
  EXPECT_TRUE(edit->editFlags.wrapLines);
  EXPECT_TRUE(edit->editFlags.clipboard);
  EXPECT_EQ(edit->charFilter, &MCharFilter::AllFilter::Instance());
  ASSERT_NE(edit->keyButton, nullptr);
  EXPECT_EQ(edit->keyButton->id, MString("Key"));
  EXPECT_FALSE(edit->keyButton->flags.tabstop);
  EXPECT_EQ(edit->keyButton->GetContent().GetData().image, &edit->keyIcon);
  EXPECT_EQ(edit->layoutRatio.y, 0);
  MCursor* none = nullptr;
  EXPECT_EQ(edit->GetCursor(0, 0, none), MStdCursor::IBeam);
  auto* multi = new MMultiLineEdit(&window, MString("m"), MString(), false);
  EXPECT_TRUE(multi->IsMultiLine());
  EXPECT_EQ(multi->layoutRatio.y, 100);
  EXPECT_EQ(multi->GetPlasticDirections(), 3);
  EXPECT_EQ(multi->keyButton, nullptr);
}

TEST_F(EditTest, AnEditWithItsKeyButtonGoesWithItsParentsChildren) {
  // DeleteChildren deletes the edit's own children, the key button among
  // them, before the edit.
  auto* holder = new MControl(&window, MString("holder"));
  // The pointer isn't kept because the holder deletes the edit. By then the key button is already
  // deleted, so the edit's destructor must not use it.
  new MEdit(holder, MString("e"), MString("x"), true);
  EXPECT_FALSE(holder->DeleteChildren(0));
  EXPECT_EQ(holder->children.GetCount(), 0);
}

TEST_F(EditTest, ContentHeightIsRowsTimesTheLineHeight) {
  MEdit& edit = Single();
  edit.rows = 3;
  int32_t w = 7, h = 0;
  edit.GetContentSize(w, h);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 30);
}

// --- text, caret and selection ----------------------------------------------------------------------

TEST_F(EditTest, SetTextKeepsTheCaretInsideAndAppliesACaseChange) {
  MEdit& edit = Single("abcdef");
  edit.SetCursorPos(6);
  edit.SetSelection(1, 4);
  edit.SetText(MString("ab"));
  EXPECT_EQ(edit.caret, 2);
  EXPECT_FALSE(edit.HasSelection());
  EXPECT_EQ(edit.selectionAnchor, 2);
  // Only the case differs from the text already there. A shortcut that skips an equal text has to
  // compare case exactly, or "ab" would stay.
  edit.SetText(MString("AB"));
  EXPECT_EQ(Text(edit), "AB");
}

TEST_F(EditTest, SetTextPostsNoChangeNotification) {
  MEdit& edit = Single("a");
  NotifyCounter counter;
  edit.changed.AddHandler(&counter, &NotifyCounter::OnNotify);
  edit.SetText(MString("b"));
  // Lets posted notifications run. Without it the count would be 0 even if SetText had posted one.
  Deliver();
  EXPECT_EQ(counter.count, 0);
}

TEST_F(EditTest, SetCursorPosLimitsToTheTextAndRepaintsOnlyOnChange) {
  MEdit& edit = Single("abc");
  struct Case {
    int32_t asked, caret;
  };
  for (const Case& c : {Case{-5, 0}, Case{99, 3}, Case{1, 1}}) {
    edit.SetCursorPos(c.asked);
    EXPECT_EQ(edit.caret, c.caret) << c.asked;
  }
  style->recorder->Clear();
  edit.SetCursorPos(1);
  EXPECT_EQ(Repaints(edit), 0);
}

TEST_F(EditTest, ClearSelectionWithoutSelectionOnlyMovesTheAnchor) {
  MEdit& edit = Single("abc");
  edit.SetCursorPos(2);
  style->recorder->Clear();
  // With nothing selected the picture can't change, so the anchor moves to the caret at 2 without
  // a repaint. Clearing a real selection below costs exactly one.
  edit.ClearSelection();
  EXPECT_EQ(Repaints(edit), 0);
  EXPECT_EQ(edit.selectionAnchor, 2);
  edit.SetSelection(0, 3);
  style->recorder->Clear();
  edit.ClearSelection();
  EXPECT_EQ(Repaints(edit), 1);
  EXPECT_EQ(edit.selectionEnd, -1);
}

TEST_F(EditTest, SelectionReadsAreLimitedToTheText) {
  MEdit& edit = Single("abcd");
  struct Case {
    int32_t anchor, end, first, last;
  };
  // The results are the first and last selected character, in order whichever end is the anchor.
  // The upper offset itself isn't selected: 1 to 3 covers 1 and 2. An end past the text stops at
  // the last character, 3, and an empty selection at 2 gives a last of 1, one below its first.
  for (const Case& c : {Case{1, 3, 1, 2}, Case{3, 1, 1, 2}, Case{0, 2147483647, 0, 3}, Case{2, 2, 2, 1}}) {
    edit.SetSelection(c.anchor, c.end);
    int32_t first = -9, last = -9;
    edit.GetSelection(first, last);
    EXPECT_EQ(first, c.first) << c.anchor << "," << c.end;
    EXPECT_EQ(last, c.last) << c.anchor << "," << c.end;
  }
}

TEST_F(EditTest, DeleteSelectionRemovesTheRangeAndPutsTheCaretAtItsStart) {
  MEdit& edit = Single("abcdef");
  edit.SetCursorPos(5);
  // The anchor 4 lies after the end 1. Characters 1 to 3, "bcd", go, and the caret moves from 5 to
  // the lower of the two bounds.
  edit.SetSelection(4, 1);
  edit.DeleteSelection();
  EXPECT_EQ(Text(edit), "aef");
  EXPECT_EQ(edit.caret, 1);
  EXPECT_FALSE(edit.HasSelection());
  edit.SetSelection(0, 2147483647);
  edit.DeleteSelection();
  EXPECT_EQ(Text(edit), "");
  EXPECT_EQ(edit.caret, 0);
}

TEST_F(EditTest, InsertCharReplacesTheSelectionAndPostsTheChange) {
  MEdit& edit = Single("abcd");
  NotifyCounter counter;
  edit.changed.AddHandler(&counter, &NotifyCounter::OnNotify);
  edit.SetCursorPos(3);
  edit.SetSelection(1, 3);
  // "bc" goes, which leaves "ad", then 'X' is put in at offset 1 and the caret ends after it at 2.
  // Replacing counts as one change, so a single notification is posted.
  edit.InsertChar(u'X');
  EXPECT_EQ(Text(edit), "aXd");
  EXPECT_EQ(edit.caret, 2);
  EXPECT_EQ(edit.selectionAnchor, 2);
  EXPECT_EQ(counter.count, 0);
  Deliver();
  EXPECT_EQ(counter.count, 1);
}

TEST_F(EditTest, MaximumLengthCutsALongerTextOnlyWhenLowered) {
  MEdit& edit = Single("abcdef");
  edit.SetCursorPos(6);
  edit.SetMaxLength(4);
  EXPECT_EQ(Text(edit), "abcd");
  EXPECT_EQ(edit.caret, 4);
  edit.SetMaxLength(10);
  EXPECT_EQ(Text(edit), "abcd");
  style->recorder->Clear();
  edit.SetMaxLength(10);
  EXPECT_EQ(Repaints(edit), 0);
}

TEST_F(EditTest, MaskShowsOnlyInASingleLine) {
  MXMLItem item(MString("edit"));
  item.SetAttribute(MString("showchar"), MString("*x"));
  item.SetAttribute(MString("text"), MString("abc"));
  MEdit& single = Single();
  // Only the first character of "showchar" becomes the mask. It changes what is displayed, while
  // GetText still gives the real text.
  single.LoadFromXML(item);
  EXPECT_EQ(single.GetDisplayText(), MString("***"));
  EXPECT_EQ(single.GetText(), MString("abc"));
  MEdit& multi = Multi("", true);
  multi.LoadFromXML(item);
  EXPECT_EQ(multi.GetDisplayText(), MString("abc"));
}

TEST_F(EditTest, SavedStateHoldsTheTextUnlessMasked) {
  MEdit& edit = Single();
  MXMLItem empty(MString("state"));
  EXPECT_TRUE(edit.SaveState(empty));
  // An empty text is still written as an attribute. It can't be left out, because LoadState takes
  // a missing "text" to mean that the present text stays.
  ASSERT_TRUE(empty.HasAttribute(MString("text")));
  EXPECT_EQ(empty.GetAttribute(), MString(""));
  edit.SetText(MString("secret"));
  edit.maskChar = u'*';
  MXMLItem masked(MString("state"));
  EXPECT_TRUE(edit.SaveState(masked));
  EXPECT_FALSE(masked.HasAttribute(MString("text")));
}

TEST_F(EditTest, LoadStateLimitsCaretAndSelectionAppliesTheMaximumAndFiresTheCallback) {
  MEdit& edit = Multi("abcdefgh\nij", true);
  edit.SetCursorPos(11);
  edit.SetSelection(2, 11);
  // Written to the field directly: SetMaxLength would cut the present text to 6 at once, and the
  // test wants caret and selection still at 11 when the state is loaded.
  edit.maxLength = 6;
  NotifyCounter counter;
  edit.firstCallback.AddHandler(&counter, &NotifyCounter::OnNotify);
  MXMLItem state(MString("state"));
  state.SetAttribute(MString("text"), MString("ab\ncdefgh"));
  // The nine loaded characters are cut to six, "ab\ncde", and the line table is built from the cut
  // text. The callback has run by the time LoadState returns, with no Deliver needed.
  edit.LoadState(state);
  EXPECT_EQ(Text(edit), "ab\ncde");
  EXPECT_EQ(edit.caret, 6);
  EXPECT_EQ(edit.selectionEnd, 6);
  EXPECT_EQ(Lines(edit), (Pairs{{0, 2}, {3, 3}}));
  EXPECT_EQ(counter.count, 1);
  MXMLItem none(MString("state"));
  edit.LoadState(none);
  EXPECT_EQ(Text(edit), "ab\ncde");
}

TEST_F(EditTest, CaretLineAtTheEndOfALineIsThatLine) {
  MEdit& edit = Multi("abc\ndef", false);
  struct Case {
    int32_t caret, line;
  };
  for (const Case& c : {Case{0, 0}, Case{3, 0}, Case{4, 1}, Case{7, 1}}) {
    edit.SetCursorPos(c.caret);
    EXPECT_EQ(edit.GetCaretLine(), c.line) << c.caret;
  }
}

// --- XML ----------------------------------------------------------------------------------------------

TEST_F(EditTest, FilterNamesIgnoreCase) {
  struct Case {
    const char* name;
    const MCharFilter::Interface* filter;
  };
  MEdit& edit = Single();
  // One edit takes all three in turn. The unknown name comes last, after Float, which shows that
  // it sets the filter back to AllFilter and doesn't keep the one before.
  for (const Case& c :
       {Case{"INT", &MCharFilter::IntegerFilter::Instance()}, Case{"Float", &MCharFilter::FloatFilter::Instance()},
        Case{"hex", &MCharFilter::AllFilter::Instance()}}) {
    MXMLItem item(MString("edit"));
    item.SetAttribute(MString("filter"), MString(c.name));
    edit.LoadFromXML(item);
    EXPECT_EQ(edit.charFilter, c.filter) << c.name;
  }
}

TEST_F(EditTest, XmlReadsTheFlagsTextCaretAndSelection) {
  MEdit& edit = Single();
  MXMLItem item(MString("edit"));
  item.SetAttribute(MString("wraplines"), MString("0"));
  item.SetAttribute(MString("readonly"), MString("1"));
  item.SetAttribute(MString("centertext"), MString("1"));
  item.SetAttribute(MString("maxlength"), MString("5x"));
  item.SetAttribute(MString("text"), MString("abc"));
  item.SetAttribute(MString("cursorpos"), MString("2"));
  item.SetAttribute(MString("selectionend"), MString("3"));
  edit.LoadFromXML(item);
  EXPECT_FALSE(edit.editFlags.wrapLines);
  EXPECT_TRUE(edit.editFlags.readOnly);
  EXPECT_TRUE(edit.editFlags.centerText);
  EXPECT_EQ(edit.maxLength, 5);
  EXPECT_EQ(edit.caret, 2);
  // An absent "selectionstart" keeps the anchor.
  EXPECT_EQ(edit.selectionAnchor, 0);
  EXPECT_EQ(edit.selectionEnd, 3);
  MXMLItem multi(MString("edit"));
  multi.SetAttribute(MString("multiline"), MString("1"));
  edit.LoadFromXML(multi);
  EXPECT_TRUE(edit.IsMultiLine());
  EXPECT_TRUE(edit.verticalScrollBar->flags.visible);
  EXPECT_TRUE(edit.horizontalScrollBar->flags.visible);
}

TEST_F(EditTest, ReadOnlyHidesTheKeyButton) {
  auto* edit = new MEdit(&window, MString("e"), MString(), true);
  edit->SetReadOnly(true);
  EXPECT_FALSE(edit->keyButton->flags.visible);
  edit->SetReadOnly(false);
  EXPECT_TRUE(edit->keyButton->flags.visible);
}

// --- hit testing -------------------------------------------------------------------------------------

TEST_F(EditTest, HitTestInASingleLine) {
  MEdit& edit = Single("abcdefgh");
  struct Case {
    int32_t scroll, x, index;
  };
  // In a single line horizontalScroll counts characters, so with 3 scrolled away x = 12 falls on 3
  // + 1 = 4. Right of the text gives the length, 8. With nothing scrolled away, a point left of
  // the text gives -1, which SetCursorPos below limits to 0.
  for (const Case& c : {Case{0, 0, 0}, Case{0, 25, 2}, Case{0, 200, 8}, Case{0, -3, -1}, Case{3, 12, 4},
                        // Left of the text the walk goes back from the
                        // character before the first visible one.
                        Case{3, -5, 2}, Case{3, -15, 1}, Case{3, -50, 0}}) {
    edit.horizontalScroll = c.scroll;
    EXPECT_EQ(edit.GetCharIndexAt(c.x, 5), c.index) << c.scroll << "," << c.x;
  }
  edit.horizontalScroll = 0;
  edit.SetCursorPos(edit.GetCharIndexAt(-3, 5));
  EXPECT_EQ(edit.caret, 0);
}

TEST_F(EditTest, HitTestInAMultiLineEdit) {
  MEdit& edit = Multi("abc\ndefgh\n", false);
  struct Case {
    int32_t x, y, index;
  };
  for (const Case& c :
       {Case{0, 0, 0}, Case{25, 5, 2}, Case{95, 5, 3}, Case{15, 12, 5}, Case{15, 45, 10}, Case{-5, 15, 4}}) {
    EXPECT_EQ(edit.GetCharIndexAt(c.x, c.y), c.index) << c.x << "," << c.y;
  }
}

TEST_F(EditTest, ACentredFieldAnswersTheCaret) {
  MEdit& edit = Single("abcd");
  edit.SetCenterText(true);
  edit.SetCursorPos(3);
  // While the text is centred the point isn't turned into an offset: x = 0 and x = 45 both give
  // the caret's own 3.
  EXPECT_EQ(edit.GetCharIndexAt(0, 5), 3);
  EXPECT_EQ(edit.GetCharIndexAt(45, 5), 3);
}

// --- scrolling ---------------------------------------------------------------------------------------

TEST_F(EditTest, TypingPastTheRightEdgeAdvancesTheFirstVisibleCharacterOneAtATime) {
  MEdit& edit = Single();
  EditDrawer drawer(&style->font);
  std::vector<int32_t> scrolls;
  for (char16_t c : std::u16string(u"abcdefg")) {
    edit.InsertChar(c);
    // The scroll is read after drawing, with the view brought to the caret. Four characters fit;
    // the fifth scrolls one away and each later one another, so after seven the view starts at 3
    // with "defg".
    edit.DrawContent(drawer);
    scrolls.push_back(edit.horizontalScroll);
  }
  EXPECT_EQ(scrolls, (std::vector<int32_t>{0, 0, 0, 0, 1, 2, 3}));
  EXPECT_EQ(drawer.texts.back().text, u"defg");
  edit.SetCursorPos(1);
  edit.DrawContent(drawer);
  EXPECT_EQ(edit.horizontalScroll, 1);
}

TEST_F(EditTest, CaretMovesScrollTheLinesIntoView) {
  MEdit& edit = Multi("0\n1\n2\n3\n4\n5\n6\n7", true);
  EXPECT_EQ(edit.visibleLineCount, 5);
  edit.SetCursorPos(14);
  edit.EnsureCaretVisible();
  EXPECT_EQ(edit.firstLine, 3);
  EXPECT_EQ(edit.verticalScrollBar->GetPosition(), 3);
  edit.SetCursorPos(2);
  edit.EnsureCaretVisible();
  EXPECT_EQ(edit.firstLine, 1);
}

TEST_F(EditTest, UnwrappedCaretMovesScrollHorizontallyInPixels) {
  MEdit& edit = Multi("abcdefghijklmno", false);
  edit.SetCursorPos(12);
  edit.EnsureCaretVisible();
  // In an unwrapped multi-line edit horizontalScroll is in pixels. The caret stands at x = 120 in
  // an area 100 wide, and the extra pixel makes room for the caret itself: columns 21 to 120 are
  // shown.
  EXPECT_EQ(edit.horizontalScroll, 120 - 100 + 1);
  edit.SetCursorPos(1);
  edit.EnsureCaretVisible();
  EXPECT_EQ(edit.horizontalScroll, 10);
}

TEST_F(EditTest, ScrollBarChangesMoveTheView) {
  MEdit& edit = Multi("0\n1\n2\n3\n4\n5\n6\n7", false);
  edit.verticalScrollBar->SetPosition(2, true);
  Deliver();
  EXPECT_EQ(edit.firstLine, 2);
  EditDrawer drawer(&style->font);
  edit.DrawContent(drawer);
  ASSERT_FALSE(drawer.texts.empty());
  EXPECT_EQ(drawer.texts.front().text, u"2");
}

// --- drawing ------------------------------------------------------------------------------------------

TEST_F(EditTest, AnEmptyEditDrawsNothingUntilFocusedThenTheCaretAtTheLeft) {
  MEdit& edit = Single();
  EditDrawer drawer(&style->font);
  edit.DrawContent(drawer);
  EXPECT_TRUE(drawer.Empty());
  edit.SetFocus();
  ASSERT_EQ(window.focusedControl, &edit);
  EXPECT_TRUE(edit.caretShown);
  edit.DrawContent(drawer);
  ASSERT_EQ(drawer.lines.size(), 1u);
  const MRect r = edit.clientRect;
  EXPECT_EQ(drawer.lines[0].from, (MVector2DT<int32_t>{r.left, r.top}));
  EXPECT_EQ(drawer.lines[0].to, (MVector2DT<int32_t>{r.left, r.bottom}));
}

TEST_F(EditTest, AnEmptyFocusedMultiLineEditDrawsTheCaretAtTheFirstLine) {
  MEdit& edit = Multi("", true);
  edit.SetFocus();
  ASSERT_EQ(window.focusedControl, &edit);
  EditDrawer drawer(&style->font);
  edit.DrawContent(drawer);
  ASSERT_EQ(drawer.lines.size(), 1u);
  EXPECT_EQ(drawer.lines[0].from, (MVector2DT<int32_t>{0, 0}));
  EXPECT_EQ(drawer.lines[0].to, (MVector2DT<int32_t>{0, 9}));
}

TEST_F(EditTest, SelectionIsInvertedPerLine) {
  MEdit& edit = Multi("abc\ndef", false);
  edit.SetSelection(1, 6);
  EditDrawer drawer(&style->font);
  edit.DrawContent(drawer);
  // Offsets 1 to 5 are selected. Rectangles include their last pixel, so "bc" is 10 to 29 on the
  // first line and "de" 0 to 19 on the second. The selected line feed at 3 gets no fill.
  EXPECT_EQ(drawer.fills, (std::vector<MRect>{{10, 0, 29, 9}, {0, 10, 19, 19}}));
  ASSERT_EQ(drawer.texts.size(), 2u);
  EXPECT_EQ(drawer.texts[1].rect.top, 10);
  EXPECT_EQ(drawer.texts[1].flags, 16);
  Single("abcd", 100).SetSelection(3, 1);
  EditDrawer single(&style->font);
  static_cast<MEdit*>(window.GetChild(1))->DrawContent(single);
  EXPECT_EQ(single.fills, (std::vector<MRect>{{10, 0, 29, 19}}));
  EXPECT_EQ(single.texts.at(0).flags, 24);
}

TEST_F(EditTest, MaskedTextIsDrawnMasked) {
  MEdit& edit = Single("abc");
  edit.maskChar = u'#';
  EditDrawer drawer(&style->font);
  edit.DrawContent(drawer);
  ASSERT_EQ(drawer.texts.size(), 1u);
  EXPECT_EQ(drawer.texts[0].text, u"###");
}

// --- caret blinking ------------------------------------------------------------------------------------

TEST_F(EditTest, TheCaretBlinksWhileFocusedAndStopsOnFocusLoss) {
  MEdit& edit = Single("abc");
  auto* other = new Probe(&window, MString("other"), 20, 20);
  Lay();
  const int64_t start = int64_t(backend->now_ms());
  edit.SetFocus();
  ASSERT_EQ(window.focusedControl, &edit);
  EXPECT_TRUE(edit.flags.timerRunning);
  std::vector<std::pair<int64_t, bool>> phases;
  for (int32_t i = 0; i < 4; ++i) {
    // Moves the backend's clock exactly to the next timer, so the recorded times don't depend on
    // how fast the test runs. A deadline of -1 means that no timer is due.
    const int64_t due = system->GetNextTimerDeadline();
    ASSERT_GE(due, 0);
    backend->advance(uint64_t(due - int64_t(backend->now_ms())));
    system->PumpMessages();
    phases.push_back({int64_t(backend->now_ms()) - start, edit.caretShown});
  }
  EXPECT_EQ(phases, (std::vector<std::pair<int64_t, bool>>{{200, false}, {400, true}, {600, false}, {800, true}}));
  other->SetFocus();
  EXPECT_FALSE(edit.caretShown);
  EXPECT_FALSE(edit.flags.timerRunning);
  EXPECT_EQ(system->GetNextTimerDeadline(), -1);
}

// --- the on-screen keyboard's keys -------------------------------------------------------------------

class Sink : public MControl {
 public:
  using MControl::MControl;
  bool HandleEvent(const MInputEvent& event) override {
    events.push_back({event.type, event.type == kInputCharacter ? event.character : event.key, event.modifiers});
    return true;
  }
  struct Got {
    uint32_t type, value, modifiers;
    bool operator==(const Got&) const = default;
  };
  std::vector<Got> events;
};

// Keeps reading and writing apart. The handlers look at the text and caret of the edit, while
// their events go to the sink, so a pressed key doesn't alter the edit and each case can set its
// own text.
class KeyboardKeysTest : public EditTest {
 protected:
  KeyboardKeysTest() {
    edit = &Single("", 300);
    keyboard = new MKeyboardControl(&window, MString("keyboard"), nullptr, false);
    keyboard->autoCaps = 0;
    sink = new Sink(keyboard, MString("sink"));
    key = new MControl(keyboard, MString("key"));
    keyboard->firstTarget = sink;
    keyboard->edit = edit;
  }
  // The character typed by the key 'A' into the text with the caret at
  // `caret` (-1: the end).
  char16_t Type(const char* text, int32_t caret = -1) {
    edit->SetText(MString(text));
    edit->SetCursorPos(caret < 0 ? edit->text.GetLength() : caret);
    sink->events.clear();
    key->attachedData.Set(0, MTaggedValue::FromValue(u'A'));
    MOnClickParams params{nullptr, key, 0, 0};
    keyboard->OnCharKey(params);
    return sink->events.empty() ? 0 : char16_t(sink->events.back().value);
  }

  MEdit* edit = nullptr;
  MKeyboardControl* keyboard = nullptr;
  Sink* sink = nullptr;
  MControl* key = nullptr;
};

TEST_F(KeyboardKeysTest, AutomaticCapitalsFollowTheTextBeforeTheCaret) {
  keyboard->autoCaps = true;
  struct Case {
    const char* text;
    int32_t caret;
    char16_t typed;
  };
  // The handler looks back from the caret over spaces. Finding nothing, or a '.', '!' or '?',
  // gives a capital, with or without a space after it; the letters, the digit and the comma tried
  // here give a small letter.
  for (const Case& c : {Case{"", -1, u'A'}, Case{"Hi. ", -1, u'A'}, Case{"Hi!", -1, u'A'}, Case{"Ok?  ", -1, u'A'},
                        Case{"a ", -1, u'a'}, Case{"7 ", -1, u'a'}, Case{"x, ", -1, u'a'},
                        // Before the caret, not at it.
                        Case{"x. b", 3, u'A'}, Case{"xy .", 2, u'a'}}) {
    EXPECT_EQ(Type(c.text, c.caret), c.typed) << c.text << " at " << c.caret;
  }
}

TEST_F(KeyboardKeysTest, AutomaticCapitalsLookBeforeTheSelection) {
  keyboard->autoCaps = true;
  edit->SetText(MString("Go. abc"));
  edit->SetCursorPos(7);
  // The selection is "abc", offsets 4 to 6, which typing would replace. The search starts before
  // it, at "Go. ", and gives a capital; from the caret at 7 it would meet 'c' and give 'a'.
  edit->SetSelection(7, 4);
  sink->events.clear();
  key->attachedData.Set(0, MTaggedValue::FromValue(u'A'));
  MOnClickParams params{nullptr, key, 0, 0};
  keyboard->OnCharKey(params);
  ASSERT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(sink->events[0].value, uint32_t(u'A'));
}

TEST_F(KeyboardKeysTest, WithoutAutomaticCapitalsCapsLockDecides) {
  EXPECT_EQ(Type("a "), u'a');
  EXPECT_EQ(Type(""), u'a');
  keyboard->capsLock = true;
  EXPECT_EQ(Type("a "), u'A');
  EXPECT_EQ(Type(""), u'A');
  ASSERT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(sink->events[0].type, uint32_t(kInputCharacter));
}

TEST_F(KeyboardKeysTest, SpecialKeysSendDownAndUpAndTabAddsCtrl) {
  key->attachedData.Set(0, MTaggedValue::FromValue(8));
  MOnClickParams params{nullptr, key, 0, 0};
  keyboard->OnSpecialKey(params);
  EXPECT_EQ(sink->events, (std::vector<Sink::Got>{{kInputKeyDown, 8, 0}, {kInputKeyUp, 8, 0}}));
  sink->events.clear();
  MControl tab(keyboard, MString("tab"));
  tab.attachedData.Set(0, MTaggedValue::FromValue(9));
  MOnClickParams tabParams{nullptr, &tab, 0, 0};
  keyboard->OnSpecialKey(tabParams);
  // Both events of the Tab key carry the modifier value 16, where the key above had 0.
  EXPECT_EQ(sink->events, (std::vector<Sink::Got>{{kInputKeyDown, 9, 16}, {kInputKeyUp, 9, 16}}));
}

}  // namespace
