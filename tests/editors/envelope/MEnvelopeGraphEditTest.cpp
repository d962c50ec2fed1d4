// The envelope graph's hit tests, the editor's grid snapping and the edit
// steps (delete, erase, insert, freehand), checked in pixels around drawn
// objects and, for strokes, by the points they leave.

#include "support/MStringPrinting.h"
// after the printer
#include "EnvelopeGraphFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace vellisant::test;

namespace {

using Point = MEnvelope::Point;

// Counts the deliveries of the two change events.
class ChangeCounter : public MEventTarget {
 public:
  // Changes are posted rather than delivered at once, so both counts stay at 0 until Deliver has
  // run. The tests create a counter after setting the points, which keeps that setup out of the
  // counts.
  explicit ChangeCounter(MEnvelopeGraph& graph) {
    graph.OnChange.AddHandler(this, &ChangeCounter::OnFirst);
    graph.OnChangeSecondary.AddHandler(this, &ChangeCounter::OnSecond);
  }
  void OnFirst(MOnNotifyParams&) { ++first; }
  void OnSecond(MOnNotifyParams&) { ++second; }
  int32_t first = 0;
  int32_t second = 0;
};

class EnvelopeGraphEditTest : public EnvelopeGraphFixture {
 protected:
  // Fixed ends and a point at y 40 (row 125) in every column from 95 to
  // 148, each with the flags `flagsAt` gives its column.
  void PointsInColumns(const std::function<uint64_t(int32_t)>& flagsAt = nullptr) {
    std::vector<Point> points{EnvelopePoint(0, 40, Point::kFixed)};
    // One unit of x is one pixel here, so columns 95 to 148 become x 54 to 107 with exactly one
    // point each. A stroke's reach can then be read off column by column.
    for (int32_t column = 95; column <= 148; ++column)
      points.push_back(EnvelopePoint(column - 41, 40, flagsAt ? flagsAt(column) : 0));
    points.push_back(EnvelopePoint(240, 40, Point::kFixed));
    SetPoints(points);
  }
  // The columns of the points between the ends.
  std::set<int32_t> InnerColumns() {
    std::set<int32_t> columns;
    // The first and last points are skipped by index, so this relies on the envelope still having
    // both ends. Two points in one column count once, because the result is a set.
    for (int32_t i = 1; i + 1 < envelope().GetPointCount(); ++i) columns.insert(Column(envelope().GetPoint(i)->x));
    return columns;
  }
  static std::set<int32_t> Columns(int32_t from, int32_t to, std::set<int32_t> plus = {}) {
    for (int32_t c = from; c <= to; ++c) plus.insert(c);
    return plus;
  }
  // Runs the queue that holds the posted change events. A count read before this says nothing
  // about whether a change was announced.
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }
};

// --- hit tests ----------------------------------------------------------------------------

TEST_F(EnvelopeGraphEditTest, APointIsHitUpTo5PixelsFromWhereItIsDrawn) {
  // (100.5, 40.4) lies at pixel (141.5, 124.6), drawn at (142, 125).
  SetPoints({EnvelopePoint(0, 40, Point::kFixed), EnvelopePoint(100.5, 40.4), EnvelopePoint(240, 40, Point::kFixed)});
  std::vector<EnvelopeDrawRecorder::Call> discs;
  for (const auto& disc : Paint().Of("disc"))
    if (disc.radius == 2) discs.push_back(disc);  // points, not handles
  ASSERT_EQ(discs.size(), 3u);
  // The probes start from the disc as drawn, so the hit test has to round the point's position the
  // same way the drawing does.
  const MVector2DT<int32_t> at{int32_t(discs[1].point.x), int32_t(discs[1].point.y)};
  EXPECT_EQ(at, (MVector2DT<int32_t>{142, 125}));
  // The reach is a square: (5, 5) hits although it is 7 pixels away, while (6, 0) misses.
  for (const auto& [dx, dy, hit] : {std::tuple{0, 0, true}, std::tuple{5, 5, true}, std::tuple{-5, -5, true},
                                    std::tuple{5, -5, true}, std::tuple{6, 0, false}, std::tuple{0, 6, false},
                                    std::tuple{-6, 0, false}, std::tuple{0, -6, false}, std::tuple{6, 6, false}}) {
    EXPECT_EQ(graph.HitTestPoint(*editor, at.x + dx, at.y + dy), hit ? 1 : -1) << dx << ", " << dy;
  }

  // Of two points in reach, the first in the list.
  SetPoints({EnvelopePoint(0, 40, Point::kFixed), EnvelopePoint(100, 40), EnvelopePoint(103, 40),
             EnvelopePoint(240, 40, Point::kFixed)});
  // The points are at columns 141 and 144. Column 143 is nearer to the second, yet the first in
  // the list wins. Column 147 is 6 pixels from the first and so out of its reach, which leaves the
  // second.
  EXPECT_EQ(graph.HitTestPoint(*editor, 143, 125), 1);
  EXPECT_EQ(graph.HitTestPoint(*editor, 147, 125), 2);
}

