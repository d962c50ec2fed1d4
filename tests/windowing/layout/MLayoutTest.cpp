/*
 * Covers what layouts have in common: ownership by a control, registering and releasing controls,
 * default borders and spacing, and the size computers. It also runs several kinds together to
 * check that arranging and sizing need no heap memory. The detach tests work from a table of
 * layout kinds, take the middle of three controls out by each of two ways, and compare text
 * snapshots of what owner and layout still hold. A layout with an owner is deleted by that owner,
 * which is why those are made with new and the ones without an owner live on the stack.
 */
#include "foundation/MException.h"
#include "streams/xml/MXMLItem.h"
#include "support/AllocationCounter.h"
#include "windowing/layout/LayoutFixture.h"
#include "windowing/layout/MLayout.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutCorner.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"
#include "windowing/layout/MLayoutSwitch.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using vellisant::test::LayoutTest;
using vellisant::test::TestControl;

using MLayoutBaseTest = LayoutTest;

TEST_F(MLayoutBaseTest, ALayoutJoinsItsOwnersListAndRegistersItsControls) {
  auto* layout = new MLayout(&window);
  ASSERT_EQ(window.layouts.GetCount(), 1);
  EXPECT_EQ(window.layouts[0], layout);
  TestControl* control = Make(10, 10);
  // Any value but 0 would do; it makes the reset done by AppendControl visible.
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

// The second removal finds no entry for the control and reports that as an exception instead of
// passing silently. Callers must not remove a control that has already left.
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

// A layout starts without default borders, so the first control keeps its {3, 4}. Loading sets
// only the vertical default, so the later control keeps 1 across and has its 9 replaced by 4.
TEST_F(MLayoutBaseTest, DefaultBordersOverwriteOnlyWhenNotNegative) {
  MLayout layout(nullptr);
  TestControl* own = Make(10, 10);
  own->layoutBorder = {3, 4};
  layout.AddControl(*own);
  EXPECT_EQ(own->layoutBorder, (MControlBase::Point{3, 4}));
  MXMLItem item(MString("top"));
  // The number is read up to the first character that does not belong to it, so "4x" counts as 4.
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
  // With no controls the spacing is 0 whatever the style says. Once a control is added, the
  // style's 5 and the layout's own 2 are summed to 7.
  EXPECT_EQ(layout.GetSpacing(), 0);
  layout.SetSpace(2);
  layout.AddControl(*Make(1, 1));
  EXPECT_EQ(layout.GetSpacing(), 7);
}

TEST_F(MLayoutBaseTest, DestroyingAControlTakesItOutOfItsLayout) {
  MLayout layout(nullptr);
  TestControl* control = Make(10, 10);
  layout.AddControl(*control);
  // The control has to unregister itself here, because the layout lives on and would otherwise
  // keep a pointer to freed memory.
  delete control;
  EXPECT_EQ(layout.GetControlCount(), 0);
}

// The opposite order of destruction: the control outlives its layout, so both its back pointer and
// its flag must be cleared.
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
  // A collapsed width of 0 means that collapsing leaves the width alone: the last case still
  // claims 50 + 2 * 2 = 54 across.
  int32_t collapsedWidth, collapsedHeight;
  int32_t currentW, currentH, minimalW, minimalH;  // expected, borders (2, 3) included
};

