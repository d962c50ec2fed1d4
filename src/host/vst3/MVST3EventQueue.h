#pragma once
// The outgoing note queue of a VST 3 adapter: a bounded ring that any
// thread may append to without a lock or an allocation, emptied by the
// audio thread into the host's output event list. All its memory is taken
// at construction.
//
// Threads: Push from any number of threads; PopAll from one thread at a
// time (the audio thread). A full queue drops the event and counts it.

#include "platform/vst3/vst3_abi.h"

#include <atomic>
#include <cstdint>
#include <memory>

class MVST3EventQueue {
 public:
  // Rounded up to a power of two.
  explicit MVST3EventQueue(uint32_t capacity);
  MVST3EventQueue(const MVST3EventQueue&) = delete;
  MVST3EventQueue& operator=(const MVST3EventQueue&) = delete;

  // Any thread; never blocks, never allocates. False when the queue is full.
  bool Push(const vellisant::platform::vst3::Event& event) noexcept;
  // Consumer thread: moves up to `room` events, oldest first, into `out`;
  // answers how many.
  uint32_t PopAll(vellisant::platform::vst3::Event* out, uint32_t room) noexcept;

  uint64_t GetDroppedCount() const noexcept { return dropped_.load(std::memory_order_relaxed); }

 private:
  // A cell is free for the producer that claims position p when its
  // sequence is p, and holds that producer's event once it is p + 1.
  struct Cell {
    std::atomic<uint64_t> sequence{0};
    vellisant::platform::vst3::Event event{};
  };

  std::unique_ptr<Cell[]> cells_;
  uint32_t mask_ = 0;
  alignas(64) std::atomic<uint64_t> tail_{0};
  alignas(64) uint64_t head_ = 0;
  std::atomic<uint64_t> dropped_{0};
};
