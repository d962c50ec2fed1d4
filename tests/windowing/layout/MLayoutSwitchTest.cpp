/*
 * Covers a layout whose controls share one place, with at most one of them arranged at a time.
 * Arrange looks for the first visible control and ignores the others, and ShowControl decides
 * which one that is by changing the visible flags. Sizing looks at hidden controls as well.
 */
#include "windowing/layout/LayoutFixture.h"
#include "windowing/layout/MLayoutSwitch.h"

#include <gtest/gtest.h>

namespace {

using vellisant::test::LayoutTest;
using vellisant::test::TestControl;

using MLayoutSwitchTest = LayoutTest;

TEST_F(MLayoutSwitchTest, AFixedControlTakesItsWidthAndLeavesTheRest) {
  style.spacing = 4;
  auto* overlay = new MLayoutSwitch(&window);
  TestControl* control = Make(30, 20, 0, 100);
  overlay->AppendControl(*control);
  const MRect rest = overlay->Arrange(window, {10, 0, 99, 49});
  EXPECT_EQ(control->position, (MControlBase::Point{10, 0}));
  // Only the vertical ratio is set, so the width stays 30 while the height stretches over rows 0
  // to 49.
  EXPECT_EQ(control->size, (MControlBase::Point{30, 50}));
  EXPECT_EQ(rest, (MRect{43, 0, 99, 49}));
}

TEST_F(MLayoutSwitchTest, OnlyTheFirstVisibleControlIsArranged) {
  auto* overlay = new MLayoutSwitch(&window);
  TestControl* hidden = Make(30, 20, 100, 100);
  hidden->flags.visible = false;
  TestControl* shown = Make(30, 20, 100, 100);
  TestControl* later = Make(30, 20, 100, 100);
  overlay->AppendControl(*hidden);
  overlay->AppendControl(*shown);
  overlay->AppendControl(*later);
  // A control that stretches both ways uses up the area, so nothing is left to return.
  EXPECT_EQ(overlay->Arrange(window, {0, 0, 99, 49}), MRect::Empty());
  EXPECT_EQ(shown->size, (MControlBase::Point{100, 50}));
  EXPECT_EQ(hidden->size, (MControlBase::Point{30, 20}));
  EXPECT_EQ(later->size, (MControlBase::Point{30, 20}));
}

TEST_F(MLayoutSwitchTest, ShowControlShowsOneOrNoneUnderSuspendedLayout) {
  auto* overlay = new MLayoutSwitch(&window);
  TestControl* a = Make(30, 20);
  TestControl* b = Make(40, 25);
  overlay->AppendControl(*a);
  overlay->AppendControl(*b);
  // Set beforehand to show that ShowControl puts the flag back when it is done.
  window.flags.laidOut = true;
  overlay->ShowControl(b, true);
  EXPECT_FALSE(a->flags.visible);
  EXPECT_TRUE(b->flags.visible);
  EXPECT_EQ(window.updates, 1);
  EXPECT_TRUE(window.flags.laidOut);
  // Null matches no control, so both are hidden; with false as second argument the update count
  // stays at 1.
  overlay->ShowControl(nullptr, false);
  EXPECT_FALSE(a->flags.visible);
  EXPECT_FALSE(b->flags.visible);
  EXPECT_EQ(window.updates, 1);
  const MRect area{0, 0, 99, 99};
  EXPECT_EQ(overlay->Arrange(window, area), area);
  // Sizing counts hidden controls too.
  MLayout::Accumulators acc;
  overlay->ComputeCurrentSize(window, acc);
  // The larger of each dimension is taken, not the sum: 40 of 30 and 40, 25 of 20 and 25.
  EXPECT_EQ(acc.innerWidth, 40);
  EXPECT_EQ(acc.innerHeight, 25);
}

}  // namespace