// Borders count on both sides, adding 4 to a width and 6 to a height. The current size uses the
// actual size, except that a plastic control claims its minimum: 10 + 4 and 5 + 6. The minimal
// size falls back to the minimum only on an axis that stretches or for a plastic control. A
// collapsed control claims its collapsed height now, 8 + 6 = 14, but a minimal height of 0,
// without even its borders.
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
    // The changing ratios mix fixed and stretchable controls, so that both ways of computing a
    // length run while allocations are counted.
    top->AppendControl(*Make(10 + i, 10, i % 2, 0));
    grid->AppendControl(*Make(10, 10 + i, i % 3, i % 2));
    overlay->AppendControl(*Make(10, 10));
    column->AppendControl(*Make(10, 10, 0, i % 2));
  }
  MXMLItem target(MString("button"));
  target.SetAttribute(MString("target"), MString("right"));
  TestControl* banded = Make(10, 10);
  corner->LoadControlPlacement(*banded, target);

  // Created after the setup, since building layouts and controls does allocate; only the passes
  // below may not.
  vellisant::test::AllocationCounter counter;
  MRect area{0, 0, 399, 299};
  // Each layout works on what the one before it left over, so the order in which they joined the
  // window matters.
  for (int32_t i = 0; i < window.layouts.GetCount(); ++i) area = MLayout::LayoutAt(window, i)->Arrange(window, area);
  MLayout::Accumulators current, minimal;
  for (int32_t i = 0; i < window.layouts.GetCount(); ++i) {
    MLayout::LayoutAt(window, i)->ComputeCurrentSize(window, current);
    MLayout::LayoutAt(window, i)->ComputeMinimalSize(window, minimal);
  }
  EXPECT_EQ(counter.Allocations(), 0);
}

// --- detaching -------------------------------------------------------------------------------------

struct DetachKind {
  const char* name;
  // Plain function pointers, which the table's lambdas can convert to because they capture
  // nothing.
  MLayout* (*make)(MControlBase* owner);
  // Places control `index` (0 to 2) the way this kind takes controls.
  void (*add)(MLayout& layout, MControlBase& control, int32_t index);
};

void Append(MLayout& layout, MControlBase& control, int32_t) { layout.AppendControl(control); }
// For the layout that refuses AppendControl: AddControl still puts the control on its list, so
// that it can be detached like the rest.
void Register(MLayout& layout, MControlBase& control, int32_t) { layout.AddControl(control); }
// The corner layout takes its controls through the target named in their XML. Three of the four
// corners are filled and the last one stays empty.
void IntoCorner(MLayout& layout, MControlBase& control, int32_t index) {
  static const char* const kTargets[] = {"corner0", "corner1", "corner2"};
  MXMLItem item(MString("button"));
  item.SetAttribute(MString("target"), MString(kTargets[index]));
  layout.LoadControlPlacement(control, item);
}

// Turns a constructor that needs only the owner into a function whose address fits the table.
template <class T>
MLayout* Plain(MControlBase* owner) {
  return new T(owner);
}

const DetachKind kDetachKinds[] = {
    {"MLayout", &Plain<MLayout>, &Append},
    {"MLayoutSwitch", &Plain<MLayoutSwitch>, &Append},
    {"MLayoutTop", &Plain<MLayoutTop>, &Append},
    {"MLayoutRight", &Plain<MLayoutRight>, &Append},
    {"MLayoutBottom", &Plain<MLayoutBottom>, &Append},
    {"MLayoutLeft", &Plain<MLayoutLeft>, &Append},
    {"MLayoutHorizontal", &Plain<MLayoutHorizontal>, &Append},
    {"MLayoutVertical", &Plain<MLayoutVertical>, &Append},
    {"MLayoutOccupyBorder", [](MControlBase* owner) -> MLayout* { return new MLayoutOccupyBorder(owner, 1, 2, 3, 4); },
     &Register},
    {"MLayoutSide", [](MControlBase* owner) -> MLayout* { return new MLayoutSide(owner, MLayoutSide::kTop); }, &Append},
    {"MLayoutClient",
     [](MControlBase* owner) -> MLayout* { return new MLayoutClient(owner, MLayoutClient::kVertical); }, &Append},
    // One column: every control has a row of its own.
    {"MLayoutGrid", [](MControlBase* owner) -> MLayout* { return new MLayoutGrid(owner, 1, 0); }, &Append},
    {"MLayoutCorner", &Plain<MLayoutCorner>, &IntoCorner},
};

