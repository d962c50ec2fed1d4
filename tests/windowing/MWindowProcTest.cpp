// The window procedure over off-screen events: mouse, keyboard, focus,
// closing, private messages and the input gate.

#include "foundation/threads/MEventProcessor.h"
#include "support/MStringPrinting.h"
#include "windowing/MWindowControl.h"
#include "windowing/MWindowProc.h"
#include "windowing/WindowTestControls.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace vellisant::test {
namespace {

using platform::event_kind;

class WindowProcTest : public WindowTest {
 protected:
  // The root starts active so that a press or move is delivered as plain input. On an inactive
  // window a move gives only a cursor update and a press calls ActivateWindow first, so cases
  // about that clear the flag themselves.
  WindowProcTest() { root.flags.windowActive = true; }
};

TEST_F(WindowProcTest, ALeftClickWithCtrlAndShiftIsTypeZeroWithModifiers81) {
  auto e = Pointer(event_kind::button_down, 12, 7, 1);
  // Ctrl and Shift together give 80 and the left button adds its own bit 1, hence 81. The event
  // carries only the two keys; the procedure adds the button that caused it.
  e.modifiers = platform::modifier_ctrl | platform::modifier_shift;  // the pressed button comes on top
  Inject(e);
  ASSERT_EQ(root.events.size(), 1u);
  EXPECT_EQ(root.events[0].type, kInputLeftDown);
  EXPECT_EQ(root.events[0].modifiers, 81u);
  EXPECT_EQ(root.events[0].x, 12);
  EXPECT_EQ(root.events[0].y, 7);
  EXPECT_EQ(root.events[0].wheelDelta, 0);
}

TEST_F(WindowProcTest, ButtonsMapOntoTheirTypesAndAReleaseDropsItsOwnBit) {
  // Platform buttons count left, middle, right as 1, 2, 3, but the input types and bits run in
  // another order: button 3 is type 1 with bit 4, button 2 is type 2 with bit 2. A release is the
  // type of its press plus 3.
  struct Case {
    uint32_t button;
    uint32_t down, up;
    uint32_t bit;
  } cases[] = {{1, 0, 3, 1}, {3, 1, 4, 4}, {2, 2, 5, 2}};
  for (const Case& c : cases) {
    root.events.clear();
    Backend().advance(1000);  // no double clicks here
    Inject(Pointer(event_kind::button_down, 1, 1, c.button));
    auto up = Pointer(event_kind::button_up, 1, 1, c.button);
    // The platform still reports the button as held in its own release, so the procedure has to
    // take that bit out; the expected modifiers are 0, not c.bit.
    up.modifiers = c.bit;
    Inject(up);
    ASSERT_EQ(root.events.size(), 2u) << c.button;
    EXPECT_EQ(root.events[0].type, c.down);
    EXPECT_EQ(root.events[0].modifiers, c.bit);
    EXPECT_EQ(root.events[1].type, c.up);
    EXPECT_EQ(root.events[1].modifiers, 0u);
  }
}

TEST_F(WindowProcTest, TwoPressesWithin400MsAnd4PixelsMakeADoubleClick) {
  // Both limits are inclusive: 400 ms and 4 pixels still count. Each failing case breaks just one
  // limit, 401 ms without movement or 5 pixels after 100 ms, so a failure shows which check went
  // wrong.
  struct Case {
    uint64_t gap;
    int32_t dx;
    bool twice;
  } cases[] = {{400, 4, true}, {401, 0, false}, {100, 5, false}};
  for (const Case& c : cases) {
    root.events.clear();
    // The fake clock moves well past the 400 ms limit; otherwise the first press could pair up
    // with the last press of the case before.
    Backend().advance(1000);
    Inject(Pointer(event_kind::button_down, 10, 10, 1));
    Backend().advance(c.gap);
    Inject(Pointer(event_kind::button_down, 10 + c.dx, 10, 1));
    ASSERT_EQ(root.events.size(), 2u);
    EXPECT_EQ(root.events[1].type, c.twice ? kInputLeftDoubleClick : kInputLeftDown) << c.gap << " " << c.dx;
  }
}

TEST_F(WindowProcTest, AnUnhandledDoubleClickArrivesAsAButtonDownAtTheCursor) {
  // DispatchEvent records an event before it asks this handler, so the refused double click still
  // appears in the list. The refusal makes the procedure send a plain button down as a third
  // event.
  root.handles = [](const MInputEvent& e) { return e.type != kInputRightDoubleClick; };
  // The repeated button down takes its place from the cursor, not from the message, so the cursor
  // has to stand over the same point. The window lies at (100, 50), which makes this client point
  // (3, 4).
  Backend().set_pointer_position({100 + 3, 50 + 4});
  Inject(Pointer(event_kind::button_down, 3, 4, 3));
  Inject(Pointer(event_kind::button_down, 3, 4, 3));
  EXPECT_EQ(root.Types(), (std::vector<uint32_t>{kInputRightDown, kInputRightDoubleClick, kInputRightDown}));
  EXPECT_EQ(root.events[2].x, 3);
  EXPECT_EQ(root.events[2].y, 4);
}

TEST_F(WindowProcTest, TheWheelTakesTheCursorPositionInClientCoordinates) {
  Backend().set_pointer_position({100 + 20, 50 + 15});
  // The position in the event is deliberately far off; the result must come from the cursor, (120,
  // 65) less the window origin (100, 50), which is (20, 15).
  auto e = Pointer(event_kind::wheel, 999, 999);
  e.wheel_delta = -120;
  Inject(e);
  ASSERT_EQ(root.events.size(), 1u);
  EXPECT_EQ(root.events[0].type, kInputWheel);
  EXPECT_EQ(root.events[0].wheelDelta, -120);
  EXPECT_EQ(root.events[0].x, 20);
  EXPECT_EQ(root.events[0].y, 15);
}

TEST_F(WindowProcTest, AClickOnAnInactiveWindowActivatesItAndAMoveOnlyUpdatesTheCursor) {
  root.flags.windowActive = false;
  Inject(Pointer(event_kind::motion, 5, 5));
  EXPECT_TRUE(root.events.empty());
  EXPECT_EQ(root.cursorUpdates, 1);
  EXPECT_EQ(root.activations, 0);
  // ActivateWindow sets windowActive, and the press that caused it is not swallowed but delivered
  // as well.
  Inject(Pointer(event_kind::button_down, 5, 5, 1));
  EXPECT_EQ(root.activations, 1);
  EXPECT_EQ(root.Types(), (std::vector<uint32_t>{kInputLeftDown}));

  // Menu windows and controls that take input while inactive get moves too.
  root.flags.windowActive = false;
  root.flags.anyMouseActivates = true;
  Inject(Pointer(event_kind::motion, 6, 6));
  EXPECT_EQ(root.activations, 2);
  // The move before this one activated the window, so the flag is cleared again. With
  // inputWhileInactive the next move is delivered without activation, and the count stays at 2.
  root.flags.windowActive = false;
  root.flags.anyMouseActivates = false;
  root.flags.inputWhileInactive = true;
  Inject(Pointer(event_kind::motion, 7, 7));
  EXPECT_EQ(root.activations, 2);
  EXPECT_EQ(root.Types(), (std::vector<uint32_t>{kInputLeftDown, kInputMove, kInputMove}));
}

TEST_F(WindowProcTest, AModalWindowAboveAndMouseInputOffGiveNoEventsButACursorUpdate) {
  InputControl modal;
  // GetTopModalWindow returns this pointer, so the root now looks as if a modal window lay above
  // it.
  root.blockedBy = &modal;
  Inject(Pointer(event_kind::button_down, 5, 5, 1));
  EXPECT_FALSE(MWindowControl::IsInputAllowed(root));
  root.blockedBy = nullptr;
  EXPECT_TRUE(MWindowControl::IsInputAllowed(root));
  // The first argument switches mouse input, the second keyboard input.
  system->EnableInput(false, true);
  Inject(Pointer(event_kind::motion, 5, 5));
  EXPECT_TRUE(root.events.empty());
  // One update comes from the press under the modal window and one from the move with mouse input
  // off.
  EXPECT_EQ(root.cursorUpdates, 2);
}

TEST_F(WindowProcTest, KeysGiveKeyDownCharacterAndKeyUpAndNothingWhileKeyboardInputIsOff) {
  // The event itself sets no modifiers; the 32 expected below comes from the backend's current key
  // state.
  Backend().set_modifiers(platform::modifier_alt);
  platform::window_event e;
  e.kind = event_kind::key_down;
  e.window = id;
  e.key = 'A';
  // Less 0x10000 this is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200,
  // give 0xDE00, so one key press yields two character events.
  e.character = 0x1F600;  // outside the basic plane: two UTF-16 units
  Inject(e);
  e.kind = event_kind::key_up;
  e.character = 0;
  Inject(e);
  ASSERT_EQ(root.Types(), (std::vector<uint32_t>{kInputKeyDown, kInputCharacter, kInputCharacter, kInputKeyUp}));
  EXPECT_EQ(root.events[0].key, uint32_t('A'));
  EXPECT_EQ(root.events[0].modifiers, 32u);
  EXPECT_EQ(root.events[1].character, 0xD83Du);
  EXPECT_EQ(root.events[2].character, 0xDE00u);

  root.events.clear();
  system->EnableInput(true, false);
  e.kind = event_kind::key_down;
  Inject(e);
  EXPECT_TRUE(root.events.empty());
}

TEST_F(WindowProcTest, FocusGivesWindowFocusEventsAndAMenuKeepsItOverAMixer) {
  platform::window_event e;
  e.window = id;
  e.kind = event_kind::focus_in;
  Inject(e);
  ASSERT_EQ(root.Types(), (std::vector<uint32_t>{kInputSystemFocus}));
  EXPECT_TRUE(root.events[0].on);
  EXPECT_EQ(root.activations, 1);

  InputControl other;
  // The second control needs a real window, because the focus event names the control that belongs
  // to the foreground handle.
  system->CreateWindow(other, MString(), false, {0, 0}, {5, 5});
  Backend().set_foreground(system->GetWindowHandle(other));
  e.kind = event_kind::focus_out;
  Inject(e);
  ASSERT_EQ(root.events.size(), 2u);
  EXPECT_FALSE(root.events[1].on);
  EXPECT_EQ(root.events[1].control, &other);

  root.flags.modal = true;
  root.flags.menuWindow = true;
  // With the pointer over a window of such a title, a modal menu gets no loss of focus: no event
  // is recorded and ActivateWindow runs a second time. Over any other title, as below, the loss is
  // reported as usual.
  Backend().set_title_under_pointer("Track MIXER 1");
  Inject(e);
  EXPECT_EQ(root.events.size(), 2u);
  EXPECT_EQ(root.activations, 2);
  Backend().set_title_under_pointer("Editor");
  Inject(e);
  EXPECT_EQ(root.events.size(), 3u);
  // The control is a local, so its window has to go before the system could look it up again.
  system->DestroyWindow(other);
}

TEST_F(WindowProcTest, ClosingAModalWindowEndsItsLoopWithResultZeroAndAnOrdinaryOneCloses) {
  platform::window_event e;
  e.window = id;
  e.kind = event_kind::close_request;
  Inject(e);
  EXPECT_EQ(root.closes, 1);

  root.flags.modal = true;
  // If the close request did not end the loop, RunModalLoop would wait for ever; the guard timer
  // then ends it and sets guardFired.
  ArmGuard();
  // The event goes to the backend directly because Inject would pump it at once, before the modal
  // loop is running to receive it.
  Backend().inject(e);
  system->RunModalLoop(root);
  EXPECT_FALSE(guardFired);
  EXPECT_EQ(root.modalResult, 0u);
  // Still the one close from above: the request ends the modal loop and leaves Close to others.
  EXPECT_EQ(root.closes, 1);
}

// A modeless window has no loop to end: it closes at once, as its Close
// button closes it, and stays where it may not close.
TEST_F(WindowProcTest, ClosingAModelessWindowClosesItUnlessItMayNot) {
  platform::window_event e;
  e.window = id;
  e.kind = event_kind::close_request;
  root.flags.modeless = true;
  // RequestClose is asked first and counted each time; Close follows only when it answers true.
  root.mayClose = false;
  Inject(e);
  EXPECT_EQ(root.closeRequests, 1);
  EXPECT_EQ(root.closes, 0);
  root.mayClose = true;
  Inject(e);
  EXPECT_EQ(root.closeRequests, 2);
  EXPECT_EQ(root.closes, 1);
}

TEST_F(WindowProcTest, ALeaveEndsTheHoverAndQueuedEventsAreDeliveredAfterAMessage) {
  platform::window_event e;
  e.window = id;
  e.kind = event_kind::leave;
  system->TrackMouseLeave(root, true);
  Inject(e);
  EXPECT_EQ(root.hoverEnds, 1);

  // Outside any loop the procedure delivers queued events itself.
  using IndexEvent = MEvent<MOnItemParams<int>, MHandlerNoAdditionals>;
  struct Target : MEventTarget {
    int seen = 0;
    void OnItem(MOnItemParams<int>& params) { seen = params.item; }
  } target;
  IndexEvent event;
  event.AddHandler(&target, &Target::OnItem);
  MOnItemParams<int> params;
  params.item = 7;
  ASSERT_TRUE(event.Post(&GetGlobalEventProcessor(), params));
  e.kind = event_kind::motion;
  // Called directly and not through Inject, so no pump surrounds it. Post only queued the event,
  // and target.seen stays 0 until the procedure runs the queue.
  system->DispatchMessage(e);
  EXPECT_EQ(target.seen, 7);
}

TEST_F(WindowProcTest, AMessageWhileAnotherThreadIsInsideTheSystemIsDroppedAndAPaintComesBack) {
  std::atomic<bool> inside{false}, leave{false};
  std::thread worker([&] {
    // The counter marks the worker as inside the system for as long as it lives, so the two
    // messages below arrive while another thread is in there.
    MWindowSystem::MessageLoopCounter counter(*system, false);
    inside = true;
    while (!leave) std::this_thread::yield();
  });
  while (!inside) std::this_thread::yield();
  platform::window_event paint;
  paint.kind = event_kind::paint;
  paint.window = id;
  paint.area = {0, 0, 10, 10};
  // These checks must not return early: leaving the test with the worker still joinable would end
  // the whole program.
  EXPECT_EQ(MWindowProc(*system, Pointer(event_kind::button_down, 1, 1, 1)), 1);
  EXPECT_EQ(MWindowProc(*system, paint), 1);
  leave = true;
  worker.join();
  EXPECT_TRUE(root.events.empty());
  EXPECT_EQ(root.backgrounds, 0);
  system->PumpMessages();  // the paint asked for again
  // The root's fill has alpha 0, so DrawBackground counts the call and returns before it touches a
  // pixel. The dropped button press, unlike the paint, does not come back.
  EXPECT_EQ(root.backgrounds, 1);
}

TEST_F(WindowProcTest, DroppedFilesGoToTheFirstAcceptingControlUnderThePointer) {
  InputControl child(&root);
  child.position = {10, 10};
  child.size = {10, 10};
  child.UpdateAbsolutePosition();
  MStringList files;
  files.Add(MString("/tmp/a.wav"));
  // In client coordinates this is (12, 12), inside the child, which covers 10 to 19 both ways.
  Backend().set_pointer_position({100 + 12, 50 + 12});
  EXPECT_FALSE(MWindowControl::DropFiles(child, files));  // nobody accepts files
  root.flags.acceptsFiles = true;
  // The child does not accept files, so the search goes on to its parent, and only the root is
  // called.
  EXPECT_TRUE(MWindowControl::DropFiles(child, files));
  EXPECT_EQ(root.dropped, 1);
  EXPECT_EQ(child.dropped, -1);
  child.flags.acceptsFiles = true;
  child.takesFiles = false;
  // The search starts from the root yet finds the child under the pointer. The result is the
  // child's own answer, false here although it was called.
  EXPECT_FALSE(MWindowControl::DropFiles(root, files));
  EXPECT_EQ(child.dropped, 1);
  InputControl modal;
  root.blockedBy = &modal;
  // Set back to -1 so that a call would show; under a modal window no control is asked at all.
  child.dropped = -1;
  EXPECT_FALSE(MWindowControl::DropFiles(root, files));
  EXPECT_EQ(child.dropped, -1);
}

}  // namespace
}  // namespace vellisant::test

