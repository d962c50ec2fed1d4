#pragma once
// The process-local recursive lock, in place of a kernel critical section:
// the owning thread may take it again, and every Lock is matched by one
// Unlock. It has no time-out; the only non-blocking form is TryLock.
//
// The constructor is constexpr, so a static RecursiveLock is ready before
// any static initialiser runs and can guard statics of any order.

#include <pthread.h>

namespace vellisant::platform {

class RecursiveLock {
 public:
  constexpr RecursiveLock() noexcept = default;
  ~RecursiveLock();
  RecursiveLock(const RecursiveLock&) = delete;
  RecursiveLock& operator=(const RecursiveLock&) = delete;

  // Waits without limit. Any thread.
  void Lock() noexcept;
  // One try without waiting: true when the caller now holds the lock (also
  // when it held it already), false when another thread holds it.
  bool TryLock() noexcept;
  void Unlock() noexcept;

 private:
  pthread_mutex_t mutex_ = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
};

}  // namespace vellisant::platform
