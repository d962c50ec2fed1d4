/*
 * Checks how windows react to border hits, mouse drags, modal loops, closing, first layout and
 * keys. A test builds a Win, gives it a system window through Make and then calls its methods or
 * feeds it input events. Results are read from the window's fields and from the backend's
 * rectangles, capture and foreground window. A modal loop blocks its caller, so whatever the user
 * does inside it has to be posted beforehand with During.
 */
#include "ControlFixture.h"
#include "controls/core/MControl.h"
#include "controls/core/MControlDialogs.h"
#include "foundation/threads/MEventProcessor.h"

#include <functional>
#include <gtest/gtest.h>

namespace vellisant::test {
namespace {

using Point = MControlBase::Point;

// Modifier bits as an input event carries them; Key hands them on unchanged.
constexpr uint32_t kShift = 64;
constexpr uint32_t kCtrl = 16;

// A window with a content size, counting its updates.
class Win : public MControl {
 public:
  explicit Win(Point contentSize = {100, 80}) : MControl(nullptr, MString()), content(contentSize) {}
  // The first layout takes the minimal size from here, so the constructor argument decides it:
  // with {200, 100} a window made 50 x 50 grows to 200 x 100 when opened.
  void GetContentSize(int32_t& width, int32_t& height) override {
    width = content.x;
    height = content.y;
  }
  // The base call keeps the real update running, so counting does not change how the window
  // behaves.
  void Update() override {
    ++updates;
    MControl::Update();
  }
  Point content;
  int32_t updates = 0;
};

// Answers the questions as scripted and records them.
class FakeDialogs : public MControlDialogs {
 public:
  void ShowHelpWindow(MControl& control) override { helpFor = &control; }
  // One answer serves every question until the test changes it; only the question text is
  // recorded.
  bool AskYesNo(MControl*, const MString&, const MString& question) override {
    questions.push_back(question);
    return answer;
  }
  void ShowError(MControl*, const MString&, const MString&) override {}
  bool EnterText(MControl*, const MString&, const MString&, MString&) override { return false; }

  bool answer = false;
  std::vector<MString> questions;
  MControl* helpFor = nullptr;
};

// Runs a call from the event processor, as a scripted user inside a modal
// loop.
class Script : public MEventTarget {
 public:
  void Run(MOnNotifyParams&) { step(); }
  // The step is stored before the event is posted, because Run reads it when the event is
  // delivered. There is one slot: a second Post before the first has run would replace the first
  // step.
  void Post(std::function<void()> what) {
    step = std::move(what);
    event.AddHandler(this, &Script::Run);
    event.Post(MOnNotifyParams{nullptr, nullptr});
  }
  std::function<void()> step;
  MControl::NotifyEvent event;
};

class WindowTest : public ControlTest {
 protected:
  WindowTest() { backend->set_monitors({Monitor()}); }
  // Tests register a FakeDialogs from their own stack, so the registration must not outlive the
  // test.
  ~WindowTest() override { SetControlDialogs(nullptr); }

  // Bounds and work area are equal and start at zero, so expected positions need no offset for a
  // taskbar or a second monitor.
  static platform::monitor_info Monitor() {
    platform::monitor_info info;
    info.bounds = info.work_area = {0, 0, 1600, 1000};
    info.primary = true;
    return info;
  }
  // The extent is the starting size and is independent of the content size given to the
  // constructor; opening may enlarge the window to its content. Passing an owner makes it an owned
  // window, which the modal and closing tests depend on.
  void Make(Win& window, Point extent, MControl* ownerWindow = nullptr) {
    window.InitAsWindow(ownerWindow, MString("W"), false, {0, 0}, extent);
  }
  // Ties a control to the backend's records: rectangles are looked up by this id, and the capture
  // and the foreground window are compared with it.
  uint64_t Id(MControl& window) { return system->GetWindowId(&window); }
  // What the user would do inside the modal loop; the loop wakes for it.
  void During(std::function<void()> what) {
    // Has to be called before ShowModal, which does not return until the posted step has closed
    // the dialog.
    script.Post(std::move(what));
    system->SendForceExecuteEvents();
  }

