// The envelope graph's mouse and keyboard gestures, cursor and help, driven
// by input events sent to a window holding a 300 x 200 graph editor on the
// off-screen backend, with the right-button menu's modal loop answered by a
// script. The graph rectangle is (41, 5, 281, 165) and the ranges 0..240 x
// 0..160, so a value (x, y) lies at pixel (41 + x, 165 - y).

#include "support/MStringPrinting.h"
// after the printer
#include "controls/buttons/MButton.h"
#include "dialogs/DialogFixture.h"
#include "editors/envelope/EnvelopeGraphFixture.h"
#include "editors/envelope/MEnvelopeGraph.h"
#include "editors/envelope/MEnvelopeGraphMenu.h"
#include "editors/graph/GraphEditorFixture.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/base/MStyle.h"
#include "graphics/base/MVirtualKeys.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vellisant::test {
namespace {

using Point = MEnvelope::Point;
using Graph = MEnvelopeGraph;

constexpr uint32_t kCtrl = 16;
constexpr uint32_t kAlt = 32;
constexpr uint32_t kShift = 64;
constexpr uint64_t kEnds = Point::kFixedX | Point::kLockSides | Point::kProportional;

// Counts the deliveries of the graph's two change events.
class Heard : public MEventTarget {
 public:
  explicit Heard(Graph& graph) {
    graph.OnChange.AddHandler(this, &Heard::First);
    graph.OnChangeSecondary.AddHandler(this, &Heard::Second);
  }
  void First(MOnNotifyParams&) { ++first; }
  void Second(MOnNotifyParams&) { ++second; }
  int32_t first = 0;
  int32_t second = 0;
};

class EnvelopeInputTest : public DialogTest {
 protected:
  static constexpr int32_t kLeft = 20;  // the editor in its window
  static constexpr int32_t kTop = 10;

  MStyle* MakeStyle() override {
    auto* graphStyle = new GraphEditorStyle;
    graphStyle->sizedZoomers = true;
    return graphStyle;
  }
  void SetUp() override {
    DialogTest::SetUp();
    window = std::make_unique<MControl>(nullptr, MString("window"));
    window->size = {340, 230};
    editor = new MGraphEditor(window.get(), MString("editor"));
    editor->position = {kLeft, kTop};
    editor->size = {300, 200};
    OpenLaidOut(*window, *system, *backend);
    editor->AddGraph(&graph, false);
    envelope().MinX = 0;
    envelope().MaxX = 240;
    envelope().MinY = 0;
    envelope().MaxY = 160;
    graph.UpdateTransform(*editor);
    FivePoints();
  }
  void TearDown() override {
    backend->set_modifiers(0);
    Deliver();
    editor->graphs.Clear();
    editor->modelLock = nullptr;
    window.reset();
    DialogTest::TearDown();
  }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  MEnvelope& envelope() { return *graph.GetEnvelope(); }
  Point& P(int32_t i) { return *envelope().GetPoint(i); }
  // The end points as AddEndPoints makes them (X fixed) at (0, 40) and
  // (240, 60), and free points at (60, 80), (120, 40) and (180, 100):
  // pixels (41, 125), (101, 85), (161, 125), (221, 65), (281, 105).
  void FivePoints() {
    envelope().ClearPoints();
    envelope().AddEndPoints(40, 60);
    for (const Point& p : {EnvelopePoint(60, 80), EnvelopePoint(120, 40), EnvelopePoint(180, 100)})
      envelope().AddPoint(p);
    envelope().SortPoints();
    Redraw();
  }
  // A paint, which rebuilds the curve that the line and handle tests read.
  void Redraw() { graph.Draw(*editor, recorder); }
  MVector2DT<int32_t> HandleOf(int32_t segment) {
    Redraw();
    MVector2DT<int32_t> at;
    EXPECT_TRUE(graph.GetCurvatureHandlePixel(envelope(), segment, at));
    return at;
  }

  // Events at editor coordinates, sent to the window as the window
  // procedure sends them.
  bool Send(uint32_t type, int32_t x, int32_t y, uint32_t modifiers = 0, int32_t wheel = 0) {
    MInputEvent event;
    event.type = type;
    event.x = x + kLeft;
    event.y = y + kTop;
    event.modifiers = modifiers;
    event.wheelDelta = wheel;
    return window->SendEvent(event);
  }
  // A left press at `from`, moves to each of `to`, and the release.
  void Drag(MVector2DT<int32_t> from, const std::vector<MVector2DT<int32_t>>& to, uint32_t modifiers = 0) {
    Send(kInputLeftDown, from.x, from.y, modifiers);
    for (const auto& p : to) Send(kInputMove, p.x, p.y, modifiers | 1);
    const MVector2DT<int32_t> last = to.empty() ? from : to.back();
    Send(kInputLeftUp, last.x, last.y, modifiers);
  }
  void DoubleClick(int32_t x, int32_t y) {
    Send(kInputLeftDown, x, y);
    Send(kInputLeftUp, x, y);
    Send(kInputLeftDoubleClick, x, y);
  }
  // The graph's own answer to an event at editor coordinates.
  int32_t Offer(uint32_t type, int32_t x, int32_t y, uint32_t modifiers = 0, uint32_t key = 0) {
    MInputEvent event;
    event.type = type;
    event.x = x + kLeft;
    event.y = y + kTop;
    event.modifiers = modifiers;
    event.key = key;
    return graph.ProcessInput(*editor, event);
  }
  int32_t Cursor(int32_t x, int32_t y, uint32_t modifiers = 0) {
    backend->set_modifiers(modifiers);
    MCursor* custom = nullptr;
    const int32_t cursor = graph.GetCursor(*editor, x, y, custom);
    EXPECT_EQ(custom, nullptr);
    backend->set_modifiers(0);
    return cursor;
  }
  std::vector<double> Xs() {
    std::vector<double> xs;
    for (const Point* p : envelope().points) xs.push_back(p->x);
    return xs;
  }
  std::vector<int32_t> SelectedIndices() {
    std::vector<int32_t> selected;
    for (int32_t i = 0; i < envelope().GetPointCount(); ++i)
      if ((P(i).Flags & Point::kSelected) != 0) selected.push_back(i);
    return selected;
  }

