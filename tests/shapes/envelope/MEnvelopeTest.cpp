/*
 * Exercises the envelope's point list without any drawing or storing: validation, curvature and
 * type tables, smoothing ranges, selection, sorting, evaluation and scaling. The helpers build
 * envelopes from literal points and read the x values back, so a whole list can be compared at
 * once. Points are added in the given order and stay unsorted and unclamped until a test calls the
 * operation concerned. Ranges live in the envelope, not in the points, and several tests change
 * them between building and checking.
 */
#include "foundation/ExpectMException.h"
#include "shapes/envelope/MEnvelope.h"
#include "support/MStringPrinting.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using Point = MEnvelope::Point;
using vellisant::test::ToUtf8;

constexpr uint64_t kFree = 0;
constexpr uint64_t kFixedX = Point::kFixedX;
constexpr uint64_t kLocked = Point::kLocked;

// Sets the flags outright, so the point's own default flags never take part and a plain
// MakePoint(x) is free to be moved by validation.
Point MakePoint(double x, double y = 0.5, uint64_t flags = kFree) {
  Point p;
  p.x = x;
  p.y = y;
  p.Flags = flags;
  return p;
}

MEnvelope Envelope(std::initializer_list<Point> points, double minX = 0, double maxX = 1) {
  MEnvelope e;
  e.MinX = minX;
  e.MaxX = maxX;
  for (const Point& p : points) e.AddPoint(p);
  return e;
}

// Keeps list order rather than sorting, so that comparisons also catch points in the wrong place.
std::vector<double> Xs(const MEnvelope& e) {
  std::vector<double> xs;
  for (const Point* p : e.points) xs.push_back(p->x);
  return xs;
}

// --- validation ---------------------------------------------------------------

struct ValidationCase {
  // Printed when the row fails, since the loop shares one expectation among all rows.
  const char* what;
  double minX, maxX;
  std::vector<Point> points;
  std::vector<double> expected;
};

// The rows pin down the order of the steps. Each x is first clamped into the range, then
// neighbours are spaced by 1e-10, then the list is sorted. A free point not right of a fixed or
// locked predecessor is pushed right of it; a free predecessor is pulled left instead. For 0.8,
// 0.5, 0.2 the first point goes to 0.5 - 1e-10 and the second to 0.2 - 1e-10, and sorting then
// gives the expected list. A point that spacing moves out of the range is deleted.
TEST(MEnvelopeValidatePoints, Rules) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ValidationCase table[] = {
      {"empty stays empty", 0, 1, {}, {}},
      {"empty with an inverted range", 1, 0, {}, {}},
      {"ordered points stay", 0, 1, {MakePoint(0, 0, kFixedX), MakePoint(0.4), MakePoint(1, 0, kFixedX)}, {0, 0.4, 1}},
      {"x clamped into the range, fixed points too",
       0,
       1,
       {MakePoint(-0.5, 0, kFixedX), MakePoint(0.5), MakePoint(1.5, 0, kFixedX)},
       {0, 0.5, 1}},
      {"a free point after a fixed one at the same x moves right",
       0,
       1,
       {MakePoint(0.3, 0, kFixedX), MakePoint(0.3)},
       {0.3, 0.3 + 1e-10}},
      {"a free point after a locked one at the same x moves right",
       0,
       1,
       {MakePoint(0.3, 0, kLocked), MakePoint(0.3)},
       {0.3, 0.3 + 1e-10}},
      {"of two free points at one x the first moves left", 0, 1, {MakePoint(0.3), MakePoint(0.3)}, {0.3 - 1e-10, 0.3}},
      {"pushed past MaxX a point is deleted", 0, 1, {MakePoint(1, 0, kFixedX), MakePoint(1)}, {1}},
      {"pulled left of a fixed end point at MaxX", 0, 1, {MakePoint(1), MakePoint(1, 0, kFixedX)}, {1 - 1e-10, 1}},
      {"pulled below MinX a point is deleted", 0, 1, {MakePoint(0), MakePoint(0, 0, kFixedX)}, {0}},
      {"pushed right, then pulled left in one step",
       0,
       1,
       {MakePoint(0.5, 0, kFixedX), MakePoint(0.4), MakePoint(0.5, 0, kFixedX)},
       {0.5 - 1e-10, 0.5, 0.5}},
      {"fixed and locked points are never moved",
       0,
       1,
       {MakePoint(0.6, 0, kFixedX), MakePoint(0.2, 0, kLocked), MakePoint(0.1, 0, kFixedX | kLocked)},
       {0.1, 0.2, 0.6}},
      {"descending points are spaced, then sorted",
       0,
       1,
       {MakePoint(0.8), MakePoint(0.5), MakePoint(0.2)},
       {0.2 - 1e-10, 0.2, 0.5 - 1e-10}},
      {"a stored out-of-order list", 0, 1, {MakePoint(0.5), MakePoint(0.2), MakePoint(0.8)}, {0.2 - 1e-10, 0.2, 0.8}},
      {"an inverted range puts every x at MinX", 1, 0, {MakePoint(0.5, 0, kFixedX)}, {1}},
      {"spacing is absolute, not relative to the range",
       0,
       1e6,
       {MakePoint(5e5, 0, kFixedX), MakePoint(5e5)},
       {5e5, 5e5 + 1e-10}},
      {"a NaN x goes to MinX", 0, 1, {MakePoint(nan, 0, kFixedX), MakePoint(0.5)}, {0, 0.5}},
  };
  for (const ValidationCase& row : table) {
    MEnvelope e;
    e.MinX = row.minX;
    e.MaxX = row.maxX;
    for (const Point& p : row.points) e.AddPoint(p);
    e.ValidatePoints();
    // Compares exactly, without tolerance: the spacing of 1e-10 is itself what is being tested. A
    // point deleted or kept by mistake shows up as a different length.
    EXPECT_EQ(Xs(e), row.expected) << row.what;
  }
}

