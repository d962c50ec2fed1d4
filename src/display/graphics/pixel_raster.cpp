/*
 * Composites, copies and draws shapes on blocks of 32-bit pixels, in software. The exported
 * functions cut the caller's clip to the target block and write only inside the result, so target
 * areas and shapes may reach past the block, while source areas must lie within theirs. Both
 * blends share one geometry routine that hands whole rows to a row function, and the scalar, SSE2
 * and AVX2 row functions do the same arithmetic, so a change to one belongs in all three.
 * Rectangles, rounded rectangles and ellipses become one shape filled row by row; polygons use
 * even-odd filling and clipped lines. The only state kept between calls is the cached AVX2 flag.
 */
#include "display/graphics/pixel_raster.h"

#include "platform/system/instruction_sets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <vector>

namespace vellisant::platform {

namespace {

// Reversed rectangles count as empty too, which lets callers pass the result of intersect straight
// in.
bool is_empty(const raster_rect& r) noexcept { return r.right <= r.left || r.bottom <= r.top; }

// Rectangles that do not meet give a reversed result rather than a normalised one, so test it with
// is_empty before using its width or height.
raster_rect intersect(const raster_rect& a, const raster_rect& b) noexcept {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Looks at the edges only; a reversed rectangle can pass, so callers rule out empty areas first.
bool inside_block(const pixel_block& block, const raster_rect& r) noexcept {
  return r.left >= 0 && r.top >= 0 && r.right <= block.width && r.bottom <= block.height;
}

// Nearest sample: destination offset i of n maps to source offset
// floor((i + 0.5) * m / n) of m.
std::int32_t nearest(std::int32_t i, std::int32_t n, std::int32_t m) noexcept {
  // The centre of each destination pixel picks the source. Enlarging 2 to 4 gives offsets 0, 0, 1,
  // 1; shrinking 4 to 2 gives 1, 3. For 0 <= i < n the result stays below m, because (2i + 1) / 2n
  // is below 1, and it does not decrease as i grows. The product is formed in 64 bits so that
  // large sizes do not overflow.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(2 * static_cast<std::int64_t>(i) + 1) * m) /
                                   (2 * static_cast<std::int64_t>(n)));
}

// Source-over for one pixel, on all four bytes alike. With per_pixel the source colours must
// already be multiplied by their alpha. Example at alpha 255: source 0x80800000 over 0xFF0000FF
// keeps 255 - 128 = 127 of the target, so blue becomes 127, the 0x80 byte of the colour stays 128
// and alpha is 128 + 127 = 255, giving 0xFF80007F.
inline std::uint32_t blend_one(std::uint32_t s, std::uint32_t d, std::uint32_t alpha, bool per_pixel) noexcept {
  // Without per_pixel the source's own alpha byte has no say in the weight; it is blended like a
  // colour byte.
  const std::uint32_t keep = per_pixel ? 255 - mul_un8(s >> 24, alpha) : 255 - alpha;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t v = mul_un8((s >> shift) & 0xFF, alpha) + mul_un8((d >> shift) & 0xFF, keep);
    // The sum passes 255 only when a source colour is larger than its alpha. The cap keeps it from
    // carrying into the next byte, and the vector forms match it with a saturating add.
    out |= std::min<std::uint32_t>(v, 255) << shift;
  }
  return out;
}

// mul_un8 of eight 16-bit lanes: (t + (t >> 8)) >> 8 equals (t * 257) >> 16
// for every 16-bit t, one high multiply.
inline __m128i mul_lanes(__m128i x, __m128i y) noexcept {
  // With both factors at most 255 the largest sum is 255 * 255 + 128 = 65153, which still fits an
  // unsigned 16-bit lane. Larger inputs would wrap.
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(128));
  return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}

