/*
 * Forwards drawing calls to an inner drawer, moving coordinates from this drawer's origin to the
 * inner one by offsetX_ and offsetY_. Without an inner drawer, drawing does nothing and queries
 * give neutral values. The tiling, aligning and framing calls compute in local coordinates and end
 * in this object's own BitBlt and StretchBlt, which add the offset, so they must not shift
 * anything themselves. Rectangles are inclusive at right and bottom, hence the many + 1 and - 1. A
 * guard at the end narrows the clip rectangle for the length of a scope.
 */
#include "graphics/MDrawer.h"

#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "graphics/MBitmap.h"

#include <algorithm>

MDrawer::~MDrawer() = default;

int32_t MDrawer::GetWidth() const {
  // 0 stands for no width of its own; then it is what the inner drawer has left past the offset:
  // 100 wide with an offset of 30 gives 70.
  if (viewWidth_ != 0) return viewWidth_;
  return inner_ != nullptr ? inner_->GetWidth() - offsetX_ : 0;
}

int32_t MDrawer::GetHeight() const {
  if (viewHeight_ != 0) return viewHeight_;
  return inner_ != nullptr ? inner_->GetHeight() - offsetY_ : 0;
}

MBitmap* MDrawer::GetIcon(MStdIcon icon) const { return inner_ != nullptr ? inner_->GetIcon(icon) : nullptr; }

MBitmap* MDrawer::GetBitmap(MStdBitmap bitmap) const { return inner_ != nullptr ? inner_->GetBitmap(bitmap) : nullptr; }

MFont* MDrawer::GetFont(MStdFont font) const { return inner_ != nullptr ? inner_->GetFont(font) : nullptr; }

// The fallback MColor{} has alpha 0, unlike GetPixel, which falls back to opaque black.
MColor MDrawer::GetColor(MStdColor color) const { return inner_ != nullptr ? inner_->GetColor(color) : MColor{}; }

int32_t MDrawer::GetMetric(MStdMetric metric) const { return inner_ != nullptr ? inner_->GetMetric(metric) : 0; }

int32_t MDrawer::GetStateMetric() const { return inner_ != nullptr ? inner_->GetStateMetric() : 0; }

// With no inner drawer lengths stay as they are, a scale of one to one.
int32_t MDrawer::ScaleX(int32_t length) const { return inner_ != nullptr ? inner_->ScaleX(length) : length; }

int32_t MDrawer::ScaleY(int32_t length) const { return inner_ != nullptr ? inner_->ScaleY(length) : length; }

MDrawState MDrawer::GetDrawState() const { return inner_ != nullptr ? inner_->GetDrawState() : 0; }

void MDrawer::SetDrawState(MDrawState state) {
  if (inner_ != nullptr) inner_->SetDrawState(state);
}

// The clip rectangle is kept by the inner drawer in its own coordinates, so the offset is taken
// off here and put back by SetClipRect. The two must stay inverse, or MDrawerClipGuard would
// restore a displaced rectangle.
MRect MDrawer::GetClipRect() const {
  return inner_ != nullptr ? inner_->GetClipRect().Offset(-offsetX_, -offsetY_) : MRect::Empty();
}

void MDrawer::SetClipRect(const MRect& rect) {
  if (inner_ != nullptr) inner_->SetClipRect(Shifted(rect));
}

// Repeats the source rectangle unscaled from the top left of dst. With a source 0..3 and a target
// 0..9 the tiles start at 0, 4 and 8, and the last is cut to 8..9.
void MDrawer::PatBlt(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t alpha, MColorOp op) {
  if (src == nullptr || src->GetWidth() < 1 || src->GetHeight() < 1) return;
  // 64 bits: a reversed tile would step by 0 or backwards, and steps near
  // the end of the 32-bit range must not wrap.
  const int64_t tw = int64_t{srcRect.right} - srcRect.left;
  const int64_t th = int64_t{srcRect.bottom} - srcRect.top;
  // 0 is valid and means one pixel. At -1 the step tw + 1 would be 0 and the loop would never end.
  if (tw < 0 || th < 0) return;
  for (int64_t y = dst.top; y <= dst.bottom; y += th + 1) {
    for (int64_t x = dst.left; x <= dst.right; x += tw + 1) {
      const MRect tile{static_cast<int32_t>(x), static_cast<int32_t>(y),
                       static_cast<int32_t>(std::min<int64_t>(x + tw, dst.right)),
                       static_cast<int32_t>(std::min<int64_t>(y + th, dst.bottom))};
      // Only the source origin is passed, since the size comes from the tile; a cut tile thus
      // shows the top left part of the pattern.
      BitBlt(tile, src, {srcRect.left, srcRect.top}, alpha, op);
    }
  }
}

