#pragma once
// Holds the shape lock for a scope; a null lock holds nothing. A free lock
// is taken by one try, which cannot deadlock whatever the caller holds (a
// modulator or multiparameter writing a shape parameter holds its driver
// lock); only a wait is held to the lock order. Waits without limit; throws
// "Could not acquire mutex." when the lock is refused. Made with kTryOnly it
// tries once and never waits nor throws; IsHeld tells whether it got it.
//
// Threads: any thread that writes a shape object.

#include "foundation/threads/MLock.h"

class MShapeLockGuard {
 public:
  enum TryOnly { kTryOnly };

  explicit MShapeLockGuard(MSynchronizer* lock);
  MShapeLockGuard(MSynchronizer* lock, TryOnly) noexcept;
  ~MShapeLockGuard();
  MShapeLockGuard(const MShapeLockGuard&) = delete;
  MShapeLockGuard& operator=(const MShapeLockGuard&) = delete;

  // False only after a try that found the lock busy.
  bool IsHeld() const noexcept { return held_; }

 private:
  MSynchronizer* lock_ = nullptr;
  bool held_ = true;
};
