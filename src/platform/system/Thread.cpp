#include "platform/system/Thread.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>

#include <pthread.h>

namespace vellisant::platform {

// Shared by the object and its thread, so a detached thread (or one whose
// join timed out) never touches a destroyed object.
struct Thread::Control {
  std::mutex mutex;
  std::condition_variable changed;
  ThreadEntry entry = nullptr;
  void* argument = nullptr;
  pthread_t handle{};
  pid_t tid = 0;      // published by the thread before it waits at the gate
  bool released = false;
  bool run = false;   // false when released without running the entry
  bool finished = false;
  int exitCode = -1;
  int baseNice = 0;
};

namespace {

void* ThreadMain(void* raw) {
  auto* held = static_cast<std::shared_ptr<Thread::Control>*>(raw);
  std::shared_ptr<Thread::Control> control = std::move(*held);
  delete held;

  std::unique_lock lock(control->mutex);
  control->tid = ::gettid();
  control->changed.notify_all();
  control->changed.wait(lock, [&] { return control->released; });
  const bool run = control->run;
  lock.unlock();

  int exitCode = 0;
  if (run) exitCode = control->entry(control->argument);

  lock.lock();
  control->exitCode = exitCode;
  control->finished = true;
  control->changed.notify_all();
  return nullptr;
}

int NiceFor(ThreadPriority priority, int baseNice) {
  int offset = 0;
  switch (priority) {
    case ThreadPriority::Idle: offset = 19; break;
    case ThreadPriority::Lowest: offset = 10; break;
    case ThreadPriority::Low: offset = 5; break;
    default: break;
  }
  return std::min(baseNice + offset, 19);
}

bool IsPrivilegeRefusal(int error) { return error == EPERM || error == EACCES; }

// Opens a gate that is still closed without letting the entry run.
void ReleaseUnrun(Thread::Control& control) {
  std::lock_guard lock(control.mutex);
  if (control.released) return;
  control.released = true;
  control.run = false;
  control.changed.notify_all();
}

}  // namespace

Thread::Thread() noexcept = default;

Thread::~Thread() {
  if (!control_) return;
  ReleaseUnrun(*control_);
  Join(kWaitForever);
}

int Thread::Create(ThreadEntry entry, void* argument) {
  if (control_) return EBUSY;
  auto control = std::make_shared<Control>();
  control->entry = entry;
  control->argument = argument;
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  control->baseNice = errno == 0 ? nice : 0;

  auto* handoff = new std::shared_ptr<Control>(control);
  const int result = ::pthread_create(&control->handle, nullptr, &ThreadMain, handoff);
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

void Thread::Resume() noexcept {
  if (!control_) return;
  std::lock_guard lock(control_->mutex);
  if (control_->released) return;
  control_->released = true;
  control_->run = true;
  control_->changed.notify_all();
}

int Thread::SetPriority(ThreadPriority priority) noexcept {
  if (!control_) return ESRCH;
  // Holding the lock while the thread has not finished keeps its tid from
  // being reused by another thread under our hands.
  std::lock_guard lock(control_->mutex);
  if (control_->finished) return ESRCH;
  const pid_t tid = control_->tid;

  sched_param parameters{};
  int error = 0;
  if (priority == ThreadPriority::Idle) {
    if (::sched_setscheduler(tid, SCHED_IDLE, &parameters) == 0) return 0;
    error = errno;
  } else if (::sched_getscheduler(tid) == SCHED_IDLE &&
             ::sched_setscheduler(tid, SCHED_OTHER, &parameters) != 0) {
    error = errno;
  }
  if (error != 0 && !IsPrivilegeRefusal(error)) return error;
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceFor(priority, control_->baseNice)) != 0) {
    error = errno;
    if (!IsPrivilegeRefusal(error)) return error;
  }
  return 0;
}

bool Thread::Join(std::int32_t timeoutMs) {
  if (!control_) return true;
  {
    std::unique_lock lock(control_->mutex);
    auto done = [&] { return control_->finished; };
    if (timeoutMs < 0) {
      control_->changed.wait(lock, done);
    } else if (!control_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), done)) {
      return false;
    }
    exitCode_ = control_->exitCode;
  }
  // The entry has returned; the thread is only unwinding, so this is short.
  ::pthread_join(control_->handle, nullptr);
  control_.reset();
  return true;
}

void Thread::Detach() noexcept {
  if (!control_) return;
  // Nobody could open the gate any more: let the thread end unrun.
  ReleaseUnrun(*control_);
  ::pthread_detach(control_->handle);
  control_.reset();
}

pid_t Thread::SystemId() const noexcept { return control_ ? control_->tid : 0; }

void YieldThread() noexcept { ::sched_yield(); }

void SleepMs(std::uint32_t milliseconds) noexcept {
  const timespec until = MonotonicDeadline(milliseconds);
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace vellisant::platform
