/*
 * Checks how MZoomer keeps a visible part, start and page, of a range from minimum to maximum, and
 * how it mirrors that part onto its scroll bar and button states. Direct calls such as SetRange,
 * ZoomIn and SetPageSize change the view at once. Moves of the bar reach the view only when the
 * bar's posted change is delivered, and the zoomer then posts its own change. Tests with a
 * listener must therefore call Deliver() or Notified() before they look at the view or count
 * notifications. Expected bar values are recomputed here from the range, the page and K.
 */
#include "ArrangeFixture.h"
#include "controls/arrange/MScrollBar.h"
#include "controls/arrange/MZoomer.h"
#include "controls/buttons/MButton.h"
#include "windowing/layout/MLayoutSide.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace vellisant::test;

namespace {

// The bar's fixed maximum, 2^30 - 1. A view value becomes a bar value by dividing by the range and
// multiplying by K, whatever the range is.
constexpr double K = 1073741823.0;
constexpr uint8_t kAll = MZoomer::kZoomInButton | MZoomer::kZoomOutButton | MZoomer::kZoomDefaultButton;

// Puts each zoomer under one window of 300 x 100, which stays a plain control until a test passes
// it to MakeWindow.
class ZoomerTest : public ArrangeTest {
 protected:
  ZoomerTest() { window.size = {300, 100}; }

  // The argument order differs from the constructor's: minimumPage comes third here and last
  // there. A new zoomer shows its whole range, so with (0, 10, ...) it begins at start 0 and page
  // 10.
  MZoomer* Make(double minimum, double maximum, double minimumPage, int32_t orientation = 1, uint8_t buttons = kAll) {
    auto* zoomer = new MZoomer(&window, MString("zoomer"), orientation, minimum, maximum, buttons, minimumPage);
    zoomer->size = {200, 20};
    return zoomer;
  }
  // Runs the click handlers at once, without a press, a release or a look at the enabled flag.
  // That lets a test go on clicking a button that the zoomer has already disabled.
  static void Click(MButton* button) { button->onClick.Fire(MOnClickParams{nullptr, button, 0, 0}); }
  // Delivers first, since changes are queued, then counts and clears, so each call reports what
  // arrived since the last one. The delivery also moves the view when a bar change is waiting.
  size_t Notified() {
    Deliver();
    const size_t n = listener.senders.size();
    listener.senders.clear();
    return n;
  }

