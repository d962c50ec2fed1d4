#pragma once
// Block transfer of a source rectangle onto the target, pixel for pixel:
// BitBltKernel<Op>, one per colour operation, changes each target pixel by
// BlendSourcePixel<Op> with the source pixel that lands on it and the
// constant alpha g (the alpha byte of the colour argument). Source pixel
// (sx, sy) lands on the rectangle's top-left corner.
//
// The rectangle is clipped in place (callers hand a copy) to the target's
// clip rectangle, the source position moving along, then to the source.
// A palettised source is read through its palette; a palettised target is
// left alone.

#include "foundation/MVector2DT.h"
#include "graphics/MBitmap.h"
#include "graphics/MRect.h"
#include "graphics/raster/BlendPixel.h"
#include "graphics/raster/BlockClip.h"
#include "values/MColorOp.h"

#include <algorithm>
#include <cstdint>

namespace blit {

// Changes n target pixels by the source pixels under them.
template <MColorOp Op>
inline void BlendSourceRow(MColor* d, const MColor* s, int32_t n, uint8_t g) noexcept {
  for (int32_t i = 0; i < n; ++i) MPixelOperation<Op>::Apply(d[i], s[i], SourceWeight(s[i], g));
}

// The vector forms; same results to the bit. Alphablend takes eight pixels
// a step where the processor has AVX2, else four.
void BlendSourceRowAlphablend(MColor* d, const MColor* s, int32_t n, uint8_t g) noexcept;
void BlendSourceRowAlphablendSse2(MColor* d, const MColor* s, int32_t n, uint8_t g) noexcept;
void BlendSourceRowAlphablendAvx2(MColor* d, const MColor* s, int32_t n, uint8_t g) noexcept;
void BlendSourceRowCopy(MColor* d, const MColor* s, int32_t n, uint8_t g) noexcept;

template <>
inline void BlendSourceRow<MColorOp::Alphablend>(MColor* d, const MColor* s, int32_t n, uint8_t g) noexcept {
  BlendSourceRowAlphablend(d, s, n, g);
}

template <>
inline void BlendSourceRow<MColorOp::Copy>(MColor* d, const MColor* s, int32_t n, uint8_t g) noexcept {
  BlendSourceRowCopy(d, s, n, g);
}

// Source row y, columns x .. x + n - 1, blended onto d; a palettised
// source goes through a small buffer of looked-up colours.
template <MColorOp Op>
inline void BlendSourceSpan(MColor* d, const MBitmap& source, int32_t x, int32_t y, int32_t n, uint8_t g) noexcept {
  const int64_t start = int64_t{y} * source.GetWidth() + x;
  if (const MColor* pixels = source.GetPixels()) {
    BlendSourceRow<Op>(d, pixels + start, n, g);
    return;
  }
  const MColor* palette = source.GetPalette();
  const uint8_t* indices = source.GetIndices();
  if (palette == nullptr || indices == nullptr) return;
  constexpr int32_t kChunk = 256;
  MColor buffer[kChunk];
  for (int32_t done = 0; done < n; done += kChunk) {
    const int32_t count = std::min(kChunk, n - done);
    for (int32_t i = 0; i < count; ++i) buffer[i] = palette[indices[start + done + i]];
    BlendSourceRow<Op>(d + done, buffer, count, g);
  }
}

}  // namespace blit

template <MColorOp Op>
void BitBltKernel(MBitmap& target, MRect& rect, const MBitmap& source, MVector2DT<int32_t> sourcePosition,
                  const MColor& color) noexcept {
  if (rect.left > rect.right || rect.top > rect.bottom) return;
  const MRect& clip = target.GetClipRect();
  const MBlockClip c =
      ClipBlockTransfer(rect, clip, sourcePosition.x, sourcePosition.y, source.GetWidth(), source.GetHeight());
  rect = c.ToRect();
  const int64_t left = c.left, top = c.top, right = c.right, bottom = c.bottom, x = c.x, y = c.y;
  if (right < left || bottom < top) return;
  MColor* pixels = target.GetPixels();
  if (pixels == nullptr) return;
  const int64_t width = target.GetWidth();
  const int32_t n = static_cast<int32_t>(right - left + 1);
  const int32_t sx = static_cast<int32_t>(x), sy = static_cast<int32_t>(y);
  const int32_t t = static_cast<int32_t>(top), l = static_cast<int32_t>(left);
  for (int32_t row = 0, rows = static_cast<int32_t>(bottom - top + 1); row < rows; ++row) {
    blit::BlendSourceSpan<Op>(pixels + (t + row) * width + l, source, sx, sy + row, n, color.alpha);
  }
}
