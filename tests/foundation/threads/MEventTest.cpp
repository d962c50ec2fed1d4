/*
 * Checks how MEvent, MCallback and MKeyboardShortcut lists call their handlers, either at once
 * through Fire or later through Post and a pump of MEventProcessor. Recorders append to one shared
 * log, so a single comparison shows which handlers ran and in what order across several events. A
 * posted call waits in the processor until ProcessPendingEvents runs it on the pumping thread.
 * Many cases change the lists, the targets or the event itself between those two steps, or from
 * inside a handler, and then compare log, handler counts and pending counts.
 */
#include "foundation/MException.h"
#include "foundation/threads/MEvent.h"
#include "foundation/threads/MEventProcessor.h"
#include "support/MStringPrinting.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using IndexEvent = MEvent<MOnItemParams<int>, MHandlerNoAdditionals>;

MOnItemParams<int> Item(int value) {
  MOnItemParams<int> params;
  params.item = value;
  return params;
}

// Writes "<name><item>" into a shared log for every call.
class Recorder : public MEventTarget {
 public:
  Recorder(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  // The log entry is written before the action runs, because the action may throw or destroy the
  // event. A call that ends that way still shows up, such as the "R1" of the throwing handler.
  void OnItem(MOnItemParams<int>& params) {
    log_.push_back(name_ + std::to_string(params.item));
    lastProcessor = params.processor;
    if (action) action(params);
  }
  // The "c" marks calls that came through the const signature, so item 5 for a recorder named "2:"
  // logs "2:c5".
  void OnItemConst(const MOnItemParams<int>& params) { log_.push_back(name_ + "c" + std::to_string(params.item)); }

  std::function<void(MOnItemParams<int>&)> action;
  // Starts as a pointer that is neither null nor a real processor. A test that expects nullptr
  // therefore also proves that a handler ran and was given null, which a null start value would
  // hide.
  MEventProcessor* lastProcessor = reinterpret_cast<MEventProcessor*>(1);

 private:
  // A reference to the fixture's log, so entries of several recorders interleave in call order.
  std::vector<std::string>& log_;
  std::string name_;
};

class MEventTest : public ::testing::Test {
 protected:
  MEventProcessor processor;  // outlives the events of each test
  std::vector<std::string> log;
};

TEST_F(MEventTest, PostingWithoutHandlersLeavesNoTrace) {
  IndexEvent event;
  EXPECT_FALSE(event.HasHandlers());
  // With no handler, Post returns false and queues nothing, so both pending counts stay 0 and no
  // pump is needed.
  EXPECT_FALSE(event.Post(&processor, Item(1)));
  EXPECT_EQ(processor.GetPendingCount(), 0);
  EXPECT_EQ(event.GetPendingCount(), 0);
}

// The processor keeps one order for the events posted to it: B3 runs between A2 and A4 and is not
// grouped by event.
TEST_F(MEventTest, PostedCallsAreDeliveredInPostingOrderAcrossEvents) {
  IndexEvent a;
  IndexEvent b;
  Recorder ra(log, "A");
  Recorder rb(log, "B");
  a.AddHandler(&ra, &Recorder::OnItem);
  b.AddHandler(&rb, &Recorder::OnItem);
  ASSERT_TRUE(a.Post(&processor, Item(1)));
  ASSERT_TRUE(a.Post(&processor, Item(2)));
  ASSERT_TRUE(b.Post(&processor, Item(3)));
  ASSERT_TRUE(a.Post(&processor, Item(4)));
  EXPECT_EQ(processor.GetPendingCount(), 4);
  EXPECT_TRUE(log.empty()) << "nothing runs before the pump";
  processor.ProcessPendingEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"A1", "A2", "B3", "A4"}));
  EXPECT_EQ(ra.lastProcessor, &processor) << "a posted record names its processor";
  EXPECT_EQ(processor.GetPendingCount(), 0);
  processor.ProcessPendingEvents();  // empty: returns at once
}

