#pragma once
// Rectangles with rounded corners, one kernel per colour operation. The
// corner radius is limited to min((right - left) / 2, (bottom - top) / 2)
// (so a rectangle one or two pixels across has square corners), a negative
// radius counts as 0 and a reversed rectangle draws nothing. The corner
// arcs are centred r pixels in from both sides.
//
// RoundRectangleKernel<Op>: the outline. The straight edges run at 255 up
// to where the arcs leave them; the arcs are walked as by the circle
// outline (Wu's rule, the coverage shared between the pixels just outside
// and just inside the exact circle), with four centres. With r >= 1 and a
// rectangle at least three pixels across every pixel is changed once; with
// r = 0 the four corner pixels are changed twice.
//
// FillRoundRectangleKernel<Op>: the filled shape, row by row. Rows between
// the corner centres are full; a corner row reaches h = trunc(sqrt(r^2 -
// (|dy| - 0.5)^2) + 0.99) past the centre columns, and its rim (every arc
// pixel of the top and bottom rows, the two end pixels of the others) takes
// the coverage r + 1 - distance from the corner's centre, clamped to 0..1.
// No pixel is changed twice.
//
// Only pixels inside the target's clip rectangle are changed.

#include "graphics/MBitmap.h"
#include "graphics/MRect.h"
#include "graphics/raster/CircleKernel.h"
#include "graphics/raster/ShapePainter.h"
#include "values/MColor.h"
#include "values/MColorOp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace shapes {

inline int32_t LimitedCornerRadius(const MRect& rect, int32_t radius) noexcept {
  const int64_t limit = std::min((int64_t{rect.right} - rect.left) / 2, (int64_t{rect.bottom} - rect.top) / 2);
  return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(radius, limit), 0));
}

template <typename Painter>
void RoundRectangleOutline(const MRect& clip, const MRect& rect, int32_t radius, const Painter& painter) noexcept {
  if (rect.IsEmpty()) return;
  const int32_t rho = LimitedCornerRadius(rect, radius);
  const int32_t xL = rect.left + rho, xR = rect.right - rho, yT = rect.top + rho, yB = rect.bottom - rho;
  const auto plot = [&](int64_t x, int64_t y, int32_t coverage) {
    if (Inside(clip, x, y))
      painter.Pixel(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<uint8_t>(coverage));
  };
  // Straight edges, each cut to the clip once.
  const int64_t x0 = std::max<int64_t>(xL, clip.left), x1 = std::min<int64_t>(int64_t{xR} - 1, clip.right);
  if (x0 <= x1) {
    if (rect.top >= clip.top && rect.top <= clip.bottom) {
      painter.Run(static_cast<int32_t>(x0), static_cast<int32_t>(x1), rect.top);
    }
    if (rect.bottom >= clip.top && rect.bottom <= clip.bottom) {
      painter.Run(static_cast<int32_t>(x0), static_cast<int32_t>(x1), rect.bottom);
    }
  }
  const int64_t y0 = std::max<int64_t>(yT, clip.top), y1 = std::min<int64_t>(int64_t{yB} - 1, clip.bottom);
  if (y0 <= y1) {
    if (rect.left >= clip.left && rect.left <= clip.right) {
      painter.Column(rect.left, static_cast<int32_t>(y0), static_cast<int32_t>(y1));
    }
    if (rect.right >= clip.left && rect.right <= clip.right) {
      painter.Column(rect.right, static_cast<int32_t>(y0), static_cast<int32_t>(y1));
    }
  }
  plot(xR, rect.bottom, 255);
  plot(xR, rect.top, 255);
  plot(rect.right, yB, 255);
  plot(rect.left, yB, 255);
  if (rho == 0) return;
  // The offset (dx, dy) taken in the bottom-right corner, mirrored.
  const auto corners = [&](int64_t dx, int64_t dy, int32_t coverage) {
    plot(int64_t{xR} + dx, int64_t{yB} + dy, coverage);
    plot(int64_t{xR} + dx, int64_t{yT} - dy, coverage);
    plot(int64_t{xL} - dx, int64_t{yB} + dy, coverage);
    plot(int64_t{xL} - dx, int64_t{yT} - dy, coverage);
  };
  const int64_t rr = int64_t{rho} * rho;
  int64_t i = 1;
  ArcStep step = ComputeArcStep(rr, i);
  while (step.j > i + 1) {
    corners(i, step.j, step.c);
    corners(step.j, i, step.c);
    if (step.c < 255) {
      corners(i, step.j - 1, 255 - step.c);
      corners(step.j - 1, i, 255 - step.c);
    }
    ++i;
    step = ComputeArcStep(rr, i);
  }
  corners(i, step.j, step.c);
  if (step.j - 1 < i) return;
  corners(step.j, i, step.c);
  if (step.c < 255) corners(i, step.j - 1, 255 - step.c);
}

