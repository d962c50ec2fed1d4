/*
 * Wraps one pthread key whose creation result gates every later call; no destructor is registered,
 * so a thread's value is not freed when the thread ends.
 */
#include "platform/system/thread_local_slot.h"

namespace vellisant::platform {

thread_local_slot::thread_local_slot() noexcept : valid_(::pthread_key_create(&key_, nullptr) == 0) {}

thread_local_slot::~thread_local_slot() {
  if (valid_) ::pthread_key_delete(key_);
}

void* thread_local_slot::get() const noexcept { return valid_ ? ::pthread_getspecific(key_) : nullptr; }

bool thread_local_slot::set(void* value) noexcept { return valid_ && ::pthread_setspecific(key_, value) == 0; }

}  // namespace vellisant::platform
