#include "platform/system/recursive_lock.h"

namespace vellisant::platform {

recursive_lock::~recursive_lock() { ::pthread_mutex_destroy(&mutex_); }

void recursive_lock::lock() noexcept { ::pthread_mutex_lock(&mutex_); }

bool recursive_lock::try_lock() noexcept { return ::pthread_mutex_trylock(&mutex_) == 0; }

void recursive_lock::unlock() noexcept { ::pthread_mutex_unlock(&mutex_); }

}  // namespace vellisant::platform
