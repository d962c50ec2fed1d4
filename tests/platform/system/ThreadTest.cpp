#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/system/Semaphore.h"
#include "platform/system/Thread.h"
#include "platform/system/ThreadLocalSlot.h"

namespace vellisant::platform {
namespace {

struct Body {
  std::atomic<int> runs{0};
  Semaphore entered;
  Semaphore proceed;
  Semaphore left;
  bool block = false;
};

int RunBody(void* raw) noexcept {
  auto* body = static_cast<Body*>(raw);
  body->runs.fetch_add(1);
  body->entered.Post();
  if (body->block) body->proceed.Wait();
  body->left.Post();
  return 42;
}

int NiceOf(pid_t tid) {
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  EXPECT_EQ(errno, 0);
  return nice;
}

TEST(ThreadTest, ACreatedThreadRunsOnlyAfterResume) {
  Body body;
  Thread thread;
  ASSERT_EQ(thread.Create(&RunBody, &body), 0);
  EXPECT_TRUE(thread.IsCreated());
  EXPECT_NE(thread.SystemId(), 0);

  EXPECT_FALSE(body.entered.Wait(50));
  EXPECT_FALSE(thread.Join(0)) << "held at its start gate";
  EXPECT_EQ(body.runs.load(), 0);

  thread.Resume();
  thread.Resume();
  ASSERT_TRUE(thread.Join());
  EXPECT_EQ(body.runs.load(), 1);
  EXPECT_EQ(thread.ExitCode(), 42);
  EXPECT_FALSE(thread.IsCreated());
  EXPECT_TRUE(thread.Join(0)) << "no thread: at once";
}

TEST(ThreadTest, JoinTimesOutWhileTheEntryRuns) {
  Body body;
  body.block = true;
  Thread thread;
  ASSERT_EQ(thread.Create(&RunBody, &body), 0);
  EXPECT_EQ(thread.Create(&RunBody, &body), EBUSY);
  thread.Resume();
  ASSERT_TRUE(body.entered.Wait(10000));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(thread.Join(30));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_TRUE(thread.IsCreated()) << "still held after a time-out";

  body.proceed.Post();
  EXPECT_TRUE(thread.Join());
  EXPECT_EQ(thread.ExitCode(), 42);
}

TEST(ThreadTest, ADetachedThreadRunsOnOnItsOwn) {
  // Outlives the test: the detached thread may still be leaving its wait.
  static Body* const body = new Body;
  body->block = true;
  body->runs = 0;
  {
    Thread thread;
    ASSERT_EQ(thread.Create(&RunBody, body), 0);
    thread.Resume();
    ASSERT_TRUE(body->entered.Wait(10000));
    EXPECT_FALSE(thread.Join(0));
    thread.Detach();
    EXPECT_FALSE(thread.IsCreated());
  }
  // The object is gone; the thread goes on and ends by itself.
  body->proceed.Post();
  EXPECT_TRUE(body->left.Wait(10000));
  EXPECT_EQ(body->runs.load(), 1);
}

TEST(ThreadTest, AThreadNeverResumedEndsUnrunWithItsObject) {
  Body body;
  {
    Thread thread;
    ASSERT_EQ(thread.Create(&RunBody, &body), 0);
  }
  {
    Thread thread;
    ASSERT_EQ(thread.Create(&RunBody, &body), 0);
    thread.Detach();
  }
  EXPECT_EQ(body.runs.load(), 0);
}

TEST(ThreadTest, PrioritiesLowerTheNiceValueOfTheHeldThread) {
  Body body;
  Thread thread;
  EXPECT_EQ(thread.SetPriority(ThreadPriority::Low), ESRCH);
  ASSERT_EQ(thread.Create(&RunBody, &body), 0);
  const int base = NiceOf(::gettid());

  ASSERT_EQ(thread.SetPriority(ThreadPriority::Lowest), 0);
  EXPECT_EQ(NiceOf(thread.SystemId()), std::min(base + 10, 19));
  EXPECT_EQ(body.runs.load(), 0) << "setting a priority does not start it";

  // Raising needs privilege; without it the thread keeps its lower priority.
  ASSERT_EQ(thread.SetPriority(ThreadPriority::Critical), 0);
  EXPECT_GE(NiceOf(thread.SystemId()), base);

  ASSERT_EQ(thread.SetPriority(ThreadPriority::Idle), 0);
  const int policy = ::sched_getscheduler(thread.SystemId());
  EXPECT_TRUE(policy == SCHED_IDLE || NiceOf(thread.SystemId()) == 19) << policy;

  thread.Resume();
  ASSERT_TRUE(thread.Join());
  EXPECT_EQ(body.runs.load(), 1);
  EXPECT_EQ(thread.SetPriority(ThreadPriority::Low), ESRCH);
}

TEST(ThreadTest, SleepLastsAtLeastItsTime) {
  const auto start = std::chrono::steady_clock::now();
  SleepMs(20);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
  YieldThread();
}

TEST(ThreadLocalSlotTest, EachThreadSeesItsOwnValue) {
  ThreadLocalSlot slot;
  ASSERT_TRUE(slot.IsValid());
  int mine = 1;
  int theirs = 2;
  EXPECT_EQ(slot.Get(), nullptr);
  ASSERT_TRUE(slot.Set(&mine));

  void* seenFirst = &mine;
  void* seenAfterSet = nullptr;
  std::thread other([&] {
    seenFirst = slot.Get();
    slot.Set(&theirs);
    seenAfterSet = slot.Get();
  });
  other.join();
  EXPECT_EQ(seenFirst, nullptr) << "a new thread reads null";
  EXPECT_EQ(seenAfterSet, &theirs);
  EXPECT_EQ(slot.Get(), &mine);
}

}  // namespace
}  // namespace vellisant::platform
