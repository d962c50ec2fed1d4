/*
 * Cuts segments to a rectangle, in integers or doubles, and paints the integer line into a bitmap.
 * Both clippers order the ends left to right, cut at the left and right edges, classify the ends
 * again, then cut at top and bottom. DrawAntialiasedLine leaves clipping and stepping to
 * WalkAntialiasedLine and supplies just the pixel write.
 */
#include "graphics/MLines.h"

#include "graphics/MBitmap.h"

#include <utility>

namespace {

// 128-bit products: two differences of 32-bit coordinates need 66 bits.
using Wide = __int128;

// One bit for each edge the point lies beyond; a point on an edge counts as inside. A bit set in
// both codes means the whole segment lies beyond that edge.
int32_t OutCode(const MRect& r, MVector2DT<int32_t> p) noexcept {
  return (p.x < r.left ? 1 : 0) | (p.x > r.right ? 2 : 0) | (p.y < r.top ? 4 : 0) | (p.y > r.bottom ? 8 : 0);
}

int32_t OutCode(const MRectF& r, MVector2DT<double> p) noexcept {
  return (r.left > p.x ? 1 : 0) | (p.x > r.right ? 2 : 0) | (r.top > p.y ? 4 : 0) | (p.y > r.bottom ? 8 : 0);
}

// The results are points between the two ends, which fit 32 bits.
int32_t Narrow(Wide v) noexcept { return static_cast<int32_t>(v); }

}  // namespace

bool ClipLine(const MRect& clip, MVector2DT<int32_t>& a, MVector2DT<int32_t>& b) noexcept {
  if (clip.right < clip.left || clip.bottom < clip.top) return false;
  // With the ends ordered and no shared bit, only a can be left of the clip and only b right of
  // it, so each cut below knows its end and b.x - a.x is positive.
  if (a.x > b.x) std::swap(a, b);
  int32_t ca = OutCode(clip, a), cb = OutCode(clip, b);
  if ((ca & cb) != 0) return false;
  if (((ca | cb) & 1) != 0) {
    // With left 0, a (-5, 0) and b (5, 10) this gives 10 * 5 / 10 + 0 = 5, so a becomes (0, 5).
    a.y = Narrow(Wide{b.y - Wide{a.y}} * (Wide{clip.left} - a.x) / (Wide{b.x} - a.x) + a.y);
    a.x = clip.left;
  }
  if (((ca | cb) & 2) != 0) {
    b.y = Narrow(b.y - Wide{b.y - Wide{a.y}} * (Wide{b.x} - clip.right) / (Wide{b.x} - a.x));
    b.x = clip.right;
  }
  // The cuts moved the ends, so the old codes no longer hold: a segment passing a corner may now
  // lie wholly above or below.
  ca = OutCode(clip, a);
  cb = OutCode(clip, b);
  if ((ca & cb) != 0) return false;
  if (((ca | cb) & 4) != 0) {
    // Rows are not ordered, so either end may be the one above. The other is not, which keeps the
    // divisor from being 0.
    if (a.y < clip.top) {
      a.x = Narrow((Wide{clip.top} - a.y) * (Wide{b.x} - a.x) / (Wide{b.y} - a.y) + a.x);
      a.y = clip.top;
    } else {
      b.x = Narrow((Wide{clip.top} - b.y) * (Wide{b.x} - a.x) / (Wide{b.y} - a.y) + b.x);
      b.y = clip.top;
    }
  }
  // The codes still serve here, since the cut at the top puts an end on clip.top, never below the
  // bottom.
  if (((ca | cb) & 8) == 0) return true;
  if (a.y > clip.bottom) {
    a.x = Narrow(a.x - (Wide{b.x} - a.x) * (Wide{a.y} - clip.bottom) / (Wide{b.y} - a.y));
    a.y = clip.bottom;
  } else {
    b.x = Narrow(b.x - (Wide{b.x} - a.x) * (Wide{b.y} - clip.bottom) / (Wide{b.y} - a.y));
    b.y = clip.bottom;
  }
  return true;
}

bool ClipLineF(const MRectF& clip, MVector2DT<double>& a, MVector2DT<double>& b) noexcept {
  // At ordinary coordinates the tiny term rounds away, leaving a plain test for left >= right or
  // top >= bottom.
  if (clip.left + 1e-50 >= clip.right || clip.top + 1e-50 >= clip.bottom) return false;
  if (a.x > b.x) std::swap(a, b);
  int32_t ca = OutCode(clip, a), cb = OutCode(clip, b);
  if ((ca & cb) != 0) return false;
  if (((ca | cb) & 1) != 0) {
    a.y = (b.y - a.y) * (clip.left - a.x) / (b.x - a.x) + a.y;
    a.x = clip.left;
  }
  if (((ca | cb) & 2) != 0) {
    b.y = b.y - (b.y - a.y) * (b.x - clip.right) / (b.x - a.x);
    b.x = clip.right;
  }
  ca = OutCode(clip, a);
  cb = OutCode(clip, b);
  if ((ca & cb) != 0) return false;
  if (((ca | cb) & 4) != 0) {
    if (a.y < clip.top) {
      a.x = (clip.top - a.y) * (b.x - a.x) / (b.y - a.y) + a.x;
      a.y = clip.top;
    } else {
      b.x = (clip.top - b.y) * (b.x - a.x) / (b.y - a.y) + b.x;
      b.y = clip.top;
    }
  }
  if (((ca | cb) & 8) == 0) return true;
  if (a.y > clip.bottom) {
    a.x = a.x - (b.x - a.x) * (a.y - clip.bottom) / (b.y - a.y);
    a.y = clip.bottom;
  } else {
    b.x = b.x - (b.x - a.x) * (b.y - clip.bottom) / (b.y - a.y);
    b.y = clip.bottom;
  }
  return true;
}

void DrawAntialiasedLine(MBitmap& bitmap, MVector2DT<int32_t> a, MVector2DT<int32_t> b, const MLineColor& color) {
  MColor* pixels = bitmap.GetPixels();
  if (pixels == nullptr) return;
  const int64_t width = bitmap.GetWidth();
  const MColor c = color.color;
  const int32_t alpha = color.alpha;
  WalkAntialiasedLine(bitmap.GetClipRect(), a, b, [&](int32_t x, int32_t y, int32_t w) {
    // Line alpha 127 at weight 128 stores 128 * 128 >> 8 = 64. The index is computed in 64 bits
    // and relies on the clip for its bounds.
    pixels[y * width + x] = {c.blue, c.green, c.red, static_cast<uint8_t>(((alpha + 1) * w) >> 8)};
  });
}
