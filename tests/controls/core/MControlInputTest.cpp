/*
 * Sends mouse and key events into a root control with two children and checks which control
 * receives them and what capture, hover, focus, notifications and cursors result. The InputTest
 * fixture builds the tree and shows its window; Mouse and Key then feed root.SendEvent directly.
 * Input controls log each type their handler is given and answer from a settable list, so a test
 * decides whether an event counts as handled. Clicks and shortcuts are posted, so a test has to
 * call Deliver before it looks at a Listener. CursorTest adds a style whose cursor pointers can be
 * mapped back to enum values.
 */
#include "ControlFixture.h"
#include "controls/core/MControl.h"
#include "foundation/threads/MEventProcessor.h"
#include "windowing/MCursor.h"

#include <gtest/gtest.h>
#include <set>

namespace vellisant::test {
namespace {

using Point = MControlBase::Point;

// Key and button bits share one modifiers word: kCtrl | kLeftButton is 17, Ctrl held while the
// left button is down.
constexpr uint32_t kCtrl = 16;
constexpr uint32_t kLeftButton = 1;
constexpr uint32_t kKeyS = 'S';
constexpr uint32_t kKeyF1 = 112;

// Records what its handler is given; answers true for the types listed.
class Input : public MControl {
 public:
  Input(MControl* parent, Point at, Point extent) : MControl(parent, MString()) {
    position = at;
    size = extent;
    flags.hoverLook = true;
  }
  // Logs before it answers, so unhandled events are counted too. With handles empty, the default,
  // it returns false for every type; the base class handler is not called.
  bool HandleEvent(const MInputEvent& event) override {
    handled.push_back(event.type);
    return handles.count(event.type) != 0;
  }
  void ShowHelp(MControl*) override { ++helps; }
  // A negative own defers to the base class, which keeps the inherited rules testable; from 0 up
  // it is cast to the enum value to show.
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override {
    return own >= 0 ? MStdCursor(own) : MControl::GetCursor(x, y, custom);
  }
  // The log is not cleared between steps, so a count covers the control's whole life, not just the
  // last event.
  int32_t Count(uint32_t type) const {
    int32_t n = 0;
    for (uint32_t each : handled) n += each == type ? 1 : 0;
    return n;
  }

  std::vector<uint32_t> handled;
  std::set<uint32_t> handles;
  int32_t helps = 0;
  int32_t own = -1;
};

// Counts click notifications and shortcut calls as they are delivered.
class Listener : public MEventTarget {
 public:
  void OnClick(MOnClickParams& params) { clicks.push_back(params.source); }
  void OnShortcut(MOnKeyboardShortcutParams& params) { shortcuts.push_back(params.keyCode); }
  std::vector<MControl*> clicks;
  std::vector<uint32_t> shortcuts;
};

// A style whose cursors are objects of its own, and a window system that
// records which one was shown.
class CursorStyle : public RecordingStyle {
 public:
  MCursor* GetCursor(MStdCursor cursor) override { return &cursors[int32_t(cursor)]; }
  // Pointer difference undoes GetCursor: the address of cursors[3] gives 3 again. This holds only
  // for a pointer into this object's own array.
  MStdCursor Which(const MCursor* cursor) const { return MStdCursor(cursor - cursors); }
  // The length bounds the enum: a cursor value must be below 14 for GetCursor to stay inside the
  // array.
  MCursor cursors[14];
};

// In root coordinates button covers (10, 10) up to (50, 30) and other (100, 10) up to (140, 30).
// The window sits at (10, 20) on the screen. Points such as (180, 90) hit neither child.
class InputTest : public ControlTest {
 protected:
  InputTest() {
    // The Input constructor switched this on for the root as well; here only the children keep it.
    root.flags.hoverLook = false;
    root.size = {200, 100};
    button = new Input(&root, {10, 10}, {40, 20});
    other = new Input(&root, {100, 10}, {40, 20});
    window = MakeWindow(root);
    backend->show(window);
    // Showing the window may leave events and repaint records behind. Both are emptied so that a
    // test sees just what it causes itself.
    GetGlobalEventProcessor().ProcessPendingEvents();
    style->recorder->Clear();
  }
  // This body runs before the members are destroyed, so notifications still queued are delivered
  // while root and listener exist.
  ~InputTest() override { GetGlobalEventProcessor().ProcessPendingEvents(); }

