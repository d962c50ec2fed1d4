/*
 * Freed blocks form a stack linked through their own first bytes, so Take hands out the block
 * given last. Take and Give try the busy flag once and fall through to the heap when it is held;
 * only Drain waits for it. After Drain the stack stays empty.
 */
#include "streams/xml/MXMLBlocks.h"

#include <new>

namespace {

// Under the address sanitizer every block goes back to the heap, so that a
// use after free is still seen.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif
#else
constexpr bool kKeepBlocks = true;
#endif

}  // namespace

void* MXMLBlocks::Take(size_t size) {
  if (size == size_ && !busy_.test_and_set(std::memory_order_acquire)) {
    Block* block = top_;
    if (block != nullptr) {
      top_ = block->next;
      --count_;
    }
    busy_.clear(std::memory_order_release);
    if (block != nullptr) return block;
  }
  return ::operator new(size);
}

void MXMLBlocks::Give(void* block, size_t size) noexcept {
  if (block == nullptr) return;
  if (size == size_ && !busy_.test_and_set(std::memory_order_acquire)) {
    // Read while the busy flag is held, so a block given after Drain has emptied the list cannot
    // be put on it.
    const bool kept = kKeepBlocks && !drained_ && count_ < kMostKept;
    if (kept) {
      Block* given = static_cast<Block*>(block);
      given->next = top_;
      top_ = given;
      ++count_;
    }
    busy_.clear(std::memory_order_release);
    if (kept) return;
  }
  ::operator delete(block);
}

void MXMLBlocks::Drain() noexcept {
  // Giving up here, as Take and Give do, would leave the kept blocks unfreed.
  while (busy_.test_and_set(std::memory_order_acquire)) {
  }
  drained_ = true;
  while (top_ != nullptr) {
    Block* block = top_;
    top_ = block->next;
    ::operator delete(block);
  }
  count_ = 0;
  busy_.clear(std::memory_order_release);
}
