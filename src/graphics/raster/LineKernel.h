#pragma once
// One-pixel anti-aliased lines between integer points, one instance per
// colour operation: LineKernel draws a segment with both end pixels,
// LineToKernel draws from the bitmap's integer pen to a point and moves the
// pen there, PolyLineKernel draws an open chain and leaves the pen on its
// last point. Every touched pixel inside the clip takes the operation with
// the walk's coverage; nothing outside the clip is written. Palettised and
// empty targets are left alone (the pen still moves).

#include "foundation/MList.h"
#include "graphics/MBitmap.h"
#include "graphics/MLines.h"
#include "graphics/raster/BlendPixel.h"

template <MColorOp Op>
void LineKernel(MBitmap& bitmap, MVector2DT<int32_t> from, MVector2DT<int32_t> to, const MColor& color) {
  MColor* pixels = bitmap.GetPixels();
  if (pixels == nullptr) return;
  const int64_t width = bitmap.GetWidth();
  const MRect clip = bitmap.GetClipRect();
  WalkAntialiasedLine(clip, from, to, [&](int32_t x, int32_t y, int32_t coverage) {
    MPixelOperation<Op>::Apply(pixels[y * width + x], color, SolidWeight(color, static_cast<uint8_t>(coverage)));
  });
}

template <MColorOp Op>
void LineToKernel(MBitmap& bitmap, MVector2DT<int32_t> point, const MColor& color) {
  MVector2DT<int32_t>& pen = bitmap.CurrentPosition();
  if (pen.x == point.x && pen.y == point.y) return;
  LineKernel<Op>(bitmap, pen, point, color);
  pen = point;
}

template <MColorOp Op>
void PolyLineKernel(MBitmap& bitmap, const MList<MVector2DT<int32_t>>& points, const MColor& color) {
  if (points.GetCount() < 1) return;
  bitmap.CurrentPosition() = points[0];
  for (int32_t i = 1; i < points.GetCount(); ++i) LineToKernel<Op>(bitmap, points[i], color);
}
