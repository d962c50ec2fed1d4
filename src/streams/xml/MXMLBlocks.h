#pragma once
// Blocks of one size that objects of a settings tree gave back, for the
// next objects of that size: trees are made and dropped hundreds of items
// and attributes at a time, more than the heap keeps at hand for one size.
// Any thread may take and give; one that finds the list busy (another
// thread in it) goes to the heap instead of waiting. The blocks are the
// heap's, so either way of freeing fits every block.

#include <atomic>
#include <cstddef>
#include <cstdint>

class MXMLBlocks {
 public:
  explicit constexpr MXMLBlocks(size_t size) : size_(size) {}

  // A block of `size` bytes; from the heap unless this pool's size.
  void* Take(size_t size);
  // Frees a block Take gave for `size` bytes.
  void Give(void* block, size_t size) noexcept;
  // Frees the kept blocks; later blocks go to the heap (the library is
  // being unloaded).
  void Drain() noexcept;

 private:
  static constexpr int32_t kMostKept = 1024;
  struct Block {
    Block* next;
  };

  const size_t size_;
  std::atomic_flag busy_;
  bool drained_ = false;
  Block* top_ = nullptr;
  int32_t count_ = 0;
};

// Drains its pool when the library is unloaded (or the program ends): a
// static beside the pool, which is trivially destroyed and so usable by any
// static's destructor, before and after.
class MXMLBlocksDrainer {
 public:
  explicit constexpr MXMLBlocksDrainer(MXMLBlocks& blocks) : blocks_(blocks) {}
  MXMLBlocksDrainer(const MXMLBlocksDrainer&) = delete;
  MXMLBlocksDrainer& operator=(const MXMLBlocksDrainer&) = delete;
  ~MXMLBlocksDrainer() { blocks_.Drain(); }

 private:
  MXMLBlocks& blocks_;
};