  Script script;
};

// --- border zones and the resize rectangle -----------------------------------------------------

TEST_F(WindowTest, BorderZonesOfA400By300Window) {
  // Zones are sums of bits: 1 left, 2 right, 4 top, 8 bottom. The corner at (2, 2) gives 1 + 4 =
  // 5, the one at (395, 296) gives 2 + 8 = 10. Inside a host only right and bottom remain, so the
  // first corner drops to 0 and the second keeps its 10.
  struct Case {
    Point at;
    uint8_t zone;
    uint8_t attached;
  };
  const Case cases[] = {
      {{397, 150}, 2, 2}, {{395, 296}, 10, 10}, {{150, 2}, 4, 0},   {{3, 150}, 1, 0},
      {{150, 150}, 0, 0}, {{2, 2}, 5, 0},       {{150, 297}, 8, 8},
  };
  Win window;
  Make(window, {400, 300});
  for (const Case& c : cases) {
    uint8_t zone = 99;
    // The window is shared by the cases and the previous round left the flag on, so it is cleared
    // before the free-standing check.
    window.flags.attachedToHost = false;
    EXPECT_EQ(window.HitTestBorder(zone, c.at.x, c.at.y), c.zone) << c.at.x << "," << c.at.y;
    window.flags.attachedToHost = true;
    EXPECT_EQ(window.HitTestBorder(zone, c.at.x, c.at.y), c.attached) << c.at.x << "," << c.at.y;
  }
}

TEST_F(WindowTest, AWindowResizableOnlyHorizontallyHasNoVerticalZone) {
  Win window;
  Make(window, {400, 300});
  // Without vertical resizing the bits 4 and 8 disappear: the corner's 10 falls to 2, and the
  // bottom and top edges give 0.
  window.flags.resizableY = false;
  uint8_t zone = 0;
  EXPECT_EQ(window.HitTestBorder(zone, 395, 296), 2);
  EXPECT_EQ(window.HitTestBorder(zone, 150, 297), 0);
  EXPECT_EQ(window.HitTestBorder(zone, 150, 2), 0);
  // Its resize rectangle keeps the minimal height.
  window.position = {100, 50};
  window.minimalSize = {250, 120};
  window.resizeZone = 8;
  // The bottom zone is set by hand, as the hit test no longer yields it. The pointer at y 500
  // would ask for a height of 500, but 120 comes back.
  window.ComputeResizeRect(200, 500);
  EXPECT_EQ(window.dragRect[3], 120);
}

TEST_F(WindowTest, ResizeRectangleKeepsTheOppositeEdgeAtTheMinimum) {
  // The pointer is relative to the window, while left and top are in the coordinates of its
  // position. In zone 1 a pointer x of 50 moves the left edge from 100 to 150 and cuts the width
  // from 400 to 350.
  struct Case {
    uint8_t zone;
    Point pointer;
    int32_t left, top, width, height;
  };
  // X 100, Y 50, W 400, H 300; minimal 250 x 200.
  const Case cases[] = {
      {1, {200, 0}, 250, 50, 250, 300},   // not 300 / 200: the right edge stays at 500
      {1, {50, 0}, 150, 50, 350, 300},    //
      {2, {10, 0}, 100, 50, 250, 300},    // the minimal width
      {2, {600, 0}, 100, 50, 600, 300},   //
      {4, {0, 150}, 100, 150, 400, 200},  // the bottom edge stays at 350
      {10, {450, 320}, 100, 50, 450, 320},
  };
  Win window;
  Make(window, {400, 300});
  window.position = {100, 50};
  window.minimalSize = {250, 200};
  for (const Case& c : cases) {
    window.resizeZone = c.zone;
    // The result goes to dragRect as left, top, width and height. Position and size are not
    // changed by it, so each case starts again from the 400 x 300 window at (100, 50).
    window.ComputeResizeRect(c.pointer.x, c.pointer.y);
    EXPECT_EQ(window.dragRect[0], c.left) << int(c.zone) << " " << c.pointer.x;
    EXPECT_EQ(window.dragRect[1], c.top) << int(c.zone);
    EXPECT_EQ(window.dragRect[2], c.width) << int(c.zone) << " " << c.pointer.x;
    EXPECT_EQ(window.dragRect[3], c.height) << int(c.zone);
  }
  // With a right zone, a mouse x of 10 and a minimal width of 200: 200.
  window.minimalSize = {200, 200};
  window.resizeZone = 2;
  window.ComputeResizeRect(10, 0);
  EXPECT_EQ(window.dragRect[2], 200);
}

TEST_F(WindowTest, CursorOverTheBorderAndOverAChildAtTheEdge) {
  Win window;
  Make(window, {400, 300});
  MControl* child = new MControl(&window, MString());
  // The child covers x 380 to 399 and y 100 to 129. The point (397, 110) therefore lies in the
  // right border zone and in the child at once, and the child wins: a plain arrow instead of the
  // resize cursor.
  child->position = {380, 100};
  child->size = {20, 30};
  // The window is never opened here, so no layout runs; the mark is set by hand and the child
  // keeps the position given above.
  window.flags.laidOut = true;
  window.UpdateStyleRecursive();
  MCursor* custom = nullptr;
  EXPECT_EQ(window.GetCursor(397, 150, custom), MStdCursor::ArrowLR);
  EXPECT_EQ(window.GetCursor(150, 297, custom), MStdCursor::ArrowUD);
  EXPECT_EQ(window.GetCursor(395, 296, custom), MStdCursor::Size);
  EXPECT_EQ(window.GetCursor(397, 110, custom), MStdCursor::Arrow);
  EXPECT_EQ(window.GetDeepestChildAt(397, 110), child);
}

TEST_F(WindowTest, AMaximizedWindowHasNoZonesAndDoesNotMove) {
  Win window;
  Make(window, {400, 300});
  window.Maximize();
  ASSERT_TRUE(system->IsWindowMaximized(window));
  uint8_t zone = 0;
  EXPECT_EQ(window.HitTestBorder(zone, 3, 150), 0);
  window.BeginMove(10, 10);
  EXPECT_FALSE(window.flags.moving);
  EXPECT_EQ(backend->captured(), 0u);
  // Even an explicit zone of 1 must not start a resize while the window is maximized, just as
  // BeginMove above neither sets the flag nor takes the capture.
  window.BeginResize(10, 10, 1);
  EXPECT_EQ(window.resizeZone, 0);
}

// --- moves and resizes by mouse -------------------------------------------------------------------

TEST_F(WindowTest, APressInTheBorderResizesLiveAndAPressElsewhereMovesOnlyWithoutMoveByCaption) {
  Win window;
  Make(window, {400, 300});
  // The box holds left, top, right and bottom, so this is the 400 x 300 window placed at (100,
  // 50).
  backend->set_rect(Id(window), {100, 50, 500, 350});
  window.minimalSize = {100, 100};
  MInputEvent press;
  press.type = kInputLeftDown;
  press.x = 397;
  press.y = 150;
  // The press at x 397 falls in zone 2 and goes through HandleInput. The moves and the release
  // that follow go through PreHandleEvent, which consumes them only while a drag is running.
  ASSERT_TRUE(window.HandleInput(press));
  EXPECT_EQ(window.resizeZone, 2);
  EXPECT_TRUE(window.flags.mouseTracking);
  EXPECT_EQ(backend->captured(), Id(window));
  MInputEvent move;
  move.type = kInputMove;
  move.x = 450;
  move.y = 150;
  EXPECT_TRUE(window.PreHandleEvent(nullptr, move));
  // Read before the release: with live resizing the system window already has the new width, 450
  // for a pointer at x 450.
  EXPECT_EQ(WindowRect(Id(window)).right - WindowRect(Id(window)).left, 450);
  MInputEvent release = move;
  release.type = kInputLeftUp;
  EXPECT_TRUE(window.PreHandleEvent(nullptr, release));
  EXPECT_EQ(window.resizeZone, 0);
  EXPECT_FALSE(window.flags.mouseTracking);
  EXPECT_EQ(backend->captured(), 0u);

  // In the client area: the caption decides.
  press.x = 150;
  // The point (150, 150) is in no border zone. While moveByCaption is set the press stays
  // unhandled; once it is cleared, the same press starts a move.
  EXPECT_FALSE(window.HandleInput(press));
  EXPECT_FALSE(window.flags.moving);
  window.flags.moveByCaption = false;
  EXPECT_TRUE(window.HandleInput(press));
  EXPECT_TRUE(window.flags.moving);
  const platform::window_box before = WindowRect(Id(window));
  move.x = 160;
  move.y = 155;
  EXPECT_TRUE(window.PreHandleEvent(nullptr, move));
  // The pointer went from (150, 150) to (160, 155), so the window has to follow by 10 and 5.
  EXPECT_EQ(WindowRect(Id(window)).left, before.left + 10);
  EXPECT_EQ(WindowRect(Id(window)).top, before.top + 5);
  EXPECT_TRUE(window.PreHandleEvent(nullptr, release));
  EXPECT_FALSE(window.flags.moving);
}

TEST_F(WindowTest, WithoutLiveResizingADragFrameFollowsThePointer) {
  Win window;
  Make(window, {400, 300});
  // With this kind the size is not applied during the drag; an inverted frame on the screen shows
  // it instead.
  system->kind = 1;
  window.BeginResize(397, 150, 2);
  EXPECT_FALSE(backend->inverted().empty());
  window.TrackWindowDrag(420, 150);
  EXPECT_FALSE(backend->inverted().empty());
  window.EndWindowDrag(420, 150);
  EXPECT_TRUE(backend->inverted().empty());
  // The size is applied at the end of the drag: the right edge at pointer x 420 makes a width of
  // 420, and no inverted frame may be left behind.
  EXPECT_EQ(WindowRect(Id(window)).right - WindowRect(Id(window)).left, 420);
}

TEST_F(WindowTest, AMouseMoveWithoutADragIsNotConsumed) {
  Win window;
  Make(window, {400, 300});
  MInputEvent move;
  move.type = kInputMove;
  move.x = 20;
  move.y = 20;
  // Without a drag, moves and releases have to be passed on, or the controls under the pointer
  // would not receive them.
  EXPECT_FALSE(window.PreHandleEvent(nullptr, move));
  move.type = kInputLeftUp;
  EXPECT_FALSE(window.PreHandleEvent(nullptr, move));
}

TEST_F(WindowTest, ResizeWithTheCurrentSizeDoesNoUpdate) {
  Win window;
  Make(window, {400, 300});
  window.OpenWindow();
  // Discards the updates counted while opening, so that the next check sees those of Resize alone.
  window.updates = 0;
  window.Resize(window.size.x, window.size.y);
  EXPECT_EQ(window.updates, 0);
  window.minimalSize = {300, 250};
  // Both values are below the minimum of 300 x 250, so the window is raised to it instead of
  // shrinking to 100 x 100.
  window.Resize(100, 100);
  // The later layouts keep the minimal size the first one detected.
  EXPECT_EQ(window.size, (Point{300, 250}));
  EXPECT_GT(window.updates, 0);
}

// --- modal windows ---------------------------------------------------------------------------------

TEST_F(WindowTest, ActivatingTheEditorActivatesTheInnermostModalDialog) {
  Win editor, first, second;
  Make(editor, {400, 300});
  Make(first, {100, 80}, &editor);
  Make(second, {100, 80}, &first);
  // Being owned is not enough: both dialogs exist, but neither is modal yet, so nothing is found.
  EXPECT_EQ(editor.GetTopModalWindow(), nullptr);
  // The flag is set directly because ShowModal would enter its loop and block the test.
  first.flags.modal = true;
  editor.ActivateWindow();
  EXPECT_EQ(backend->foreground_window(), Id(first));
  second.flags.modal = true;
  editor.ActivateWindow();
  EXPECT_EQ(backend->foreground_window(), Id(second));
  EXPECT_EQ(first.GetTopModalWindow(), &second);
  // A hidden modal window blocks nothing.
  second.flags.visible = false;
  editor.ActivateWindow();
  EXPECT_EQ(backend->foreground_window(), Id(first));
}

TEST_F(WindowTest, ShowModalKeepsTheOwnerWithKeepOwnerAndLeavesItWithNone) {
  Win editor, dialog;
  Make(editor, {400, 300});
  Make(dialog, {100, 80}, &editor);
  During([&] { dialog.CloseWithResult(1); });
  // KeepOwner is distinct from a null pointer: it leaves the owner as it is, while null means no
  // owner and also removes the dialog from the editor's ownedWindows.
  EXPECT_EQ(dialog.ShowModal(MControl::KeepOwner()), 1u);
  EXPECT_EQ(dialog.owner, &editor);
  EXPECT_EQ(editor.ownedWindows.GetCount(), 1);
  // The end of the loop clears all three states, yet the dialog can be shown again below without
  // another Make.
  EXPECT_FALSE(dialog.flags.modal || dialog.flags.open || dialog.coreFlags.window);
  During([&] { dialog.CloseWithResult(1); });
  dialog.ShowModal(nullptr);
  EXPECT_EQ(dialog.owner, nullptr);
  EXPECT_EQ(editor.ownedWindows.GetCount(), 0);
}

TEST_F(WindowTest, TheFirstResultEndsTheModalLoop) {
  Win dialog;
  Make(dialog, {100, 80});
  // Both results are set within one step, before the loop gets back control, so the 1 has to hold
  // against the later 2.
  During([&] {
    dialog.CloseWithResult(1);
    dialog.CloseWithResult(2);
  });
  EXPECT_EQ(dialog.ShowModal(nullptr), 1u);
  EXPECT_FALSE(system->IsWindowVisible(dialog));
}

TEST_F(WindowTest, CloseEndsOwnedWindowsForGoodCloseWindowKeepsThemForTheReopen) {
  Win editor, tool;
  Make(editor, {400, 300});
  Make(tool, {100, 80}, &editor);
  editor.OpenWindow();
  tool.OpenWindow();
  ASSERT_TRUE(system->IsWindowVisible(tool));
  // CloseWindow hides the tool window but leaves its open flag set, and that flag brings it back
  // with the editor. Close clears the flag, so the second reopening shows the editor alone.
  editor.CloseWindow();
  EXPECT_FALSE(system->IsWindowVisible(tool));
  EXPECT_TRUE(tool.flags.open);
  editor.OpenWindow();
  EXPECT_TRUE(system->IsWindowVisible(tool));
  editor.Close();
  EXPECT_FALSE(tool.flags.open);
  EXPECT_FALSE(system->IsWindowVisible(editor));
  editor.OpenWindow();
  EXPECT_FALSE(system->IsWindowVisible(tool));
}

TEST_F(WindowTest, CaptionTypeNoneBecomesLargeAndAWindowControlType) {
  struct Case {
    MCaptionType given, taken;
    MControlType type, becomes;
  };
  const Case cases[] = {
      {MCaptionType::None, MCaptionType::Large, MControlType::Control, MControlType::Window},
      {MCaptionType::Small, MCaptionType::Small, MControlType::Panel, MControlType::Panel},
  };
  for (const Case& c : cases) {
    Win window;
    // Both types are set before Make, because InitAsWindow converts them. Only None and Control
    // are replaced; Small and Panel stay as given.
    window.captionType = c.given;
    window.controlType = c.type;
    Make(window, {100, 80});
    EXPECT_EQ(window.captionType, c.taken);
    EXPECT_EQ(window.controlType, c.becomes);
    EXPECT_FALSE(window.flags.tabstop);
    EXPECT_TRUE(window.flags.windowCreated);
    EXPECT_NE(Id(window), 0u);
  }
}

TEST_F(WindowTest, TheWindowAndItsDefaultButtonsAreRegisteredInOrderAndTwiceWhenAddedTwice) {
  Win window;
  auto* ok = new MControl(&window, MString("ok"));
  auto* panel = new MControl(&window, MString("panel"));
  auto* cancel = new MControl(panel, MString("cancel"));
  Make(window, {100, 80});
  ok->SetDefaultButton();
  // A button deeper in the tree goes to the root's list as well.
  cancel->SetDefaultButton();
  // The window stands first although its children were constructed before Make; the buttons follow
  // in the order of their SetDefaultButton calls, not of their depth.
  EXPECT_EQ(window.rootControls.GetCount(), 3);
  const MControlBase* expected[] = {&window, ok, cancel};
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(window.rootControls[i], expected[i]) << i;
  EXPECT_TRUE(panel->rootControls.IsEmpty());
  // Called on the panel, this still adds to the root's list, and duplicates are not filtered: ok
  // now stands at 1 and at 3.
  panel->AddToRootWindowList(ok);
  ASSERT_EQ(window.rootControls.GetCount(), 4);
  EXPECT_EQ(window.rootControls[3], ok);
}

TEST_F(WindowTest, CentringHappensOnTheFirstLayoutOnly) {
  // Content and extent are equal, so opening does not change the size. Half of 200 x 100 taken
  // from the centre gives 799 - 100 = 699 and 499 - 50 = 449.
  Win window({200, 100});
  Make(window, {200, 100});
  window.OpenWindow();
  // The work area (0, 0, 1599, 999): centre (799, 499).
  EXPECT_EQ(window.position, (Point{699, 449}));
  EXPECT_EQ(WindowRect(Id(window)).left, 699);
  system->SetWindowPosition(window, {10, 10});
  // A second layout must leave the window where it was moved to; movetoscreencenter is off by
  // then, so a chosen position survives.
  window.UpdateWindowLayout();
  EXPECT_EQ(WindowRect(Id(window)).left, 10);
  EXPECT_FALSE(window.flags.movetoscreencenter);
}

TEST_F(WindowTest, AWindowLargerThanTheWorkAreaIsCentredOnlyWhereItFits) {
  // The work area (0, 0, 1599, 999): centre (799, 499). Wider or taller
  // than the area, the window starts at its left or top edge.
  const struct {
    // Each axis is limited on its own. For 2000 x 100 the left edge would be 799 - 1000 = -201 and
    // becomes 0, while the top stays at 499 - 50 = 449.
    Point extent;
    Point expected;
  } cases[] = {
      {{2000, 100}, {0, 449}},
      {{200, 1400}, {699, 0}},
      {{3000, 1200}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.extent.x << " x " << c.extent.y);
    Win window(c.extent);
    Make(window, c.extent);
    window.OpenWindow();
    EXPECT_EQ(window.position, c.expected);
    EXPECT_EQ(WindowRect(Id(window)).left, c.expected.x);
    EXPECT_EQ(WindowRect(Id(window)).top, c.expected.y);
  }
}

TEST_F(WindowTest, TheFirstLayoutDetectsMinimalSizesAndSetsTheGrowFlags) {
  Win window({200, 100});
  Make(window, {50, 50});
  window.OpenWindow();
  EXPECT_EQ(window.minimalSize, (Point{200, 100}));
  EXPECT_EQ(window.size, (Point{200, 100}));
  // Opening turns both flags off for this window without children. The border tests above use
  // windows that were made but not opened, where the flags are still on.
  EXPECT_FALSE(window.flags.resizableX || window.flags.resizableY);
  EXPECT_TRUE(window.flags.laidOut && window.coreFlags.minimalSizeDetected);
  // The right and bottom of visibleRect are inclusive, so a width of 200 ends at 199.
  EXPECT_EQ(window.visibleRect, (MRect{0, 0, 199, 99}));
}

// The desktop's size reports and the window's own resizes must not chase
// each other: the window takes its minimal width once and rests.
TEST_F(WindowTest, AWindowMadeNarrowerThanItsMinimumSettlesAtItOnce) {
  Win window({827, 400});
  Make(window, {800, 600});
  window.flags.autosavestate = false;
  window.ShowModeless(nullptr);
  // Limits the loop, as a window that kept resizing itself would produce new messages without end.
  // A settled window leaves it early, when a pump returns 0.
  int32_t pumps = 0;
  while (pumps < 20 && system->PumpMessages() > 0) ++pumps;
  EXPECT_LT(pumps, 20) << "the window still resizes itself";
  EXPECT_EQ(window.size.x, 827);
  const platform::window_box rect = WindowRect(Id(window));
  // The control's size and the system window's box must agree; a difference would be a reason for
  // another resize.
  EXPECT_EQ(rect.right - rect.left, window.size.x);
  EXPECT_EQ(rect.bottom - rect.top, window.size.y);
  window.Close();
}

// --- keys, Escape and deactivation ---------------------------------------------------------------

class KeyTest : public WindowTest {
 protected:
  // Places three 50 x 20 controls in a row at x 10, 70 and 130. The window is not opened here, so
  // the laid-out mark, the styles and the traversal list that Tab follows are set up by hand.
  KeyTest() {
    Make(window, {300, 200});
    for (int i = 0; i < 3; ++i) {
      controls[i] = new MControl(&window, MString());
      controls[i]->position = {10 + 60 * i, 10};
      controls[i]->size = {50, 20};
    }
    window.flags.laidOut = true;
    window.UpdateStyleRecursive();
    window.RebuildTraversalList();
    window.flags.moveByCaption = false;
  }
  // Sends the key to the window rather than to the focused control; the result tells whether it
  // was consumed.
  bool Key(uint32_t type, uint32_t key, uint32_t modifiers = 0) {
    MInputEvent event;
    event.type = type;
    event.key = key;
    event.modifiers = modifiers;
    return window.SendEvent(event);
  }
  Win window;
  MControl* controls[3] = {};
};

TEST_F(KeyTest, TabMovesTheFocusShiftTabBackCtrlTabForward) {
  controls[1]->SetFocus();
  // Starting at control 1 the focus goes to 0, 1, 2 and back to 1. Key 39 moves it forward like
  // Tab, key 38 back like Shift+Tab.
  EXPECT_TRUE(Key(kInputKeyDown, 9, kShift));
  EXPECT_EQ(window.focusedControl, controls[0]);
  EXPECT_TRUE(Key(kInputKeyDown, 9, kCtrl));
  EXPECT_EQ(window.focusedControl, controls[1]);
  EXPECT_TRUE(Key(kInputKeyDown, 39));
  EXPECT_EQ(window.focusedControl, controls[2]);
  EXPECT_TRUE(Key(kInputKeyDown, 38));
  EXPECT_EQ(window.focusedControl, controls[1]);
  // The release of Tab counts as handled too, whereas a letter that no control takes is left to
  // others.
  EXPECT_TRUE(Key(kInputKeyUp, 9));
  EXPECT_FALSE(Key(kInputKeyDown, 'A'));
}

TEST_F(KeyTest, EscapeWithoutCloseOnEscapeIsNotHandledNorItsRelease) {
  window.flags.closeonescape = false;
  window.ShowModeless(nullptr);
  EXPECT_FALSE(Key(kInputKeyDown, 27));
  EXPECT_FALSE(Key(kInputKeyUp, 27));
  EXPECT_TRUE(window.flags.open);
  window.flags.closeonescape = true;
  EXPECT_TRUE(Key(kInputKeyDown, 27));
  EXPECT_FALSE(window.flags.open);
  // Escape ends the window with 2, the same cancel result that a deactivation leaves.
  EXPECT_EQ(window.modalResult, 2u);
}

// A plug-in's editor lives inside the host's window, which is not ours to
// close; free-standing again, the window closes on Escape as before.
TEST_F(KeyTest, AWindowInsideAHostWindowIgnoresEscape) {
  constexpr uint64_t kHostWindow = 0x5000001;
  // A nonzero id is enough to put the window inside a host. Escape is then refused on press and
  // release, although closeonescape has not been cleared.
  window.AttachToParentWindow(kHostWindow);
  window.OpenWindow();
  EXPECT_FALSE(Key(kInputKeyDown, 27));
  EXPECT_FALSE(Key(kInputKeyUp, 27));
  EXPECT_TRUE(window.flags.open);
  EXPECT_TRUE(system->IsWindowVisible(window));

  window.CloseWindow();
  // Zero takes the window out of the host again. It is closed before the change and shown anew
  // after it.
  window.AttachToParentWindow(0);
  window.ShowModeless(nullptr);
  EXPECT_TRUE(Key(kInputKeyDown, 27));
  EXPECT_FALSE(window.flags.open);
}

TEST_F(KeyTest, EscapeWithAskBeforeClosingAsksAndNoKeepsTheWindow) {
  FakeDialogs dialogs;
  SetControlDialogs(&dialogs);
  window.coreFlags.askBeforeClosing = true;
  window.ShowModeless(nullptr);
  // Escape is consumed even if the answer is no, because the question has already dealt with it.
  EXPECT_TRUE(Key(kInputKeyDown, 27));
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0], MString("Are you sure you want to close the application?"));
  EXPECT_TRUE(window.flags.open);
  EXPECT_TRUE(system->IsWindowVisible(window));
  dialogs.answer = true;
  EXPECT_TRUE(Key(kInputKeyDown, 27));
  EXPECT_FALSE(window.flags.open);
}

TEST_F(KeyTest, ADeactivatedPopUpEndsWithCancelUnlessAnOwnedWindowIsOpen) {
  Win sub;
  Make(sub, {100, 80}, &window);
  window.ShowModeless(nullptr);
  sub.ShowModeless(&window);
  MInputEvent lost;
  lost.type = kInputSystemFocus;
  lost.on = false;
  // The owned window is still open, so losing the focus must not end its owner. The same event
  // sent after sub.Close() does end it, with the cancel result.
  window.SendEvent(lost);
  EXPECT_TRUE(window.flags.open);
  sub.Close();
  window.SendEvent(lost);
  EXPECT_FALSE(window.flags.open);
  EXPECT_EQ(window.modalResult, 2u);
}

TEST_F(KeyTest, HelpGoesToTheRootWhichOpensTheHelpWindow) {
  FakeDialogs dialogs;
  SetControlDialogs(&dialogs);
  // The request starts at a child and ends at the root, which must still pass on the control that
  // help was asked for, not itself.
  controls[2]->ShowHelp(controls[2]);
  EXPECT_EQ(dialogs.helpFor, controls[2]);
}

}  // namespace
}  // namespace vellisant::test
