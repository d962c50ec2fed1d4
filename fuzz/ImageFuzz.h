#pragma once
// The shared body of the image reader targets: the bytes as a memory stream,
// one read, and the checks every loaded bitmap must pass: its pixels (or
// palette indices) all inside the allocation.

#include "foundation/MException.h"
#include "graphics/MBitmap.h"
#include "streams/MMemoryStream.h"

#include <cstddef>
#include <cstdint>

template <typename Reader>
int FuzzImageReader(const uint8_t* data, size_t size, Reader reader) {
  if (size > (1 << 20)) return 0;
  MMemoryStream input;
  input.AttachBuffer(const_cast<uint8_t*>(data), static_cast<int32_t>(size));
  MBitmap bitmap;
  try {
    reader(bitmap, input);
  } catch (const MException&) {
  }
  if (bitmap.GetWidth() < 0 || bitmap.GetHeight() < 0) __builtin_trap();
  const int64_t count = int64_t(bitmap.GetWidth()) * bitmap.GetHeight();
  volatile uint32_t sum = 0;
  if (bitmap.IsPalettised()) {
    const uint8_t* indices = bitmap.GetIndices();
    for (int64_t i = 0; indices != nullptr && i < count; ++i) sum = sum + indices[i];
  } else if (const MColor* pixels = bitmap.GetPixels()) {
    for (int64_t i = 0; i < count; ++i) sum = sum + pixels[i].alpha;
  }
  return 0;
}