// Four pixels of a 1:1 row at once; the tail one at a time.
void blend_row_sse2(std::uint32_t* d, const std::uint32_t* s, std::int32_t n, std::uint32_t alpha,
                    bool per_pixel) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ca = _mm_set1_epi16(static_cast<short>(alpha));
  const __m128i full = _mm_set1_epi16(255);
  // Opaque pixels at full strength replace the target unchanged.
  const bool opaque = per_pixel && alpha == 255;
  const __m128i alpha_bytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  std::int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    // Premultiplied zero pixels leave the target as it was.
    if (per_pixel && _mm_movemask_epi8(_mm_cmpeq_epi32(sp, zero)) == 0xFFFF) continue;
    // The mask clears the three colour bytes on both sides of the comparison, so they compare
    // equal and only the alpha bytes decide. All four pixels must be opaque, otherwise the group
    // takes the full blend.
    if (opaque && _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(sp, alpha_bytes), alpha_bytes)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sp);
      continue;
    }
    const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    // Widen bytes to 16-bit lanes, two pixels in each half, to make room for the products.
    __m128i slo = _mm_unpacklo_epi8(sp, zero);
    __m128i shi = _mm_unpackhi_epi8(sp, zero);
    __m128i dlo = _mm_unpacklo_epi8(dp, zero);
    __m128i dhi = _mm_unpackhi_epi8(dp, zero);
    slo = mul_lanes(slo, ca);
    shi = mul_lanes(shi, ca);
    __m128i klo, khi;
    if (per_pixel) {
      // Spread each pixel's weighted alpha (lane 3 of 4) over its lanes.
      klo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF);
      khi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF);
      // The alpha used here is already weighted by the constant alpha, as in blend_one. Taking it
      // before the multiplication would keep too little of the target.
      klo = _mm_sub_epi16(full, klo);
      khi = _mm_sub_epi16(full, khi);
    } else {
      klo = khi = _mm_sub_epi16(full, ca);
    }
    dlo = mul_lanes(dlo, klo);
    dhi = mul_lanes(dhi, khi);
    // Packing low before high restores the pixel order. The byte-wise saturating add is the
    // counterpart of the cap at 255 in blend_one.
    const __m128i out = _mm_adds_epu8(_mm_packus_epi16(slo, shi), _mm_packus_epi16(dlo, dhi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
  }
  for (; i < n; ++i) d[i] = blend_one(s[i], d[i], alpha, per_pixel);
}

// The same eight pixels at a time, for processors with AVX2 (picked at
// run time); the tail goes to the four-pixel form.
__attribute__((target("avx2"))) void blend_row_avx2(std::uint32_t* d, const std::uint32_t* s, std::int32_t n,
                                                    std::uint32_t alpha, bool per_pixel) noexcept {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ca = _mm256_set1_epi16(static_cast<short>(alpha));
  const __m256i full = _mm256_set1_epi16(255);
  const __m256i rounding = _mm256_set1_epi16(128);
  const __m256i by257 = _mm256_set1_epi16(257);
  const bool opaque = per_pixel && alpha == 255;
  const __m256i alpha_bytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  // The lambda carries the target attribute itself, since the intrinsics in its body need AVX2
  // enabled for the function they are in. It computes what mul_lanes does, on sixteen lanes.
  auto mul = [&](__m256i x, __m256i y) __attribute__((target("avx2"))) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(x, y), rounding), by257);
  };
  std::int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    // Skipping zero pixels is right only with per_pixel: there they keep 255 of the target. With a
    // constant alpha alone, a zero source still darkens the target and must be blended.
    if (per_pixel && _mm256_testz_si256(sp, sp)) continue;
    // Opaque pixels at full strength replace the target: the blend gives
    // them back unchanged.
    if (opaque && _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(sp, alpha_bytes), alpha_bytes)) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sp);
      continue;
    }
    const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    const __m256i slo = mul(_mm256_unpacklo_epi8(sp, zero), ca);
    const __m256i shi = mul(_mm256_unpackhi_epi8(sp, zero), ca);
    __m256i klo, khi;
    if (per_pixel) {
      klo = _mm256_sub_epi16(full, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(slo, 0xFF), 0xFF));
      khi = _mm256_sub_epi16(full, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(shi, 0xFF), 0xFF));
    } else {
      klo = khi = _mm256_sub_epi16(full, ca);
    }
    const __m256i dlo = mul(_mm256_unpacklo_epi8(dp, zero), klo);
    const __m256i dhi = mul(_mm256_unpackhi_epi8(dp, zero), khi);
    // The unpack and pack instructions both work within each 128-bit half, so the pixels come back
    // in order without a permute across the halves.
    const __m256i out = _mm256_adds_epu8(_mm256_packus_epi16(slo, shi), _mm256_packus_epi16(dlo, dhi));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), out);
  }
  // At most seven pixels are left; the four-pixel form takes one group if it can and does the rest
  // singly.
  if (i < n) blend_row_sse2(d + i, s + i, n - i, alpha, per_pixel);
}

