#pragma once
// System threads, in place of kernel threads created suspended: Create
// makes the thread and holds it at a start gate until Resume, so its
// priority can be set before its entry runs. Joining takes a time-out.
// Nothing here terminates a thread: a thread ends when its entry returns.
//
// Priorities are mapped to nice values and SCHED_IDLE, lowering only:
// no privilege is needed or asked for, and a request the system refuses
// for lack of privilege leaves the thread as it is.

#include <sys/types.h>

#include <cstdint>
#include <memory>

#include "platform/system/Timeout.h"

namespace vellisant::platform {

enum class ThreadPriority {
  Idle,     // SCHED_IDLE (nice 19 where that policy is refused)
  Lowest,   // nice +10 above the creator's
  Low,      // nice +5
  Normal,   // the creator's nice value
  High,     // the ones above Normal would need privilege: as Normal
  Highest,
  Critical,
};

// The value the entry returns becomes the thread's exit code. The entry
// must not let an exception out.
using ThreadEntry = int (*)(void* argument) noexcept;

class Thread {
 public:
  Thread() noexcept;
  // A thread still at its start gate is released without running its entry
  // and joined; a running thread is joined without limit, so the owner stops
  // it first. A detached thread is left alone.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Creates the system thread, waiting at its start gate. Returns 0, EBUSY
  // when this object holds a thread already, or the system's error.
  int Create(ThreadEntry entry, void* argument);
  bool IsCreated() const noexcept { return static_cast<bool>(control_); }

  // Opens the start gate: the entry runs. Later calls do nothing.
  void Resume() noexcept;

  // Returns 0, ESRCH when there is no thread (never created, or it ended),
  // or an error other than a refusal for lack of privilege.
  int SetPriority(ThreadPriority priority) noexcept;

  // Waits up to `timeoutMs` (negative: without limit) for the entry to
  // return. True when it did: the object then holds no thread and
  // ExitCode() is the entry's result. True at once without a thread. False
  // on time-out: the thread runs on and the object still holds it. A thread
  // still at its start gate never ends by itself.
  bool Join(std::int32_t timeoutMs = kWaitForever);

  // Lets go of the thread: it runs on and cleans up after itself. A thread
  // still at its start gate ends without running its entry.
  void Detach() noexcept;

  // Kernel thread id while a thread is held, else 0.
  pid_t SystemId() const noexcept;
  // Result of the last joined entry; -1 before any.
  int ExitCode() const noexcept { return exitCode_; }

  struct Control;

 private:
  std::shared_ptr<Control> control_;
  int exitCode_ = -1;
};

// Gives the processor to another ready thread, if there is one.
void YieldThread() noexcept;
// Suspends the calling thread for `milliseconds` on the monotonic clock,
// sleeping on through signals.
void SleepMs(std::uint32_t milliseconds) noexcept;

}  // namespace vellisant::platform
