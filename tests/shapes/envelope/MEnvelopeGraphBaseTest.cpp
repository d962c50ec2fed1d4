/*
 * Checks how an envelope's value range is laid over a pixel rectangle, which points an edit
 * applies to, and how a value finds its interval in a sorted list. The graph object works on a
 * caller's envelope through a pointer, so points added after its construction are seen.
 * ComputeTransform has to run before the transform is read, because it derives the scales and
 * offsets from the view and the envelope's ranges.
 */
#include "shapes/envelope/MEnvelopeGraphBase.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Point = MEnvelope::Point;

TEST(MEnvelopeGraphTransform, WholeRangeMapsOntoTheRectangle) {
  MEnvelope e;
  e.MinX = -2;
  e.MaxX = 6;
  e.MinY = 10;
  e.MaxY = 20;
  MEnvelopeGraphBase graph(&e);
  MGraphView view;
  view.left = 10;
  view.right = 110;
  view.top = 5;
  view.bottom = 205;
  graph.ComputeTransform(view);
  const MGraphTransform& t = graph.GetTransform();
  EXPECT_DOUBLE_EQ(t.ToPixelX(-2), 10);
  EXPECT_DOUBLE_EQ(t.ToPixelX(6), 110);
  EXPECT_DOUBLE_EQ(t.ToPixelY(10), 205);  // MinY at the bottom
  EXPECT_DOUBLE_EQ(t.ToPixelY(20), 5);
  // 100 pixels cover 8 units, so one unit is 12.5 pixels: (2 + 2) * 12.5 + 10 = 60.
  EXPECT_DOUBLE_EQ(t.ToPixelX(2), 60);
  EXPECT_DOUBLE_EQ(t.FromPixelX(35), 0);
  EXPECT_DOUBLE_EQ(t.FromPixelY(105), 15);
  EXPECT_DOUBLE_EQ(t.inverseRangeX, 1.0 / 8);
  EXPECT_DOUBLE_EQ(t.inverseRangeY, 0.1);
  EXPECT_EQ(t.minX, -2);
  EXPECT_EQ(t.maxY, 20);
}

TEST(MEnvelopeGraphTransform, ZoomWindowShowsItsPartOfTheRange) {
  MEnvelope e;  // 0 to 1 on both axes
  MEnvelopeGraphBase graph(&e);
  MGraphView view;
  view.left = 0;
  view.right = 200;
  view.top = 0;
  view.bottom = 100;
  view.x0 = 0.25;
  view.x1 = 0.75;
  view.y0 = 0.5;
  view.y1 = 1.0;
  graph.ComputeTransform(view);
  const MGraphTransform& t = graph.GetTransform();
  EXPECT_DOUBLE_EQ(t.offsetX, -0.25);
  EXPECT_DOUBLE_EQ(t.pixelsPerUnitX, 400);
  EXPECT_DOUBLE_EQ(t.unitsPerPixelX, 1.0 / 400);
  // Half the Y range fills 100 pixels, giving 200 per unit; the sign is negative because pixel
  // rows grow downwards while values grow upwards.
  EXPECT_DOUBLE_EQ(t.pixelsPerUnitY, -200);
  EXPECT_DOUBLE_EQ(t.unitsPerPixelY, -1.0 / 200);
  EXPECT_DOUBLE_EQ(t.ToPixelX(0.5), 100);
  EXPECT_DOUBLE_EQ(t.ToPixelY(0.75), 50);
  EXPECT_DOUBLE_EQ(t.FromPixelY(t.ToPixelY(0.6)), 0.6);
}

TEST(MEnvelopeGraphBase, CollectSelectedPointsOrEveryPoint) {
  MEnvelope e;
  MEnvelopeGraphBase graph(&e);
  MList<Point*, 2> out;
  graph.CollectSelectedPoints(out);
  EXPECT_EQ(out.GetCount(), 0);

  for (double x : {0.0, 0.3, 0.6, 1.0}) {
    Point p;
    p.x = x;
    e.AddPoint(p);
  }
  graph.CollectSelectedPoints(out);
  ASSERT_EQ(out.GetCount(), 4);
  EXPECT_EQ(out[2], e.GetPoint(2));

  MList<Point*, 2> selected;
  selected.Add(nullptr);  // appended after what the list holds
  e.GetPoint(3)->Flags |= Point::kSelected;
  e.GetPoint(1)->Flags |= Point::kSelected;
  graph.CollectSelectedPoints(selected);
  ASSERT_EQ(selected.GetCount(), 3);
  EXPECT_EQ(selected[1], e.GetPoint(1));
  EXPECT_EQ(selected[2], e.GetPoint(3));
}

// Interval i runs from entry i up to but not including entry i + 1. Values outside the list go to
// the nearest interval, and the last entry belongs to the last one. Fewer than two entries form no
// interval, hence -1.
TEST(FindIntervalIndex, IntervalsOfASortedList) {
  const double three[] = {0, 0.5, 1};
  EXPECT_EQ(FindIntervalIndex(three, 3, 0.5), 1);
  EXPECT_EQ(FindIntervalIndex(three, 3, 0.25), 0);
  EXPECT_EQ(FindIntervalIndex(three, 3, 2), 1);
  EXPECT_EQ(FindIntervalIndex(three, 3, -1), 0);
  EXPECT_EQ(FindIntervalIndex(three, 3, 1), 1);
  EXPECT_EQ(FindIntervalIndex(three, 3, 0), 0);
  EXPECT_EQ(FindIntervalIndex(three, 1, 0.2), -1);
  EXPECT_EQ(FindIntervalIndex(three, 0, 0.2), -1);
  EXPECT_EQ(FindIntervalIndex(three, 2, 0.9), 0);

  MList<double, 2> grid;
  for (int i = 0; i <= 10; ++i) grid.Add(i * 0.1);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(FindIntervalIndex(grid, i * 0.1 + 0.05), i);
    EXPECT_EQ(FindIntervalIndex(grid, grid[i]), i);  // a grid line starts its interval
  }
  EXPECT_EQ(FindIntervalIndex(grid, grid[10]), 9);
}

}  // namespace