TEST_F(EnvelopeGraphEditTest, TheLineIsHitWithin2RowsOfTheDrawnCurveBetweenTheEnds) {
  SetPoints({EnvelopePoint(0, 40, Point::kFixed), EnvelopePoint(60, 40), EnvelopePoint(180, 40),
             EnvelopePoint(240, 40, Point::kFixed)});
  Paint();  // the curve as drawn, row 125
  struct Case {
    int32_t mx, my, index;
  };
  // The points are at columns 41, 101, 221 and 281. A segment includes its left end and not its
  // right one, so column 101 belongs to segment 1, and column 281 to none because the last point
  // starts no segment. Rows 123 to 127 hit; 122 and 128 miss.
  const Case cases[] = {
      {121, 125, 1},  {121, 127, 1},  {121, 123, 1}, {121, 128, -1},
      {121, 122, -1}, {100, 125, 0},  {101, 125, 1},  // at a point: the segment it starts
      {41, 125, 0},   {40, 125, -1},                  // left of the first point
      {280, 125, 2},  {281, 125, -1},                 // at the last point
  };
  for (const Case& c : cases) EXPECT_EQ(graph.HitTestLine(*editor, c.mx, c.my), c.index) << c.mx << ", " << c.my;
}

TEST_F(EnvelopeGraphEditTest, EveryHitTestAndEditStepTakesTheLockForItsWork) {
  EnvelopeCountingLock lock;
  graph.SetLock(&lock);
  SetPoints({EnvelopePoint(0, 40, Point::kFixed), EnvelopePoint(60, 40), EnvelopePoint(240, 40, Point::kFixed)});
  bool left = false;
  // The steps run in this order on one envelope. The hit tests come first, while the point at
  // column 101 is still there; DeletePointAt then removes it, and the later steps work elsewhere.
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"HitTestPoint", [&] { graph.HitTestPoint(*editor, 101, 125); }},
      {"HitTestCurvatureHandle", [&] { graph.HitTestCurvatureHandle(*editor, 101, 125); }},
      {"HitTestLine", [&] { graph.HitTestLine(*editor, 101, 125); }},
      {"HitTestSmoothingController", [&] { graph.HitTestSmoothingController(*editor, 101, 125, left); }},
      {"DeletePointAt", [&] { graph.DeletePointAt(*editor, 101, 125); }},
      {"ErasePointsInRange", [&] { graph.ErasePointsInRange(*editor, 150, 125, 150); }},
      {"InsertPointAt", [&] { graph.InsertPointAt(*editor, 150, 125, 0); }},
      {"DrawFreehandAt", [&] { graph.DrawFreehandAt(*editor, 200, 125, 200); }},
  };
  for (const auto& [name, step] : steps) {
    lock.locks = 0;
    step();
    // A step may take the lock more than once, so only the lower bound is checked. The depth of 0
    // afterwards shows that each lock was released.
    EXPECT_GE(lock.locks, 1) << name;
    EXPECT_EQ(lock.held, 0) << name;
  }
  // The graph outlives the local lock, so it must not keep its address.
  graph.SetLock(nullptr);
}

