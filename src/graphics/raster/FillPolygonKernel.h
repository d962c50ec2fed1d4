#pragma once
// Filled polygons without anti-aliasing, one instance per colour
// operation. FillPolygonKernel closes the outline (the last vertex joins
// the first) and turns every non-horizontal edge into an MPolygonEdge;
// PolygonSpanKernel sorts them, walks the rows from the top with an active
// edge list and paints, inside the clip, the spans that its pairing rule
// finds: a span runs from an opening edge to the next edge of the opposite
// direction, passing over touching vertices inside it and taking in a run
// of closing-direction edges after it. Every pixel gets full coverage, so
// the weight is the colour's alpha. Palettised and empty targets are left
// alone.
//
// The walk starts at the clip's top row: the edges above it are never
// stepped, so however far outside a vertex lies, the cost follows the rows
// drawn. Both kernels return the number of rows they visited.

#include "foundation/MList.h"
#include "graphics/MBitmap.h"
#include "graphics/MPolygonEdge.h"
#include "graphics/raster/BlendPixel.h"

#include <algorithm>
#include <cstdlib>
#include <emmintrin.h>

namespace polygonfill {

// x0 + (x1 - x0) * (y - y0) / (y1 - y0), truncated toward zero. 64 bits
// hold the product unless both factors reach 2^31; then 128.
inline int32_t ColumnAt(const MPolygonEdge& e) noexcept {
  const int64_t run = int64_t{e.x1} - e.x0, rise = int64_t{e.y1} - e.y0, down = int64_t{e.y} - e.y0;
  if (std::llabs(run) < (int64_t{1} << 31) && down < (int64_t{1} << 31)) {
    return static_cast<int32_t>(e.x0 + run * down / rise);
  }
  return static_cast<int32_t>(e.x0 + static_cast<__int128>(run) * down / rise);
}

// The column of an edge on a row inside its span.
inline int32_t ColumnOnRow(MPolygonEdge e, int32_t row) noexcept {
  e.y = row;
  return ColumnAt(e);
}

// The active edges on the clip's top row when the walk starts there: those
// that reach it, at their columns there, in the order the walk from their
// upper ends gives: by column; on equal columns the edges that were already
// active first, those by their columns on the row above, then by upper
// end; edges that join on the row itself in table order.
inline void EnterAt(MPolygonEdgeList& table, int32_t& next, int32_t row, MPolygonEdgeList& active) {
  const int32_t count = table.GetCount();
  for (; next < count && table[next].y0 <= row; ++next) {
    MPolygonEdge e = table[next];
    if (e.y1 < row) continue;
    e.y = row;
    e.x = ColumnAt(e);
    active.Add(e);
  }
  std::stable_sort(active.GetData(), active.GetData() + active.GetCount(),
                   [row](const MPolygonEdge& a, const MPolygonEdge& b) {
                     if (a.x != b.x) return a.x < b.x;
                     const bool aEarlier = a.y0 < row, bEarlier = b.y0 < row;
                     if (aEarlier != bEarlier) return aEarlier;
                     if (!aEarlier) return false;
                     const int32_t ax = ColumnOnRow(a, row - 1), bx = ColumnOnRow(b, row - 1);
                     if (ax != bx) return ax < bx;
                     return a.y0 < b.y0;
                   });
}

// Bidirectional bubble sort by column; equal columns keep their order.
inline void SortActive(MPolygonEdge* e, int32_t n) noexcept {
  for (;;) {
    bool swapped = false;
    for (int32_t i = 0; i + 1 < n; ++i) {
      if (e[i].x > e[i + 1].x) {
        std::swap(e[i], e[i + 1]);
        swapped = true;
      }
    }
    if (!swapped) return;
    swapped = false;
    for (int32_t i = n - 2; i >= 0; --i) {
      if (e[i].x > e[i + 1].x) {
        std::swap(e[i], e[i + 1]);
        swapped = true;
      }
    }
    if (!swapped) return;
  }
}

// Calls paint(first, last) for the column runs of one row, each inside the
// clip columns, left to right.
template <typename Paint>
void Spans(const MPolygonEdge* e, int32_t n, const MRect& clip, Paint&& paint) {
  int32_t start = clip.left;
  int32_t i = 0;
  while (i < n) {
    const int32_t d = e[i].direction;
    start = std::max(start, e[i].x);
    int32_t j = i + 1;
    while (j < n - 1) {
      if (j < n - 2 && e[j].x == e[j + 1].x && e[j].direction != e[j + 1].direction) {
        j += 2;
      } else if (e[j].direction != d) {
        break;
      } else {
        ++j;
      }
    }
    if (j < n && e[j].x != e[j - 1].x) {
      while (j < n - 2 && e[j + 1].direction != d) ++j;
    }
    const int32_t end = e[std::min(j, n - 1)].x;
    i = j + 1;
    if (start <= clip.right && end >= clip.left) {
      const int32_t last = std::max(start, std::min(end, clip.right));
      paint(start, last);
      if (last == INT32_MAX) return;
      start = last + 1;
    }
  }
}

// Paints columns first..last of one row at full coverage.
template <MColorOp Op>
inline void PaintSpan(MColor* line, int32_t first, int32_t last, const MColor& color, int32_t weight) noexcept {
  for (int32_t x = first; x <= last; ++x) MPixelOperation<Op>::Apply(line[x], color, weight);
}

// Alphablend four pixels at a time, to the bit the same as the formula:
// each colour channel (o * w + d * (255 - w)) >> 8 in 16-bit lanes (the
// sum stays below 65536), the alpha lane multiplied by 256 so it comes back
// unchanged.
template <>
inline void PaintSpan<MColorOp::Alphablend>(MColor* line, int32_t first, int32_t last, const MColor& color,
                                            int32_t weight) noexcept {
  const int16_t keep = static_cast<int16_t>(255 - weight);
  const __m128i mul = _mm_setr_epi16(keep, keep, keep, 256, keep, keep, keep, 256);
  const auto add16 = [&](int c) { return static_cast<int16_t>(c * weight); };
  const __m128i add = _mm_setr_epi16(add16(color.blue), add16(color.green), add16(color.red), 0, add16(color.blue),
                                     add16(color.green), add16(color.red), 0);
  const __m128i zero = _mm_setzero_si128();
  int32_t x = first;
  for (; last - x >= 3; x += 4) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), mul), add), 8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), mul), add), 8);
    d = _mm_packus_epi16(lo, hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), d);
  }
  for (; x <= last; ++x) MPixelOperation<MColorOp::Alphablend>::Apply(line[x], color, weight);
}

}  // namespace polygonfill

