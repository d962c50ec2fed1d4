/*
 * Pins down the arithmetic of control geometry: origins, client and visible rectangles, minimal
 * and plastic sizes, monitor areas, and the route of an invalidation from a control to its system
 * window. Most tests build a small control tree, set fields directly and then either call one
 * sizing method or let MakeWindow lay the tree out. Results are read back from the controls or
 * from the fixture's recording style, renderer and window system. Control rectangles have
 * inclusive edges (a width of 200 ends at 199), while rectangles handed to the window system have
 * exclusive ones, so many expected numbers differ by one. Recorders are cleared after MakeWindow
 * where a test counts calls.
 */
#include "ControlFixture.h"
#include "controls/core/MControl.h"
#include "foundation/threads/MControlInvalidator.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "windowing/layout/MLayout.h"

#include <gtest/gtest.h>
#include <thread>

namespace vellisant::test {
namespace {

using Point = MControlBase::Point;

// A control with a content size, and a plastic one that keeps its area:
// the inner length across is area / the inner length along.
class Sized : public MControl {
 public:
  Sized(MControl* parent, Point contentSize = {}) : MControl(parent, MString()), content(contentSize) {}
  void GetContentSize(int32_t& width, int32_t& height) override {
    width = content.x;
    height = content.y;
  }
  // Integer division, with the first argument ignored, so both directions follow the same rule:
  // with area 1200 a length of 60 gives 20 and a length of 20 gives 60. A length of zero or less
  // answers 0 instead of dividing by it.
  int32_t ComputePlasticSize(int32_t, int32_t length) override { return length > 0 ? area / length : 0; }
  // A negative `directions` falls back to the base class's answer; 0 to 3 replace it, with bit 1
  // for horizontal and bit 2 for vertical growth.
  uint8_t GetPlasticDirections() override {
    return directions >= 0 ? uint8_t(directions) : MControl::GetPlasticDirections();
  }
  void ExternalHook(Point oldSize, Point newSize) override { hooks.push_back({oldSize, newSize}); }

