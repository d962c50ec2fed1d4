#pragma once
// The segment clippers of every line routine and the anti-aliased walk of
// the integer lines, shared by DrawAntialiasedLine and the line kernels.
//
// The walk is one pixel wide: it steps along the major axis with an
// integer error term and shares each step's coverage between the pixel
// nearest to the ideal line and its neighbour across it, carrying the
// distance in 1/256 pixel. It always runs from the left end, so a segment
// looks the same whichever end is given first.

#include "foundation/MVector2DT.h"
#include "graphics/MRect.h"
#include "values/MColor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

class MBitmap;

// Cuts the segment a-b to the rectangle (edges inside). True when a part
// remains, a and b then holding it; the points come back ordered left to
// right, also when false is returned after the ordering. Products are
// formed wide enough for any 32-bit points.
bool ClipLine(const MRect& clip, MVector2DT<int32_t>& a, MVector2DT<int32_t>& b) noexcept;
// The same on doubles; a rectangle without width or height (right equal
// to left, or bottom to top) clips everything away.
bool ClipLineF(const MRectF& clip, MVector2DT<double>& a, MVector2DT<double>& b) noexcept;

// The colour of DrawAntialiasedLine; the colour's own alpha is not used.
struct MLineColor {
  MColor color;
  uint8_t alpha = 255;
};

// Writes the line straight into a 32-bit bitmap, inside its clip: each
// touched pixel becomes the colour with alpha ((line alpha + 1) * weight)
// >> 8, replacing what was there.
void DrawAntialiasedLine(MBitmap& bitmap, MVector2DT<int32_t> a, MVector2DT<int32_t> b, const MLineColor& color);

// Clips a-b and calls plot(x, y, weight) for each pixel of the walk inside
// the clip, weight 1..255, in the walk's order.
template <typename Plot>
void WalkAntialiasedLine(const MRect& clip, MVector2DT<int32_t> a, MVector2DT<int32_t> b, Plot&& plot) {
  if (!ClipLine(clip, a, b)) return;
  auto put = [&](int32_t px, int32_t py, int32_t w) {
    if (px >= clip.left && px <= clip.right && py >= clip.top && py <= clip.bottom) plot(px, py, w);
  };
  // After clipping the ends lie in the clip, so differences fit 32 bits;
  // the accumulator, up to 512 times a difference, gets 64.
  int32_t x = a.x, y = a.y;
  const int32_t x2 = b.x, y2 = b.y;
  const int32_t dx = x2 - x, dy = y2 - y;
  const int64_t adx = std::abs(dx), ady = std::abs(dy);
  int32_t sx = dx > 0 ? 1 : dx < 0 ? -1 : 0;
  int32_t sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
  if (adx > ady) {
    if (sy == 0) sy = 1;
    int64_t e = -adx, acc = 0;
    while (x != x2) {
      const int32_t f = static_cast<int32_t>(acc / (2 * adx));
      put(x, y, 255 - std::abs(f));
      if (f != 0) put(x, f < 0 ? y - sy : y + sy, std::abs(f));
      acc += 512 * ady;
      e += 2 * ady;
      if (e >= 0) {
        e -= 2 * adx;
        acc -= 512 * adx;
        y += sy;
      }
      x += sx;
    }
  } else if (y != y2) {
    if (sx == 0) sx = 1;
    int64_t e = -ady, acc = 0;
    while (y != y2) {
      const int32_t f = static_cast<int32_t>(acc / (2 * ady));
      put(x, y, 255 - std::abs(f));
      if (f != 0) put(f < 0 ? x - sx : x + sx, y, std::abs(f));
      acc += 512 * adx;
      e += 2 * adx;
      if (e >= 0) {
        e -= 2 * ady;
        acc -= 512 * ady;
        x += sx;
      }
      y += sy;
    }
  }
  put(x, y, 255);
}

// The walk of the double-precision lines: clips a-b with ClipLineF on the
// clip as doubles, samples one unit of length apart from the left end (the
// upper end when nearly vertical) and calls plot(x, y, coverage) for each
// of the 2 x 2 pixels of a sample that gets coverage and lies in the clip.
// Points that are not finite after clipping draw nothing.
template <typename Plot>
void WalkSampledLine(const MRect& clip, MVector2DT<double> from, MVector2DT<double> to, Plot&& plot) {
  // The walk still takes a sample this far beyond the far end: the single
  // nearest to 1.2e-38, widened.
  constexpr double kEndTolerance = static_cast<double>(1.2e-38f);
  if (!ClipLineF(MRectF::FromRect(clip), from, to)) return;
  if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y)) return;

  auto put = [&](int32_t px, int32_t py, int32_t coverage) {
    if (coverage == 0 || px < clip.left || px > clip.right || py < clip.top || py > clip.bottom) return;
    plot(px, py, coverage);
  };
  auto splat = [&](double x, double y) {
    const int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
    const int32_t fx = static_cast<int32_t>((x - ix) * 255.0) & 255;
    const int32_t fy = static_cast<int32_t>((y - iy) * 255.0) & 255;
    put(ix + 1, iy + 1, (fy * (fx + 1)) >> 8);
    put(ix + 1, iy, ((255 - fy) * (fx + 1)) >> 8);
    put(ix, iy + 1, ((256 - fx) * fy) >> 8);
    put(ix, iy, ((256 - fx) * (255 - fy)) >> 8);
  };

  const double dx = to.x - from.x, dy = to.y - from.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  double ux = 1.0, uy = 0.0;
  if (length != 0.0) {
    const double inverse = 1.0 / length;
    ux = dx * inverse;
    uy = dy * inverse;
  }
  if (std::fabs(ux) >= 0.001) {
    double x = from.x, y = from.y;
    while (x <= to.x + kEndTolerance) {
      splat(x, y);
      x += ux;
      y += uy;
    }
    return;
  }
  if (from.y > to.y) {
    std::swap(from, to);
    ux = -ux;
    uy = -uy;
  }
  double x = from.x, y = from.y;
  while (y <= to.y + kEndTolerance) {
    splat(x, y);
    x += ux;
    y += uy;
  }
}
