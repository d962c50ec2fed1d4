#pragma once
// The process-local recursive lock, in place of a kernel critical section:
// the owning thread may take it again, and every lock is matched by one
// unlock. It has no time-out; the only non-blocking form is try_lock.
//
// The constructor is constexpr, so a static recursive_lock is ready before
// any static initialiser runs and can guard statics of any order.

#include <pthread.h>

namespace vellisant::platform {

class recursive_lock {
 public:
  constexpr recursive_lock() noexcept = default;
  ~recursive_lock();
  recursive_lock(const recursive_lock&) = delete;
  recursive_lock& operator=(const recursive_lock&) = delete;

  // Waits without limit. Any thread.
  void lock() noexcept;
  // One try without waiting: true when the caller now holds the lock (also
  // when it held it already), false when another thread holds it.
  bool try_lock() noexcept;
  void unlock() noexcept;

 private:
  pthread_mutex_t mutex_ = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
};

}  // namespace vellisant::platform