TEST_F(MEventTest, FireCallsEveryHandlerInOrderWithoutAProcessor) {
  IndexEvent event;
  Recorder first(log, "1:");
  Recorder second(log, "2:");
  event.AddHandler(&first, &Recorder::OnItem);
  event.AddHandler(&second, &Recorder::OnItemConst);
  event.AddHandler(&first, &Recorder::OnItem);  // twice: called twice
  auto params = Item(5);
  // Set on purpose to a real processor: the handler must still see null, since Fire calls directly
  // and no processor delivers the record.
  params.processor = &processor;
  event.Fire(params);
  EXPECT_EQ(log, (std::vector<std::string>{"1:5", "2:c5", "1:5"}));
  EXPECT_EQ(first.lastProcessor, nullptr);

  // Removal goes by target, not by entry. Of the three entries the two of first disappear, leaving
  // 1, and first no longer counts the event among those it listens to.
  event.RemoveHandler(&first);  // both entries go
  EXPECT_EQ(event.GetHandlerCount(), 1);
  EXPECT_EQ(first.GetEventCount(), 0);
  EXPECT_EQ(second.GetEventCount(), 1);
}

// A pass must neither skip nor repeat a handler when the list shifts under it. If A removes itself
// at index 0, B moves into that place and must still be called. A removed handler that has not run
// yet is left out (A removes C gives A1, B1), one that already ran changes nothing (C removes A),
// and one added during the pass is called in the same pass (D1).
TEST_F(MEventTest, HandlersChangingTheListDuringAPass) {
  // Three handlers A, B, C; one of them changes the list when it runs.
  struct Case {
    const char* name;
    int actor;    // 0 = A, 1 = B, 2 = C
    int removed;  // -1: none
    bool addsD;
    std::vector<std::string> expected;
  } cases[] = {
      {"A removes itself", 0, 0, false, {"A1", "B1", "C1"}}, {"B removes itself", 1, 1, false, {"A1", "B1", "C1"}},
      {"C removes itself", 2, 2, false, {"A1", "B1", "C1"}}, {"A removes C", 0, 2, false, {"A1", "B1"}},
      {"C removes A", 2, 0, false, {"A1", "B1", "C1"}},      {"B adds D", 1, -1, true, {"A1", "B1", "C1", "D1"}},
  };
  // Each case runs through both paths, Fire and Post with a pump, and must give the same log.
  for (bool posted : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (posted ? ", delivered" : ", fired"));
      log.clear();
      IndexEvent event;
      // Fresh recorders for each case, declared after the event, so they are destroyed first and
      // disconnect from an event that still exists.
      Recorder targets[4] = {{log, "A"}, {log, "B"}, {log, "C"}, {log, "D"}};
      for (int i = 0; i < 3; ++i) event.AddHandler(&targets[i], &Recorder::OnItem);
      targets[c.actor].action = [&](MOnItemParams<int>&) {
        if (c.removed >= 0) event.RemoveHandler(&targets[c.removed]);
        if (c.addsD) event.AddHandler(&targets[3], &Recorder::OnItem);
        // Must stay the last statement: the assignment destroys the lambda that is running, and
        // its captures with it.
        targets[c.actor].action = nullptr;
      };
      if (posted) {
        ASSERT_TRUE(event.Post(&processor, Item(1)));
        processor.ProcessPendingEvents();
      } else {
        event.Fire(Item(1));
      }
      EXPECT_EQ(log, c.expected);
    }
  }
}

TEST_F(MEventTest, AHandlerMayDestroyItsOwnEvent) {
  auto event = std::make_unique<IndexEvent>();
  Recorder first(log, "A");
  Recorder second(log, "B");
  event->AddHandler(&first, &Recorder::OnItem);
  event->AddHandler(&second, &Recorder::OnItem);
  // Destroys the event in the middle of its own pass. B must not be called after that, and the
  // queued Item(2) must leave the processor, or the pump would go on to an event that no longer
  // exists.
  first.action = [&](MOnItemParams<int>&) { event.reset(); };
  ASSERT_TRUE(event->Post(&processor, Item(1)));
  ASSERT_TRUE(event->Post(&processor, Item(2)));
  processor.ProcessPendingEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"A1"})) << "the pass ends with its event";
  EXPECT_EQ(processor.GetPendingCount(), 0) << "the second call went with the event";
  // The destroyed event also signs off from its targets. A stale entry would make the recorders'
  // own destructors reach for it.
  EXPECT_EQ(first.GetEventCount(), 0);
  EXPECT_EQ(second.GetEventCount(), 0);
}

TEST_F(MEventTest, ATargetDestroyedBeforeDeliveryIsNotCalled) {
  IndexEvent event;
  auto doomed = std::make_unique<Recorder>(log, "X");
  Recorder survivor(log, "S");
  event.AddHandler(doomed.get(), &Recorder::OnItem);
  event.AddHandler(&survivor, &Recorder::OnItem);
  ASSERT_TRUE(event.Post(&processor, Item(1)));
  // The call is already queued when its target dies. Delivery goes by the handler list as it is at
  // that moment, so one queued call that began with two handlers reaches just S.
  doomed.reset();
  EXPECT_EQ(event.GetHandlerCount(), 1);
  processor.ProcessPendingEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"S1"}));
}

