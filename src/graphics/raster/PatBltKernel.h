#pragma once
// Pattern transfer: PatBltKernel<Op>, one per colour operation, fills the
// destination rectangle with the tile (a rectangle of the pattern bitmap)
// repeated both ways from the origin, the point on which the tile's
// top-left pixel lands. Each target pixel changes by BlendSourcePixel<Op>
// with the pattern pixel on it and the constant alpha g (the alpha byte of
// the colour argument).
//
// The rectangle is clipped in place (callers hand a copy) to the target's
// clip rectangle; the pattern stays anchored at the origin however much is
// cut. The tile is cut to the pattern bitmap; an empty tile draws nothing.

#include "graphics/MBitmap.h"
#include "graphics/MRect.h"
#include "graphics/raster/BitBltKernel.h"
#include "values/MColorOp.h"

#include <algorithm>
#include <cstdint>

template <MColorOp Op>
void PatBltKernel(MBitmap& target, MRect& rect, const MBitmap& pattern, const MRect& tile, const MColor& color,
                  int32_t originX, int32_t originY) noexcept {
  const MRect& clip = target.GetClipRect();
  rect.left = std::max(rect.left, clip.left);
  rect.top = std::max(rect.top, clip.top);
  rect.right = std::min(rect.right, clip.right);
  rect.bottom = std::min(rect.bottom, clip.bottom);
  // A tile reaching outside the pattern would read outside it.
  const int32_t sL = std::max(tile.left, 0), sT = std::max(tile.top, 0);
  const int32_t sR = std::min(tile.right, pattern.GetWidth() - 1);
  const int32_t sB = std::min(tile.bottom, pattern.GetHeight() - 1);
  const int64_t w = int64_t{sR} - sL + 1, h = int64_t{sB} - sT + 1;
  if (w < 1 || h < 1) return;
  if (rect.top > rect.bottom || rect.left > rect.right) return;
  MColor* pixels = target.GetPixels();
  if (pixels == nullptr) return;
  // Remainders in 0 .. w - 1 and 0 .. h - 1 whatever the signs.
  const int32_t px = static_cast<int32_t>(((int64_t{rect.left} - originX) % w + w) % w);
  const int32_t py = static_cast<int32_t>(((int64_t{rect.top} - originY) % h + h) % h);
  const int64_t width = target.GetWidth();
  const int32_t n = rect.right - rect.left + 1;
  int32_t r = sT + py;
  for (int32_t y = rect.top; y <= rect.bottom; ++y) {
    if (r > sB) r = sT;
    MColor* d = pixels + y * width + rect.left;
    // The row in runs: from the phase to the tile's right edge, then whole
    // tile rows, the last cut.
    int32_t c = sL + px;
    for (int32_t done = 0; done < n;) {
      const int32_t run = std::min(n - done, sR - c + 1);
      blit::BlendSourceSpan<Op>(d + done, pattern, c, r, run, color.alpha);
      done += run;
      c = sL;
    }
    ++r;
  }
}