// The processor is queried on the first call only; later calls read the stored answer. This check
// must guard each call of blend_row_avx2, whose instructions fault on a processor without them.
bool has_avx2() noexcept {
  static const bool avx2 = detect_instruction_sets().avx2;
  return avx2;
}

void blend_row_fast(std::uint32_t* d, const std::uint32_t* s, std::int32_t n, std::uint32_t alpha,
                    bool per_pixel) noexcept {
  // Short rows (the edges of framed images) cost more to set up than to
  // blend one pixel at a time.
  if (n < 8) {
    // The same shortcut as in the vector forms: an opaque source at alpha 255 keeps 0 of the
    // target, so copying it equals blending it.
    const bool opaque = per_pixel && alpha == 255;
    for (std::int32_t i = 0; i < n; ++i)
      d[i] = opaque && (s[i] >> 24) == 255 ? s[i] : blend_one(s[i], d[i], alpha, per_pixel);
    return;
  }
  if (has_avx2()) {
    blend_row_avx2(d, s, n, alpha, per_pixel);
  } else {
    blend_row_sse2(d, s, n, alpha, per_pixel);
  }
}

// Shared geometry of the fast and the reference blend; only `row` differs. It receives a target
// run, a source run of the same length n > 0, the constant alpha and the per_pixel flag, and needs
// to know nothing of clips or scaling.
template <typename Row>
bool blend_areas(const pixel_block& dst, const raster_rect& clip, const raster_rect& dst_area, const pixel_block& src,
                 const raster_rect& src_area, std::uint8_t alpha, bool per_pixel, Row row) noexcept {
  // An empty area is a successful no-op, and this comes before the pointer checks, so it succeeds
  // even with null pixels. False means null pixels or a source area reaching outside its block.
  if (is_empty(dst_area) || is_empty(src_area)) return true;
  if (dst.pixels == nullptr || src.pixels == nullptr || !inside_block(src, src_area)) return false;
  const raster_rect area = intersect(clip_to_block(dst, clip), dst_area);
  if (is_empty(area)) return true;
  // The scale comes from the full areas, not the clipped one, so a partial repaint samples the
  // same source pixels as a complete one.
  const std::int32_t w = dst_area.right - dst_area.left;
  const std::int32_t h = dst_area.bottom - dst_area.top;
  const std::int32_t sw = src_area.right - src_area.left;
  const std::int32_t sh = src_area.bottom - src_area.top;
  const std::int32_t n = area.right - area.left;
  if (w == sw && h == sh) {
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
      std::uint32_t* d = dst.pixels + static_cast<std::int64_t>(y) * dst.width + area.left;
      // Whatever the clip cut off the target is skipped in the source as well: with dst_area.left
      // = -3 and area.left = 0, reading starts three columns into the source area.
      const std::uint32_t* s = src.pixels + static_cast<std::int64_t>(src_area.top + y - dst_area.top) * src.width +
                               src_area.left + (area.left - dst_area.left);
      row(d, s, n, alpha, per_pixel);
    }
    return true;
  }
  // Scaled: the source columns are found once, each source row is sampled
  // into a row of the target's width once (taken as it is when only the
  // height changes), and that row is blended as a 1:1 row into every target
  // row that samples it. Scratch of the call's own: a thread-local one would
  // keep the library loaded for as long as the painting thread (a host's
  // GUI thread) lives.
  std::vector<std::int32_t> columns;
  std::vector<std::uint32_t> sampled;
  const bool same_width = w == sw;
  if (!same_width) {
    columns.resize(static_cast<size_t>(n));
    sampled.resize(static_cast<size_t>(n));
    for (std::int32_t x = area.left; x < area.right; ++x)
      columns[static_cast<size_t>(x - area.left)] = src_area.left + nearest(x - dst_area.left, w, sw);
  }
  // No source row is negative, so -1 forces the first row to be sampled. Remembering one row is
  // enough because nearest does not step back as y grows, so equal source rows come one after
  // another.
  std::int32_t sampled_row = -1;
  for (std::int32_t y = area.top; y < area.bottom; ++y) {
    const std::int32_t sy = src_area.top + nearest(y - dst_area.top, h, sh);
    const std::uint32_t* s = src.pixels + static_cast<std::int64_t>(sy) * src.width;
    if (same_width) {
      s += src_area.left + (area.left - dst_area.left);
    } else {
      if (sy != sampled_row) {
        for (std::int32_t i = 0; i < n; ++i) sampled[static_cast<size_t>(i)] = s[columns[static_cast<size_t>(i)]];
        sampled_row = sy;
      }
      s = sampled.data();
    }
    row(dst.pixels + static_cast<std::int64_t>(y) * dst.width + area.left, s, n, alpha, per_pixel);
  }
  return true;
}

