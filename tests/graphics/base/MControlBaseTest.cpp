/*
 * Checks the base class of the controls: its parent and child tree, its coordinates and sizes, the
 * style lookup and the guard that suspends layout. A control joins its parent's list on
 * construction and leaves it on destruction, and a parent deletes the children it still has. Tests
 * therefore create most children with new and never delete them, or delete one on purpose to see
 * what the parent forgets. Coordinates build up from parent to child, so window positions have to
 * be updated from the root downwards.
 */
#include "foundation/MException.h"
#include "graphics/base/MControlBase.h"
#include "graphics/base/TestStyle.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

using vellisant::test::ScopedDefaultStyle;
using vellisant::test::TestControl;
using vellisant::test::TestStyle;

TEST(MControlBaseTree, ChildrenJoinAndLeaveTheirParentAndShareItsRoot) {
  auto window = std::make_unique<TestControl>(nullptr);
  auto* panel = new TestControl(window.get());
  auto* button = new TestControl(panel);
  auto* label = new TestControl(panel);
  EXPECT_EQ(window->root, window.get());
  EXPECT_EQ(button->root, window.get());
  ASSERT_EQ(panel->children.GetCount(), 2);
  EXPECT_EQ(panel->children[0], button);
  // Deleting a child directly is allowed: it takes itself out of the list first, so the parent
  // does not delete it again.
  delete button;
  ASSERT_EQ(panel->children.GetCount(), 1);
  EXPECT_EQ(panel->children[0], label);
  // The window deletes the rest of its tree.
}

TEST(MControlBaseTree, ADeletedChildLeavesNoPointerBehind) {
  TestControl window(nullptr);
  auto* panel = new TestControl(&window);
  auto* button = new TestControl(panel);
  panel->hoverChild = button;
  panel->captureChild = button;
  panel->focusedChild = button;
  // The root keeps a focus pointer of its own besides the one in the direct parent, so destruction
  // has to clear pointers in two controls.
  window.focusedControl = button;
  panel->SetClientControl(button);
  delete button;
  EXPECT_EQ(panel->hoverChild, nullptr);
  EXPECT_EQ(panel->captureChild, nullptr);
  EXPECT_EQ(panel->focusedChild, nullptr);
  EXPECT_EQ(panel->clientControl, nullptr);
  EXPECT_EQ(window.focusedControl, nullptr);
}

TEST(MControlBaseTree, IdsAreGivenOrCountedInConstructionOrder) {
  MControlBase parent(nullptr, MString("window"));
  // Children on the stack must be declared after their parent. They are then destroyed before it
  // and have left its list by the time it deletes what remains there.
  MControlBase first(&parent, MString());
  MControlBase second(&parent, MString());
  MControlBase named(&parent, MString("ok"));
  EXPECT_EQ(parent.GetID(), MString("window"));
  EXPECT_EQ(named.GetID(), MString("ok"));
  // The counter's start depends on the controls made earlier in the process, so only the step from
  // one control to the next is checked.
  const int64_t a = MString::ToInteger(first.GetID());
  EXPECT_EQ(MString::ToInteger(second.GetID()), a + 1);
  EXPECT_EQ(first.GetID(), MString::FromInteger(a));
}

TEST(MControlBaseTree, DefaultsAreThoseOfANewControl) {
  MControlBase control(nullptr, MString());
  EXPECT_EQ(control.layoutRatio, (MControlBase::Point{100, 100}));
  EXPECT_EQ(control.layoutBorder, (MControlBase::Point{0, 0}));
  EXPECT_EQ(control.placement, 0u);
  EXPECT_EQ(control.layoutPlacement, 1);
  EXPECT_EQ(control.controlType, MControlType::Control);
  EXPECT_EQ(control.helpFlags, 15u);
  EXPECT_EQ(control.maximalSize, (MControlBase::Point{2147483647, 2147483647}));
  EXPECT_TRUE(control.flags.visible);
  EXPECT_TRUE(control.flags.enabled);
  EXPECT_FALSE(control.flags.layoutPlaced);
  EXPECT_TRUE(control.pendingDirtyRect.IsEmpty());
}

TEST(MControlBaseGeometry, CurrentSizeIsTheCollapsedSizeWhereItIsNotZero) {
  TestControl control(nullptr, 100, 200);
  // A zero means that this direction does not collapse, so the width stays 100 while the height
  // drops to 20.
  control.collapsedSize = {0, 20};
  EXPECT_EQ(control.GetCurrentWidth(), 100);
  EXPECT_EQ(control.GetCurrentHeight(), 200);
  control.flags.collapsed = true;
  EXPECT_EQ(control.GetCurrentWidth(), 100);
  EXPECT_EQ(control.GetCurrentHeight(), 20);
}

