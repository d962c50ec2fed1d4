#pragma once
// The waitable mutex, in place of a kernel mutex object: recursive for its
// owner thread, waited for with a time-out on the monotonic clock, and
// taken over by the next waiter when its owner thread ends while holding it
// (a robust mutex; the kernel releases it for the dead owner).

#include "platform/system/timeout.h"

#include <cstdint>
#include <pthread.h>

namespace vellisant::platform {

class timed_mutex {
 public:
  timed_mutex() noexcept;
  ~timed_mutex();
  timed_mutex(const timed_mutex&) = delete;
  timed_mutex& operator=(const timed_mutex&) = delete;

  // False only when the system could not set the mutex up; every lock then
  // fails.
  bool is_valid() const noexcept { return valid_; }

  // Waits up to `timeout_ms` (0: one try, negative: without limit). True when
  // the caller now holds the mutex, including when its previous owner
  // thread ended while holding it; false on time-out or failure.
  bool lock(std::int32_t timeout_ms = wait_forever) noexcept;
  // False when the caller does not hold the mutex.
  bool unlock() noexcept;

 private:
  pthread_mutex_t mutex_{};
  bool valid_ = false;
};

}  // namespace vellisant::platform