void put(const pixel_block& dst, const raster_rect& area, std::int32_t x, std::int32_t y,
         std::uint32_t pixel) noexcept {
  // The area must already be cut to the block; this test is then all that keeps the write inside
  // the pixels.
  if (x >= area.left && x < area.right && y >= area.top && y < area.bottom) {
    dst.pixels[static_cast<std::int64_t>(y) * dst.width + x] = pixel;
  }
}

// A horizontal run x0..x1 inclusive, cut to the area.
void span(const pixel_block& dst, const raster_rect& area, std::int32_t y, std::int32_t x0, std::int32_t x1,
          std::uint32_t pixel) noexcept {
  // Rows outside the area and runs that end up empty are dropped, so callers may pass x0 > x1 or
  // columns beyond the area. The area itself must lie within the block.
  if (y < area.top || y >= area.bottom) return;
  x0 = std::max(x0, area.left);
  x1 = std::min(x1, area.right - 1);
  if (x0 > x1) return;
  std::uint32_t* row = dst.pixels + static_cast<std::int64_t>(y) * dst.width;
  std::fill(row + x0, row + x1 + 1, pixel);
}

// The pixels of a box with corners rounded by the radii a and b (pixel
// units; 0 for a rectangle, half the box for an ellipse): row y covers
// columns first..last (inclusive), none when first > last.
struct rounded_shape {
  // Pixel centres sit on whole numbers here, so the outer edges of the shape are at left - 0.5 and
  // right + 0.5.
  std::int32_t left, top, right, bottom;  // inclusive pixel rows and columns
  double a, b;

  void row(std::int32_t y, std::int32_t& first, std::int32_t& last) const noexcept {
    first = left;
    last = right;
    if (y < top || y > bottom) {
      // The run 1..0 is the mark for no pixels. draw_rounded relies on these values: as a
      // neighbour row they force in_first >= 1 and in_last <= 0, so the top and bottom rows become
      // all outline at any coordinates.
      first = 1;
      last = 0;
      return;
    }
    if (a <= 0 || b <= 0) return;
    // Rows between the two corner centres have straight sides; dy is the distance of the others
    // from the nearer centre. For an ellipse both centres coincide.
    const double top_centre = top - 0.5 + b;
    const double bottom_centre = bottom + 0.5 - b;
    double dy = 0;
    if (y < top_centre) {
      dy = top_centre - y;
    } else if (y > bottom_centre) {
      dy = y - bottom_centre;
    }
    if (dy <= 0) return;
    // Solves the ellipse equation for the half width at dy. For a 4 x 4 ellipse on columns and
    // rows 0..3 (a = b = 2), row 0 has dy = 1.5, q = 0.4375 and half = 1.32, so it covers columns
    // 1..2; row 1 has dy = 0.5 and covers 0..3.
    const double q = 1.0 - (dy / b) * (dy / b);
    const double half = q > 0 ? a * std::sqrt(q) : 0.0;
    // The 1e-9 keeps a column whose centre lies right on the curve from being lost to rounding,
    // and the limits keep the run within the box.
    first = std::max(left, static_cast<std::int32_t>(std::ceil(left - 0.5 + a - half - 1e-9)));
    last = std::min(right, static_cast<std::int32_t>(std::floor(right + 0.5 - a + half + 1e-9)));
  }
};

