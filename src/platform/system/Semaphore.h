#pragma once
// The counting semaphore, in place of a kernel semaphore object: Post adds
// one count, Wait takes one, waiting with a time-out on the monotonic clock.
// The count is limited to 2147483647 (SEM_VALUE_MAX).

#include <cstdint>

#include <semaphore.h>

#include "platform/system/Timeout.h"

namespace vellisant::platform {

class Semaphore {
 public:
  explicit Semaphore(unsigned initialCount = 0) noexcept;
  ~Semaphore();
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  bool IsValid() const noexcept { return valid_; }

  // Waits up to `timeoutMs` (0: one try, negative: without limit) for a
  // count and takes it. False on time-out or failure.
  bool Wait(std::int32_t timeoutMs = kWaitForever) noexcept;
  // Adds one count; false when the count is at its limit. Any thread.
  bool Post() noexcept;

 private:
  sem_t semaphore_{};
  bool valid_ = false;
};

}  // namespace vellisant::platform
