/*
 * Holds a shape's lock for a scope and reports it to MLockOrder; lock_ is set only after success,
 * so the destructor releases nothing for a null or refused lock.
 */
#include "adapter/MShapeLockGuard.h"

#include "foundation/MException.h"
#include "plugin/MLockOrder.h"

MShapeLockGuard::MShapeLockGuard(MSynchronizer* lock) {
  if (lock == nullptr) return;
  if (lock->Lock(MSynchronizer::kNoWait) == 0) {
    MLockOrder::NoteAcquire(lock, MLockLevel::Shape, false);
  } else {
    MLockOrder::NoteAcquire(lock, MLockLevel::Shape, true);
    if (lock->Lock(MSynchronizer::kWaitForever) != 0) {
      // A throwing constructor gets no destructor call, so the note made before the wait is taken
      // back by hand.
      MLockOrder::NoteRelease(lock);
      throw MException("Could not acquire mutex.");
    }
  }
  lock_ = lock;
}

MShapeLockGuard::MShapeLockGuard(MSynchronizer* lock, TryOnly) noexcept {
  if (lock == nullptr) return;
  held_ = lock->Lock(MSynchronizer::kNoWait) == 0;
  if (!held_) return;
  MLockOrder::NoteAcquire(lock, MLockLevel::Shape, false);
  lock_ = lock;
}

MShapeLockGuard::~MShapeLockGuard() {
  if (lock_ == nullptr) return;
  lock_->Unlock();
  MLockOrder::NoteRelease(lock_);
}