// Fills the rows of a shape and outlines them one pixel wide. A null pen means no outline and a
// null brush no filling; at least one must be given, since without a pen the brush is read
// unchecked. The exported callers return early when both are null.
void draw_rounded(const pixel_block& dst, const raster_rect& clip, const rounded_shape& shape, const std::uint32_t* pen,
                  const std::uint32_t* brush) noexcept {
  if (dst.pixels == nullptr) return;
  const raster_rect area = clip_to_block(dst, clip);
  if (is_empty(area) || shape.right < shape.left || shape.bottom < shape.top) return;
  const std::int32_t y0 = std::max(shape.top, area.top);
  const std::int32_t y1 = std::min(shape.bottom, area.bottom - 1);
  for (std::int32_t y = y0; y <= y1; ++y) {
    std::int32_t first, last;
    shape.row(y, first, last);
    if (first > last) continue;
    if (pen == nullptr) {
      span(dst, area, y, first, last, *brush);
      continue;
    }
    // Inside: neither on the row's ends nor beyond the rows above and below.
    std::int32_t above_first, above_last, below_first, below_last;
    shape.row(y - 1, above_first, above_last);
    shape.row(y + 1, below_first, below_last);
    // A pixel is inside when its left, right, upper and lower neighbours all belong to the shape.
    // In the 4 x 4 ellipse, row 1 covers 0..3 and row 0 above it 1..2, so the inside is 1..2 and
    // the pen takes columns 0 and 3. Neighbour rows come from the shape, not the clipped area, so
    // a clip edge gets no outline.
    const std::int32_t in_first = std::max({first + 1, above_first, below_first});
    const std::int32_t in_last = std::min({last - 1, above_last, below_last});
    if (in_first > in_last) {
      span(dst, area, y, first, last, *pen);
      continue;
    }
    span(dst, area, y, first, in_first - 1, *pen);
    span(dst, area, y, in_last + 1, last, *pen);
    if (brush != nullptr) span(dst, area, y, in_first, in_last, *brush);
  }
}

rounded_shape shape_of(const raster_rect& box, bool with_pen, double a, double b) noexcept {
  // Without an outline the shape loses its last column and row.
  const std::int32_t shrink = with_pen ? 1 : 2;
  // The box has exclusive edges, the shape inclusive ones. A box from 0 to 10 gives columns 0..9
  // with a pen and 0..8 without; a box one pixel wide without a pen gives an empty shape, which
  // draw_rounded skips.
  return {box.left, box.top, box.right - shrink, box.bottom - shrink, a, b};
}

