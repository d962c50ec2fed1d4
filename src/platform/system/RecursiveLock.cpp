/*
 * Forwards to a recursive pthread mutex; only TryLock reports a result, since a nonzero code there
 * means not acquired.
 */
#include "platform/system/RecursiveLock.h"

namespace vellisant::platform {

RecursiveLock::~RecursiveLock() { ::pthread_mutex_destroy(&mutex_); }

void RecursiveLock::Lock() noexcept { ::pthread_mutex_lock(&mutex_); }

bool RecursiveLock::TryLock() noexcept { return ::pthread_mutex_trylock(&mutex_) == 0; }

void RecursiveLock::Unlock() noexcept { ::pthread_mutex_unlock(&mutex_); }

}  // namespace vellisant::platform
