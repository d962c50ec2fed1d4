#pragma once
// A thread-local storage slot, in place of a kernel TLS index: one pointer
// per thread, null in every thread that has not set it.

#include <pthread.h>

namespace vellisant::platform {

class thread_local_slot {
 public:
  // Allocates the slot; is_valid() tells whether the system had one to give.
  thread_local_slot() noexcept;
  ~thread_local_slot();
  thread_local_slot(const thread_local_slot&) = delete;
  thread_local_slot& operator=(const thread_local_slot&) = delete;

  bool is_valid() const noexcept { return valid_; }

  // The calling thread's value; null when never set or the slot is invalid.
  void* get() const noexcept;
  bool set(void* value) noexcept;

 private:
  pthread_key_t key_{};
  bool valid_ = false;
};

}  // namespace vellisant::platform
