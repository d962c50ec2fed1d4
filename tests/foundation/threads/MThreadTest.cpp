/*
 * Runs MThread objects through their life: created, held at a start gate, started, woken, stopped,
 * and collected by WaitForEnd, after which the same object can start again. Small subclasses
 * supply the bodies and count passes, bodies and end hooks in atomics, since the thread writes
 * them while the test reads. Some tests call ThreadProc directly on the test's own thread, which
 * shows the entry's return value and the stored result without a collection in between. Subclasses
 * whose body uses their own members wait for the thread in their own destructor, before those
 * members are gone.
 */
#include "foundation/MException.h"
#include "foundation/threads/MEvent.h"
#include "foundation/threads/MEventProcessor.h"
#include "foundation/threads/MThread.h"
#include "foundation/threads/ThreadTestTools.h"
#include "support/MStringPrinting.h"

#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <sched.h>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using vellisant::test::Sleep;
using vellisant::test::WaitUntil;
using vellisant::test::WaitUntilAsleepOnFutex;

// A framework-shaped body: test the flag, one pass, wait for the period.
// The period is far longer than any test, so only a wake-up ends a wait.
class PassThread : public MThread {
 public:
  static constexpr int32_t kPeriodMs = 600000;
  ~PassThread() override {
    // The body uses passes and this class's overrides, so the thread must have ended before this
    // part of the object is destroyed. Without the stop request the unlimited wait below would not
    // end.
    RequestStop();
    WaitForEnd(-1);
  }
  std::atomic<int> passes{0};
  std::atomic<int> ends{0};

 protected:
  int32_t Thread() override {
    for (;;) {
      // Tested before each pass, so a stop that cuts the wait short returns 5 without one more
      // pass.
      if (IsStopRequested()) return 5;
      ++passes;
      WaitForWake(kPeriodMs);
    }
  }
  void OnThreadEnd() override { ++ends; }
};

TEST(MThread, RequestStopEndsTheBodyWithinOnePass) {
  PassThread thread;
  EXPECT_FALSE(thread.HasSystemThread());
  EXPECT_EQ(thread.GetResult(), MThread::kNoResult);
  thread.Start();
  ASSERT_TRUE(WaitUntil([&] { return thread.passes == 1; }));
  thread.RequestStop();
  ASSERT_TRUE(thread.WaitForEnd(10000)) << "the wake-up cut the 10-minute wait short";
  EXPECT_EQ(thread.passes, 1);
  EXPECT_EQ(thread.ends, 1);
  // The exit code outlasts the collection, while GetResult is back at kNoResult.
  EXPECT_EQ(thread.GetLastExitCode(), 5);
  EXPECT_EQ(thread.GetResult(), MThread::kNoResult) << "collected";
  EXPECT_FALSE(thread.HasSystemThread());
  EXPECT_FALSE(thread.IsStopRequested()) << "cleared when collected";
  EXPECT_TRUE(thread.WaitForEnd(0)) << "nothing left to wait for";

  // A collected object starts again.
  thread.Start();
  // The counter runs on over both starts, 1 + 1 = 2, which also shows that the old stop request no
  // longer holds.
  ASSERT_TRUE(WaitUntil([&] { return thread.passes == 2; }));
}

TEST(MThread, StartClearsAnEarlierStopRequest) {
  PassThread thread;
  thread.RequestStop();
  thread.Start();
  ASSERT_TRUE(WaitUntil([&] { return thread.passes >= 1; }));
}

TEST(MThread, WakeUpsCountAndEachGivesOnePass) {
  PassThread thread;
  // Sent before the thread exists, yet not lost: one pass comes without any wake-up and three
  // follow from these, 4 in all.
  thread.Wake();
  thread.Wake();
  thread.Wake();
  thread.Start();
  ASSERT_TRUE(WaitUntil([&] { return thread.passes >= 4; }));
  // Asleep in the period's wait: no wake-up is left, so no fifth pass comes.
  ASSERT_TRUE(WaitUntilAsleepOnFutex(thread.GetSystemThreadId(), Sleep::kWithTimeOut));
  EXPECT_EQ(thread.passes, 4);
}

// Destroying a running object stops it: the body sees the flag at once.
std::atomic<int> gBasePasses{0};
// Has no destructor of its own, so the one in MThread has to end the thread. By then the members
// of a subclass would be gone, which is why the body counts in a global and otherwise uses only
// what it inherits.
class BaseMembersOnly : public MThread {
 protected:
  int32_t Thread() override {
    while (!IsStopRequested()) {
      ++gBasePasses;
      WaitForWake(600000);
    }
    return 0;
  }
};

