/*
 * Checks a recursive lock, a timed mutex and a counting semaphore with real threads. Since a lock
 * belongs to the thread that took it, attempts by a stranger are made on a second thread. Where
 * two threads must act in a set order, semaphores signal between them, so the order does not hang
 * on sleeping for long enough.
 */
#include "platform/system/recursive_lock.h"
#include "platform/system/semaphore.h"
#include "platform/system/timed_mutex.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace vellisant::platform {
namespace {

using Clock = std::chrono::steady_clock;

std::int64_t MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Runs `body` on another thread and waits for it.
template <typename Body>
void OnOtherThread(Body body) {
  std::thread other(body);
  // The join also makes the other thread's writes visible here, so the tests can share plain
  // variables by reference.
  other.join();
}

TEST(RecursiveLockTest, TryLockFailsOnlyWhileAnotherThreadHoldsIt) {
  recursive_lock lock;
  bool taken = true;
  OnOtherThread([&] {
    taken = lock.try_lock();
    // The unlock has to happen on this thread, before it ends, as no other thread owns the lock.
    if (taken) lock.unlock();
  });
  EXPECT_TRUE(taken) << "a free lock";

  lock.lock();
  EXPECT_TRUE(lock.try_lock()) << "the owner takes it again";
  OnOtherThread([&] { taken = lock.try_lock(); });
  EXPECT_FALSE(taken);

  // Two holds go down to one, which still shuts others out.
  lock.unlock();
  OnOtherThread([&] { taken = lock.try_lock(); });
  EXPECT_FALSE(taken) << "still held once";

  lock.unlock();
  OnOtherThread([&] {
    taken = lock.try_lock();
    if (taken) lock.unlock();
  });
  EXPECT_TRUE(taken) << "two locks, two unlocks: free again";
}

TEST(RecursiveLockTest, LockWaitsUntilTheOwnerLeaves) {
  recursive_lock lock;
  semaphore held, release;
  std::thread owner([&] {
    lock.lock();
    held.post();
    release.wait();
    lock.unlock();
  });
  // Goes on only once the owner has the lock; the bound of ten seconds keeps a failure from
  // hanging the test.
  ASSERT_TRUE(held.wait(10000));
  // Must come before lock(): the owner waits for this post, so the other order would leave both
  // threads waiting forever.
  release.post();
  lock.lock();  // returns once the owner has left
  lock.unlock();
  owner.join();
}

TEST(RecursiveLockTest, ThreadsThatWaitTakeItInTurnAndNestedLocksHoldIt) {
  recursive_lock lock;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  // These counters are plain variables guarded by the lock alone, so a lapse shows up as an
  // overlap or a lost count.
  long inside = 0;
  long total = 0;
  bool overlapped = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        // A third of the rounds spin on try_lock and the rest wait in lock(). Adding t shifts the
        // pattern, so threads use both ways at the same time.
        if ((i + t) % 3 == 0) {
          while (!lock.try_lock()) std::this_thread::yield();
        } else {
          lock.lock();
        }
        lock.lock();
        if (++inside != 1) overlapped = true;
        ++total;
        --inside;
        lock.unlock();
        // Still held after the inner unlock.
        if (inside != 0) overlapped = true;
        lock.unlock();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(overlapped);
  // 4 threads times 20000 rounds make 80000.
  EXPECT_EQ(total, long(kThreads) * kRounds);
}

TEST(RecursiveLockTest, AnUnlockFromAThreadThatDoesNotHoldItLeavesItHeld) {
  recursive_lock lock;
  lock.lock();
  OnOtherThread([&] { lock.unlock(); });
  bool taken = true;
  OnOtherThread([&] { taken = lock.try_lock(); });
  EXPECT_FALSE(taken);
  // The stranger's unlock took nothing away, so the owner's single unlock is what frees the lock.
  lock.unlock();
  OnOtherThread([&] {
    taken = lock.try_lock();
    if (taken) lock.unlock();
  });
  EXPECT_TRUE(taken);
}

TEST(MutexTest, TimedLockTimesOutWhileAnotherThreadHoldsIt) {
  timed_mutex mutex;
  ASSERT_TRUE(mutex.is_valid());
  semaphore held, release;
  std::thread owner([&] {
    ASSERT_TRUE(mutex.lock());
    held.post();
    release.wait();
    mutex.unlock();
  });
  ASSERT_TRUE(held.wait(10000));

  EXPECT_FALSE(mutex.lock(0));
  const auto start = Clock::now();
  EXPECT_FALSE(mutex.lock(30));
  // Only the lower bound is checked, since a busy machine may wake the thread later.
  EXPECT_GE(MillisecondsSince(start), 30);
#if !defined(__SANITIZE_THREAD__)  // which reports the attempt itself
  EXPECT_FALSE(mutex.unlock()) << "not the owner";
#endif

  release.post();
  EXPECT_TRUE(mutex.lock(10000));
  // A wait of 0 succeeds because the thread already owns the mutex. It counts as a second hold,
  // hence the two unlocks.
  EXPECT_TRUE(mutex.lock(0)) << "recursive for its owner";
  EXPECT_TRUE(mutex.unlock());
  EXPECT_TRUE(mutex.unlock());
  owner.join();
}

TEST(MutexTest, IsTakenOverWhenItsOwnerThreadEndsHoldingIt) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer does not follow a timed lock that takes over a dead owner's mutex";
#endif
  timed_mutex mutex;
  // The thread ends without unlocking, leaving the mutex with an owner that no longer exists.
  OnOtherThread([&] { ASSERT_TRUE(mutex.lock()); });
  // Without the takeover this would time out after a second.
  EXPECT_TRUE(mutex.lock(1000));
  EXPECT_TRUE(mutex.unlock());
  bool taken = false;
  OnOtherThread([&] {
    taken = mutex.lock(0);
    if (taken) mutex.unlock();
  });
  EXPECT_TRUE(taken) << "usable as normal afterwards";
}

TEST(SemaphoreTest, TimedWaitTimesOutWithoutACount) {
  semaphore counts;
  ASSERT_TRUE(counts.is_valid());
  EXPECT_FALSE(counts.wait(0));
  const auto start = Clock::now();
  EXPECT_FALSE(counts.wait(30));
  EXPECT_GE(MillisecondsSince(start), 30);
}

TEST(SemaphoreTest, EachPostLetsOneWaitThrough) {
  semaphore counts(1);
  EXPECT_TRUE(counts.wait(0));
  // The first wait used up the starting count of 1.
  EXPECT_FALSE(counts.wait(0));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(counts.post());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(counts.wait(0));
  EXPECT_FALSE(counts.wait(0));
}

TEST(SemaphoreTest, AWaiterWakesOnAPostFromAnotherThread) {
  semaphore counts;
  bool woken = false;
  std::thread waiter([&] { woken = counts.wait(); });
  // It does not matter which thread gets there first: a post before the wait stays in the count.
  counts.post();
  waiter.join();
  EXPECT_TRUE(woken);
}

TEST(SemaphoreTest, CountStopsAtItsLimit) {
  semaphore counts(0x7fffffff);
  // A post at the limit fails and leaves the count alone; one wait then makes room for one post.
  EXPECT_FALSE(counts.post());
  EXPECT_TRUE(counts.wait(0));
  EXPECT_TRUE(counts.post());
}

}  // namespace
}  // namespace vellisant::platform