TEST_F(MEventTest, ATargetDisconnectsFromEveryEventItListensTo) {
  IndexEvent a;
  IndexEvent b;
  {
    Recorder target(log, "T");
    a.AddHandler(&target, &Recorder::OnItem);
    a.AddHandler(&target, &Recorder::OnItemConst);
    b.AddHandler(&target, &Recorder::OnItem);
    // Counts events, not entries: two entries in a and one in b give 2.
    EXPECT_EQ(target.GetEventCount(), 2) << "each event listed once";
  }
  EXPECT_FALSE(a.HasHandlers());
  EXPECT_FALSE(b.HasHandlers());
  // The target is gone by now, so a leftover entry here would call into a destroyed object.
  a.Fire(Item(1));
  EXPECT_TRUE(log.empty());
}

TEST_F(MEventTest, CancellingOrDestroyingAnEventDropsOnlyItsCalls) {
  IndexEvent kept;
  Recorder rk(log, "K");
  Recorder rc(log, "C");
  kept.AddHandler(&rk, &Recorder::OnItem);
  {
    IndexEvent cancelled;
    cancelled.AddHandler(&rc, &Recorder::OnItem);
    ASSERT_TRUE(cancelled.Post(&processor, Item(1)));
    ASSERT_TRUE(kept.Post(&processor, Item(2)));
    ASSERT_TRUE(cancelled.Post(&processor, Item(3)));
    // Items 1 and 3 are dropped and K's item 2 stays, which leaves 1 pending. The event remains
    // usable: item 4 and K's item 5 bring the count to 3, and the end of the block takes item 4
    // away again, leaving 2.
    cancelled.CancelPending();
    EXPECT_EQ(cancelled.GetPendingCount(), 0);
    EXPECT_EQ(processor.GetPendingCount(), 1);
    EXPECT_THROW(cancelled.Deliver(), MException) << "nothing queued: Index out of range.";

    ASSERT_TRUE(cancelled.Post(&processor, Item(4)));
    ASSERT_TRUE(kept.Post(&processor, Item(5)));
    EXPECT_EQ(processor.GetPendingCount(), 3);
  }
  EXPECT_EQ(processor.GetPendingCount(), 2) << "the destroyed event's entry went with it";
  processor.ProcessPendingEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"K2", "K5"}));
}

TEST_F(MEventTest, CallsPostedDuringARunAreDeliveredInTheSameRun) {
  IndexEvent event;
  Recorder target(log, "R");
  event.AddHandler(&target, &Recorder::OnItem);
  target.action = [&](MOnItemParams<int>& params) {
    // The limit ends the chain: 1 posts 2, 2 posts 3, and 3 posts nothing. Since a run goes on
    // until the queue is empty, a handler that always posted again would keep the pump from
    // returning.
    if (params.item < 3) event.Post(&processor, Item(params.item + 1));
  };
  ASSERT_TRUE(event.Post(&processor, Item(1)));
  processor.ProcessPendingEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"R1", "R2", "R3"}));
}

TEST_F(MEventTest, AThrowingHandlerLeavesTheOtherCallsQueued) {
  IndexEvent event;
  Recorder target(log, "R");
  event.AddHandler(&target, &Recorder::OnItem);
  target.action = [&](MOnItemParams<int>& params) {
    if (params.item == 1) throw MException(MString("handler failed"));
  };
  ASSERT_TRUE(event.Post(&processor, Item(1)));
  ASSERT_TRUE(event.Post(&processor, Item(2)));
  // The exception passes out through the pump. The call that threw has already left the queue and
  // is not tried again, so 1 is pending and the next pump logs R2 without a second R1.
  EXPECT_THROW(processor.ProcessPendingEvents(), MException);
  EXPECT_EQ(processor.GetPendingCount(), 1);
  processor.ProcessPendingEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"R1", "R2"}));
  // The global lock was released on the way out.
  int otherResult = -1;
  std::thread([&] {
    // A result of 0 means the lock was taken, and just then it has to be given back. The start
    // value -1 cannot be mistaken for success.
    otherResult = GetGlobalLock().Lock(0);
    if (otherResult == 0) GetGlobalLock().Unlock();
  }).join();
  EXPECT_EQ(otherResult, 0);
}