  bool Mouse(uint32_t type, int32_t x, int32_t y, uint32_t modifiers = 0) {
    // The backend wants screen coordinates and the event wants window coordinates. For (20, 15)
    // the pointer goes to (30, 35), so code that asks for the pointer agrees with the event.
    backend->set_pointer_position({10 + x, 20 + y});
    MInputEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    event.modifiers = modifiers;
    return root.SendEvent(event);
  }
  // Leaves the event's x and y at their defaults; a test that needs a place with its key builds
  // the event itself.
  bool Key(uint32_t type, uint32_t key, uint32_t modifiers) {
    MInputEvent event;
    event.type = type;
    event.key = key;
    event.modifiers = modifiers;
    return root.SendEvent(event);
  }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  Input root{nullptr, {0, 0}, {200, 100}};
  Input* button = nullptr;
  Input* other = nullptr;
  uint64_t window = 0;
  Listener listener;
};

// --- presses, capture and clicks ----------------------------------------------------------------

TEST_F(InputTest, PressCapturesAndOnlyAReleaseOverTheButtonClicks) {
  // The press at (20, 15) is inside button, while (110, 15) further down is inside other.
  button->clicked.AddHandler(&listener, &Listener::OnClick);
  Mouse(kInputLeftDown, 20, 15, kLeftButton);
  EXPECT_EQ(root.focusedControl, button);
  // Capture shows in three places that must agree: the holder's own answer, the parent's
  // captureChild link and the window captured at the backend.
  EXPECT_TRUE(button->HasMouseCapture());
  EXPECT_EQ(root.captureChild, button);
  EXPECT_EQ(backend->captured(), window);
  EXPECT_TRUE(button->flags.leftPressed);
  EXPECT_NE(std::find(style->recorder->invalidated.begin(), style->recorder->invalidated.end(), button),
            style->recorder->invalidated.end());

  // Off the button, over the other control: still the button's.
  Mouse(kInputMove, 110, 15, kLeftButton);
  EXPECT_EQ(button->Count(kInputMove), 1);
  EXPECT_EQ(other->Count(kInputMove), 0);
  // The release goes to the holder of the capture although the pointer is over other, and it ends
  // the capture at all three places.
  Mouse(kInputLeftUp, 110, 15);
  EXPECT_EQ(button->Count(kInputLeftUp), 1);
  EXPECT_EQ(other->Count(kInputLeftUp), 0);
  EXPECT_FALSE(button->HasMouseCapture());
  EXPECT_EQ(root.captureChild, nullptr);
  EXPECT_EQ(backend->captured(), 0u);
  EXPECT_FALSE(button->flags.leftPressed);
  // Without this the list would be empty even if a click had been posted.
  Deliver();
  EXPECT_TRUE(listener.clicks.empty());

  Mouse(kInputLeftDown, 20, 15, kLeftButton);
  // One pixel away from the press but still inside button: a click needs the same control, not the
  // same point.
  Mouse(kInputLeftUp, 21, 16);
  Deliver();
  EXPECT_EQ(listener.clicks, (std::vector<MControl*>{button}));
}

TEST_F(InputTest, ClickNotificationsByButton) {
  struct Case {
    uint32_t down, up;
    // A pointer to member lets one loop attach to a different event of the same button in each
    // case.
    MControl::ClickEvent Input::*event;
  };
  const Case cases[] = {
      {kInputLeftDown, kInputLeftUp, &Input::clicked},
      {kInputRightDown, kInputRightUp, &Input::rightClicked},
      {kInputMiddleDown, kInputMiddleUp, &Input::middleClicked},
      {kInputLeftDoubleClick, kInputLeftUp, &Input::doubleClicked},
      {kInputRightDoubleClick, kInputRightUp, &Input::rightDoubleClicked},
      {kInputMiddleDoubleClick, kInputMiddleUp, &Input::middleDoubleClicked},
  };
  for (const Case& c : cases) {
    // A fresh listener for each case keeps the counts apart. It is removed at the end of the pass
    // because button outlives it.
    Listener each;
    (button->*c.event).AddHandler(&each, &Listener::OnClick);
    Mouse(c.down, 20, 15);
    // A double click the button leaves unhandled is the root's own too (the
    // window procedure follows it with a press); the release still clicks.
    if (c.down <= kInputMiddleDown) {
      // The condition relies on the numbering of the input types: the three plain presses lie at
      // or below kInputMiddleDown, the double clicks above it.
      EXPECT_TRUE(button->HasMouseCapture()) << c.down;
    }
    Mouse(c.up, 20, 15);
    Deliver();
    EXPECT_EQ(each.clicks, (std::vector<MControl*>{button})) << c.down;
    (button->*c.event).RemoveHandler(&each);
  }
}

// For a link the notification comes from the press alone; no release is sent here. The pressed
// flag is set even though the capture is not taken, so the two are separate pieces of state.
TEST_F(InputTest, ALinkPostsPressedAndNoCaptureOnPressKeepsTheMouseFree) {
  button->flags.link = true;
  button->flags.noCaptureOnPress = true;
  button->pressed.AddHandler(&listener, &Listener::OnClick);
  Mouse(kInputLeftDown, 20, 15);
  Deliver();
  EXPECT_EQ(listener.clicks, (std::vector<MControl*>{button}));
  EXPECT_FALSE(button->HasMouseCapture());
  EXPECT_TRUE(button->flags.leftPressed);
}

TEST_F(InputTest, ALeftUpAtAControlThatNeverSawThePressIsNotHandedToIt) {
  // No press came before, so nothing holds the capture and other is not marked as pressed. Lying
  // under the pointer is not enough to be given the release.
  Mouse(kInputLeftUp, 110, 15);
  EXPECT_EQ(other->Count(kInputLeftUp), 0);
}

TEST_F(InputTest, OfTwoOverlappingChildrenTheEarlierGetsTheEvent) {
  // Same rectangle as button but created later, so the order of creation alone decides. GetChildAt
  // has to agree with the event dispatch.
  Input* below = new Input(&root, {10, 10}, {40, 20});
  root.UpdateStyleRecursive();
  Mouse(kInputMove, 20, 15);
  EXPECT_EQ(button->Count(kInputMove), 1);
  EXPECT_EQ(below->Count(kInputMove), 0);
  EXPECT_EQ(root.GetChildAt(20, 15), button);
}

// The disabled child still covers the point, yet the event is not lost: the root's own handler is
// given it once.
TEST_F(InputTest, ADisabledChildsEventsGoToTheParentsHandler) {
  button->SetEnabled(false);
  Mouse(kInputLeftDown, 20, 15);
  EXPECT_EQ(button->Count(kInputLeftDown), 0);
  EXPECT_EQ(root.Count(kInputLeftDown), 1);
}

TEST_F(InputTest, DeepestChildAtAPoint) {
  // Placed at (5, 5) in button, inner covers (15, 15) up to (25, 20) in the root. So (16, 16) is
  // inside it, and (12, 12) is inside button alone. Where no child lies the root returns itself,
  // not null.
  Input* inner = new Input(button, {5, 5}, {10, 5});
  root.UpdateStyleRecursive();
  EXPECT_EQ(root.GetDeepestChildAt(16, 16), inner);
  EXPECT_EQ(root.GetDeepestChildAt(12, 12), button);
  EXPECT_EQ(root.GetDeepestChildAt(180, 90), &root);
  // HitTest takes root coordinates too: (16, 16) would be outside a 10 by 5 control if it were
  // counted from its own corner.
  EXPECT_TRUE(inner->HitTest(16, 16));
  EXPECT_FALSE(inner->HitTest(12, 12));
}

TEST_F(InputTest, MoveByCaptionReportsAnUnhandledPressAsHandled) {
  struct Case {
    bool moveByCaption;
    bool exempt;
    bool handled;
  };
  // The point (180, 90) is bare root area and the root handles nothing, so the flags alone decide
  // the result. The exempt flag wins over moveByCaption.
  const Case cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
  for (const Case& c : cases) {
    root.flags.moveByCaption = c.moveByCaption;
    root.flags.exemptFromParentSwitch = c.exempt;
    EXPECT_EQ(Mouse(kInputRightDown, 180, 90), c.handled) << c.moveByCaption << c.exempt;
    // Releases the button so that the next case does not start with it still pressed.
    Mouse(kInputRightUp, 180, 90);
  }
}

// --- keyboard and shortcuts ---------------------------------------------------------------------

TEST_F(InputTest, ShortcutPostsOnKeyDownAndSwallowsTheKeyUp) {
  root.flags.moveByCaption = false;
  root.keyboardShortcuts.AddHandler(
      MKeyboardShortcut::Make(kKeyS, kCtrl, false, 0, 7, 0, &listener, &Listener::OnShortcut));
  struct Case {
    uint32_t modifiers;
    bool down;
    bool up;
  };
  // Button bits never stop the key down; the key up keeps them.
  const Case cases[] = {{kCtrl, true, true}, {kCtrl | kLeftButton, true, false}, {0, false, false}};
  // For 17, Ctrl with the left button, the key down is matched as 16 and posts the shortcut. The
  // key up is compared with 17 as it stands, does not match and is not swallowed.
  for (const Case& c : cases) {
    listener.shortcuts.clear();
    EXPECT_EQ(Key(kInputKeyDown, kKeyS, c.modifiers), c.down) << c.modifiers;
    Deliver();
    EXPECT_EQ(listener.shortcuts.size(), c.down ? 1u : 0u) << c.modifiers;
    EXPECT_EQ(Key(kInputKeyUp, kKeyS, c.modifiers), c.up) << c.modifiers;
  }
}

TEST_F(InputTest, TheFocusedControlSeesItsKeysBeforeTheRootsShortcuts) {
  root.keyboardShortcuts.AddHandler(
      MKeyboardShortcut::Make(kKeyS, kCtrl, false, 0, 7, 0, &listener, &Listener::OnShortcut));
  button->SetFocus();
  // Answering true for the key down stops the event at button, so the root's table is not reached.
  button->handles = {kInputKeyDown};
  EXPECT_TRUE(Key(kInputKeyDown, kKeyS, kCtrl));
  Deliver();
  EXPECT_EQ(button->Count(kInputKeyDown), 1);
  EXPECT_TRUE(listener.shortcuts.empty());
  // Unhandled, the key climbs to the root's table.
  button->handles.clear();
  EXPECT_TRUE(Key(kInputKeyDown, kKeyS, kCtrl));
  Deliver();
  EXPECT_EQ(listener.shortcuts.size(), 1u);
}

TEST_F(InputTest, F1OpensTheHelpOfTheControlUnderThePointerEvenWhenAShortcutTookIt) {
  root.keyboardShortcuts.AddHandler(
      MKeyboardShortcut::Make(kKeyF1, 0, false, 0, 1, 0, &listener, &Listener::OnShortcut));
  // Built by hand because help is looked up at the event's position: (20, 15) is over button, so
  // button and not the root is asked.
  MInputEvent event;
  event.type = kInputKeyDown;
  event.key = kKeyF1;
  event.x = 20;
  event.y = 15;
  EXPECT_TRUE(root.SendEvent(event));
  Deliver();
  EXPECT_EQ(listener.shortcuts.size(), 1u);
  EXPECT_EQ(button->helps, 1);
  EXPECT_EQ(root.helps, 0);
  // Ctrl+F1 and Shift+F1 serve where another program takes F1.
  for (uint32_t modifiers : {16u, 64u}) {
    // Each of the two adds one help call to the first, which makes three. The event keeps the last
    // modifiers for the call after f1Help is switched off, and the count must then stay at three.
    event.modifiers = modifiers;
    root.SendEvent(event);
  }
  EXPECT_EQ(button->helps, 3);
  root.flags.f1Help = false;
  root.SendEvent(event);
  EXPECT_EQ(button->helps, 3);
}

TEST_F(InputTest, TheRootControlListGetsWhatNobodyHandled) {
  class Default : public Input {
   public:
    using Input::Input;
    // A separate entry from HandleEvent. Both keys arrive here because no handler took them, and
    // the answer becomes the result of SendEvent: true for 13, false for 14.
    bool HandleInput(const MInputEvent& event) override {
      ++inputs;
      return event.key == 13;
    }
    int32_t inputs = 0;
  };
  auto* ok = new Default(&root, {0, 60}, {40, 20});
  root.AddToRootWindowList(ok);
  EXPECT_TRUE(Key(kInputKeyDown, 13, 0));
  EXPECT_FALSE(Key(kInputKeyDown, 14, 0));
  EXPECT_EQ(ok->inputs, 2);
}

// The hook runs ahead of the handler and also ahead of the press bookkeeping, so leftPressed stays
// false.
TEST_F(InputTest, TheStylesHookConsumesFirst) {
  style->consumeEvents = true;
  EXPECT_TRUE(Mouse(kInputLeftDown, 20, 15));
  EXPECT_EQ(button->Count(kInputLeftDown), 0);
  EXPECT_FALSE(button->flags.leftPressed);
  style->consumeEvents = false;
}

// --- focus ----------------------------------------------------------------------------------------

TEST_F(InputTest, FocusNextWithOneFocusableControlKeepsTheFocus) {
  // With other out of the tab order, next and previous both lead from button back to button.
  other->flags.tabstop = false;
  root.RebuildTraversalList();
  button->SetFocus();
  button->FocusNextControl();
  EXPECT_EQ(root.focusedControl, button);
  button->FocusPreviousControl();
  EXPECT_EQ(root.focusedControl, button);
  // No rebuild follows this change, yet other must be reached at the next step.
  other->flags.tabstop = true;
  button->FocusNextControl();
  EXPECT_EQ(root.focusedControl, other);
  other->FocusPreviousControl();
  EXPECT_EQ(root.focusedControl, button);
  // One gain comes from SetFocus and one from the return from other. The two steps that led back
  // to button itself must not send another.
  EXPECT_EQ(button->Count(kInputFocusGained), 2);
  EXPECT_EQ(other->Count(kInputFocusLost), 1);
}

TEST_F(ControlTest, SetFocusOnAHiddenChildOfAnUnshownWindowSucceeds) {
  MControl window(nullptr, MString("w"));
  window.size = {100, 50};
  MControl* child = new MControl(&window, MString());
  child->size = {10, 10};
  child->flags.visible = false;
  const uint64_t id = MakeWindow(window);
  // Before the window is shown, invisibility is no obstacle. The window then reports the focus as
  // its own although focusedControl names the child.
  child->SetFocus();
  EXPECT_EQ(window.focusedControl, child);
  EXPECT_TRUE(child->HasFocus());
  EXPECT_TRUE(window.HasFocus());
  // Once shown, a hidden control cannot take it.
  MControl* second = new MControl(&window, MString());
  second->flags.visible = false;
  backend->show(id);
  // A refusal returns false and leaves the focus where it was, here with a child that is hidden
  // itself but got it before the show.
  EXPECT_FALSE(second->SetFocus());
  EXPECT_EQ(window.focusedControl, child);
}

// --- hover ------------------------------------------------------------------------------------------

TEST_F(InputTest, HoverFollowsThePointerAndLeavingTheWindowEndsIt) {
  Mouse(kInputMove, 20, 15);
  EXPECT_TRUE(root.flags.hovered && button->flags.hovered);
  EXPECT_EQ(root.hoverChild, button);
  EXPECT_EQ(button->Count(kInputMouseEnter), 1);
  // One request to be told when the pointer leaves the window, made on the first move.
  EXPECT_EQ(system->leaveTracking, (std::vector<bool>{true}));
  // Moving between siblings sends a leave to the old one and redirects the root's hoverChild link.
  Mouse(kInputMove, 110, 15);
  EXPECT_FALSE(button->flags.hovered);
  EXPECT_TRUE(other->flags.hovered);
  EXPECT_EQ(root.hoverChild, other);
  EXPECT_EQ(button->Count(kInputMouseLeave), 1);
  // Clears the hover from the root down to the hovered child and still sends that child its leave
  // event.
  root.EndHover();
  EXPECT_FALSE(root.flags.hovered || other->flags.hovered);
  EXPECT_EQ(root.hoverChild, nullptr);
  EXPECT_EQ(other->Count(kInputMouseLeave), 1);
}

TEST_F(InputTest, WithoutLeaveReportsTheHitTestDecidesEnterAndLeave) {
  system->kind = 0;
  Mouse(kInputMove, 20, 15);
  EXPECT_TRUE(root.flags.hovered && button->flags.hovered);
  // Outside the window.
  Mouse(kInputMove, 300, 15);
  EXPECT_FALSE(root.flags.hovered);
  EXPECT_FALSE(button->flags.hovered);
  EXPECT_EQ(root.hoverChild, nullptr);
}

TEST_F(InputTest, CaptureChainLeadsDownToTheHolder) {
  Input* inner = new Input(button, {5, 5}, {10, 5});
  inner->CaptureMouse();
  // Each level stores only the next step towards the holder, and the holder itself has no further
  // link. HasMouseCapture is therefore true for inner alone.
  EXPECT_EQ(root.captureChild, button);
  EXPECT_EQ(button->captureChild, inner);
  EXPECT_EQ(inner->captureChild, nullptr);
  EXPECT_TRUE(inner->HasMouseCapture());
  EXPECT_FALSE(button->HasMouseCapture());
  // Capturing also moves the hover link, though no mouse event was sent.
  EXPECT_EQ(button->hoverChild, inner);
  EXPECT_EQ(backend->captured(), window);
  inner->ReleaseMouse();
  EXPECT_EQ(root.captureChild, nullptr);
  EXPECT_EQ(button->captureChild, nullptr);
  EXPECT_EQ(backend->captured(), 0u);
}

TEST_F(InputTest, SystemFocusFollowsEvent18) {
  MInputEvent event;
  event.type = kInputSystemFocus;
  // One event drives two flags, which have to change together in both directions.
  event.on = true;
  root.SendEvent(event);
  EXPECT_TRUE(root.flags.systemFocus && root.flags.windowActive);
  event.on = false;
  root.SendEvent(event);
  EXPECT_FALSE(root.flags.systemFocus || root.flags.windowActive);
}

TEST_F(InputTest, HidingNotifiesTheVisibleDescendants) {
  Input* inner = new Input(button, {5, 5}, {10, 5});
  // Called directly, so the control it starts from gets the event too, followed by its child; the
  // sibling gets none.
  button->NotifyHiddenRecursive();
  EXPECT_EQ(button->Count(kInputHidden), 1);
  EXPECT_EQ(inner->Count(kInputHidden), 1);
  EXPECT_EQ(other->Count(kInputHidden), 0);
}

// --- cursor ------------------------------------------------------------------------------------------

class CursorTest : public InputTest {
 protected:
  CursorTest() {
    // The fixture's style stays the context's; the window takes this one.
    root.style = &cursorStyle;
    root.UpdateStyleRecursive();
    // Controls show their own cursors only while the root has the system focus, so the fixture
    // provides it for every cursor test.
    backend->set_foreground(window);
    root.flags.systemFocus = true;
  }
  // cursorStyle belongs to this class and is destroyed before root, which lives in the base
  // fixture; root must not keep pointing at it.
  ~CursorTest() override { root.style = nullptr; }

