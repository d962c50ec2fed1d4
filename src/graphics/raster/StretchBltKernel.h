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

#include "foundation/MEnumerations.h"
#include "graphics/MBitmap.h"
#include "graphics/MRect.h"
#include "graphics/raster/BlendPixel.h"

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

template <MColorOp Op, typename Columns, typename Rows>
void Run(MBitmap& target, MRect& rect, const MBitmap& source, const Columns& columns, const Rows& rows,
         uint8_t g) noexcept {
  rect = {columns.first, rows.first, columns.last, rows.last};
  if (target.GetPixels() == nullptr) return;
  const int32_t w = source.GetWidth(), h = source.GetHeight();
  if (const MColor* pixels = source.GetPixels()) {
    Walk<Op>(target, DirectPixels{pixels}, w, h, columns, rows, g);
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