TEST_F(MEventTest, QueuedRecordsKeepTheirOwnCopies) {
  MEvent<MOnStringParams, MHandlerNoAdditionals> event;
  struct Texts : MEventTarget {
    void OnText(MOnStringParams& params) { seen.push_back(vellisant::test::ToUtf8(params.text)); }
    std::vector<std::string> seen;
  } target;
  event.AddHandler(&target, &Texts::OnText);
  {
    // The same params object is changed between the posts and destroyed before the pump, so a
    // queued record that merely referred to it could not yield "first".
    MOnStringParams params;
    params.text = MString(u"first");
    ASSERT_TRUE(event.Post(&processor, params));
    params.text = MString(u"second");
    ASSERT_TRUE(event.Post(&processor, params));
  }
  processor.ProcessPendingEvents();
  EXPECT_EQ(target.seen, (std::vector<std::string>{"first", "second"}));
}

TEST_F(MEventTest, PostsFromManyThreadsAreEachDeliveredOnceInTheirOrder) {
  constexpr int kThreads = 4;
  constexpr int kPosts = 300;
  IndexEvent event;
  // Plain ints are enough here: the handler runs inside ProcessPendingEvents, which this test
  // calls on one thread.
  struct Counter : MEventTarget {
    void OnItem(MOnItemParams<int>& params) {
      // An item packs thread and sequence: 20299 is thread 2, call 299. This holds while kPosts
      // stays at or below 10000; beyond that a sequence would run into the next thread's numbers.
      const int thread = params.item / 10000;
      const int sequence = params.item % 10000;
      if (sequence != next[thread]) ++outOfOrder;
      // Follows the number just seen, even after a mismatch, so a single gap (0, 2, 3) is counted
      // once and not for every later call.
      next[thread] = sequence + 1;
      ++delivered;
    }
    int next[kThreads] = {};
    int outOfOrder = 0;
    int delivered = 0;
  } counter;
  event.AddHandler(&counter, &Counter::OnItem);
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kPosts; ++i) event.Post(&processor, Item(t * 10000 + i));
    });
  }
  // Pump on this thread while the others post, as the GUI thread would.
  while (counter.delivered < kThreads * kPosts) {
    // The loop ends when 1200 calls have arrived, so a lost call would show as a test that never
    // finishes.
    processor.ProcessPendingEvents();
    std::this_thread::yield();
  }
  for (std::thread& poster : posters) poster.join();
  // A last pump after the joins: a call queued twice would now push the count above 1200.
  processor.ProcessPendingEvents();
  EXPECT_EQ(counter.delivered, kThreads * kPosts);
  EXPECT_EQ(counter.outOfOrder, 0);
}

TEST_F(MEventTest, AnEventCanBeTheTargetOfAnother) {
  IndexEvent outer;
  IndexEvent inner;
  Recorder target(log, "I");
  inner.AddHandler(&target, &Recorder::OnItem);
  // Fire is overloaded, so the cast picks the version that takes a non-const reference. It works
  // as a handler because an event is itself an event target.
  outer.AddHandler(&inner, static_cast<void (IndexEvent::*)(MOnItemParams<int>&)>(&IndexEvent::Fire));
  outer.Fire(Item(9));
  EXPECT_EQ(log, (std::vector<std::string>{"I9"}));
  {
    IndexEvent shortLived;
    outer.AddHandler(&shortLived, static_cast<void (IndexEvent::*)(MOnItemParams<int>&)>(&IndexEvent::Fire));
    // The entry for shortLived goes when that event is destroyed at the end of the block, just as
    // with any other target, and the count falls back to 1.
    EXPECT_EQ(outer.GetHandlerCount(), 2);
  }
  EXPECT_EQ(outer.GetHandlerCount(), 1);
}

TEST_F(MEventTest, RelayPostsDeliveredRecordsAgainAndFiresFiredOnes) {
  IndexEvent source;
  IndexEvent relayed;
  Recorder target(log, "R");
  relayed.AddHandler(&target, &Recorder::OnItem);
  // Relay passes a record on in the way it came. The processor seen by the final target tells the
  // two apart: null after a Fire, the posting processor after a Post.
  source.AddHandler(&relayed, &IndexEvent::Relay);

  source.Fire(Item(1));  // at once, without a processor
  EXPECT_EQ(log, (std::vector<std::string>{"R1"}));
  EXPECT_EQ(target.lastProcessor, nullptr);

  ASSERT_TRUE(source.Post(&processor, Item(2)));
  processor.ProcessPendingEvents();  // delivers the source, which queues the relay, delivered in the same run
  EXPECT_EQ(log, (std::vector<std::string>{"R1", "R2"}));
  EXPECT_EQ(target.lastProcessor, &processor);
  EXPECT_EQ(processor.GetPendingCount(), 0);
}