// Cuts the segment to the area widened by one pixel (Liang-Barsky), so that
// far-off points cost no long walk; false when nothing of it is inside.
bool clip_segment(const raster_rect& area, raster_point& p, raster_point& q) noexcept {
  const double x0 = p.x, y0 = p.y, dx = static_cast<double>(q.x) - p.x, dy = static_cast<double>(q.y) - p.y;
  double t0 = 0.0, t1 = 1.0;
  // Each entry holds a rate and a distance for one side; the point at t is within that side while
  // rate * t <= distance. The extra pixel leaves room for rounding the new ends.
  const double edges[4][2] = {{-dx, x0 - (area.left - 1.0)},
                              {dx, area.right + 0.0 - x0},
                              {-dy, y0 - (area.top - 1.0)},
                              {dy, area.bottom + 0.0 - y0}};
  for (const auto& e : edges) {
    // Parallel to this side: the segment is either wholly beyond it or not limited by it. This
    // also covers a segment of a single point and avoids dividing by zero.
    if (e[0] == 0) {
      if (e[1] < 0) return false;
      continue;
    }
    const double t = e[1] / e[0];
    // A negative rate means the segment enters across this side, which raises the start; a
    // positive one means it leaves, which lowers the end. A row from x = -1000000 to 1000000 over
    // columns 0..99 is cut to -1..100.
    if (e[0] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  // Both ends are worked out from the original start before p and q are replaced. On a false
  // return they are left as they were.
  const raster_point a{static_cast<std::int32_t>(std::lround(x0 + t0 * dx)),
                       static_cast<std::int32_t>(std::lround(y0 + t0 * dy))};
  const raster_point b{static_cast<std::int32_t>(std::lround(x0 + t1 * dx)),
                       static_cast<std::int32_t>(std::lround(y0 + t1 * dy))};
  p = a;
  q = b;
  return true;
}

// Bresenham's walk with both ends drawn; equal ends give one pixel. From (0,0) to (3,1) it sets
// (0,0), (1,0), (2,1) and (3,1).
void line(const pixel_block& dst, const raster_rect& area, raster_point p, raster_point q,
          std::uint32_t pixel) noexcept {
  if (!clip_segment(area, p, q)) return;
  std::int64_t x = p.x, y = p.y;
  const std::int64_t dx = std::abs(static_cast<std::int64_t>(q.x) - p.x);
  // Kept negative, so that one error term serves both axes and both tests below; a diagonal step
  // passes both in the same turn.
  const std::int64_t dy = -std::abs(static_cast<std::int64_t>(q.y) - p.y);
  const std::int64_t sx = p.x < q.x ? 1 : -1;
  const std::int64_t sy = p.y < q.y ? 1 : -1;
  std::int64_t error = dx + dy;
  for (;;) {
    // The cut segment can still run through the one-pixel border around the area, so each pixel is
    // tested again by put.
    put(dst, area, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), pixel);
    if (x == q.x && y == q.y) break;
    const std::int64_t e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y += sy;
    }
  }
}

}  // namespace

// The result may be reversed when the clip misses the block.
raster_rect clip_to_block(const pixel_block& block, const raster_rect& clip) noexcept {
  return intersect(clip, {0, 0, block.width, block.height});
}

bool blend_premultiplied(const pixel_block& dst, const raster_rect& clip, const raster_rect& dst_area,
                         const pixel_block& src, const raster_rect& src_area, std::uint8_t alpha,
                         bool per_pixel) noexcept {
  return blend_areas(dst, clip, dst_area, src, src_area, alpha, per_pixel, blend_row_fast);
}

bool blend_premultiplied_reference(const pixel_block& dst, const raster_rect& clip, const raster_rect& dst_area,
                                   const pixel_block& src, const raster_rect& src_area, std::uint8_t alpha,
                                   bool per_pixel) noexcept {
  return blend_areas(dst, clip, dst_area, src, src_area, alpha, per_pixel,
                     [](std::uint32_t* d, const std::uint32_t* s, std::int32_t n, std::uint32_t a, bool pp) {
                       // One pixel at a time without shortcuts, as the plain form to compare the
                       // vector rows with.
                       for (std::int32_t i = 0; i < n; ++i) d[i] = blend_one(s[i], d[i], a, pp);
                     });
}

