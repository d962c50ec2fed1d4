#pragma once
// One try at a lock for a scope, never waiting and never throwing: how the
// audio thread takes a lock that another thread may hold. The caller asks
// Held() and does without what the lock guards when it is busy. A null
// lock (a plug-in that runs without locking) counts as held.
//
// MLock is re-entrant: a thread that already holds the lock (the audio
// thread inside the processing core's single try, when the lock is the
// core's processing lock) always gets it.

#include "foundation/threads/MLock.h"

class MTryLockGuard {
 public:
  explicit MTryLockGuard(MSynchronizer* lock) noexcept : lock_(lock) {
    if (lock_ != nullptr && lock_->Lock(MSynchronizer::kNoWait) != 0) {
      lock_ = nullptr;
      held_ = false;
    }
  }
  // No try at all when the calling thread is known to hold the lock already.
  MTryLockGuard(MSynchronizer* lock, bool alreadyHeld) noexcept : MTryLockGuard(alreadyHeld ? nullptr : lock) {}
  ~MTryLockGuard() {
    if (lock_ != nullptr) lock_->Unlock();
  }
  MTryLockGuard(const MTryLockGuard&) = delete;
  MTryLockGuard& operator=(const MTryLockGuard&) = delete;

  bool Held() const noexcept { return held_; }

 private:
  MSynchronizer* lock_;
  bool held_ = true;
};
