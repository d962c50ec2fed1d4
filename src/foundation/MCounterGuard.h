#pragma once
// Re-entrancy guard: the owner increments its counter and arms the guard
// with the counter's address; the guard's end decrements it. A count above 0
// tells code that the guarded section is already running.

#include <cstdint>

class MCounterGuard {
 public:
  MCounterGuard() noexcept = default;
  explicit MCounterGuard(int32_t* counter) noexcept : counter_(counter) {}
  MCounterGuard(const MCounterGuard&) = delete;
  MCounterGuard& operator=(const MCounterGuard&) = delete;
  ~MCounterGuard() { DecrementCounter(); }

  // Takes over `counter` (already incremented by the owner); a counter armed
  // before is decremented first.
  void Arm(int32_t* counter) noexcept {
    DecrementCounter();
    counter_ = counter;
  }

  // Decrements the armed counter once; the guard is disarmed afterwards.
  void DecrementCounter() noexcept {
    if (counter_ != nullptr) {
      --*counter_;
      counter_ = nullptr;
    }
  }

 private:
  int32_t* counter_ = nullptr;
};
