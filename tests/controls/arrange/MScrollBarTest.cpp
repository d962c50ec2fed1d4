/*
 * Drives one scroll bar through range changes, moves, wheel, keys, mouse and XML, and compares its
 * position, page and enabled flag with worked numbers. Change notifications are queued, so a test
 * sees them only after Notified has processed the pending events. SetRange is called with
 * notification off, so that a count belongs to the step under test. Many expected positions follow
 * from one rule: the last position is maximum - page + 1, so that the last page ends at the
 * maximum.
 */
#include "ArrangeFixture.h"
#include "controls/arrange/MScrollBar.h"

#include <gtest/gtest.h>

using namespace vellisant::test;

namespace {

// The key-up test loops from kPageUp to kDown and so relies on these eight codes running from 33
// to 40 without a gap.
constexpr uint32_t kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;
constexpr uint32_t kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

// A bar in a laid-out window, with a listener on its change notification.
class ScrollBarTest : public ArrangeTest {
 protected:
  ScrollBarTest() {
    window.size = {200, 200};
    bar = new MScrollBar(&window, MString("bar"), 2, 0, 99, 0, 20, 1);
    bar->scrollPosition = 0;
    bar->changed.AddHandler(&listener, &NotifyListener::OnNotify);
    windowId = MakeWindow(window);
    // Events left by building and layout run before the paint record is cleared, so that Repaints
    // does not count them.
    Deliver();
    style->recorder->Clear();
  }

  int32_t Repaints() const {
    int32_t n = 0;
    for (MControlBase* each : style->recorder->invalidated) n += each == bar ? 1 : 0;
    return n;
  }
  // Notifications delivered since the last call.
  size_t Notified() {
    Deliver();
    const size_t n = listener.senders.size();
    listener.senders.clear();
    return n;
  }