// --- grid snapping ------------------------------------------------------------------------

TEST_F(EnvelopeGraphEditTest, SnappingTakesTheNearerGridValueWithTheRangeEndsAdded) {
  struct Case {
    double value, snapped;
  };
  // Grid values are fractions of the range. A tie goes to the upper line: 0.625 lies half way
  // between 0.5 and 0.75 and becomes 0.75. With the ends added, 0.9 goes to 1.0 instead of 0.75,
  // and values outside the range land on the nearer end.
  const Case cases[] = {{0.6, 0.5},    {0.625, 0.75}, {0.9, 1.0},  {0.1, 0.0},
                        {0.125, 0.25}, {0.5, 0.5},    {-0.3, 0.0}, {1.4, 1.0}};
  for (const bool vertical : {false, true}) {
    MList<double>& values = vertical ? editor->yGridValues : editor->xGridValues;
    values.Clear();
    // A paint adds its lines unsorted: majors first, then minors.
    for (double v : {0.5, 0.25, 0.75}) values.Add(v);
    // Zero marks the lists as not prepared, so the next snap adds the range ends to the new
    // values. The snaps after it find the lists ready.
    editor->gridValuesPrepared = 0;
    for (const Case& c : cases) {
      const double snapped = vertical ? editor->SnapYToGrid(c.value) : editor->SnapXToGrid(c.value);
      EXPECT_EQ(snapped, c.snapped) << (vertical ? "Y " : "X ") << c.value;
    }
    // The ends went in once.
    EXPECT_EQ(values.GetCount(), 5) << vertical;
  }
  // Without grid lines a value stays as it is.
  editor->xGridValues.Clear();
  editor->gridValuesPrepared = 0;
  EXPECT_EQ(editor->SnapXToGrid(0.37), 0.37);
  // An empty list gets no ends either; otherwise 0.37 would have snapped to 0.
  EXPECT_EQ(editor->xGridValues.GetCount(), 0);
}

TEST_F(EnvelopeGraphEditTest, APaintClearsThePreparedGridLists) {
  editor->xGridValues.Add(0.5);
  editor->yGridValues.Add(0.5);
  // The lines are now 0, 0.5 and 1, and the snap leaves its mark in gridValuesPrepared, which the
  // paint below has to take back.
  EXPECT_EQ(editor->SnapXToGrid(0.4), 0.5);
  EXPECT_EQ(editor->SnapYToGrid(0.4), 0.5);
  EXPECT_NE(editor->gridValuesPrepared, 0);
  EnvelopeDrawRecorder drawer;
  editor->DrawContent(drawer);
  EXPECT_EQ(editor->gridValuesPrepared, 0);
}

// --- deleting and erasing ------------------------------------------------------------------

