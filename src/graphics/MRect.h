#pragma once
// Rectangles of pixels: left, top, right, bottom with right and bottom
// inclusive, so (0, 0, 9, 9) covers 10 x 10 pixels and (0, 0, -1, -1) is the
// empty rectangle. MRectF is the double-precision form the anti-aliased line
// clipper works in.
//
// Header-only records so that code below the graphics layer (controls'
// dirty areas, window work areas) can hold rectangles without linking it.

#include <algorithm>
#include <cstdint>

struct MRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = -1;
  int32_t bottom = -1;

  static constexpr MRect Empty() noexcept { return {0, 0, -1, -1}; }

  // Reversed rectangles count as empty too.
  constexpr bool IsEmpty() const noexcept { return right < left || bottom < top; }

  // Sizes in 64 bits: right - left + 1 does not fit 32 bits for every rectangle.
  constexpr int64_t Width() const noexcept { return int64_t{right} - left + 1; }
  constexpr int64_t Height() const noexcept { return int64_t{bottom} - top + 1; }

  constexpr bool Contains(int32_t x, int32_t y) const noexcept {
    return x >= left && x <= right && y >= top && y <= bottom;
  }

  // Larger left and top, smaller right and bottom; the result may be empty
  // (reversed) and is kept as computed.
  static constexpr MRect Intersect(const MRect& a, const MRect& b) noexcept {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  }

  constexpr MRect Offset(int32_t dx, int32_t dy) const noexcept {
    return {left + dx, top + dy, right + dx, bottom + dy};
  }

  friend constexpr bool operator==(const MRect&, const MRect&) = default;
};

struct MRectF {
  double left = 0.0;
  double top = 0.0;
  double right = -1.0;
  double bottom = -1.0;

  static constexpr MRectF FromRect(const MRect& r) noexcept {
    return {static_cast<double>(r.left), static_cast<double>(r.top), static_cast<double>(r.right),
            static_cast<double>(r.bottom)};
  }

  friend constexpr bool operator==(const MRectF&, const MRectF&) = default;
};