  MControl window{nullptr, MString("window")};
  MScrollBar* bar = nullptr;
  uint64_t windowId = 0;
  NotifyListener listener;
};

TEST_F(ScrollBarTest, SetRangeCutsPageAndPositionAndEnablesWhenThePageIsSmaller) {
  struct Case {
    int32_t minimum, maximum, position, page;
    int32_t wantPosition, wantPage;
    bool enabled;
  };
  // 0..99 holds 100 values, so page 20 leaves 99 - 20 + 1 = 80 as the last position, and 95 is cut
  // to it. Page 150 is cut to 100, which covers the range and disables the bar, while 99 still
  // leaves positions 0 and 1. The reversed range 10..5 ends at its minimum with page 0, disabled;
  // a negative page becomes 0 but keeps the bar enabled.
  const Case cases[] = {
      {0, 99, 50, 20, 50, 20, true},  {0, 99, 95, 20, 80, 20, true},   {0, 99, 10, 150, 0, 100, false},
      {10, 5, 0, 3, 10, 0, false},    {0, 99, -5, 20, 0, 20, true},    {0, 99, 0, 99, 0, 99, true},
      {0, 99, 0, 100, 0, 100, false}, {-50, 50, 60, 10, 41, 10, true}, {0, 99, 0, -4, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " at " << c.position << " page " << c.page);
    bar->SetRange(c.minimum, c.maximum, c.position, c.page, false);
    EXPECT_EQ(bar->scrollPosition, c.wantPosition);
    EXPECT_EQ(bar->pageSize, c.wantPage);
    EXPECT_EQ(bar->flags.enabled, c.enabled);
  }
}

TEST_F(ScrollBarTest, ExtremeRangesNeitherOverflowNorLeaveTheRange) {
  // This range holds 2^32 values, more than an int32_t can count, so its length must not be
  // computed in 32 bits. The last position is INT32_MAX - INT32_MAX + 1 = 1.
  bar->SetRange(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, false);
  EXPECT_EQ(bar->pageSize, INT32_MAX);
  EXPECT_EQ(bar->scrollPosition, 1);
  EXPECT_TRUE(bar->flags.enabled);
  bar->step = INT32_MAX;
  // From 1, adding the step would pass INT32_MAX; the move has to stop at the last position
  // instead of wrapping to a negative one.
  bar->LineDown(false);
  EXPECT_EQ(bar->scrollPosition, 1);
  bar->SetRange(INT32_MIN, INT32_MAX, 0, 10, false);
  bar->step = INT32_MAX;
  // The first move reaches -INT32_MAX, one above the minimum. The second would go below INT32_MIN
  // and is held there, and the third stays.
  for (int i = 0; i < 3; ++i) bar->LineUp(false);
  EXPECT_EQ(bar->scrollPosition, INT32_MIN);
  bar->End(false);
  EXPECT_EQ(bar->scrollPosition, INT32_MAX - 9);
}

TEST_F(ScrollBarTest, SetPositionRepaintsAndNotifiesOnlyOnAChange) {
  bar->SetRange(0, 99, 30, 20, false);
  Notified();
  style->recorder->Clear();
  bar->SetPosition(30, true);
  EXPECT_EQ(Repaints(), 0);
  EXPECT_EQ(Notified(), 0u);
  bar->SetPosition(40, true);
  EXPECT_GE(Repaints(), 1);
  EXPECT_EQ(Notified(), 1u);
  bar->SetPosition(41, false);
  EXPECT_EQ(Notified(), 0u);
  EXPECT_EQ(bar->scrollPosition, 41);
}

TEST_F(ScrollBarTest, MovesClampAtBothEnds) {
  // Plain functions rather than member pointers: GCC's null check misreads
  // a call through a member pointer.
  using Move = void (*)(MScrollBar&);
  const Move end = [](MScrollBar& b) { b.End(false); };
  const Move home = [](MScrollBar& b) { b.Home(false); };
  const Move pageDown = [](MScrollBar& b) { b.PageDown(false); };
  const Move pageUp = [](MScrollBar& b) { b.PageUp(false); };
  const Move lineUp = [](MScrollBar& b) { b.LineUp(false); };
  const Move lineDown = [](MScrollBar& b) { b.LineDown(false); };
  struct Case {
    int32_t maximum, page, start;
    Move move;
    int32_t want;
  };
  // PageDown from 70 would reach 90 and is cut to 99 - 20 + 1 = 80; PageUp from 10 would reach -10
  // and is cut to 0.
  const Case cases[] = {
      {99, 20, 10, end, 80},      {100, 10, 10, end, 91},  {100, 10, 50, home, 0},  {99, 20, 10, pageDown, 30},
      {99, 20, 70, pageDown, 80}, {99, 20, 10, pageUp, 0}, {99, 20, 10, lineUp, 9}, {99, 20, 80, lineDown, 80},
  };
  for (const Case& c : cases) {
    bar->SetRange(0, c.maximum, c.start, c.page, false);
    c.move(*bar);
    EXPECT_EQ(bar->scrollPosition, c.want) << "0.." << c.maximum << " page " << c.page << " from " << c.start;
  }
}

TEST_F(ScrollBarTest, ResetLeavesTheWholeRangeDisabledAndMovesTheFocusOn) {
  // Gives the focus somewhere to go. It is added after the window was laid out, so the traversal
  // list and styles are updated before the focus is set.
  auto* other = new MControl(&window, MString("other"));
  other->size = {20, 20};
  window.RebuildTraversalList();
  window.UpdateStyleRecursive();
  backend->show(windowId);
  bar->flags.tabstop = true;
  bar->SetFocus();
  ASSERT_EQ(window.focusedControl, bar);
  bar->SetRange(0, 50, 10, 5, false);
  bar->Reset(false);
  EXPECT_EQ(bar->minimum, 0);
  EXPECT_EQ(bar->maximum, 100);
  // The range 0..100 holds 101 values, so by SetRange's rule a page of 100 would leave the bar
  // enabled; Reset disables it regardless of that.
  EXPECT_EQ(bar->pageSize, 100);
  EXPECT_EQ(bar->scrollPosition, 0);
  EXPECT_FALSE(bar->flags.enabled);
  EXPECT_NE(window.focusedControl, bar);
}

TEST_F(ScrollBarTest, WheelMovesByRoundedNotchesTimesTheStep) {
  struct Case {
    int32_t delta, step, want;  // from 50 on a vertical bar: a positive delta moves back
  };
  // The move is delta * step / 120, rounded with halves upwards: 180 gives 1.5 and goes 2 back to
  // 48, while -180 gives -1.5 and goes 1 forward to 51. The product is rounded, not the notches:
  // -200 with step 3 is exactly 5, to 55, where two rounded notches would give 56. -30 comes to a
  // quarter step and still moves by one; a delta or step of 0 does not move.
  const Case cases[] = {
      {60, 1, 49},  {-30, 1, 51}, {240, 1, 48}, {180, 1, 48},  {-180, 1, 51},
      {120, 3, 47}, {0, 5, 50},   {60, 0, 50},  {-200, 3, 55}, {-200, 1, 52},
  };
  for (const Case& c : cases) {
    bar->SetRange(0, 199, 50, 20, false);
    bar->step = c.step;
    EXPECT_TRUE(bar->HandleEvent(Wheel(c.delta)));
    EXPECT_EQ(bar->scrollPosition, c.want) << "delta " << c.delta << " step " << c.step;
  }
  // A horizontal bar moves the other way: a positive delta scrolls right.
  Notified();
  bar->SetOrientation(1);
  bar->SetRange(0, 199, 50, 20, false);
  bar->step = 1;
  bar->HandleEvent(Wheel(240));
  EXPECT_EQ(bar->scrollPosition, 52);
  EXPECT_EQ(Notified(), 1u);
}

TEST_F(ScrollBarTest, KeysStepAndPageByOrientation) {
  struct Case {
    int32_t orientation;
    uint32_t key;
    int32_t step, want;  // from 50, page 20 on 0..199
  };
  // On a vertical bar Left moves forward and Right back, the reverse of a horizontal bar. Up goes
  // back and Down forward in both. End gives 199 - 20 + 1 = 180, and with step 0 the key is
  // consumed although nothing moves.
  const Case cases[] = {
      {2, kDown, 1, 51}, {2, kUp, 1, 49},   {2, kLeft, 1, 51},  {2, kRight, 1, 49},    {1, kRight, 1, 51},
      {1, kLeft, 1, 49}, {1, kDown, 1, 51}, {1, kUp, 1, 49},    {2, kPageDown, 1, 70}, {2, kPageUp, 1, 30},
      {2, kHome, 1, 0},  {2, kEnd, 1, 180}, {1, kRight, 0, 50}, {2, kDown, 0, 50},     {2, kUp, 4, 46},
  };
  for (const Case& c : cases) {
    bar->SetOrientation(c.orientation);
    bar->SetRange(0, 199, 50, 20, false);
    bar->step = c.step;
    EXPECT_TRUE(bar->HandleEvent(Key(kInputKeyDown, c.key)));
    EXPECT_EQ(bar->scrollPosition, c.want) << "orientation " << c.orientation << " key " << c.key << " step " << c.step;
  }
}

TEST_F(ScrollBarTest, KeyUpOfTheScrollKeysIsConsumedWithoutAction) {
  bar->SetRange(0, 199, 50, 20, false);
  for (uint32_t key = kPageUp; key <= kDown; ++key) {
    EXPECT_TRUE(bar->HandleEvent(Key(kInputKeyUp, key))) << key;
  }
  EXPECT_EQ(bar->scrollPosition, 50);
  EXPECT_FALSE(bar->HandleEvent(Key(kInputKeyUp, 65)));
  EXPECT_EQ(Notified(), 0u);
}

TEST_F(ScrollBarTest, PressesAndReleasesGoToTheStyleMovesOnlyWhilePressed) {
  MInputEvent event;
  event.type = kInputMove;
  EXPECT_FALSE(bar->HandleEvent(event));
  EXPECT_TRUE(style->mouse.empty());
  event.type = kInputLeftDown;
  EXPECT_TRUE(bar->HandleEvent(event));
  bar->flags.leftPressed = true;
  event.type = kInputMove;
  EXPECT_TRUE(bar->HandleEvent(event));
  event.type = kInputLeftUp;
  EXPECT_TRUE(bar->HandleEvent(event));
  ASSERT_EQ(style->mouse.size(), 3u);
  EXPECT_EQ(style->mouse[0].type, uint32_t(kInputLeftDown));
  EXPECT_EQ(style->mouse[1].type, uint32_t(kInputMove));
  EXPECT_EQ(style->mouse[2].type, uint32_t(kInputLeftUp));
  EXPECT_EQ(style->mouse[0].control, bar);
}

TEST_F(ScrollBarTest, CursorIsTheStyleAnswer) {
  MCursor* custom = nullptr;
  // ArrangeStyle answers Link for x below 5 and Move from there on, so 2 and 8 also show that x is
  // passed through.
  EXPECT_EQ(bar->GetCursor(2, 10, custom), MStdCursor::Link);
  EXPECT_EQ(bar->GetCursor(8, 10, custom), MStdCursor::Move);
}

TEST_F(ScrollBarTest, OrientationSetsTypeRatiosAndTheStyleSize) {
  bar->SetOrientation(1);
  EXPECT_EQ(bar->controlType, MControlType::HScrollBar);
  EXPECT_EQ(bar->layoutRatio, MControl::Point(100, 0));
  EXPECT_EQ(bar->size, MControl::Point(50, ArrangeStyle::kThickness));
  EXPECT_EQ(bar->minimalSize, MControl::Point(0, 0));
  bar->SetOrientation(7);
  EXPECT_EQ(bar->controlType, MControlType::VScrollBar);
  EXPECT_EQ(bar->layoutRatio, MControl::Point(0, 100));
  EXPECT_EQ(bar->size, MControl::Point(ArrangeStyle::kThickness, 50));
}

TEST_F(ScrollBarTest, ConstructorClampsThePositionKeepsThePageAndIsNoTabStop) {
  MScrollBar made(&window, MString(), 1, 0, 99, 95, 20, 3);
  EXPECT_EQ(made.scrollPosition, 80);
  EXPECT_EQ(made.pageSize, 20);
  EXPECT_EQ(made.step, 3);
  EXPECT_EQ(made.grabOffset, -1);
  EXPECT_EQ(made.dragging, 0);
  EXPECT_FALSE(made.flags.tabstop);
  EXPECT_TRUE(made.flags.useparenthelp);
  EXPECT_TRUE(made.flags.hoverLook);
  EXPECT_TRUE(made.IsHorizontal());
  // The constructor keeps a page larger than the range, where SetRange would cut it to 90. The
  // last position then works out as 99 - 200 + 1 = -100, so the minimum has to win and 3 becomes
  // 10.
  MScrollBar below(&window, MString(), 2, 10, 99, 3, 200, 1);
  EXPECT_EQ(below.scrollPosition, 10);
  EXPECT_EQ(below.pageSize, 200);
}

TEST_F(ScrollBarTest, XmlStoresTheNumbersUnclampedAndVerticalByDefault) {
  struct Case {
    const char* vertical;  // null: absent
    MControlType type;
  };
  const Case cases[] = {{nullptr, MControlType::VScrollBar},
                        {"0", MControlType::HScrollBar},
                        {"1", MControlType::VScrollBar},
                        {"5x", MControlType::VScrollBar}};
  for (const Case& c : cases) {
    MScrollBar loaded(&window, MString(), 2, 0, 100, 0, 10, 1);
    MXMLItem item(MString("scrollbar"));
    if (c.vertical) item.SetAttribute(MString("vertical"), MString(c.vertical));
    item.SetAttribute(MString("mmin"), MString("-5"));
    item.SetAttribute(MString("mmax"), MString("40"));
    item.SetAttribute(MString("pagesize"), MString("90"));
    item.SetAttribute(MString("increase"), MString("7"));
    item.SetAttribute(MString("position"), MString("300"));
    loaded.LoadFromXML(item);
    EXPECT_EQ(loaded.controlType, c.type) << (c.vertical ? c.vertical : "absent");
    EXPECT_EQ(loaded.minimum, -5);
    EXPECT_EQ(loaded.maximum, 40);
    // The numbers stay as read: -5..40 holds 46 values, yet page 90 and position 300 are kept.
    EXPECT_EQ(loaded.pageSize, 90);
    EXPECT_EQ(loaded.step, 7);
    EXPECT_EQ(loaded.scrollPosition, 300);
  }
}

TEST_F(ScrollBarTest, StateRoundTripsAndLoadingClamps) {
  bar->SetRange(-10, 500, 123, 40, false);
  MXMLItem saved(MString("bar"));
  EXPECT_TRUE(bar->SaveState(saved));
  EXPECT_EQ(saved.GetAttributeOrDefault(MString("mmin"), MString()), MString("-10"));
  EXPECT_EQ(saved.GetAttributeOrDefault(MString("mmax"), MString()), MString("500"));
  // The saved state calls the position pos, where LoadFromXML reads position.
  EXPECT_EQ(saved.GetAttributeOrDefault(MString("pos"), MString()), MString("123"));
  EXPECT_EQ(saved.GetAttributeOrDefault(MString("pagesize"), MString()), MString("40"));

  bar->SetRange(0, 10, 0, 5, false);
  bar->LoadState(saved);
  EXPECT_EQ(bar->minimum, -10);
  EXPECT_EQ(bar->maximum, 500);
  EXPECT_EQ(bar->scrollPosition, 123);
  EXPECT_EQ(bar->pageSize, 40);

  // A page above the range becomes the whole range and disables the bar.
  MXMLItem wide(MString("bar"));
  wide.SetAttribute(MString("mmin"), MString("0"));
  wide.SetAttribute(MString("mmax"), MString("99"));
  wide.SetAttribute(MString("pagesize"), MString("500"));
  // No pos is given, so the current 123 is the starting point and is cut to 0, the one position a
  // full page leaves.
  bar->LoadState(wide);
  EXPECT_EQ(bar->pageSize, 100);
  EXPECT_EQ(bar->scrollPosition, 0);
  EXPECT_FALSE(bar->flags.enabled);
  EXPECT_EQ(Notified(), 0u);

  // Absent attributes keep the current values.
  MXMLItem empty(MString("bar"));
  bar->SetRange(3, 60, 20, 10, false);
  bar->LoadState(empty);
  EXPECT_EQ(bar->minimum, 3);
  EXPECT_EQ(bar->maximum, 60);
  EXPECT_EQ(bar->scrollPosition, 20);
  EXPECT_EQ(bar->pageSize, 10);
}

}  // namespace
