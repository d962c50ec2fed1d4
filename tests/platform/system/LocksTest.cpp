#include "platform/system/recursive_lock.h"
#include "platform/system/semaphore.h"
#include "platform/system/timed_mutex.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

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
  other.join();
}

TEST(RecursiveLockTest, TryLockFailsOnlyWhileAnotherThreadHoldsIt) {
  recursive_lock lock;
  bool taken = true;
  OnOtherThread([&] {
    taken = lock.try_lock();
    if (taken) lock.unlock();
  });
  EXPECT_TRUE(taken) << "a free lock";

  lock.lock();
  EXPECT_TRUE(lock.try_lock()) << "the owner takes it again";
  OnOtherThread([&] { taken = lock.try_lock(); });
  EXPECT_FALSE(taken);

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
  ASSERT_TRUE(held.wait(10000));
  release.post();
  lock.lock();  // returns once the owner has left
  lock.unlock();
  owner.join();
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
  EXPECT_GE(MillisecondsSince(start), 30);
#if !defined(__SANITIZE_THREAD__)  // which reports the attempt itself
  EXPECT_FALSE(mutex.unlock()) << "not the owner";
#endif

  release.post();
  EXPECT_TRUE(mutex.lock(10000));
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
  OnOtherThread([&] { ASSERT_TRUE(mutex.lock()); });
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
  EXPECT_FALSE(counts.wait(0));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(counts.post());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(counts.wait(0));
  EXPECT_FALSE(counts.wait(0));
}

TEST(SemaphoreTest, AWaiterWakesOnAPostFromAnotherThread) {
  semaphore counts;
  bool woken = false;
  std::thread waiter([&] { woken = counts.wait(); });
  counts.post();
  waiter.join();
  EXPECT_TRUE(woken);
}

TEST(SemaphoreTest, CountStopsAtItsLimit) {
  semaphore counts(0x7fffffff);
  EXPECT_FALSE(counts.post());
  EXPECT_TRUE(counts.wait(0));
  EXPECT_TRUE(counts.post());
}

}  // namespace
}  // namespace vellisant::platform