TEST(MEnvelopeValidatePoints, YIsClampedAndThePointsKeepTheirData) {
  MEnvelope e = Envelope({MakePoint(0.1, -3), MakePoint(0.2, 0.25), MakePoint(0.3, 7)});
  // The Y range is narrowed after the points are in, so the clamping seen below comes from
  // ValidatePoints: -3 becomes -1 and 7 becomes 2. The x values are far enough apart that no point
  // moves.
  e.MinY = -1;
  e.MaxY = 2;
  e.GetPoint(1)->c = 0.5;
  e.GetPoint(1)->Type = MEnvelope::kSines;
  e.ValidatePoints();
  ASSERT_EQ(e.GetPointCount(), 3);
  EXPECT_EQ(e.GetPoint(0)->y, -1);
  EXPECT_EQ(e.GetPoint(1)->y, 0.25);
  EXPECT_EQ(e.GetPoint(2)->y, 2);
  EXPECT_EQ(e.GetPoint(1)->c, 0.5);
  EXPECT_EQ(e.GetPoint(1)->Type, MEnvelope::kSines);
}

// --- the point operations -----------------------------------------------------------

TEST(MEnvelopePoint, NeutralCurvatureByTheTypesCurvatures) {
  // Only the curvatures a type uses count. Free 1 needs both c and cx near zero, Mode 2 ignores
  // cx, and the smooth types use neither, so they are neutral at any values. The two tiny values
  // of c bracket the tolerance.
  struct Row {
    int32_t type;
    double c, cx;
    bool neutral;
  } rows[] = {
      {MEnvelope::kFree1, 0.5, 0.0, false},   {MEnvelope::kFree1, 0.0, 0.5, false},
      {MEnvelope::kFree1, 0.0, 0.0, true},    {MEnvelope::kMode2, 0.0, 0.9, true},
      {MEnvelope::kMode2, 1e-19, 0.0, false}, {MEnvelope::kMode2, 9e-21, 0.0, true},
      {MEnvelope::kSmooth1, 1.0, 1.0, true},  {MEnvelope::kSmooth2, -1.0, 1.0, true},
      {MEnvelope::kStairs, 0.0, 0.0, true},   {MEnvelope::kSines, 0.3, 0.0, false},
  };
  for (const Row& r : rows) {
    Point p;
    p.Type = r.type;
    p.c = r.c;
    p.cx = r.cx;
    EXPECT_EQ(p.HasNeutralCurvature(), r.neutral) << r.type << " " << r.c << " " << r.cx;
  }
}

