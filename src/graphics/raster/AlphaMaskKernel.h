#pragma once
// Drawing a solid colour through an alpha mask: AlphaMaskKernel<Op>, one per
// colour operation, changes each pixel of the destination rectangle by
// BlendPixel<Op> with the coverage of the mask pixel that lands on it. Mask
// pixel (mx, my) lands on the rectangle's top-left corner.
//
// The rectangle is clipped in place (callers hand a copy) to the target's
// clip rectangle, moving the mask position by what is cut at the left and
// top, then to the mask. Without a run list every pixel of the clipped
// rectangle is changed, zero coverage included (weight 0 still blends);
// with one only the pixels of the runs are. A palettised target is left
// alone.

#include "foundation/MEnumerations.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MRect.h"
#include "graphics/raster/BlendPixel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace alphamask {

// Changes n pixels by the coverage bytes under them.
template <MColorOp Op>
inline void BlendRow(MColor* d, const uint8_t* coverage, int32_t n, const MColor& color) noexcept {
  for (int32_t i = 0; i < n; ++i) MPixelOperation<Op>::Apply(d[i], color, SolidWeight(color, coverage[i]));
}

// The four-pixels-at-once form of Alphablend; same results to the bit.
void BlendRowAlphablend(MColor* d, const uint8_t* coverage, int32_t n, const MColor& color) noexcept;

template <>
inline void BlendRow<MColorOp::Alphablend>(MColor* d, const uint8_t* coverage, int32_t n,
                                           const MColor& color) noexcept {
  BlendRowAlphablend(d, coverage, n, color);
}

// Mask row v, columns u .. u + n - 1: the coverage is gathered from the
// sectors, whole 16-byte sector rows at a time, and handed to the row blend.
template <MColorOp Op>
inline void BlendMaskSpan(MColor* d, const MAlphaMask& mask, int32_t u, int32_t v, int32_t n,
                          const MColor& color) noexcept {
  const MAlphaMaskSector* row = mask.GetSectors() + mask.GetSectorsPerRow() * (v >> 4);
  const int32_t offset = (v & 15) << 4;
  constexpr int32_t kStretch = 256;
  alignas(16) uint8_t coverage[kStretch];
  while (n > 0) {
    const int32_t column = u & 15;
    const int32_t stretch = std::min(n, kStretch - column);
    const int32_t sectors = (column + stretch + 15) >> 4;
    const MAlphaMaskSector* s = row + (u >> 4);
    for (int32_t j = 0; j < sectors; ++j) {
      if (s[j].block != nullptr) {
        std::memcpy(coverage + 16 * j, s[j].block + offset, 16);
      } else {
        std::memset(coverage + 16 * j, s[j].uniform, 16);
      }
    }
    BlendRow<Op>(d, coverage + column, stretch, color);
    d += stretch;
    u += stretch;
    n -= stretch;
  }
}

}  // namespace alphamask

template <MColorOp Op>
void AlphaMaskKernel(MBitmap& target, MRect& rect, const MAlphaMask& mask, int32_t mx, int32_t my,
                     const MColor& color) noexcept {
  if (rect.left > rect.right || rect.top > rect.bottom) return;
  const MRect& clip = target.GetClipRect();
  // 64-bit steps: positions far outside give no overflow.
  int64_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom, x = mx, y = my;
  if (left < clip.left) {
    x += clip.left - left;
    left = clip.left;
  }
  if (top < clip.top) {
    y += clip.top - top;
    top = clip.top;
  }
  if (x < 0) {
    left -= x;
    x = 0;
  }
  if (y < 0) {
    top -= y;
    y = 0;
  }
  if (right > clip.right) right = clip.right;
  if (bottom > clip.bottom) bottom = clip.bottom;
  if (right - left + x >= mask.GetWidth()) right = mask.GetWidth() - x + left - 1;
  if (bottom - top + y >= mask.GetHeight()) bottom = mask.GetHeight() - y + top - 1;
  rect = {static_cast<int32_t>(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX)),
          static_cast<int32_t>(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX)),
          static_cast<int32_t>(std::clamp<int64_t>(right, INT32_MIN, INT32_MAX)),
          static_cast<int32_t>(std::clamp<int64_t>(bottom, INT32_MIN, INT32_MAX))};
  if (right < left || bottom < top) return;
  MColor* pixels = target.GetPixels();
  if (pixels == nullptr) return;
  const int64_t width = target.GetWidth();
  const int32_t maskX = static_cast<int32_t>(x), maskY = static_cast<int32_t>(y);
  const int32_t l = static_cast<int32_t>(left), t = static_cast<int32_t>(top);
  const MAlphaMaskRunList* runs = mask.GetRunList();
  if (runs == nullptr) {
    const int32_t n = static_cast<int32_t>(right - left + 1);
    for (int32_t row = t; row <= bottom; ++row) {
      alphamask::BlendMaskSpan<Op>(pixels + row * width + l, mask, maskX, maskY + (row - t), n, color);
    }
    return;
  }
  const int32_t lastU = static_cast<int32_t>(right - left) + maskX;
  const int32_t lastV = static_cast<int32_t>(bottom - top) + maskY;
  int32_t i = 0;
  while (i < runs->count && runs->runs[i].row < maskY) ++i;
  for (; i < runs->count; ++i) {
    const MAlphaMaskRun& run = runs->runs[i];
    if (run.row > lastV) break;
    const int32_t u0 = std::max(run.first, maskX);
    const int32_t u1 = std::min(run.last, lastU);
    if (u0 > u1) continue;
    MColor* d = pixels + (run.row + t - maskY) * width + (u0 + l - maskX);
    alphamask::BlendMaskSpan<Op>(d, mask, u0, run.row, u1 - u0 + 1, color);
  }
}
