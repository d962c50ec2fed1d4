#include "foundation/MException.h"
#include "foundation/threads/MEventProcessor.h"
#include "foundation/threads/MGuiMailbox.h"
#include "foundation/threads/ThreadTestTools.h"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// What the drained calls did, in the order they ran (the GUI thread's).
struct Log {
  std::vector<std::pair<const void*, uintptr_t>> calls;
  static void Record(void* object, uintptr_t word) {
    auto* poster = static_cast<std::pair<Log*, int>*>(object);
    poster->first->calls.emplace_back(object, word);
  }
};

class MGuiMailboxTest : public ::testing::Test {
 protected:
  // The ring is large: one per test, on the heap.
  std::unique_ptr<MGuiMailbox> mailbox = std::make_unique<MGuiMailbox>();
  Log log;
  std::pair<Log*, int> posters[3] = {{&log, 0}, {&log, 1}, {&log, 2}};

  // The words each poster's calls got, in the order they ran.
  std::vector<uintptr_t> WordsOf(int poster) const {
    std::vector<uintptr_t> words;
    for (const auto& [object, word] : log.calls)
      if (object == &posters[poster]) words.push_back(word);
    return words;
  }
  static std::vector<uintptr_t> Counting(uintptr_t count) {
    std::vector<uintptr_t> words;
    for (uintptr_t i = 0; i < count; ++i) words.push_back(i);
    return words;
  }
};

TEST_F(MGuiMailboxTest, ConcurrentPostsBelowCapacityAllRunInEachPostersOrder) {
  // An audio-like poster (no allocation between posts), a worker and a host
  // thread post at once; together they stay below the capacity.
  constexpr uintptr_t kEach = MGuiMailbox::kCapacity / 3;
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < 3; ++p) {
    threads.emplace_back([&, p] {
      ready.fetch_add(1);
      while (ready.load() < 3) {
      }
      for (uintptr_t i = 0; i < kEach; ++i) EXPECT_TRUE(mailbox->Post(&Log::Record, &posters[p], i));
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mailbox->GetPendingCount(), 3 * kEach);
  EXPECT_EQ(mailbox->Drain(), int32_t(3 * kEach));
  for (int p = 0; p < 3; ++p) EXPECT_EQ(WordsOf(p), Counting(kEach)) << "poster " << p;
  EXPECT_EQ(mailbox->GetDroppedCount(), 0u);
  EXPECT_EQ(mailbox->GetPendingCount(), 0u);
}

TEST_F(MGuiMailboxTest, PostsWhileTheGuiThreadDrainsKeepEachPostersOrder) {
  // Far more than the capacity, so the ring wraps many times; a poster that
  // finds it full tries again, and nothing it got in is lost.
  constexpr uintptr_t kEach = 5 * MGuiMailbox::kCapacity;
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < 3; ++p) {
    threads.emplace_back([&, p] {
      for (uintptr_t i = 0; i < kEach; ++i)
        while (!mailbox->Post(&Log::Record, &posters[p], i)) std::this_thread::yield();
      finished.fetch_add(1);
    });
  }
  while (finished.load() < 3) mailbox->Drain();
  for (std::thread& thread : threads) thread.join();
  mailbox->Drain();
  for (int p = 0; p < 3; ++p) EXPECT_EQ(WordsOf(p), Counting(kEach)) << "poster " << p;
}

TEST_F(MGuiMailboxTest, AFullRingDropsAndCountsTheRecordAndTakesPostsAgainAfterTheDrain) {
  for (uint32_t i = 0; i < MGuiMailbox::kCapacity; ++i) ASSERT_TRUE(mailbox->Post(&Log::Record, &posters[0], i));
  EXPECT_FALSE(mailbox->Post(&Log::Record, &posters[1], 7));
  EXPECT_FALSE(mailbox->Post(&Log::Record, &posters[1], 8));
  EXPECT_EQ(mailbox->GetDroppedCount(), 2u);
  EXPECT_EQ(mailbox->Drain(), int32_t(MGuiMailbox::kCapacity));
  EXPECT_TRUE(WordsOf(1).empty());
  EXPECT_TRUE(mailbox->Post(&Log::Record, &posters[1], 9));
  mailbox->Drain();
  EXPECT_EQ(WordsOf(1), std::vector<uintptr_t>{9});
}

