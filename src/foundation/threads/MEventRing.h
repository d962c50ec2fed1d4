#pragma once
// A bounded ring that any thread may append to without a lock or an
// allocation: the outgoing event queues of the host adapters (emptied by the
// audio thread after each block) and the plug-in's editor update requests
// (emptied by the GUI thread). All its memory is taken at construction.
//
// Threads: Push from any number of threads; PopAll from one thread at a
// time. A full queue drops the event and counts it.

#include <atomic>
#include <cstdint>
#include <memory>

template <typename Event>
class MEventRing {
 public:
  // Rounded up to a power of two.
  explicit MEventRing(uint32_t capacity) {
    uint32_t size = 1;
    while (size < capacity && size < (1u << 30)) size <<= 1;
    cells_ = std::make_unique<Cell[]>(size);
    for (uint32_t i = 0; i < size; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
    mask_ = size - 1;
  }
  MEventRing(const MEventRing&) = delete;
  MEventRing& operator=(const MEventRing&) = delete;

  // Any thread; never blocks, never allocates. False when the queue is full.
  bool Push(const Event& event) noexcept {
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

  // Consumer thread: moves up to `room` events, oldest first, into `out`;
  // answers how many.
  uint32_t PopAll(Event* out, uint32_t room) noexcept {
    uint32_t count = 0;
    while (count < room) {
      Cell& cell = cells_[head_ & mask_];
      // A producer that claimed the cell but has not written it yet ends
      // the run; its event goes with the next call.
      if (cell.sequence.load(std::memory_order_acquire) != head_ + 1) break;
      out[count++] = cell.event;
      cell.sequence.store(head_ + mask_ + 1, std::memory_order_release);
      ++head_;
    }
    return count;
  }

  uint32_t GetCapacity() const noexcept { return mask_ + 1; }
  uint64_t GetDroppedCount() const noexcept { return dropped_.load(std::memory_order_relaxed); }

 private:
  // A cell is free for the producer that claims position p when its
  // sequence is p, and holds that producer's event once it is p + 1.
  struct Cell {
    std::atomic<uint64_t> sequence{0};
    Event event{};
  };

  std::unique_ptr<Cell[]> cells_;
  uint32_t mask_ = 0;
  alignas(64) std::atomic<uint64_t> tail_{0};  // next position a producer claims
  alignas(64) uint64_t head_ = 0;              // next position the consumer reads
  std::atomic<uint64_t> dropped_{0};
};
