#pragma once
// Scaled transfers. StretchBltKernel<Op> scales a source rectangle along
// both axes onto the destination rectangle; StretchBltHKernel<Op> scales
// along the horizontal axis and repeats the source rows downwards (1:1,
// from the destination's unclipped top); StretchBltVKernel<Op> scales
// along the vertical axis and repeats the source columns to the right.
// Every target pixel changes by BlendSourcePixel<Op> with the bilinear
// sample of the source (MBitmap::SampleBilinear) and the constant alpha g
// (the alpha byte of the colour argument).
//
// Mapping of a scaled axis: the first destination pixel samples the source
// start, the last the source end, those between evenly spaced (end pixels
// aligned, not pixel centres; no area averaging when shrinking). Scale and
// source coordinates are single-precision floats; clipping moves the start
// so visible pixels keep their unclipped coordinates, and the destination
// is shortened where it would sample before 0 or after the last source
// pixel. A scaled axis that misses the source, and a tiled axis left
// without source rows, draw nothing.
//
// The destination rectangle is clipped in place (callers hand a copy). A
// palettised source is read through its palette; a palettised target is
// left alone. No allocation.

#include "graphics/MBitmap.h"
#include "graphics/MRect.h"
#include "graphics/raster/BitBltKernel.h"
#include "graphics/raster/BlendPixel.h"
#include "values/MColorOp.h"

#include <algorithm>
#include <cstdint>