TEST_F(MGuiMailboxTest, CallsPostedByACallWaitForTheNextDrain) {
  struct Chain {
    MGuiMailbox* mailbox;
    int runs = 0;
    static void Run(void* object, uintptr_t) {
      auto* chain = static_cast<Chain*>(object);
      ++chain->runs;
      chain->mailbox->Post(&Run, chain);
    }
  } chain{mailbox.get()};
  mailbox->Post(&Chain::Run, &chain);
  EXPECT_EQ(mailbox->Drain(), 1);
  EXPECT_EQ(chain.runs, 1);
  EXPECT_EQ(mailbox->Drain(), 1);
  EXPECT_EQ(chain.runs, 2);
}

TEST_F(MGuiMailboxTest, ACancelledObjectGetsNoCallAndTheOthersKeepTheirOrder) {
  mailbox->Post(&Log::Record, &posters[0], 0);
  mailbox->Post(&Log::Record, &posters[1], 0);
  mailbox->Post(&Log::Record, &posters[0], 1);
  mailbox->Post(&Log::Record, &posters[2], 0);
  mailbox->Cancel(&posters[1]);
  EXPECT_EQ(mailbox->Drain(), 3);
  EXPECT_TRUE(WordsOf(1).empty());
  EXPECT_EQ(WordsOf(0), Counting(2));
  EXPECT_EQ(WordsOf(2), Counting(1));
}

TEST_F(MGuiMailboxTest, AnObjectDeletedByAnEarlierCallGetsNoCall) {
  // The first call destroys the object the second record is for: its
  // destruction cancels, and the drain never touches it (AddressSanitizer
  // would say so).
  struct Victim {
    MGuiMailbox* mailbox;
    int* calls;
    ~Victim() { mailbox->Cancel(this); }
    static void Touch(void* object, uintptr_t) { ++*static_cast<Victim*>(object)->calls; }
  };
  int calls = 0;
  auto* victim = new Victim{mailbox.get(), &calls};
  struct Killer {
    static void Run(void* object, uintptr_t) { delete static_cast<Victim*>(object); }
  };
  mailbox->Post(&Killer::Run, victim);
  mailbox->Post(&Victim::Touch, victim);
  EXPECT_EQ(mailbox->Drain(), 1);
  EXPECT_EQ(calls, 0);
}

TEST_F(MGuiMailboxTest, ACallThatThrowsEndsThereAndTheRestRun) {
  struct Thrower {
    static void Run(void*, uintptr_t) { throw MException(MString("refused")); }
  };
  mailbox->Post(&Thrower::Run, nullptr);
  mailbox->Post(&Log::Record, &posters[0], 5);
  EXPECT_EQ(mailbox->Drain(), 2);
  EXPECT_EQ(WordsOf(0), std::vector<uintptr_t>{5});
}

// --- hand-offs -------------------------------------------------------------------------------

struct Target {
  int calls = 0;
  uintptr_t bits = 0;
  static void Run(void* object, uintptr_t word) {
    auto* target = static_cast<Target*>(object);
    ++target->calls;
    target->bits = word;
  }
};

TEST_F(MGuiMailboxTest, AHandoffCollapsesRepeatedPostsIntoOneCallWithEveryBit) {
  Target target;
  MGuiHandoff handoff(&Target::Run, &target, *mailbox);
  for (uintptr_t bit : {1u, 2u, 1u, 8u}) handoff.Post(bit);
  EXPECT_TRUE(handoff.IsPending());
  EXPECT_EQ(mailbox->GetPendingCount(), 1u);
  mailbox->Drain();
  EXPECT_EQ(target.calls, 1);
  EXPECT_EQ(target.bits, 11u);
  EXPECT_FALSE(handoff.IsPending());
  handoff.Post();
  mailbox->Drain();
  EXPECT_EQ(target.calls, 2);
  EXPECT_EQ(target.bits, 0u);
}

TEST_F(MGuiMailboxTest, AHandoffThatFindsTheRingFullRunsAtTheNextDrainAnyway) {
  Target target;
  MGuiHandoff handoff(&Target::Run, &target, *mailbox);
  for (uint32_t i = 0; i < MGuiMailbox::kCapacity; ++i) ASSERT_TRUE(mailbox->Post(&Log::Record, &posters[0], i));
  handoff.Post(4);
  handoff.Post(1);  // collapses into the missed one
  EXPECT_TRUE(handoff.IsPending());
  mailbox->Drain();
  EXPECT_EQ(target.calls, 1);
  EXPECT_EQ(target.bits, 5u);
  EXPECT_EQ(WordsOf(0), Counting(MGuiMailbox::kCapacity));
}

