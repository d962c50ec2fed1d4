#pragma once
// Anti-aliased circles, one kernel per colour operation.
//
// CircleKernel<Op>: the one-pixel outline through the four extreme points
// (cx, cy +- r), (cx +- r, cy), drawn at 255, then one eighth walked column
// by column in the manner of Xiaolin Wu's circle and mirrored into all
// eight: in column i the pixel just outside the exact circle takes the
// coverage c = 255 - 255 |j - s| (s the circle's height there, j its whole
// part plus one) and the pixel just inside takes 255 - c. The walk closes
// at the diagonal so that for r >= 1 every pixel is changed once; r = 0
// changes the centre four times. A negative radius draws the circle of -r,
// but only when the whole box lies inside the clip.
//
// FillCircleKernel<Op>: the disc row by row; each row is a run of half-width
// w (the circle's half-width at the row's inner edge, rounded), solid inside
// and faded at its two ends, and the first and last rows fade every pixel,
// the coverage falling from 255 at distance r to 0 at r + 1. Rows and runs
// are cut to the clip first, so a cut run ends in a faded pixel at the clip
// edge. A radius of 0 or less draws nothing.
//
// Float steps are single or double precision exactly as below (the build
// never contracts or reorders them); squares are formed in 64 bits. Only
// pixels inside the target's clip rectangle are changed.

#include "foundation/MVector2DT.h"
#include "graphics/MBitmap.h"
#include "graphics/MRect.h"
#include "graphics/raster/ShapePainter.h"
#include "values/MColor.h"
#include "values/MColorOp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace shapes {

// One step of the arc walk at column offset i of a circle of squared radius
// rr: the row offset j of the outer pixel and the outer pixel's coverage c
// (0..255; the inner pixel takes 255 - c).
struct ArcStep {
  int64_t j;
  int32_t c;
};

inline ArcStep ComputeArcStep(int64_t rr, int64_t i) noexcept {
  const float s = std::sqrt(static_cast<float>(rr - i * i));
  const int64_t j = static_cast<int64_t>(s + 1.0f);
  const float e = std::fabs(static_cast<float>(j) - s);
  const float scaled = 255.0f * e;
  return {j, static_cast<int32_t>(255.0f - scaled) & 255};
}

template <typename Painter>
void CircleOutline(const MRect& clip, MVector2DT<int32_t> centre, int32_t radius, const Painter& painter) noexcept {
  const int64_t cx = centre.x, cy = centre.y, r = radius;
  if (cx - r > clip.right || cx + r < clip.left || cy - r > clip.bottom || cy + r < clip.top) return;
  const auto plot = [&](int64_t x, int64_t y, int32_t coverage) {
    if (Inside(clip, x, y))
      painter.Pixel(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<uint8_t>(coverage));
  };
  const auto four = [&](int64_t dx, int64_t dy, int32_t coverage) {
    plot(cx + dx, cy + dy, coverage);
    plot(cx + dx, cy - dy, coverage);
    plot(cx - dx, cy + dy, coverage);
    plot(cx - dx, cy - dy, coverage);
  };
  const auto eight = [&](int64_t dx, int64_t dy, int32_t coverage) {
    four(dx, dy, coverage);
    four(dy, dx, coverage);
  };
  plot(cx, cy + r, 255);
  plot(cx, cy - r, 255);
  plot(cx + r, cy, 255);
  plot(cx - r, cy, 255);
  if (r == 0) return;
  const int64_t rr = r * r;
  int64_t i = 1;
  ArcStep step = ComputeArcStep(rr, i);
  while (step.j > i + 1) {
    eight(i, step.j, step.c);
    if (step.c < 255) eight(i, step.j - 1, 255 - step.c);
    ++i;
    step = ComputeArcStep(rr, i);
  }
  if (step.j - 1 < i) {
    four(i, step.j, step.c);
    return;
  }
  eight(i, step.j, step.c);
  if (step.c < 255) four(i, step.j - 1, 255 - step.c);
}

// The fade of a pixel at offsets (x, dy) from the centre of a disc.
inline uint8_t DiscEdgeCoverage(int64_t x, int64_t dy, int64_t r) noexcept {
  const float d = std::sqrt(static_cast<float>(x * x + dy * dy));
  float v = (static_cast<float>(r) - d) + 1.0f;
  if (v > 1.0f) v = 1.0f;
  if (v < 0.0f) v = 0.0f;
  return static_cast<uint8_t>(static_cast<int32_t>(v * 255.0f));
}

// The half-width of the disc's row at offset dy: the circle's half-width
// at the row's edge nearer the centre, rounded.
inline int64_t DiscHalfWidth(int64_t dy, int64_t r) noexcept {
  const float h = static_cast<float>(std::llabs(dy));
  const double t = static_cast<double>(h) - 0.5;
  const double q = static_cast<double>(r * r) - t * t;
  const float root = std::sqrt(static_cast<float>(q));
  return static_cast<int64_t>(root + 0.5f);
}

template <typename Painter>
void Disc(const MRect& clip, MVector2DT<int32_t> centre, int32_t radius, const Painter& painter) noexcept {
  if (radius <= 0) return;
  const int64_t cx = centre.x, cy = centre.y, r = radius;
  if (cx - r > clip.right || cx + r < clip.left || cy - r > clip.bottom || cy + r < clip.top) return;
  const int64_t yFirst = std::max(-r, clip.top - cy), yLast = std::min(r, clip.bottom - cy);
  if (yFirst > yLast) return;
  const int64_t left = clip.left - cx, right = clip.right - cx;
  const auto pixel = [&](int64_t x, int64_t dy, uint8_t coverage) {
    painter.Pixel(static_cast<int32_t>(cx + x), static_cast<int32_t>(cy + dy), coverage);
  };
  const auto pixelRow = [&](int64_t dy) {
    const int64_t w = DiscHalfWidth(dy, r);
    const int64_t xs = std::max(-w, left), xe = std::min(w, right);
    for (int64_t x = xs; x <= xe; ++x) pixel(x, dy, DiscEdgeCoverage(x, dy, r));
  };
  const auto spanRow = [&](int64_t dy) {
    const int64_t w = DiscHalfWidth(dy, r);
    const int64_t xs = std::max(-w, left), xe = std::min(w, right);
    if (xs > xe) return;
    pixel(xs, dy, DiscEdgeCoverage(xs, dy, r));
    if (xe - xs >= 2) {
      painter.Run(static_cast<int32_t>(cx + xs + 1), static_cast<int32_t>(cx + xe - 1), static_cast<int32_t>(cy + dy));
    }
    if (xe > xs) pixel(xe, dy, DiscEdgeCoverage(xe, dy, r));
  };
  int64_t dy = yFirst;
  if (yFirst < 0) pixelRow(dy++);
  for (; dy < yLast; ++dy) spanRow(dy);
  if (dy <= yLast) pixelRow(dy);
}

}  // namespace shapes

template <MColorOp Op>
void CircleKernel(MBitmap& target, const MVector2DT<int32_t>& centre, int32_t radius, const MColor& color) noexcept {
  const shapes::Painter<Op> painter(target, color);
  if (painter.CanDraw()) shapes::CircleOutline(target.GetClipRect(), centre, radius, painter);
}

template <MColorOp Op>
void FillCircleKernel(MBitmap& target, const MVector2DT<int32_t>& centre, int32_t radius,
                      const MColor& color) noexcept {
  const shapes::Painter<Op> painter(target, color);
  if (painter.CanDraw()) shapes::Disc(target.GetClipRect(), centre, radius, painter);
}