namespace stretch {

// Toward zero, kept inside 32 bits (NaN gives 0).
inline int32_t Truncate(float v) noexcept {
  if (v != v) return 0;
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// One axis of a bilinear sample: the first of the two pixels blended and
// the weight 0..255 of the second.
struct Tap {
  int32_t index;
  int32_t weight;
};

// A coordinate on the last pixel blends the last pair with full weight on
// the second. The weight is the low byte of trunc(fraction * 255).
inline Tap AxisTap(float x, int32_t size) noexcept {
  int32_t i = Truncate(x);
  if (i < 0 || size < 2) {
    i = 0;
  } else if (i >= size - 1) {
    i = size - 2;
  }
  const float f = x - static_cast<float>(i);
  return {i, Truncate(f * 255.0f) & 255};
}

inline MColor Lerp(const MColor& a, const MColor& b, int32_t t) noexcept {
  const int32_t u = 255 - t;
  return {static_cast<uint8_t>((a.blue * u + b.blue * t) >> 8), static_cast<uint8_t>((a.green * u + b.green * t) >> 8),
          static_cast<uint8_t>((a.red * u + b.red * t) >> 8), static_cast<uint8_t>((a.alpha * u + b.alpha * t) >> 8)};
}

struct DirectPixels {
  const MColor* pixels;
  MColor operator()(int64_t i) const noexcept { return pixels[i]; }
};

struct PalettePixels {
  const MColor* palette;
  const uint8_t* indices;
  MColor operator()(int64_t i) const noexcept { return palette[indices[i]]; }
};

// Two horizontal blends (of rows iy and iy + 1), then one vertical; a
// source one pixel wide skips the horizontal blends, one pixel high takes
// the unblended pixel as its lower row.
template <typename Fetch>
inline MColor Sample(const Fetch& fetch, int32_t w, int32_t h, Tap tx, Tap ty) noexcept {
  const int64_t i = int64_t{ty.index} * w + tx.index;
  const MColor upper = w >= 2 ? Lerp(fetch(i), fetch(i + 1), tx.weight) : fetch(i);
  MColor lower;
  if (h < 2) {
    lower = fetch(i);
  } else {
    const int64_t j = i + w;
    lower = w >= 2 ? Lerp(fetch(j), fetch(j + 1), tx.weight) : fetch(j);
  }
  return Lerp(upper, lower, ty.weight);
}

// A scaled axis after clipping: destination pixels first .. last, pixel p
// sampling start + (p - first) * step.
struct ScaledAxis {
  int32_t first = 0;
  int32_t last = -1;
  float start = 0.0f;
  float step = 0.0f;

  float At(int32_t p) const noexcept { return start + static_cast<float>(p - first) * step; }
  // Successive pixels share source pixels (an enlarging axis).
  bool Dense() const noexcept { return step < 1.0f; }
};

// False when nothing of the axis is drawn.
inline bool MapScaledAxis(int32_t d0, int32_t d1, float s0, float s1, int32_t c0, int32_t c1, int32_t size,
                          ScaledAxis& axis) noexcept {
  if (d0 > d1 || s0 > s1) return false;
  // Outside the source the sampler has nothing to read.
  if (s1 < 0.0f || s0 > static_cast<float>(size - 1)) return false;
  const float scale = d1 == d0 ? 0.0f : (s1 - s0) / static_cast<float>(int64_t{d1} - d0);
  const float inverse = scale == 0.0f ? 0.0f : 1.0f / scale;
  int64_t first = d0, last = d1;
  if (d0 < c0) {
    first = c0;
    s0 += static_cast<float>(int64_t{c0} - d0) * scale;
  }
  if (s0 < 0.0f) {
    first -= Truncate(s0 * inverse);
    s0 = 0.0f;
  }
  if (d1 > c1) {
    last = c1;
    s1 -= static_cast<float>(int64_t{d1} - c1) * scale;
  }
  if (s1 >= static_cast<float>(size)) last = first + Truncate((static_cast<float>(size - 1) - s0) * inverse);
  // Float rounding must never take a pixel outside the clip.
  last = std::min<int64_t>(last, c1);
  if (last < first) return false;
  axis = {static_cast<int32_t>(first), static_cast<int32_t>(last), s0, scale};
  return true;
}

// A tiled axis after clipping: destination pixel p takes source pixel
// source + (p - origin) mod count.
struct TiledAxis {
  int32_t first = 0;
  int32_t last = -1;
  int32_t origin = 0;
  int32_t source = 0;
  int32_t count = 0;

  float At(int32_t p) const noexcept {
    return static_cast<float>(source + static_cast<int32_t>((int64_t{p} - origin) % count));
  }
  bool Dense() const noexcept { return false; }
};

inline bool MapTiledAxis(int32_t d0, int32_t d1, int32_t s0, int32_t s1, int32_t c0, int32_t c1, int32_t size,
                         TiledAxis& axis) noexcept {
  if (d0 > d1 || s0 > s1) return false;
  const int32_t first = std::max(d0, c0), last = std::min(d1, c1);
  s0 = std::max(s0, 0);
  s1 = std::min(s1, size - 1);
  const int64_t count = int64_t{s1} - s0 + 1;
  if (count < 1 || last < first) return false;
  axis = {first, last, d0, s0, static_cast<int32_t>(count)};
  return true;
}

// Rows top to bottom, each row's pixels left to right. Column taps are
// worked out once per call (per chunk of a wide destination), row taps
// once per row; both depend only on the pixel index, so this is the
// per-pixel mapping.
template <MColorOp Op, typename Fetch, typename Columns, typename Rows>
void Walk(MBitmap& target, const Fetch& fetch, int32_t w, int32_t h, const Columns& columns, const Rows& rows,
          uint8_t g) noexcept {
  MColor* pixels = target.GetPixels();
  const int64_t width = target.GetWidth();
  constexpr int32_t kChunk = 512;
  Tap taps[kChunk];
  const int32_t n = columns.last - columns.first + 1;
  const bool oneChunk = n <= kChunk;
  if (oneChunk) {
    for (int32_t i = 0; i < n; ++i) taps[i] = AxisTap(columns.At(columns.first + i), w);
  }
  for (int32_t y = rows.first; y <= rows.last; ++y) {
    const Tap ty = AxisTap(rows.At(y), h);
    MColor* d = pixels + y * width + columns.first;
    for (int32_t done = 0; done < n; done += kChunk) {
      const int32_t count = std::min(kChunk, n - done);
      if (!oneChunk) {
        for (int32_t i = 0; i < count; ++i) taps[i] = AxisTap(columns.At(columns.first + done + i), w);
      }
      for (int32_t i = 0; i < count; ++i) {
        const MColor s = Sample(fetch, w, h, taps[i], ty);
        MPixelOperation<Op>::Apply(d[done + i], s, SourceWeight(s, g));
      }
    }
  }
}

// The row forms of the sampler, for a 32-bit source. Column i blends row
// pixels index[i] and index[i] + 1 with weight t_i on the second, t_i kept
// four times at spread[4 i] (a pair of columns is one 16-byte vector).
// BlendColumns makes the horizontal blends of a row (pixel index[i] itself
// when the source is one pixel wide); BlendRows the vertical blend of two
// such rows with weight t on the lower; BlendColumnsAndRows both at once,
// for source rows r (upper) and r + 1 (lower) used by one destination row.
void BlendColumns(MColor* out, const MColor* row, const int32_t* index, const uint16_t* spread, int32_t n,
                  bool onePixelWide) noexcept;
void BlendRows(MColor* out, const MColor* upper, const MColor* lower, int32_t n, int32_t t) noexcept;
void BlendColumnsAndRows(MColor* out, const MColor* upper, const MColor* lower, const int32_t* index,
                         const uint16_t* spread, int32_t n, int32_t t) noexcept;

// The same pixels as Walk, row by row: the horizontal blends of a source
// row are made once and kept while successive destination rows use them.
// Only for a 32-bit source that is not the target.
template <MColorOp Op, typename Columns, typename Rows>
void WalkRows(MBitmap& target, const MBitmap& source, const Columns& columns, const Rows& rows, uint8_t g) noexcept {
  constexpr int32_t kMax = 1024;
  const int32_t n = columns.last - columns.first + 1;
  const int32_t w = source.GetWidth(), h = source.GetHeight();
  const MColor* pixels = source.GetPixels();
  int32_t index[kMax];
  alignas(16) uint16_t spread[4 * kMax];
  for (int32_t i = 0; i < n; ++i) {
    const Tap t = AxisTap(columns.At(columns.first + i), w);
    index[i] = t.index;
    for (int32_t k = 0; k < 4; ++k) spread[4 * i + k] = static_cast<uint16_t>(t.weight);
  }
  MColor buffers[2][kMax];
  MColor samples[kMax];
  int32_t keys[2] = {-1, -1};
  // Slot holding the horizontal blends of source row r, made in the slot
  // other than `keep` when missing.
  auto rowOf = [&](int32_t r, int32_t keep) -> int32_t {
    for (int32_t k = 0; k < 2; ++k) {
      if (keys[k] == r) return k;
    }
    const int32_t k = keep == 0 ? 1 : 0;
    BlendColumns(buffers[k], pixels + int64_t{r} * w, index, spread, n, w < 2);
    keys[k] = r;
    return k;
  };
  MColor* d = target.GetPixels() + int64_t{rows.first} * target.GetWidth() + columns.first;
  for (int32_t y = rows.first; y <= rows.last; ++y, d += target.GetWidth()) {
    const Tap ty = AxisTap(rows.At(y), h);
    if (h >= 2 && w >= 2 && !rows.Dense()) {
      const MColor* row = pixels + int64_t{ty.index} * w;
      BlendColumnsAndRows(samples, row, row + w, index, spread, n, ty.weight);
      blit::BlendSourceRow<Op>(d, samples, n, g);
      continue;
    }
    const int32_t upper = rowOf(ty.index, -1);
    if (h < 2) {
      // One row: the lower "row" is the unblended pixel.
      for (int32_t i = 0; i < n; ++i) samples[i] = pixels[int64_t{ty.index} * w + index[i]];
      BlendRows(samples, buffers[upper], samples, n, ty.weight);
    } else {
      const int32_t lower = rowOf(ty.index + 1, upper);
      BlendRows(samples, buffers[upper], buffers[lower], n, ty.weight);
    }
    blit::BlendSourceRow<Op>(d, samples, n, g);
  }
}

template <MColorOp Op, typename Columns, typename Rows>
void Run(MBitmap& target, MRect& rect, const MBitmap& source, const Columns& columns, const Rows& rows,
         uint8_t g) noexcept {
  rect = {columns.first, rows.first, columns.last, rows.last};
  if (target.GetPixels() == nullptr) return;
  const int32_t w = source.GetWidth(), h = source.GetHeight();
  if (const MColor* pixels = source.GetPixels()) {
    if (&source != &target && columns.last - columns.first < 1024) {
      WalkRows<Op>(target, source, columns, rows, g);
    } else {
      Walk<Op>(target, DirectPixels{pixels}, w, h, columns, rows, g);
    }
  } else if (source.GetPalette() != nullptr && source.GetIndices() != nullptr) {
    Walk<Op>(target, PalettePixels{source.GetPalette(), source.GetIndices()}, w, h, columns, rows, g);
  }
}

}  // namespace stretch

template <MColorOp Op>
void StretchBltKernel(MBitmap& target, MRect& rect, const MBitmap& source, float left, float top, float right,
                      float bottom, const MColor& color) noexcept {
  if (source.GetWidth() < 1 || source.GetHeight() < 1) return;
  const MRect& clip = target.GetClipRect();
  stretch::ScaledAxis columns, rows;
  if (!stretch::MapScaledAxis(rect.left, rect.right, left, right, clip.left, clip.right, source.GetWidth(), columns))
    return;
  if (!stretch::MapScaledAxis(rect.top, rect.bottom, top, bottom, clip.top, clip.bottom, source.GetHeight(), rows))
    return;
  stretch::Run<Op>(target, rect, source, columns, rows, color.alpha);
}

template <MColorOp Op>
void StretchBltHKernel(MBitmap& target, MRect& rect, const MBitmap& source, float left, int32_t top, float right,
                       int32_t bottom, const MColor& color) noexcept {
  if (source.GetWidth() < 1 || source.GetHeight() < 1) return;
  const MRect& clip = target.GetClipRect();
  stretch::ScaledAxis columns;
  stretch::TiledAxis rows;
  if (!stretch::MapScaledAxis(rect.left, rect.right, left, right, clip.left, clip.right, source.GetWidth(), columns))
    return;
  if (!stretch::MapTiledAxis(rect.top, rect.bottom, top, bottom, clip.top, clip.bottom, source.GetHeight(), rows))
    return;
  stretch::Run<Op>(target, rect, source, columns, rows, color.alpha);
}

template <MColorOp Op>
void StretchBltVKernel(MBitmap& target, MRect& rect, const MBitmap& source, int32_t left, float top, int32_t right,
                       float bottom, const MColor& color) noexcept {
  if (source.GetWidth() < 1 || source.GetHeight() < 1) return;
  const MRect& clip = target.GetClipRect();
  stretch::TiledAxis columns;
  stretch::ScaledAxis rows;
  if (!stretch::MapTiledAxis(rect.left, rect.right, left, right, clip.left, clip.right, source.GetWidth(), columns))
    return;
  if (!stretch::MapScaledAxis(rect.top, rect.bottom, top, bottom, clip.top, clip.bottom, source.GetHeight(), rows))
    return;
  stretch::Run<Op>(target, rect, source, columns, rows, color.alpha);
}