// With atLeast, the entry's modifiers must be held and extra ones are allowed: 0x18 contains 0x08,
// so it matches. Without it, the modifiers must be equal, and 0x18 fails because of the extra
// 0x10. Bit 0x01 is left out of the comparison, so 0x09 still equals 0x08, and 0x101 counts as no
// modifier at all.
TEST(MKeyboardShortcut, MatchesKindKeyAndModifiers) {
  constexpr uint8_t kCtrl = 0x08;
  constexpr uint8_t kShift = 0x10;
  constexpr uint32_t kLeftButton = 0x01;
  struct Case {
    uint8_t entryModifiers;
    bool atLeast;
    uint32_t pressed;
    bool matches;
  } cases[] = {
      {kCtrl, true, kCtrl, true},
      {kCtrl, true, kCtrl | kShift, true},
      {kCtrl, true, kShift, false},
      {kCtrl, false, kCtrl, true},
      {kCtrl, false, kCtrl | kShift, false},
      {kCtrl, false, kCtrl | kLeftButton, true},  // a held mouse button never prevents a match
      {kCtrl, true, kCtrl | 0x07, true},
      {0, false, 0x100 | kLeftButton, true},  // only the low 8 bits count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.entryModifiers) << " " << c.atLeast << " " << c.pressed);
    MKeyboardShortcut entry;
    entry.keyCode = 'S';
    entry.modifiers = c.entryModifiers;
    entry.modifiersAtLeast = c.atLeast;
    MOnKeyboardShortcutParams params;
    params.keyCode = 'S';
    params.modifiers = c.pressed;
    EXPECT_EQ(MKeyboardShortcut::Matches(entry, params), c.matches);
    params.keyCode = 'T';
    EXPECT_FALSE(MKeyboardShortcut::Matches(entry, params));
    // The key is put back so that the kind is the one difference left; otherwise the wrong key
    // alone would explain the refusal.
    params.keyCode = 'S';
    params.kind = 1;
    EXPECT_FALSE(MKeyboardShortcut::Matches(entry, params));
  }
}

TEST(MKeyboardShortcut, OnlyMatchingEntriesAreQueuedAndCalledWithTheirIds) {
  MEventProcessor processor;
  MOnKeyboardShortcut event;
  struct Shortcuts : MEventTarget {
    void OnShortcut(MOnKeyboardShortcutParams& params) { seen.push_back({params.shortcutId, params.shortcutData}); }
    std::vector<std::pair<uint32_t, uint64_t>> seen;
  } target;
  event.AddHandler(MKeyboardShortcut::Make('S', 0x08, false, 0, 1, 100, &target, &Shortcuts::OnShortcut));
  event.AddHandler(MKeyboardShortcut::Make('O', 0x08, false, 0, 2, 200, &target, &Shortcuts::OnShortcut));
  event.AddHandler(MKeyboardShortcut::Make('S', 0x08, true, 0, 3, 300, &target, &Shortcuts::OnShortcut));
  EXPECT_EQ(target.GetEventCount(), 1);

  MOnKeyboardShortcutParams params;
  params.keyCode = 'X';
  params.modifiers = 0x08;
  // Post tests the entries before queueing, so a key that matches none returns false and leaves
  // the queue empty.
  EXPECT_FALSE(event.Post(&processor, params)) << "not a shortcut";
  EXPECT_EQ(processor.GetPendingCount(), 0);
  params.keyCode = 'S';
  ASSERT_TRUE(event.Post(&processor, params));
  processor.ProcessPendingEvents();
  // One queued call reaches two of the three entries, and the params carry the id and data of the
  // entry being called: 1 and 100 first, then 3 and 300.
  EXPECT_EQ(target.seen, (std::vector<std::pair<uint32_t, uint64_t>>{{1, 100}, {3, 300}}));
}

