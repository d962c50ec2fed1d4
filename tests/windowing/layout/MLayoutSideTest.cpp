/*
 * Pins down the geometry of layouts that set controls side by side and of those that cut a band
 * from one edge. Rows and columns use up the area and return an empty rectangle, while a band
 * returns what is left for the next layout. Rectangles have inclusive edges, so a width of 100
 * runs from 0 to 99. Sizing is a separate pass through Accumulators, which carry used sizes, inner
 * sizes and trails from one layout to the next. The window owns the layouts, so tests that build
 * one per loop pass call DeleteLayouts before the next.
 */
#include "foundation/MException.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/LayoutFixture.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutSide.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using vellisant::test::LayoutTest;
using vellisant::test::TestControl;

using MLayoutLineTest = LayoutTest;

struct ShareCase {
  std::vector<int32_t> ratios;
  // The full width of the row, fixed controls included: in the third case 10 of the 90 is taken
  // first and the remaining 80 is split 40 to 40.
  int32_t free;
  std::vector<int32_t> lengths;
};

// Shares are rounded down and the last control absorbs the remainder. With ratios 1 and 3 over 10,
// the first gets 10 * 1 / 4 = 2 and the last 8, so no pixel of the row stays unassigned.
TEST_F(MLayoutLineTest, StretchableControlsShareTheFreeLengthAndTheLastTakesTheRest) {
  const ShareCase cases[] = {
      {{1, 1, 1}, 100, {33, 33, 34}},
      {{1, 3}, 10, {2, 8}},
      {{100, 0, 100}, 90, {40, 10, 40}},  // a fixed control of 10 keeps its length
  };
  for (const ShareCase& c : cases) {
    auto* row = new MLayoutHorizontal(&window);
    std::vector<TestControl*> controls;
    for (int32_t ratio : c.ratios) {
      controls.push_back(Make(10, 10, ratio, 0));
      row->AppendControl(*controls.back());
    }
    // The right edge is inclusive, hence the - 1 to get a row exactly c.free wide.
    EXPECT_EQ(row->Arrange(window, {0, 0, c.free - 1, 19}), MRect::Empty());
    int32_t x = 0;
    for (size_t i = 0; i < controls.size(); ++i) {
      EXPECT_EQ(controls[i]->size.x, c.lengths[i]) << i;
      EXPECT_EQ(controls[i]->position.x, x) << i;
      x += c.lengths[i];
    }
    window.DeleteLayouts();
  }
}

struct AlignCase {
  const char* name;
  uint8_t alignment;
  int32_t borderY;
  int32_t y;
};

// The cell is 20 high and the control 10. Bit 8 puts it against the bottom edge, 19 - 10 = 9; bit
// 4 puts it at the top plus its border, 0 + 2 = 2; with neither bit it is centred, (20 - 10) / 2 =
// 5.
TEST_F(MLayoutLineTest, FixedControlsArePlacedInTheirCellByAlignment) {
  const AlignCase cases[] = {
      {"bottom", 8 | 1, 0, 9},
      {"centred", 1, 0, 5},
      {"top with border 2", 4 | 1, 2, 2},
  };
  for (const AlignCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* row = new MLayoutHorizontal(&window);
    TestControl* control = Make(10, 10);
    control->layoutPlacement = c.alignment;
    control->layoutBorder.y = c.borderY;
    row->AppendControl(*control);
    row->Arrange(window, {0, 0, 99, 19});
    EXPECT_EQ(control->position.y, c.y);
    EXPECT_EQ(control->size.y, 10);
    window.DeleteLayouts();
  }
}

TEST_F(MLayoutLineTest, AFixedCellIsExactlyTheControlsOwnLength) {
  auto* row = new MLayoutHorizontal(&window);
  TestControl* lead = Make(20, 10);
  TestControl* right = Make(30, 10);
  right->layoutPlacement = 2;
  right->layoutBorder.x = 3;
  TestControl* centred = Make(30, 10);
  centred->layoutPlacement = 0;
  row->AppendControl(*lead);
  row->AppendControl(*right);
  row->AppendControl(*centred);
  row->Arrange(window, {0, 0, 199, 19});
  // The cell runs from 20 to 49, as wide as the control itself. Right alignment counts back from
  // its edge, 49 - 30 - 3 = 16, so the border moves the control but does not widen the cell.
  EXPECT_EQ(right->position.x, 20 - 1 - 3);  // cell.left - 1 - border x
  EXPECT_EQ(centred->position.x, 50);        // cell.left
}

