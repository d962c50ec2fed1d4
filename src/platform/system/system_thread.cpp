#include "platform/system/system_thread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vellisant::platform {

// Shared by the object and its thread, so a detached thread (or one whose
// join timed out) never touches a destroyed object.
struct system_thread::control_block {
  std::mutex mutex;
  std::condition_variable changed;
  thread_entry entry = nullptr;
  void* argument = nullptr;
  pthread_t handle{};
  pid_t tid = 0;  // published by the thread before it waits at the gate
  bool released = false;
  bool run = false;  // false when released without running the entry
  bool finished = false;
  int exit_code = -1;
  int base_nice = 0;
};

namespace {

void* thread_main(void* raw) {
  auto* held = static_cast<std::shared_ptr<system_thread::control_block>*>(raw);
  std::shared_ptr<system_thread::control_block> control = std::move(*held);
  delete held;

  std::unique_lock lock(control->mutex);
  control->tid = ::gettid();
  control->changed.notify_all();
  control->changed.wait(lock, [&] { return control->released; });
  const bool run = control->run;
  lock.unlock();

  int exit_code = 0;
  if (run) exit_code = control->entry(control->argument);

  lock.lock();
  control->exit_code = exit_code;
  control->finished = true;
  control->changed.notify_all();
  return nullptr;
}

int nice_for(thread_priority priority, int base_nice) {
  int offset = 0;
  switch (priority) {
    case thread_priority::idle:
      offset = 19;
      break;
    case thread_priority::lowest:
      offset = 10;
      break;
    case thread_priority::low:
      offset = 5;
      break;
    default:
      break;
  }
  return std::min(base_nice + offset, 19);
}

bool is_privilege_refusal(int error) { return error == EPERM || error == EACCES; }

// Opens a gate that is still closed without letting the entry run.
void release_unrun(system_thread::control_block& control) {
  std::lock_guard lock(control.mutex);
  if (control.released) return;
  control.released = true;
  control.run = false;
  control.changed.notify_all();
}

}  // namespace

system_thread::system_thread() noexcept = default;

system_thread::~system_thread() {
  if (!control_) return;
  release_unrun(*control_);
  join(wait_forever);
}

int system_thread::create(thread_entry entry, void* argument) {
  if (control_) return EBUSY;
  auto control = std::make_shared<control_block>();
  control->entry = entry;
  control->argument = argument;
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  control->base_nice = errno == 0 ? nice : 0;

  auto* handoff = new std::shared_ptr<control_block>(control);
  const int result = ::pthread_create(&control->handle, nullptr, &thread_main, handoff);
  if (result != 0) {
    delete handoff;
    errno = result;
    return result;
  }
  std::unique_lock lock(control->mutex);
  control->changed.wait(lock, [&] { return control->tid != 0; });
  lock.unlock();
  control_ = std::move(control);
  return 0;
}

void system_thread::resume() noexcept {
  if (!control_) return;
  std::lock_guard lock(control_->mutex);
  if (control_->released) return;
  control_->released = true;
  control_->run = true;
  control_->changed.notify_all();
}

int system_thread::set_priority(thread_priority priority) noexcept {
  if (!control_) return ESRCH;
  // Holding the lock while the thread has not finished keeps its tid from
  // being reused by another thread under our hands.
  std::lock_guard lock(control_->mutex);
  if (control_->finished) return ESRCH;
  const pid_t tid = control_->tid;

  sched_param parameters{};
  int error = 0;
  if (priority == thread_priority::idle) {
    if (::sched_setscheduler(tid, SCHED_IDLE, &parameters) == 0) return 0;
    error = errno;
  } else if (::sched_getscheduler(tid) == SCHED_IDLE && ::sched_setscheduler(tid, SCHED_OTHER, &parameters) != 0) {
    error = errno;
  }
  if (error != 0 && !is_privilege_refusal(error)) return error;
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice_for(priority, control_->base_nice)) != 0) {
    error = errno;
    if (!is_privilege_refusal(error)) return error;
  }
  return 0;
}

bool system_thread::join(std::int32_t timeout_ms) {
  if (!control_) return true;
  {
    std::unique_lock lock(control_->mutex);
    auto done = [&] { return control_->finished; };
    if (timeout_ms < 0) {
      control_->changed.wait(lock, done);
    } else if (!control_->changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), done)) {
      return false;
    }
    exit_code_ = control_->exit_code;
  }
  // The entry has returned; the thread is only unwinding, so this is short.
  ::pthread_join(control_->handle, nullptr);
  control_.reset();
  return true;
}

void system_thread::detach() noexcept {
  if (!control_) return;
  // Nobody could open the gate any more: let the thread end unrun.
  release_unrun(*control_);
  ::pthread_detach(control_->handle);
  control_.reset();
}

pid_t system_thread::system_id() const noexcept { return control_ ? control_->tid : 0; }

void yield_thread() noexcept { ::sched_yield(); }

void sleep_ms(std::uint32_t milliseconds) noexcept {
  const timespec until = monotonic_deadline(milliseconds);
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace vellisant::platform