TEST_F(EnvelopeGraphEditTest, DeletePointAtDeletesOnlyAFreePointAboveMinPointCount) {
  struct Case {
    const char* name;
    int32_t mx, my;
    int32_t minPoints;
    bool deleted;
    int32_t index;  // the current index afterwards
  };
  // A refused point still becomes the current one, so the Locked, X-fixed and end points give
  // their own index, and a miss gives -1. At MinPointCount the call returns before any hit test,
  // which leaves the index as it was.
  const Case cases[] = {
      {"a free point", 101, 125, 0, true, 1},      {"5 pixels off a free point", 106, 130, 0, true, 1},
      {"a Locked point", 161, 85, 0, false, 2},    {"an X-fixed point", 221, 125, 0, false, 3},
      {"an end point", 41, 125, 0, false, 0},      {"nothing there", 131, 125, 0, false, -1},
      {"at MinPointCount", 101, 125, 5, false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPoints({EnvelopePoint(0, 40, Point::kFixed), EnvelopePoint(60, 40), EnvelopePoint(120, 80, Point::kLocked),
               EnvelopePoint(180, 40, Point::kFixedX), EnvelopePoint(240, 40, Point::kFixed)});
    graph.MinPointCount = c.minPoints;
    // With five points no hit can give 7, so a 7 afterwards means the index was not touched.
    graph.currentIndex = 7;
    ChangeCounter changes(graph);
    EXPECT_EQ(graph.DeletePointAt(*editor, c.mx, c.my), c.deleted);
    EXPECT_EQ(envelope().GetPointCount(), c.deleted ? 4 : 5);
    EXPECT_EQ(graph.currentIndex, c.index);
    Deliver();
    EXPECT_EQ(changes.first, c.deleted ? 1 : 0);
    EXPECT_EQ(changes.second, c.deleted ? 1 : 0);
    if (c.deleted) {
      // The list has closed up: index 1 now holds the former third point.
      EXPECT_EQ(envelope().GetPoint(1)->x, 120.0);
    }
  }
}

TEST_F(EnvelopeGraphEditTest, ErasingRemovesTheFreePointsOfTheSweptColumns) {
  struct Case {
    const char* name;
    int32_t prev, mx;
    int32_t first, last;
  };
  // A moving stroke leaves out the column it came from and reaches 3 columns past the mouse: from
  // 100 to 140 it covers 101 to 143, and back from 140 to 100 it covers 97 to 139. Without
  // movement it covers the mouse column and 3 to the right.
  const Case cases[] = {
      {"rightward", 100, 140, 101, 143},
      {"leftward", 140, 100, 97, 139},
      {"without movement", 120, 120, 120, 123},
  };
  // A Locked and a Y-fixed point in the strokes stay.
  const auto flags = [](int32_t column) -> uint64_t {
    return column == 110 ? Point::kLocked : column == 121 ? Point::kFixedY : 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointsInColumns(flags);
    graph.ErasePointsInRange(*editor, c.mx, 125, c.prev);
    std::set<int32_t> expected;
    // Points outside the range stay, and so do those with flags inside it. That the two flagged
    // columns, 110 and 121, are kept is thus part of the expected set.
    for (int32_t column = 95; column <= 148; ++column)
      if (column < c.first || column > c.last || flags(column) != 0) expected.insert(column);
    EXPECT_EQ(InnerColumns(), expected);
  }

  // Deferred notification marks the change instead of posting it.
  PointsInColumns();
  graph.SetFlags(MEnvelopeGraph::kLiveNotification, false);
  ChangeCounter changes(graph);
  // Columns 100 to 103 hold free points, so this does change the envelope. The missing event comes
  // from the flag and not from an erase that found nothing.
  graph.ErasePointsInRange(*editor, 100, 125, 100);
  Deliver();
  EXPECT_EQ(changes.first, 0);
  EXPECT_TRUE(graph.HasFlags(MEnvelopeGraph::kChangePending));
}

// --- inserting ----------------------------------------------------------------------------

TEST_F(EnvelopeGraphEditTest, AnInsertedPointTakesItsTypeFromTheLeftAndIsTheCurrentPoint) {
  // Both template points carry values that must not be passed on: curvature, smoothing, and the
  // fixed, selected and Locked flags. The type, the smoothing type and the two flags for the sides
  // are what a new point takes over.
  Point first = EnvelopePoint(0, 40, Point::kFixed | Point::kLockSides, MEnvelope::kSines);
  first.SmoothingType = 1;
  first.c = 0.7;
  Point middle = EnvelopePoint(120, 80, Point::kSelected | Point::kLocked | Point::kProportional, MEnvelope::kStairs);
  middle.SmoothingType = 1;
  middle.SmoothX1 = 0.4;
  struct Case {
    const char* name;
    int32_t points;  // 3, 2 without the start point, or 0
    bool snapY;
    int32_t mx, my;
    int32_t index;
    double x, y;
    int32_t type, smoothingType;
    uint64_t flags;
  };
  // Before the first point there is nothing to the left, so the first point itself is the model.
  // An empty envelope has no model at all, and the new point gets kMode2 with both side flags set.
  const Case cases[] = {
      {"after the first point", 3, false, 101, 125, 1, 60, 40, MEnvelope::kSines, 1, Point::kLockSides},
      {"after the middle point", 3, false, 221, 45, 2, 180, 120, MEnvelope::kStairs, 1, Point::kProportional},
      {"before the first point", 2, false, 101, 125, 0, 60, 40, MEnvelope::kStairs, 1, Point::kProportional},
      {"snapped to the Y grid", 3, true, 101, 95, 1, 60, 80, MEnvelope::kSines, 1, Point::kLockSides},
      {"into an empty envelope", 0, false, 101, 125, 0, 60, 40, MEnvelope::kMode2, 0,
       Point::kLockSides | Point::kProportional},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.points == 3)
      SetPoints({first, middle, EnvelopePoint(240, 40, Point::kFixed)});
    else if (c.points == 2)
      SetPoints({middle, EnvelopePoint(240, 40, Point::kFixed)});
    else
      SetPoints({});
    envelope().SnapToGridY = c.snapY;
    // Rows 125 and 85 around y 70: 0.4375 of the range snaps to 0.5.
    editor->yGridValues.Clear();
    editor->yGridValues.Add(0.5);
    editor->gridValuesPrepared = 0;
    const int32_t before = envelope().GetPointCount();
    graph.InsertPointAt(*editor, c.mx, c.my, 0);
    // The count and the index are asserted because the next line dereferences the point at that
    // index.
    ASSERT_EQ(envelope().GetPointCount(), before + 1);
    ASSERT_EQ(graph.currentIndex, c.index);
    const Point& p = *envelope().GetPoint(c.index);
    EXPECT_NEAR(p.x, c.x, 1e-12);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.Type, c.type);
    EXPECT_EQ(p.SmoothingType, c.smoothingType);
    EXPECT_EQ(p.Flags, c.flags);
    EXPECT_EQ(p.cx, 0.0);
    EXPECT_EQ(p.c, 0.0);
    EXPECT_EQ(p.SmoothX1, 0.0);
    EXPECT_EQ(p.SmoothX2, 0.0);
  }
}

