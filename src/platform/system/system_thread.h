#pragma once
// System threads, in place of kernel threads created suspended: create
// makes the thread and holds it at a start gate until resume, so its
// priority can be set before its entry runs. Joining takes a time-out.
// Nothing here terminates a thread: a thread ends when its entry returns.
//
// Priorities are mapped to nice values and SCHED_IDLE, lowering only:
// no privilege is needed or asked for, and a request the system refuses
// for lack of privilege leaves the thread as it is.

#include "platform/system/timeout.h"

#include <cstdint>
#include <memory>
#include <sys/types.h>

namespace vellisant::platform {

enum class thread_priority {
  idle,    // SCHED_IDLE (nice 19 where that policy is refused)
  lowest,  // nice +10 above the creator's
  low,     // nice +5
  normal,  // the creator's nice value
  high,    // the ones above normal would need privilege: as normal
  highest,
  critical,
};

// The value the entry returns becomes the thread's exit code. The entry
// must not let an exception out.
using thread_entry = int (*)(void* argument) noexcept;

class system_thread {
 public:
  system_thread() noexcept;
  // A thread still at its start gate is released without running its entry
  // and joined; a running thread is joined without limit, so the owner stops
  // it first. A detached thread is left alone.
  ~system_thread();
  system_thread(const system_thread&) = delete;
  system_thread& operator=(const system_thread&) = delete;

  // Creates the system thread, waiting at its start gate. Returns 0, EBUSY
  // when this object holds a thread already, or the system's error.
  int create(thread_entry entry, void* argument);
  bool is_created() const noexcept { return static_cast<bool>(control_); }

  // Opens the start gate: the entry runs. Later calls do nothing.
  void resume() noexcept;

  // Returns 0, ESRCH when there is no thread (never created, or it ended),
  // or an error other than a refusal for lack of privilege.
  int set_priority(thread_priority priority) noexcept;

  // Waits up to `timeout_ms` (negative: without limit) for the entry to
  // return. True when it did: the object then holds no thread and
  // exit_code() is the entry's result. True at once without a thread. False
  // on time-out: the thread runs on and the object still holds it. A thread
  // still at its start gate never ends by itself.
  bool join(std::int32_t timeout_ms = wait_forever);

  // Lets go of the thread: it runs on and cleans up after itself. A thread
  // still at its start gate ends without running its entry.
  void detach() noexcept;

  // Kernel thread id while a thread is held, else 0.
  pid_t system_id() const noexcept;
  // Result of the last joined entry; -1 before any.
  int exit_code() const noexcept { return exit_code_; }

  struct control_block;

 private:
  std::shared_ptr<control_block> control_;
  int exit_code_ = -1;
};

// Gives the processor to another ready thread, if there is one.
void yield_thread() noexcept;
// Suspends the calling thread for `milliseconds` on the monotonic clock,
// sleeping on through signals.
void sleep_ms(std::uint32_t milliseconds) noexcept;

}  // namespace vellisant::platform
