/*
 * Runs the acquire and release steps of a lock whose rules sit in virtual hooks. Acquire announces
 * the wait, then tries CanAcquire under the inner lock and yields outside it until it succeeds or
 * time runs out. ReleaseAndYield hands the mode to Release and yields when that reports the object
 * free. MSynchronizationGuard pairs the two calls over a scope.
 */
#include "foundation/threads/MSynchronizationObject.h"

#include "foundation/MException.h"
#include "platform/system/clock.h"
#include "platform/system/system_thread.h"

void MSynchronizationObject::BeginWait(uint32_t) {}
void MSynchronizationObject::RecordAcquired(uint32_t) {}
void MSynchronizationObject::EndWait(bool, uint32_t) {}
bool MSynchronizationObject::Release(uint32_t) { return false; }

int32_t MSynchronizationObject::Acquire(uint32_t flags, int32_t timeoutMs) {
  namespace platform = vellisant::platform;
  const uint32_t mode = flags & kModeMask;
  {
    MLockGuard guard(lock_);
    BeginWait(mode);
  }
  if (timeoutMs == MSynchronizer::kWaitForever) {
    // Locked by hand because the loop must drop the inner lock around the yield. The successful
    // test and its recording share one hold, so no other thread can acquire in between.
    lock_.Lock();
    while (!CanAcquire(mode)) {
      lock_.Unlock();
      platform::yield_thread();
      lock_.Lock();
    }
    RecordAcquired(mode);
    EndWait(true, mode);
    lock_.Unlock();
    return 0;
  }

  const uint32_t start = platform::tick_count_ms();
  for (;;) {
    {
      MLockGuard guard(lock_);
      if (CanAcquire(mode)) {
        EndWait(true, mode);
        RecordAcquired(mode);
        return 0;
      }
    }
    platform::yield_thread();
    // The tick count wraps; the difference modulo 2^32 is still the time
    // that passed.
    const uint32_t elapsed = platform::ticks_between(start, platform::tick_count_ms());
    // Compared as signed 64-bit values: with a time-out of -5, an elapsed 0 already ends the loop,
    // so the first try is the last.
    if (static_cast<int64_t>(elapsed) >= static_cast<int64_t>(timeoutMs)) break;
  }
  MLockGuard guard(lock_);
  EndWait(false, mode);
  return 1;
}

void MSynchronizationObject::ReleaseAndYield(uint32_t flags) {
  bool free;
  {
    MLockGuard guard(lock_);
    free = Release(flags & kModeMask);
  }
  if (free && (flags & kNoYieldOnRelease) == 0) vellisant::platform::yield_thread();
}

MSynchronizationGuard::MSynchronizationGuard(MSynchronizationObject* object, uint32_t flags, int32_t timeoutMs) {
  if (object == nullptr) return;
  if (object->Acquire(flags, timeoutMs) != 0)
    throw MException(MString("Could not acquire emulated synchronization object."));
  object_ = object;
  flags_ = flags;
}

MSynchronizationGuard::~MSynchronizationGuard() {
  if (object_ != nullptr) object_->ReleaseAndYield(flags_);
}
