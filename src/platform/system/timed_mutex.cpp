/*
 * Builds a recursive, robust pthread mutex and maps the three kinds of time-out onto different
 * pthread calls. The constructor's outcome in valid_ gates locking, unlocking and destruction. All
 * lock paths meet in one result code, so a dead owner is handled in one place whichever call
 * reported it.
 */
#include "platform/system/timed_mutex.h"

#include <cerrno>

namespace vellisant::platform {

timed_mutex::timed_mutex() noexcept {
  pthread_mutexattr_t attributes;
  if (::pthread_mutexattr_init(&attributes) != 0) return;
  // The chain stops at the first failure, so valid_ is true only once the mutex itself is
  // initialised; the attributes are destroyed either way.
  valid_ = ::pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
           ::pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
           ::pthread_mutex_init(&mutex_, &attributes) == 0;
  ::pthread_mutexattr_destroy(&attributes);
}

timed_mutex::~timed_mutex() {
  if (valid_) ::pthread_mutex_destroy(&mutex_);
}

bool timed_mutex::lock(std::int32_t timeout_ms) noexcept {
  if (!valid_) return false;
  int result;
  if (timeout_ms < 0) {
    result = ::pthread_mutex_lock(&mutex_);
  } else if (timeout_ms == 0) {
    result = ::pthread_mutex_trylock(&mutex_);
  } else {
    const auto milliseconds = static_cast<std::uint32_t>(timeout_ms);
    if constexpr (wait_on_realtime_clock) {
      const timespec deadline = realtime_deadline(milliseconds);
      result = ::pthread_mutex_timedlock(&mutex_, &deadline);
    } else {
      const timespec deadline = monotonic_deadline(milliseconds);
      result = ::pthread_mutex_clocklock(&mutex_, CLOCK_MONOTONIC, &deadline);
    }
  }
  if (result == EOWNERDEAD) {
    // The owner died holding it: whatever it guarded is the new owner's
    // to repair, as with an abandoned kernel mutex.
    result = ::pthread_mutex_consistent(&mutex_);
  }
  return result == 0;
}

bool timed_mutex::unlock() noexcept { return valid_ && ::pthread_mutex_unlock(&mutex_) == 0; }

}  // namespace vellisant::platform
