#pragma once
// What the shape kernels (rectangles, rounded rectangles, circles, discs)
// draw with: a painter hands one pixel at a coverage, or a run of pixels at
// full coverage, to the per-pixel operation of one colour operation. The
// shape walks are templates over the painter, so a test can put a painter
// in that records every pixel it is handed, in order.
//
// A painter checks nothing: the walks hand it only pixels inside the clip
// rectangle, runs with first <= last.

#include "graphics/MBitmap.h"
#include "graphics/MRect.h"
#include "graphics/raster/BlendPixel.h"
#include "values/MColor.h"
#include "values/MColorOp.h"

#include <algorithm>
#include <cstdint>

namespace shapes {

// Rows of n pixels, `rows` of them `stride` pixels apart: blended with the
// colour at weight a (0..255), or set to the colour (all four bytes). Four
// or, where the processor has AVX2, eight pixels at a time, with the same
// results to the bit as the per-pixel operation.
void AlphablendBlock(MColor* d, int64_t stride, int64_t n, int32_t rows, const MColor& color, int32_t a) noexcept;
void FillBlock(MColor* d, int64_t stride, int64_t n, int32_t rows, const MColor& color) noexcept;
// The two forms they choose between; the AVX2 ones only where it is there.
void AlphablendBlockSse2(MColor* d, int64_t stride, int64_t n, int32_t rows, const MColor& color, int32_t a) noexcept;
void FillBlockSse2(MColor* d, int64_t stride, int64_t n, int32_t rows, const MColor& color) noexcept;
void AlphablendBlockAvx2(MColor* d, int64_t stride, int64_t n, int32_t rows, const MColor& color, int32_t a) noexcept;
void FillBlockAvx2(MColor* d, int64_t stride, int64_t n, int32_t rows, const MColor& color) noexcept;

// The pixel of a point given in 64 bits, when it lies inside the clip.
inline bool Inside(const MRect& clip, int64_t x, int64_t y) noexcept {
  return x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
}

template <MColorOp Op>
class Painter {
 public:
  Painter(MBitmap& target, const MColor& color) noexcept
      : pixels_(target.GetPixels()), width_(target.GetWidth()), color_(color), full_(SolidWeight(color, 255)) {}

  // False for a target without 32-bit pixels (empty or palettised).
  bool CanDraw() const noexcept { return pixels_ != nullptr; }

  void Pixel(int32_t x, int32_t y, uint8_t coverage) const noexcept {
    MPixelOperation<Op>::Apply(pixels_[y * width_ + x], color_, SolidWeight(color_, coverage));
  }

  // Columns first .. last of row y at coverage 255.
  void Run(int32_t first, int32_t last, int32_t y) const noexcept { Block(first, last, y, y); }

  // Columns first .. last of rows top .. bottom at coverage 255.
  void Block(int32_t first, int32_t last, int32_t top, int32_t bottom) const noexcept {
    MColor* d = pixels_ + top * width_ + first;
    const int64_t n = int64_t{last} - first + 1;
    const int32_t rows = bottom - top + 1;
    if constexpr (Op == MColorOp::Copy) {
      FillBlock(d, width_, n, rows, MColor{color_.blue, color_.green, color_.red, static_cast<uint8_t>(full_)});
    } else if constexpr (Op == MColorOp::Alphablend) {
      AlphablendBlock(d, width_, n, rows, color_, full_);
    } else {
      for (int32_t row = 0; row < rows; ++row, d += width_) {
        for (int64_t i = 0; i < n; ++i) MPixelOperation<Op>::Apply(d[i], color_, full_);
      }
    }
  }

  // Rows first .. last of column x at coverage 255.
  void Column(int32_t x, int32_t first, int32_t last) const noexcept {
    MColor* d = pixels_ + first * width_ + x;
    for (int32_t y = first; y <= last; ++y, d += width_) MPixelOperation<Op>::Apply(*d, color_, full_);
  }

 private:
  MColor* pixels_;
  int64_t width_;
  MColor color_;
  int32_t full_;  // the weight at coverage 255: the colour's alpha
};

}  // namespace shapes
