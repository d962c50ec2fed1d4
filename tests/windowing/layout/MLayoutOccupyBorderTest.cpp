/*
 * Exercises a layout that holds no controls and instead takes four margins off the area it is
 * given. The constructor sets the margins and XML can replace them one by one. Adding a control is
 * refused with an exception.
 */
#include "foundation/MException.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/LayoutFixture.h"
#include "windowing/layout/MLayoutOccupyBorder.h"

#include <gtest/gtest.h>

namespace {

using vellisant::test::LayoutTest;

using MLayoutOccupyBorderTest = LayoutTest;

TEST_F(MLayoutOccupyBorderTest, MarginsComeOffTheArea) {
  auto* border = new MLayoutOccupyBorder(&window, 5, 6, 7, 8);
  // The last two margins are subtracted from the far edges: right is 99 - 7 = 92, bottom 99 - 8 =
  // 91.
  EXPECT_EQ(border->Arrange(window, {0, 0, 99, 99}), (MRect{5, 6, 92, 91}));
  // Never inverted: right and bottom stop at the new left and top.
  EXPECT_EQ(border->Arrange(window, {0, 0, 9, 9}), (MRect{5, 6, 5, 6}));
  // The trails start at 1 so that a reset to 0 shows. Used width is 5 + 7, used height 6 + 8.
  MLayout::Accumulators acc{0, 0, 0, 0, 1, 1, 1, 1};
  border->ComputeCurrentSize(window, acc);
  EXPECT_EQ(acc.usedWidth, 12);
  EXPECT_EQ(acc.usedHeight, 14);
  EXPECT_EQ(acc.innerWidth, 0);
  EXPECT_EQ(acc.innerHeight, 14);
  EXPECT_EQ(acc.trailTop, 0);
}

TEST_F(MLayoutOccupyBorderTest, MarginsFromXMLDefaultToTheCurrentOnes) {
  auto* border = new MLayoutOccupyBorder(&window, 1, 2, 3, 4);
  MXMLItem item(MString("occupyborder"));
  item.SetAttribute(MString("x1"), MString("10"));
  item.SetAttribute(MString("y2"), MString("20"));
  border->LoadFromXML(item);
  // The item names only x1 and y2, so the margins 2 and 3 survive: right is 99 - 3 = 96, bottom 99
  // - 20 = 79.
  EXPECT_EQ(border->Arrange(window, {0, 0, 99, 99}), (MRect{10, 2, 96, 79}));
}

TEST_F(MLayoutOccupyBorderTest, RefusesControls) {
  auto* border = new MLayoutOccupyBorder(&window, 0, 0, 0, 0);
  try {
    border->AppendControl(*Make(1, 1));
    FAIL() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetMessage(), MString("Service \"add control to occupy-space layout\" is not implemented."));
  }
  EXPECT_EQ(border->GetControlCount(), 0);
}

}  // namespace
