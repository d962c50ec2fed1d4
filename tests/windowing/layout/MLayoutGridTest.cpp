/*
 * Fills grids with controls, sets spans and stretch ratios, and checks the sizes and positions
 * that follow. AppendControl puts a control at the insertion point and adds rows as needed;
 * Arrange then places the cells and returns the area left below. ComputeMinimalSize and
 * ComputeCurrentSize report through accumulators that several grids of one window can share.
 * Rectangles include their last pixel, so a right edge of 399 means a width of 400.
 */
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/LayoutFixture.h"
#include "windowing/layout/MLayoutGrid.h"

#include <gtest/gtest.h>

namespace {

using vellisant::test::LayoutTest;
using vellisant::test::TestControl;

class MLayoutGridTest : public LayoutTest {
 protected:
  // A grid owned by the window.
  MLayoutGrid& MakeGrid(int32_t columns, int32_t rows = 0) { return *new MLayoutGrid(&window, columns, rows); }
};

TEST_F(MLayoutGridTest, ControlsFillCellsRowByRow) {
  MLayoutGrid& grid = MakeGrid(2);
  TestControl* c[4];
  for (TestControl*& each : c) {
    each = Make(10, 10);
    grid.AppendControl(*each);
  }
  EXPECT_EQ(grid.GetRow(0).cells[0], c[0]);
  EXPECT_EQ(grid.GetRow(0).cells[1], c[1]);
  EXPECT_EQ(grid.GetRow(1).cells[0], c[2]);
  EXPECT_EQ(grid.GetRow(1).cells[1], c[3]);
  // The insertion point moves on as soon as a row is full; the fifth control below goes into row
  // 2.
  EXPECT_EQ(grid.GetInsertionRow(), 2);
  EXPECT_EQ(grid.GetInsertionColumn(), 0);
  EXPECT_EQ(MLayoutGrid::ColumnSpanOf(*c[3]), 1);
  EXPECT_EQ(MLayoutGrid::RowSpanOf(*c[3]), 1);
  grid.AppendControl(*Make(10, 10));
  EXPECT_EQ(grid.GetRowCount(), 3);
}

TEST_F(MLayoutGridTest, HorizontalSpanSkipsTheCellsItCovers) {
  MLayoutGrid& grid = MakeGrid(4);
  TestControl* wide = Make(10, 10);
  grid.AppendControl(*wide);
  MXMLItem item(MString("button"));
  item.SetAttribute(MString("hspan"), MString("3"));
  item.SetAttribute(MString("vspan"), MString("2"));
  // The span is loaded after the control is in its cell, and it moves the insertion point: columns
  // 0 to 2 are covered, so the next control lands in column 3.
  grid.LoadControlPlacement(*wide, item);
  EXPECT_EQ(MLayoutGrid::ColumnSpanOf(*wide), 3);
  EXPECT_EQ(MLayoutGrid::RowSpanOf(*wide), 2);
  TestControl* next = Make(10, 10);
  grid.AppendControl(*next);
  EXPECT_EQ(grid.GetRow(0).cells[3], next);
}

TEST_F(MLayoutGridTest, RemovingTheOnlyControlOfTheLastRowRemovesTheRow) {
  MLayoutGrid& grid = MakeGrid(2);
  grid.AppendControl(*Make(10, 10));
  grid.AppendControl(*Make(10, 10));
  TestControl* last = Make(10, 10);
  grid.AppendControl(*last);
  ASSERT_EQ(grid.GetRowCount(), 2);
  ASSERT_EQ(grid.GetInsertionRow(), 1);
  // The control was alone in row 1, so the row goes with it and the insertion row steps back to 0.
  grid.RemoveControl(*last);
  EXPECT_EQ(grid.GetRowCount(), 1);
  EXPECT_EQ(grid.GetInsertionRow(), 0);
  EXPECT_EQ(grid.GetControlCount(), 2);
}

TEST_F(MLayoutGridTest, TheInsertionRowNeverGoesBeforeTheFirstRow) {
  MLayoutGrid& grid = MakeGrid(2);
  TestControl* only = Make(10, 10);
  grid.AppendControl(*only);
  grid.RemoveControl(*only);
  EXPECT_EQ(grid.GetRowCount(), 0);
  TestControl* next = Make(10, 10);
  grid.AppendControl(*next);  // must find a row to go into
  // Which column the control gets is left open; the cell just before the insertion point is the
  // one filled last.
  EXPECT_EQ(grid.GetRow(0).cells[grid.GetInsertionColumn() - 1], next);
}

TEST_F(MLayoutGridTest, ASpanOverFixedColumnsWidensThemEvenly) {
  MLayoutGrid& grid = MakeGrid(2);
  TestControl* a = Make(40, 10);
  TestControl* b = Make(50, 10);
  b->layoutPlacement = 2;  // right-aligned: shows where its column ends
  TestControl* wide = Make(101, 10);
  grid.AppendControl(*a);
  grid.AppendControl(*b);
  grid.AppendControl(*wide);
  grid.SetSpan(*wide, 2, true);
  grid.Arrange(window, {0, 0, 299, 99});
  // The columns need 40 + 50 = 90 and the span 101, so the missing 11 are split into 6 and 5,
  // giving 46 and 55. The last pixel is 100, and b, 50 wide, stands at 50.
  EXPECT_EQ(b->position.x, 46 + 55 - 1 - 50);
  EXPECT_EQ(wide->position, (MControlBase::Point{0, 10}));
  MLayout::Accumulators acc;
  grid.ComputeCurrentSize(window, acc);
  EXPECT_EQ(acc.innerWidth, 101);
  EXPECT_EQ(acc.usedHeight, 20);
}

TEST_F(MLayoutGridTest, ARowOfOnlySpanningControlsStillTakesItsHeightAndWidth) {
  // Knobs spanning two cells each, the only controls of their grid, below
  // another grid: the owner is as tall as both grids.
  style.spacing = 4;
  MLayoutGrid& first = MakeGrid(2);
  TestControl* label = Make(30, 20);
  TestControl* field = Make(50, 25, 100, 0);
  first.AppendControl(*label);
  first.AppendControl(*field);
  MLayoutGrid& knobs = MakeGrid(6);
  TestControl* k[3] = {Make(60, 40), Make(70, 40), Make(80, 40)};
  for (TestControl* each : k) {
    knobs.AppendControl(*each);
    // The span has to be set before the next append, so that the knobs start in columns 0, 2 and 4
    // and do not fill neighbouring cells.
    knobs.SetSpan(*each, 2, true);
  }
  MLayout::Accumulators acc;
  first.ComputeMinimalSize(window, acc);
  knobs.ComputeMinimalSize(window, acc);
  // Heights of the two grids add up, each with a spacing after it; the first grid counts its
  // taller control, 25 and not 20.
  EXPECT_EQ(acc.usedHeight, 25 + 4 + 40 + 4);
  // Widths do not add up across grids: the wider one counts, here 210 for the knobs plus five gaps
  // of 4 between six columns, 230.
  EXPECT_EQ(acc.innerWidth, 60 + 70 + 80 + 5 * 4);
  knobs.Arrange(window, {0, 29, 399, 299});
  EXPECT_EQ(k[0]->position.y, 29);
  EXPECT_EQ(k[0]->size.y, 40);
}

TEST_F(MLayoutGridTest, StretchColumnsShareTheWidthByRatio) {
  MLayoutGrid& grid = MakeGrid(3);
  TestControl* c[3] = {Make(5, 10, 1, 0), Make(5, 10, 1, 0), Make(5, 10, 2, 0)};
  for (TestControl* each : c) grid.AppendControl(*each);
  // The 400 pixels are split 1 : 1 : 2 into 100, 100 and 200; the controls' own width of 5 plays
  // no part.
  const MRect rest = grid.Arrange(window, {0, 0, 399, 99});
  EXPECT_EQ(c[0]->size.x, 100);
  EXPECT_EQ(c[1]->size.x, 100);
  EXPECT_EQ(c[2]->size.x, 200);
  EXPECT_EQ(c[2]->position.x, 200);
  EXPECT_EQ(rest, (MRect{0, 10, 399, 99}));
}

TEST_F(MLayoutGridTest, VerticalFillStretchesRowsByRatio) {
  style.spacing = 2;
  MLayoutGrid& grid = MakeGrid(1);
  grid.SetVerticalFill(true);
  TestControl* one = Make(10, 10, 0, 1);
  TestControl* fixed = Make(10, 20);
  TestControl* three = Make(10, 10, 0, 3);
  grid.AppendControl(*one);
  grid.AppendControl(*fixed);
  grid.AppendControl(*three);
  // The height is 124. Less the fixed row of 20 and two gaps of 2, 100 remain, split 1 : 3 into 25
  // and 75. The rows start at 0, 25 + 2 = 27 and 27 + 20 + 2 = 49.
  grid.Arrange(window, {0, 0, 99, 123});
  EXPECT_EQ(grid.GetRow(0).height, 25);
  EXPECT_EQ(grid.GetRow(2).height, 75);
  EXPECT_EQ(one->size.y, 25);
  EXPECT_EQ(fixed->position.y, 27);
  EXPECT_EQ(three->position.y, 49);
  EXPECT_EQ(three->size.y, 75);
}

TEST_F(MLayoutGridTest, ARowOfHeightZeroIsSkipped) {
  MLayoutGrid& grid = MakeGrid(1);
  TestControl* flat = Make(10, 0);
  // A position that Arrange would not produce shows that the flat control is left untouched.
  flat->position = {-5, -5};
  TestControl* below = Make(10, 10);
  grid.AppendControl(*flat);
  grid.AppendControl(*below);
  const MRect rest = grid.Arrange(window, {0, 0, 99, 99});
  EXPECT_EQ(flat->position, (MControlBase::Point{-5, -5}));
  EXPECT_EQ(below->position.y, 0);
  EXPECT_EQ(rest.top, 10);
}

TEST_F(MLayoutGridTest, GridKeysFromXMLAndAtMost32Columns) {
  MLayoutGrid& grid = MakeGrid(1);
  MXMLItem item(MString("grid"));
  item.SetAttribute(MString("columns"), MString("40"));
  item.SetAttribute(MString("rows"), MString("2"));
  item.SetAttribute(MString("verticalfill"), MString("1"));
  grid.LoadFromXML(item);
  // The 40 columns asked for are cut to 32. Two rows then hold 64 controls, so 70 need a third row
  // with 6 in it, beyond the two rows set in the XML.
  EXPECT_EQ(grid.GetColumnCount(), 32);
  EXPECT_EQ(grid.GetRowCount(), 2);
  for (int32_t i = 0; i < 70; ++i) grid.AppendControl(*Make(1, 1));
  EXPECT_EQ(grid.GetRowCount(), 3);
  EXPECT_EQ(grid.GetInsertionColumn(), 70 - 64);
}

TEST_F(MLayoutGridTest, ShrinkingTheColumnsTakesTheirControlsOut) {
  MLayoutGrid& grid = MakeGrid(3);
  TestControl* c[6];
  for (TestControl*& each : c) {
    each = Make(10, 10);
    grid.AppendControl(*each);
  }
  // Rows keep their own controls and nothing moves up: c[0] and c[3] stay in column 0, and the
  // other four lose their layout.
  grid.SetColumnCount(1);
  EXPECT_EQ(grid.GetControlCount(), 2);
  EXPECT_EQ(c[1]->layout, nullptr);
  EXPECT_EQ(c[5]->layout, nullptr);
  EXPECT_EQ(grid.GetRow(1).cells[0], c[3]);
  EXPECT_EQ(grid.GetRow(1).cells[1], nullptr);
}

TEST_F(MLayoutGridTest, ColumnGroupsMakeStretchColumnsFixedToTheWidest) {
  MLayoutGrid& grid = MakeGrid(4);
  grid.SetColumnGroupPeriod(2);
  // Columns 0 and 2 form a group: 2 stretches, 0 is fixed at 30.
  TestControl* c[4] = {Make(30, 10), Make(20, 10), Make(5, 10, 100, 0), Make(20, 10)};
  for (TestControl* each : c) grid.AppendControl(*each);
  // With the group the columns are 30, 20, 30 and 20 wide, so they start at 0, 30, 50 and 80. On
  // its own, column 2 would stretch over the 330 left by the others.
  grid.Arrange(window, {0, 0, 399, 99});
  EXPECT_EQ(c[2]->position.x, 50);
  EXPECT_EQ(c[2]->size.x, 30);
  EXPECT_EQ(c[3]->position.x, 80);
}

TEST_F(MLayoutGridTest, PlasticDirectionsOfStretchableCells) {
  MLayoutGrid& grid = MakeGrid(1);
  TestControl* control = Make(10, 10, 100, 100);
  // Bit 1 is horizontal and bit 2 vertical. The control allows both, but the grid reports the
  // vertical one only while vertical fill is on, since its rows do not stretch otherwise.
  control->directions = 3;
  grid.AppendControl(*control);
  EXPECT_EQ(grid.GetPlasticDirections(), 1);
  grid.SetVerticalFill(true);
  EXPECT_EQ(grid.GetPlasticDirections(), 3);
}

}  // namespace
