#pragma once
// The clip rule of every block transfer: the destination rectangle cut to
// the target's clip and to the source's extent, the source position moved
// along with it. In 64 bits, so positions far outside cannot overflow.

#include "graphics/MRect.h"

#include <algorithm>
#include <cstdint>

struct MBlockClip {
  int64_t left, top, right, bottom;  // the destination area, inclusive
  int64_t x, y;                      // the source position of (left, top)

  bool IsEmpty() const noexcept { return right < left || bottom < top; }
  // The area as a rectangle, each edge held inside 32 bits.
  MRect ToRect() const noexcept {
    auto edge = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return {edge(left), edge(top), edge(right), edge(bottom)};
  }
};

inline MBlockClip ClipBlockTransfer(const MRect& rect, const MRect& clip, int64_t x, int64_t y, int64_t sourceWidth,
                                    int64_t sourceHeight) noexcept {
  MBlockClip c{rect.left, rect.top, rect.right, rect.bottom, x, y};
  if (c.left < clip.left) {
    c.x += clip.left - c.left;
    c.left = clip.left;
  }
  if (c.top < clip.top) {
    c.y += clip.top - c.top;
    c.top = clip.top;
  }
  if (c.x < 0) {
    c.left -= c.x;
    c.x = 0;
  }
  if (c.y < 0) {
    c.top -= c.y;
    c.y = 0;
  }
  if (c.right > clip.right) c.right = clip.right;
  if (c.bottom > clip.bottom) c.bottom = clip.bottom;
  if (c.right - c.left + c.x >= sourceWidth) c.right = sourceWidth - c.x + c.left - 1;
  if (c.bottom - c.top + c.y >= sourceHeight) c.bottom = sourceHeight - c.y + c.top - 1;
  return c;
}
