/*
 * Samples a bitmap between its pixels and resizes it by drawing it stretched into a scratch
 * bitmap, whose contents are then swapped into this object.
 */
#include "graphics/MBitmap.h"
#include "graphics/raster/StretchBltKernel.h"

#include <utility>

MColor MBitmap::SampleBilinear(float x, float y) const noexcept {
  if (IsEmpty()) return {};
  const stretch::Tap tx = stretch::AxisTap(x, width_), ty = stretch::AxisTap(y, height_);
  if (!palettised_) return stretch::Sample(stretch::DirectPixels{pixels_}, width_, height_, tx, ty);
  return stretch::Sample(stretch::PalettePixels{GetPalette(), GetIndices()}, width_, height_, tx, ty);
}

void MBitmap::Resize(MVector2DT<int32_t> newSize) {
  if (newSize.x == width_ && newSize.y == height_) return;
  MBitmap scratch;
  // 0 x 0 asks for a copy at the present size. Any other size with a side below 1 skips both
  // branches, so the empty scratch leaves this bitmap empty.
  if (newSize.x == 0 && newSize.y == 0) {
    scratch.CopyFrom(*this);
  } else if (newSize.x >= 1 && newSize.y >= 1) {
    scratch.Create(newSize, true);
    MRect all{0, 0, newSize.x - 1, newSize.y - 1};
    StretchBltKernel<MColorOp::Copy>(scratch, all, *this, 0.0f, 0.0f, static_cast<float>(width_ - 1),
                                     static_cast<float>(height_ - 1), MColor{0, 0, 0, 255});
  }
  // The old image may go only now, since the stretch reads from it. After the swaps scratch holds
  // the destroyed state.
  Destroy();
  std::swap(width_, scratch.width_);
  std::swap(height_, scratch.height_);
  std::swap(palettised_, scratch.palettised_);
  std::swap(pixelsInSysBitmap_, scratch.pixelsInSysBitmap_);
  std::swap(pixels_, scratch.pixels_);
  std::swap(palette_, scratch.palette_);
  std::swap(sysBitmap_, scratch.sysBitmap_);
  std::swap(alphaSysBitmap_, scratch.alphaSysBitmap_);
  // The clip rectangle is not among the swapped fields, so it is set anew for the new size.
  SetWholeClip();
}