  Point content;
  int32_t area = 0;
  int32_t directions = -1;
  std::vector<std::pair<Point, Point>> hooks;
};

// The work area equals the full bounds, and right and bottom are exclusive: a monitor given as 0
// to 1000 is reported by the controls as 0 to 999.
platform::monitor_info Monitor(int32_t left, int32_t top, int32_t right, int32_t bottom, bool primary) {
  platform::monitor_info info;
  info.bounds = {left, top, right, bottom};
  info.work_area = {left, top, right, bottom};
  info.primary = primary;
  return info;
}

// --- the origin in the parent ----------------------------------------------------------------

TEST(MControlGeometry, OriginOfAFreeLayoutPlacedAndRawChild) {
  struct Case {
    bool layoutPlaced;
    bool rawPosition;
    bool overlay;
    Point origin;
  };
  // A free child adds the parent's client origin (4, 20) and its own scroll offset (0, -30) to its
  // position (10, 5): 10 + 4 = 14 and 5 + 20 - 30 = -5. A layout-placed child leaves out the
  // client origin, which gives (10, -25). A raw position and an overlay leave out the scroll
  // offset as well.
  const Case cases[] = {
      {false, false, false, {14, -5}},
      {true, false, false, {10, -25}},
      {true, true, false, {10, 5}},
      {false, false, true, {10, 5}},
  };
  for (const Case& c : cases) {
    MControl parent(nullptr, MString("p"));
    parent.clientRect = {4, 20, 99, 99};
    parent.windowPosition = {0, 0};
    MControl* child = new MControl(&parent, MString());
    child->position = {10, 5};
    child->size = {30, 10};
    child->scrollOffset = {0, -30};
    child->flags.layoutPlaced = c.layoutPlaced;
    child->flags.rawPosition = c.rawPosition;
    child->flags.overlaycontrol = c.overlay;
    EXPECT_EQ(child->GetOriginInParent(), c.origin) << c.layoutPlaced << c.rawPosition << c.overlay;
    EXPECT_EQ(child->GetRectInParent(), (MRect{c.origin.x, c.origin.y, c.origin.x + 29, c.origin.y + 9}));
    // The parent sits at (0, 0) in its window, so the child's position in the window has to equal
    // its origin in the parent.
    child->UpdateAbsolutePosition();
    EXPECT_EQ(child->windowPosition, c.origin);
  }
}

// --- arranging the client area ---------------------------------------------------------------

TEST_F(ControlTest, ClientControlIsPlacedByRatioBorderAndPlacement) {
  struct Case {
    uint8_t placement;
    int32_t x;
    int32_t y;
  };
  // Horizontally kept width 50 by placement; vertically stretched (ratio 100).
  const Case cases[] = {{1, 3, 3}, {0, 75, 3}, {2, 146, 3}};
  for (const Case& c : cases) {
    MControl window(nullptr, MString("w"));
    window.size = {200, 100};
    MControl* client = new MControl(&window, MString());
    client->size = {50, 20};
    client->layoutRatio = {0, 100};
    client->layoutBorder = {3, 3};
    client->layoutPlacement = c.placement;
    window.SetClientControl(client);
    window.ArrangeClientArea();
    EXPECT_EQ(window.clientRect, (MRect{0, 0, 199, 99}));
    // The centred case leaves 200 - 2 * 3 = 194 pixels between the borders, so x is 3 + (194 - 50)
    // / 2 = 75.
    EXPECT_EQ(client->position, (Point{c.x, c.y})) << int(c.placement);
    // Ratio 0 keeps the width of 50; ratio 100 takes the whole height less the border above and
    // below, 100 - 2 * 3 = 94.
    EXPECT_EQ(client->size, (Point{50, 94}));
  }
}

TEST_F(ControlTest, LayoutsCutTheClientRectAndTheInnerRectFollows) {
  Probe window(nullptr, MString("w"), 200, 100);
  // The style computes the right edge as 200 - 1 - 2 = 197 and the bottom edge as 100 - 1 - 2 =
  // 97. There is no caption, so the top stays at 2.
  style->frame = 2;
  MLayout* layout = new MLayout(&window);
  (void)layout;
  Probe* collapsed = new Probe(&window);
  collapsed->flags.collapsed = true;
  window.ArrangeClientArea();
  // The style's frame of 2 on every side, nothing taken by an empty layout.
  EXPECT_EQ(window.clientRect, (MRect{2, 2, 197, 97}));
  EXPECT_EQ(window.innerRect, (MRect{2, 2, 197, 97}));
  EXPECT_EQ(window.contentRect, (MRect{2, 2, 197, 97}));
  // The collapsed child took the style's collapsed size (0 x 0 here).
  EXPECT_EQ(collapsed->collapsedSize, (Point{0, 0}));
}

// --- the visible rectangle --------------------------------------------------------------------

TEST_F(ControlTest, VisibleRectIsCutToTheParentsClientAreaAndVisiblePart) {
  struct Case {
    Point position;
    MRect visible;
    bool empty;
  };
  // Visible rectangles are in the child's own coordinates. At x = 80 a window 100 wide leaves 20
  // columns, 0 to 19, and all 20 rows. At y = -40 the child's rows end at -21, above the window,
  // so nothing is left.
  const Case cases[] = {
      {{10, 10}, {0, 0, 29, 19}, false},
      // Reaching over the right edge of the 100 x 50 window.
      {{80, 0}, {0, 0, 19, 19}, false},
      // Fully outside.
      {{150, 0}, {}, true},
      {{0, -40}, {}, true},
  };
  for (const Case& c : cases) {
    Probe window(nullptr, MString("w"), 100, 50);
    Probe* child = new Probe(&window, MString(), 30, 20);
    child->position = c.position;
    // The position has to be set before this call, because the style update inside it computes the
    // visible rectangles.
    MakeWindow(window);
    if (c.empty) {
      EXPECT_TRUE(child->visibleRect.IsEmpty()) << c.position.x << "," << c.position.y;
    } else {
      EXPECT_EQ(child->visibleRect, c.visible) << c.position.x << "," << c.position.y;
    }
  }
}

TEST_F(ControlTest, AnOverlayIsCutOnlyToTheParentsVisiblePart) {
  Probe window(nullptr, MString("w"), 100, 50);
  // The frame leaves a client area of 10 to 89 by 10 to 39. An overlay ignores the client origin
  // and starts in the window's corner, so cutting it to the client area would cost its first 10
  // columns and rows.
  style->frame = 10;
  Probe* overlay = new Probe(&window, MString(), 30, 20);
  overlay->flags.overlaycontrol = true;
  Probe* free = new Probe(&window, MString(), 30, 20);
  MakeWindow(window);
  EXPECT_EQ(overlay->visibleRect, (MRect{0, 0, 29, 19}));
  // The free child starts at the client origin (10, 10) and is cut to it.
  EXPECT_EQ(free->windowPosition, (Point{10, 10}));
  EXPECT_EQ(free->visibleRect, (MRect{0, 0, 29, 19}));
}

// --- setting the size ----------------------------------------------------------------------------

TEST_F(ControlTest, SetSizeWithTheCurrentSizeDoesNotEvenRepaint) {
  Probe window(nullptr, MString("w"), 200, 100);
  Probe* child = new Probe(&window, MString(), 30, 20);
  MakeWindow(window);
  // Forgets whatever window creation and the first style update may have recorded, so that the
  // lists below hold the effect of SetSize alone.
  style->recorder->Clear();
  child->SetSize({30, 20});
  EXPECT_TRUE(style->recorder->invalidated.empty());
  child->SetSize({40, 20});
  EXPECT_EQ(child->size, (Point{40, 20}));
  EXPECT_EQ(style->recorder->invalidated, (std::vector<MControlBase*>{child}));
}

TEST_F(ControlTest, SetSizeOfALayoutPlacedChildRepaintsTheParent) {
  Probe window(nullptr, MString("w"), 200, 100);
  Probe* child = new Probe(&window, MString(), 30, 20);
  child->flags.layoutPlaced = true;
  MakeWindow(window);
  style->recorder->Clear();
  child->SetSize({40, 20});
  // The layout-placed child must not appear itself: exactly one invalidation is expected, and it
  // names the parent.
  EXPECT_EQ(style->recorder->invalidated, (std::vector<MControlBase*>{&window}));
}

TEST_F(ControlTest, SetSizeOfARootResizesItsSystemWindowAndCallsTheHook) {
  Sized window(nullptr);
  window.size = {200, 100};
  const uint64_t id = MakeWindow(window);
  window.SetSize({300, 150});
  const platform::window_box box = WindowRect(id);
  EXPECT_EQ(box.right - box.left, 300);
  EXPECT_EQ(box.bottom - box.top, 150);
  // The hooks are not cleared after MakeWindow, so a count of one also shows that creating and
  // binding the window does not call the hook.
  ASSERT_EQ(window.hooks.size(), 1u);
  EXPECT_EQ(window.hooks[0].first, (Point{200, 100}));
  EXPECT_EQ(window.hooks[0].second, (Point{300, 150}));
}

TEST_F(ControlTest, ResetSizeFromStyleTakesTheDefaultSize) {
  MControl control(nullptr, MString("c"));
  // Both fields start away from the default, so a reset that leaves either one untouched fails.
  control.size = {7, 8};
  control.minimalSize = {5, 5};
  control.ResetSizeFromStyle();
  // The test style's default size is 0 x 0.
  EXPECT_EQ(control.size, (Point{0, 0}));
  EXPECT_EQ(control.minimalSize, (Point{0, 0}));
}

// --- minimal sizes ---------------------------------------------------------------------------------

TEST_F(ControlTest, RootPlasticOnlyHorizontallyGetsExactlyItsMinimalHeight) {
  struct Case {
    int32_t directions;
    Point size;
  };
  // An axis whose bit is set keeps the window's size, and an axis without it drops to the minimal
  // size. With directions 1 the width stays 300 and the height goes from 500 down to 30; with 0
  // both fall, to 40 x 30.
  const Case cases[] = {{1, {300, 30}}, {2, {40, 500}}, {3, {300, 500}}, {0, {40, 30}}};
  for (const Case& c : cases) {
    Sized window(nullptr);
    window.size = {300, 500};
    Sized* client = new Sized(&window, {40, 30});
    client->directions = c.directions;
    window.SetClientControl(client);
    window.DetectMinimalSize();
    EXPECT_EQ(client->minimalSize, (Point{40, 30}));
    EXPECT_EQ(window.minimalSize, (Point{40, 30}));
    EXPECT_EQ(window.size, c.size) << "directions " << c.directions;
  }
}

TEST_F(ControlTest, PlasticClientTakesTheCandidateOfStrictlySmallerGrowth) {
  struct Case {
    const char* what;
    Point minimalClientSize;  // of the parent: minW, minH
    Point clientMinimal;
    Point result;
  };
  // Area 1200: A keeps the height (width 1200 / h), B the width.
  const Case cases[] = {
      // A: 120 x 10 grows 70; B: 60 x 20 grows 20.
      {"B smaller", {60, 0}, {0, 10}, {60, 20}},
      // A: 30 x 40 grows 30; B: 10 x 120 grows 90.
      {"A smaller", {0, 40}, {10, 0}, {30, 40}},
      // A: 60 x 20 and B: 20 x 60 both grow 80: B keeps the width.
      {"tie", {0, 0}, {20, 20}, {20, 60}},
  };
  // Growth is the sum of what a candidate adds to the panel's own minimum on both axes. In the
  // first case the minimum is 60 x 0: A takes height 10 and width 1200 / 10 = 120, growing 60 + 10
  // = 70, while B takes width 60 and height 1200 / 60 = 20, growing 0 + 20 = 20, so B wins.
  for (const Case& c : cases) {
    MControl window(nullptr, MString("w"));
    Sized* panel = new Sized(&window);
    panel->minimalClientSize = c.minimalClientSize;
    Sized* client = new Sized(panel);
    client->flags.plastic = true;
    // Without this, detection could replace the minimal size given on the next line, which is the
    // input of the case.
    client->flags.autodetectminimalsize = false;
    client->minimalSize = c.clientMinimal;
    client->area = 1200;
    panel->SetClientControl(client);
    panel->DetectMinimalSize();
    EXPECT_EQ(panel->minimalSize, c.result) << c.what;
  }
}

TEST_F(ControlTest, DetectionCountsFreeChildrenBordersAndKeepsAKeptMinimalSize) {
  MControl window(nullptr, MString("w"));
  Sized* panel = new Sized(&window);
  Sized* free = new Sized(panel, {30, 20});
  free->position = {10, 5};
  Sized* hidden = new Sized(panel, {500, 500});
  hidden->flags.visible = false;
  panel->DetectMinimalSize();
  // The free child reaches to 10 + 30 = 40 across and 5 + 20 = 25 down. The hidden child of 500 x
  // 500 counts for nothing.
  EXPECT_EQ(panel->minimalSize, (Point{40, 25}));
  EXPECT_EQ(panel->size, (Point{40, 25}));
  // A kept minimal size is the one grown to.
  panel->flags.keepMinimalSize = true;
  // The children still need only 40 x 25, so a result of 80 x 90 can come from nothing but the
  // kept value.
  panel->minimalSize = {80, 90};
  panel->flags.fitToMinimalSize = true;
  panel->DetectMinimalSize();
  EXPECT_EQ(panel->minimalSize, (Point{80, 90}));
  EXPECT_EQ(panel->size, (Point{80, 90}));
}

TEST_F(ControlTest, SizeLimitsCountTheClientsCurrentSizeAndGrowTheControl) {
  MControl window(nullptr, MString("w"));
  Sized* panel = new Sized(&window);
  panel->size = {10, 100};
  Sized* client = new Sized(panel);
  client->size = {60, 20};
  client->minimalSize = {5, 5};
  client->layoutBorder = {2, 1};
  panel->SetClientControl(client);
  // This getter also writes: it stores the limits as the minimal size and enlarges the panel. The
  // client's current 60 x 20 outweighs its minimal 5 x 5, and the border is added on both sides:
  // 60 + 2 * 2 = 64 and 20 + 2 * 1 = 22. The panel's width grows from 10 to 64, while its height
  // of 100 is already enough and stays.
  EXPECT_EQ(panel->GetSizeLimits(), (Point{64, 22}));
  EXPECT_EQ(panel->minimalSize, (Point{64, 22}));
  EXPECT_EQ(panel->size, (Point{64, 100}));
}

// --- fitting a plastic size -------------------------------------------------------------------------

TEST_F(ControlTest, FitPlasticSizeNeverLowersTheSizeAndRestoresThePlasticFlag) {
  backend->set_monitors({Monitor(0, 0, 1920, 1080, true)});
  Sized control(nullptr, {40, 0});
  control.area = 20000;
  struct Case {
    Point given;
  };
  const Case cases[] = {{{1, 1}}, {{5000, 5000}}, {{0, 4000}}, {{4000, 0}}};
  int32_t fittedW = 0, fittedH = 0;
  // The arguments are both input and output. Starting from 0 x 0 yields the bare fitted size,
  // which serves as the reference for the cases: each axis must then come out as the larger of the
  // given and the fitted value.
  control.FitPlasticSize(fittedW, fittedH);
  EXPECT_GT(fittedW, 0);
  EXPECT_GT(fittedH, 0);
  for (const Case& c : cases) {
    int32_t w = c.given.x, h = c.given.y;
    control.FitPlasticSize(w, h);
    EXPECT_EQ(w, std::max(c.given.x, fittedW));
    EXPECT_EQ(h, std::max(c.given.y, fittedH));
  }
  EXPECT_FALSE(control.flags.plastic);
  // The flag is tried with both starting values, because a fit that simply cleared it at the end
  // would pass the check above.
  control.flags.plastic = true;
  int32_t w = 0, h = 0;
  control.FitPlasticSize(w, h);
  EXPECT_TRUE(control.flags.plastic);
}

TEST_F(ControlTest, FitPlasticSizeWithoutMonitorsStaysFinite) {
  backend->set_monitors({});
  Sized control(nullptr, {40, 0});
  control.area = 20000;
  int32_t w = 3, h = 4;
  // With no monitor to measure against, the call still has to return, and with no less than it was
  // given.
  control.FitPlasticSize(w, h);
  EXPECT_GE(w, 3);
  EXPECT_GE(h, 4);
}

TEST_F(ControlTest, MonitorWorkAreaIsTheOneHoldingTheControlsCentre) {
  backend->set_monitors({Monitor(0, 0, 1000, 800, true), Monitor(1000, 0, 2000, 800, false)});
  MControl window(nullptr, MString("w"));
  window.position = {1400, 100};
  window.size = {200, 100};
  MRect area;
  // The window's centre is x = 1400 + 200 / 2 = 1500, which lies on the second monitor.
  EXPECT_EQ(MControl::GetMonitorWorkArea(area, &window), (MRect{1000, 0, 1999, 799}));
  MControl* child = new MControl(&window, MString());
  // The child has no position of its own here; the answer comes from the root it belongs to.
  EXPECT_EQ(child->GetRootMonitorWorkArea(area), (MRect{1000, 0, 1999, 799}));
  EXPECT_EQ(MControl::GetMonitorWorkArea(area, nullptr), (MRect{0, 0, 999, 799}));
}

// --- draw state and background ------------------------------------------------------------------

TEST_F(ControlTest, DrawStateBits) {
  struct Case {
    bool enabled, focused, hovered, hoverLook, pressed, pressedLook;
    uint8_t state;
  };
  // Enabled counts 1, focused 2, hovered 4 and pressed 8. The last two need their look flag as
  // well: with hovered set but hoverLook off the state is 1 + 2 + 8 = 11.
  const Case cases[] = {
      {true, true, true, true, true, true, 15},  {false, true, true, true, true, true, 14},
      {true, false, true, true, true, true, 13}, {true, true, true, false, true, true, 11},
      {true, true, false, true, true, true, 11}, {true, true, true, true, false, true, 7},
      {true, true, true, true, true, false, 7},  {true, false, false, false, false, false, 1},
  };
  for (const Case& c : cases) {
    Probe window(nullptr, MString("w"));
    Probe* button = new Probe(&window);
    button->flags.enabled = c.enabled;
    // Focus is not a flag of the button; the root control holds a pointer to the focused one.
    if (c.focused) window.focusedControl = button;
    button->flags.hovered = c.hovered;
    button->flags.hoverLook = c.hoverLook;
    button->flags.leftPressed = c.pressed;
    button->flags.pressedLook = c.pressedLook;
    EXPECT_EQ(button->GetDrawState(), c.state);
  }
}

TEST_F(ControlTest, BackgroundBitmapSmallerThanTheWindowFillsOnlyItsRectangle) {
  MControl window(nullptr, MString("w"));
  MBitmap background({4, 3}, false);
  const MColor red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  for (int32_t i = 0; i < 12; ++i) background.GetPixels()[i] = red;
  window.backgroundBitmap = &background;
  MBitmap target({10, 8}, false);
  for (int32_t i = 0; i < 80; ++i) target.GetPixels()[i] = blue;
  {
    // The inner block destroys the drawer before the pixels are read, so nothing it might still
    // hold back can be missed.
    MDrawerToMBitmap drawer(&target);
    window.DrawBackground(drawer);
  }
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      const MColor pixel = target.GetPixels()[y * 10 + x];
      EXPECT_EQ(pixel, (x < 4 && y < 3) ? red : blue) << x << "," << y;
    }
}

// --- invalidation --------------------------------------------------------------------------------

TEST_F(ControlTest, InvalidateReachesTheWindowWithExclusiveEdges) {
  Probe window(nullptr, MString("w"), 300, 200);
  Probe* child = new Probe(&window);
  MakeWindow(window);
  // Written after MakeWindow, which would otherwise overwrite both with computed values.
  child->visibleRect = {2, 3, 11, 8};
  child->windowPosition = {100, 50};
  system->windowRects.clear();
  child->Invalidate();
  // Window coordinates are the child's window position plus its rectangle, with one added on the
  // right and bottom to make them exclusive: 100 + 2 = 102, 50 + 3 = 53, 100 + 11 + 1 = 112, 50 +
  // 8 + 1 = 59.
  EXPECT_EQ(system->windowRects, (std::vector<MRect>{{102, 53, 112, 59}}));
  EXPECT_EQ(style->recorder->rects.back(), (MRect{2, 3, 11, 8}));
}

TEST_F(ControlTest, InvalidateRectIsCutToTheVisiblePart) {
  Probe window(nullptr, MString("w"), 20, 10);
  MakeWindow(window);
  ASSERT_EQ(window.visibleRect, (MRect{0, 0, 19, 9}));
  style->recorder->Clear();
  system->windowRects.clear();
  MRect area{0, 0, 1000, 1000};
  window.InvalidateRect(area);
  // The argument is cut in place, so the caller gets back the part that was really invalidated.
  EXPECT_EQ(area, (MRect{0, 0, 19, 9}));
  EXPECT_EQ(style->recorder->rects, (std::vector<MRect>{{0, 0, 19, 9}}));
  EXPECT_EQ(system->windowRects, (std::vector<MRect>{{0, 0, 20, 10}}));
}

TEST_F(ControlTest, TheSameAreaTwiceReachesTheWindowSystemOnce) {
  Probe window(nullptr, MString("w"), 20, 10);
  MakeWindow(window);
  // Switched on only after the window exists: without `dedupe` the recorder marks nothing as
  // pending, so the first Invalidate below still counts as new. The second one and the part from 2
  // to 5 lie inside the pending 0 to 19 by 0 to 9 and are answered with false, which stops them
  // before the window system.
  style->recorder->dedupe = true;
  system->windowRects.clear();
  window.Invalidate();
  window.Invalidate();
  MRect part{2, 2, 5, 5};
  window.InvalidateRect(part);
  EXPECT_EQ(system->windowRects.size(), 1u);
}

TEST_F(ControlTest, NothingIsInvalidatedUnderAHiddenParentOrAtHeightZero) {
  Probe window(nullptr, MString("w"), 200, 100);
  Probe* panel = new Probe(&window);
  Probe* inside = new Probe(panel, MString(), 20, 10);
  Probe* collapsed = new Probe(&window, MString(), 20, 10);
  collapsed->collapsedSize = {0, 0};
  MakeWindow(window);
  // The states change after the layout, when the visible rectangles have been computed for shown
  // controls. The refusal must therefore come from the hidden parent and the zero height, not from
  // an empty rectangle.
  panel->flags.visible = false;
  collapsed->flags.collapsed = true;
  collapsed->size.y = 0;
  style->recorder->Clear();
  system->windowRects.clear();
  inside->Invalidate();
  MRect area{0, 0, 5, 5};
  inside->InvalidateRect(area);
  collapsed->Invalidate();
  EXPECT_TRUE(style->recorder->invalidated.empty());
  EXPECT_TRUE(system->windowRects.empty());
}

TEST_F(ControlTest, TheInvalidatorThreadsRectangleRepaintsOnTheGuiThread) {
  Probe window(nullptr, MString("w"), 40, 30);
  MakeWindow(window);
  system->windowRects.clear();
  MControlInvalidator invalidator(&window);
  std::thread other([&] {
    invalidator.InvalidateAll();
    invalidator.Process();
  });
  // Joining first makes reading the recorded list free of a race and ensures that Process has
  // finished. The repaint then waits in the event queue until this thread, in the role of the GUI
  // thread, processes it.
  other.join();
  // Nothing reached the window from the other thread.
  EXPECT_TRUE(system->windowRects.empty());
  GetGlobalEventProcessor().ProcessPendingEvents();
  EXPECT_EQ(system->windowRects, (std::vector<MRect>{{0, 0, 40, 30}}));
}

TEST_F(ControlTest, OnTimerRepaintsAtOnceOnlyWhenLaidOut) {
  Probe window(nullptr, MString("w"), 40, 30);
  // Passing false leaves the window created and bound but not marked as laid out, so the flag is
  // the one thing that changes between the two timer calls.
  MakeWindow(window, false);
  system->windowRects.clear();
  window.OnTimer();
  EXPECT_TRUE(system->windowRects.empty());
  window.flags.laidOut = true;
  window.OnTimer();
  EXPECT_EQ(system->windowRects, (std::vector<MRect>{{0, 0, 40, 30}}));
}

}  // namespace
}  // namespace vellisant::test
