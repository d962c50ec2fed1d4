/*
 * Exercises a GUI control tree from construction to destruction: default values, enabling, focus,
 * visibility, collapsing, XML loading, style data, owned objects and the window lock. The plain
 * tests need only bare controls, while the fixture tests build a small tree of probes under a root
 * and give that root a window. They then change one thing and compare what the probes, the
 * recording style and renderer, and the window backend noted down. Order matters in the setup:
 * focus can move only along a traversal list built after the children exist, and a root not yet
 * laid out suppresses repaints. Where a test needs just the effects of its last call, it clears
 * the recorder first.
 */
#include "ControlFixture.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/core/MControl.h"
#include "foundation/MException.h"
#include "foundation/threads/MEventProcessor.h"
#include "streams/MEncoding.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace vellisant::test {
namespace {

// --- the record --------------------------------------------------------------------------------

TEST(MControlRecord, ControlsWithoutIdAreNumberedFromZeroInAFreshProcess) {
  // The default style forks the running process, so the child would inherit a counter already
  // advanced by controls from earlier tests. The threadsafe style starts the executable again
  // instead, which is what makes the IDs "0", "1" and "2" predictable. The parent's explicit ID
  // "ok" must not use up a number.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child re-runs only this test: the process-wide counter starts at 0.
  EXPECT_EXIT(
      {
        MControl parent(nullptr, MString("ok"));
        MControl* a = new MControl(&parent, MString());
        MControl* b = new MControl(&parent, MString());
        MControl* c = new MControl(&parent, MString());
        const bool right = parent.GetID() == MString("ok") && a->GetID() == MString("0") &&
                           b->GetID() == MString("1") && c->GetID() == MString("2");
        std::exit(right ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Each constructor call adds the new control to the parent's list, so the counts run 1, 2, 3, 4,
// 5. The third child makes the capacity jump from 2 to 4, the fourth still fits, and the fifth
// doubles it to 8.
TEST(MControlRecord, ChildrenCapacityGrowsToTheNextPowerOfTwo) {
  MControl parent(nullptr, MString("p"));
  const int32_t expected[] = {1, 2, 4, 4, 8};
  for (int32_t capacity : expected) {
    new MControl(&parent, MString());
    EXPECT_EQ(parent.children.GetCapacity(), capacity) << "after child " << parent.children.GetCount();
  }
}

// Other tests build on these values without setting them, for example helpFlags of 15 in the help
// tests and layoutPlacement of 1 in the XML tests. A changed default therefore shows up here
// first.
TEST(MControlRecord, Defaults) {
  MControl control(nullptr, MString("c"));
  // A control without a parent is the root of its own tree.
  EXPECT_EQ(control.root, &control);
  EXPECT_EQ(control.controlType, MControlType::Control);
  EXPECT_EQ(control.helpFlags, 15u);
  EXPECT_EQ(control.borderGrabWidth, 6);
  EXPECT_EQ(control.layoutPlacement, 1);
  EXPECT_EQ(control.layoutRatio, (MControlBase::Point{100, 100}));
  EXPECT_EQ(control.maximalSize, (MControlBase::Point{2147483647, 2147483647}));
  EXPECT_FLOAT_EQ(control.aspectFactor, 1.0f);
  EXPECT_TRUE(control.flags.visible && control.flags.enabled && control.flags.tabstop);
  EXPECT_TRUE(control.flags.childrenEnabled && control.flags.closeonescape && control.flags.draggable);
  EXPECT_FALSE(control.flags.collapsed || control.flags.laidOut || control.flags.kept);
  EXPECT_TRUE(control.coreFlags.sizeFromStyle && control.coreFlags.closeWhenDeactivated);
  EXPECT_FALSE(control.coreFlags.moveBlocked || control.coreFlags.askBeforeClosing ||
               control.coreFlags.minimalSizeDetected || control.coreFlags.window);
  // The lock belongs to a control that has a window, so a bare one has none and code that runs
  // before then must cope with null.
  EXPECT_EQ(control.windowLock, nullptr);
}

// A collapsed size of 0 on an axis means that none is set there. With {0, 20} the width therefore
// falls back to the normal 100 while the height becomes 20.
TEST(MControlRecord, CurrentSizeTakesTheCollapsedSizeWhereItIsSet) {
  MControl control(nullptr, MString("c"));
  control.size = {100, 200};
  control.collapsedSize = {0, 20};
  control.flags.collapsed = true;
  EXPECT_EQ(control.GetCurrentWidth(), 100);
  EXPECT_EQ(control.GetCurrentHeight(), 20);
}

// A control type has to supply its own computation; asking the base throws. The exception is
// caught by hand because the message is compared too, and FAIL covers the path on which nothing is
// thrown.
TEST(MControlRecord, ComputePlasticSizeOfTheBaseIsNotImplemented) {
  MControl control(nullptr, MString("c"));
  try {
    control.ComputePlasticSize(0, 10);
    FAIL() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetMessage(), MString("Service \"compute plastic control size\" is not implemented."));
  }
}

// --- enabling and the effective state ----------------------------------------------------------

TEST_F(ControlTest, ParentSwitchDisablesEveryChildButAnExemptOne) {
  // The tree is window -> panel -> {plain -> grandchild, exempt}, so the switch on the panel is
  // checked one and two levels down.
  Probe window(nullptr, MString("w"));
  Probe* panel = new Probe(&window);
  Probe* plain = new Probe(panel);
  Probe* exempt = new Probe(panel);
  Probe* grandchild = new Probe(plain);
  exempt->flags.exemptFromParentSwitch = true;
  MakeWindow(window);
  panel->flags.childrenEnabled = false;
  // The switch concerns what lies below the panel; the panel itself stays enabled.
  EXPECT_TRUE(panel->IsEffectivelyEnabled());
  EXPECT_FALSE(plain->IsEffectivelyEnabled());
  // The grandchild's own parent has its switch on. It is disabled only because the state is worked
  // out through every ancestor.
  EXPECT_FALSE(grandchild->IsEffectivelyEnabled());
  EXPECT_TRUE(exempt->IsEffectivelyEnabled());
  // A disabled ancestor still disables the exempt child.
  window.SetEnabled(false);
  EXPECT_FALSE(exempt->IsEffectivelyEnabled());
}

// Disabling has to reach the linked control before the next focus owner is chosen. Otherwise the
// focus would land on the edit, which comes right after the label in the ring and is about to be
// disabled itself.
TEST_F(ControlTest, DisablingTheFocusedControlMovesTheFocusAndDisablesItsLinkedControl) {
  Probe window(nullptr, MString("w"));
  Probe* label = new Probe(&window);
  Probe* edit = new Probe(&window);
  Probe* after = new Probe(&window);
  label->linkedControl = edit;
  MakeWindow(window);
  // The search for the next focus owner follows this ring, so it has to be built once all children
  // are in place.
  window.RebuildTraversalList();
  label->SetFocus();
  ASSERT_TRUE(label->HasFocus());
  EXPECT_EQ(window.focusedChild, label);

  // The ring is window, label, edit, after. The label and its linked edit drop out, which leaves
  // the last child as the next one able to take the focus.
  label->SetEnabled(false);
  EXPECT_FALSE(edit->flags.enabled);
  // The linked edit is disabled too, so the focus goes past it.
  EXPECT_EQ(window.focusedControl, after);
  EXPECT_EQ(window.focusedChild, after);
  // Exactly one loss and one gain: the focus moves in a single step and does not stop at the edit
  // on the way.
  EXPECT_EQ(label->Count(kInputFocusLost), 1);
  EXPECT_EQ(after->Count(kInputFocusGained), 1);
}

// The links form a cycle, a to b and back to a. Passing the new state on has to end when it meets
// a control that already has it, or the calls would recurse without end.
TEST_F(ControlTest, LinkedControlsThatLinkBackStop) {
  Probe window(nullptr, MString("w"));
  Probe* a = new Probe(&window);
  Probe* b = new Probe(&window);
  a->linkedControl = b;
  b->linkedControl = a;
  a->SetEnabled(false);
  EXPECT_FALSE(a->flags.enabled);
  EXPECT_FALSE(b->flags.enabled);
}

TEST_F(ControlTest, SetControlsEnabledAndRefreshControlListWalkTheList) {
  Probe window(nullptr, MString("w"));
  Probe* a = new Probe(&window);
  Probe* b = new Probe(&window);
  MakeWindow(window);
  MList<MControl*> list;
  // Added in the opposite order to creation, so that the expected {b, a} can only come from
  // walking the list and not from walking the window's children.
  list.Add(b);
  list.Add(a);
  SetControlsEnabled(list, false);
  EXPECT_FALSE(a->flags.enabled || b->flags.enabled);
  // Drops whatever the disabling recorded, so that the comparison below sees the refresh alone.
  style->recorder->Clear();
  RefreshControlList(list);
  EXPECT_EQ(style->recorder->invalidated, (std::vector<MControlBase*>{b, a}));
}

// Changing a panel has to move the focus even though the focused control is a descendant whose own
// flags stay as they were. Both ways of making the panel unusable go through the same checks, each
// on a fresh window.
TEST_F(ControlTest, DisablingOrHidingAPanelMovesTheFocusOutOfIt) {
  struct Case {
    const char* name;
    bool hide;
  };
  for (const Case c : {Case{"disable", false}, Case{"hide", true}}) {
    SCOPED_TRACE(c.name);
    Probe window(nullptr, MString("w"));
    Probe* panel = new Probe(&window);
    Probe* inside = new Probe(panel);
    Probe* outside = new Probe(&window);
    // Shown: hidden controls of a window being built could still take it.
    backend->show(MakeWindow(window));
    window.RebuildTraversalList();
    inside->SetFocus();
    // A container counts as having the focus when a control inside it does, and its sibling does
    // not.
    EXPECT_TRUE(panel->HasFocus());
    EXPECT_FALSE(outside->HasFocus());
    if (c.hide) {
      panel->SetVisible(false);
    } else {
      panel->SetEnabled(false);
    }
    EXPECT_EQ(window.focusedControl, outside);
    // With nothing left to take it, nobody has the focus.
    outside->SetEnabled(false);
    // The inner control still has its own flags set, but its panel is disabled or hidden, so it
    // must not get the focus back. The result is null and not a control that cannot be used.
    EXPECT_EQ(window.focusedControl, nullptr);
    EXPECT_EQ(outside->Count(kInputFocusLost), 1);
  }
}

// The guard is given a child but clears the flag of that child's root, since the root's flag
// decides whether updates run. Leaving the block through an exception shows that the guard's
// destructor does the restoring.
TEST_F(ControlTest, LayoutSuspendGuardRestoresTheRootsFlag) {
  Probe window(nullptr, MString("w"));
  Probe* child = new Probe(&window);
  // Set by hand, because there is no window here to do a layout; without it a restored flag would
  // look the same as one never touched.
  window.flags.laidOut = true;
  try {
    MLayoutSuspendGuard guard(*child);
    EXPECT_FALSE(window.flags.laidOut);
    child->Update();
    // With the root's flag cleared, Update returns without a repaint.
    EXPECT_TRUE(style->recorder->invalidated.empty());
    throw MException(MString("any"));
  } catch (const MException&) {
  }
  EXPECT_TRUE(window.flags.laidOut);
}

TEST_F(ControlTest, InvalidatorRepaintsThroughTheRendererOnceLaidOut) {
  Probe window(nullptr, MString("w"), 80, 60);
  // The false argument leaves the window not laid out, so the first invalidation below has to be
  // dropped.
  MakeWindow(window, false);
  // Calls go through the interface that the invalidator sees, not through the control's own type.
  MControlInvalidator::Control& view = window;
  EXPECT_EQ(view.GetInvalidatorSize().width, 80);
  EXPECT_EQ(view.GetInvalidatorSize().height, 60);
  view.InvalidateDirtyRect({0, 0, 9, 9});
  EXPECT_TRUE(style->recorder->invalidated.empty());
  window.flags.laidOut = true;
  view.InvalidateDirtyRect({0, 0, 9, 9});
  EXPECT_EQ(style->recorder->invalidated, (std::vector<MControlBase*>{&window}));
}

// --- deleting children and the traversal ring --------------------------------------------------

TEST_F(ControlTest, DeletingFromAnIndexSkipsKeptChildren) {
  Probe window(nullptr, MString("w"));
  Probe* kids[5];
  for (Probe*& kid : kids) kid = new Probe(&window);
  kids[2]->flags.kept = true;
  // This one is not in the window's own list, so it shows that the ring loses deeper descendants
  // of a deleted child as well.
  new Probe(kids[3]);  // a grandchild goes with its parent
  MakeWindow(window);
  window.RebuildTraversalList();

  // Deletion starts at index 2, but the child there is kept. The children at 3 and 4 go, which
  // leaves indexes 0 to 2 with their old pointers. The answer is false because no deleted control
  // had the focus.
  EXPECT_FALSE(window.DeleteChildren(2));
  // An assertion and not an expectation, since the loop below indexes the list and must not run on
  // a shorter one.
  ASSERT_EQ(window.children.GetCount(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(window.children[i], kids[i]);
  // The ring holds no deleted control: kids[2] now leads back to kids[0]
  // (the window left the ring).
  EXPECT_EQ(kids[2]->nextInTraversal, kids[0]);
  EXPECT_EQ(kids[0]->previousInTraversal, kids[2]);
  EXPECT_EQ(window.nextInTraversal, nullptr);
}

// The result tells the caller that the focus went with the deleted controls. It does not move to a
// remaining control by itself, so a caller that wants a new focus owner has to choose one.
TEST_F(ControlTest, DeletingTheFocusedControlAnswersTrueAndLeavesNoFocus) {
  Probe window(nullptr, MString("w"));
  Probe* first = new Probe(&window);
  Probe* panel = new Probe(&window);
  Probe* inner = new Probe(panel);
  MakeWindow(window);
  window.RebuildTraversalList();
  inner->SetFocus();
  // Index 1 is the panel. The focused control is its child, so the answer takes account of whole
  // subtrees and not just of the direct children.
  EXPECT_TRUE(window.DeleteChildren(1));
  EXPECT_EQ(window.focusedControl, nullptr);
  EXPECT_EQ(window.focusedChild, nullptr);
  ASSERT_EQ(window.children.GetCount(), 1);
  EXPECT_EQ(window.children[0], first);
  // From 0: the style forgets the control's image and caption buttons.
  style->recorder->Clear();
  style->captionReleases.clear();
  // Starting from 0 empties the list and also releases the style data of the window itself. The
  // answer is false this time because the focus was already gone.
  EXPECT_FALSE(window.DeleteChildren(0));
  EXPECT_TRUE(window.children.IsEmpty());
  // Only the first entry is checked: the window's own release has to come before any from the
  // children being deleted.
  EXPECT_EQ(style->captionReleases.front(), &window);
}

// A control comes before its children, and its children before its next sibling. The last control
// leads back to the root, so a search for the next focus owner can start anywhere and wrap around.
TEST_F(ControlTest, TraversalRingIsDepthFirstPreOrder) {
  Probe window(nullptr, MString("w"));
  Probe* a = new Probe(&window);
  Probe* a1 = new Probe(a);
  Probe* a2 = new Probe(a);
  Probe* b = new Probe(&window);
  window.RebuildTraversalList();
  // The window stands at both ends so that the closing link is checked like the others; six
  // entries give five links, each tested in both directions.
  const MControlBase* order[] = {&window, a, a1, a2, b, &window};
  for (int32_t i = 0; i + 1 < 6; ++i) {
    EXPECT_EQ(order[i]->nextInTraversal, order[i + 1]) << i;
    EXPECT_EQ(order[i + 1]->previousInTraversal, order[i]) << i;
  }
  // A deleted control leaves the ring closed behind it.
  delete a;
  // Both a1 and a2 are deleted with their parent, so three neighbouring entries leave the ring at
  // once and the window links straight to b.
  EXPECT_EQ(window.nextInTraversal, b);
  EXPECT_EQ(b->previousInTraversal, &window);
}

// --- notifications -----------------------------------------------------------------------------

class NotifyTarget : public MEventTarget {
 public:
  // Keeps the last parameters as well as the count, so that a test can tell a direct call from one
  // made by the event processor.
  void OnNotify(MOnNotifyParams& params) {
    ++calls;
    processor = params.processor;
    source = params.source;
  }
  void OnEnable(MOnEnableChildrenParams& params) { enabled.push_back(params.enabled); }
  int32_t calls = 0;
  // Starts as a pointer that is neither null nor real. A direct call reports null, and with null
  // as the start value a handler that never stored anything would pass. It is only compared and
  // must not be dereferenced.
  MEventProcessor* processor = reinterpret_cast<MEventProcessor*>(1);
  MObject* source = nullptr;
  std::vector<bool> enabled;
};

TEST_F(ControlTest, PostNotifyQueuesOnlyWithHandlersAndNotifyCallsAtOnce) {
  MControl control(nullptr, MString("c"));
  MEventProcessor& processor = GetGlobalEventProcessor();
  // The processor is shared by the whole process and may already hold events, so the count is
  // compared with this one and not with 0.
  const int32_t before = processor.GetPendingCount();
  // Without a handler nothing is queued, neither in the event nor in the processor.
  control.PostNotify();
  EXPECT_EQ(control.changed.GetPendingCount(), 0);
  EXPECT_EQ(processor.GetPendingCount(), before);

  NotifyTarget target;
  control.changed.AddHandler(&target, &NotifyTarget::OnNotify);
  // Runs the handler before returning, on the caller's thread. No processor takes part, and the
  // parameters say so with null.
  control.Notify();
  EXPECT_EQ(target.calls, 1);
  EXPECT_EQ(target.processor, nullptr);
  EXPECT_EQ(target.source, &control);

  // Queues the call only: the count stays at 1 until the processor runs its pending events, and
  // the handler then sees that processor in the parameters.
  control.PostNotify();
  EXPECT_EQ(target.calls, 1);
  EXPECT_EQ(control.changed.GetPendingCount(), 1);
  processor.ProcessPendingEvents();
  EXPECT_EQ(target.calls, 2);
  EXPECT_EQ(target.processor, &processor);

  NotifyTarget closedTarget;
  control.closed.AddHandler(&closedTarget, &NotifyTarget::OnNotify);
  control.NotifyClosed();
  EXPECT_EQ(closedTarget.calls, 1);
  EXPECT_EQ(closedTarget.source, &control);
}

// The handler does two things with one set of parameters: it stores the value in the control's own
// switch and fires the control's event, so that nested panels can be chained. Both values are
// sent, because the switch is on by default and sending true alone would show nothing.
TEST_F(ControlTest, EnableChildrenEventSetsTheSwitchAndIsPassedOn) {
  Probe panel(nullptr, MString("p"));
  NotifyTarget target;
  panel.enableChildren.AddHandler(&target, &NotifyTarget::OnEnable);
  MOnEnableChildrenParams params{nullptr, nullptr, false};
  panel.OnEnableChildrenEvent(params);
  EXPECT_FALSE(panel.flags.childrenEnabled);
  params.enabled = true;
  panel.OnEnableChildrenEvent(params);
  EXPECT_TRUE(panel.flags.childrenEnabled);
  EXPECT_EQ(target.enabled, (std::vector<bool>{false, true}));
}

// --- help flag ---------------------------------------------------------------------------------

TEST_F(ControlTest, HelpFlagStaysOnlyWhereThereIsHelpToShow) {
  // The flag under test is the bit worth 8. Each control starts at 15, so an expected 15 means the
  // bit was kept and 7 means it was cleared while the lower three bits stayed.
  struct Case {
    const char* name;
    // The first three values describe the control itself and the last three its only child.
    bool ownHelp, helpPage, container, childHelp, childContainer, childHidden;
    uint32_t expected;
  };
  // Two rows are easy to misread. A child that is a container keeps its parent's flag even without
  // help text. A control that is itself a container loses the flag although its child has help,
  // since its children are not consulted.
  const Case cases[] = {
      {"nothing", false, false, false, false, false, false, 7},
      {"own help", true, false, false, false, false, false, 15},
      {"help page", false, true, false, false, false, false, 15},
      {"child with help", false, false, false, true, false, false, 15},
      {"container child", false, false, false, false, true, false, 15},
      {"hidden child with help", false, false, false, true, false, true, 7},
      {"container ignores its children", false, false, true, true, false, false, 7},
  };
  for (const Case& c : cases) {
    Probe control(nullptr, MString("c"));
    Probe* child = new Probe(&control);
    if (c.ownHelp) control.help = MString("help");
    control.helpPage = c.helpPage;
    control.flags.container = c.container;
    if (c.childHelp) child->help = MString("child help");
    child->flags.container = c.childContainer;
    child->flags.visible = !c.childHidden;
    control.UpdateHelpFlag();
    EXPECT_EQ(control.helpFlags, c.expected) << c.name;
  }
}

// --- XML properties ----------------------------------------------------------------------------

struct XmlCase {
  // Shown through SCOPED_TRACE, because the checks are lambdas and a failing line alone would not
  // always tell which row was running.
  const char* name;
  // A vector and not a map, so that attributes are set on the item in the order written here.
  std::vector<std::pair<const char*, const char*>> attributes;
  // Most rows keep the default 15. Adding the bit worth 8 could not be seen there, so the row for
  // showhelp 1 starts from 0 and expects 8.
  uint32_t helpFlagsBefore;
  std::function<void(MControl&)> check;
};

TEST_F(ControlTest, LoadFromXmlAttributeTable) {
  // Malformed values are mostly tolerated: a number is read up to the first character that does
  // not fit, so "-12abc" gives -12 and "abc" gives 0, and an unknown type, font or caption type
  // name falls back to the zero value. A caption without a type gets the normal one. Placement
  // names can be combined with a comma, so "RIGHT,bottom" gives 10.
  const XmlCase cases[] = {
      {"caption and small type",
       {{"caption", "Title"}, {"captiontype", "small"}},
       15,
       [](MControl& c) {
         EXPECT_EQ(c.captionType, MCaptionType::Small);
         EXPECT_EQ(c.caption, MString("Title"));
       }},
      {"caption alone",
       {{"caption", "Title"}},
       15,
       [](MControl& c) { EXPECT_EQ(c.captionType, MCaptionType::Normal); }},
      {"showhelp 0 keeps", {{"showhelp", "0"}}, 15, [](MControl& c) { EXPECT_EQ(c.helpFlags, 15u); }},
      {"showhelp 1 adds 8", {{"showhelp", "1"}}, 0, [](MControl& c) { EXPECT_EQ(c.helpFlags, 8u); }},
      {"empty placement", {{"layoutplacement", ""}}, 15, [](MControl& c) { EXPECT_EQ(c.layoutPlacement, 0); }},
      {"placement by name",
       {{"layoutplacement", "RIGHT,bottom"}},
       15,
       [](MControl& c) { EXPECT_EQ(c.layoutPlacement, 10); }},
      {"numbers stop at the first other character",
       {{"posx", "-12abc"}, {"sizex", "abc"}, {"sizey", "7"}},
       15,
       [](MControl& c) {
         EXPECT_EQ(c.position.x, -12);
         EXPECT_EQ(c.size.x, 0);
         EXPECT_EQ(c.size.y, 7);
       }},
      {"unknown names give 0",
       {{"controltype", "gizmo"}, {"font", "huge"}, {"captiontype", "tiny"}},
       15,
       [](MControl& c) {
         EXPECT_EQ(c.controlType, MControlType::Empty);
         EXPECT_EQ(c.font, MStdFont::Normal);
         EXPECT_EQ(c.captionType, MCaptionType::None);
       }},
      {"names without regard to case",
       {{"controltype", "TabSet"}, {"font", "Bold"}},
       15,
       [](MControl& c) {
         EXPECT_EQ(c.controlType, MControlType::TabSet);
         EXPECT_EQ(c.font, MStdFont::Bold);
       }},
      {"attribute names without regard to case",
       {{"SizeX", "5"}, {"POSY", "6"}},
       15,
       [](MControl& c) {
         EXPECT_EQ(c.size.x, 5);
         EXPECT_EQ(c.position.y, 6);
       }},
      {"flags",
       {{"visible", "0"},
        {"enabled", "0"},
        {"tabstop", "0"},
        {"collapsable", "1"},
        {"collapsed", "1"},
        {"closeonescape", "0"},
        {"savewindowsize", "0"},
        {"plastic", "1"}},
       15,
       [](MControl& c) {
         EXPECT_FALSE(c.flags.visible || c.flags.enabled || c.flags.tabstop || c.flags.closeonescape ||
                      c.flags.savewindowsize);
         EXPECT_TRUE(c.flags.collapsable && c.flags.collapsed && c.flags.plastic);
       }},
      {"layout numbers",
       {{"layoutratiox", "0"},
        {"layoutratioy", "30"},
        {"layoutborderx", "2"},
        {"layoutbordery", "-3"},
        {"minclientsizex", "40"},
        {"minclientsizey", "50"}},
       15,
       [](MControl& c) {
         EXPECT_EQ(c.layoutRatio, (MControlBase::Point{0, 30}));
         EXPECT_EQ(c.layoutBorder, (MControlBase::Point{2, -3}));
         EXPECT_EQ(c.minimalClientSize, (MControlBase::Point{40, 50}));
       }},
  };
  for (const XmlCase& c : cases) {
    // A new control for each row, so that no attribute loaded by one row is still there in the
    // next.
    MControl control(nullptr, MString("c"));
    // Has to come before loading, since showhelp changes the existing bits and does not replace
    // them.
    control.helpFlags = c.helpFlagsBefore;
    MXMLItem item(MString("control"));
    for (const auto& [name, value] : c.attributes) item.SetAttribute(MString(name), MString(value));
    SCOPED_TRACE(c.name);
    control.LoadFromXML(item);
    c.check(control);
  }
}

// Loading has no rollback. When the placement cannot be parsed, what was already applied stays and
// what follows is never reached, so a caller that catches the exception is left with a partly
// loaded control. Unlike an unknown font or type name, an unknown placement is an error.
TEST_F(ControlTest, UnknownPlacementThrowsAfterTheAttributesBeforeIt) {
  MControl parent(nullptr, MString("p"));
  MControl* control = new MControl(&parent, MString("c"));
  MXMLItem item(MString("control"));
  item.SetAttribute(MString("id"), MString("loaded"));
  item.SetAttribute(MString("sizex"), MString("80"));
  item.SetAttribute(MString("layoutbordery"), MString("4"));
  // Makes the control the client control of its parent, so this attribute reaches beyond the
  // control being loaded, and that effect survives the exception too.
  item.SetAttribute(MString("clientlayout"), MString("1"));
  item.SetAttribute(MString("layoutplacement"), MString("centre"));
  item.SetAttribute(MString("layoutsaveratio"), MString("1"));
  item.SetAttribute(MString("caption"), MString("After"));
  try {
    control->LoadFromXML(item);
    FAIL() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetMessage(), MString("Invalid MAlignment identifier to parse (centre)."));
  }
  EXPECT_EQ(control->GetID(), MString("loaded"));
  EXPECT_EQ(control->size.x, 80);
  EXPECT_EQ(control->layoutBorder.y, 4);
  EXPECT_EQ(parent.clientControl, control);
  // The control counts as placed although its placement still has the default value 1.
  EXPECT_TRUE(control->flags.layoutPlaced);
  EXPECT_EQ(control->layoutPlacement, 1);
  EXPECT_FALSE(control->flags.layoutsaveratio);
  EXPECT_TRUE(control->caption.IsEmpty());
}

// Two sub-elements give one child: the "control" element is built, and the "item" element adds
// none. The child is free, meaning that it is not marked as placed by a layout.
TEST_F(ControlTest, ChildElementsGoToTheLoaderAsFreeChildren) {
  MControl control(nullptr, MString("c"));
  MXMLItem item(MString("control"));
  item.GetOrAddSubItem(MString("control"))->SetAttribute(MString("id"), MString("inner"));
  item.GetOrAddSubItem(MString("item"));
  control.LoadFromXML(item);
  ASSERT_EQ(control.children.GetCount(), 1);
  EXPECT_EQ(control.GetChild(0)->GetID(), MString("inner"));
  EXPECT_FALSE(control.GetChild(0)->flags.layoutPlaced);
}

// --- the update rule, visibility and collapsing ------------------------------------------------

TEST_F(ControlTest, UpdateDoesNothingBeforeTheFirstLayoutAndOnlyRepaintsAChild) {
  Probe window(nullptr, MString("w"));
  Probe* child = new Probe(&window);
  MakeWindow(window, false);
  // Both a child and the root are tried. Neither is painted, and the call does not bring about the
  // first layout either, as the root's flag is still clear afterwards.
  child->Update();
  window.Update();
  EXPECT_TRUE(style->recorder->invalidated.empty());
  EXPECT_FALSE(window.flags.laidOut);

  window.flags.laidOut = true;
  child->Update();
  // Only the child is listed, so updating it costs neither a repaint nor a layout of the whole
  // window. Its style data is brought up to date on the way.
  EXPECT_EQ(style->recorder->invalidated, (std::vector<MControlBase*>{child}));
  EXPECT_TRUE(child->flags.styleCurrent);
  // A hidden child is not repainted.
  style->recorder->Clear();
  child->flags.visible = false;
  child->Update();
  EXPECT_TRUE(style->recorder->invalidated.empty());
}

// While a window is still being built, hiding a control leaves the focus where it is, even on the
// hidden control. The same call moves the focus once the root is laid out.
TEST_F(ControlTest, HidingTheFocusedControlMovesTheFocusOnlyOnceLaidOut) {
  Probe window(nullptr, MString("w"));
  Probe* first = new Probe(&window);
  Probe* second = new Probe(&window);
  MakeWindow(window, false);
  window.RebuildTraversalList();
  first->SetFocus();
  first->SetVisible(false);
  EXPECT_FALSE(first->flags.visible);
  EXPECT_EQ(window.focusedControl, first);

  // Shown again first, because hiding an already hidden control is no change and would not move
  // the focus.
  first->SetVisible(true);
  window.flags.laidOut = true;
  first->SetVisible(false);
  EXPECT_EQ(window.focusedControl, second);
}

TEST_F(ControlTest, HidingTellsTheShownDescendantsAndTheLinkedControl) {
  Probe window(nullptr, MString("w"));
  Probe* panel = new Probe(&window);
  Probe* shown = new Probe(panel);
  Probe* hidden = new Probe(panel);
  Probe* label = new Probe(&window);
  // Set directly and not through SetVisible, so that this control has no hidden notification of
  // its own in the count below.
  hidden->flags.visible = false;
  panel->linkedControl = label;
  MakeWindow(window);
  // One call fans out: the panel, its shown child and the linked label each get one notification.
  // The child that was already hidden gets none, because nothing changes on screen for it.
  panel->SetVisible(false);
  EXPECT_EQ(panel->Count(kInputHidden), 1);
  EXPECT_EQ(shown->Count(kInputHidden), 1);
  EXPECT_EQ(hidden->Count(kInputHidden), 0);
  EXPECT_FALSE(label->flags.visible);
  EXPECT_EQ(label->Count(kInputHidden), 1);
  const auto& told = style->recorder->hidden;
  EXPECT_NE(std::find(told.begin(), told.end(), shown), told.end());
  // A free child is repainted in its parent; a hidden one is not told again.
  EXPECT_NE(std::find(style->recorder->invalidated.begin(), style->recorder->invalidated.end(), &window),
            style->recorder->invalidated.end());
  // The second call finds the panel hidden and returns early, so the count stays at 1.
  panel->SetVisible(false);
  EXPECT_EQ(panel->Count(kInputHidden), 1);
}

TEST_F(ControlTest, CollapsingARootWithoutCollapsedSizeResizesToTheNormalSize) {
  Probe window(nullptr, MString("w"), 120, 90);
  const uint64_t id = MakeWindow(window);
  // Moves the window away from its normal size, so that the 120 by 90 below must come from a real
  // resize.
  backend->set_rect(id, {10, 20, 50, 60});
  // With no collapsed size on either axis, the collapsed state falls back to the normal size. The
  // flag still changes, so the notification and the resize hook run as for any other collapse.
  window.SetCollapsed(true);
  const platform::window_box rect = WindowRect(id);
  EXPECT_EQ(rect.right - rect.left, 120);
  EXPECT_EQ(rect.bottom - rect.top, 90);
  EXPECT_EQ(window.Count(kInputCollapsedChanged), 1);
  ASSERT_EQ(window.hooks.size(), 1u);
  EXPECT_EQ(window.hooks[0].second, (MControlBase::Point{120, 90}));
}

TEST_F(ControlTest, CollapsingARootTakesTheCollapsedSizePerAxisAndExpandingRestores) {
  Probe window(nullptr, MString("w"), 120, 90);
  // Two places hold the value: the control's own member and the style, from which a layout would
  // read it again.
  window.collapsedSize = {0, 20};
  // The window layout takes the collapsed size from the style.
  style->collapsed = {0, 20};
  const uint64_t id = MakeWindow(window);
  // The size is chosen per axis: 0 keeps the normal width of 120, and 20 replaces the height of
  // 90.
  window.SetCollapsed(true);
  platform::window_box rect = WindowRect(id);
  EXPECT_EQ(rect.right - rect.left, 120);
  EXPECT_EQ(rect.bottom - rect.top, 20);
  window.ToggleCollapsed();
  rect = WindowRect(id);
  EXPECT_EQ(rect.bottom - rect.top, 90);
  // The hook gets the old and the new size, here from 120 by 20 back to 120 by 90.
  EXPECT_EQ(window.hooks.back(), (std::pair<MControlBase::Point, MControlBase::Point>{{120, 20}, {120, 90}}));
  EXPECT_EQ(window.collapseChanges, 2);
}

// Members of a ring share one collapsed state, but only the control on which the call is made gets
// the change callback and the event. Code that reacts to a collapse on another member has to watch
// that member's flag instead.
TEST_F(ControlTest, CollapseRingSharesTheFlagAndAChildRepaintsItsParent) {
  Probe window(nullptr, MString("w"));
  Probe* a = new Probe(&window);
  Probe* b = new Probe(&window);
  Probe* c = new Probe(&window);
  // Both join through the same member, which is enough to put all three into one ring.
  b->JoinCollapseRing(*a);
  c->JoinCollapseRing(*a);
  MakeWindow(window, false);
  a->SetCollapsed(true);
  EXPECT_TRUE(b->flags.collapsed && c->flags.collapsed);
  EXPECT_EQ(a->collapseChanges, 1);
  EXPECT_EQ(b->collapseChanges, 0);
  // Before the first layout nothing is dispatched or painted.
  EXPECT_EQ(a->Count(kInputCollapsedChanged), 0);
  window.flags.laidOut = true;
  a->SetCollapsed(false);
  EXPECT_EQ(a->Count(kInputCollapsedChanged), 1);
  // The parent is repainted and not the child, so the area around the child is covered as well.
  EXPECT_EQ(style->recorder->invalidated, (std::vector<MControlBase*>{&window}));
  // Leaving the ring keeps the others in it.
  delete b;
  // Deleting b has to link a and c to each other; a stale pointer to b would be followed right
  // here.
  a->SetCollapsed(true);
  EXPECT_TRUE(c->flags.collapsed);
}

// --- captions, help flags, styles --------------------------------------------------------------

TEST_F(ControlTest, CaptionInOtherCaseChangesNothingAndDoesNotRename) {
  Probe window(nullptr, MString("w"));
  const uint64_t id = MakeWindow(window);
  window.SetCaption(MString("Flanger"), MCaptionType::Normal);
  EXPECT_EQ(backend->find(id)->params.title, "Flanger");
  // Plants a title behind the control's back. If the next call renamed the window, even to an
  // equal caption, this text would be overwritten.
  backend->set_title(id, "kept");
  // Captions are compared without regard to case, so with the same type this is no change and the
  // old spelling stays.
  window.SetCaption(MString("FLANGER"), MCaptionType::Normal);
  EXPECT_EQ(window.caption, MString("Flanger"));
  EXPECT_EQ(backend->find(id)->params.title, "kept");
  // The different type makes it a change, and then the new spelling is taken over along with the
  // type and passed to the window.
  window.SetCaption(MString("FLANGER"), MCaptionType::Small);
  EXPECT_EQ(window.caption, MString("FLANGER"));
  EXPECT_EQ(window.captionType, MCaptionType::Small);
  EXPECT_EQ(backend->find(id)->params.title, "FLANGER");
}

TEST_F(ControlTest, ShowHelpUpdatesOnlyOnAChange) {
  Probe window(nullptr, MString("w"));
  Probe* child = new Probe(&window);
  child->help = MString("what it does");
  MakeWindow(window);
  // The child already has 15 from its defaults, so nothing changes and no repaint may follow.
  child->SetShowHelp(15);
  EXPECT_TRUE(style->recorder->invalidated.empty());
  child->SetShowHelp(8);
  EXPECT_EQ(child->helpFlags, 8u);
  EXPECT_EQ(style->recorder->invalidated, (std::vector<MControlBase*>{child}));
}

// The style is kept at the root: setting it on a child changes the whole tree. Data made for the
// old style is useless under the new one, so both controls release it, and sizes the old style
// determined are marked for detection again.
TEST_F(ControlTest, StyleChangeDetachesStyleDataAndAsksForNewMinimalSizes) {
  Probe window(nullptr, MString("w"));
  Probe* child = new Probe(&window);
  Probe other(nullptr, MString("o"));
  MakeWindow(window, false);
  window.flags.styleCurrent = child->flags.styleCurrent = true;
  child->coreFlags.minimalSizeDetected = true;
  RecordingStyle second;

  // No style was set on the window, so this is the one it already falls back to. Setting it must
  // not throw away valid style data.
  window.SetStyle(style);  // the effective style already
  EXPECT_TRUE(child->flags.styleCurrent);

  child->SetStyle(&second);
  EXPECT_EQ(window.style, &second);
  EXPECT_EQ(child->GetStyle(), &second);
  EXPECT_FALSE(window.flags.styleCurrent || child->flags.styleCurrent);
  EXPECT_FALSE(child->coreFlags.minimalSizeDetected);
  // One release each for the window and the child, and both are told to the old style, which made
  // the data.
  EXPECT_EQ(style->recorder->released.size(), 2u);

  other.SetStyleFrom(&window);
  EXPECT_EQ(other.style, &second);
  // A null source leaves the style as it was.
  other.SetStyleFrom(nullptr);
  EXPECT_EQ(other.style, &second);
  // The second style is declared after both roots and so is destroyed before them. Without these
  // calls their destructors would run with a pointer to a style that no longer exists.
  window.SetStyle(nullptr);
  other.SetStyle(nullptr);
}

// --- dropping style data, caption buttons, refresh handler -------------------------------------

// Logs what the style is told per control, in one sequence.
class StyleDataLog : public RecordingStyle {
 public:
  class Renderer : public RecordingRenderer {
   public:
    // Keeps a reference to the style's own log, so that bitmap and caption releases end up in one
    // sequence and their order can be compared.
    explicit Renderer(std::vector<std::string>& log) : log_(log) {}
    void ReleaseControlBitmap(MControlBase& control) override {
      log_.push_back("bitmap " + ToUTF8String(control.GetID()));
    }

   private:
    std::vector<std::string>& log_;
  };
  // Replaces the renderer made by the base class. Both the renderer pointer and the recorder have
  // to be set to the new one, since the old object is deleted and either would dangle.
  StyleDataLog() {
    delete renderer_;
    renderer_ = recorder = new Renderer(log);
  }
  void ReleaseCaptionButtons(MControlBase& control) override {
    log.push_back("caption " + ToUTF8String(control.GetID()));
  }
  std::vector<std::string> log;
};

// A clear flag means that the control holds no current style data, and the walk takes it as the
// end of that branch without looking further down. Descendants with a set flag below such a
// control therefore keep their data, as in the second case, where leaf and other stay set under a
// clear panel.
TEST_F(ControlTest, RefreshStyleRecursiveDropsStyleDataParentsFirstAndStopsAtAClearFlag) {
  // window -> panel -> {leaf, other}; the flags per case in that order.
  struct Case {
    const char* name;
    const char* start;  // the control it is called on
    // Order of the entries: window, panel, leaf, other, the same as in the tree array below.
    bool flags[4];
    std::vector<std::string> log;
    bool after[4];
  };
  const Case cases[] = {
      {"every flag set",
       "window",
       {true, true, true, true},
       {"bitmap window", "caption window", "bitmap panel", "caption panel", "bitmap leaf", "caption leaf",
        "bitmap other", "caption other"},
       {false, false, false, false}},
      {"a clear flag below the start stops there",
       "window",
       {true, false, true, true},
       {"bitmap window", "caption window"},
       {false, false, true, true}},
      {"called on a control whose flag is clear", "panel", {true, false, true, true}, {}, {true, false, true, true}},
      {"a clear leaf leaves its sibling's descent alone",
       "panel",
       {true, true, false, true},
       {"bitmap panel", "caption panel", "bitmap other", "caption other"},
       {true, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the window so that it is still alive when the window is destroyed.
    StyleDataLog logging;
    Probe window(nullptr, MString("window"));
    Probe* panel = new Probe(&window, MString("panel"));
    Probe* leaf = new Probe(panel, MString("leaf"));
    Probe* other = new Probe(panel, MString("other"));
    MakeWindow(window);
    // Assigned directly, because SetStyle would release style data and clear the flags by itself.
    window.style = &logging;
    MControl* tree[4] = {&window, panel, leaf, other};
    // Set last, so that the setup before it cannot alter the starting state of the case.
    for (int32_t i = 0; i < 4; ++i) tree[i]->flags.styleCurrent = c.flags[i];
    (std::string(c.start) == "window" ? static_cast<MControl*>(&window) : panel)->RefreshStyleRecursive();
    EXPECT_EQ(logging.log, c.log);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(tree[i]->flags.styleCurrent, c.after[i]) << i;
    window.style = nullptr;
  }
}

TEST_F(ControlTest, RefreshStyleRecursiveRunsInsideAnExclusiveHoldOfTheCaller) {
  Probe window(nullptr, MString("w"));
  Probe* child = new Probe(&window);
  MakeWindow(window);
  // The walk runs while this thread already holds the lock exclusively, as a caller in the middle
  // of a larger change would. If the lock were not re-entrant, the test would hang here and not
  // report a failed expectation.
  MSynchronizationGuard held(window.windowLock, MERWLock::kExclusive);
  window.RefreshStyleRecursive();
  EXPECT_FALSE(window.flags.styleCurrent || child->flags.styleCurrent);
}

// A caption button that tells when it goes.
class CountedCaptionButton : public MCaptionButton {
 public:
  // The counter is held by reference and has to outlive the button, since the destructor writes to
  // it.
  explicit CountedCaptionButton(int32_t& deleted)
      : MCaptionButton(MString("b"), MContentRef(), false, MValueLink<bool>()), deleted_(deleted) {}
  ~CountedCaptionButton() override { ++deleted_; }

 private:
  int32_t& deleted_;
};

// An owned object that is not a caption button, used to show that the deletion picks its objects
// by type.
class CountedObject : public MObject {
 public:
  explicit CountedObject(int32_t& deleted) : deleted_(deleted) {}
  ~CountedObject() override { ++deleted_; }

 private:
  int32_t& deleted_;
};

TEST_F(ControlTest, DeleteCaptionButtonsEmptiesTheListAndDeletesNothingTheSecondTime) {
  Probe window(nullptr, MString("w"));
  MakeWindow(window);
  // The first call finds nothing to delete and has to leave a valid, empty list.
  window.DeleteCaptionButtons();
  EXPECT_EQ(window.ownedObjects.GetCount(), 0);
  EXPECT_EQ(window.ownedObjects.GetCapacity(), 0);

  int32_t deleted = 0;
  for (int32_t i = 0; i < 3; ++i) InsertCaptionButton(window, i, new CountedCaptionButton(deleted));
  // A null entry must not be dereferenced during the deletion, and it has to leave the list as
  // well for the count to reach 0.
  window.ownedObjects.Add(nullptr);
  {
    // The GUI thread may already hold the lock: it is re-entrant.
    MSynchronizationGuard held(window.windowLock, MERWLock::kExclusive);
    window.DeleteCaptionButtons();
  }
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(window.ownedObjects.GetCount(), 0);
  // The storage is given back too, not just the entries.
  EXPECT_EQ(window.ownedObjects.GetCapacity(), 0);
  // A button left in the list would be deleted a second time here; the unchanged count shows that
  // there is none.
  window.DeleteCaptionButtons();
  EXPECT_EQ(deleted, 3);
}

// The list of owned objects is shared by caption buttons and other objects. Deleting the buttons
// must compact it around what remains and neither delete nor drop the rest.
TEST_F(ControlTest, DeleteCaptionButtonsLeavesTheControlsOtherOwnedObjects) {
  Probe window(nullptr, MString("w"));
  MakeWindow(window);
  int32_t buttons = 0, others = 0;
  window.AddOwnedObject(new CountedObject(others));
  InsertCaptionButton(window, 0, new CountedCaptionButton(buttons));
  InsertCaptionButton(window, 2, new CountedCaptionButton(buttons));
  window.DeleteCaptionButtons();
  EXPECT_EQ(buttons, 2);
  EXPECT_EQ(others, 0);
  ASSERT_EQ(window.ownedObjects.GetCount(), 1);
  EXPECT_NE(dynamic_cast<CountedObject*>(window.ownedObjects[0]), nullptr);
}

TEST_F(ControlTest, RefreshAndUpdateAsAHandlerRefreshesThenUpdatesItsTarget) {
  class Refreshing : public Probe {
   public:
    using Probe::Probe;
    void Refresh() override {
      // Update has not repainted yet.
      repaintsBefore.push_back(int32_t(std::count(recorder->invalidated.begin(), recorder->invalidated.end(), this)));
    }
    RecordingRenderer* recorder = nullptr;
    // One entry per Refresh: how often this control had been repainted by then. That turns the
    // order of the two steps into something that can be compared.
    std::vector<int32_t> repaintsBefore;
  };
  Probe window(nullptr, MString("w"));
  auto* editor = new Refreshing(&window, MString("editor"));
  // Has to be set before an event is fired, since Refresh reads through this pointer.
  editor->recorder = style->recorder;
  MakeWindow(window);
  style->recorder->Clear();
  // Two separate events share one handler, so any notification can be connected to it without code
  // of its own.
  MControl::NotifyEvent firstList, secondList;
  firstList.AddHandler(editor, &MControl::RefreshAndUpdate<MOnNotifyParams>);
  secondList.AddHandler(editor, &MControl::RefreshAndUpdate<MOnNotifyParams>);
  MOnNotifyParams params{nullptr, nullptr};
  firstList.Fire(params);
  secondList.Fire(params);
  // On the first event nothing is painted before Refresh, on the second the repaint from the first
  // is there, hence {0, 1}. If the update came first, the entries would be {1, 2}.
  EXPECT_EQ(editor->repaintsBefore, (std::vector<int32_t>{0, 1}));
  // Update repaints a child that is shown and refreshes its style data.
  EXPECT_EQ(std::count(style->recorder->invalidated.begin(), style->recorder->invalidated.end(), editor), 2);
  EXPECT_TRUE(editor->flags.styleCurrent);
}

// --- closing and destruction -------------------------------------------------------------------

TEST_F(ControlTest, CloseByButtonClosesOnlyWhenAllowed) {
  Probe window(nullptr, MString("w"));
  Probe* button = new Probe(&window);
  MOnClickParams params;
  window.mayClose = false;
  // The window is asked first, and a refusal leaves the close count at 0.
  window.CloseByButton(params);
  EXPECT_EQ(window.closes, 0);
  window.mayClose = true;
  window.CloseByButton(params);
  EXPECT_EQ(window.closes, 1);
  // A control inside closes its window.
  button->CloseByButton(params);
  EXPECT_EQ(window.closes, 2);
}

TEST_F(ControlTest, TimerRunningAtDestructionIsStopped) {
  // On the heap, because its destructor is what is being tested and has to run before the checks.
  Probe* control = new Probe(nullptr, MString("t"));
  MakeWindow(*control);
  system->SetTimer(*control, 40);
  control->flags.timerRunning = true;
  // A deadline of -1 means that no timer is set. Checking that there is one first keeps the later
  // check from passing without reason.
  ASSERT_NE(system->GetNextTimerDeadline(), -1);
  delete control;
  EXPECT_EQ(system->GetNextTimerDeadline(), -1);
  // A timer message still waiting for the deleted control would be delivered here and reach freed
  // memory.
  system->PumpMessages();
}

TEST_F(ControlTest, DestroyingAWindowCancelsItsOwnedWindowsAndDestroysItsSystemWindow) {
  Probe* window = new Probe(nullptr, MString("w"));
  const uint64_t id = MakeWindow(*window);
  context->AddWindow(window);
  Probe owned(nullptr, MString("owned"));
  // The relation is stored on both sides, as the owner pointer and as an entry in the owner's
  // list, so both are filled by hand.
  owned.owner = window;
  window->ownedWindows.Add(&owned);
  Probe* child = new Probe(window);
  Probe* label = new Probe(window);
  label->linkedControl = child;
  window->AddToRootWindowList(child);
  window->RebuildTraversalList();

  // A control that goes has to be removed wherever its root's tree still points to it: the link
  // from the label, the list of root controls and the traversal ring. The ring was window, child,
  // label, so the window now leads straight to the label.
  delete child;
  EXPECT_EQ(label->linkedControl, nullptr);
  EXPECT_TRUE(window->rootControls.IsEmpty());
  EXPECT_EQ(window->nextInTraversal, label);

  // The owned window is not deleted, as it lives on the stack. It is closed once and loses its
  // owner pointer, which would otherwise dangle when it is destroyed later.
  delete window;
  EXPECT_EQ(owned.owner, nullptr);
  EXPECT_EQ(owned.closes, 1);
  EXPECT_EQ(backend->find(id), nullptr);
  EXPECT_EQ(context->GetWindowCount(), 0);
}

// --- the window lock ---------------------------------------------------------------------------

TEST_F(ControlTest, SharedReadersAndTheGuiThreadsNestedExclusiveHoldsDoNotDeadlock) {
  Probe window(nullptr, MString("w"));
  Probe* a = new Probe(&window);
  Probe* b = new Probe(&window);
  a->linkedControl = b;
  MakeWindow(window);
  window.RebuildTraversalList();
  // Both are shared between the two threads without the window lock, so they have to be atomic.
  std::atomic<bool> stop{false};
  std::atomic<int64_t> reads{0};
  // The invalidator and the automation readers: shared holds only.
  std::thread reader([&] {
    while (!stop.load()) {
      MSynchronizationGuard guard(window.windowLock, MERWLock::kShared);
      // Adds 1 or 2 and never 0, so the count grows whatever state is read, and the wait below
      // cannot depend on it.
      reads += a->IsEffectivelyEnabled() ? 1 : 2;
      reads += b->IsEffectivelyVisible() ? 1 : 2;
    }
  });
  // The reader holds the lock once before the GUI thread starts, so the
  // holds below really meet a running reader.
  while (reads.load() == 0) std::this_thread::yield();
  // The GUI thread: setters that nest exclusive and shared holds.
  for (int32_t i = 0; i < 2000; ++i) {
    // The setters take the lock exclusively while this thread already has a shared hold. An
    // ordinary reader-writer lock would wait here for its own reader to leave; a failure of the
    // window lock would likewise show as a test that never ends.
    MSynchronizationGuard outer(window.windowLock, MERWLock::kShared);
    a->SetFocus();
    // Disables on even rounds and enables on odd ones. The last round is 1999, which is odd, so
    // the control and its linked one finish enabled, as checked at the end.
    a->SetEnabled(i % 2 == 1);
    a->Update();
  }
  // The thread uses the window and has to be joined before either is destroyed; a thread object
  // destroyed while joinable ends the process. For that reason nothing between start and join may
  // leave the test early, as a fatal assertion would.
  stop = true;
  reader.join();
  EXPECT_TRUE(a->flags.enabled && b->flags.enabled);
}

}  // namespace
}  // namespace vellisant::test
