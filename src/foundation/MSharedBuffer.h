#pragma once
// Reference-counted byte block: the byte views of strings and the data of
// memory streams. Counts change atomically, so holders on different threads
// may share one buffer and drop it in any order.

#include <cstdint>

class MSharedBuffer {
 public:
  // A buffer owning `size` new bytes (uninitialised), count 1; null when the
  // bytes cannot be allocated.
  static MSharedBuffer* Create(uint32_t size) noexcept;
  // A buffer referring to bytes someone else keeps alive and frees, count 1.
  static MSharedBuffer* CreateNotOwned(void* bytes, uint32_t size) noexcept;

  // Any thread.
  void AddRef() noexcept;
  // Any thread. The holder that drops the last reference frees the bytes
  // (unless not owned) and the buffer.
  void Release() noexcept;
  int32_t GetRefCount() const noexcept;

  uint8_t* GetData() const noexcept { return data_; }
  uint32_t GetSize() const noexcept { return size_; }
  bool OwnsData() const noexcept { return (flags_ & kNotOwned) == 0; }

  // Gives the buffer `size` owned bytes keeping the first min(old, new)
  // bytes (copying them out of not-owned memory). False, and nothing
  // changed, when the bytes cannot be allocated. Only for a holder that has
  // the buffer to itself.
  bool Reallocate(uint32_t size) noexcept;

  // Frees the buffer's bytes unless they are not owned; the record stays.
  static void FreeData(MSharedBuffer* buffer) noexcept;

  MSharedBuffer(const MSharedBuffer&) = delete;
  MSharedBuffer& operator=(const MSharedBuffer&) = delete;

 private:
  static constexpr uint8_t kNotOwned = 1;
  MSharedBuffer() = default;
  ~MSharedBuffer() = default;

  int32_t refCount_ = 1;
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint8_t flags_ = 0;
};
