#include "foundation/MException.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/ThreadTestTools.h"
#include "support/MStringPrinting.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace {

using vellisant::test::Actor;
using vellisant::test::WaitUntil;

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

// Lets a test see who waits, which tries the lock refuses and what the
// releases answer. A waiter tries again and again; the answer follows from
// the counters alone, so a try refused after the test has set the scene
// proves the waiter still waits, and will, until the scene changes.
class ObservedLock : public MERWLock {
 public:
  std::atomic<int> waiting{0};
  std::atomic<int> refused[2] = {0, 0};  // by mode
  std::vector<bool> releases;            // written by whoever releases, read after joins

  // True once a try of `mode` is refused after this call.
  bool RefusesAgain(uint32_t mode) {
    const int before = refused[mode].load();
    return WaitUntil([&] { return refused[mode].load() > before; });
  }

 protected:
  bool CanAcquire(uint32_t mode) override {
    const bool can = MERWLock::CanAcquire(mode);
    if (!can) ++refused[mode];
    return can;
  }
  void BeginWait(uint32_t mode) override {
    MERWLock::BeginWait(mode);
    ++waiting;
  }
  void EndWait(bool acquired, uint32_t mode) override {
    MERWLock::EndWait(acquired, mode);
    --waiting;
  }
  bool Release(uint32_t mode) override {
    const bool free = MERWLock::Release(mode);
    releases.push_back(free);
    return free;
  }
};

TEST(MERWLock, ReadersShareTheLock) {
  MERWLock lock;
  Actor reader({[&] { ASSERT_EQ(lock.Acquire(kShared, -1), 0); }, [&] { lock.ReleaseAndYield(kShared); }});
  ASSERT_TRUE(reader.Step());
  EXPECT_EQ(lock.Acquire(kShared, 0), 0);
  lock.ReleaseAndYield(kShared);
}

TEST(MERWLock, AFailedTryLeavesTheCountersAsTheyWere) {
  // Each case: what another thread holds, what is tried here for how long,
  // and an acquisition that must succeed at once afterwards when nothing of
  // the failed try was left behind.
  struct Case {
    uint32_t held, tried;
    int32_t timeout;
    uint32_t afterwards;
  } cases[] = {
      {kExclusive, kShared, 0, kExclusive},  // a leaked reader would block the writer
      {kExclusive, kShared, 20, kExclusive},
      {kShared, kExclusive, 20, kShared},  // a leaked waiting writer would block the reader
      {kShared, kExclusive, -5, kShared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeout);
    MERWLock lock;
    Actor other({[&] { ASSERT_EQ(lock.Acquire(c.held, -1), 0); }, [&] { lock.ReleaseAndYield(c.held); }});
    ASSERT_TRUE(other.Step());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lock.Acquire(c.tried, c.timeout), 1);
    // The wait is measured in whole ticks of the millisecond clock.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(std::max(c.timeout - 1, 0)));
    ASSERT_TRUE(other.Step());
    int result = -1;
    std::thread([&] {
      result = lock.Acquire(c.afterwards, 0);
      if (result == 0) lock.ReleaseAndYield(c.afterwards);
    }).join();
    EXPECT_EQ(result, 0);
  }
}

TEST(MERWLock, AHolderReentersInEitherModeAndOnlyTheLastReleaseFreesIt) {
  ObservedLock lock;
  ASSERT_EQ(lock.Acquire(kExclusive, 0), 0);
  EXPECT_EQ(lock.Acquire(kShared, 0), 0);
  EXPECT_EQ(lock.Acquire(kExclusive, 0), 0);
  lock.ReleaseAndYield(kExclusive);
  lock.ReleaseAndYield(kShared);
  int otherResult = -1;
  std::thread([&] { otherResult = lock.Acquire(kShared, 0); }).join();
  EXPECT_EQ(otherResult, 1) << "one exclusive holding is left";
  lock.ReleaseAndYield(kExclusive);
  EXPECT_EQ(lock.releases, (std::vector<bool>{false, false, true}));

  // A reader may take exclusive access on top when it is the only reader.
  ASSERT_EQ(lock.Acquire(kShared, 0), 0);
  EXPECT_EQ(lock.Acquire(kExclusive, 0), 0);
  lock.ReleaseAndYield(kExclusive);
  lock.ReleaseAndYield(kShared);
}