TEST_F(MGuiMailboxTest, AHandoffCancelledOrDestroyedBeforeTheDrainIsNotCalled) {
  Target target;
  MGuiHandoff kept(&Target::Run, &target, *mailbox);
  kept.Post(1);
  kept.Cancel();
  EXPECT_FALSE(kept.IsPending());
  {
    auto gone = std::make_unique<MGuiHandoff>(&Target::Run, &target, *mailbox);
    gone->Post(2);
  }
  EXPECT_EQ(mailbox->Drain(), 0);
  EXPECT_EQ(target.calls, 0);
  // A cancelled hand-off posts again as new.
  kept.Post(2);
  mailbox->Drain();
  EXPECT_EQ(target.calls, 1);
  EXPECT_EQ(target.bits, 2u);
}

TEST_F(MGuiMailboxTest, AWithdrawnHandoffIsNotCalledAndPostsAgainAsNew) {
  Target target;
  MGuiHandoff handoff(&Target::Run, &target, *mailbox);
  handoff.Post(1);
  std::thread([&] { handoff.Withdraw(); }).join();  // done at once elsewhere
  EXPECT_FALSE(handoff.IsPending());
  mailbox->Drain();
  EXPECT_EQ(target.calls, 0);
  handoff.Post(2);
  mailbox->Drain();
  EXPECT_EQ(target.calls, 1);
  EXPECT_EQ(target.bits, 2u);
}

TEST_F(MGuiMailboxTest, MakingAHandoffNeverWaitsForARunningCall) {
  // A call that waits for another thread, which makes and posts a hand-off
  // meanwhile (as a host thread making a plug-in under a lock the call
  // takes would).
  struct Waiter {
    MGuiMailbox* mailbox = nullptr;
    std::unique_ptr<MGuiHandoff> made;
    Target target;
    std::thread other;
    std::atomic<bool> done{false};
    bool madeInTime = false;
    static void Run(void* object, uintptr_t) {
      auto* waiter = static_cast<Waiter*>(object);
      waiter->other = std::thread([waiter] {
        waiter->made = std::make_unique<MGuiHandoff>(&Target::Run, &waiter->target, *waiter->mailbox);
        waiter->made->Post(6);
        waiter->done.store(true);
      });
      // Joined after the drain: a maker that waits for the call fails the
      // test instead of hanging it.
      waiter->madeInTime = vellisant::test::WaitUntil([waiter] { return waiter->done.load(); });
    }
  } waiter;
  waiter.mailbox = mailbox.get();
  mailbox->Post(&Waiter::Run, &waiter);
  mailbox->Drain();
  waiter.other.join();
  EXPECT_TRUE(waiter.madeInTime);
  mailbox->Drain();
  EXPECT_EQ(waiter.target.bits, 6u);
  waiter.made.reset();
}

TEST_F(MGuiMailboxTest, HandoffPostsFromThreeThreadsCoalesceAndNoneIsLost) {
  // Each poster sets its own bit in every round and waits for the GUI
  // thread to see it: a lost post would leave a poster waiting (and fail).
  std::atomic<uintptr_t> seen{0};
  struct Seen {
    std::atomic<uintptr_t>* seen;
    static void Run(void* object, uintptr_t word) { static_cast<Seen*>(object)->seen->fetch_or(word); }
  } sink{&seen};
  MGuiHandoff handoff(&Seen::Run, &sink, *mailbox);
  constexpr int kRounds = 200;
  std::atomic<bool> failed{false};
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < 3; ++p) {
    threads.emplace_back([&, p] {
      const uintptr_t bit = uintptr_t(1) << p;
      for (int round = 0; round < kRounds && !failed.load(); ++round) {
        seen.fetch_and(~bit);
        handoff.Post(bit);
        if (!vellisant::test::WaitUntil([&] { return (seen.load() & bit) != 0; })) failed.store(true);
      }
      finished.fetch_add(1);
    });
  }
  while (finished.load() < 3) mailbox->Drain();
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(failed.load());
}

TEST_F(MGuiMailboxTest, TheGlobalEventProcessorsPumpDrainsTheGuiMailbox) {
  Target target;
  MGuiHandoff handoff(&Target::Run, &target);
  handoff.Post(3);
  GetGlobalEventProcessor().ProcessPendingEvents();
  EXPECT_EQ(target.calls, 1);
  EXPECT_EQ(target.bits, 3u);
}

}  // namespace
