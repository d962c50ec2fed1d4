/*
 * Wraps an unnamed POSIX semaphore, choosing a single try, an endless wait or a deadline wait by
 * the sign of the time-out.
 */
#include "platform/system/Semaphore.h"

#include <cerrno>

namespace vellisant::platform {

// The 0 keeps the semaphore private to this process. A count above the system limit makes sem_init
// fail and leaves valid_ false.
Semaphore::Semaphore(unsigned initialCount) noexcept
    : valid_(::sem_init(&semaphore_, 0, initialCount) == 0) {}

Semaphore::~Semaphore() {
  if (valid_) ::sem_destroy(&semaphore_);
}

bool Semaphore::Wait(std::int32_t timeoutMs) noexcept {
  if (!valid_) return false;
  if (timeoutMs == 0) return ::sem_trywait(&semaphore_) == 0;
  if (timeoutMs < 0) {
    while (::sem_wait(&semaphore_) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }
  // A signal may interrupt the wait; the absolute deadline keeps the total
  // wait to the time-out.
  const auto milliseconds = static_cast<std::uint32_t>(timeoutMs);
  // Computed once, outside the loop: a 100 ms wait interrupted after 60 ms resumes for the
  // remaining 40.
  const timespec deadline = kWaitOnRealtimeClock ? RealtimeDeadline(milliseconds) : MonotonicDeadline(milliseconds);
  for (;;) {
    const int result = kWaitOnRealtimeClock ? ::sem_timedwait(&semaphore_, &deadline)
                                            : ::sem_clockwait(&semaphore_, CLOCK_MONOTONIC, &deadline);
    if (result == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool Semaphore::Post() noexcept { return valid_ && ::sem_post(&semaphore_) == 0; }

}  // namespace vellisant::platform
