/*
 * Exercises a thread that is created held and runs its entry function only after resume, with its
 * join, detach and priority calls, and then a sleep and a per-thread slot. The thread tests share
 * one entry function, which reports its stages through semaphores and a run counter in a record
 * that the test owns. Dropping or detaching a held thread must leave that counter at zero.
 */
#include "platform/system/semaphore.h"
#include "platform/system/system_thread.h"
#include "platform/system/thread_local_slot.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace vellisant::platform {
namespace {

// State shared by a test and its thread: the thread posts entered and left, the test posts
// proceed. block is a plain bool, so the tests set it before they create the thread.
struct Body {
  std::atomic<int> runs{0};
  semaphore entered;
  semaphore proceed;
  semaphore left;
  bool block = false;
};

// The result 42 is what exit_code must hand back after a join. left is posted last, so waking on
// it proves that the entry got past its wait, but not that the thread has ended.
int RunBody(void* raw) noexcept {
  auto* body = static_cast<Body*>(raw);
  body->runs.fetch_add(1);
  body->entered.post();
  if (body->block) body->proceed.wait();
  body->left.post();
  return 42;
}

int NiceOf(pid_t tid) {
  // -1 is also a valid nice value, so only errno, cleared beforehand, tells a failed call from a
  // result.
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  EXPECT_EQ(errno, 0);
  return nice;
}

TEST(ThreadTest, ACreatedThreadRunsOnlyAfterResume) {
  Body body;
  system_thread thread;
  ASSERT_EQ(thread.create(&RunBody, &body), 0);
  EXPECT_TRUE(thread.is_created());
  EXPECT_NE(thread.system_id(), 0);

  EXPECT_FALSE(body.entered.wait(50));
  EXPECT_FALSE(thread.join(0)) << "held at its start gate";
  EXPECT_EQ(body.runs.load(), 0);

  thread.resume();
  // A repeated resume must not run the entry again: runs stays at 1.
  thread.resume();
  ASSERT_TRUE(thread.join());
  EXPECT_EQ(body.runs.load(), 1);
  EXPECT_EQ(thread.exit_code(), 42);
  EXPECT_FALSE(thread.is_created());
  EXPECT_TRUE(thread.join(0)) << "no thread: at once";
}

TEST(ThreadTest, JoinTimesOutWhileTheEntryRuns) {
  Body body;
  body.block = true;
  system_thread thread;
  ASSERT_EQ(thread.create(&RunBody, &body), 0);
  // A second create on a live thread is refused with EBUSY and leaves the first thread usable, as
  // the rest of the test shows.
  EXPECT_EQ(thread.create(&RunBody, &body), EBUSY);
  thread.resume();
  ASSERT_TRUE(body.entered.wait(10000));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(thread.join(30));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_TRUE(thread.is_created()) << "still held after a time-out";

  body.proceed.post();
  EXPECT_TRUE(thread.join());
  EXPECT_EQ(thread.exit_code(), 42);
}

TEST(ThreadTest, ADetachedThreadRunsOnOnItsOwn) {
  // Outlives the test: the detached thread may still be leaving its wait.
  static Body* const body = new Body;
  body->block = true;
  // The record is static, so when the test is repeated in one process the counter still holds the
  // previous run's value until this reset.
  body->runs = 0;
  {
    system_thread thread;
    ASSERT_EQ(thread.create(&RunBody, body), 0);
    thread.resume();
    ASSERT_TRUE(body->entered.wait(10000));
    EXPECT_FALSE(thread.join(0));
    thread.detach();
    EXPECT_FALSE(thread.is_created());
  }
  // The object is gone; the thread goes on and ends by itself.
  body->proceed.post();
  EXPECT_TRUE(body->left.wait(10000));
  EXPECT_EQ(body->runs.load(), 1);
}

TEST(ThreadTest, AThreadNeverResumedEndsUnrunWithItsObject) {
  Body body;
  {
    system_thread thread;
    ASSERT_EQ(thread.create(&RunBody, &body), 0);
  }
  {
    system_thread thread;
    ASSERT_EQ(thread.create(&RunBody, &body), 0);
    thread.detach();
  }
  EXPECT_EQ(body.runs.load(), 0);
}

TEST(ThreadTest, PrioritiesLowerTheNiceValueOfTheHeldThread) {
  Body body;
  system_thread thread;
  EXPECT_EQ(thread.set_priority(thread_priority::low), ESRCH);
  ASSERT_EQ(thread.create(&RunBody, &body), 0);
  const int base = NiceOf(::gettid());

  ASSERT_EQ(thread.set_priority(thread_priority::lowest), 0);
  // Nice values stop at 19: from a base of 0 the thread shows 10, from a base of 12 it shows 19
  // and not 22.
  EXPECT_EQ(NiceOf(thread.system_id()), std::min(base + 10, 19));
  EXPECT_EQ(body.runs.load(), 0) << "setting a priority does not start it";

  // Raising needs privilege; without it the thread keeps its lower priority.
  ASSERT_EQ(thread.set_priority(thread_priority::critical), 0);
  EXPECT_GE(NiceOf(thread.system_id()), base);

  ASSERT_EQ(thread.set_priority(thread_priority::idle), 0);
  const int policy = ::sched_getscheduler(thread.system_id());
  EXPECT_TRUE(policy == SCHED_IDLE || NiceOf(thread.system_id()) == 19) << policy;

  thread.resume();
  ASSERT_TRUE(thread.join());
  EXPECT_EQ(body.runs.load(), 1);
  EXPECT_EQ(thread.set_priority(thread_priority::low), ESRCH);
}

TEST(ThreadTest, SleepLastsAtLeastItsTime) {
  const auto start = std::chrono::steady_clock::now();
  sleep_ms(20);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
  yield_thread();
}

TEST(ThreadLocalSlotTest, EachThreadSeesItsOwnValue) {
  thread_local_slot slot;
  ASSERT_TRUE(slot.is_valid());
  int mine = 1;
  int theirs = 2;
  EXPECT_EQ(slot.get(), nullptr);
  ASSERT_TRUE(slot.set(&mine));

  // Starts non-null, so a null found afterwards must have come from the slot.
  void* seenFirst = &mine;
  void* seenAfterSet = nullptr;
  std::thread other([&] {
    seenFirst = slot.get();
    slot.set(&theirs);
    seenAfterSet = slot.get();
  });
  // The join orders the other thread's writes before the reads below.
  other.join();
  EXPECT_EQ(seenFirst, nullptr) << "a new thread reads null";
  EXPECT_EQ(seenAfterSet, &theirs);
  EXPECT_EQ(slot.get(), &mine);
}

}  // namespace
}  // namespace vellisant::platform