TEST(MEnvelopePoint, CurvatureTexts) {
  // Percentages round as floor(100 * c + 0.5), so -12.5 gives -12 and 12.5 gives 13. The repeating
  // shapes show 64 * c * c, rounded and at least 1: a c of -0.5 gives 16, with the sign lost, and
  // 0 still gives one wave. Free 1 puts cx before c. Types without a curvature, and numbers
  // outside the table, give an empty text.
  struct Row {
    int32_t type;
    double c, cx;
    const char* text;
  } rows[] = {
      {MEnvelope::kMode1, -0.125, 0, "-12%"},  // halves go up
      {MEnvelope::kMode1, 0.125, 0, "13%"},
      {MEnvelope::kMode2, 0.5, 0, "50%"},
      {MEnvelope::kMode3, -1.0, 0, "-100%"},
      {MEnvelope::kDouble1, 0.0, 0, "0%"},
      {MEnvelope::kFree1, 0.25, -0.5, "-50% x 25%"},
      {MEnvelope::kSmooth1, 0.5, 0, ""},
      {MEnvelope::kSmooth2, 0.5, 0, ""},
      {12, 0.5, 0, ""},
      {-1, 0.5, 0, ""},
      {MEnvelope::kStairs, 0.1, 0, "1 stair"},
      {MEnvelope::kStairs, 0.25, 0, "4 stairs"},
      {MEnvelope::kPulses, 0.2, 0, "3 pulses"},  // 2.56 rounds to 3
      {MEnvelope::kSaw, 0.15, 0, "1 tooth"},
      {MEnvelope::kSaw, -0.5, 0, "16 teeth"},
      {MEnvelope::kTriangles, 0.18, 0, "2 triangles"},
      {MEnvelope::kSines, 0.0, 0, "1 wave"},
      {MEnvelope::kSines, 1.0, 0, "64 waves"},
  };
  for (const Row& r : rows) {
    Point p;
    p.Type = r.type;
    p.c = r.c;
    p.cx = r.cx;
    EXPECT_EQ(ToUtf8(p.GetCurvatureText()), r.text) << r.type << " " << r.c;
  }
}

TEST(MEnvelopeTables, NamesAndDescriptions) {
  // The position in this array is the type number, so reordering the types breaks both directions
  // of the lookup.
  const char* names[] = {"Mode 1",   "Mode 2", "Mode 3", "Free 1", "Double 1",  "Smooth 1",
                         "Smooth 2", "Stairs", "Pulses", "Saw",    "Triangles", "Sines"};
  for (int32_t t = 0; t < 12; ++t) {
    EXPECT_EQ(ToUtf8(MEnvelope::PointTypeName(t)), names[t]);
    EXPECT_EQ(MEnvelope::ParsePointType(MString(names[t]).ToUpperCopy()), t);
  }
  // Unknown and empty names fall back to 0, which is also the number of "Mode 1"; a caller cannot
  // tell the two apart from the result.
  EXPECT_EQ(MEnvelope::ParsePointType(MString("Mode 4")), 0);
  EXPECT_EQ(MEnvelope::ParsePointType(MString()), 0);
  EXPECT_TRUE(MEnvelope::PointTypeName(12).IsEmpty());
  EXPECT_EQ(ToUtf8(MEnvelope::SmoothingTypeName(1)), "Mode 2");
  EXPECT_EQ(MEnvelope::ParseSmoothingType(MString("mode 2")), 1);
  EXPECT_EQ(MEnvelope::ParseSmoothingType(MString("Sines")), 0);

  EXPECT_EQ(MEnvelope::GetPointTypeInfo(MEnvelope::kFree1)->flags, MEnvelope::kUsesCX | MEnvelope::kUsesC);
  EXPECT_STREQ(MEnvelope::GetPointTypeInfo(MEnvelope::kMode3)->description, "Very slow, very high curvature freedom.");
  EXPECT_EQ(MEnvelope::GetPointTypeInfo(MEnvelope::kSmooth2)->flags, MEnvelope::kHandleOnCurve);
  // 12 is one past the last type. The info lookup answers with null, where the name lookup gives
  // an empty string.
  EXPECT_EQ(MEnvelope::GetPointTypeInfo(12), nullptr);
  EXPECT_STREQ(MEnvelope::GetSmoothingTypeInfo(0)->description, "Slower, but usually gives less unnecessary curving.");
  EXPECT_EQ(MEnvelope::GetSmoothingTypeInfo(2), nullptr);
}

