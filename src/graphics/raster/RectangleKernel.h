#pragma once
// Rectangles of one colour, one kernel per colour operation, every pixel at
// coverage 255 (so the weight is the colour's alpha):
// - FillRectangleKernel<Op> clips its rectangle in place (callers hand a
//   copy) and changes every pixel of it; a reversed rectangle fills nothing.
// - RectangleKernel<Op> draws the one-pixel outline as four runs: the top
//   and bottom rows from left to right, then the left and right columns
//   over the rows between them, so each corner is changed once. A rectangle
//   one row high has its row changed twice, one column wide its column
//   between the corners twice. A reversed rectangle is drawn as the ordered
//   one.
// - RectangleHSpanKernel<Op> and RectangleVSpanKernel<Op>: one row or
//   column between two ends given in either order.
// - FillRectangleDirect: the plain fill of Copy and of opaque Alphablend,
//   all four colour bytes into every pixel of the rectangle cut to the clip.
// Nothing outside the target's clip rectangle is touched; a palettised
// target is left alone.

#include "graphics/MBitmap.h"
#include "graphics/MRect.h"
#include "graphics/raster/ShapePainter.h"
#include "values/MColor.h"
#include "values/MColorOp.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace shapes {

// The outline's four runs, for any painter with Run and Column.
template <typename Painter>
void RectangleOutline(const MRect& clip, MRect rect, const Painter& painter) noexcept {
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  const int32_t left = std::max(rect.left, clip.left), right = std::min(rect.right, clip.right);
  if (left <= right) {
    if (rect.top >= clip.top && rect.top <= clip.bottom) painter.Run(left, right, rect.top);
    if (rect.bottom >= clip.top && rect.bottom <= clip.bottom) painter.Run(left, right, rect.bottom);
  }
  // The rows strictly between the top and bottom rows, in 64 bits: a
  // rectangle one or two rows high has none.
  const int64_t first = std::max<int64_t>(int64_t{rect.top} + 1, clip.top);
  const int64_t last = std::min<int64_t>(int64_t{rect.bottom} - 1, clip.bottom);
  if (first > last) return;
  if (rect.left >= clip.left && rect.left <= clip.right) {
    painter.Column(rect.left, static_cast<int32_t>(first), static_cast<int32_t>(last));
  }
  if (rect.right >= clip.left && rect.right <= clip.right) {
    painter.Column(rect.right, static_cast<int32_t>(first), static_cast<int32_t>(last));
  }
}

}  // namespace shapes

template <MColorOp Op>
void RectangleHSpanKernel(MBitmap& target, int32_t x1, int32_t y, int32_t x2, const MColor& color) noexcept {
  const shapes::Painter<Op> painter(target, color);
  const MRect& clip = target.GetClipRect();
  if (!painter.CanDraw() || y < clip.top || y > clip.bottom) return;
  if (x1 > x2) std::swap(x1, x2);
  const int32_t first = std::max(x1, clip.left), last = std::min(x2, clip.right);
  if (first <= last) painter.Run(first, last, y);
}

template <MColorOp Op>
void RectangleVSpanKernel(MBitmap& target, int32_t x, int32_t y1, int32_t y2, const MColor& color) noexcept {
  const shapes::Painter<Op> painter(target, color);
  const MRect& clip = target.GetClipRect();
  if (!painter.CanDraw() || x < clip.left || x > clip.right) return;
  if (y1 > y2) std::swap(y1, y2);
  const int32_t first = std::max(y1, clip.top), last = std::min(y2, clip.bottom);
  if (first <= last) painter.Column(x, first, last);
}

template <MColorOp Op>
void RectangleKernel(MBitmap& target, const MRect& rect, const MColor& color) noexcept {
  const shapes::Painter<Op> painter(target, color);
  if (painter.CanDraw()) shapes::RectangleOutline(target.GetClipRect(), rect, painter);
}

template <MColorOp Op>
void FillRectangleKernel(MBitmap& target, MRect& rect, const MColor& color) noexcept {
  rect = MRect::Intersect(rect, target.GetClipRect());
  const shapes::Painter<Op> painter(target, color);
  if (!painter.CanDraw() || rect.IsEmpty()) return;
  painter.Block(rect.left, rect.right, rect.top, rect.bottom);
}

inline void FillRectangleDirect(MBitmap& target, const MRect& rect, const MColor& color) noexcept {
  const MRect r = MRect::Intersect(rect, target.GetClipRect());
  MColor* pixels = target.GetPixels();
  if (pixels == nullptr || r.IsEmpty()) return;
  const int64_t width = target.GetWidth();
  shapes::FillBlock(pixels + r.top * width + r.left, width, int64_t{r.right} - r.left + 1, r.bottom - r.top + 1, color);
}