TEST(MCallback, FiresWithoutTrackingItsTargets) {
  std::vector<std::string> log;
  MCallback<MOnItemParams<int>, MHandlerNoAdditionals> callback;
  Recorder a(log, "A");
  Recorder b(log, "B");
  callback.AddHandler(&a, &Recorder::OnItem);
  callback.AddHandler(&b, &Recorder::OnItem);
  // Unlike an event, a callback does not register with its target, so the target's destruction
  // cannot remove the entry. Whoever adds a handler must remove it before the target dies if the
  // callback may still fire.
  EXPECT_EQ(a.GetEventCount(), 0) << "the target is not told";
  // A removes itself during the first pass. B is still called in that pass, and the second Fire
  // finds B alone.
  a.action = [&](MOnItemParams<int>&) { callback.RemoveHandler(&a); };
  callback.Fire(Item(1));
  callback.Fire(Item(2));
  EXPECT_EQ(log, (std::vector<std::string>{"A1", "B1", "B2"}));
  callback.RemoveHandler(&b);
  EXPECT_FALSE(callback.HasHandlers());
}

// A parameter's change callbacks run on the audio thread and on a host
// thread at the same time; neither run waits or disturbs the other.
TEST(MCallback, FiresOnTwoThreadsAtOnce) {
  struct Counter : MEventTarget {
    // Relaxed order is enough, since nothing but the total matters and it is read after the join.
    void OnItem(MOnItemParams<int>&) { calls.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> calls{0};
  } first, second;
  MCallback<MOnItemParams<int>, MHandlerNoAdditionals> callback;
  callback.AddHandler(&first, &Counter::OnItem);
  callback.AddHandler(&second, &Counter::OnItem);
  constexpr int kFires = 20000;
  std::atomic<int> ready{0};
  auto fire = [&] {
    // Each thread reports in and waits for the other, so the two series of fires overlap instead
    // of running one after the other.
    ready.fetch_add(1);
    while (ready.load() < 2) std::this_thread::yield();
    for (int i = 0; i < kFires; ++i) callback.Fire(Item(i));
  };
  std::thread other(fire);
  fire();
  other.join();
  // Two threads with 20000 fires each make 40000 calls per handler.
  EXPECT_EQ(first.calls.load(), 2 * kFires);
  EXPECT_EQ(second.calls.load(), 2 * kFires);
}

// A handler of one callback that fires another, whose handler removes an
// entry of the first: the first's pass keeps its place, the second's is
// not moved by a removal from another list.
TEST(MCallback, ARemovalFromANestedCallbacksHandlerMovesOnlyThatListsPass) {
  std::vector<std::string> log;
  MCallback<MOnItemParams<int>, MHandlerNoAdditionals> outer;
  MCallback<MOnItemParams<int>, MHandlerNoAdditionals> inner;
  Recorder a(log, "A"), b(log, "B"), c(log, "C"), remover(log, "R");
  outer.AddHandler(&a, &Recorder::OnItem);
  outer.AddHandler(&b, &Recorder::OnItem);
  outer.AddHandler(&c, &Recorder::OnItem);
  inner.AddHandler(&remover, &Recorder::OnItem);
  a.action = [&](MOnItemParams<int>& params) { inner.Fire(Item(params.item)); };
  // Runs while both passes are active. Removing A shifts B to the front of outer, whose pass must
  // step back to meet B next, while inner's pass must stay where it is. In the second Fire A is
  // gone, so inner is not fired and no R2 appears.
  remover.action = [&](MOnItemParams<int>&) { outer.RemoveHandler(&a); };
  outer.Fire(Item(1));
  outer.Fire(Item(2));
  EXPECT_EQ(log, (std::vector<std::string>{"A1", "R1", "B1", "C1", "B2", "C2"}));
}

}  // namespace

// The audio thread asks whether an event has handlers: the answer follows
// every add and remove, and comes while another thread holds the global
// lock, which event bookkeeping on the GUI thread takes.
TEST_F(MEventTest, HasHandlersAnswersWithoutWaitingForTheGlobalLock) {
  IndexEvent event;
  Recorder first(log, "A");
  Recorder second(log, "B");
  event.AddHandler(&first, &Recorder::OnItem);
  event.AddHandler(&second, &Recorder::OnItem);
  // Two adds and one remove leave one handler, so the expected answer is yes although a removal
  // came last.
  event.RemoveHandler(&first);
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    MGlobalLockGuard lock;
    held = true;
    while (!release) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  std::atomic<int> answer{-1};
  std::thread asker([&] { answer = event.HasHandlers() ? 1 : 0; });
  asker.join();  // would never return while the lock is held, had it waited
  // Has to come before the join, since the holder spins until it sees this flag.
  release = true;
  holder.join();
  EXPECT_EQ(answer, 1);
  // Done after the holder has ended, because removing a handler takes the global lock and would
  // wait for it.
  event.RemoveHandler(&second);
  EXPECT_FALSE(event.HasHandlers());
}