  MControl window{nullptr, MString("window")};
  NotifyListener listener;
};

TEST_F(ZoomerTest, ZoomingInStopsAtTheMinimumPageAndDefaultShowsTheWholeRange) {
  MZoomer* zoomer = Make(0, 10, 1);
  EXPECT_EQ(zoomer->page, 10);
  EXPECT_EQ(zoomer->start, 0);
  EXPECT_FALSE(zoomer->zoomOutButton->flags.enabled);
  EXPECT_FALSE(zoomer->zoomDefaultButton->flags.enabled);
  EXPECT_TRUE(zoomer->zoomInButton->flags.enabled);
  // Each click multiplies the page by 0.8. Ten clicks give about 1.07, the eleventh would give
  // 0.86 and is held at the minimum 1, and the rest run at the limit.
  for (int i = 0; i < 40; ++i) Click(zoomer->zoomInButton);
  EXPECT_EQ(zoomer->page, 1);
  EXPECT_FALSE(zoomer->zoomInButton->flags.enabled);
  EXPECT_TRUE(zoomer->zoomOutButton->flags.enabled);
  EXPECT_TRUE(zoomer->zoomDefaultButton->flags.enabled);
  // Zooming in kept the centre, also on the step that reached the limit
  // and on clicks at it.
  EXPECT_NEAR(zoomer->start + zoomer->page / 2, 5.0, 1e-12);
  // The centre is 2 + 1.1 / 2 = 2.55. The page would shrink to 0.88 and stops at 1, so the start
  // must be 2.55 - 0.5 = 2.05, worked out from the limited page and not from 0.88.
  zoomer->SetRange(0, 10, 2, 1.1, false);
  zoomer->ZoomIn(false);
  EXPECT_EQ(zoomer->page, 1);
  EXPECT_NEAR(zoomer->start, 2.05, 1e-12);
  zoomer->ZoomInAt(2.05, false);
  EXPECT_NEAR(zoomer->start, 2.05, 1e-12);
  zoomer->SetRange(0, 10, 4.5, 1, false);

  Click(zoomer->zoomDefaultButton);
  EXPECT_EQ(zoomer->page, 10);
  EXPECT_EQ(zoomer->start, 0);
  EXPECT_FALSE(zoomer->zoomOutButton->flags.enabled);
  EXPECT_FALSE(zoomer->zoomDefaultButton->flags.enabled);
  EXPECT_TRUE(zoomer->zoomInButton->flags.enabled);
}

// One zoom step takes page 10 to 8 around the centre 5, so the view runs from 1 to 9.
TEST_F(ZoomerTest, ViewMapsOntoTheBarWithTheFixedResolution) {
  MZoomer* zoomer = Make(0, 10, 0.5);
  zoomer->ZoomIn(false);
  EXPECT_DOUBLE_EQ(zoomer->start, 1.0);
  EXPECT_DOUBLE_EQ(zoomer->page, 8.0);
  MScrollBar& bar = *zoomer->scrollBar;
  EXPECT_EQ(bar.minimum, 0);
  EXPECT_EQ(bar.maximum, 1073741823);
  // The page is rounded to the nearest unit, while position and step are cut off. The step is 15%
  // of the page: 0.15 * 8 / 10 * K is 128849018.76 and becomes 128849018.
  EXPECT_EQ(bar.pageSize, int32_t(std::floor(0.8 * K + 0.5)));
  EXPECT_EQ(bar.scrollPosition, int32_t(0.1 * K));
  EXPECT_EQ(bar.step, int32_t(0.15 * 8.0 * 0.1 * K));
  EXPECT_TRUE(bar.flags.enabled);

  // Zooming out divides by 0.8, the inverse of one step in, so the pair returns to the whole range
  // up to floating point error.
  zoomer->ZoomOut(false);
  EXPECT_NEAR(zoomer->page, 10.0, 1e-12);
  EXPECT_NEAR(zoomer->start, 0.0, 1e-12);
}

TEST_F(ZoomerTest, ZoomOutNearAnEndShiftsTheViewBackInside) {
  MZoomer* zoomer = Make(0, 10, 0.5);
  // The centre is 8.5 and the page grows to 3 / 0.8 = 3.75. Kept centred, the view would run from
  // 6.625 to 10.375, so it is shifted back to end at 10.
  zoomer->SetRange(0, 10, 7, 3, false);
  zoomer->ZoomOut(false);
  EXPECT_DOUBLE_EQ(zoomer->page, 3.75);
  EXPECT_DOUBLE_EQ(zoomer->start, 10 - 3.75);
}

TEST_F(ZoomerTest, ZeroRangeUsesScaleOneAndAPageOfAtLeastOneUnit) {
  struct Case {
    double minimumPage;
    int32_t barPage;
  };
  // With minimum equal to maximum there is no range to divide by, so the page goes to the bar as
  // page * K. 1e-12 * K rounds to 0 and is raised to 1, as is a page of 0.
  const Case cases[] = {{0.0, 1}, {1e-12, 1}, {0.25, int32_t(std::floor(0.25 * K + 0.5))}};
  for (const Case& c : cases) {
    MZoomer* zoomer = Make(5, 5, c.minimumPage);
    EXPECT_EQ(zoomer->scrollBar->pageSize, c.barPage) << c.minimumPage;
    EXPECT_EQ(zoomer->scrollBar->scrollPosition, 0);
    EXPECT_EQ(zoomer->start, 5);
    delete zoomer;
  }
}

TEST_F(ZoomerTest, PointZoomsKeepThePointAndRatioKeepsTheCentre) {
  MZoomer* zoomer = Make(0, 10, 0.5);
  // The point 2 lies at a fifth of the view and must stay there: with page 8 the start is 2 - 0.2
  // * 8 = 0.4.
  zoomer->ZoomInAt(2, false);
  EXPECT_DOUBLE_EQ(zoomer->page, 8);
  EXPECT_DOUBLE_EQ(zoomer->start, 0.4);
  zoomer->ZoomOutAt(2, false);
  EXPECT_NEAR(zoomer->page, 10, 1e-12);
  EXPECT_NEAR(zoomer->start, 0, 1e-12);
  // The ratio is a share of the whole range, not of the current page: 0.5 * 10 = 5 around the
  // centre 5 gives start 2.5.
  zoomer->SetZoomRatio(0.5, false);
  EXPECT_DOUBLE_EQ(zoomer->page, 5);
  EXPECT_DOUBLE_EQ(zoomer->start, 2.5);
  // A NaN point must not reach the start, because later sums with it would give NaN again.
  zoomer->ZoomInAt(std::nan(""), false);
  EXPECT_FALSE(std::isnan(zoomer->start));
}

TEST_F(ZoomerTest, ScrollingMovesTheStartAndUpdatesLinksAndNotifies) {
  MZoomer* zoomer = Make(0, 10, 0.5);
  MControl* view = new MControl(&window, MString("view"));
  view->size = {50, 50};
  double linkedStart = -1, linkedEnd = -1;
  zoomer->linkedStart = &linkedStart;
  zoomer->linkedEnd = &linkedEnd;
  zoomer->linkedViewControl = view;
  zoomer->changed.AddHandler(&listener, &NotifyListener::OnNotify);
  MakeWindow(window);
  // The linked variables are written at once even with notification off. The last argument only
  // decides whether a change is posted.
  zoomer->SetRange(0, 10, 0, 5, false);
  EXPECT_EQ(linkedStart, 0);
  EXPECT_EQ(linkedEnd, 5);
  EXPECT_EQ(Notified(), 0u);
  // Drops the repaints made so far, so that the view found below was invalidated by the scroll
  // alone.
  style->recorder->Clear();

  // About a quarter of K, so the start becomes roughly 2.5. One Deliver() is enough for both hops,
  // from the bar to the zoomer and from the zoomer to the listener.
  zoomer->scrollBar->SetPosition(268435456, true);
  Deliver();
  EXPECT_DOUBLE_EQ(zoomer->start, 10.0 * 268435456 / K);
  EXPECT_DOUBLE_EQ(linkedStart, zoomer->start);
  EXPECT_DOUBLE_EQ(linkedEnd, zoomer->start + 5);
  EXPECT_EQ(listener.senders.size(), 1u);
  const auto& painted = style->recorder->invalidated;
  EXPECT_NE(std::find(painted.begin(), painted.end(), view), painted.end());
}

TEST_F(ZoomerTest, PageSettersUpdateOnlyOnAChangeAndClampLikeUpdate) {
  MZoomer* zoomer = Make(0, 10, 0.5);
  zoomer->changed.AddHandler(&listener, &NotifyListener::OnNotify);
  zoomer->SetPageSize(4, true);
  EXPECT_EQ(zoomer->page, 4);
  EXPECT_EQ(zoomer->start, 0);
  EXPECT_EQ(zoomer->scrollBar->pageSize, int32_t(std::floor(0.4 * K + 0.5)));
  EXPECT_EQ(Notified(), 1u);
  zoomer->SetPageStart(3, true);
  EXPECT_EQ(zoomer->start, 3);
  EXPECT_EQ(zoomer->scrollBar->scrollPosition, int32_t(0.3 * K));
  EXPECT_EQ(Notified(), 1u);
  // Equal values post nothing.
  zoomer->SetPageStart(3, true);
  zoomer->SetPageSize(4, true);
  EXPECT_EQ(Notified(), 0u);
  // A start beyond the range stops at its end; a page below the minimum
  // grows to it.
  zoomer->SetPageStart(9, false);
  // With page 4 a start of 9 would end at 13, so the last start that fits, 10 - 4 = 6, is taken.
  EXPECT_EQ(zoomer->start, 6);
  zoomer->SetPageSize(0.1, false);
  EXPECT_EQ(zoomer->page, 0.5);
  EXPECT_EQ(Notified(), 0u);
}

// The scroll calls change only the bar. The view follows from the bar's position when the change
// is delivered, so the two differ in between.
TEST_F(ZoomerTest, ScrollingByALineMovesTheBarWhoseNotificationMovesTheView) {
  MZoomer* zoomer = Make(0, 10, 0.5);
  zoomer->changed.AddHandler(&listener, &NotifyListener::OnNotify);
  zoomer->SetRange(0, 10, 5, 2, false);
  const int32_t position = zoomer->scrollBar->scrollPosition, step = zoomer->scrollBar->step;
  ASSERT_EQ(step, int32_t(0.15 * 2 * 0.1 * K));

  zoomer->ScrollBackward(true);
  EXPECT_EQ(zoomer->scrollBar->scrollPosition, position - step);
  EXPECT_EQ(zoomer->start, 5);  // not before the bar's change arrives
  EXPECT_EQ(Notified(), 1u);
  EXPECT_DOUBLE_EQ(zoomer->start, 10.0 * (position - step) / K);

  zoomer->ScrollForward(true);
  zoomer->ScrollForward(true);
  EXPECT_EQ(Notified(), 2u);
  // One step back and two forward leave the bar one step ahead of where it began. A step is 3% of
  // the range, hence 5.3. The tolerance covers the units cut off, each worth about 1e-8 of the
  // view.
  EXPECT_EQ(zoomer->scrollBar->scrollPosition, position + step);
  EXPECT_NEAR(zoomer->start, 5.3, 1e-7);

  // Without notification only the bar moves.
  zoomer->ScrollForward(false);
  EXPECT_EQ(zoomer->scrollBar->scrollPosition, position + 2 * step);
  EXPECT_EQ(Notified(), 0u);
  EXPECT_NEAR(zoomer->start, 5.3, 1e-7);
}

TEST_F(ZoomerTest, AMouseClickOnTheZoomInButtonZoomsAfterDelivery) {
  MZoomer* zoomer = Make(0, 10, 1);
  zoomer->position = {0, 0};
  zoomer->size = {200, 20};
  // The test style draws no icons: the buttons get a size of their own.
  for (MButton* each : {zoomer->zoomInButton, zoomer->zoomOutButton, zoomer->zoomDefaultButton}) each->size = {16, 16};
  const uint64_t id = MakeWindow(window);
  backend->show(id);
  MButton* button = zoomer->zoomInButton;
  ASSERT_GT(button->size.x, 0);
  // Uses the button's place in the window after MakeWindow, as the events carry window
  // coordinates. The pointer is set in screen coordinates, which lie (10, 20) further on.
  const int32_t x = button->windowPosition.x + button->size.x / 2, y = button->windowPosition.y + button->size.y / 2;
  for (uint32_t type : {uint32_t(kInputLeftDown), uint32_t(kInputLeftUp)}) {
    backend->set_pointer_position({10 + x, 20 + y});
    MInputEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    event.modifiers = type == kInputLeftDown ? 1 : 0;
    window.SendEvent(event);
  }
  // A real click is queued by the button, so the zoomer sees it only here, unlike with the Click()
  // helper above.
  Deliver();
  EXPECT_DOUBLE_EQ(zoomer->page, 8);
  EXPECT_DOUBLE_EQ(zoomer->start, 1);
}

// A button that is not asked for leaves a null pointer and adds no layout, so code using these
// members must check them first.
TEST_F(ZoomerTest, FullConstructorMakesOnlyTheAskedButtonsBesideTheBar) {
  MZoomer* zoomer = Make(0, 1, 0.1, 2, MZoomer::kZoomInButton);
  EXPECT_NE(zoomer->zoomInButton, nullptr);
  EXPECT_EQ(zoomer->zoomOutButton, nullptr);
  EXPECT_EQ(zoomer->zoomDefaultButton, nullptr);
  EXPECT_EQ(zoomer->clientControl, zoomer->scrollBar);
  EXPECT_EQ(zoomer->scrollBar->id, MString("ScrollBar"));
  EXPECT_FALSE(zoomer->scrollBar->IsHorizontal());
  ASSERT_EQ(zoomer->layouts.GetCount(), 1);
  EXPECT_NE(dynamic_cast<MLayoutBottom*>(zoomer->layouts.GetAt(0)), nullptr);
  EXPECT_EQ(zoomer->controlType, MControlType::Empty);
  EXPECT_FALSE(zoomer->flags.tabstop);
}

TEST_F(ZoomerTest, XmlZoomerHasAllButtonsAndAVerticalBarByDefault) {
  struct Case {
    const char* vertical;
    bool horizontal;
  };
  const Case cases[] = {{nullptr, false}, {"0", true}, {"1", false}};
  for (const Case& c : cases) {
    // This constructor sets only default values. The bar and buttons are made by LoadFromXML,
    // because the "vertical" attribute decides how they are arranged.
    MZoomer zoomer(&window, MString("z"));
    EXPECT_EQ(zoomer.scrollBar, nullptr);
    EXPECT_EQ(zoomer.minimum, 0);
    EXPECT_EQ(zoomer.maximum, 1);
    EXPECT_EQ(zoomer.minimumPage, 0.1);
    MXMLItem item(MString("zoomer"));
    if (c.vertical) item.SetAttribute(MString("vertical"), MString(c.vertical));
    item.SetAttribute(MString("mmin"), MString("-1.5"));
    item.SetAttribute(MString("mmax"), MString("2.5"));
    item.SetAttribute(MString("minpagesize"), MString("0.25"));
    item.SetAttribute(MString("pagesize"), MString("1"));
    item.SetAttribute(MString("position"), MString("0.5"));
    zoomer.LoadFromXML(item);
    ASSERT_NE(zoomer.scrollBar, nullptr);
    EXPECT_EQ(zoomer.scrollBar->IsHorizontal(), c.horizontal);
    EXPECT_NE(zoomer.zoomInButton, nullptr);
    EXPECT_NE(zoomer.zoomOutButton, nullptr);
    EXPECT_NE(zoomer.zoomDefaultButton, nullptr);
    EXPECT_EQ(zoomer.zoomInButton->id, MString("ZoomIn"));
    EXPECT_EQ(zoomer.zoomDefaultButton->controlType, MControlType::NoBackground);
    const struct {
      MButton* button;
      MStdIcon icon;
    } faces[] = {{zoomer.zoomInButton, MStdIcon::ZoomIn},
                 {zoomer.zoomOutButton, MStdIcon::ZoomOut},
                 {zoomer.zoomDefaultButton, MStdIcon::ZoomDefault}};
    for (const auto& face : faces) {
      const MContentData& data = face.button->GetContent().GetData();
      EXPECT_EQ(data.imageMode, MContentData::kIconImage);
      EXPECT_EQ(data.imageNumber, int32_t(face.icon));
      EXPECT_FALSE(face.button->flags.tabstop);
      EXPECT_TRUE(face.button->flags.useparenthelp);
    }
    // One layout for each button: on the right of a horizontal bar, below a vertical one.
    ASSERT_EQ(zoomer.layouts.GetCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
      auto* side = dynamic_cast<MLayoutSide*>(zoomer.layouts.GetAt(i));
      ASSERT_NE(side, nullptr);
      EXPECT_EQ(side->GetDirection(), c.horizontal ? MLayoutSide::kRight : MLayoutSide::kBottom);
    }
    EXPECT_EQ(zoomer.minimum, -1.5);
    EXPECT_EQ(zoomer.maximum, 2.5);
    EXPECT_EQ(zoomer.minimumPage, 0.25);
    EXPECT_EQ(zoomer.page, 1);
    EXPECT_EQ(zoomer.start, 0.5);
    // Loading again builds nothing twice.
    zoomer.LoadFromXML(item);
    // The bar and its three buttons. A second load must reuse them.
    EXPECT_EQ(zoomer.children.GetCount(), 4);
  }
}

TEST_F(ZoomerTest, StateSavesTwelveDigitsAndLoadsIntoTheRange) {
  MZoomer* zoomer = Make(0, 1, 0.01);
  zoomer->SetRange(0, 1, 1.0 / 3.0, 0.125, false);
  MXMLItem item(MString("zoomer"));
  EXPECT_TRUE(zoomer->SaveState(item));
  EXPECT_EQ(item.GetAttributeOrDefault(MString("pos"), MString()), MString("0.333333333333"));
  EXPECT_EQ(item.GetAttributeOrDefault(MString("pagesize"), MString()), MString("0.125"));
  EXPECT_EQ(item.GetAttributeOrDefault(MString("mmin"), MString()), MString("0"));
  EXPECT_EQ(item.GetAttributeOrDefault(MString("mmax"), MString()), MString("1"));

  MXMLItem outside(MString("zoomer"));
  outside.SetAttribute(MString("mmin"), MString("-2"));
  outside.SetAttribute(MString("mmax"), MString("2"));
  outside.SetAttribute(MString("pos"), MString("7"));
  outside.SetAttribute(MString("pagesize"), MString("9"));
  // The range is 4 wide, so the saved page 9 is cut to 4. That page fills the range, which leaves
  // -2 as the only possible start, whatever position was saved.
  zoomer->LoadState(outside);
  EXPECT_EQ(zoomer->minimum, -2);
  EXPECT_EQ(zoomer->maximum, 2);
  EXPECT_EQ(zoomer->page, 4);
  EXPECT_EQ(zoomer->start, -2);

  // Absent values keep the current view exactly; NaN is no value.
  zoomer->minimumPage = 0;
  zoomer->SetRange(0, 1e-6, 1e-7, 2e-7, false);
  MXMLItem partial(MString("zoomer"));
  partial.SetAttribute(MString("pos"), MString("nan"));
  zoomer->LoadState(partial);
  EXPECT_EQ(zoomer->start, 1e-7);
  EXPECT_EQ(zoomer->page, 2e-7);
  EXPECT_EQ(zoomer->maximum, 1e-6);
}

TEST_F(ZoomerTest, HelpNamesTheZoomerAndItsThreeButtons) {
  MZoomer* zoomer = Make(0, 1, 0.1);
  EXPECT_TRUE(zoomer->HasHelpPage());
  zoomer->SetHelp(MString("Time axis"));
  MXMLItem help(MString("help"));
  zoomer->CollectHelpItems(help);
  EXPECT_EQ(help.GetAttributeOrDefault(MString("controlname"), MString()), MString("Zoomer"));
  EXPECT_EQ(help.GetAttributeOrDefault(MString("control"), MString()),
            MString("Zoomer provides a simple way to zoom and move in an enlargeable view. "));
  EXPECT_EQ(help.GetAttributeOrDefault(MString("info"), MString()), MString("Time axis"));
  // One item for each button, in the order in, out, default. The text given to SetHelp goes into
  // "info" and leaves the fixed description alone.
  ASSERT_EQ(help.GetSubItemCount(), 3);
  EXPECT_EQ(help.GetSubItemAt(0)->GetName(), MString("controlitem"));
  EXPECT_EQ(help.GetSubItemAt(0)->GetValue(), MString("<control>Plus (+) button</control> zooms-in."));
  EXPECT_EQ(help.GetSubItemAt(1)->GetValue(), MString("<control>Minus (-) button</control> zooms-out."));
  EXPECT_EQ(
      help.GetSubItemAt(2)->GetValue(),
      MString("<control>Slash (/) button</control> zooms to default ratio, which typically means full zoom-out."));
}

}  // namespace
