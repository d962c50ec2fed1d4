#pragma once
// One try at a lock for a scope, never waiting and never throwing: how the
// audio thread takes a lock that another thread may hold. The caller asks
// Held() and does without what the lock guards when it is busy; it must not
// wait for the holder, nor unwind to learn that the lock is busy. A null
// lock (a plug-in that runs without locking) counts as held.
//
// Given the lock's level, debug builds note the try in the lock order
// (MLockOrder: recorded, not checked, as a single try cannot deadlock);
// release builds make no calls for it.
//
// MLock is re-entrant: a thread that already holds the lock (the audio
// thread inside the processing core's single try, when the lock is the
// core's processing lock) always gets it.

#include "foundation/threads/MLock.h"
#include "plugin/MLockOrder.h"

class MTryLockGuard {
 public:
  explicit MTryLockGuard(MSynchronizer* lock) noexcept : MTryLockGuard(lock, MLockLevel::Plugin, false) {}
  MTryLockGuard(MSynchronizer* lock, MLockLevel level) noexcept : MTryLockGuard(lock, level, true) {}
  // No try at all when the calling thread is known to hold the lock already.
  MTryLockGuard(MSynchronizer* lock, bool alreadyHeld) noexcept : MTryLockGuard(alreadyHeld ? nullptr : lock) {}
  ~MTryLockGuard() {
    if (lock_ == nullptr) return;
    lock_->Unlock();
    if constexpr (MLockOrder::kChecked)
      if (noted_) MLockOrder::NoteRelease(lock_);
  }
  MTryLockGuard(const MTryLockGuard&) = delete;
  MTryLockGuard& operator=(const MTryLockGuard&) = delete;

  bool Held() const noexcept { return held_; }

 private:
  MTryLockGuard(MSynchronizer* lock, MLockLevel level, bool noted) noexcept : lock_(lock), noted_(noted) {
    if (lock_ == nullptr) return;
    if constexpr (MLockOrder::kChecked)
      if (noted_) MLockOrder::NoteAcquire(lock_, level, false);
    if (lock_->Lock(MSynchronizer::kNoWait) == 0) return;
    if constexpr (MLockOrder::kChecked)
      if (noted_) MLockOrder::NoteRelease(lock_);
    // Only a lock this try took is let go.
    lock_ = nullptr;
    held_ = false;
  }

  MSynchronizer* lock_;
  bool noted_;
  bool held_ = true;
};
