/*
 * Wraps one POSIX semaphore shared only between the threads of this process. The result of
 * sem_init is kept in valid_, and waiting, posting and destruction consult it first, so after a
 * failed set-up a wait or post just returns false.
 */
#include "platform/system/semaphore.h"

#include <cerrno>

namespace vellisant::platform {

semaphore::semaphore(unsigned initial_count) noexcept : valid_(::sem_init(&semaphore_, 0, initial_count) == 0) {}

semaphore::~semaphore() {
  if (valid_) ::sem_destroy(&semaphore_);
}

bool semaphore::wait(std::int32_t timeout_ms) noexcept {
  if (!valid_) return false;
  if (timeout_ms == 0) return ::sem_trywait(&semaphore_) == 0;
  if (timeout_ms < 0) {
    while (::sem_wait(&semaphore_) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }
  // A signal may interrupt the wait; the absolute deadline keeps the total
  // wait to the time-out.
  const auto milliseconds = static_cast<std::uint32_t>(timeout_ms);
  // The deadline and the call that takes it must use the same clock: sem_timedwait measures
  // against CLOCK_REALTIME, sem_clockwait here against CLOCK_MONOTONIC.
  const timespec deadline = wait_on_realtime_clock ? realtime_deadline(milliseconds) : monotonic_deadline(milliseconds);
  for (;;) {
    const int result = wait_on_realtime_clock ? ::sem_timedwait(&semaphore_, &deadline)
                                              : ::sem_clockwait(&semaphore_, CLOCK_MONOTONIC, &deadline);
    if (result == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool semaphore::post() noexcept { return valid_ && ::sem_post(&semaphore_) == 0; }

}  // namespace vellisant::platform