template <MColorOp Op>
int64_t PolygonSpanKernel(MBitmap& bitmap, MPolygonEdgeList& table, const MColor& color) {
  const int32_t count = table.GetCount();
  if (count == 0) return 0;
  MColor* pixels = bitmap.GetPixels();
  if (pixels == nullptr) return 0;
  const int64_t width = bitmap.GetWidth();
  const MRect clip = bitmap.GetClipRect();
  if (clip.IsEmpty()) return 0;
  table.Sort(0, count - 1);

  const int32_t weight = color.alpha;
  MPolygonEdgeList active;
  int32_t next = 0;
  int32_t row = table[0].y0;
  if (row < clip.top) {
    row = clip.top;
    polygonfill::EnterAt(table, next, row, active);
  } else {
    while (next < count && table[next].y0 == row) active.Add(table[next++]);
  }
  int64_t visited = 0;
  while (!active.IsEmpty()) {
    if (row > clip.bottom) break;
    ++visited;
    if (row >= clip.top) {
      MColor* line = pixels + row * width;
      polygonfill::Spans(active.GetData(), active.GetCount(), clip, [&](int32_t first, int32_t last) {
        polygonfill::PaintSpan<Op>(line, first, last, color, weight);
      });
    }
    for (int32_t i = 0; i < active.GetCount();) {
      MPolygonEdge& e = active[i];
      ++e.y;
      if (e.y > e.y1) {
        active.RemoveAt(i);
        continue;
      }
      e.x = polygonfill::ColumnAt(e);
      ++i;
    }
    ++row;
    while (next < count && table[next].y0 == row) active.Add(table[next++]);
    polygonfill::SortActive(active.GetData(), active.GetCount());
  }
  return visited;
}

template <MColorOp Op>
int64_t FillPolygonKernel(MBitmap& bitmap, const MList<MVector2DT<int32_t>>& points, const MColor& color) {
  const int32_t count = points.GetCount();
  MPolygonEdgeList table;
  for (int32_t i = 0; i < count; ++i) {
    const MVector2DT<int32_t> prev = points[i == 0 ? count - 1 : i - 1], cur = points[i];
    if (prev.y == cur.y) continue;
    const bool down = prev.y < cur.y;
    const MVector2DT<int32_t> upper = down ? prev : cur, lower = down ? cur : prev;
    table.Add({upper.x, upper.y, upper.x, upper.y, lower.x, lower.y, down ? 1 : -1});
  }
  return PolygonSpanKernel<Op>(bitmap, table, color);
}
