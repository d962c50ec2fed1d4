/*
 * Makes, shares, resizes and frees counted byte blocks. The record and its bytes are two separate
 * heap blocks, so Reallocate can move the bytes while the record keeps its address. A new buffer
 * starts at count 1, each AddRef needs one matching Release, and the last Release frees the bytes
 * if they are owned, then the record.
 */
#include "foundation/MSharedBuffer.h"

#include "foundation/Heap.h"

#include <atomic>
#include <cstring>
#include <new>

using vellisant::detail::HeapAlloc;
using vellisant::detail::HeapFree;
using vellisant::detail::HeapRealloc;

MSharedBuffer* MSharedBuffer::Create(uint32_t size) noexcept {
  void* record = HeapAlloc(sizeof(MSharedBuffer));
  if (!record) return nullptr;
  auto* data = static_cast<uint8_t*>(HeapAlloc(size));
  if (!data) {
    HeapFree(record);
    return nullptr;
  }
  auto* buffer = new (record) MSharedBuffer();
  buffer->data_ = data;
  buffer->size_ = size;
  return buffer;
}

MSharedBuffer* MSharedBuffer::CreateNotOwned(void* bytes, uint32_t size) noexcept {
  void* record = HeapAlloc(sizeof(MSharedBuffer));
  if (!record) return nullptr;
  auto* buffer = new (record) MSharedBuffer();
  buffer->data_ = static_cast<uint8_t*>(bytes);
  buffer->size_ = size;
  buffer->flags_ = kNotOwned;
  return buffer;
}

// Relaxed order is enough, as the caller already holds a reference.
void MSharedBuffer::AddRef() noexcept { std::atomic_ref<int32_t>(refCount_).fetch_add(1, std::memory_order_relaxed); }

void MSharedBuffer::Release() noexcept {
  // The sole holder skips the locked decrement: no one else can copy a
  // reference it does not have.
  std::atomic_ref<int32_t> count(refCount_);
  if (count.load(std::memory_order_acquire) != 1 && count.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  FreeData(this);
  this->~MSharedBuffer();
  HeapFree(this);
}

int32_t MSharedBuffer::GetRefCount() const noexcept {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(refCount_)).load(std::memory_order_acquire);
}

bool MSharedBuffer::Reallocate(uint32_t size) noexcept {
  if (OwnsData()) {
    auto* data = static_cast<uint8_t*>(HeapRealloc(data_, size));
    if (!data) return false;
    data_ = data;
  } else {
    // Bytes of others are copied and left alone: going from 4 to 10 bytes, or from 10 to 4, copies
    // 4. Clearing the flag below makes the last Release free the new block.
    auto* data = static_cast<uint8_t*>(HeapAlloc(size));
    if (!data) return false;
    if (data_) std::memcpy(data, data_, size < size_ ? size : size_);
    data_ = data;
    flags_ &= static_cast<uint8_t>(~kNotOwned);
  }
  size_ = size;
  return true;
}

void MSharedBuffer::FreeData(MSharedBuffer* buffer) noexcept {
  if (!buffer) return;
  if (!buffer->OwnsData()) return;
  HeapFree(buffer->data_);
  buffer->data_ = nullptr;
}