void MDrawer::BitBlt(const MRect& dst, MBitmap* src, MVector2DT<int32_t> srcPos, uint8_t alpha, MColorOp op) {
  if (inner_ != nullptr) inner_->BitBlt(Shifted(dst), src, srcPos, alpha, op);
}

void MDrawer::AlphaMask(const MRect& dst, MAlphaMask* mask, MVector2DT<int32_t> maskPos, MColor color, MColorOp op) {
  if (inner_ != nullptr) inner_->AlphaMask(Shifted(dst), mask, maskPos, color, op);
}

void MDrawer::StretchBlt(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t alpha, MColorOp op) {
  if (inner_ != nullptr) inner_->StretchBlt(Shifted(dst), src, srcRect, alpha, op);
}

// Stretches across the width and repeats down the height, one StretchBlt for each strip.
void MDrawer::StretchBltH(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t alpha, MColorOp op) {
  if (src == nullptr || src->GetWidth() < 1 || src->GetHeight() < 1) return;
  const int64_t th = int64_t{srcRect.bottom} - srcRect.top;
  if (th < 0 || srcRect.right < srcRect.left) return;
  for (int64_t y = dst.top; y <= dst.bottom; y += th + 1) {
    const int64_t b = std::min<int64_t>(y + th, dst.bottom);
    // The last strip takes only as many source rows as it has target rows, so it is cut and not
    // squeezed. For target rows 0..9 and source rows 0..3 it covers 8..9 and reads 0..1.
    StretchBlt({dst.left, static_cast<int32_t>(y), dst.right, static_cast<int32_t>(b)}, src,
               {srcRect.left, srcRect.top, srcRect.right, static_cast<int32_t>(srcRect.top + (b - y))}, alpha, op);
  }
}

// StretchBltH with the axes exchanged: stretched down the height, repeated across the width, the
// last column cut in the same way.
void MDrawer::StretchBltV(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t alpha, MColorOp op) {
  if (src == nullptr || src->GetWidth() < 1 || src->GetHeight() < 1) return;
  const int64_t tw = int64_t{srcRect.right} - srcRect.left;
  if (tw < 0 || srcRect.bottom < srcRect.top) return;
  for (int64_t x = dst.left; x <= dst.right; x += tw + 1) {
    const int64_t r = std::min<int64_t>(x + tw, dst.right);
    StretchBlt({static_cast<int32_t>(x), dst.top, static_cast<int32_t>(r), dst.bottom}, src,
               {srcRect.left, srcRect.top, static_cast<int32_t>(srcRect.left + (r - x)), srcRect.bottom}, alpha, op);
  }
}

// Finds the size first, then the place on each axis, and draws once. A source that fits keeps its
// size; a larger one is shrunk with its proportions kept. Only the fill flags enlarge it.
void MDrawer::DrawBitmapAligned(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t flags, uint8_t alpha,
                                MColorOp op) {
  // Widths and heights here are right - left, one less than the pixels.
  const int64_t sw = int64_t{srcRect.right} - srcRect.left, sh = int64_t{srcRect.bottom} - srcRect.top;
  // As these are right - left, a source or target just one pixel wide or high draws nothing.
  if (sw < 1 || sh < 1) return;
  const int64_t dw = int64_t{dst.right} - dst.left, dh = int64_t{dst.bottom} - dst.top;
  if (dw < 1 || dh < 1) return;
  int64_t w = sw, h = sh;
  if (sw > dw || sh > dh) {
    // Compares the proportions by cross-multiplying, to see which side limits the size. With sw
    // 199, sh 99 and a target of 99 by 99, 19701 is not below 9801, so the width limits: w = 99
    // and h = 99 * 99 / 199 = 49.
    if (dh * sw < dw * sh) {
      w = dh * sw / sh;
      h = dh;
    } else {
      w = dw;
      h = dw * sh / sw;
    }
  }
  int64_t x, y;
  // The first matching flag wins: fill, then left, then right, and centred when none is set. Fill
  // replaces the width found above, so the proportions may change.
  if (flags & kAlignFillWidth) {
    w = dw;
    x = dst.left;
  } else if (flags & kAlignLeft) {
    x = dst.left;
  } else if (flags & kAlignRight) {
    x = dst.right - w;
  } else {
    // Halves round down, so an odd spare pixel ends up on the right: dw 10 and w 7 start at 1.
    x = dst.left + (dw - w) / 2;
  }
  if (flags & kAlignFillHeight) {
    h = dh;
    y = dst.top;
  } else if (flags & kAlignTop) {
    y = dst.top;
  } else if (flags & kAlignBottom) {
    y = dst.bottom - h;
  } else {
    y = dst.top + (dh - h) / 2;
  }
  const MRect target{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + w),
                     static_cast<int32_t>(y + h)};
  // At unchanged size a plain copy is enough; anything else has to be scaled.
  if (w == sw && h == sh) {
    BitBlt(target, src, {srcRect.left, srcRect.top}, alpha, op);
  } else {
    StretchBlt(target, src, srcRect, alpha, op);
  }
}