  std::unique_ptr<MControl> window;
  MGraphEditor* editor = nullptr;
  Graph graph;
  EnvelopeDrawRecorder recorder;
};

// --- choosing the gesture ----------------------------------------------------------------------

TEST_F(EnvelopeInputTest, ThePressTakesThePointThenTheHandleThenTheControllerThenTheLine) {
  const struct {
    const char* name;
    int32_t x, y;
    int32_t mode;
    int32_t index;  // -1: not checked
  } cases[] = {
      {"free point", 101, 85, Graph::DragPoint, 1},
      {"X-fixed end", 41, 125, Graph::DragPoint, 0},
      {"point over its own two-dimensional handle", 161, 125, Graph::DragPoint, 2},
      {"curvature handle", 0, 0, Graph::DragCurvature, 1},  // at the handle of segment 1
      {"smoothing controller, left of its point", 210, 65, Graph::DragSmoothLeft, 3},
      {"smoothing controller, right of its point", 232, 65, Graph::DragSmoothRight, 3},
      {"line", 116, 95, Graph::DragLine, 1},
      {"nothing", 150, 30, Graph::DragBand, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FivePoints();
    // A handle on the point: "Free 1" with both curvatures -1 sits at its
    // left point.
    P(2).Type = MEnvelope::kFree1;
    P(2).cx = P(2).c = -1;
    // Handles at 165 and 195 (pixels 206 and 236), reaching past the
    // 8-pixel bar.
    P(3).SmoothX1 = P(3).SmoothX2 = 0.5;
    Redraw();
    MVector2DT<int32_t> at{c.x, c.y};
    if (c.mode == Graph::DragCurvature) at = HandleOf(1);
    EXPECT_EQ(Send(kInputLeftDown, at.x, at.y), true);
    EXPECT_TRUE(graph.HasFlags(Graph::kGesture));
    EXPECT_EQ(graph.dragMode, c.mode);
    if (c.index >= 0) {
      EXPECT_EQ(graph.currentIndex, c.index);
    }
    if (c.mode == Graph::DragLine) {
      EXPECT_EQ(graph.linePointA, &P(1));
      EXPECT_EQ(graph.linePointB, &P(2));
    }
    Send(kInputLeftUp, at.x, at.y);
    EXPECT_FALSE(graph.HasFlags(Graph::kGesture));
  }
}

TEST_F(EnvelopeInputTest, LockedObjectsAreNotGrabbedAndTheSelectionChoosesTheSelectionDrag) {
  // A Locked point offers neither itself, its controller nor its lines.
  P(1).Flags |= Point::kLocked;
  Send(kInputLeftDown, 101, 85);
  EXPECT_EQ(graph.dragMode, Graph::DragBand);
  Send(kInputMove, 131, 60, 1);
  Send(kInputLeftUp, 131, 60);
  EXPECT_EQ(P(1).x, 60.0);
  EXPECT_EQ(P(1).y, 80.0);

  // One selected point is dragged alone; two or more as a selection.
  FivePoints();
  P(1).Flags |= Point::kSelected;
  Send(kInputLeftDown, 101, 85);
  EXPECT_EQ(graph.dragMode, Graph::DragPoint);
  Send(kInputLeftUp, 101, 85);
  P(3).Flags |= Point::kSelected;
  Send(kInputLeftDown, 101, 85);
  EXPECT_EQ(graph.dragMode, Graph::DragSelection);
  Send(kInputLeftUp, 101, 85);
}

TEST_F(EnvelopeInputTest, APressOutsideTheClientRectangleIsNotTakenButEndsTheGesture) {
  graph.SetFlags(Graph::kGesture, true);
  // The client rectangle is (0, 0, 286, 182).
  EXPECT_EQ(Offer(kInputLeftDown, 290, 100), 0);
  EXPECT_FALSE(graph.HasFlags(Graph::kGesture));
  EXPECT_EQ(Offer(kInputLeftDoubleClick, 100, 190), 0);
  EXPECT_EQ(envelope().GetPointCount(), 5);
}

// --- dragging points ---------------------------------------------------------------------------

TEST_F(EnvelopeInputTest, APointFollowsTheMouseAndEndsMoveOnlyVertically) {
  Drag({101, 85}, {{111, 80}, {121, 75}});
  EXPECT_EQ(P(1).x, 80.0);
  EXPECT_EQ(P(1).y, 90.0);

  // X fixed: only the height follows.
  Drag({41, 125}, {{71, 105}});
  EXPECT_EQ(P(0).x, 0.0);
  EXPECT_EQ(P(0).y, 60.0);
  Drag({281, 105}, {{251, 145}});
  EXPECT_EQ(P(4).x, 240.0);
  EXPECT_EQ(P(4).y, 20.0);
}

TEST_F(EnvelopeInputTest, AFullyFixedPointCannotBeGrabbed) {
  // Alone it offers nothing else, so the press starts a rubber band.
  envelope().ClearPoints();
  envelope().AddPoint(EnvelopePoint(60, 80, Point::kFixed));
  Redraw();
  Send(kInputLeftDown, 101, 85);
  EXPECT_EQ(graph.dragMode, Graph::DragBand);
  Send(kInputMove, 131, 60, 1);
  Send(kInputLeftUp, 131, 60);
  EXPECT_EQ(P(0).x, 60.0);
  EXPECT_EQ(P(0).y, 80.0);

  // Among others its smoothing controller lies under it and is taken.
  FivePoints();
  P(1).Flags |= Point::kFixed;
  Send(kInputLeftDown, 101, 85);
  EXPECT_NE(graph.dragMode, Graph::DragPoint);
  Send(kInputMove, 131, 60, 1);
  Send(kInputLeftUp, 131, 60);
  EXPECT_EQ(P(1).x, 60.0);
  EXPECT_EQ(P(1).y, 80.0);
}

TEST_F(EnvelopeInputTest, ASelectionMovesByTheGrabbedPointsDeltaLimitedToTheRange) {
  for (int32_t i : {1, 2, 3}) P(i).Flags |= Point::kSelected;
  // Grabbing (120, 40) and moving by (+10, -5) moves all three alike.
  Drag({161, 125}, {{171, 130}});
  EXPECT_EQ(Xs(), (std::vector<double>{0, 70, 130, 190, 240}));
  EXPECT_EQ(P(1).y, 75.0);
  EXPECT_EQ(P(2).y, 35.0);
  EXPECT_EQ(P(3).y, 95.0);

  // Far up: δy stops where the grabbed point reaches MaxY (+125); the
  // two that go higher are then clamped to the range by validation.
  Drag({171, 130}, {{171, -100}});
  EXPECT_EQ(P(2).y, 160.0);
  EXPECT_EQ(P(1).y, 160.0);
  EXPECT_EQ(P(3).y, 160.0);
  // Far left, grabbing (70, 160): δx stops where it reaches MinX (-70);
  // validation then parts it from the fixed end.
  Drag({111, 5}, {{-200, 5}});
  EXPECT_EQ(Xs(), (std::vector<double>{0, 1e-10, 60, 120, 240}));
}

TEST_F(EnvelopeInputTest, APointDraggedPastItsNeighbourDoesNotSwapWithIt) {
  // Past the X-fixed end, or past a Locked neighbour, it stops 1e-10
  // right of it.
  Drag({101, 85}, {{21, 85}});
  EXPECT_EQ(Xs(), (std::vector<double>{0, 1e-10, 120, 180, 240}));
  FivePoints();
  P(1).Flags |= Point::kLocked;
  Drag({161, 125}, {{81, 125}, {71, 120}});
  EXPECT_EQ(Xs(), (std::vector<double>{0, 60, 60 + 1e-10, 180, 240}));
  EXPECT_EQ(P(2).y, 45.0);
  EXPECT_EQ(graph.currentIndex, 2);
  // A free neighbour is the one that gives way, to 1e-10 left of it.
  FivePoints();
  Drag({161, 125}, {{81, 125}});
  EXPECT_EQ(Xs(), (std::vector<double>{0, 40 - 1e-10, 40, 180, 240}));
  EXPECT_EQ(P(2).y, 40.0);
  EXPECT_EQ(P(1).y, 80.0);
}

TEST_F(EnvelopeInputTest, ShiftMovesByAHundredthOfTheRangePerHundredPixels) {
  Drag({101, 85}, {{151, 85}, {201, 85}}, kShift);
  EXPECT_NEAR(P(1).x, 60 + 0.01 * 240, 1e-9);
  EXPECT_EQ(P(1).y, 80.0);
  Drag({101, 85}, {{101, -15}}, kShift);
  EXPECT_NEAR(P(1).y, 80 + 0.01 * 160, 1e-9);
  EXPECT_NEAR(P(1).x, 60 + 0.01 * 240, 1e-9);
}

TEST_F(EnvelopeInputTest, ALineFollowsTheMouseAndMovesFinelyWithCtrlNotShift) {
  // At x 75 the line runs at y 70; the mouse 10 higher raises both ends.
  Drag({116, 95}, {{116, 85}});
  EXPECT_NEAR(P(1).y, 90, 1e-9);
  EXPECT_NEAR(P(2).y, 50, 1e-9);
  EXPECT_NEAR(envelope().GetValueAt(75), 80, 1e-9);

  FivePoints();
  Drag({116, 95}, {{116, 85}}, kShift);
  EXPECT_NEAR(P(1).y, 90, 1e-9);

  // Ctrl at the press would draw freehand: it comes with the moves.
  FivePoints();
  Send(kInputLeftDown, 116, 95);
  Send(kInputMove, 116, 45, kCtrl | 1);
  Send(kInputMove, 116, -5, kCtrl | 1);
  Send(kInputLeftUp, 116, -5, kCtrl);
  EXPECT_NEAR(P(1).y, 80 + 0.01 * 160, 1e-9);
  EXPECT_NEAR(P(2).y, 40 + 0.01 * 160, 1e-9);
  EXPECT_EQ(P(1).x, 60.0);

  // A Y-fixed end stays where it is.
  FivePoints();
  P(2).Flags |= Point::kFixedY;
  Drag({116, 95}, {{116, 85}});
  EXPECT_NEAR(P(1).y, 90, 1e-9);
  EXPECT_EQ(P(2).y, 40.0);
}

TEST_F(EnvelopeInputTest, ATwoDimensionalHandleFollowsTheMouseInsideItsBox) {
  P(1).Type = MEnvelope::kFree1;
  P(2).y = 80;  // a level segment from (60, 80) to (120, 80)
  const MVector2DT<int32_t> handle = HandleOf(1);
  ASSERT_EQ(handle, (MVector2DT<int32_t>{131, 85}));
  const struct {
    const char* name;
    int32_t x, y;
    double cx, c;
  } cases[] = {
      {"above", 146, 80, 0.5, 1},
      {"below", 116, 90, -0.5, -1},
      {"at their height", 131, 85, 0, -1},
      {"far right", 400, 20, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P(1).cx = P(1).c = 0;
    Drag(handle, {{c.x, c.y}});
    EXPECT_DOUBLE_EQ(P(1).cx, c.cx);
    EXPECT_EQ(P(1).c, c.c);
  }
  // On a sloped segment c follows the box's height.
  P(2).y = 40;
  P(1).cx = P(1).c = 0;
  const MVector2DT<int32_t> rising = HandleOf(1);
  Drag(rising, {{rising.x, 115}});  // y 50: a quarter of the way from 40 to 80
  EXPECT_DOUBLE_EQ(P(1).c, 2 * (50.0 - 80) / (40 - 80) - 1);
}

TEST_F(EnvelopeInputTest, AHandleOnTheCurveStepsByAFiveThousandthPerPixel) {
  // Segment 1 falls, segment 2 rises: up bends them in opposite signs.
  const struct {
    int32_t segment;
    double perPixelUp;
  } cases[] = {{1, 0.005}, {2, -0.005}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.segment);
    FivePoints();
    const MVector2DT<int32_t> at = HandleOf(c.segment);
    Drag(at, {{at.x, at.y - 10}, {at.x + 30, at.y - 20}});
    EXPECT_NEAR(P(c.segment).c, 20 * c.perPixelUp, 1e-12);
    EXPECT_EQ(P(c.segment).cx, 0.0);
    // Never beyond -1..1.
    const MVector2DT<int32_t> moved = HandleOf(c.segment);
    Drag(moved, {{moved.x, moved.y - 1000}});
    EXPECT_EQ(std::fabs(P(c.segment).c), 1.0);
  }
}

TEST_F(EnvelopeInputTest, ASmoothingControllerSetsItsSideAndLockSidesCopiesIt) {
  // Point (180, 100) smooths over 150..210.
  const struct {
    const char* name;
    bool lockSides;
    int32_t from, to;  // columns
    double smooth1, smooth2;
  } cases[] = {
      {"left", false, 210, 198, 23.0 / 30, 0.5},   // x 157
      {"right", false, 232, 250, 0.5, 29.0 / 30},  // x 209
      {"left past the area", false, 210, 100, 1, 0.5},
      {"right onto the point", false, 232, 221, 0.5, 0},
      {"left with Lock sides", true, 210, 198, 23.0 / 30, 23.0 / 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FivePoints();
    P(3).SmoothX1 = P(3).SmoothX2 = 0.5;
    if (c.lockSides) P(3).Flags |= Point::kLockSides;
    Redraw();
    Drag({c.from, 65}, {{c.to, 70}});
    EXPECT_NEAR(P(3).SmoothX1, c.smooth1, 1e-12);
    EXPECT_NEAR(P(3).SmoothX2, c.smooth2, 1e-12);
    EXPECT_EQ(P(3).x, 180.0);
  }
}

TEST_F(EnvelopeInputTest, WhenValidationRemovesTheDraggedPointTheGestureChangesNothingMore) {
  // A free point dragged onto the X-fixed end at MaxX stays 1e-10 left of it.
  Drag({221, 65}, {{300, 105}});
  EXPECT_EQ(Xs(), (std::vector<double>{0, 60, 120, 240 - 1e-10, 240}));

  // A point created right of that end is removed by validation: the drag
  // that the double click starts then moves nothing.
  FivePoints();
  Heard heard(graph);
  DoubleClick(285, 30);
  EXPECT_EQ(envelope().GetPointCount(), 5);
  EXPECT_EQ(graph.currentIndex, -1);
  EXPECT_TRUE(graph.HasFlags(Graph::kGesture));
  Deliver();
  const int32_t before = heard.first;
  for (int32_t x : {250, 200, 150}) EXPECT_TRUE(Send(kInputMove, x, 100, 1));
  Send(kInputLeftUp, 150, 100);
  Deliver();
  EXPECT_EQ(heard.first, before);
  EXPECT_EQ(Xs(), (std::vector<double>{0, 60, 120, 180, 240}));
}

// --- rubber band -------------------------------------------------------------------------------

TEST_F(EnvelopeInputTest, ARubberBandSelectsWhatItCoversEdgesIncluded) {
  // From (19, 150) to the point (60, 80) itself: the point on its corner.
  const struct {
    const char* name;
    uint32_t modifiers;
    std::vector<int32_t> selected;
  } cases[] = {{"replaces", 0, {1}}, {"adds with Shift", kShift, {1, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FivePoints();
    P(3).Flags |= Point::kSelected;
    Send(kInputLeftDown, 60, 15, c.modifiers);
    ASSERT_EQ(graph.dragMode, Graph::DragBand);
    Send(kInputMove, 101, 85, 1 | c.modifiers);
    EXPECT_EQ(graph.bandX1, 60.0);
    EXPECT_EQ(graph.bandY1, 80.0);
    Send(kInputLeftUp, 101, 85, c.modifiers);
    EXPECT_EQ(SelectedIndices(), c.selected);
  }
  // A band the other way round, over the last two points.
  FivePoints();
  Drag({285, 10}, {{221, 110}});
  EXPECT_EQ(SelectedIndices(), (std::vector<int32_t>{3, 4}));
}

// --- double click ------------------------------------------------------------------------------

TEST_F(EnvelopeInputTest, DoubleClickDeletesResetsOrInserts) {
  // A free point goes.
  DoubleClick(101, 85);
  EXPECT_EQ(Xs(), (std::vector<double>{0, 120, 180, 240}));

  // An end stays; its smoothing controller, under it, is reset.
  FivePoints();
  P(0).SmoothX1 = P(0).SmoothX2 = 0.25;
  DoubleClick(41, 125);
  EXPECT_EQ(envelope().GetPointCount(), 5);
  EXPECT_EQ(P(0).SmoothX1, 0.0);
  EXPECT_EQ(P(0).SmoothX2, 0.0);

  // A curvature handle gets no curvature.
  FivePoints();
  P(1).Type = MEnvelope::kFree1;
  P(1).cx = 0.5;
  P(1).c = -0.5;
  const MVector2DT<int32_t> handle = HandleOf(1);
  DoubleClick(handle.x, handle.y);
  EXPECT_EQ(P(1).cx, 0.0);
  EXPECT_EQ(P(1).c, 0.0);
  EXPECT_EQ(envelope().GetPointCount(), 5);

  // Elsewhere a point is created, deselecting the others, and the moves
  // that follow drag it.
  FivePoints();
  P(3).Flags |= Point::kSelected;
  DoubleClick(131, 30);
  ASSERT_EQ(envelope().GetPointCount(), 6);
  EXPECT_EQ(P(2).x, 90.0);
  EXPECT_EQ(P(2).y, 135.0);
  EXPECT_TRUE(SelectedIndices().empty());
  EXPECT_EQ(graph.dragMode, Graph::DragPoint);
  Send(kInputMove, 141, 40, 1);
  Send(kInputLeftUp, 141, 40);
  EXPECT_EQ(P(2).x, 100.0);
  EXPECT_EQ(P(2).y, 125.0);
  EXPECT_FALSE(graph.HasFlags(Graph::kGesture));
}

TEST_F(EnvelopeInputTest, DoubleClickAtMinPointCountFallsThroughToTheNextCase) {
  // The point under the mouse stays; with no handle or controller there
  // (a lone point has none) a new point is created.
  envelope().ClearPoints();
  envelope().AddPoint(EnvelopePoint(60, 80));
  graph.MinPointCount = 1;
  Redraw();
  DoubleClick(101, 85);
  // Validation parts the two: the old one gives way to the left.
  EXPECT_EQ(Xs(), (std::vector<double>{60 - 1e-10, 60}));
  EXPECT_EQ(graph.currentIndex, 1);

  // Among five, the point's own controller is what lies under it.
  FivePoints();
  graph.MinPointCount = 5;
  P(1).SmoothX1 = 0.5;
  DoubleClick(101, 85);
  EXPECT_EQ(envelope().GetPointCount(), 5);
  EXPECT_EQ(P(1).SmoothX1, 0.0);
  graph.MinPointCount = 4;
  DoubleClick(101, 85);
  EXPECT_EQ(envelope().GetPointCount(), 4);
}

// --- freehand drawing and erasing ---------------------------------------------------------------

TEST_F(EnvelopeInputTest, CtrlTheMiddleButtonOrDrawingModeDrawAndCtrlWithTheRightButtonErases) {
  const struct {
    const char* name;
    uint32_t down, up, held;
    uint32_t modifiers;
    bool drawingMode;
  } cases[] = {
      {"Ctrl and left", kInputLeftDown, kInputLeftUp, 1, kCtrl, false},
      {"middle", kInputMiddleDown, kInputMiddleUp, 2, 0, false},
      {"drawing mode and left", kInputLeftDown, kInputLeftUp, 1, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FivePoints();
    envelope().DrawingMode = c.drawingMode ? 1 : 0;
    // The point at column 101 lies in the columns swept from 95 to 110:
    // it is replaced by one point at the mouse.
    Send(c.down, 95, 45, c.modifiers);
    EXPECT_FALSE(graph.HasFlags(Graph::kGesture));
    Send(kInputMove, 110, 45, c.modifiers | c.held);
    Send(c.up, 110, 45, c.modifiers);
    EXPECT_EQ(envelope().GetPointCount(), 6) << ::testing::PrintToString(Xs());
    for (const Point* p : envelope().points) EXPECT_NE(p->x, 60.0);
    EXPECT_EQ(P(1).y, 120.0);
  }
  envelope().DrawingMode = 0;

  // Ctrl with the right button erases the free points it sweeps, not the ends.
  FivePoints();
  Send(kInputRightDown, 30, 100, kCtrl);
  Send(kInputMove, 230, 100, kCtrl | 4);
  Send(kInputRightUp, 230, 100, kCtrl);
  EXPECT_EQ(Xs(), (std::vector<double>{0, 240}));
  // Without Ctrl the right press is not the graph's.
  EXPECT_EQ(Offer(kInputRightDown, 101, 85), 0);
}

// --- wheel and keys ----------------------------------------------------------------------------

TEST_F(EnvelopeInputTest, TheWheelOverAControllerChangesSmoothingWithinZeroToOne) {
  Heard heard(graph);
  graph.SetFlags(Graph::kLiveNotification, false);
  P(1).SmoothX1 = 0.2;
  P(1).SmoothX2 = 0.4;
  Send(kInputWheel, 101, 85, 0, 240);
  EXPECT_NEAR(P(1).SmoothX1, 0.3, 1e-12);
  EXPECT_NEAR(P(1).SmoothX2, 0.5, 1e-12);
  Deliver();
  // Posted whatever live notification says.
  EXPECT_EQ(heard.first, 1);
  EXPECT_EQ(heard.second, 1);

  // Lock sides: both sides take the first's value; never beyond 0..1.
  P(1).Flags |= Point::kLockSides;
  Send(kInputWheel, 101, 85, 0, 120);
  EXPECT_NEAR(P(1).SmoothX1, 0.35, 1e-12);
  EXPECT_EQ(P(1).SmoothX2, P(1).SmoothX1);
  for (int32_t i = 0; i < 30; ++i) Send(kInputWheel, 101, 85, 0, 120);
  EXPECT_EQ(P(1).SmoothX1, 1.0);
  EXPECT_EQ(P(1).SmoothX2, 1.0);
  Send(kInputWheel, 101, 85, 0, -3 * 120);
  EXPECT_NEAR(P(1).SmoothX1, 0.85, 1e-12);
  EXPECT_EQ(P(1).SmoothX2, P(1).SmoothX1);
  Send(kInputWheel, 101, 85, 0, -100 * 120);
  EXPECT_EQ(P(1).SmoothX1, 0.0);

  // Over a selected point the whole selection changes, a Locked point too;
  // an unselected point alone changes alone.
  FivePoints();
  P(1).Flags |= Point::kSelected;
  P(3).Flags |= Point::kSelected | Point::kLocked;
  Send(kInputWheel, 101, 85, 0, 120);
  EXPECT_NEAR(P(3).SmoothX1, 0.05, 1e-12);
  EXPECT_EQ(P(2).SmoothX1, 0.0);
  Send(kInputWheel, 161, 125, 0, 120);
  EXPECT_NEAR(P(2).SmoothX1, 0.05, 1e-12);
  EXPECT_NEAR(P(1).SmoothX1, 0.05, 1e-12);

  // Nothing under the mouse, or drawing mode: not the graph's wheel.
  EXPECT_EQ(Offer(kInputWheel, 150, 30), 0);
  envelope().DrawingMode = 1;
  EXPECT_EQ(Offer(kInputWheel, 101, 85), 0);
}

TEST_F(EnvelopeInputTest, DeleteRemovesTheMovableSelectionAndCtrlASelectsAll) {
  Heard heard(graph);
  EXPECT_EQ(Offer(kInputKeyUp, 0, 0, 0, kKeyDelete), 0);
  EXPECT_EQ(Offer(kInputKeyUp, 0, 0, 0, kKeyA), 0);
  EXPECT_EQ(Offer(kInputKeyDown, 0, 0, kCtrl, kKeyA), 0);
  EXPECT_TRUE(SelectedIndices().empty());
  EXPECT_EQ(Offer(kInputKeyUp, 0, 0, kCtrl, kKeyA), 1);
  EXPECT_EQ(SelectedIndices(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  // Ctrl+A answers 1 also when everything is selected already.
  EXPECT_EQ(Offer(kInputKeyUp, 0, 0, kCtrl, kKeyA), 1);
  Deliver();
  EXPECT_EQ(heard.first, 0);

  // Locked points go; fixed ones stay.
  P(2).Flags |= Point::kLocked;
  P(3).Flags |= Point::kFixedY;
  EXPECT_EQ(Offer(kInputKeyUp, 0, 0, 0, kKeyDelete), 1);
  EXPECT_EQ(Xs(), (std::vector<double>{0, 180, 240}));
  Deliver();
  EXPECT_EQ(heard.first, 1);
  EXPECT_EQ(heard.second, 1);
}

// --- notification ------------------------------------------------------------------------------

TEST_F(EnvelopeInputTest, WithoutLiveNotificationAGesturePostsOnePairWhenItEnds) {
  graph.SetFlags(Graph::kLiveNotification, false);
  Heard heard(graph);
  Send(kInputLeftDown, 101, 85);
  Send(kInputMove, 111, 80, 1);
  Send(kInputMove, 121, 75, 1);
  Deliver();
  EXPECT_EQ(heard.first, 0);
  EXPECT_TRUE(graph.HasFlags(Graph::kChangePending));
  Send(kInputLeftUp, 121, 75);
  Deliver();
  EXPECT_EQ(heard.first, 1);
  EXPECT_EQ(heard.second, 1);

  // The middle button's stroke posts on its release; so does a Shift or
  // Ctrl right release while a change is pending.
  Send(kInputMiddleDown, 200, 40);
  Send(kInputMove, 210, 40, 2);
  Deliver();
  EXPECT_EQ(heard.first, 1);
  Send(kInputMiddleUp, 210, 40);
  Deliver();
  EXPECT_EQ(heard.first, 2);
  EXPECT_EQ(Offer(kInputRightUp, 150, 30, kShift), 1);
  EXPECT_EQ(Offer(kInputRightUp, 150, 30, kCtrl), 1);
  Deliver();
  EXPECT_EQ(heard.first, 4);
  EXPECT_EQ(heard.second, 4);

  // A Ctrl stroke with the left button, which starts no gesture, posts
  // on the left release too.
  Send(kInputLeftDown, 60, 150, kCtrl);
  Send(kInputMove, 70, 150, kCtrl | 1);
  Deliver();
  EXPECT_EQ(heard.first, 4);
  EXPECT_EQ(Offer(kInputLeftUp, 70, 150), 1);
  Deliver();
  EXPECT_EQ(heard.first, 5);

  // A new left press clears the pending change: a plain click and the
  // releases after it post nothing.
  Send(kInputLeftDown, 150, 30);
  Send(kInputLeftUp, 150, 30);
  EXPECT_EQ(Offer(kInputRightUp, 150, 30, kShift), 0);
  EXPECT_EQ(Offer(kInputMiddleUp, 150, 30), 0);
  Deliver();
  EXPECT_EQ(heard.first, 5);
}

TEST_F(EnvelopeInputTest, WithLiveNotificationEveryMovePosts) {
  Heard heard(graph);
  Send(kInputLeftDown, 101, 85);
  Deliver();
  const int32_t atPress = heard.first;
  for (int32_t i = 1; i <= 3; ++i) {
    Send(kInputMove, 101 + i, 85, 1);
    Deliver();
    EXPECT_EQ(heard.first, atPress + i);
  }
  Send(kInputLeftUp, 104, 85);
  Deliver();
  EXPECT_EQ(heard.first, atPress + 3);
  EXPECT_EQ(heard.second, heard.first);
}

// --- locks -------------------------------------------------------------------------------------

// The graph's lock, noting each time it is taken whether another thread
// could take the root window's lock shared at that moment: not while this
// thread holds it exclusively.
class WindowProbeLock final : public MSynchronizer {
 public:
  explicit WindowProbeLock(MSynchronizationObject* window_) : window(window_) {}
  int32_t Lock(int32_t) override {
    bool free = false;
    std::thread other([&] {
      free = window->Acquire(MERWLock::kShared, 0) == 0;
      if (free) window->ReleaseAndYield(MERWLock::kShared);
    });
    other.join();
    (free ? freeTakes : blockedTakes) += 1;
    return 0;
  }
  void Unlock() override {}
  MSynchronizationObject* window;
  int32_t freeTakes = 0;
  int32_t blockedTakes = 0;
};

TEST_F(EnvelopeInputTest, TheWindowLockComesFirstWhereTheGestureTakesIt) {
  const struct {
    const char* name;
    std::function<void()> events;
    bool underWindowLock;
  } cases[] = {
      {"left press", [this] { Send(kInputLeftDown, 101, 85); }, true},
      {"move", [this] { Send(kInputMove, 111, 85, 1); }, true},
      {"left release of a band",
       [this] {
         graph.SetFlags(Graph::kGesture, true);
         graph.dragMode = Graph::DragBand;
         Send(kInputLeftUp, 150, 30);
       },
       true},
      {"double click", [this] { Send(kInputLeftDoubleClick, 161, 125); }, true},
      {"Ctrl right press", [this] { Send(kInputRightDown, 200, 30, kCtrl); }, true},
      {"middle press", [this] { Send(kInputMiddleDown, 200, 30); }, false},
      {"wheel", [this] { Send(kInputWheel, 41, 125, 0, 120); }, false},
      {"Delete",
       [this] {
         P(1).Flags |= Point::kSelected;
         Offer(kInputKeyUp, 0, 0, 0, kKeyDelete);
       },
       false},
  };
  WindowProbeLock probe(window->windowLock);
  graph.SetLock(&probe);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    probe.freeTakes = probe.blockedTakes = 0;
    c.events();
    EXPECT_GT(probe.freeTakes + probe.blockedTakes, 0);
    EXPECT_EQ(c.underWindowLock ? probe.freeTakes : probe.blockedTakes, 0);
  }
  Send(kInputMiddleUp, 200, 30);
  Send(kInputRightUp, 200, 30, kCtrl);
  graph.SetLock(nullptr);
}

// --- the menu ----------------------------------------------------------------------------------

class EnvelopeInputMenuTest : public EnvelopeInputTest {
 protected:
  struct Opened {
    bool opened = false;
    std::vector<MEnvelope::Point*> points;
    bool insert = false;
  };
  // A right click at (x, y), the menu's contents read and the menu closed.
  Opened RightClick(int32_t x, int32_t y) {
    Opened seen;
    During<MEnvelopeGraphMenu>([&](MEnvelopeGraphMenu& menu) {
      seen.opened = true;
      for (MEnvelope::Point* p : *menu.pointList) seen.points.push_back(p);
      for (MControlBase* child : menu.children)
        if (child != nullptr && Text(child->GetID()) == "Insert") seen.insert = true;
    });
    Send(kInputRightDown, x, y);
    Send(kInputRightUp, x, y);
    Deliver();
    return seen;
  }
  std::vector<MEnvelope::Point*> Points(const std::vector<int32_t>& indices) {
    std::vector<MEnvelope::Point*> points;
    for (int32_t i : indices) points.push_back(&P(i));
    return points;
  }
};

TEST_F(EnvelopeInputMenuTest, TheRightReleaseOpensTheMenuForWhatIsUnderTheMouse) {
  const struct {
    const char* name;
    int32_t x, y;
    std::vector<int32_t> selected;
    std::vector<int32_t> listed;
    bool insert;
  } cases[] = {
      {"a point", 101, 85, {}, {1}, false},
      {"a selected point alone", 101, 85, {1}, {1}, false},
      {"a point of a selection", 101, 85, {1, 3}, {1, 3}, false},
      {"an unselected point beside a selection", 161, 125, {1, 3}, {2}, false},
      {"a curvature handle", 0, 0, {}, {1}, true},
      {"a smoothing controller", 210, 65, {}, {3}, true},
      {"a line", 116, 95, {}, {1, 2}, true},
      {"nothing, no selection", 150, 30, {}, {0, 1, 2, 3, 4}, true},
      {"nothing, a selection", 150, 30, {0, 2}, {0, 2}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FivePoints();
    P(3).SmoothX1 = P(3).SmoothX2 = 0.5;
    Redraw();
    for (int32_t i : c.selected) P(i).Flags |= Point::kSelected;
    MVector2DT<int32_t> at{c.x, c.y};
    if (c.x == 0) at = HandleOf(1);
    const Opened seen = RightClick(at.x, at.y);
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(seen.points, Points(c.listed));
    EXPECT_EQ(seen.insert, c.insert);
  }
  // In drawing mode the point under the mouse does not count.
  FivePoints();
  envelope().DrawingMode = 1;
  P(4).Flags |= Point::kSelected;
  const Opened drawing = RightClick(101, 85);
  EXPECT_EQ(drawing.points, Points({4}));
  EXPECT_TRUE(drawing.insert);
}

TEST_F(EnvelopeInputMenuTest, InsertPointOfTheMenuAddsAPointAtTheRightClick) {
  During<MEnvelopeGraphMenu>([](MEnvelopeGraphMenu& menu) {
    for (MControlBase* child : menu.children)
      if (child != nullptr && Text(child->GetID()) == "Insert") dynamic_cast<MButton*>(child)->Click(0, 0);
  });
  Send(kInputRightDown, 131, 30);
  Send(kInputRightUp, 131, 30);
  Deliver();
  ASSERT_EQ(envelope().GetPointCount(), 6);
  EXPECT_EQ(P(2).x, 90.0);
  EXPECT_EQ(P(2).y, 135.0);
}

// --- cursor and help ---------------------------------------------------------------------------

TEST_F(EnvelopeInputTest, TheCursorNamesWhatAPressWouldGrab) {
  P(3).SmoothX1 = P(3).SmoothX2 = 0.5;
  P(2).Flags |= Point::kLocked;
  Redraw();
  const MVector2DT<int32_t> handle = HandleOf(0);
  const struct {
    const char* name;
    int32_t x, y;
    uint32_t modifiers;
    int32_t cursor;
  } cases[] = {
      {"free point", 101, 85, 0, 9},
      {"X-fixed end", 41, 125, 0, 9},
      {"Locked point: nothing there", 161, 125, 0, 0},
      {"curvature handle", handle.x, handle.y, 0, 4},
      {"smoothing controller", 210, 65, 0, 12},
      {"line", 116, 95, 0, 0},  // its right end is Locked
      {"line", 86, 96, 0, 11},
      {"nothing", 150, 30, 0, 0},
      {"nothing, Ctrl", 150, 30, kCtrl, 6},
      {"free point, Ctrl", 101, 85, kCtrl, 9},
      {"free point, Alt", 101, 85, kAlt, -1},
      {"nothing, Alt and Ctrl", 150, 30, kAlt | kCtrl, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(Cursor(c.x, c.y, c.modifiers), c.cursor) << c.name;

  envelope().DrawingMode = 1;
  EXPECT_EQ(Cursor(101, 85), 6);
  EXPECT_EQ(Cursor(101, 85, kAlt), -1);
  envelope().DrawingMode = 0;

  // During a gesture: its own cursor wherever the mouse is, Alt or not.
  const struct {
    int32_t x, y;
    int32_t cursor;
  } gestures[] = {{101, 85, 9}, {handle.x, handle.y, 4}, {210, 65, 12}, {86, 96, 11}, {150, 30, 0}};
  for (const auto& g : gestures) {
    Send(kInputLeftDown, g.x, g.y);
    EXPECT_EQ(Cursor(280, 170, kAlt), g.cursor) << g.x << ", " << g.y;
    Send(kInputLeftUp, g.x, g.y);
  }
  // The editor asks its graphs first.
  MCursor* custom = nullptr;
  EXPECT_EQ(int32_t(editor->GetCursor(101, 85, custom)), 9);
}

TEST_F(EnvelopeInputTest, HelpListsSixControlItemsBelowTheCollector) {
  MXMLItem help(nullptr, MString("help"));
  graph.GetHelp(help);
  const char* const starts[] = {
      "<control>Left mouse button</control> can be used to select points.",
      "<control>Left mouse button double click</control> can be used to create a new point.",
      "<control>Right mouse button</control> shows a context menu",
      "<control>Middle mouse button</control> drag creates a new point",
      "<control>Mouse wheel</control> over a point modifies its smoothing controller.",
      "<control>Ctrl+A</control> selects all points. <control>Delete</control> deletes all selected points.",
  };
  ASSERT_EQ(help.GetSubItemCount(), 6);
  for (int32_t i = 0; i < 6; ++i) {
    const MXMLItem& item = *help.GetSubItemAt(i);
    EXPECT_EQ(Text(item.name), "controlitem");
    EXPECT_EQ(Text(item.value).rfind(starts[i], 0), 0u) << Text(item.value);
    EXPECT_EQ(item.GetSubItemCount(), 0);
  }
  const std::string first = Text(help.GetSubItemAt(0)->value);
  const std::string end = "Hold <control>Ctrl</control> to create a new point and remove any points above or below.";
  EXPECT_EQ(first.substr(first.size() - std::min(first.size(), end.size())), end);
}

}  // namespace
}  // namespace vellisant::test