TEST(MEnvelopeOperations, SmoothingNeighbourhoods) {
  double l = 0, r = 0;
  MEnvelope two = Envelope({MakePoint(0.2), MakePoint(0.6)});
  // The range ends half-way to each neighbour. From 0.2 to 0.6 the half-width is 0.2, and the
  // first point, having no left neighbour, uses the same width on that side.
  two.GetSmoothingRange(0, l, r);  // mirrored at the first point
  EXPECT_DOUBLE_EQ(r, 0.4);
  EXPECT_DOUBLE_EQ(l, 0.0);
  two.GetSmoothingRange(1, l, r);
  EXPECT_DOUBLE_EQ(l, 0.4);
  EXPECT_DOUBLE_EQ(r, 0.8);

  MEnvelope three = Envelope({MakePoint(0.0), MakePoint(0.1), MakePoint(0.9)});
  three.GetSmoothingRange(1, l, r);
  EXPECT_DOUBLE_EQ(l, 0.05);
  EXPECT_DOUBLE_EQ(r, 0.5);
  three.GetPoint(1)->Flags = Point::kProportional;  // the smaller half-width on both sides
  three.GetSmoothingRange(1, l, r);
  EXPECT_DOUBLE_EQ(l, 0.05);
  // The half-widths are 0.05 to the left and 0.4 to the right; the smaller one applies to both
  // sides, so the right end is 0.1 + 0.05.
  EXPECT_DOUBLE_EQ(r, 0.15);
  three.GetPoint(2)->Flags = Point::kProportional;  // one neighbour only
  three.GetSmoothingRange(2, l, r);
  EXPECT_DOUBLE_EQ(l, 0.5);
  // The mirrored side is not cut off at MaxX: 0.9 + 0.4 lies beyond the range's end at 1.
  EXPECT_DOUBLE_EQ(r, 1.3);

  EXPECT_MEXCEPTION(three.GetSmoothingRange(3, l, r), "Index out of range.");
}

TEST(MEnvelopeOperations, SelectionEndPointsAndDeletion) {
  MEnvelope e;
  e.MinX = -1;
  e.MaxX = 3;
  e.AddEndPoints(0.25, 0.75);
  ASSERT_EQ(e.GetPointCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const Point& p = *e.GetPoint(i);
    EXPECT_EQ(p.Flags, 13u);
    EXPECT_EQ(p.Type, MEnvelope::kMode2);
    EXPECT_EQ(p.SmoothingType, 0);
    EXPECT_EQ(p.c, 0.0);
    EXPECT_EQ(p.SmoothX1, 0.0);
  }
  EXPECT_EQ(e.GetPoint(0)->x, -1);
  EXPECT_EQ(e.GetPoint(0)->y, 0.25);
  EXPECT_EQ(e.GetPoint(1)->x, 3);
  EXPECT_EQ(e.GetPoint(1)->y, 0.75);

  // Inserting at index 1 each time pushes the earlier insertions right, so the list ends up in x
  // order: -1, 0.1, 0.2, 0.5, 3.
  e.points.InsertAt(1, new Point(MakePoint(0.5, 0.5, Point::kFixedY)));
  e.points.InsertAt(1, new Point(MakePoint(0.2, 0.5, Point::kLocked)));
  e.points.InsertAt(1, new Point(MakePoint(0.1)));
  EXPECT_EQ(e.CountSelectedPoints(), 0);
  e.SelectAllPoints();
  EXPECT_EQ(e.CountSelectedPoints(), 5);
  e.DeleteSelectedPoints();  // locked points go too; X- or Y-fixed ones stay
  EXPECT_EQ(Xs(e), (std::vector<double>{-1, 0.5, 3}));
  e.DeselectAllPoints();
  EXPECT_EQ(e.CountSelectedPoints(), 0);
  // The flags are back to exactly what they were, so deselecting clears the selection bit and
  // leaves the others.
  EXPECT_EQ(e.GetPoint(1)->Flags, Point::kFixedY);
  EXPECT_MEXCEPTION(e.DeletePointAt(3), "Index out of range.");
  e.DeletePointAt(1);
  EXPECT_EQ(Xs(e), (std::vector<double>{-1, 3}));
}

TEST(MEnvelopeOperations, SortingIsStableExceptForFullyFixedPoints) {
  MEnvelope e = Envelope(
      {MakePoint(0.7, 1), MakePoint(0.3, 2), MakePoint(0.3, 3), MakePoint(0.3, 4, Point::kFixed), MakePoint(0.1, 5)});
  e.SortPoints();
  std::vector<double> ys;
  for (const Point* p : e.points) ys.push_back(p->y);
  // At x 0.3 the fully fixed point (y 4) goes ahead of its equals, while 2 and 3 keep the order in
  // which they were added.
  EXPECT_EQ(ys, (std::vector<double>{5, 4, 2, 3, 1}));

  // Within 1e-50 counts as equal; one fixed bit is not enough to go first.
  MEnvelope close = Envelope({MakePoint(0.5, 1), MakePoint(0.5, 2, Point::kFixedX), MakePoint(0.5, 3)});
  close.SortPoints();
  EXPECT_EQ(close.GetPoint(1)->y, 2);
}