void MDrawer::AlignedTextOut(MFont* font, const MRect& rect, const MString& text, uint8_t flags, MColor color,
                             MColorOp op) {
  if (inner_ != nullptr) inner_->AlignedTextOut(font, Shifted(rect), text, flags, color, op);
}

void MDrawer::MoveTo(MVector2DT<int32_t> point) {
  if (inner_ != nullptr) inner_->MoveTo(Shifted(point));
}

void MDrawer::LineTo(MVector2DT<int32_t> point, MColor color, MColorOp op) {
  if (inner_ != nullptr) inner_->LineTo(Shifted(point), color, op);
}

void MDrawer::MoveToF(MVector2DT<double> point) {
  // The offset is added inline in doubles, so the fraction of the point is kept.
  if (inner_ != nullptr) inner_->MoveToF({point.x + offsetX_, point.y + offsetY_});
}

void MDrawer::LineToF(MVector2DT<double> point, MColor color, MColorOp op) {
  if (inner_ != nullptr) inner_->LineToF({point.x + offsetX_, point.y + offsetY_}, color, op);
}

void MDrawer::Rectangle(const MRect& rect, MColor color, MColorOp op) {
  if (inner_ != nullptr) inner_->Rectangle(Shifted(rect), color, op);
}

void MDrawer::FillRectangle(const MRect& rect, MColor color, MColorOp op) {
  if (inner_ != nullptr) inner_->FillRectangle(Shifted(rect), color, op);
}

void MDrawer::FillRectangleGradient(const MRect& rect, MColor from, MColor to, int32_t direction, MColorOp op) {
  if (inner_ != nullptr) inner_->FillRectangleGradient(Shifted(rect), from, to, direction, op);
}

void MDrawer::RoundRectangle(const MRect& rect, int32_t radius, MColor color, MColorOp op) {
  if (inner_ != nullptr) inner_->RoundRectangle(Shifted(rect), radius, color, op);
}

void MDrawer::FillRoundRectangle(const MRect& rect, int32_t radius, MColor color, MColorOp op) {
  if (inner_ != nullptr) inner_->FillRoundRectangle(Shifted(rect), radius, color, op);
}

void MDrawer::Circle(MVector2DT<int32_t> centre, int32_t radius, MColor color, MColorOp op) {
  if (inner_ != nullptr) inner_->Circle(Shifted(centre), radius, color, op);
}

void MDrawer::FillCircle(MVector2DT<int32_t> centre, int32_t radius, MColor color, MColorOp op) {
  if (inner_ != nullptr) inner_->FillCircle(Shifted(centre), radius, color, op);
}

namespace {

// Builds a moved copy; the caller's list stays untouched.
MPointList ShiftedPoints(const MPointList& points, int32_t dx, int32_t dy) {
  MPointList moved;
  for (int32_t i = 0; i < points.GetCount(); ++i) moved.Add({points[i].x + dx, points[i].y + dy});
  return moved;
}

}  // namespace

void MDrawer::PolyLine(const MPointList& points, MColor color, MColorOp op) {
  if (inner_ == nullptr) return;
  // With no offset the list is passed on as it is, which saves copying every point.
  if (offsetX_ == 0 && offsetY_ == 0) {
    inner_->PolyLine(points, color, op);
  } else {
    inner_->PolyLine(ShiftedPoints(points, offsetX_, offsetY_), color, op);
  }
}

void MDrawer::FillPolygon(const MPointList& points, MColor color, MColorOp op) {
  if (inner_ == nullptr) return;
  if (offsetX_ == 0 && offsetY_ == 0) {
    inner_->FillPolygon(points, color, op);
  } else {
    inner_->FillPolygon(ShiftedPoints(points, offsetX_, offsetY_), color, op);
  }
}

MColor MDrawer::GetPixel(MVector2DT<int32_t> point) const {
  return inner_ != nullptr ? inner_->GetPixel(Shifted(point)) : MColor{0, 0, 0, 255};
}

void MDrawer::SetPixel(MVector2DT<int32_t> point, MColor color) {
  if (inner_ != nullptr) inner_->SetPixel(Shifted(point), color);
}