TEST_F(EnvelopeGraphEditTest, InsertingStopsAtMaxPointCountAndLosesAPointThatValidationRemoves) {
  const std::vector<Point> points{EnvelopePoint(0, 40, Point::kFixed), EnvelopePoint(120, 80),
                                  EnvelopePoint(240, 40, Point::kFixed)};
  SetPoints(points);
  graph.MaxPointCount = 3;
  graph.SetFlags(MEnvelopeGraph::kGesture, true);
  graph.currentIndex = 1;
  ChangeCounter changes(graph);
  // The envelope already has its 3 points. The refused insert ends the gesture but keeps the
  // current index, and it announces no change.
  graph.InsertPointAt(*editor, 101, 125, 0);
  EXPECT_EQ(envelope().GetPointCount(), 3);
  EXPECT_FALSE(graph.HasFlags(MEnvelopeGraph::kGesture));
  EXPECT_EQ(graph.currentIndex, 1);
  Deliver();
  EXPECT_EQ(changes.first, 0);

  // Outside the range the point lands on a fixed end and is dropped.
  graph.MaxPointCount = 100;
  // Column 300 is x 259 and column 31 is x -10, one beyond each end. The index is set to 1 again
  // in each round so that the -1 is known to come from this insert.
  for (const int32_t mx : {300, 31}) {
    graph.currentIndex = 1;
    graph.InsertPointAt(*editor, mx, 125, 0);
    EXPECT_EQ(envelope().GetPointCount(), 3) << mx;
    EXPECT_EQ(graph.currentIndex, -1) << mx;
  }
  Deliver();
  // Each of the two dropped inserts still announces a change, although the count is back at 3. The
  // insert refused at the maximum did not.
  EXPECT_EQ(changes.first, 2);
  EXPECT_EQ(changes.second, 2);
}

