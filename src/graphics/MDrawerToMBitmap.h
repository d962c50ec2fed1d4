#pragma once
// The drawer that draws into an MBitmap, in the target's own coordinates.
// Each drawing front prepares its source, chooses the native path (the
// native drawing layer over the target's system bitmap, where it gives the
// same picture) or the software path (one kernel per colour operation 1 to
// 16, which clips to the target's clip rectangle), and never reports a
// failure: an MException ends the operation quietly, any other exception
// is reported as "SYSTEM EXCEPTION! MDrawerToMBitmap::<operation>" and
// dropped. Colour operation None and values above 16 draw nothing.
//
// Blits with Alphablend onto a target with a system bitmap always take the
// native alpha blend, whose per-pixel alpha comes from the source's
// premultiplied copy. That copy is made on the source's first use and is
// not refreshed when its pixels change: call UpdateBitmap after changing a
// bitmap that has served as a source.
//
// The native flag lets rounded rectangles, circles, polylines and polygons
// take the native path. A drawer without target serves measuring and the
// three bitmap services only. Painting thread; no lock.

#include "graphics/MDrawer.h"

#include <cstdint>

class MBitmap;

class MDrawerToMBitmap : public MDrawer {
 public:
  explicit MDrawerToMBitmap(MBitmap* target, bool native = false) noexcept : target_(target), native_(native) {}
  ~MDrawerToMBitmap() override;

  MBitmap* GetTarget() const noexcept { return target_; }
  bool IsNative() const noexcept { return native_; }

  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  MRect GetClipRect() const override;
  // The clip becomes the rectangle cut to the bitmap; the system bitmap
  // keeps the rectangle itself for the native clip region.
  void SetClipRect(const MRect& rect) override;

  void PatBlt(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t alpha, MColorOp op) override;
  void BitBlt(const MRect& dst, MBitmap* src, MVector2DT<int32_t> srcPos, uint8_t alpha, MColorOp op) override;
  void AlphaMask(const MRect& dst, MAlphaMask* mask, MVector2DT<int32_t> maskPos, MColor color, MColorOp op) override;
  void StretchBlt(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t alpha, MColorOp op) override;
  void StretchBltH(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t alpha, MColorOp op) override;
  void StretchBltV(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t alpha, MColorOp op) override;
  void AlignedTextOut(MFont* font, const MRect& rect, const MString& text, uint8_t flags, MColor color,
                      MColorOp op) override;

  // Lines and polygons (MDrawerToMBitmapLines.cpp). The pens are the
  // target's; an operation outside 1..16 leaves them where they were.
  void MoveTo(MVector2DT<int32_t> point) override;
  void LineTo(MVector2DT<int32_t> point, MColor color, MColorOp op) override;
  void MoveToF(MVector2DT<double> point) override;
  void LineToF(MVector2DT<double> point, MColor color, MColorOp op) override;
  // The native path draws a closed outline and leaves the pen; the
  // software path draws an open chain and leaves the pen on the last point.
  void PolyLine(const MPointList& points, MColor color, MColorOp op) override;
  // The native path fills even-odd, the software path by its span rule;
  // they agree for outlines that do not cross themselves.
  void FillPolygon(const MPointList& points, MColor color, MColorOp op) override;
  // Shapes. Outlines and filled rounded rectangles and circles go native
  // only for Copy or Alphablend of alpha 240 and above (drawn opaque there);
  // rounded rectangles, circles and discs also need the native flag. There
  // a rounded rectangle's radius is its corner ellipse's size, so the
  // corners have half the radius the kernels give them.
  void Rectangle(const MRect& rect, MColor color, MColorOp op) override;
  // Copy and opaque Alphablend write the colour's four bytes as they are.
  void FillRectangle(const MRect& rect, MColor color, MColorOp op) override;
  // One FillRectangle per row (direction other than 1) or column (1), the
  // colours mixed by weights out of 255 and a shift by 8.
  void FillRectangleGradient(const MRect& rect, MColor from, MColor to, int32_t direction, MColorOp op) override;
  void RoundRectangle(const MRect& rect, int32_t radius, MColor color, MColorOp op) override;
  void FillRoundRectangle(const MRect& rect, int32_t radius, MColor color, MColorOp op) override;
  void Circle(MVector2DT<int32_t> centre, int32_t radius, MColor color, MColorOp op) override;
  void FillCircle(MVector2DT<int32_t> centre, int32_t radius, MColor color, MColorOp op) override;

  MColor GetPixel(MVector2DT<int32_t> point) const override;
  void SetPixel(MVector2DT<int32_t> point, MColor color) override;

  // These act on the bitmap given, not on the target.
  // A system bitmap of the size; nothing when the size is unchanged.
  void CreateBitmap(MBitmap& bitmap, MVector2DT<int32_t> size);
  // The bitmap's pixels changed: its premultiplied copy is dropped, to be
  // made again by the next blit that uses it as a source.
  void UpdateBitmap(MBitmap& bitmap);
  // Readies the bitmap as a blit source (makes the premultiplied copy when
  // there is none); false for an empty bitmap or on failure.
  bool PrepareBitmap(MBitmap& bitmap);

 protected:
  MBitmap* target_;
  bool native_;
};
