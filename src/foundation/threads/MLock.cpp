/*
 * Wraps the platform's timed mutex and semaphore behind a Lock that returns 0 when acquired, and
 * builds the scope guards on that result. Before Create succeeds, locking a mutex returns 0 and
 * excludes nobody, while locking a semaphore returns 1. MLockGuard and LockOrThrow turn a nonzero
 * result into an MException; MGlobalLockGuard ignores it.
 */
#include "foundation/threads/MLock.h"

#include "foundation/MException.h"
#include "platform/system/system_thread.h"

#include <new>

MMutex::~MMutex() { mutex_.reset(); }

bool MMutex::Create() noexcept {
  if (mutex_) return true;
  auto mutex = std::unique_ptr<vellisant::platform::timed_mutex>(new (std::nothrow) vellisant::platform::timed_mutex);
  // The member is set only after this check, so a failed Create leaves it null and may be tried
  // again.
  if (!mutex || !mutex->is_valid()) return false;
  mutex_ = std::move(mutex);
  return true;
}

int32_t MMutex::Lock(int32_t timeoutMs) {
  if (!mutex_) return 0;
  return mutex_->lock(timeoutMs) ? 0 : 1;
}

void MMutex::Unlock() {
  if (mutex_) mutex_->unlock();
}

MSemaphore::~MSemaphore() { semaphore_.reset(); }

bool MSemaphore::Create(int32_t initialCount) noexcept {
  if (semaphore_) return true;
  if (initialCount < 0) return false;
  auto semaphore = std::unique_ptr<vellisant::platform::semaphore>(
      new (std::nothrow) vellisant::platform::semaphore(static_cast<unsigned>(initialCount)));
  if (!semaphore || !semaphore->is_valid()) return false;
  semaphore_ = std::move(semaphore);
  return true;
}

int32_t MSemaphore::Lock(int32_t timeoutMs) {
  if (!semaphore_) return 1;
  return semaphore_->wait(timeoutMs) ? 0 : 1;
}

void MSemaphore::Unlock() {
  if (semaphore_) semaphore_->post();
}

namespace {
[[noreturn]] void ThrowNotAcquired() { throw MException(MString("Could not acquire mutex.")); }
}  // namespace

MLockGuard::MLockGuard(MSynchronizer& lock, int32_t timeoutMs) {
  if (lock.Lock(timeoutMs) != 0) ThrowNotAcquired();
  lock_ = &lock;
}

MLockGuard::MLockGuard(MSynchronizer* lock, int32_t timeoutMs) {
  // A null lock makes a guard that holds nothing, hence the destructor's test.
  if (lock == nullptr) return;
  if (lock->Lock(timeoutMs) != 0) ThrowNotAcquired();
  lock_ = lock;
}

MLockGuard::~MLockGuard() {
  if (lock_ != nullptr) lock_->Unlock();
}

void LockOrThrow(MSynchronizer& lock) {
  if (lock.Lock(MSynchronizer::kWaitForever) != 0) ThrowNotAcquired();
}

// Keeps the address it locked: SetGlobalLock may install another lock during the scope, and the
// destructor must unlock this one.
MGlobalLockGuard::MGlobalLockGuard() noexcept : lock_(&GetGlobalLock()) {
  // Waited for without limit; a host lock that still refuses is not ours to
  // report.
  lock_->Lock(MSynchronizer::kWaitForever);
}

MGlobalLockGuard::~MGlobalLockGuard() { lock_->Unlock(); }

void SleepMilliseconds(uint32_t milliseconds) noexcept { vellisant::platform::sleep_ms(milliseconds); }