  // What the window system was last told to show.
  MStdCursor Shown() { return cursorStyle.Which(system->lastCursor); }
  MStdCursor At(int32_t x, int32_t y) {
    // Clearing first makes sure the result comes from this move and not from an earlier one.
    system->lastCursor = nullptr;
    Mouse(kInputMove, x, y);
    return Shown();
  }

  CursorStyle cursorStyle;
};

TEST_F(CursorTest, ControlsShowTheirCursorsOnlyWithTheSystemFocus) {
  button->own = int32_t(MStdCursor::IBeam);
  EXPECT_EQ(At(20, 15), MStdCursor::IBeam);
  // The point (150, 60) is over neither child, so the root's default shows.
  EXPECT_EQ(At(150, 60), MStdCursor::Arrow);
  root.flags.systemFocus = false;
  EXPECT_EQ(At(20, 15), MStdCursor::Arrow);
}

TEST_F(CursorTest, APassiveStaticInALinkParentShowsLink) {
  button->flags.link = true;
  Input* label = new Input(button, {5, 5}, {10, 5});
  // Being passive makes the label take the link cursor from its parent. Once the flag is cleared
  // it shows the arrow, though the parent is still a link.
  label->flags.passive = true;
  root.UpdateStyleRecursive();
  EXPECT_EQ(At(16, 16), MStdCursor::Link);
  MCursor* custom = nullptr;
  EXPECT_EQ(label->GetCursor(1, 1, custom), MStdCursor::Link);
  label->flags.passive = false;
  EXPECT_EQ(label->GetCursor(1, 1, custom), MStdCursor::Arrow);
}

TEST_F(CursorTest, AForcedWaitCursorShowsEverywhereAndItsEndRecomputesAtOnce) {
  button->own = int32_t(MStdCursor::IBeam);
  // Only the pointer moves; no event is sent. When the forced cursor ends, the cursor has to be
  // worked out from this position, which is over button.
  backend->set_pointer_position({10 + 20, 20 + 15});
  {
    MWaitCursor wait;
    EXPECT_EQ(Shown(), MStdCursor::Wait);
    EXPECT_EQ(At(150, 60), MStdCursor::Wait);
    EXPECT_EQ(At(20, 15), MStdCursor::Wait);
    // Cleared inside the scope, so the cursor checked after it can only have been set as the wait
    // ended.
    system->lastCursor = nullptr;
  }
  EXPECT_EQ(Shown(), MStdCursor::IBeam);
  context->SetForcedCursor(int32_t(MStdCursor::Wait));
  // The same by hand: -1 means no forced cursor, and the one under the pointer is shown again
  // without a mouse move.
  RestoreCursorOverride(-1);
  EXPECT_EQ(Shown(), MStdCursor::IBeam);
}

TEST_F(CursorTest, SetCursorPositionIsRefusedInTabletMode) {
  // The control's place in the window must be up to date, since the target is counted from its
  // corner: window 10 + control 10 + 3 gives 23 on the screen.
  button->UpdateAbsolutePosition();
  EXPECT_TRUE(button->SetCursorPosition({3, 4}));
  EXPECT_EQ(backend->pointer_position().x, 10 + 10 + 3);
  EXPECT_EQ(backend->pointer_position().y, 20 + 10 + 4);
  Point at;
  // The position read back is relative to the window: neither the (23, 34) of the screen nor the
  // (3, 4) of the control.
  EXPECT_EQ(button->GetCursorPosition(at), (Point{13, 14}));
  MControl::tabletModeQuery.store([]() noexcept { return true; });
  EXPECT_FALSE(button->SetCursorPosition({30, 4}));
  // The query is static and would affect later tests. The check before it is an EXPECT, so a
  // failure there does not skip this reset.
  MControl::tabletModeQuery.store(nullptr);
  EXPECT_EQ(backend->pointer_position().x, 23);
}

TEST_F(CursorTest, MousePositionIsThePointerLessTheControlsPlaceInItsRoot) {
  // Nested, so that the place in the root, not in the parent, counts.
  Input* inner = new Input(button, {20, 30}, {20, 20});
  root.UpdateStyleRecursive();
  inner->UpdateAbsolutePosition();
  ASSERT_EQ(inner->windowPosition, (Point{30, 40}));
  // Screen (45, 70) less the window origin is (35, 50), and less the control's (30, 40) gives (5,
  // 10).
  backend->set_pointer_position({10 + 35, 20 + 50});
  Point at;
  EXPECT_EQ(inner->GetMousePosition(at), (Point{5, 10}));
  // Left of and above the control the position is negative.
  backend->set_pointer_position({10 + 4, 20 + 1});
  EXPECT_EQ(inner->GetMousePosition(at), (Point{-26, -39}));
}

TEST_F(CursorTest, ScreenPositionAddsTheWindowsOrigin) {
  // The pointer is put far away to show that the result does not depend on it.
  backend->set_pointer_position({500, 400});
  EXPECT_EQ(button->GetScreenPosition(), (Point{10 + 10, 20 + 10}));
}

}  // namespace
}  // namespace vellisant::test
