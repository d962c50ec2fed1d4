/*
 * Wraps a pthread key created without a destructor, so stored pointers are not freed when a thread
 * ends or the slot is destroyed.
 */
#include "platform/system/ThreadLocalSlot.h"

namespace vellisant::platform {

ThreadLocalSlot::ThreadLocalSlot() noexcept : valid_(::pthread_key_create(&key_, nullptr) == 0) {}

ThreadLocalSlot::~ThreadLocalSlot() {
  if (valid_) ::pthread_key_delete(key_);
}

void* ThreadLocalSlot::Get() const noexcept { return valid_ ? ::pthread_getspecific(key_) : nullptr; }

bool ThreadLocalSlot::Set(void* value) noexcept {
  return valid_ && ::pthread_setspecific(key_, value) == 0;
}

}  // namespace vellisant::platform