TEST_F(MLayoutLineTest, PlacementWordAndSpacingSeparateControls) {
  style.spacing = 4;
  auto* row = new MLayoutHorizontal(&window);
  TestControl* a = Make(10, 10);
  TestControl* b = Make(10, 10);
  row->AppendControl(*a);
  row->AppendControl(*b);
  MXMLItem item(MString("button"));
  item.SetAttribute(MString("space"), MString("-3"));
  row->LoadControlPlacement(*a, item);
  // The word is unsigned, so a negative space is stored wrapped and has to be cast back to be read
  // as -3.
  EXPECT_EQ(static_cast<int32_t>(a->placement), -3);
  row->Arrange(window, {0, 0, 99, 9});
  EXPECT_EQ(b->position.x, 10 - 3 + 4);
  // Sizing: 10 + (-3) + 4 + 10 + 0 + 4, one spacing taken off again.
  MLayout::Accumulators acc;
  row->ComputeCurrentSize(window, acc);
  // The terms add up to 25, and taking off one spacing of 4 leaves 21.
  EXPECT_EQ(acc.innerWidth, 21);
}

TEST_F(MLayoutLineTest, ACollapsedControlIsFixedInAColumn) {
  auto* column = new MLayoutVertical(&window);
  // The vertical ratio of 100 would claim nearly the whole column against the filler's 1. Once
  // collapsed, the control counts as fixed at its collapsed height of 10, which leaves 100 - 10 =
  // 90 for the filler.
  TestControl* collapsed = Make(50, 100, 0, 100);
  collapsed->flags.collapsed = true;
  collapsed->collapsedSize = {0, 10};
  // Larger than the collapsed height on purpose: neither arranging nor the minimal size may pick
  // up this 30.
  collapsed->minimalSize = {0, 30};
  TestControl* filler = Make(50, 5, 0, 1);
  filler->minimalSize = {0, 5};
  column->AppendControl(*collapsed);
  column->AppendControl(*filler);
  column->Arrange(window, {0, 0, 49, 99});
  EXPECT_EQ(collapsed->size.y, 100);  // the height of a collapsed control is not written
  EXPECT_EQ(filler->position.y, 10);
  EXPECT_EQ(filler->size.y, 90);
  MLayout::Accumulators acc;
  column->ComputeMinimalSize(window, acc);
  EXPECT_EQ(acc.innerHeight, 5);  // the collapsed control claims no height
}

TEST_F(MLayoutLineTest, ClientLayoutsLeaveNothingAndClearTheTrails) {
  auto* column = new MLayoutVertical(&window);
  EXPECT_EQ(column->Arrange(window, {0, 0, 9, 9}), MRect::Empty());
  MLayout::Accumulators acc;
  // A value other than 0 tells an untouched trail from a cleared one. The empty column has to
  // leave it alone; the same column with a control resets it.
  acc.trailTop = 3;
  column->ComputeCurrentSize(window, acc);
  EXPECT_EQ(acc.trailTop, 3);  // no controls: nothing changes
  column->AppendControl(*Make(30, 20));
  column->ComputeCurrentSize(window, acc);
  EXPECT_EQ(acc.usedWidth, 30);
  EXPECT_EQ(acc.innerHeight, 20);
  EXPECT_EQ(acc.trailTop, 0);
}

using MLayoutSideTest = LayoutTest;

