#pragma once
// The counting semaphore, in place of a kernel semaphore object: post adds
// one count, wait takes one, waiting with a time-out on the monotonic clock.
// The count is limited to 2147483647 (SEM_VALUE_MAX).

#include "platform/system/timeout.h"

#include <cstdint>
#include <semaphore.h>

namespace vellisant::platform {

class semaphore {
 public:
  explicit semaphore(unsigned initial_count = 0) noexcept;
  ~semaphore();
  semaphore(const semaphore&) = delete;
  semaphore& operator=(const semaphore&) = delete;

  bool is_valid() const noexcept { return valid_; }

  // Waits up to `timeout_ms` (0: one try, negative: without limit) for a
  // count and takes it. False on time-out or failure.
  bool wait(std::int32_t timeout_ms = wait_forever) noexcept;
  // Adds one count; false when the count is at its limit. Any thread.
  bool post() noexcept;

 private:
  sem_t semaphore_{};
  bool valid_ = false;
};

}  // namespace vellisant::platform
