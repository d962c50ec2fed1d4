#include "foundation/MException.h"
#include "streams/xml/MXMLItem.h"
#include "support/AllocationCounter.h"
#include "windowing/layout/LayoutFixture.h"
#include "windowing/layout/MLayout.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutCorner.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSwitch.h"

#include <gtest/gtest.h>

namespace {

using vellisant::test::LayoutTest;
using vellisant::test::TestControl;

using MLayoutBaseTest = LayoutTest;

TEST_F(MLayoutBaseTest, ALayoutJoinsItsOwnersListAndRegistersItsControls) {
  auto* layout = new MLayout(&window);
  ASSERT_EQ(window.layouts.GetCount(), 1);
  EXPECT_EQ(window.layouts[0], layout);
  TestControl* control = Make(10, 10);
  control->placement = 7;
  layout->AppendControl(*control);
  EXPECT_TRUE(control->flags.layoutPlaced);
  EXPECT_EQ(control->layout, layout);
  EXPECT_EQ(control->placement, 0u);
  layout->RemoveControl(*control);
  EXPECT_FALSE(control->flags.layoutPlaced);
  EXPECT_EQ(control->layout, nullptr);
}

TEST_F(MLayoutBaseTest, WithoutOwnerALayoutIsUnattachedAndStillTakesControls) {
  MLayout layout(nullptr);
  TestControl* control = Make(10, 10);
  layout.AddControl(*control);
  EXPECT_EQ(layout.GetControlCount(), 1);
  EXPECT_TRUE(window.layouts.IsEmpty());
}

TEST_F(MLayoutBaseTest, RemovingAControlTwiceThrowsIndexOutOfRange) {
  MLayout layout(nullptr);
  TestControl* control = Make(10, 10);
  layout.AddControl(*control);
  layout.RemoveControl(*control);
  try {
    layout.RemoveControl(*control);
    FAIL() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetMessage(), MString("Index out of range."));
  }
}

TEST_F(MLayoutBaseTest, DefaultBordersOverwriteOnlyWhenNotNegative) {
  MLayout layout(nullptr);
  TestControl* own = Make(10, 10);
  own->layoutBorder = {3, 4};
  layout.AddControl(*own);
  EXPECT_EQ(own->layoutBorder, (MControlBase::Point{3, 4}));
  MXMLItem item(MString("top"));
  item.SetAttribute(MString("deflayoutbordery"), MString("4x"));
  item.SetAttribute(MString("layoutspace"), MString("-3"));
  layout.LoadFromXML(item);
  EXPECT_EQ(layout.GetSpace(), -3);
  TestControl* later = Make(10, 10);
  later->layoutBorder = {1, 9};  // what the control's own XML said
  layout.AddControl(*later);
  EXPECT_EQ(later->layoutBorder, (MControlBase::Point{1, 4}));
}

TEST_F(MLayoutBaseTest, TheBaseArrangeLeavesTheAreaAndSpacingNeedsAControl) {
  style.spacing = 5;
  auto& layout = *new MLayout(&window);  // the window owns it
  const MRect area{1, 2, 30, 40};
  EXPECT_EQ(layout.Arrange(window, area), area);
  EXPECT_EQ(layout.GetSpacing(), 0);
  layout.SetSpace(2);
  layout.AddControl(*Make(1, 1));
  EXPECT_EQ(layout.GetSpacing(), 7);
}

TEST_F(MLayoutBaseTest, DestroyingAControlTakesItOutOfItsLayout) {
  MLayout layout(nullptr);
  TestControl* control = Make(10, 10);
  layout.AddControl(*control);
  delete control;
  EXPECT_EQ(layout.GetControlCount(), 0);
}

TEST_F(MLayoutBaseTest, DeletingTheLayoutsReleasesTheirControls) {
  auto* layout = new MLayout(&window);
  TestControl* control = Make(10, 10);
  layout->AddControl(*control);
  window.DeleteLayouts();
  EXPECT_TRUE(window.layouts.IsEmpty());
  EXPECT_EQ(control->layout, nullptr);
  EXPECT_FALSE(control->flags.layoutPlaced);
}

struct ComputerCase {
  const char* name;
  int32_t width, height, minWidth, minHeight, ratioX, ratioY;
  bool plastic, collapsed;
  int32_t collapsedWidth, collapsedHeight;
  int32_t currentW, currentH, minimalW, minimalH;  // expected, borders (2, 3) included
};

TEST_F(MLayoutBaseTest, SizeComputersClaimWhatTheControlShowsOrNeeds) {
  const ComputerCase cases[] = {
      {"fixed", 50, 20, 10, 5, 0, 0, false, false, 0, 0, 54, 26, 54, 26},
      {"stretchable", 50, 20, 10, 5, 100, 100, false, false, 0, 0, 54, 26, 14, 11},
      {"plastic", 50, 20, 10, 5, 0, 0, true, false, 0, 0, 14, 11, 14, 11},
      {"collapsed", 50, 20, 10, 5, 0, 0, false, true, 30, 8, 34, 14, 34, 0},
      {"collapsed keeping width", 50, 20, 10, 5, 0, 100, false, true, 0, 8, 54, 14, 54, 0},
  };
  for (const ComputerCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestControl* control = Make(c.width, c.height, c.ratioX, c.ratioY);
    control->minimalSize = {c.minWidth, c.minHeight};
    control->layoutBorder = {2, 3};
    control->flags.plastic = c.plastic;
    control->flags.collapsed = c.collapsed;
    control->collapsedSize = {c.collapsedWidth, c.collapsedHeight};
    const MLayout::CurrentSizeComputer current;
    const MLayout::MinimalSizeComputer minimal;
    EXPECT_EQ(current.GetWidth(*control), c.currentW);
    EXPECT_EQ(current.GetHeight(*control), c.currentH);
    EXPECT_EQ(minimal.GetWidth(*control), c.minimalW);
    EXPECT_EQ(minimal.GetHeight(*control), c.minimalH);
  }
}

TEST_F(MLayoutBaseTest, ArrangingAndSizingAllocateNothing) {
  auto* top = new MLayoutTop(&window);
  auto* grid = new MLayoutGrid(&window, 3, 0);
  auto* corner = new MLayoutCorner(&window);
  auto* overlay = new MLayoutSwitch(&window);
  auto* column = new MLayoutVertical(&window);
  for (int32_t i = 0; i < 9; ++i) {
    top->AppendControl(*Make(10 + i, 10, i % 2, 0));
    grid->AppendControl(*Make(10, 10 + i, i % 3, i % 2));
    overlay->AppendControl(*Make(10, 10));
    column->AppendControl(*Make(10, 10, 0, i % 2));
  }
  MXMLItem target(MString("button"));
  target.SetAttribute(MString("target"), MString("right"));
  TestControl* banded = Make(10, 10);
  corner->LoadControlPlacement(*banded, target);

  vellisant::test::AllocationCounter counter;
  MRect area{0, 0, 399, 299};
  for (int32_t i = 0; i < window.layouts.GetCount(); ++i) area = MLayout::LayoutAt(window, i)->Arrange(window, area);
  MLayout::Accumulators current, minimal;
  for (int32_t i = 0; i < window.layouts.GetCount(); ++i) {
    MLayout::LayoutAt(window, i)->ComputeCurrentSize(window, current);
    MLayout::LayoutAt(window, i)->ComputeMinimalSize(window, minimal);
  }
  EXPECT_EQ(counter.Allocations(), 0);
}

}  // namespace
