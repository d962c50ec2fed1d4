#pragma once
// The framework's only way to run code on a thread of its own. A subclass
// overrides the body Thread; the object creates the system thread held at
// a start gate, sets its priority, starts it, wakes it through a semaphore,
// asks it to stop through a flag and waits for its end. Threads are never
// terminated: a thread ends when its body returns, and its owner stops and
// collects it before the object dies.
//
// The body of every framework thread has one shape:
//   while (!IsStopRequested()) { one pass of work; WaitForWake(period); }
// so RequestStop ends it within one pass, without waiting out the period.
//
// A subclass whose body uses members of its own stops the thread
// (RequestStop, then WaitForEnd) in its own destructor, before those
// members go.

#include "foundation/MEnumNameHash.h"
#include "foundation/MObject.h"
#include "foundation/threads/MEvent.h"
#include "foundation/threads/MLock.h"
#include "platform/system/system_thread.h"

#include <atomic>
#include <cstdint>

// MThread::Priority.
enum class MThreadPriority : int32_t {
  Idle,
  Lowest,
  Low,
  Normal,
  High,
  Highest,
  Critical,
};

template <>
struct MEnumDeclaration<MThreadPriority> {
  static const MEnumNameHash& Names() noexcept;
};

class MThread : public MObject {
 public:
  // Idle, Lowest, Low, Normal, High, Highest, Critical; names in the
  // table of MThreadPriority.
  using Priority = MThreadPriority;
  // The value of `result` while the object has none.
  static constexpr int32_t kNoResult = -2;

  MThread();
  // Stops a running thread (flag, wake) and waits for its end without
  // limit.
  ~MThread() override;
  MThread(const MThread&) = delete;
  MThread& operator=(const MThread&) = delete;

  // Creates the system thread, held at its start gate, when there is none.
  // Throws MException "Could not create system thread.".
  void CreateSystemThread();
  // Creates the thread when needed (it stays held when just created), then
  // sets its priority. Priorities are best effort and only ever lower the
  // thread: what the system refuses for lack of privilege is left as it is;
  // any other refusal throws "Could not set thread priority.".
  void SetPriority(Priority priority);
  // Clears the stop flag, creates the thread when needed and lets it run.
  void Start();
  // Any thread: sets the stop flag and wakes the thread.
  void RequestStop();
  bool IsStopRequested() const;
  // Any thread: one more wake-up (they count).
  void Wake();
  // The body only: waits up to the time-out for a wake-up and consumes it;
  // true when one came.
  bool WaitForWake(int32_t timeoutMs);
  // Waits up to the time-out (-1: without limit) for the thread's end and
  // collects it: no system thread, `result` back to kNoResult, stop flag
  // cleared. True at once without a thread. False on time-out: the object
  // keeps the thread, so a later wait (or the destructor) still collects it.
  // A thread that was created but never started ends without running its
  // body. Called by the owner, from one thread at a time.
  bool WaitForEnd(int32_t timeoutMs);

  // The owner's view: whether a system thread belongs to the object.
  bool HasSystemThread() const noexcept { return handle_.is_created(); }
  // The kernel's id of that thread, 0 without one: for watching it from
  // outside (diagnostics, tests).
  pid_t GetSystemThreadId() const noexcept { return handle_.system_id(); }
  // The value the body returned, kNoResult when none (or once collected).
  int32_t GetResult() const noexcept { return result_.load(std::memory_order_acquire); }
  // The exit code of the last collected thread (-1 when the body threw);
  // kNoResult before the first.
  int32_t GetLastExitCode() const noexcept { return lastExitCode_; }

  // When set, the end of the body is announced on that processor through
  // OnThreadFinished. Set before Start.
  void SetFinishedProcessor(MEventProcessor* processor) noexcept { finishedProcessor_ = processor; }
  MEventProcessor* GetFinishedProcessor() const noexcept { return finishedProcessor_; }

  MEvent<MOnThreadNotifyParams, MHandlerNoAdditionals> OnThreadFinished;

  // The system thread's entry: runs the body under the framework's
  // exception rules and returns the exit code (0 without running anything
  // when a stop was asked for before it began; the body's result; -1 when
  // the body or the end steps threw).
  static int ThreadProc(void* thread) noexcept;

 protected:
  // The body, on the system thread. Default: returns 0.
  virtual int32_t Thread();
  // On the system thread after the body returned or threw MException.
  virtual void OnThreadEnd();

 private:
  void Collect() noexcept;

  vellisant::platform::system_thread handle_;
  bool resumed_ = false;  // the start gate of handle_ is open
  std::atomic<int32_t> result_{kNoResult};
  bool stopRequested_ = false;  // under stateLock_
  mutable MLock stateLock_;
  MSemaphore wakeSemaphore_;
  MMutex createStopMutex_;  // serialises creating and collecting the system thread
  MEventProcessor* finishedProcessor_ = nullptr;
  int32_t lastExitCode_ = kNoResult;
};
