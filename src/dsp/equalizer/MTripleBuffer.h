#pragma once
// Hands complete copies of a record from one writer thread to one reader
// thread without a lock: the writer fills its own slot and publishes it, the
// reader picks up the latest published slot when it starts a block. Neither
// side ever waits for the other, and neither ever touches the slot the other
// is using.
//
// Threads: exactly one writer at a time (callers serialise writers with a
// lock of their own) and exactly one reader.

#include <atomic>
#include <cstdint>

template <class T>
class MTripleBuffer {
 public:
  MTripleBuffer() = default;
  MTripleBuffer(const MTripleBuffer&) = delete;
  MTripleBuffer& operator=(const MTripleBuffer&) = delete;

  // Writer: the slot to fill. It holds whatever was written into it before
  // (an older published record or the initial one), not the latest record.
  T& WriteSlot() noexcept { return slots_[back_]; }

  // Writer: makes the filled slot the latest one and takes an unused slot
  // for the next write.
  void Publish() noexcept { back_ = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) & kIndexMask; }

  // Reader: the latest published record (the initial one before the first
  // publish). The reference stays valid and unchanged until the next call.
  const T& ReadLatest() noexcept {
    if ((middle_.load(std::memory_order_acquire) & kFresh) != 0) {
      front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndexMask;
    }
    return slots_[front_];
  }

 private:
  static constexpr uint32_t kIndexMask = 3;
  static constexpr uint32_t kFresh = 4;

  T slots_[3]{};
  uint32_t back_ = 0;                // writer's slot
  std::atomic<uint32_t> middle_{1};  // last published slot, with kFresh until read
  uint32_t front_ = 2;               // reader's slot
};
