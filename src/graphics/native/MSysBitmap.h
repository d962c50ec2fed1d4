#pragma once
// The native bitmap behind an MBitmap: a block of pixels a native drawing
// context can draw into, with the clip rectangle that memory contexts over
// it take as their clip region. The block is either the MBitmap's own
// pixels (bitmaps created with the system flag) or a copy of them.

#include "graphics/MRect.h"
#include "graphics/native/MNativeObject.h"

#include <cstdint>

class MSysBitmap : public MNativeObject {
 public:
  // Wraps a bitmap handle; width and height from the handle (0 x 0 without
  // one); the clip is the whole bitmap.
  MSysBitmap(vellisant::platform::native_bitmap* handle, bool owns);
  MSysBitmap(const MSysBitmap&) noexcept = default;
  ~MSysBitmap() override;

  int32_t GetWidth() const noexcept { return width_; }
  int32_t GetHeight() const noexcept { return height_; }
  const MRect& GetClipRect() const noexcept { return clip_; }
  // Kept as given, unclamped: the clip region of memory contexts.
  void SetClipRect(const MRect& clip) noexcept { clip_ = clip; }

  vellisant::platform::native_bitmap* GetBitmap() const noexcept {
    return static_cast<vellisant::platform::native_bitmap*>(GetHandle());
  }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  MRect clip_;
};