namespace vellisant::test {
namespace {

TEST_F(WindowProcTest, DroppedFilesArriveNormalisedAndPaintingOpensTheWindowToDrops) {
  InputControl child(&root);
  child.size = {40, 30};
  child.flags.acceptsFiles = true;
  root.flags.acceptsFiles = true;
  platform::window_event paint;
  paint.kind = event_kind::paint;
  paint.window = id;
  paint.area = {0, 0, 4, 4};
  // Painting is the step that makes the backend window accept dropped files, so it has to come
  // before the check.
  Inject(paint);
  EXPECT_TRUE(Backend().find(id)->accepts_files);

  Backend().set_pointer_position({100 + 3, 50 + 3});
  platform::window_event drop;
  drop.kind = event_kind::files_dropped;
  drop.window = id;
  drop.files = {"/tmp/x/../a.wav", "/tmp/b/"};
  Inject(drop);
  // A fatal check, since the next line reads the second entry. That path arrives without its
  // trailing slash.
  ASSERT_EQ(child.dropped, 2);
  EXPECT_EQ(child.droppedFiles[1], MString("/tmp/b"));
  // The root accepts files too, but the child under the pointer takes them first.
  EXPECT_EQ(root.dropped, -1);
}

}  // namespace
}  // namespace vellisant::test