TEST(MControlBaseGeometry, OriginInParentFollowsThePlacementFlags) {
  TestControl parent(nullptr, 200, 200);
  parent.clientRect = {4, 20, 199, 199};
  auto* child = new TestControl(&parent, 10, 10);
  child->position = {10, 5};
  child->scrollOffset = {0, -30};
  // By default the origin is position + scroll offset + the top left of the parent's client
  // rectangle: 10 + 0 + 4 = 14 and 5 - 30 + 20 = -5.
  EXPECT_EQ(child->GetOriginInParent(), (MControlBase::Point{14, -5}));
  child->flags.layoutPlaced = true;
  // A control placed by the layout leaves out the client rectangle but still scrolls: 5 - 30 =
  // -25.
  EXPECT_EQ(child->GetOriginInParent(), (MControlBase::Point{10, -25}));
  child->flags.rawPosition = true;
  // A raw position drops the scroll offset too, and wins although layoutPlaced is still set.
  EXPECT_EQ(child->GetOriginInParent(), (MControlBase::Point{10, 5}));
  child->flags.layoutPlaced = false;
  child->flags.rawPosition = false;
  child->flags.overlaycontrol = true;
  EXPECT_EQ(child->GetOriginInParent(), (MControlBase::Point{10, 5}));
}

TEST(MControlBaseGeometry, WindowPositionAddsTheParentsWindowPosition) {
  TestControl window(nullptr, 300, 300);
  window.position = {500, 400};  // on the screen: not part of window coordinates
  auto* panel = new TestControl(&window, 100, 100);
  panel->flags.layoutPlaced = true;
  panel->position = {30, 40};
  auto* child = new TestControl(panel, 10, 10);
  child->flags.layoutPlaced = true;
  child->position = {5, 6};
  // Each call adds the parent's stored windowPosition, so the parent has to be updated first. The
  // child ends at 30 + 5 = 35 and 40 + 6 = 46.
  window.UpdateAbsolutePosition();
  panel->UpdateAbsolutePosition();
  child->UpdateAbsolutePosition();
  EXPECT_EQ(window.windowPosition, (MControlBase::Point{0, 0}));
  EXPECT_EQ(child->windowPosition, (MControlBase::Point{35, 46}));
  // Right and bottom are inclusive: 5 + 10 - 1 = 14.
  EXPECT_EQ(child->GetRectInParent(), (MRect{5, 6, 14, 15}));
}

TEST(MControlBaseGeometry, PlasticCrossSizeGoesThroughTheStyleFrames) {
  // The style is declared before the control that points to it, so it outlives that control.
  TestStyle style;
  style.frame = 1;
  TestControl control(nullptr);
  control.style = &style;
  control.area = 1000;
  // Inner width 100 - 2, inner height 1000 / 98 = 10, framed 12.
  EXPECT_EQ(control.GetPlasticCrossSize(0, 100), 12);
  control.style = nullptr;
  // Without frames the other side is simply the area divided by the given one: 1000 / 100 = 10.
  EXPECT_EQ(control.GetPlasticCrossSize(1, 100), 10);  // no style at all: no frames
}

TEST(MControlBaseGeometry, PlasticSizeOfTheBaseIsNotImplemented) {
  MControlBase control(nullptr, MString());
  try {
    control.ComputePlasticSize(0, 10);
    FAIL() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetMessage(), MString("Service \"compute plastic control size\" is not implemented."));
  }
}

TEST(MControlBaseStyle, ARootWithoutStyleUsesTheDefaultStyle) {
  TestStyle own;
  TestStyle fallback;
  TestControl window(nullptr);
  auto* child = new TestControl(&window);
  EXPECT_EQ(child->GetStyle(), nullptr);
  // The default style applies while this scope object lives. It is asked last: once the root has a
  // style of its own, the child gets that one.
  ScopedDefaultStyle scope(&fallback);
  EXPECT_EQ(child->GetStyle(), &fallback);
  window.style = &own;
  EXPECT_EQ(child->GetStyle(), &own);
}

TEST(MControlBaseStyle, PlasticDirectionsAskTheVisibleClientControlFirst) {
  TestControl owner(nullptr);
  EXPECT_EQ(owner.GetPlasticDirections(), 0);
  auto* client = new TestControl(&owner);
  client->directions = 1;
  owner.SetClientControl(client);
  // Becoming the client control also hands the child's placement to the layout.
  EXPECT_TRUE(client->flags.layoutPlaced);
  EXPECT_EQ(owner.GetPlasticDirections(), 1);
  // A hidden client is not asked, and the owner falls back on its own answer, 0 here. The client
  // pointer itself stays set until the client is deleted.
  client->flags.visible = false;
  EXPECT_EQ(owner.GetPlasticDirections(), 0);
  delete client;
  EXPECT_EQ(owner.clientControl, nullptr);
}

TEST(MLayoutSuspendGuardTest, RestoresTheRootsLaidOutFlagAlsoOnException) {
  TestControl window(nullptr);
  auto* child = new TestControl(&window);
  window.flags.laidOut = true;
  try {
    // The guard is given the child but clears the flag on the root of its tree. Its destructor
    // puts back the earlier value, here true, while the exception unwinds the block.
    MLayoutSuspendGuard guard(*child);
    EXPECT_FALSE(window.flags.laidOut);
    throw std::runtime_error("passes");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(window.flags.laidOut);
}

}  // namespace
