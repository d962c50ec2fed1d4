#pragma once
// A growable float buffer {capacity, data, length}: the capacity is the next
// power of two of the largest length asked for and never shrinks, so a
// steady block size allocates nothing after the first block. Contents are
// kept when it grows.

#include <cstdint>

struct MFloatBuffer {
  int32_t capacity = 0;
  float* data = nullptr;
  int32_t length = 0;

  MFloatBuffer() = default;
  ~MFloatBuffer();
  MFloatBuffer(const MFloatBuffer&) = delete;
  MFloatBuffer& operator=(const MFloatBuffer&) = delete;

  // Sets the length, growing the storage when needed; throws the
  // framework's out-of-memory MException when it cannot.
  void Grow(int32_t newLength);
  // The length is raised to at least newLength; never lowered.
  void GrowAtLeast(int32_t newLength) {
    if (newLength > length) Grow(newLength);
  }
  void Release();
};
