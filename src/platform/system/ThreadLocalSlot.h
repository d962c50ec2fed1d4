#pragma once
// A thread-local storage slot, in place of a kernel TLS index: one pointer
// per thread, null in every thread that has not set it.

#include <pthread.h>

namespace vellisant::platform {

class ThreadLocalSlot {
 public:
  // Allocates the slot; IsValid() tells whether the system had one to give.
  ThreadLocalSlot() noexcept;
  ~ThreadLocalSlot();
  ThreadLocalSlot(const ThreadLocalSlot&) = delete;
  ThreadLocalSlot& operator=(const ThreadLocalSlot&) = delete;

  bool IsValid() const noexcept { return valid_; }

  // The calling thread's value; null when never set or the slot is invalid.
  void* Get() const noexcept;
  bool Set(void* value) noexcept;

 private:
  pthread_key_t key_{};
  bool valid_ = false;
};

}  // namespace vellisant::platform
