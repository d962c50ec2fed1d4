#include "ArrangeFixture.h"
#include "controls/arrange/MScrollBar.h"
#include "controls/arrange/MScroller.h"

#include <gtest/gtest.h>

using namespace vellisant::test;

namespace {

constexpr int32_t kBar = ArrangeStyle::kThickness;

// A 100 x 80 scroller in a window; the content is one fixed-size control
// inside the container.
class ScrollerTest : public ArrangeTest {
 protected:
  void Build(uint8_t bars, MControl::Point content) {
    scroller = new MScroller(&window, MString("scroller"), bars, MControlType::Panel);
    scroller->size = {100, 80};
    auto* inside = new MControl(scroller->container, MString("content"));
    inside->size = content;
    MakeWindow(window);
    scroller->Refresh();
    Deliver();
  }
  MScrollBar& H() { return *scroller->horizontalBar; }
  MScrollBar& V() { return *scroller->verticalBar; }
  MContainer& C() { return *scroller->container; }
  int32_t ViewWidth() const { return scroller->clientRect.right - scroller->clientRect.left + 1; }
  int32_t ViewHeight() const { return scroller->clientRect.bottom - scroller->clientRect.top + 1; }

  MControl window{nullptr, MString("window")};
  MScroller* scroller = nullptr;
};

TEST_F(ScrollerTest, BuildsTwoBarsWithStep16AndATransparentContainer) {
  Build(3, {10, 10});
  EXPECT_EQ(H().id, MString("hscrollbar"));
  EXPECT_EQ(V().id, MString("vscrollbar"));
  EXPECT_TRUE(H().IsHorizontal());
  EXPECT_FALSE(V().IsHorizontal());
  EXPECT_EQ(H().step, 16);
  EXPECT_EQ(V().step, 16);
  EXPECT_EQ(C().id, MString("container"));
  EXPECT_FALSE(C().flags.tabstop);
  EXPECT_TRUE(C().flags.passive);
  EXPECT_EQ(C().controlType, MControlType::Empty);
  EXPECT_FALSE(scroller->flags.tabstop);
  EXPECT_EQ(scroller->controlType, MControlType::Panel);
  // Horizontal bar along the bottom, vertical bar along the right.
  EXPECT_EQ(H().GetRectInParent().bottom + 1, 80);
  EXPECT_EQ(V().GetRectInParent().right + 1, 100);
  EXPECT_EQ(ViewWidth(), 100 - kBar);
  EXPECT_EQ(ViewHeight(), 80 - kBar);
}

TEST_F(ScrollerTest, LargerContentGetsRangesOfContentLengthMinusOneAndScrolls) {
  Build(3, {300, 150});
  EXPECT_EQ(H().minimum, 0);
  EXPECT_EQ(H().maximum, 299);
  EXPECT_EQ(H().pageSize, ViewWidth());
  EXPECT_TRUE(H().flags.enabled);
  EXPECT_EQ(V().maximum, 149);
  EXPECT_EQ(V().pageSize, ViewHeight());
  EXPECT_EQ(C().size, MControl::Point(300, 150));
  EXPECT_EQ(C().scrollOffset, MControl::Point(0, 0));

  H().SetPosition(50, true);
  V().End(true);
  Deliver();
  EXPECT_EQ(C().scrollOffset, MControl::Point(-50, -(150 - ViewHeight())));
  // The last position shows the content's last row at the view's edge.
  EXPECT_EQ(C().GetRectInParent().bottom, scroller->clientRect.bottom);

  // Positions survive a re-layout.
  scroller->Refresh();
  Deliver();
  EXPECT_EQ(H().scrollPosition, 50);
}

TEST_F(ScrollerTest, ContentThatFitsResetsAndDisablesTheBarsAndFillsTheView) {
  Build(3, {40, 30});
  for (MScrollBar* bar : {&H(), &V()}) {
    EXPECT_FALSE(bar->flags.enabled);
    EXPECT_EQ(bar->maximum, 100);
    EXPECT_EQ(bar->pageSize, 100);
    EXPECT_EQ(bar->scrollPosition, 0);
  }
  EXPECT_EQ(C().size, MControl::Point(ViewWidth(), ViewHeight()));
  EXPECT_EQ(C().scrollOffset, MControl::Point(0, 0));
}

TEST_F(ScrollerTest, WheelMovesAHiddenVerticalBarButNotTheContent) {
  Build(1, {300, 150});
  ASSERT_FALSE(V().flags.visible);
  EXPECT_TRUE(scroller->HandleEvent(Wheel(-120)));
  EXPECT_EQ(V().scrollPosition, 16);
  Deliver();
  EXPECT_EQ(C().scrollOffset.y, 0);
  EXPECT_EQ(C().size.y, ViewHeight());
  EXPECT_EQ(ViewWidth(), 100);
}

TEST_F(ScrollerTest, WheelScrollsTheContentUpForAWheelTurnedAway) {
  Build(3, {300, 150});
  V().SetPosition(40, false);
  scroller->HandleEvent(Wheel(120));
  Deliver();
  EXPECT_EQ(V().scrollPosition, 24);
  EXPECT_EQ(C().scrollOffset.y, -24);
}

TEST_F(ScrollerTest, HidingTheHorizontalBarMakesTheContainerAsWideAsTheView) {
  Build(2, {300, 150});
  EXPECT_EQ(C().size.x, ViewWidth());
  EXPECT_EQ(C().scrollOffset.x, 0);
  EXPECT_EQ(ViewHeight(), 80);
  // Without a bar the content's length counts as the scroller's own.
  int32_t w = 7, h = 9;
  scroller->GetContentSize(w, h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 9);
}

// A text of 20,000 square pixels that wraps to the width it is given: its
// height is the area over the width.
class Paragraph : public MControl {
 public:
  using MControl::MControl;
  int32_t ComputePlasticSize(int32_t /*axis*/, int32_t length) override {
    return length > 0 ? (20000 + length - 1) / length : 0;
  }
};

// The text's minimal width (95, as a help page's is its measured width)
// is more than the view beside the bar leaves it: the bar's range reaches
// the end of the text as wrapped to the width it has, so that End and the
// wheel show its last line.
TEST_F(ScrollerTest, APlasticTextNarrowerThanItsMinimalWidthScrollsToItsLastLine) {
  scroller = new MScroller(&window, MString("scroller"), 2, MControlType::Panel);
  scroller->size = {100, 80};
  auto* text = new Paragraph(scroller->container, MString("text"));
  text->flags.plastic = true;
  text->layoutRatio = {100, 100};
  text->minimalClientSize.x = 95;
  scroller->container->SetClientControl(text);
  MakeWindow(window);
  scroller->Refresh();
  Deliver();
  const int32_t width = C().size.x;
  ASSERT_LT(width, 95);
  const int32_t height = text->ComputePlasticSize(0, width);
  for (const bool byWheel : {false, true}) {
    SCOPED_TRACE(byWheel ? "wheel" : "End");
    V().Home(true);
    Deliver();
    if (byWheel) {
      scroller->HandleEvent(Wheel(-120 * 100));
    } else {
      V().HandleEvent(Key(kInputKeyDown, 35));
    }
    Deliver();
    EXPECT_EQ(V().scrollPosition + ViewHeight(), height);
    EXPECT_GE(C().size.y, height);
    EXPECT_EQ(C().GetRectInParent().top + height - 1, scroller->clientRect.bottom);
  }
}

TEST_F(ScrollerTest, XmlShowsAndHidesTheBars) {
  Build(1, {10, 10});
  MXMLItem item(MString("scroller"));
  item.SetAttribute(MString("hscrollbar"), MString("0"));
  item.SetAttribute(MString("vscrollbar"), MString("1"));
  scroller->LoadFromXML(item);
  EXPECT_FALSE(H().flags.visible);
  EXPECT_TRUE(V().flags.visible);
  MXMLItem none(MString("scroller"));
  scroller->LoadFromXML(none);
  EXPECT_FALSE(H().flags.visible);
  EXPECT_TRUE(V().flags.visible);
}

}  // namespace
