#include "host/vst3/MVST3EventQueue.h"

namespace vst3 = vellisant::platform::vst3;

MVST3EventQueue::MVST3EventQueue(uint32_t capacity) {
  uint32_t size = 1;
  while (size < capacity && size < (1u << 30)) size <<= 1;
  cells_ = std::make_unique<Cell[]>(size);
  for (uint32_t i = 0; i < size; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
  mask_ = size - 1;
}

bool MVST3EventQueue::Push(const vst3::Event& event) noexcept {
  uint64_t position = tail_.load(std::memory_order_relaxed);
  for (;;) {
    Cell& cell = cells_[position & mask_];
    const uint64_t sequence = cell.sequence.load(std::memory_order_acquire);
    if (sequence == position) {
      if (tail_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
        cell.event = event;
        cell.sequence.store(position + 1, std::memory_order_release);
        return true;
      }
    } else if (sequence < position) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return false;
    } else {
      position = tail_.load(std::memory_order_relaxed);
    }
  }
}

uint32_t MVST3EventQueue::PopAll(vst3::Event* out, uint32_t room) noexcept {
  uint32_t count = 0;
  while (count < room) {
    Cell& cell = cells_[head_ & mask_];
    // A producer that claimed the cell but has not written it yet ends the
    // run; its event goes with the next call.
    if (cell.sequence.load(std::memory_order_acquire) != head_ + 1) break;
    out[count++] = cell.event;
    cell.sequence.store(head_ + mask_ + 1, std::memory_order_release);
    ++head_;
  }
  return count;
}