TEST_F(EnvelopeGraphEditTest, DrawingThinsOutAFreeNeighbourOnTheLineToTheMouse) {
  // The neighbour B lies between A and the mouse, all near row 125; B goes
  // when it is less than half a pixel off the line A-mouse.
  struct Case {
    const char* name;
    int32_t direction;
    double by;
    uint64_t flags;
    bool thinned;
  };
  // A and the mouse are both at y 40, so the line between them is flat and B's distance is simply
  // its height difference: 40.4 is 0.4 pixels off and goes, 40.6 is 0.6 off and stays. Direction
  // -1 looks at the neighbour left of the mouse, 1 at the one right of it, and 0 at neither.
  const Case cases[] = {
      {"leftward, on the line", -1, 40, 0, true},
      {"leftward, 0.4 pixels off", -1, 40.4, 0, true},
      {"leftward, 0.6 pixels off", -1, 40.6, 0, false},
      {"leftward, a Locked neighbour stays", -1, 40, Point::kLocked, false},
      {"leftward, an X-fixed neighbour stays", -1, 40, Point::kFixedX, false},
      {"rightward, on the line", 1, 40, 0, true},
      {"rightward, 0.6 pixels off", 1, 40.6, 0, false},
      {"no direction", 0, 40, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t mx, expectedIndex;
    if (c.direction <= 0) {
      // A at 60, B at 100, the mouse at x 140.
      SetPoints({EnvelopePoint(0, 40, Point::kFixed), EnvelopePoint(60, 40), EnvelopePoint(100, c.by, c.flags),
                 EnvelopePoint(240, 40, Point::kFixed)});
      mx = 181;
      // Removing B to the left of the new point moves that point down one place, and the current
      // index has to follow.
      expectedIndex = c.thinned ? 2 : 3;
    } else {
      // The mouse at x 20, B at 60, A at 100.
      SetPoints({EnvelopePoint(0, 40, Point::kFixed), EnvelopePoint(60, c.by, c.flags), EnvelopePoint(100, 40),
                 EnvelopePoint(240, 40, Point::kFixed)});
      mx = 61;
      // Here B lies after the new point, so its removal does not shift the index.
      expectedIndex = 1;
    }
    graph.InsertPointAt(*editor, mx, 125, c.direction);
    EXPECT_EQ(envelope().GetPointCount(), c.thinned ? 4 : 5);
    ASSERT_EQ(graph.currentIndex, expectedIndex);
    EXPECT_EQ(envelope().GetPoint(graph.currentIndex)->x, double(mx - 41));
  }
}

// --- freehand drawing ----------------------------------------------------------------------

TEST_F(EnvelopeGraphEditTest, AFreehandStrokeReplacesTheFreePointsOfItsColumnsByOne) {
  // The mouse at row 45 (y 120), far off the points' row 125, so that no
  // neighbour is thinned out.
  struct Case {
    const char* name;
    int32_t prev, mx;
    int32_t first, last;
  };
  // A moving stroke covers the same columns as an erase. Standing still it reaches 3 columns to
  // both sides, 117 to 123, where an erase covers just 120 to 123.
  const Case cases[] = {
      {"rightward", 100, 140, 101, 143},
      {"leftward", 140, 100, 97, 139},
      {"without movement", 120, 120, 117, 123},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointsInColumns();
    graph.DrawFreehandAt(*editor, c.mx, 45, c.prev);
    // The mouse column lies inside the cleared range, so it loses its old point too and is in the
    // set on account of the new one.
    std::set<int32_t> expected{c.mx};
    for (int32_t column = 95; column <= 148; ++column)
      if (column < c.first || column > c.last) expected.insert(column);
    EXPECT_EQ(InnerColumns(), expected);
    // The index is used to fetch the point next, so the loop must not go on with -1.
    ASSERT_GE(graph.currentIndex, 0);
    const Point& added = *envelope().GetPoint(graph.currentIndex);
    EXPECT_EQ(Column(added.x), c.mx);
    EXPECT_EQ(added.y, 120.0);
  }
}

TEST_F(EnvelopeGraphEditTest, AStrokeOverAPointThatIsNotFreeSetsItsHeightInsteadOfInserting) {
  struct Case {
    const char* name;
    uint64_t flags;
    double y;  // afterwards
  };
  // Locked protects the point from being removed here, not from a new height. Y fixed keeps its
  // height, and it still stops the insert, because a point that is not free remains in the
  // stroke's columns.
  const Case cases[] = {
      {"X fixed", Point::kFixedX, 120},
      {"Locked", Point::kLocked, 120},
      {"Y fixed", Point::kFixedY, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPoints({EnvelopePoint(0, 40, Point::kFixed), EnvelopePoint(77, 40), EnvelopePoint(79, 40, c.flags),
               EnvelopePoint(240, 40, Point::kFixed)});
    ChangeCounter changes(graph);
    // Without movement the stroke covers columns 117 to 123. The free point at x 77 is column 118
    // and the flagged one at x 79 is column 120, so both are in reach.
    graph.DrawFreehandAt(*editor, 120, 45, 120);
    // The free point at column 118 goes, the other one stays: nothing new.
    ASSERT_EQ(envelope().GetPointCount(), 3);
    EXPECT_EQ(envelope().GetPoint(1)->x, 79.0);
    EXPECT_EQ(envelope().GetPoint(1)->y, c.y);
    Deliver();
    // Removing one point and raising another in the same step is announced once.
    EXPECT_EQ(changes.first, 1);
  }

  // Two X-fixed points the stroke brings to one place become one.
  SetPoints({EnvelopePoint(0, 40, Point::kFixed), EnvelopePoint(79, 40, Point::kFixedX),
             EnvelopePoint(79, 60, Point::kFixedX), EnvelopePoint(240, 40, Point::kFixed)});
  // Both points start at x 79 with y 40 and 60. The stroke raises both to 120, which makes them
  // equal, and one of them is dropped: 4 points become 3.
  graph.DrawFreehandAt(*editor, 120, 45, 120);
  ASSERT_EQ(envelope().GetPointCount(), 3);
  EXPECT_EQ(envelope().GetPoint(1)->y, 120.0);
}

TEST_F(EnvelopeGraphEditTest, WithSnapToGridXAStrokeMovesHeightsAndInsertsOnlyIntoEmptyColumns) {
  // Grid lines at x 60, 120 and 180: columns 101, 161 and 221.
  for (double v : {0.5, 0.25, 0.75}) editor->xGridValues.Add(v);
  envelope().SnapToGridX = 1;
  const std::vector<Point> points{EnvelopePoint(0, 40, Point::kFixed),
                                  EnvelopePoint(109, 40),
                                  EnvelopePoint(120, 40),
                                  EnvelopePoint(121, 40),
                                  EnvelopePoint(125, 40),
                                  EnvelopePoint(240, 40, Point::kFixed)};
  SetPoints(points);
  // Columns 131 to 143 reach out to the grid line at 161 on both ends,
  // then one column beyond: 160 to 162.
  graph.DrawFreehandAt(*editor, 140, 45, 130);
  ASSERT_EQ(envelope().GetPointCount(), 6);
  // The points at x 120 and 121 are columns 161 and 162 and get the mouse's height. Columns 150
  // and 166 are outside. Free points are kept and raised here, not replaced as in a stroke without
  // snapping.
  const double heights[] = {40, 40, 120, 120, 40, 40};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(envelope().GetPoint(i)->y, heights[i]) << i;

  // Columns 197 to 203 become 220 to 222, where no point is: one is
  // inserted at the snapped mouse x.
  graph.DrawFreehandAt(*editor, 200, 45, 200);
  ASSERT_EQ(envelope().GetPointCount(), 7);
  // The new point at x 180 goes between x 125 and the fixed end, so it takes index 5 and moves the
  // end to 6.
  ASSERT_EQ(graph.currentIndex, 5);
  EXPECT_EQ(envelope().GetPoint(5)->x, 180.0);
  EXPECT_EQ(envelope().GetPoint(5)->y, 120.0);
}

}  // namespace
