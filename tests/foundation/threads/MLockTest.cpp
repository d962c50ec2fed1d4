/*
 * Checks the locks through the MSynchronizer interface, where Lock answers 0 when the lock is
 * taken and 1 when it is not, and then the guards built on them. Contention is real: Holder takes
 * a lock on a second thread while the test's own thread tries or waits for it. ScriptedLock blocks
 * nobody and records what a guard calls. A lock has to outlive its Holder, because the holding
 * thread still calls Unlock while the Holder is being destroyed. The last test swaps the global
 * lock and puts it back.
 */
#include "foundation/MException.h"
#include "foundation/threads/MLock.h"
#include "foundation/threads/ThreadTestTools.h"
#include "support/MStringPrinting.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <semaphore>
#include <thread>
#include <unistd.h>

namespace {

using vellisant::test::Sleep;
using vellisant::test::WaitUntil;
using vellisant::test::WaitUntilAsleepOnFutex;

// Holds a lock on a thread of its own until told to let go.
class Holder {
 public:
  explicit Holder(MSynchronizer& lock) {
    thread_ = std::thread([this, &lock] {
      lock.Lock(MSynchronizer::kWaitForever);
      held_.release();
      letGo_.acquire();
      lock.Unlock();
    });
    // Returns only once the thread is past Lock, so a test that has built a Holder can count on
    // the lock being taken.
    held_.acquire();
  }
  ~Holder() { LetGo(); }
  void LetGo() {
    // The destructor comes here again after an explicit LetGo; the thread is no longer joinable
    // then, and a second join would throw.
    if (!thread_.joinable()) return;
    letGo_.release();
    // Once joined, the thread has run Unlock, so the lock is free when LetGo returns.
    thread_.join();
  }

 private:
  std::binary_semaphore held_{0};
  std::binary_semaphore letGo_{0};
  std::thread thread_;
};

// Records what a guard does with its lock.
class ScriptedLock : public MSynchronizer {
 public:
  explicit ScriptedLock(int32_t answer) : answer_(answer) {}
  int32_t Lock(int32_t timeoutMs) override {
    ++locks;
    lastTimeout = timeoutMs;
    return answer_;
  }
  void Unlock() override { ++unlocks; }
  int locks = 0;
  int unlocks = 0;
  // A start value that no test passes as a time-out, so a later 0 or -1 proves that Lock was
  // called.
  int32_t lastTimeout = 12345;

