#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/system/Mutex.h"
#include "platform/system/RecursiveLock.h"
#include "platform/system/Semaphore.h"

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
  RecursiveLock lock;
  bool taken = true;
  OnOtherThread([&] { taken = lock.TryLock(); if (taken) lock.Unlock(); });
  EXPECT_TRUE(taken) << "a free lock";

  lock.Lock();
  EXPECT_TRUE(lock.TryLock()) << "the owner takes it again";
  OnOtherThread([&] { taken = lock.TryLock(); });
  EXPECT_FALSE(taken);

  lock.Unlock();
  OnOtherThread([&] { taken = lock.TryLock(); });
  EXPECT_FALSE(taken) << "still held once";

  lock.Unlock();
  OnOtherThread([&] { taken = lock.TryLock(); if (taken) lock.Unlock(); });
  EXPECT_TRUE(taken) << "two locks, two unlocks: free again";
}

TEST(RecursiveLockTest, LockWaitsUntilTheOwnerLeaves) {
  RecursiveLock lock;
  Semaphore held, release;
  std::thread owner([&] {
    lock.Lock();
    held.Post();
    release.Wait();
    lock.Unlock();
  });
  ASSERT_TRUE(held.Wait(10000));
  release.Post();
  lock.Lock();  // returns once the owner has left
  lock.Unlock();
  owner.join();
}

TEST(MutexTest, TimedLockTimesOutWhileAnotherThreadHoldsIt) {
  Mutex mutex;
  ASSERT_TRUE(mutex.IsValid());
  Semaphore held, release;
  std::thread owner([&] {
    ASSERT_TRUE(mutex.Lock());
    held.Post();
    release.Wait();
    mutex.Unlock();
  });
  ASSERT_TRUE(held.Wait(10000));

  EXPECT_FALSE(mutex.Lock(0));
  const auto start = Clock::now();
  EXPECT_FALSE(mutex.Lock(30));
  EXPECT_GE(MillisecondsSince(start), 30);
#if !defined(__SANITIZE_THREAD__)  // which reports the attempt itself
  EXPECT_FALSE(mutex.Unlock()) << "not the owner";
#endif

  release.Post();
  EXPECT_TRUE(mutex.Lock(10000));
  EXPECT_TRUE(mutex.Lock(0)) << "recursive for its owner";
  EXPECT_TRUE(mutex.Unlock());
  EXPECT_TRUE(mutex.Unlock());
  owner.join();
}

TEST(MutexTest, IsTakenOverWhenItsOwnerThreadEndsHoldingIt) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer does not follow a timed lock that takes over a dead owner's mutex";
#endif
  Mutex mutex;
  OnOtherThread([&] { ASSERT_TRUE(mutex.Lock()); });
  EXPECT_TRUE(mutex.Lock(1000));
  EXPECT_TRUE(mutex.Unlock());
  bool taken = false;
  OnOtherThread([&] { taken = mutex.Lock(0); if (taken) mutex.Unlock(); });
  EXPECT_TRUE(taken) << "usable as normal afterwards";
}

TEST(SemaphoreTest, TimedWaitTimesOutWithoutACount) {
  Semaphore semaphore;
  ASSERT_TRUE(semaphore.IsValid());
  EXPECT_FALSE(semaphore.Wait(0));
  const auto start = Clock::now();
  EXPECT_FALSE(semaphore.Wait(30));
  EXPECT_GE(MillisecondsSince(start), 30);
}

TEST(SemaphoreTest, EachPostLetsOneWaitThrough) {
  Semaphore semaphore(1);
  EXPECT_TRUE(semaphore.Wait(0));
  EXPECT_FALSE(semaphore.Wait(0));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(semaphore.Post());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(semaphore.Wait(0));
  EXPECT_FALSE(semaphore.Wait(0));
}

TEST(SemaphoreTest, AWaiterWakesOnAPostFromAnotherThread) {
  Semaphore semaphore;
  bool woken = false;
  std::thread waiter([&] { woken = semaphore.Wait(); });
  semaphore.Post();
  waiter.join();
  EXPECT_TRUE(woken);
}

TEST(SemaphoreTest, CountStopsAtItsLimit) {
  Semaphore semaphore(0x7fffffff);
  EXPECT_FALSE(semaphore.Post());
  EXPECT_TRUE(semaphore.Wait(0));
  EXPECT_TRUE(semaphore.Post());
}

}  // namespace
}  // namespace vellisant::platform
