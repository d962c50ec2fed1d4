#pragma once
// The common base of bitmaps and alpha masks: a size, the clip rectangle
// drawing keeps to, and a table of data other subsystems attach under
// four-character keys (owned entries are deleted with the image).

#include "foundation/MAttachedDataTable.h"
#include "foundation/MObject.h"
#include "graphics/MRect.h"

#include <cstdint>

class MBaseBitmap : public MObject {
 public:
  MBaseBitmap() noexcept = default;
  MBaseBitmap(const MBaseBitmap&) = delete;
  MBaseBitmap& operator=(const MBaseBitmap&) = delete;
  ~MBaseBitmap() override;

  int32_t GetWidth() const noexcept { return width_; }
  int32_t GetHeight() const noexcept { return height_; }
  // Right and bottom inclusive; (0, 0, -1, -1) for an empty image.
  const MRect& GetClipRect() const noexcept { return clip_; }
  MAttachedDataTable<8>& GetAttachedData() noexcept { return attachedData_; }

  // The largest images made: 16384 on a side and 2^26 pixels. Sizes are
  // checked in 64 bits before anything is allocated.
  static constexpr int64_t kMaxSide = 16384;
  static constexpr int64_t kMaxPixels = int64_t{1} << 26;
  static constexpr bool IsSizeAllowed(int64_t width, int64_t height) noexcept {
    return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
  }

 protected:
  int32_t width_ = 0;
  int32_t height_ = 0;
  MRect clip_;
  MAttachedDataTable<8> attachedData_;
};