TEST(MEnvelopeOperations, ValueAtOneX) {
  MEnvelope e;
  e.MinY = -2;
  e.MaxY = 1;
  // Without points the value is the middle of the Y range, (-2 + 1) / 2. With one point it is that
  // point's y at every x, and beyond the outermost points the nearest one's y holds.
  EXPECT_EQ(e.GetValueAt(0.3), -0.5);
  e.AddPoint(MakePoint(0.4, 0.6));
  EXPECT_EQ(e.GetValueAt(0.9), 0.6);
  EXPECT_EQ(e.GetValueAt(-9), 0.6);
  e.AddPoint(MakePoint(0.8, 0.2));
  EXPECT_NEAR(e.GetValueAt(0.6), 0.4, 1e-12);  // half-way down the straight segment
  EXPECT_EQ(e.GetValueAt(5), 0.2);
  EXPECT_EQ(e.GetValueAt(0.1), 0.6);
  // A segment takes its shape from the point at its left end, so a bad type there makes evaluation
  // throw.
  e.GetPoint(0)->Type = 12;
  EXPECT_MEXCEPTION(e.GetValueAt(0.6), "Invalid control point type.");
}

TEST(MEnvelopeOperations, CopyingAppendingAndScaling) {
  MEnvelope a = Envelope({MakePoint(0, 0.2), MakePoint(0.5, 0.8)});
  MEnvelope b = Envelope({MakePoint(0.25, 0.1)}, -1, 4);
  b.DrawingMode = 3;
  // Replaces the points alone; the target's ranges and drawing mode stay as they were.
  b.AssignPoints(a);
  EXPECT_EQ(Xs(b), (std::vector<double>{0, 0.5}));
  EXPECT_EQ(b.MinX, -1);
  EXPECT_EQ(b.DrawingMode, 3);
  a.GetPoint(0)->x = 0.1;  // deep copies
  EXPECT_EQ(b.GetPoint(0)->x, 0);
  // Appending an envelope to itself must add just the points it had at the start, not those being
  // added along the way.
  b.AppendPoints(b);
  EXPECT_EQ(Xs(b), (std::vector<double>{0, 0.5, 0, 0.5}));
  MEnvelope copy = b;
  copy.GetPoint(3)->x = 2;
  EXPECT_EQ(b.GetPoint(3)->x, 0.5);

  // Every point, the first too, spreads over the Y range.
  MEnvelope s = Envelope({MakePoint(0, 0.5), MakePoint(0.5, 0.3), MakePoint(1, 0.1)});
  s.MinY = 0;
  s.MaxY = 0.5;
  s.ScaleYToRange();
  EXPECT_EQ(s.GetPoint(0)->y, 0.5);
  // The values run from 0.1 to 0.5, a span of 0.4, and are stretched to 0 to 0.5: 0.3 becomes 0.2
  // * 0.5 / 0.4 = 0.25.
  EXPECT_NEAR(s.GetPoint(1)->y, (0 - 0.1 + 0.3) * 0.5 / 0.4, 1e-15);
  EXPECT_NEAR(s.GetPoint(2)->y, 0.0, 1e-15);
  s.MinY = -1;
  s.MaxY = 1;
  s.GetPoint(1)->y = 0.25;
  s.ScaleYToRange();  // onto the range, also when it does not start at 0
  EXPECT_NEAR(s.GetPoint(0)->y, 1, 1e-15);
  EXPECT_NEAR(s.GetPoint(1)->y, -1 + 2 * 0.25 / 0.5, 1e-15);
  EXPECT_NEAR(s.GetPoint(2)->y, -1, 1e-15);
  MEnvelope flat = Envelope({MakePoint(0, 0.3), MakePoint(1, 0.3)});
  flat.MaxY = 5;
  flat.ScaleYToRange();
  // Equal values have no span to divide by, so they stay unchanged even though the range is now 0
  // to 5.
  EXPECT_EQ(flat.GetPoint(1)->y, 0.3);
}

}  // namespace