TEST(MThread, TheDestructorStopsAndCollectsARunningThread) {
  gBasePasses = 0;
  {
    BaseMembersOnly thread;
    thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return gBasePasses == 1; }));
  }
  // Still 1: the stop ended the wait and the loop left without another pass.
  EXPECT_EQ(gBasePasses, 1);
}

// Bodies that end in the ways ThreadProc has to handle.
class EndingThread : public MThread {
 public:
  enum Ending { Returns, ThrowsMException, ThrowsOther, Blocks };
  explicit EndingThread(Ending ending) : ending_(ending) {}
  ~EndingThread() override {
    // Lets a Blocks body go on; without this the unlimited wait below would hang when a test has
    // not released it. For the other endings the release has no effect.
    release.release();
    WaitForEnd(-1);
  }
  std::atomic<int> bodies{0};
  std::atomic<int> ends{0};
  std::binary_semaphore release{0};

 protected:
  int32_t Thread() override {
    ++bodies;
    switch (ending_) {
      case Returns:
        return 7;
      case ThrowsMException:
        throw MException(MString("body failed"));
      case ThrowsOther:
        throw std::runtime_error("not ours");
      case Blocks:
        release.acquire();
        return 1;
    }
    return 0;
  }
  void OnThreadEnd() override { ++ends; }

 private:
  Ending ending_;
};

// The sink is a plain function and cannot capture a test's local vector, so it reaches the vector
// through this pointer.
std::vector<std::string>* gReports = nullptr;
void CollectReport(const MString& text) { gReports->push_back(vellisant::test::ToUtf8(text)); }

TEST(MThread, ABodyThrowingMExceptionEndsWithMinusOneAfterItsEndHook) {
  EndingThread thread(EndingThread::ThrowsMException);
  thread.Start();
  ASSERT_TRUE(thread.WaitForEnd(10000));
  EXPECT_EQ(thread.GetLastExitCode(), -1);
  // The hook still runs after an MException, unlike after any other exception.
  EXPECT_EQ(thread.ends, 1);

  // Run on this thread, the entry shows that the result keeps its value.
  EndingThread direct(EndingThread::Returns);
  EXPECT_EQ(MThread::ThreadProc(&direct), 7);
  // Nobody has collected this object, so the body's 7 can still be read here.
  EXPECT_EQ(direct.GetResult(), 7);
  EndingThread throwing(EndingThread::ThrowsMException);
  EXPECT_EQ(MThread::ThreadProc(&throwing), -1);
  EXPECT_EQ(throwing.GetResult(), MThread::kNoResult) << "left as it was";
  EXPECT_EQ(throwing.ends, 1);
}

TEST(MThread, AnyOtherExceptionIsReportedAndSkipsTheEndHook) {
  std::vector<std::string> reports;
  gReports = &reports;
  // Installed after gReports is set and taken out before it is cleared, so the sink does not meet
  // a null pointer.
  MSystemExceptionSink previous = SetSystemExceptionSink(&CollectReport);
  EndingThread thread(EndingThread::ThrowsOther);
  EXPECT_EQ(MThread::ThreadProc(&thread), -1);
  SetSystemExceptionSink(previous);
  gReports = nullptr;
  EXPECT_EQ(thread.ends, 0);
  EXPECT_EQ(reports, (std::vector<std::string>{"SYSTEM EXCEPTION! MThreadProc"}));
}

TEST(MThread, AStopAskedForBeforeTheEntryRunsSkipsBodyAndEndHook) {
  EndingThread direct(EndingThread::Returns);
  direct.RequestStop();
  EXPECT_EQ(MThread::ThreadProc(&direct), 0);
  EXPECT_EQ(direct.bodies, 0);
  EXPECT_EQ(direct.ends, 0);

  // Created, stopped, then collected without ever being started.
  EndingThread held(EndingThread::Returns);
  // Makes the system thread but leaves it waiting at the gate, as Start is not called.
  held.CreateSystemThread();
  EXPECT_TRUE(held.HasSystemThread());
  held.RequestStop();
  ASSERT_TRUE(held.WaitForEnd(10000)) << "a thread held at its start gate is let go";
  EXPECT_EQ(held.GetLastExitCode(), 0);
  EXPECT_EQ(held.bodies, 0);
  EXPECT_EQ(held.ends, 0);
}

