#pragma once
// The process-local recursive lock, in place of a kernel critical section:
// the owning thread may take it again, and every lock is matched by one
// unlock. It has no time-out; the only non-blocking form is try_lock.
//
// The constructor is constexpr, so a static recursive_lock is ready before
// any static initialiser runs and can guard statics of any order.
//
// A free or own lock is taken with one atomic step and no call into the
// system: the audio thread tries its locks on every block. Only a thread
// that must wait goes to the kernel (a futex on state_).

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace vellisant::platform {

class recursive_lock {
 public:
  constexpr recursive_lock() noexcept = default;
  ~recursive_lock();
  recursive_lock(const recursive_lock&) = delete;
  recursive_lock& operator=(const recursive_lock&) = delete;

  // Waits without limit. Any thread.
  void lock() noexcept;
  // One try without waiting: true when the caller now holds the lock (also
  // when it held it already), false when another thread holds it.
  bool try_lock() noexcept {
    const std::uintptr_t self = Self();
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return true;
    }
    std::uint32_t seen = 0;
    if (!state_.compare_exchange_strong(seen, 1, std::memory_order_acquire, std::memory_order_relaxed)) return false;
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
    return true;
  }
  // While the caller holds it: whether another thread may be waiting for
  // it (a holder that takes it in short turns lets that thread in).
  bool contended() const noexcept { return state_.load(std::memory_order_relaxed) == 2; }
  // Whether the calling thread holds it.
  bool held_by_caller() const noexcept { return owner_.load(std::memory_order_relaxed) == Self(); }
  // From a thread that does not hold the lock: nothing.
  void unlock() noexcept {
    if (owner_.load(std::memory_order_relaxed) != Self()) return;
    if (--depth_ != 0) return;
    owner_.store(0, std::memory_order_relaxed);
    if (state_.exchange(0, std::memory_order_release) == 2) WakeOne();
  }

 private:
  static std::uintptr_t Self() noexcept { return static_cast<std::uintptr_t>(::pthread_self()); }
  void WakeOne() noexcept;

  // 0 free, 1 held, 2 held and another thread may be waiting.
  std::atomic<std::uint32_t> state_{0};
  // The holder's thread, 0 while free. Only the holder writes it, so a
  // thread finds its own id here exactly while it holds the lock.
  std::atomic<std::uintptr_t> owner_{0};
  std::uint32_t depth_ = 0;  // the holder's locks not yet unlocked
};

}  // namespace vellisant::platform