// Picks the drawing call for a fill mode. An empty or null source returns before the mode is
// looked at, so an invalid mode throws only when there is something to draw.
void MDrawer::DrawBitmapFill(const MRect& dst, MBitmap* src, const MRect& srcRect, MBitmapFill fill, uint8_t alpha,
                             MColorOp op) {
  if (src == nullptr || src->GetWidth() < 1 || src->GetHeight() < 1) return;
  switch (fill) {
    case MBitmapFill::Pattern:
      PatBlt(dst, src, srcRect, alpha, op);
      return;
    case MBitmapFill::Stretch:
      StretchBlt(dst, src, srcRect, alpha, op);
      return;
    case MBitmapFill::HPattern:
      // The pairing looks crossed but is right: HPattern repeats horizontally, which StretchBltV
      // does while it stretches vertically. VPattern is the reverse.
      StretchBltV(dst, src, srcRect, alpha, op);
      return;
    case MBitmapFill::VPattern:
      StretchBltH(dst, src, srcRect, alpha, op);
      return;
    default:
      throw MException(TranslateText(MString("Invalid bitmap layout flags specified for processing.")));
  }
}

// Draws a frame in nine parts: corners copied unscaled, edges and centre filled by their own
// modes. With a border of 10, a source 0..29 and a target 0..99, the corners are 10 pixels square
// and the centre 10..19 of the source fills 10..89.
void MDrawer::DrawBitmapFramed(const MRect& d, MBitmap* src, const MRect& s, MVector2DT<int32_t> border,
                               MBitmapFill centreFill, MBitmapFill edgeFillTopBottom, MBitmapFill edgeFillLeftRight,
                               uint8_t alpha, MColorOp op) {
  if (src == nullptr || src->GetWidth() < 1 || src->GetHeight() < 1) return;
  // At equal size every part would land unscaled in its own place, so one copy does the same. The
  // fill modes, even invalid ones, are not looked at then.
  if (int64_t{d.right} - d.left == int64_t{s.right} - s.left &&
      int64_t{d.bottom} - d.top == int64_t{s.bottom} - s.top) {
    BitBlt(d, src, {s.left, s.top}, alpha, op);
    return;
  }
  const int32_t bx = border.x, by = border.y;
  if (by > 0) {
    // Top and bottom bands leave out bx pixels at either end, which belong to the corners. No
    // pixel is drawn by two parts, which matters when alpha blends.
    DrawBitmapFill({d.left + bx, d.top, d.right - bx, d.top + by - 1}, src,
                   {s.left + bx, s.top, s.right - bx, s.top + by - 1}, edgeFillTopBottom, alpha, op);
    DrawBitmapFill({d.left + bx, d.bottom - by + 1, d.right - bx, d.bottom}, src,
                   {s.left + bx, s.bottom - by + 1, s.right - bx, s.bottom}, edgeFillTopBottom, alpha, op);
    // Corners exist only if both borders do; with bx at 0 the bands above already span the full
    // width.
    if (bx > 0) {
      BitBlt({d.left, d.top, d.left + bx - 1, d.top + by - 1}, src, {s.left, s.top}, alpha, op);
      BitBlt({d.left, d.bottom - by + 1, d.left + bx - 1, d.bottom}, src, {s.left, s.bottom - by + 1}, alpha, op);
      BitBlt({d.right - bx + 1, d.top, d.right, d.top + by - 1}, src, {s.right - bx + 1, s.top}, alpha, op);
      BitBlt({d.right - bx + 1, d.bottom - by + 1, d.right, d.bottom}, src, {s.right - bx + 1, s.bottom - by + 1},
             alpha, op);
    }
  }
  if (bx > 0) {
    // The side bands run between the top and bottom ones; with by at 0 they take the full height.
    DrawBitmapFill({d.left, d.top + by, d.left + bx - 1, d.bottom - by}, src,
                   {s.left, s.top + by, s.left + bx - 1, s.bottom - by}, edgeFillLeftRight, alpha, op);
    DrawBitmapFill({d.right - bx + 1, d.top + by, d.right, d.bottom - by}, src,
                   {s.right - bx + 1, s.top + by, s.right, s.bottom - by}, edgeFillLeftRight, alpha, op);
  }
  // Drawn whatever the borders are: with both at 0 it covers the whole target.
  DrawBitmapFill({d.left + bx, d.top + by, d.right - bx, d.bottom - by}, src,
                 {s.left + bx, s.top + by, s.right - bx, s.bottom - by}, centreFill, alpha, op);
}

// Saves the present clip before changing it and sets the intersection with rect, so nested guards
// can only narrow the area, never widen it.
MDrawerClipGuard::MDrawerClipGuard(MDrawer& drawer, const MRect& rect)
    : drawer_(&drawer), saved_(drawer.GetClipRect()) {
  drawer.SetClipRect(MRect::Intersect(saved_, rect));
}

// Puts the saved rectangle back on every way out of the scope, exceptions included. The guard
// keeps only a pointer, so the drawer must outlive it, and nested guards must end in reverse
// order.
MDrawerClipGuard::~MDrawerClipGuard() { drawer_->SetClipRect(saved_); }
