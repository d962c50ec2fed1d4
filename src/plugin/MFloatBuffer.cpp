/*
 * Moves a float buffer to a larger power-of-two block when the length asked for passes the
 * capacity, and otherwise only changes the length.
 */
#include "plugin/MFloatBuffer.h"

#include "foundation/MList.h"

#include <cstring>
#include <new>

MFloatBuffer::~MFloatBuffer() { Release(); }

void MFloatBuffer::Grow(int32_t newLength) {
  if (newLength < 0) newLength = 0;
  if (newLength > capacity) {
    if (newLength > (int32_t(1) << 30)) ThrowOutOfMemory();
    // A length of 1000 takes 1024 floats; the limit of 2^30 above keeps the doubling inside
    // int32_t.
    int32_t fresh = 1;
    while (fresh < newLength) fresh <<= 1;
    float* block = static_cast<float*>(::operator new(sizeof(float) * size_t(fresh), std::nothrow));
    if (block == nullptr) ThrowOutOfMemory();
    if (length > 0) std::memcpy(block, data, sizeof(float) * size_t(length));
    ::operator delete(data);
    data = block;
    capacity = fresh;
  }
  length = newLength;
}

void MFloatBuffer::Release() {
  ::operator delete(data);
  data = nullptr;
  capacity = 0;
  length = 0;
}