// A band is as thick as its control plus the spacing of 2. The left band takes 30 + 2, so the rest
// starts at 32; the right band ends the rest at 99 - 32 = 67 and its control starts at 99 - 30 + 1
// = 70.
TEST_F(MLayoutSideTest, BandsTakeTheirThicknessFromTheArea) {
  style.spacing = 2;
  struct Case {
    uint32_t side;
    MRect rest;
    MRect control;  // position and size as a rectangle
  };
  const Case cases[] = {
      {MLayoutSide::kLeft, {32, 0, 99, 99}, {0, 0, 29, 19}},
      {MLayoutSide::kTop, {0, 22, 99, 99}, {0, 0, 29, 19}},
      {MLayoutSide::kRight, {0, 0, 67, 99}, {70, 0, 99, 19}},
      {MLayoutSide::kBottom, {0, 0, 99, 77}, {0, 80, 29, 99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    auto* band = new MLayoutSide(&window, c.side);
    TestControl* control = Make(30, 20);
    control->layoutPlacement = 1 | 4;
    band->AppendControl(*control);
    EXPECT_EQ(band->Arrange(window, {0, 0, 99, 99}), c.rest);
    EXPECT_EQ((MRect{control->position.x, control->position.y, control->position.x + control->size.x - 1,
                     control->position.y + control->size.y - 1}),
              c.control);
    // The band goes first and releases the control, which is then deleted so that the next side
    // starts with a fresh one.
    window.DeleteLayouts();
    delete control;
  }
}

TEST_F(MLayoutSideTest, InvisibleControlsChangeNeitherAreaNorAccumulators) {
  auto* band = new MLayoutTop(&window);
  TestControl* hidden = Make(30, 20);
  hidden->flags.visible = false;
  hidden->position = {7, 8};
  band->AppendControl(*hidden);
  const MRect area{0, 0, 99, 99};
  EXPECT_EQ(band->Arrange(window, area), area);
  EXPECT_EQ(hidden->position, (MControlBase::Point{7, 8}));
  // Eight different values, so that a write to a field or a mix-up between two of them shows.
  MLayout::Accumulators acc{1, 2, 3, 4, 5, 6, 7, 8};
  band->ComputeCurrentSize(window, acc);
  EXPECT_EQ(acc.usedWidth, 1);
  EXPECT_EQ(acc.innerHeight, 4);
  EXPECT_EQ(acc.trailBottom, 8);
}

TEST_F(MLayoutSideTest, ATopBandThenALeftBandSetTrailTopBackToZero) {
  style.spacing = 4;
  auto* top = new MLayoutTop(&window);
  top->AppendControl(*Make(50, 20));
  auto* left = new MLayoutLeft(&window);
  left->AppendControl(*Make(30, 40));
  MLayout::Accumulators acc;
  top->ComputeCurrentSize(window, acc);
  // The control's height of 20 plus the spacing of 4, which is also recorded as the top trail.
  EXPECT_EQ(acc.usedHeight, 24);
  EXPECT_EQ(acc.innerWidth, 50);  // the row's need
  EXPECT_EQ(acc.trailTop, 4);
  left->ComputeCurrentSize(window, acc);
  EXPECT_EQ(acc.usedWidth, 34);
  // The left band's 34 pixels count towards the 50 the top band needs, so only 50 - 34 = 16 is
  // still required inside.
  EXPECT_EQ(acc.innerWidth, 16);
  EXPECT_EQ(acc.innerHeight, 40);
  EXPECT_EQ(acc.trailTop, 0);
  EXPECT_EQ(acc.trailLeft, 0);
}

TEST_F(MLayoutSideTest, AnInvalidSideThrowsBeforeAnythingChanges) {
  // Neither the constructor nor AppendControl rejects side 4. The check comes when the band is
  // arranged or sized, so both calls are tried.
  auto* band = new MLayoutSide(&window, 4);
  TestControl* control = Make(30, 20);
  band->AppendControl(*control);
  MLayout::Accumulators acc;
  for (int pass = 0; pass < 2; ++pass) {
    try {
      if (pass == 0) {
        band->Arrange(window, {0, 0, 99, 99});
      } else {
        band->ComputeCurrentSize(window, acc);
      }
      FAIL() << "no exception";
    } catch (const MException& e) {
      EXPECT_EQ(e.GetMessage(), MString("Invalid side-layout direction."));
    }
  }
  EXPECT_EQ(control->position, (MControlBase::Point{0, 0}));
  EXPECT_EQ(acc.usedWidth, 0);
}

TEST_F(MLayoutSideTest, ASinglePlasticControlFitsTheBandAcrossTheArea) {
  style.frame = 1;
  auto* top = new MLayoutTop(&window);
  TestControl* text = Make(0, 0, 100, 0);
  text->flags.plastic = true;
  text->area = 1000;  // inner height = 1000 / inner width
  top->AppendControl(*text);
  // The area is 102 wide and the frame takes 1 on each side, leaving 100. 1000 / 100 gives 10
  // lines of height, and the frame adds 2. This fitted height, not the 0 the control was made
  // with, sets the band's thickness.
  const MRect rest = top->Arrange(window, {0, 0, 101, 99});
  // Inner width 100 gives inner height 10, framed 12.
  EXPECT_EQ(text->minimalSize.y, 12);
  EXPECT_EQ(rest.top, 12);
  EXPECT_EQ(text->size, (MControlBase::Point{102, 12}));
}

// Each control offers both directions, bits 1 and 2, but only the axis with a stretch ratio
// counts: the vertical ratio of a yields 2, the horizontal one of b yields 1. The window combines
// its layouts to 3, and a hidden control contributes nothing.
TEST_F(MLayoutSideTest, PlasticDirectionsComeFromStretchableControls) {
  auto* left = new MLayoutLeft(&window);
  auto* row = new MLayoutHorizontal(&window);
  TestControl* a = Make(10, 10, 0, 100);
  a->directions = 3;
  TestControl* b = Make(10, 10, 100, 0);
  b->directions = 3;
  left->AppendControl(*a);
  row->AppendControl(*b);
  EXPECT_EQ(left->GetPlasticDirections(), 2);
  EXPECT_EQ(row->GetPlasticDirections(), 1);
  EXPECT_EQ(window.GetPlasticDirections(), 3);
  a->flags.visible = false;
  EXPECT_EQ(left->GetPlasticDirections(), 0);
}

}  // namespace
