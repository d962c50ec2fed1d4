/*
 * Keeps count of the window-system operations in progress and of the thread that entered last,
 * both under one lock. A counting scope raises the number and lowers it when it ends; a checking
 * scope only looks.
 */
#include "windowing/MWindowSystem.h"

#include "foundation/MException.h"

MWindowSystem::~MWindowSystem() = default;

MWindowSystem::MessageLoopCounter::MessageLoopCounter(MWindowSystem& system, bool check)
    : system_(system), check_(check) {
  LockOrThrow(system_.counterLock_);
  if (check_) {
    const bool taken = system_.counter_ >= 1 && system_.counterThread_ != std::this_thread::get_id();
    system_.counterLock_.Unlock();
    // Thrown after the unlock, since no guard object would release the lock. With a count of 1
    // from thread A, A passes and B gets the exception.
    if (taken) throw MException(MString("MessageLoopCounter not available."));
    return;
  }
  ++system_.counter_;
  system_.counterThread_ = std::this_thread::get_id();
  system_.counterLock_.Unlock();
}

MWindowSystem::MessageLoopCounter::~MessageLoopCounter() {
  if (check_) return;
  // A critical section waits without limit and never refuses.
  system_.counterLock_.Lock(MSynchronizer::kWaitForever);
  --system_.counter_;
  system_.counterLock_.Unlock();
}

int32_t MWindowSystem::GetMessageLoopCounter() const {
  MLock& lock = const_cast<MLock&>(counterLock_);
  lock.Lock(MSynchronizer::kWaitForever);
  const int32_t counter = counter_;
  lock.Unlock();
  return counter;
}