// Replaces pixels, alpha byte included, with the same checks, clipping and sampling as
// blend_areas, so a copy and a blend of the same areas line up.
bool copy_stretched(const pixel_block& dst, const raster_rect& clip, const raster_rect& dst_area,
                    const pixel_block& src, const raster_rect& src_area) noexcept {
  if (is_empty(dst_area) || is_empty(src_area)) return true;
  if (dst.pixels == nullptr || src.pixels == nullptr || !inside_block(src, src_area)) return false;
  const raster_rect area = intersect(clip_to_block(dst, clip), dst_area);
  if (is_empty(area)) return true;
  const std::int32_t w = dst_area.right - dst_area.left;
  const std::int32_t h = dst_area.bottom - dst_area.top;
  const std::int32_t sw = src_area.right - src_area.left;
  const std::int32_t sh = src_area.bottom - src_area.top;
  for (std::int32_t y = area.top; y < area.bottom; ++y) {
    std::uint32_t* d = dst.pixels + static_cast<std::int64_t>(y) * dst.width;
    const std::uint32_t* s =
        src.pixels + static_cast<std::int64_t>(src_area.top + nearest(y - dst_area.top, h, sh)) * src.width;
    if (w == sw) {
      // memmove lets the two runs overlap, as when a row is shifted sideways within one block.
      std::memmove(d + area.left, s + src_area.left + (area.left - dst_area.left),
                   static_cast<std::size_t>(area.right - area.left) * 4);
      continue;
    }
    for (std::int32_t x = area.left; x < area.right; ++x) d[x] = s[src_area.left + nearest(x - dst_area.left, w, sw)];
  }
  return true;
}

void draw_rectangle(const pixel_block& dst, const raster_rect& clip, const raster_rect& box, const std::uint32_t* pen,
                    const std::uint32_t* brush) noexcept {
  if (pen == nullptr && brush == nullptr) return;
  draw_rounded(dst, clip, shape_of(box, pen != nullptr, 0, 0), pen, brush);
}

void draw_round_rect(const pixel_block& dst, const raster_rect& clip, const raster_rect& box,
                     std::int32_t ellipse_width, std::int32_t ellipse_height, const std::uint32_t* pen,
                     const std::uint32_t* brush) noexcept {
  if (pen == nullptr && brush == nullptr) return;
  rounded_shape shape = shape_of(box, pen != nullptr, 0, 0);
  const double width = shape.right - shape.left + 1.0;
  const double height = shape.bottom - shape.top + 1.0;
  // The arguments are full ellipse sizes, so they are halved; the sign is ignored. In a shape ten
  // pixels wide, 6 gives a radius of 3 and 40 is held at 5, where the two corners meet. If either
  // radius is 0, the corners are square.
  shape.a = std::min(std::abs(ellipse_width) / 2.0, width / 2.0);
  shape.b = std::min(std::abs(ellipse_height) / 2.0, height / 2.0);
  draw_rounded(dst, clip, shape, pen, brush);
}

void draw_ellipse(const pixel_block& dst, const raster_rect& clip, const raster_rect& box, const std::uint32_t* pen,
                  const std::uint32_t* brush) noexcept {
  if (pen == nullptr && brush == nullptr) return;
  rounded_shape shape = shape_of(box, pen != nullptr, 0, 0);
  // Half the number of pixels, not half the difference of the edges: columns 0..9 give 5, which
  // makes the curve touch the outer pixel edges.
  shape.a = (shape.right - shape.left + 1.0) / 2.0;
  shape.b = (shape.bottom - shape.top + 1.0) / 2.0;
  draw_rounded(dst, clip, shape, pen, brush);
}

