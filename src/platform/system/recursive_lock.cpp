#include "platform/system/recursive_lock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vellisant::platform {

namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the futex word is the atomic's own storage");

void Futex(std::atomic<std::uint32_t>& word, int operation, std::uint32_t value) noexcept {
  ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), operation, value, nullptr, nullptr, 0);
}

}  // namespace

recursive_lock::~recursive_lock() = default;

void recursive_lock::lock() noexcept {
  const std::uintptr_t self = Self();
  if (owner_.load(std::memory_order_relaxed) == self) {
    ++depth_;
    return;
  }
  std::uint32_t seen = 0;
  if (!state_.compare_exchange_strong(seen, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
    // Marked as waited for, so that the holder's unlock wakes a waiter;
    // whoever takes it from here leaves the mark, which costs at most one
    // wake-up too many.
    if (seen != 2) seen = state_.exchange(2, std::memory_order_acquire);
    while (seen != 0) {
      Futex(state_, FUTEX_WAIT_PRIVATE, 2);
      seen = state_.exchange(2, std::memory_order_acquire);
    }
  }
  owner_.store(self, std::memory_order_relaxed);
  depth_ = 1;
}

void recursive_lock::WakeOne() noexcept { Futex(state_, FUTEX_WAKE_PRIVATE, 1); }

}  // namespace vellisant::platform
