/*
 * Wraps a recursive, robust pthread mutex; whether its set-up worked is recorded once, and the
 * other methods check that before touching it.
 */
#include "platform/system/Mutex.h"

#include <cerrno>

namespace vellisant::platform {

Mutex::Mutex() noexcept {
  pthread_mutexattr_t attributes;
  if (::pthread_mutexattr_init(&attributes) != 0) return;
  // The chain stops at the first failure, so valid_ implies an initialised mutex that the
  // destructor must destroy.
  valid_ = ::pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
           ::pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
           ::pthread_mutex_init(&mutex_, &attributes) == 0;
  ::pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex() {
  if (valid_) ::pthread_mutex_destroy(&mutex_);
}

bool Mutex::Lock(std::int32_t timeoutMs) noexcept {
  if (!valid_) return false;
  int result;
  if (timeoutMs < 0) {
    result = ::pthread_mutex_lock(&mutex_);
  } else if (timeoutMs == 0) {
    result = ::pthread_mutex_trylock(&mutex_);
  } else {
    const auto milliseconds = static_cast<std::uint32_t>(timeoutMs);
    if constexpr (kWaitOnRealtimeClock) {
      const timespec deadline = RealtimeDeadline(milliseconds);
      result = ::pthread_mutex_timedlock(&mutex_, &deadline);
    } else {
      const timespec deadline = MonotonicDeadline(milliseconds);
      result = ::pthread_mutex_clocklock(&mutex_, CLOCK_MONOTONIC, &deadline);
    }
  }
  // The caller already owns the mutex at this point. Unlocking it without marking it consistent
  // would make it permanently unusable.
  if (result == EOWNERDEAD) {
    // The owner died holding it: whatever it guarded is the new owner's
    // to repair, as with an abandoned kernel mutex.
    result = ::pthread_mutex_consistent(&mutex_);
  }
  return result == 0;
}

// A recursive mutex reports an error to a thread that is not its owner; an owner that locked twice
// must unlock twice.
bool Mutex::Unlock() noexcept { return valid_ && ::pthread_mutex_unlock(&mutex_) == 0; }

}  // namespace vellisant::platform
