/*
 * Places controls in the corners and edge bands of an area and checks what remains in the middle.
 * Controls go in through Target, which reads the place from an XML attribute; Arrange then
 * positions them and returns the rest of the area. Rectangles include their last pixel, so {0, 0,
 * 99, 99} is 100 by 100.
 */
#include "foundation/MException.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/LayoutFixture.h"
#include "windowing/layout/MLayoutCorner.h"

#include <gtest/gtest.h>

namespace {

using vellisant::test::LayoutTest;
using vellisant::test::TestControl;

class MLayoutCornerTest : public LayoutTest {
 protected:
  MLayoutCornerTest() : corner(*new MLayoutCorner(&window)) {}

  // The control is appended before its target is read, so a bad target throws while the control is
  // already in the layout.
  void Target(TestControl* control, const char* target) {
    MXMLItem item(MString("button"));
    item.SetAttribute(MString("target"), MString(target));
    corner.AppendControl(*control);
    corner.LoadControlPlacement(*control, item);
  }

  MLayoutCorner& corner;
};

TEST_F(MLayoutCornerTest, AnEmptyCornerLayoutLeavesTheAreaAndClearsTheTrails) {
  const MRect area{0, 0, 99, 99};
  EXPECT_EQ(corner.Arrange(window, area), area);
  // Distinct non-zero values show which fields are cleared and which are kept.
  MLayout::Accumulators acc{1, 2, 3, 4, 5, 6, 7, 8};
  corner.ComputeCurrentSize(window, acc);
  EXPECT_EQ(acc.usedWidth, 1);
  EXPECT_EQ(acc.usedHeight, 2);
  EXPECT_EQ(acc.innerWidth, 3);
  EXPECT_EQ(acc.innerHeight, 4);
  EXPECT_EQ(acc.trailLeft, 0);
  EXPECT_EQ(acc.trailBottom, 0);
}

TEST_F(MLayoutCornerTest, TargetsMatchWithoutCaseAndFillTheCell) {
  TestControl* control = Make(20, 10);
  control->minimalSize = {20, 10};
  Target(control, "CORNER2");
  EXPECT_EQ(corner.GetCorner(2), control);
  EXPECT_EQ(control->layoutPlacement, 0);
  const MRect rest = corner.Arrange(window, {0, 0, 99, 99});
  // Corner 2 is the lower left: a height of 10 in 100 rows starts at 90, and the rest begins at x
  // 20 and ends at y 89.
  EXPECT_EQ(control->position, (MControlBase::Point{0, 90}));
  EXPECT_EQ(rest, (MRect{20, 0, 99, 89}));
}

TEST_F(MLayoutCornerTest, ASecondControlReplacesTheFirstInACorner) {
  TestControl* first = Make(20, 10);
  TestControl* second = Make(20, 10);
  Target(first, "corner0");
  Target(second, "corner0");
  EXPECT_EQ(corner.GetCorner(0), second);
  EXPECT_EQ(first->layout, nullptr);
  // Deleting a control also empties its corner, so no stale pointer stays behind.
  delete second;
  EXPECT_EQ(corner.GetCorner(0), nullptr);
}

TEST_F(MLayoutCornerTest, BandsSurroundTheArea) {
  style.spacing = 2;
  SetDefaultStyle(&style);
  TestControl* top = Make(30, 10);
  top->minimalSize = {30, 10};
  Target(top, "top");
  TestControl* left = Make(15, 40);
  left->minimalSize = {15, 40};
  Target(left, "Left");
  const MRect rest = corner.Arrange(window, {0, 0, 99, 99});
  // The style belongs to the fixture and must not remain the default after the test.
  SetDefaultStyle(nullptr);
  // The bands' minimal sizes include their own spacing: 10 + 2 and 15 + 2.
  EXPECT_EQ(rest, (MRect{19, 14, 99, 99}));
  // Each band starts beyond the other one: left at 10 + 2 = 12, top at 15 + 2 = 17. One more
  // spacing of 2 leads to the middle area at (19, 14).
  EXPECT_EQ(left->position.y, 12);
  EXPECT_EQ(top->position.x, 17);
}

TEST_F(MLayoutCornerTest, UnknownOrMissingTargetsAreRefused) {
  TestControl* control = Make(20, 10);
  MXMLItem missing(MString("button"));
  try {
    corner.LoadControlPlacement(*control, missing);
    FAIL() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetMessage(), MString("Could not find required attribute (target)."));
  }
  try {
    Target(control, "middle");
    FAIL() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetMessage(), MString("Invalid target for corner layout."));
  }
  // The refused target took the control out of the layout again.
  EXPECT_EQ(control->layout, nullptr);
}

}  // namespace
