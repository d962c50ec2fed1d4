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

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MRect.h"
#include "graphics/raster/BlendPixel.h"
#include "graphics/raster/BlockClip.h"
#include "values/MColorOp.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace alphamask {

// Changes n pixels by the coverage bytes under them.
template <MColorOp Op>
inline void BlendRow(MColor* d, const uint8_t* coverage, int32_t n, const MColor& color) noexcept {
  for (int32_t i = 0; i < n; ++i) MPixelOperation<Op>::Apply(d[i], color, SolidWeight(color, coverage[i]));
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

namespace alphamask {

// The rectangle after clipping, with the mask pixel on its top-left corner.
struct ClippedArea {
  MColor* pixels;
  int64_t width;  // of the target
  int32_t left, top, right, bottom;
  int32_t maskX, maskY;
};

// Clips in place; false when nothing is to be drawn.
inline bool Clip(MBitmap& target, MRect& rect, const MAlphaMask& mask, int32_t mx, int32_t my,
                 ClippedArea& area) noexcept {
  if (rect.left > rect.right || rect.top > rect.bottom) return false;
  const MRect& clip = target.GetClipRect();
  const MBlockClip c = ClipBlockTransfer(rect, clip, mx, my, mask.GetWidth(), mask.GetHeight());
  rect = c.ToRect();
  const int64_t left = c.left, top = c.top, right = c.right, bottom = c.bottom, x = c.x, y = c.y;
  if (right < left || bottom < top) return false;
  area.pixels = target.GetPixels();
  if (area.pixels == nullptr) return false;
  area.width = target.GetWidth();
  area.left = rect.left;
  area.top = rect.top;
  area.right = rect.right;
  area.bottom = rect.bottom;
  area.maskX = static_cast<int32_t>(x);
  area.maskY = static_cast<int32_t>(y);
  return true;
}

// Hands span(target pixel, mask u, mask v, count) every row of the area,
// or with a run list every run cut to the area.
template <typename Span>
inline void Walk(const ClippedArea& a, const MAlphaMask& mask, Span span) noexcept {
  const MAlphaMaskRunList* runs = mask.GetRunList();
  if (runs == nullptr) {
    const int32_t n = a.right - a.left + 1;
    for (int32_t row = a.top; row <= a.bottom; ++row) {
      span(a.pixels + row * a.width + a.left, a.maskX, a.maskY + (row - a.top), n);
    }
    return;
  }
  const int32_t lastU = a.right - a.left + a.maskX;
  const int32_t lastV = a.bottom - a.top + a.maskY;
  int32_t i = 0;
  while (i < runs->count && runs->runs[i].row < a.maskY) ++i;
  for (; i < runs->count; ++i) {
    const MAlphaMaskRun& run = runs->runs[i];
    if (run.row > lastV) break;
    const int32_t u0 = std::max(run.first, a.maskX);
    const int32_t u1 = std::min(run.last, lastU);
    if (u0 > u1) continue;
    span(a.pixels + (run.row + a.top - a.maskY) * a.width + (u0 + a.left - a.maskX), u0, run.row, u1 - u0 + 1);
  }
}

// The two walks of AlphaMaskKernel<Alphablend>, four pixels at a time and,
// where the processor has AVX2, eight; the kernel picks one.
void AlphablendWalkSse2(const ClippedArea& area, const MAlphaMask& mask, const MColor& color) noexcept;
void AlphablendWalkAvx2(const ClippedArea& area, const MAlphaMask& mask, const MColor& color) noexcept;
bool HasAvx2() noexcept;

}  // namespace alphamask

template <MColorOp Op>
void AlphaMaskKernel(MBitmap& target, MRect& rect, const MAlphaMask& mask, int32_t mx, int32_t my,
                     const MColor& color) noexcept {
  alphamask::ClippedArea area;
  if (!alphamask::Clip(target, rect, mask, mx, my, area)) return;
  alphamask::Walk(area, mask, [&](MColor* d, int32_t u, int32_t v, int32_t n) {
    alphamask::BlendMaskSpan<Op>(d, mask, u, v, n, color);
  });
}

// Alphablend, the operation of text, has a four-pixels-at-once form with the
// same results to the bit.
template <>
void AlphaMaskKernel<MColorOp::Alphablend>(MBitmap& target, MRect& rect, const MAlphaMask& mask, int32_t mx, int32_t my,
                                           const MColor& color) noexcept;
