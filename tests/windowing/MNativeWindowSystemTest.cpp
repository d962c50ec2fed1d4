/*
 * Runs the native window system on an off-screen backend whose desktop events, clock, pointer and
 * monitors the tests set themselves. Events are injected or posted, the clock is advanced by hand,
 * and a pump or a loop then delivers what is due. Tests read the outcome from the returned count,
 * the list of dispatched events, the controls or the backend. Nothing is delivered until a pump or
 * loop runs, so the order of posting, advancing and pumping matters in each test. Modal and main
 * loop tests arm a guard first and then check that it did not fire.
 */
#include "foundation/MException.h"
#include "foundation/threads/MEvent.h"
#include "foundation/threads/MGuiThread.h"
#include "graphics/MBitmap.h"
#include "support/MStringPrinting.h"
#include "windowing/MCursor.h"
#include "windowing/MSystemEvent.h"
#include "windowing/WindowSystemFixture.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>

namespace vellisant::test {
namespace {

using platform::event_kind;
using platform::window_event;

constexpr uint32_t kUserMessage = 5000;

// A step is 120 units, cut toward zero, but a turn that is not zero counts as at least one step in
// its direction: -300 gives -2, and both 1 and 60 give 1.
TEST(MSystemEventTest, WheelStepsRoundSmallTurnsToOneStep) {
  const struct {
    int32_t delta;
    int32_t steps;
  } cases[] = {{60, 1}, {240, 2}, {-119, -1}, {0, 0}, {360, 3}, {-300, -2}, {120, 1}, {-120, -1}, {1, 1}};
  for (const auto& c : cases) EXPECT_EQ(MSystemEvent::GetWheelSteps(c.delta), c.steps) << c.delta;
}

TEST_F(WindowSystemTest, DescribesItselfAsTheOffScreenSystemOfKindThree) {
  uint32_t kind = 0;
  EXPECT_EQ(system->GetKind(kind), 3u);
  MWindowSystem::Description description;
  system->GetDescription(description);
  EXPECT_EQ(description.name, MString("Off-screen window-system"));
  EXPECT_EQ(system->GetInputFlags(), 3);
  system->EnableInput(false, true);
  // Of the initial 3, the first switch clears bit 1 and the second leaves bit 2 set.
  EXPECT_EQ(system->GetInputFlags(), 2);

  MNativeWindowSystem other(std::make_unique<platform::offscreen_backend>());
  // The name is 7 characters plus 16 more and differs between two systems alive in the same
  // process.
  EXPECT_EQ(system->GetClassName().GetLength(), 7 + 16);
  EXPECT_NE(system->GetClassName(), other.GetClassName());
}

TEST(MNativeWindowSystemGuiThreadTest, TheSystemNamesTheGuiThreadAtItsStartAndGivesItBackAtItsEnd) {
  auto onAnotherThread = [] {
    // Starts as true, so a false can only come from the other thread; the join makes the captured
    // reference valid until it is written.
    bool answer = true;
    std::thread([&] { answer = IsGuiThread(); }).join();
    return answer;
  };
  auto system = std::make_unique<MNativeWindowSystem>(std::make_unique<platform::offscreen_backend>());
  EXPECT_FALSE(HasGuiThread());
  EXPECT_FALSE(IsGuiThread());
  // Registering the window class names the calling thread as the GUI thread; constructing the
  // system above did not.
  system->RegisterWindowClass(nullptr);
  EXPECT_TRUE(IsGuiThread());
  EXPECT_FALSE(onAnotherThread());
  // A second system that never started leaves the name alone as it goes.
  MNativeWindowSystem(std::make_unique<platform::offscreen_backend>()).GetInputFlags();
  EXPECT_TRUE(IsGuiThread());
  system.reset();
  EXPECT_FALSE(HasGuiThread());
  // With no GUI thread named, this check accepts the calling thread, while IsGuiThread refuses it.
  EXPECT_TRUE(IsGuiThreadOrNone());
}

// --- the pump ---------------------------------------------------------------------

struct PumpCase {
  const char* name;
  // 15 paint, 275 timer of a fresh control, else posted. The desktop's
  // events come before posted messages, and those before timers.
  std::vector<uint32_t> messages;
  // The count one call of PumpMessages returns, not the number of messages queued.
  int32_t dispatched;
};

// One pump takes at most 1024 messages. It also stops after the eleventh repaint, timer or force
// execute in a row; the three kinds share one count, so 10 paints and one timer make 11. Another
// message starts the count again, which is why 10 + 1 + 10 all pass and give 21.
TEST_F(WindowSystemTest, PumpStopsAtItsLimitsAndAfterLongRunsOfRepaintsTimersAndForceExecutes) {
  auto repeat = [](std::initializer_list<std::pair<uint32_t, int>> runs) {
    std::vector<uint32_t> list;
    for (auto [message, count] : runs) list.insert(list.end(), size_t(count), message);
    return list;
  };
  const PumpCase cases[] = {
      {"2000 messages", repeat({{kUserMessage, 2000}}), 1024},
      {"15 force executes", repeat({{kMessageForceExecute, 15}}), 11},
      {"15 paints", repeat({{kMessagePaint, 15}}), 11},
      {"12 timers", repeat({{kMessageTimer, 12}}), 11},
      {"10 in a row, twice", repeat({{kMessageForceExecute, 10}, {kUserMessage, 1}, {kMessageForceExecute, 10}}), 21},
      {"10 paints, then timers", repeat({{kMessagePaint, 10}, {kMessageTimer, 3}}), 11},
      {"nothing", {}, 0},
  };
  CountingControl window;
  const uint64_t id = MakeWindow(window);
  for (const PumpCase& c : cases) {
    std::vector<std::unique_ptr<CountingControl>> timed;
    for (uint32_t message : c.messages) {
      if (message == kMessagePaint) {
        // The desktop's paints (exposures): a window's own invalidations
        // would merge into one queued paint.
        window_event paint;
        paint.kind = event_kind::paint;
        paint.window = id;
        paint.area = {0, 0, 10, 10};
        Backend().inject(paint);
      } else if (message == kMessageTimer) {
        // A control has a single timer, and setting it again replaces the interval, so each timer
        // message needs a control of its own.
        timed.push_back(std::make_unique<CountingControl>());
        system->SetTimer(*timed.back(), 5);
      } else {
        Backend().post(id, message, 0, 0);
      }
    }
    // Makes all timers of the case fall due together, before the one pump that is measured.
    Backend().advance(5);
    system->dispatched.clear();
    EXPECT_EQ(system->PumpMessages(), c.dispatched) << c.name;
    // Stops the timers while their controls still exist; the controls die at the end of this
    // round.
    for (auto& control : timed) system->SetTimer(*control, 0);
    // Empties the queue, since a pump that hit its limit leaves messages that would count in the
    // next case.
    while (system->PumpMessages() > 0) {
    }
  }
}

TEST_F(WindowSystemTest, EventsPostedWhileDeliveringAreDeliveredInTheSamePump) {
  using IndexEvent = MEvent<MOnItemParams<int>, MHandlerNoAdditionals>;
  // Each delivery posts the next item from inside the handler, which is why the target needs a
  // pointer to the event.
  struct Target : MEventTarget {
    IndexEvent* event = nullptr;
    std::vector<int> seen;
    void OnItem(MOnItemParams<int>& params) {
      seen.push_back(params.item);
      // Ends the chain at 3; without a bound every delivery would put another event in the queue.
      if (params.item < 3) {
        MOnItemParams<int> next;
        next.item = params.item + 1;
        event->Post(&GetGlobalEventProcessor(), next);
      }
    }
  };
  IndexEvent event;
  Target target;
  target.event = &event;
  event.AddHandler(&target, &Target::OnItem);
  MOnItemParams<int> first;
  first.item = 1;
  ASSERT_TRUE(event.Post(&GetGlobalEventProcessor(), first));
  system->PumpMessages();
  EXPECT_EQ(target.seen, (std::vector<int>{1, 2, 3}));
}

TEST_F(WindowSystemTest, AHandlerThatThrowsLosesOnlyItsOwnCall) {
  using IndexEvent = MEvent<MOnItemParams<int>, MHandlerNoAdditionals>;
  struct Target : MEventTarget {
    std::vector<int> seen;
    void OnItem(MOnItemParams<int>& params) {
      seen.push_back(params.item);
      if (params.item == 1) throw MException(MString("handler failed"));
      // Throws an int, so the pump has to hold back more than MException for item 3 to arrive.
      if (params.item == 2) throw 42;
    }
  };
  IndexEvent event;
  Target target;
  event.AddHandler(&target, &Target::OnItem);
  for (int item : {1, 2, 3}) {
    MOnItemParams<int> params;
    params.item = item;
    event.Post(&GetGlobalEventProcessor(), params);
  }
  EXPECT_NO_THROW(system->PumpMessages());
  EXPECT_EQ(target.seen, (std::vector<int>{1, 2, 3}));
}

TEST_F(WindowSystemTest, ForceExecuteGoesToTheGuiThreadWithoutAWindowAndToTheFirstWindowWithOne) {
  system->SendForceExecuteEvents();
  system->PumpMessages();
  ASSERT_EQ(system->dispatched.size(), 1u);
  // Without a window the message carries the window id 0.
  EXPECT_EQ(system->dispatched[0].window, 0u);
  EXPECT_EQ(system->dispatched[0].message, uint32_t(kMessageForceExecute));

  CountingControl first, second;
  const uint64_t id = MakeWindow(first);
  MakeWindow(second);
  context->AddWindow(&first);
  context->AddWindow(&second);
  // Forgets the first delivery, so that entry 0 below is the one sent while windows exist.
  system->dispatched.clear();
  system->SendForceExecuteEvents();
  system->PumpMessages();
  ASSERT_EQ(system->dispatched.size(), 1u);
  EXPECT_EQ(system->dispatched[0].window, id);
  // The controls are locals and die before the fixture's context, so they are taken out of it
  // first.
  context->RemoveWindow(&first);
  context->RemoveWindow(&second);
}

// --- modal loops -------------------------------------------------------------------

TEST_F(WindowSystemTest, EndModalTwiceKeepsTheFirstResultAndZeroStillEndsTheLoop) {
  ArmGuard();
  // The result 0 is tested as well because it must count as an end, not as a loop still running.
  for (uint32_t first : {7u, 0u}) {
    CountingControl window;
    MakeWindow(window);
    // The end comes before the loop starts; the loop then finds it and returns instead of waiting.
    system->EndModal(window, first);
    system->EndModal(window, 9);
    system->RunModalLoop(window);
    EXPECT_FALSE(guardFired) << first;
    EXPECT_EQ(window.modalResult, first);
    // The second end posted nothing: only the first end message was taken.
    EXPECT_EQ(system->PumpMessages(), 0) << first;
  }
}

// A window ended while one of its messages is dispatched (a key that closes
// a dialog) leaves its end message behind; the next modal window, made
// where the last one was (a dialog asked for again at once, as when the
// name given was empty), runs until its own end.
TEST_F(WindowSystemTest, AnEndLeftByAModalWindowGoneDoesNotEndTheNextOneMadeInItsPlace) {
  ArmGuard();
  std::optional<CountingControl> window;
  for (const uint32_t round : {1u, 2u}) {
    // Building the control anew in the same optional gives it the address of the last one, so an
    // end message told apart by address alone would hit the wrong window.
    window.emplace();
    const uint64_t id = MakeWindow(*window);
    system->onMessage = [&](const window_event& event) {
      // Ends the window from within the dispatch of another message, which lets the loop finish by
      // its result while the end message is still queued.
      if (event.kind == event_kind::posted && event.message == kUserMessage) system->EndModal(*window, round);
    };
    system->GetBackend().post(0, kUserMessage, 0, 0);
    system->RunModalLoop(*window);
    EXPECT_FALSE(guardFired) << round;
    EXPECT_EQ(window->modalResult, round);
    // The handler refers to this round's loop variable, so it is removed before the round ends.
    system->onMessage = nullptr;
    // Unbinds the id and destroys the window while the control is still alive.
    system->UnbindWindow(id);
    Backend().destroy_window(id);
    window.reset();
  }
}

TEST_F(WindowSystemTest, ModalLoopsNestAndTheOuterEndsThroughItsResult) {
  ArmGuard();
  CountingControl outer, inner;
  MakeWindow(outer);
  MakeWindow(inner);
  std::vector<std::string> order;
  system->onMessage = [&](const window_event& event) {
    // Other kinds of event are skipped before the message number is looked at.
    if (event.kind != event_kind::posted) return;
    if (event.message == kUserMessage) {
      // The outer window's end arrives while the inner loop runs.
      system->EndModal(outer, 1);
      // Posted before the inner loop starts, so that loop is the one to take it and end the inner
      // window.
      system->GetBackend().post(0, kUserMessage + 1, 0, 0);
      system->RunModalLoop(inner);
      order.push_back("inner ended");
    } else if (event.message == kUserMessage + 1) {
      system->EndModal(inner, 2);
    }
  };
  system->GetBackend().post(0, kUserMessage, 0, 0);
  system->RunModalLoop(outer);
  order.push_back("outer ended");
  EXPECT_FALSE(guardFired);
  EXPECT_EQ(order, (std::vector<std::string>{"inner ended", "outer ended"}));
  // The outer loop never saw its own end message, so the result set by EndModal is what stopped
  // it.
  EXPECT_EQ(outer.modalResult, 1u);
  EXPECT_EQ(inner.modalResult, 2u);
  // The inner loop dispatched the outer window's end message.
  const std::vector<uint32_t> posted = system->PostedMessages();
  EXPECT_EQ(std::count(posted.begin(), posted.end(), uint32_t(kMessageEndModal)), 1);
}

TEST_F(WindowSystemTest, QuitEndsModalAndMainLoopsAndIsConsumed) {
  ArmGuard();
  CountingControl window;
  MakeWindow(window);
  // Quits before the loop runs: the loop takes the quit and returns although the window has no
  // result, and the pump after it finds nothing.
  system->QuitMessageLoop();
  system->RunModalLoop(window);
  EXPECT_EQ(system->PumpMessages(), 0);

  // A message posted before the quit is still dispatched before the main loop ends.
  system->GetBackend().post(0, kUserMessage, 0, 0);
  system->QuitMessageLoop();
  system->RunMessageLoop();
  EXPECT_FALSE(guardFired);
  EXPECT_EQ(system->PostedMessages(), std::vector<uint32_t>{kUserMessage});
  EXPECT_EQ(system->PumpMessages(), 0);
}

// --- timers, on the backend's fake clock ----------------------------------------------

TEST_F(WindowSystemTest, TimersTickOnTheirIntervalStopAtZeroAndRestartWithTheNewInterval) {
  CountingControl control;
  MakeWindow(control);
  // Returns the total of ticks so far, not those of this call, so an unchanged number means that
  // no tick came.
  auto tickAfter = [&](uint64_t ms) {
    Backend().advance(ms);
    system->PumpMessages();
    return control.ticks;
  };
  const uint64_t start = system->GetTimeMs();
  system->SetTimer(control, 100);
  // The deadline is an absolute time on the backend's clock.
  EXPECT_EQ(system->GetNextTimerDeadline(), int64_t(start + 100));
  EXPECT_EQ(tickAfter(99), 0);
  EXPECT_EQ(tickAfter(1), 1);
  EXPECT_EQ(tickAfter(100), 2);

  // A restart replaces the interval: 30 from now, not what was left of 100.
  tickAfter(50);
  // Half of the 100 ms have passed. The next tick comes 30 ms from here, not after the remaining
  // 50.
  system->SetTimer(control, 30);
  EXPECT_EQ(tickAfter(29), 2);
  EXPECT_EQ(tickAfter(1), 3);

  system->SetTimer(control, 0);
  // -1 says that no timer is running.
  EXPECT_EQ(system->GetNextTimerDeadline(), -1);
  EXPECT_EQ(tickAfter(1000), 3);
  // Stopping a timer that is already stopped changes nothing.
  system->SetTimer(control, 0);
  EXPECT_EQ(tickAfter(1000), 3);
}

TEST_F(WindowSystemTest, ATimerStoppedAfterItFellDueIsNotDelivered) {
  CountingControl a, b;
  // Whichever falls due first stops the other.
  a.onTimer = [&] { system->SetTimer(b, 0); };
  b.onTimer = [&] { system->SetTimer(a, 0); };
  system->SetTimer(a, 10);
  system->SetTimer(b, 10);
  // Both timers are due before the pump starts, so the second one has to be dropped when the first
  // handler stops it.
  Backend().advance(10);
  system->PumpMessages();
  // The sum leaves open which timer goes first; 2 would mean that the stopped one was still
  // delivered.
  EXPECT_EQ(a.ticks + b.ticks, 1);
}

// --- monitors, pointer, keyboard ---------------------------------------------------

TEST_F(WindowSystemTest, WorkAreaIsThePrimaryMonitorsOrTheNearestMonitorsInclusive) {
  platform::monitor_info left, right;
  left.bounds = {0, 0, 1920, 1080};
  left.work_area = {0, 0, 1920, 1040};
  left.primary = true;
  right.bounds = {1920, 0, 3200, 1024};
  right.work_area = {1920, 24, 3200, 1024};
  // The primary monitor is listed second, so taking the first of the list would fail the case
  // without a point.
  Backend().set_monitors({right, left});
  const struct {
    const char* name;
    bool point;
    int32_t x, y;
    MRect area;
  } cases[] = {
      {"no point", false, 0, 0, {0, 0, 1919, 1039}},
      {"on the right", true, 2000, 500, {1920, 24, 3199, 1023}},
      {"far right", true, 1000000, -500000, {1920, 24, 3199, 1023}},
      {"far left", true, -5000, 900, {0, 0, 1919, 1039}},
      {"on the edge", true, 1919, 5, {0, 0, 1919, 1039}},
  };
  for (const auto& c : cases) {
    MRect area;
    const MWindowSystem::Point point{c.x, c.y};
    // The areas come back with inclusive edges: a right edge of 1920 becomes 1919. A null pointer
    // asks for the primary monitor, and a point outside all monitors gets the nearest one.
    system->GetMonitorWorkArea(area, c.point ? &point : nullptr);
    EXPECT_EQ(area, c.area) << c.name;
  }
  Backend().set_monitors({});
  // Starts as a rectangle that holds something, so the empty result has to be written by the call.
  MRect area{1, 1, 1, 1};
  EXPECT_TRUE(system->GetMonitorWorkArea(area, nullptr).IsEmpty());
}

TEST_F(WindowSystemTest, PointerPositionsConvertBetweenScreenAndClient) {
  CountingControl window;
  MakeWindow(window);  // client origin (10, 20)
  Backend().set_pointer_position({50, 70});
  MWindowSystem::Point point;
  EXPECT_EQ(system->GetCursorScreenPos(point), (MWindowSystem::Point{50, 70}));
  // Client positions are screen positions less the origin: 50 - 10 = 40 and 70 - 20 = 50. The way
  // back adds it: 5 + 10 = 15 and 6 + 20 = 26.
  EXPECT_EQ(system->GetCursorClientPos(window, point), (MWindowSystem::Point{40, 50}));
  EXPECT_TRUE(system->SetCursorPos(window, {5, 6}));
  EXPECT_EQ(Backend().pointer_position(), (platform::window_point{15, 26}));
  system->SetMouseCapture(&window, true);
  EXPECT_EQ(Backend().captured(), system->GetWindowId(&window));
  system->SetMouseCapture(&window, false);
  EXPECT_EQ(Backend().captured(), 0u);
}

TEST_F(WindowSystemTest, ModifierStateKeepsOnlyButtonAndKeyBits) {
  Backend().set_modifiers(0xFF);
  uint8_t state = 0;
  // Of the eight bits set, 0x08 and 0x80 are masked out.
  EXPECT_EQ(system->GetModifierState(state), 0x77);
  Backend().set_modifiers(platform::modifier_right | platform::modifier_shift);
  uint8_t flags = 0;
  EXPECT_EQ(GetMouseKeyFlags(flags), 4 | 64);
}

TEST_F(WindowSystemTest, ALeaveIsReportedOnlyOnceAfterItWasAskedFor) {
  CountingControl window;
  const uint64_t id = MakeWindow(window);
  window_event leave;
  leave.kind = event_kind::leave;
  leave.window = id;
  // Nobody asked for this leave, so it is dropped and the pump counts 0.
  Backend().inject(leave);
  EXPECT_EQ(system->PumpMessages(), 0);
  system->TrackMouseLeave(window, true);
  Backend().inject(leave);
  // One request covers one leave: the first of the two uses it up, and the second is dropped like
  // the one above.
  Backend().inject(leave);
  EXPECT_EQ(system->PumpMessages(), 1);
}

TEST_F(WindowSystemTest, TheCounterRefusesCheckedEntryFromAnotherThreadOnly) {
  // Stays entered by this thread for the whole test; that is what makes the checked entry from the
  // other thread fail.
  MWindowSystem::MessageLoopCounter counted(*system, false);
  EXPECT_NO_THROW(MWindowSystem::MessageLoopCounter(*system, true));
  std::string refused;
  std::thread other([&] {
    // Caught inside the thread, because an exception that leaves a thread's function ends the
    // program.
    try {
      MWindowSystem::MessageLoopCounter check(*system, true);
    } catch (const MException& e) {
      refused = ToUtf8(e.GetMessage());
    }
  });
  // Joined before the text is read, as the other thread writes it.
  other.join();
  EXPECT_EQ(refused, "MessageLoopCounter not available.");
}

// --- cursors -------------------------------------------------------------------------

// A 2 x 2 cursor with alphas 0, 100, 200, 255 and the threshold given.
std::unique_ptr<MCursor> MakeCursor(uint8_t threshold) {
  auto cursor = std::make_unique<MCursor>();
  cursor->image = new MBitmap({2, 2}, false);
  const uint8_t alphas[4] = {0, 100, 200, 255};
  for (int i = 0; i < 4; ++i) cursor->image->GetPixels()[i] = MColor::FromRGBA(0x10, 0x20, 0x30, alphas[i]);
  cursor->hotSpotX = 1;
  cursor->alphaThreshold = threshold;
  return cursor;
}

TEST_F(WindowSystemTest, TheSystemCursorIsMadeOnceAndGoesWithItsCursor) {
  CountingControl window;
  const uint64_t id = MakeWindow(window);
  std::unique_ptr<MCursor> cursor = MakeCursor(128);
  system->SetCursor(&window, *cursor);
  // The second call reuses the system cursor attached by the first, so the backend counts one
  // made.
  system->SetCursor(&window, *cursor);
  EXPECT_EQ(Backend().cursors_made(), 1);
  const uint64_t handle = Backend().find(id)->cursor;
  ASSERT_NE(handle, 0u);
  // With the threshold 128, the alphas 0 and 100 become fully transparent pixels, and 200 and 255
  // become fully opaque ones.
  EXPECT_EQ(*Backend().cursor_pixels(handle), (std::vector<uint32_t>{0, 0, 0xFF102030u, 0xFF102030u}));
  cursor.reset();
  EXPECT_EQ(Backend().cursors_alive(), 0);
}

TEST_F(WindowSystemTest, CursorsBelowTheThresholdAreTransparentAndOnesWithoutImageFail) {
  std::unique_ptr<MCursor> cursor = MakeCursor(255);
  // Lowers the last pixel that reached the threshold of 255; at 254 all four pixels come out as 0.
  cursor->image->GetPixels()[3].alpha = 254;
  // No window is given, so the handle is found through the object attached to the cursor.
  system->SetCursor(nullptr, *cursor);
  const MSystemCursor* made =
      static_cast<MSystemCursor*>(cursor->attachedData.Get(MCursor::kSystemCursorKey)->GetObject());
  EXPECT_EQ(*Backend().cursor_pixels(made->GetHandle()), std::vector<uint32_t>(4, 0u));

  MCursor empty;
  try {
    system->SetCursor(nullptr, empty);
    FAIL() << "a cursor without image was shown";
  } catch (const MException& e) {
    EXPECT_EQ(ToUtf8(e.GetMessage()), "Could not create system cursor.");
  }
  // The failed attempt attaches nothing to the cursor.
  EXPECT_EQ(empty.attachedData.Get(MCursor::kSystemCursorKey), nullptr);
}

}  // namespace
}  // namespace vellisant::test