void draw_polygon(const pixel_block& dst, const raster_rect& clip, const raster_point* points, std::int32_t count,
                  const std::uint32_t* pen, const std::uint32_t* brush) noexcept {
  // Two points are enough for an outline, while filling needs three.
  if (dst.pixels == nullptr || points == nullptr || count < 2) return;
  const raster_rect area = clip_to_block(dst, clip);
  if (is_empty(area)) return;
  if (brush != nullptr && count >= 3) {
    std::int32_t low = points[0].y, high = points[0].y;
    for (std::int32_t i = 1; i < count; ++i) {
      low = std::min(low, points[i].y);
      high = std::max(high, points[i].y);
    }
    low = std::max(low, area.top);
    high = std::min(high, area.bottom - 1);
    // Crossings of one row; the even-odd rule pairs them in order. Figures
    // crossing one row more often than this are filled by their first ones.
    constexpr std::int32_t kMaxCrossings = 256;
    double crossings[kMaxCrossings];
    for (std::int32_t y = low; y <= high; ++y) {
      // Rows are sampled at their centres. Corners have whole coordinates, so a row's centre does
      // not hit a corner, and an edge is counted from its upper end up to but excluding its lower
      // end.
      const double cy = y + 0.5;
      std::int32_t n = 0;
      for (std::int32_t i = 0; i < count && n < kMaxCrossings; ++i) {
        const raster_point& p = points[i];
        const raster_point& q = points[(i + 1) % count];
        // Level edges cross no row centre, and skipping them avoids a division by zero below.
        if (p.y == q.y) continue;
        const double y0 = std::min(p.y, q.y) + 0.0;
        const double y1 = std::max(p.y, q.y) + 0.0;
        if (cy < y0 || cy >= y1) continue;
        crossings[n++] = p.x + (cy - p.y) * (static_cast<double>(q.x) - p.x) / (static_cast<double>(q.y) - p.y);
      }
      std::sort(crossings, crossings + n);
      for (std::int32_t i = 0; i + 1 < n; i += 2) {
        // Pixels whose centre x + 0.5 lies in [crossing, next crossing).
        // Kept near the area before the conversion: far-off crossings fit.
        const double low = area.left - 1.0, high = area.right + 1.0;
        // For the square (0,0), (4,0), (4,4), (0,4), row 0 has crossings 0 and 4, giving
        // ceil(-0.5) = 0 and ceil(3.5) - 1 = 3. Figures sharing an edge therefore neither overlap
        // nor leave a gap there. The limits are columns and hide the row limits of the same names
        // outside the loop.
        const auto x0 = static_cast<std::int32_t>(std::ceil(std::clamp(crossings[i] - 0.5, low, high)));
        const auto x1 = static_cast<std::int32_t>(std::ceil(std::clamp(crossings[i + 1] - 0.5, low, high))) - 1;
        span(dst, area, y, x0, x1, *brush);
      }
    }
  }
  // The outline comes after the filling so that it lies on top. The modulo joins the last point to
  // the first, so callers need not repeat it.
  if (pen != nullptr) {
    for (std::int32_t i = 0; i < count; ++i) line(dst, area, points[i], points[(i + 1) % count], *pen);
  }
}

// Inverts every other pixel of the box's border. Drawing the same box again with the same clip
// restores the pixels, provided nothing else changed them in between.
void draw_focus_rect(const pixel_block& dst, const raster_rect& clip, const raster_rect& box) noexcept {
  if (dst.pixels == nullptr || is_empty(box)) return;
  const raster_rect area = clip_to_block(dst, clip);
  auto flip = [&](std::int32_t x, std::int32_t y) {
    // The pattern depends on block coordinates, not on the box's corner, so repainting in pieces
    // under different clips gives dots that line up.
    if (((x + y) & 1) != 0) return;
    if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return;
    // Only the colour bytes are inverted; alpha stays.
    dst.pixels[static_cast<std::int64_t>(y) * dst.width + x] ^= 0x00FFFFFFu;
  };
  const std::int32_t r = box.right - 1, b = box.bottom - 1;
  // Each border pixel must be flipped exactly once, since a second flip would undo the first. The
  // rows take the corners, the columns start one below and stop one above, and the checks for a
  // box one pixel high or wide keep its single line from being walked twice. A 4 x 3 box at (0,0)
  // flips (0,0), (2,0), (0,2), (2,2) and (3,1).
  for (std::int32_t x = box.left; x <= r; ++x) {
    flip(x, box.top);
    if (b != box.top) flip(x, b);
  }
  for (std::int32_t y = box.top + 1; y < b; ++y) {
    flip(box.left, y);
    if (r != box.left) flip(r, y);
  }
}

}  // namespace vellisant::platform
