#pragma once
// The waitable mutex, in place of a kernel mutex object: recursive for its
// owner thread, waited for with a time-out on the monotonic clock, and
// taken over by the next waiter when its owner thread ends while holding it
// (a robust mutex; the kernel releases it for the dead owner).

#include <cstdint>

#include <pthread.h>

#include "platform/system/Timeout.h"

namespace vellisant::platform {

class Mutex {
 public:
  Mutex() noexcept;
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // False only when the system could not set the mutex up; every Lock then
  // fails.
  bool IsValid() const noexcept { return valid_; }

  // Waits up to `timeoutMs` (0: one try, negative: without limit). True when
  // the caller now holds the mutex, including when its previous owner
  // thread ended while holding it; false on time-out or failure.
  bool Lock(std::int32_t timeoutMs = kWaitForever) noexcept;
  // False when the caller does not hold the mutex.
  bool Unlock() noexcept;

 private:
  pthread_mutex_t mutex_{};
  bool valid_ = false;
};

}  // namespace vellisant::platform
