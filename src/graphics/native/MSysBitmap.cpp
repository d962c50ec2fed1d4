/*
 * Records the handle, then derives size and clip from it.
 */
#include "graphics/native/MSysBitmap.h"

MSysBitmap::MSysBitmap(vellisant::platform::native_bitmap* handle, bool owns) {
  SetNewRecord(handle, owns);
  if (handle != nullptr) vellisant::platform::get_bitmap_size(handle, width_, height_);
  // Without a handle this gives 0, 0, -1, -1.
  clip_ = {0, 0, width_ - 1, height_ - 1};
}

MSysBitmap::~MSysBitmap() = default;
