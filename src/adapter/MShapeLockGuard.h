#pragma once
// Holds the shape lock for a scope; a null lock holds nothing. A free lock
// is taken by one try, which cannot deadlock whatever the caller holds (a
// modulator or multiparameter writing a shape parameter holds its driver
// lock); only a wait is held to the lock order. Waits without limit; throws
// "Could not acquire mutex." when the lock is refused.
//
// Threads: any thread that writes a shape object.

#include "foundation/threads/MLock.h"

class MShapeLockGuard {
 public:
  explicit MShapeLockGuard(MSynchronizer* lock);
  ~MShapeLockGuard();
  MShapeLockGuard(const MShapeLockGuard&) = delete;
  MShapeLockGuard& operator=(const MShapeLockGuard&) = delete;

 private:
  MSynchronizer* lock_ = nullptr;
};