 private:
  int32_t answer_;
};

TEST(MLock, NoWaitTriesOnceAndReportsWhoHoldsIt) {
  MLock lock;
  EXPECT_EQ(lock.Lock(MSynchronizer::kNoWait), 0) << "free";
  EXPECT_EQ(lock.Lock(MSynchronizer::kNoWait), 0) << "held by the caller";
  // Both holdings must go: Holder's thread waits for the lock without limit, and Holder's
  // constructor waits for that thread.
  lock.Unlock();
  lock.Unlock();

  Holder holder(lock);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(lock.Lock(0), 1) << "held by another thread";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "no waiting";
}

TEST(MLock, AnyOtherTimeOutWaitsUntilFree) {
  // MLock does not treat a positive number as a limit: with 5 the waiter still sleeps until LetGo
  // and then gets 0, not 1.
  for (int32_t timeout : {5, 1, -1, -7}) {
    SCOPED_TRACE(timeout);
    MLock lock;
    Holder holder(lock);
    // 99 is no answer of Lock, so finding it below shows that the call has not returned.
    std::atomic<int> result{99};
    std::atomic<pid_t> waiterId{0};
    std::thread waiter([&] {
      waiterId = ::gettid();
      result = lock.Lock(timeout);
      if (result == 0) lock.Unlock();
    });
    ASSERT_TRUE(WaitUntil([&] { return waiterId != 0; }));
    // Asleep on the lock itself with no time-out: only the holder's unlock
    // can end that wait.
    EXPECT_TRUE(WaitUntilAsleepOnFutex(waiterId, Sleep::kWithoutTimeOut, &lock, sizeof lock));
    EXPECT_EQ(result, 99);
    holder.LetGo();
    waiter.join();
    EXPECT_EQ(result, 0);
  }
}

TEST(MLock, NestedHoldingsFreeTheLockAfterAsManyUnlocks) {
  MLock lock;
  ASSERT_EQ(lock.Lock(), 0);
  ASSERT_EQ(lock.Lock(), 0);
  lock.Unlock();
  int otherResult = -1;
  // Joining at once orders the thread's write before the read below, so a plain int is enough.
  std::thread([&] { otherResult = lock.Lock(0); }).join();
  EXPECT_EQ(otherResult, 1) << "one holding is left";
  lock.Unlock();
  std::thread([&] {
    otherResult = lock.Lock(0);
    if (otherResult == 0) lock.Unlock();
  }).join();
  EXPECT_EQ(otherResult, 0);
}

TEST(MMutex, NullHandleIsAlwaysFree) {
  MMutex mutex;
  EXPECT_TRUE(mutex.IsNull());
  EXPECT_EQ(mutex.Lock(0), 0);
  // An uncreated mutex answers 0 even without a wait limit, whereas an uncreated semaphore answers
  // 1.
  EXPECT_EQ(mutex.Lock(-1), 0);
  mutex.Unlock();
  Holder holder(mutex);  // "held" by another thread: still free
  EXPECT_EQ(mutex.Lock(0), 0);
}

TEST(MMutex, TimesOutWhileHeld) {
  MMutex mutex;
  ASSERT_TRUE(mutex.Create());
  Holder holder(mutex);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(mutex.Lock(20), 1);
  // Only the lower bound is checked, as a busy machine may stretch the wait.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST(MMutex, IsTakenOverWhenItsOwnerThreadEnds) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer does not model a mutex abandoned by its dead owner";
#endif
  MMutex mutex;
  ASSERT_TRUE(mutex.Create());
  // The thread ends without Unlock, so the mutex is left with a dead owner; the next Lock must
  // still get 0.
  std::thread([&] { ASSERT_EQ(mutex.Lock(-1), 0); }).join();
  EXPECT_EQ(mutex.Lock(10000), 0);
  mutex.Unlock();
}

TEST(MSemaphore, CountsWakeUps) {
  MSemaphore semaphore;
  EXPECT_EQ(semaphore.Lock(0), 1) << "a semaphore never created fails";
  ASSERT_TRUE(semaphore.Create(1));
  // The count goes from 1 to 2, so two Lock calls succeed and the third finds 0.
  semaphore.Unlock();
  EXPECT_EQ(semaphore.Lock(0), 0);
  EXPECT_EQ(semaphore.Lock(0), 0);
  EXPECT_EQ(semaphore.Lock(0), 1);
  EXPECT_EQ(MSemaphore::kMaximumCount, 0x7fffffff);
}

TEST(MLockGuard, ThrowsWhenTheLockIsNotTakenAndThenReleasesNothing) {
  MSemaphore semaphore;
  ASSERT_TRUE(semaphore.Create(0));
  const auto start = std::chrono::steady_clock::now();
  try {
    // The constructor throws after the 10 ms, so no guard exists and no destructor runs to call
    // Unlock.
    MLockGuard guard(semaphore, 10);
    FAIL() << "no count to take";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetMessage(), "Could not acquire mutex.");
    EXPECT_EQ(e.GetCode(), MException::CodeGeneral);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
  EXPECT_EQ(semaphore.Lock(0), 1) << "the failed guard added no count";

  ScriptedLock refusing(1);
  EXPECT_THROW(MLockGuard(&refusing, 0), MException);
  EXPECT_EQ(refusing.unlocks, 0);
  EXPECT_THROW(LockOrThrow(refusing), MException);
  // The guard above passed 0, so -1 shows that LockOrThrow made its own call, without a wait
  // limit.
  EXPECT_EQ(refusing.lastTimeout, -1);
}

TEST(MLockGuard, PairsOneLockWithOneUnlockAndANullLockWithNothing) {
  ScriptedLock lock(0);
  {
    MLockGuard guard(lock);
    EXPECT_EQ(lock.locks, 1);
    EXPECT_EQ(lock.lastTimeout, -1);
    EXPECT_EQ(lock.unlocks, 0);
  }
  EXPECT_EQ(lock.unlocks, 1);
  { MLockGuard guard(static_cast<MSynchronizer*>(nullptr), 0); }
  {
    MLockGuard guard(&lock, 0);
    EXPECT_EQ(lock.lastTimeout, 0);
  }
  // One call from each of the two guards on this lock; the null guard between them added none.
  EXPECT_EQ(lock.locks, 2);
  EXPECT_EQ(lock.unlocks, 2);
}

TEST(GlobalLock, IsReentrantAndReplaceableByAHostsLock) {
  MSynchronizer& own = GetGlobalLock();
  {
    MGlobalLockGuard outer;
    MGlobalLockGuard inner;  // the same thread again
    int otherResult = -1;
    std::thread([&] { otherResult = GetGlobalLock().Lock(0); }).join();
    EXPECT_EQ(otherResult, 1);
  }

  // A host's lock is waited for without limit and its answer ignored.
  ScriptedLock host(1);
  SetGlobalLock(&host);
  EXPECT_EQ(&GetGlobalLock(), &host);
  {
    MGlobalLockGuard guard;
    EXPECT_EQ(host.locks, 1);
    EXPECT_EQ(host.lastTimeout, -1);
  }
  // Unlock is called although Lock answered 1, where MLockGuard would have thrown.
  EXPECT_EQ(host.unlocks, 1);
  // Null brings back the built-in lock; host is a local and must not stay installed after the
  // test.
  SetGlobalLock(nullptr);
  EXPECT_EQ(&GetGlobalLock(), &own);
}

}  // namespace