TEST(MERWLock, ANewReaderWaitsBehindAWaitingWriter) {
  ObservedLock lock;
  std::atomic<int> order{0};
  std::atomic<int> writerGot{0};
  std::atomic<int> readerGot{0};
  Actor holder({[&] { ASSERT_EQ(lock.Acquire(kShared, -1), 0); }, [&] { lock.ReleaseAndYield(kShared); }});
  Actor writer({[&] {
                  ASSERT_EQ(lock.Acquire(kExclusive, -1), 0);
                  writerGot = ++order;
                },
                [&] { lock.ReleaseAndYield(kExclusive); }});
  Actor reader({[&] {
                  ASSERT_EQ(lock.Acquire(kShared, -1), 0);
                  readerGot = ++order;
                },
                [&] { lock.ReleaseAndYield(kShared); }});

  ASSERT_TRUE(holder.Step());
  writer.Next();
  ASSERT_TRUE(WaitUntil([&] { return lock.waiting == 1; }));
  reader.Next();
  ASSERT_TRUE(WaitUntil([&] { return lock.refused[kShared] > 0 || readerGot != 0; }));
  EXPECT_TRUE(lock.RefusesAgain(kExclusive)) << "the writer waits for the holder";
  EXPECT_EQ(readerGot, 0) << "the reader waits behind the waiting writer";
  EXPECT_EQ(writerGot, 0);

  ASSERT_TRUE(holder.Step());  // the last reader leaves: the writer goes first
  ASSERT_TRUE(WaitUntil([&] { return writerGot != 0 || readerGot != 0; }));
  EXPECT_TRUE(lock.RefusesAgain(kShared)) << "the reader waits while the writer holds";
  EXPECT_EQ(readerGot, 0);
  ASSERT_TRUE(writer.Step());
  ASSERT_TRUE(WaitUntil([&] { return readerGot != 0; }));
  EXPECT_EQ(writerGot, 1);
  EXPECT_EQ(readerGot, 2);
}

TEST(MERWLock, OfTwoUpgradersTheSecondWaitsUntilTheFirstHasLetGoOfBoth) {
  ObservedLock lock;
  std::atomic<int> got[2] = {0, 0};
  std::atomic<int> order{0};
  std::latch bothRead(2);
  auto steps = [&](int me) {
    return std::vector<std::function<void()>>{
        [&, me] {
          ASSERT_EQ(lock.Acquire(kShared, -1), 0);
          bothRead.arrive_and_wait();
          ASSERT_EQ(lock.Acquire(kExclusive, -1), 0);
          got[me] = ++order;
        },
        [&] { lock.ReleaseAndYield(kExclusive); },
        [&] { lock.ReleaseAndYield(kShared); },
    };
  };
  Actor first(steps(0));
  Actor second(steps(1));
  first.Next();
  second.Next();

  ASSERT_TRUE(WaitUntil([&] { return got[0] != 0 || got[1] != 0; }));
  const int winner = got[0] != 0 ? 0 : 1;
  const int loser = 1 - winner;
  Actor& winning = winner == 0 ? first : second;
  Actor& losing = winner == 0 ? second : first;
  // Only the loser still asks for exclusive access.
  EXPECT_TRUE(lock.RefusesAgain(kExclusive)) << "the winner writes";
  EXPECT_EQ(got[loser], 0);

  ASSERT_TRUE(winning.Step());  // exclusive released, shared still held
  EXPECT_TRUE(lock.RefusesAgain(kExclusive)) << "the winner still reads";
  EXPECT_EQ(got[loser], 0);

  ASSERT_TRUE(winning.Step());  // shared released as well
  ASSERT_TRUE(WaitUntil([&] { return got[loser] != 0; }));
  EXPECT_EQ(got[winner], 1);
  EXPECT_EQ(got[loser], 2);
  losing.Finish();
  winning.Finish();
  EXPECT_EQ(lock.Acquire(kExclusive, 0), 0) << "nothing left held";
  lock.ReleaseAndYield(kExclusive);
}

TEST(MSynchronizationGuard, HoldsForItsScopeAndThrowsOnTimeOut) {
  MERWLock lock;
  {
    MSynchronizationGuard writing(&lock, kExclusive);
    int result = -1;
    std::thread([&] {
      try {
        MSynchronizationGuard reading(&lock, kShared, 5);
        result = 0;
      } catch (const MException& e) {
        EXPECT_EQ(e.GetMessage(), "Could not acquire emulated synchronization object.");
        result = 1;
      }
    }).join();
    EXPECT_EQ(result, 1);
  }
  EXPECT_EQ(lock.Acquire(kExclusive, 0), 0) << "the guard released its holding";
  lock.ReleaseAndYield(kExclusive);
  MSynchronizationGuard empty(nullptr, kExclusive, 0);
}

}  // namespace