// The rim coverage of a pixel at offsets (dx, dy) from its corner's centre.
inline uint8_t CornerCoverage(int64_t dx, int64_t dy, int32_t r) noexcept {
  float c = static_cast<float>(r) - std::sqrt(static_cast<float>(dx * dx + dy * dy)) + 1.0f;
  if (c > 1.0f) c = 1.0f;
  if (c < 0.0f) c = 0.0f;
  return static_cast<uint8_t>(static_cast<int32_t>(c * 255.0f));
}

// How far the corner row at offset dy reaches past its centre column.
inline int32_t CornerReach(int32_t dy, int32_t r) noexcept {
  const float t = static_cast<float>(std::abs(dy)) - 0.5f;
  const float q = static_cast<float>(int64_t{r} * r) - t * t;
  const int32_t h = static_cast<int32_t>(std::sqrt(q) + 0.99f);
  // Beyond 2^24 single precision could reach past the rectangle's side.
  return std::min(h, r);
}

template <typename Painter>
void FilledRoundRectangle(const MRect& clip, const MRect& rect, int32_t radius, const Painter& painter) noexcept {
  if (rect.IsEmpty()) return;
  const int32_t r = LimitedCornerRadius(rect, radius);
  const int32_t cxL = rect.left + r, cxR = rect.right - r, cyT = rect.top + r, cyB = rect.bottom - r;
  // Columns first .. last of row y at 255, cut to the clip.
  const auto run = [&](int64_t first, int64_t last, int32_t y) {
    first = std::max<int64_t>(first, clip.left);
    last = std::min<int64_t>(last, clip.right);
    if (first <= last) painter.Run(static_cast<int32_t>(first), static_cast<int32_t>(last), y);
  };
  const auto rim = [&](int64_t x, int32_t y, int64_t dx, int32_t dy) {
    if (x >= clip.left && x <= clip.right) painter.Pixel(static_cast<int32_t>(x), y, CornerCoverage(dx, dy, r));
  };
  const int32_t top = std::max(rect.top, clip.top), bottom = std::min(rect.bottom, clip.bottom);
  for (int32_t y = top; y <= bottom; ++y) {
    if (y >= cyT && y <= cyB) {
      run(rect.left, rect.right, y);
      continue;
    }
    const int32_t dy = y < cyT ? y - cyT : y - cyB;
    const int32_t h = CornerReach(dy, r);
    if (dy == -r || dy == r) {
      for (int32_t dx = -h; dx <= -1; ++dx) rim(int64_t{cxL} + dx, y, dx, dy);
      run(cxL, cxR, y);
      for (int32_t dx = 1; dx <= h; ++dx) rim(int64_t{cxR} + dx, y, dx, dy);
    } else {
      rim(int64_t{cxL} - h, y, -h, dy);
      run(int64_t{cxL} - h + 1, int64_t{cxR} + h - 1, y);
      rim(int64_t{cxR} + h, y, h, dy);
    }
  }
}

}  // namespace shapes

template <MColorOp Op>
void RoundRectangleKernel(MBitmap& target, const MRect& rect, int32_t radius, const MColor& color) noexcept {
  const shapes::Painter<Op> painter(target, color);
  if (painter.CanDraw()) shapes::RoundRectangleOutline(target.GetClipRect(), rect, radius, painter);
}

template <MColorOp Op>
void FillRoundRectangleKernel(MBitmap& target, MRect& rect, int32_t radius, const MColor& color) noexcept {
  const shapes::Painter<Op> painter(target, color);
  if (painter.CanDraw()) shapes::FilledRoundRectangle(target.GetClipRect(), rect, radius, painter);
}
