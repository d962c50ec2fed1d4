#pragma once
// Anti-aliased lines between double-precision points, one instance per
// colour operation. The segment is sampled one unit of length apart from
// its left end and each sample is spread over the 2 x 2 pixels around it
// with bilinear weights, so the line keeps its sub-pixel position.
// Neighbouring samples overlap: a pixel takes the operation once per write.
// LineToFKernel draws from the bitmap's double pen and moves it. Nothing
// outside the integer clip is written; points that are not finite after
// clipping draw nothing.

#include "graphics/MBitmap.h"
#include "graphics/MLines.h"
#include "graphics/raster/BlendPixel.h"

#include <cmath>

template <MColorOp Op>
void LineFKernel(MBitmap& bitmap, MVector2DT<double> from, MVector2DT<double> to, const MColor& color) {
  MColor* pixels = bitmap.GetPixels();
  if (pixels == nullptr) return;
  const int64_t width = bitmap.GetWidth();
  WalkSampledLine(bitmap.GetClipRect(), from, to, [&](int32_t x, int32_t y, int32_t coverage) {
    MPixelOperation<Op>::Apply(pixels[y * width + x], color, SolidWeight(color, static_cast<uint8_t>(coverage)));
  });
}

template <MColorOp Op>
void LineToFKernel(MBitmap& bitmap, MVector2DT<double> point, const MColor& color) {
  MVector2DT<double>& pen = bitmap.CurrentPositionF();
  if (std::fabs(pen.x - point.x) < 1e-50 && std::fabs(pen.y - point.y) < 1e-50) return;
  LineFKernel<Op>(bitmap, pen, point, color);
  pen = point;
}