// What the owner and the layout hold of the three controls a, b and c.
std::string Holdings(MControlBase& owner, MLayout& layout, MControlBase* const (&controls)[3]) {
  // Gives the controls the letters a to c by position, "-" for a null pointer and "?" for a
  // pointer to something else.
  auto name = [&](const MControlBase* control) -> std::string {
    for (int32_t i = 0; i < 3; ++i)
      if (controls[i] == control) return std::string(1, char('a' + i));
    return control ? "?" : "-";
  };
  std::string text = "list ";
  for (int32_t i = 0; i < layout.GetControlCount(); ++i) text += name(layout.GetControlAt(i));
  text += ", placed ";
  // L means flagged and pointing to this layout, "_" means fully released. The other two mark a
  // mismatch: "?" is flagged but points elsewhere, "!" is not flagged yet still points to a
  // layout.
  for (MControlBase* control : controls)
    text += control->flags.layoutPlaced ? (control->layout == &layout ? "L" : "?") : (control->layout ? "!" : "_");
  text += ", children ";
  for (MControlBase* child : owner.children) text += name(child);
  // The first cell of each row is enough, as the table creates the grid with a single column.
  if (auto* grid = dynamic_cast<MLayoutGrid*>(&layout)) {
    text += ", rows ";
    for (int32_t r = 0; r < grid->GetRowCount(); ++r) text += name(grid->GetRow(r).cells[0]) + "|";
  }
  if (auto* corner = dynamic_cast<MLayoutCorner*>(&layout)) {
    text += ", corners ";
    for (int32_t i = 0; i < 4; ++i) text += name(corner->GetCorner(i));
  }
  return text;
}

// Runs each kind twice with fresh objects, once through RemoveControl and once through
// DetachControl, always on the middle control.
TEST(MLayoutDetachTest, DetachingLeavesWhatRemovingLeavesInEveryLayoutKind) {
  for (const DetachKind& kind : kDetachKinds) {
    SCOPED_TRACE(kind.name);
    std::string left[2];
    for (int32_t detach = 0; detach < 2; ++detach) {
      TestControl owner(nullptr, 400, 300);
      MLayout* layout = kind.make(&owner);
      MControlBase* const controls[3] = {new TestControl(&owner, 10, 10), new TestControl(&owner, 20, 20),
                                         new TestControl(&owner, 30, 30)};
      for (int32_t i = 0; i < 3; ++i) kind.add(*layout, *controls[i], i);
      if (detach == 1) {
        layout->DetachControl(*controls[1]);
      } else {
        layout->RemoveControl(*controls[1]);
      }
      // Taken as text while owner and layout still exist, because both are gone by the time the
      // two runs are compared.
      left[detach] = Holdings(owner, *layout, controls);
    }
    // Equal snapshots alone would also pass if both ways failed alike, so the result is compared
    // with a fixed text too. In it b is off the list but remains a child of the owner.
    EXPECT_EQ(left[1], left[0]);
    std::string expected = "list ac, placed L_L, children abc";
    // The row that held b disappears, leaving two, whereas a corner keeps its slot and only
    // becomes empty.
    if (std::string(kind.name) == "MLayoutGrid") expected += ", rows a|c|";
    if (std::string(kind.name) == "MLayoutCorner") expected += ", corners a-c-";
    EXPECT_EQ(left[1], expected);
  }
}

// Detaching has to reach the virtual RemoveControl, or a derived class could not clean up its own
// records. Since this override does nothing but take notes, b must still be registered and in its
// cell afterwards.
TEST(MLayoutDetachTest, DetachingGoesThroughTheRemovalOfTheLayoutsOwnClass) {
  // Keeps every control and only notes what it was asked to remove.
  class Keeping : public MLayoutGrid {
   public:
    using MLayoutGrid::MLayoutGrid;
    void RemoveControl(MControlBase& control) override { asked.push_back(&control); }
    std::vector<MControlBase*> asked;
  };
  TestControl owner(nullptr, 400, 300);
  auto* layout = new Keeping(&owner, 2, 0);
  TestControl* a = new TestControl(&owner, 10, 10);
  TestControl* b = new TestControl(&owner, 20, 20);
  layout->AppendControl(*a);
  layout->AppendControl(*b);
  layout->DetachControl(*b);
  EXPECT_EQ(layout->asked, (std::vector<MControlBase*>{b}));
  EXPECT_EQ(layout->GetControlCount(), 2);
  EXPECT_EQ(b->layout, layout);
  EXPECT_EQ(layout->GetRow(0).cells[1], b);
}

}  // namespace