TEST(MThread, ATimedOutWaitKeepsTheThreadForALaterOne) {
  EndingThread thread(EndingThread::Blocks);
  thread.Start();
  ASSERT_TRUE(WaitUntil([&] { return thread.bodies == 1; }));
  // The body is blocked on release, so the 10 ms run out and the answer is false; the thread stays
  // attached to the object.
  EXPECT_FALSE(thread.WaitForEnd(10));
  EXPECT_TRUE(thread.HasSystemThread());
  thread.release.release();
  ASSERT_TRUE(thread.WaitForEnd(10000));
  EXPECT_EQ(thread.GetLastExitCode(), 1);
}

int NiceOfThisThread() {
  errno = 0;
  // On Linux the nice value belongs to a single thread, so the kernel's thread id is passed and
  // not the process id.
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
}

class PriorityThread : public MThread {
 public:
  // The body ends by itself, so there is no stop request, but it must have ended before the
  // atomics below are destroyed.
  ~PriorityThread() override { WaitForEnd(-1); }
  std::atomic<int> ran{0};
  std::atomic<int> policy{-1};
  std::atomic<int> nice{0};

 protected:
  int32_t Thread() override {
    // 0 stands for the calling thread, so the policy has to be read inside the body.
    policy = ::sched_getscheduler(0);
    nice = NiceOfThisThread();
    ++ran;
    return 0;
  }
};

TEST(MThread, SetPriorityCreatesTheThreadHeldAndLowersIt) {
  PriorityThread thread;
  thread.SetPriority(MThread::Priority::Idle);
  EXPECT_TRUE(thread.HasSystemThread());
  // Held at its start gate: asleep without a time-out, before its body.
  EXPECT_TRUE(WaitUntilAsleepOnFutex(thread.GetSystemThreadId(), Sleep::kWithoutTimeOut));
  EXPECT_EQ(thread.ran, 0);
  thread.Start();
  ASSERT_TRUE(thread.WaitForEnd(10000));
  EXPECT_EQ(thread.ran, 1);
  // Either way of lowering is accepted, the idle scheduling policy or 19, the weakest nice value.
  EXPECT_TRUE(thread.policy == SCHED_IDLE || thread.nice == 19) << thread.policy << " " << thread.nice;

  // Raising is refused without privilege and left alone: no error.
  PriorityThread high;
  EXPECT_NO_THROW(high.SetPriority(MThread::Priority::Critical));
  high.Start();
  ASSERT_TRUE(high.WaitForEnd(10000));
  EXPECT_EQ(high.ran, 1);
}

// Announces its end on a processor of its own.
class CountingProcessor : public MEventProcessor {
 public:
  // Only counts and pumps nothing, so a posted event stays queued until the test calls
  // ProcessPendingEvents.
  void Notify() override { ++notified; }
  std::atomic<int> notified{0};
};

// Plain fields are enough, because the handler runs on the test's thread, inside
// ProcessPendingEvents.
class EndListener : public MEventTarget {
 public:
  void OnFinished(MOnThreadNotifyParams& params) {
    processor = params.processor;
    thread = params.thread;
    ++calls;
  }
  MEventProcessor* processor = nullptr;
  MThread* thread = nullptr;
  int calls = 0;
};

TEST(MThread, TheEndIsPostedToTheFinishedProcessor) {
  CountingProcessor processor;
  EndListener listener;
  // Declared after the processor and the listener, so it is destroyed first and its thread cannot
  // outlast either of them.
  EndingThread thread(EndingThread::Returns);
  thread.OnThreadFinished.AddHandler(&listener, &EndListener::OnFinished);
  // Set before Start, since the body returns at once and its end could otherwise come before the
  // processor is known.
  thread.SetFinishedProcessor(&processor);
  thread.Start();
  ASSERT_TRUE(thread.WaitForEnd(10000));
  // Read straight after WaitForEnd, so the post must have been made by the time that call reports
  // the end.
  EXPECT_EQ(processor.notified, 1);
  EXPECT_EQ(processor.GetPendingCount(), 1);
  EXPECT_EQ(listener.calls, 0) << "delivered only when pumped";
  processor.ProcessPendingEvents();
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(listener.processor, &processor);
  EXPECT_EQ(listener.thread, &thread);
}

}  // namespace
