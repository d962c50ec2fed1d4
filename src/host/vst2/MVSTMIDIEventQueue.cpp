#include "host/vst2/MVSTMIDIEventQueue.h"

namespace Vst2 {

namespace vst2 = vellisant::platform::vst2;

namespace {

uint32_t RoundUpToPowerOfTwo(uint32_t n) {
  uint32_t size = 1;
  while (size < n && size < (1u << 30)) size <<= 1;
  return size;
}

}  // namespace

MVSTMIDIEventQueue::MVSTMIDIEventQueue(uint32_t capacity) {
  const uint32_t size = RoundUpToPowerOfTwo(capacity);
  cells_ = std::make_unique<Cell[]>(size);
  for (uint32_t i = 0; i < size; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
  mask_ = size - 1;
}

bool MVSTMIDIEventQueue::Push(const vst2::VstMidiEvent& event) noexcept {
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
      // The consumer has not freed this cell yet: full.
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return false;
    } else {
      position = tail_.load(std::memory_order_relaxed);
    }
  }
}

uint32_t MVSTMIDIEventQueue::PopAll(vst2::VstMidiEvent* out, uint32_t room) noexcept {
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

}  // namespace Vst2
