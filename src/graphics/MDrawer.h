#pragma once
// The one drawing interface: controls, styles, graphs and editors draw only
// through it. Its operations are style services (asked of the style of the
// control being drawn), the clip rectangle and the drawing primitives, each
// primitive combining what it draws with the target through an MColorOp.
//
// MDrawer's own bodies make it a view onto an inner drawer: destination
// coordinates (rectangles, points, centres, the text rectangle) move by a
// fixed offset, everything else passes unchanged; the view reports a size
// of its own but does not clip to it. A view without inner drawer draws
// nothing and answers style questions neutrally (null, 0, transparent
// black; lengths unscaled). MDrawerToMBitmap draws into a bitmap;
// MDrawerUsingStyle answers the style services from a control's style.
//
// Rectangles have inclusive right and bottom edges. A drawer owns nothing
// and is used by one thread at a time (the painting thread).

#include "foundation/MList.h"
#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "foundation/MVector2DT.h"
#include "graphics/MRect.h"
#include "graphics/base/MStyle.h"
#include "values/MColor.h"
#include "values/MColorOp.h"
#include "values/MContentRef.h"

#include <cstdint>

class MAlphaMask;
class MBitmap;
class MFont;
enum class MStdMetric : int32_t;

// Draw-state bits of a control's look (MDrawStateBits): 1 enabled,
// 2 focused, 4 hovered, 8 pressed.
using MDrawState = uint8_t;

// How a source rectangle fills a larger destination.
enum class MBitmapFill : int32_t {
  Stretch,
  HPattern,  // repeated to the right, stretched vertically
  VPattern,  // repeated downwards, stretched horizontally
  Pattern,
  None,
};

// Alignment flags of DrawBitmapAligned; without a horizontal (vertical) one
// the image is centred on that axis.
enum MBitmapAlignment : uint8_t {
  kAlignLeft = 1,
  kAlignRight = 2,
  kAlignFillWidth = 4,
  kAlignTop = 8,
  kAlignBottom = 16,
  kAlignFillHeight = 32,
};

using MPointList = MList<MVector2DT<int32_t>>;

class MDrawer : public MObject {
 public:
  MDrawer() noexcept = default;
  // A view onto `inner` (not owned); a size of 0 reaches to the inner
  // drawer's right (bottom) edge.
  MDrawer(MDrawer* inner, MVector2DT<int32_t> offset, MVector2DT<int32_t> size = {}) noexcept
      : inner_(inner), offsetX_(offset.x), offsetY_(offset.y), viewWidth_(size.x), viewHeight_(size.y) {}
  MDrawer(const MDrawer&) = delete;
  MDrawer& operator=(const MDrawer&) = delete;
  ~MDrawer() override;

  virtual int32_t GetWidth() const;
  virtual int32_t GetHeight() const;

  // Style services. Icons, bitmaps and fonts stay the style's.
  virtual MBitmap* GetIcon(MStdIcon icon) const;
  virtual MBitmap* GetBitmap(MStdBitmap bitmap) const;
  // Font -1 is the control's own standard font.
  virtual MFont* GetFont(MStdFont font) const;
  virtual MColor GetColor(MStdColor color) const;
  virtual int32_t GetMetric(MStdMetric metric) const;
  // The alpha the control's content is drawn with.
  virtual int32_t GetStateMetric() const;
  virtual int32_t ScaleX(int32_t length) const;
  virtual int32_t ScaleY(int32_t length) const;
  virtual MDrawState GetDrawState() const;
  virtual void SetDrawState(MDrawState state);

  virtual MRect GetClipRect() const;
  virtual void SetClipRect(const MRect& rect);

  // Unscaled transfers. srcRect of PatBlt is the tile; srcPos of BitBlt the
  // source pixel on dst's top-left corner. Alpha scales the whole source.
  virtual void PatBlt(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t alpha, MColorOp op);
  virtual void BitBlt(const MRect& dst, MBitmap* src, MVector2DT<int32_t> srcPos, uint8_t alpha, MColorOp op);
  virtual void AlphaMask(const MRect& dst, MAlphaMask* mask, MVector2DT<int32_t> maskPos, MColor color, MColorOp op);
  // Scaled transfers: across both axes; across the width, repeated
  // downwards (H); across the height, repeated to the right (V).
  virtual void StretchBlt(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t alpha, MColorOp op);
  virtual void StretchBltH(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t alpha, MColorOp op);
  virtual void StretchBltV(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t alpha, MColorOp op);
  // Fits the image into dst, shrunk with its aspect kept when too large,
  // placed by MBitmapAlignment flags. One body for every drawer.
  virtual void DrawBitmapAligned(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t flags, uint8_t alpha,
                                 MColorOp op);
  virtual void AlignedTextOut(MFont* font, const MRect& rect, const MString& text, uint8_t flags, MColor color,
                              MColorOp op);
  virtual void MoveTo(MVector2DT<int32_t> point);
  virtual void LineTo(MVector2DT<int32_t> point, MColor color, MColorOp op);
  virtual void MoveToF(MVector2DT<double> point);
  virtual void LineToF(MVector2DT<double> point, MColor color, MColorOp op);
  virtual void Rectangle(const MRect& rect, MColor color, MColorOp op);
  virtual void FillRectangle(const MRect& rect, MColor color, MColorOp op);
  virtual void FillRectangleGradient(const MRect& rect, MColor from, MColor to, int32_t direction, MColorOp op);
  virtual void RoundRectangle(const MRect& rect, int32_t radius, MColor color, MColorOp op);
  virtual void FillRoundRectangle(const MRect& rect, int32_t radius, MColor color, MColorOp op);
  virtual void Circle(MVector2DT<int32_t> centre, int32_t radius, MColor color, MColorOp op);
  virtual void FillCircle(MVector2DT<int32_t> centre, int32_t radius, MColor color, MColorOp op);
  virtual void PolyLine(const MPointList& points, MColor color, MColorOp op);
  virtual void FillPolygon(const MPointList& points, MColor color, MColorOp op);
  // Opaque black outside the clip rectangle.
  virtual MColor GetPixel(MVector2DT<int32_t> point) const;
  // Writes all four bytes, no blending; nothing outside the clip.
  virtual void SetPixel(MVector2DT<int32_t> point, MColor color);

  // Fills dst with srcRect by the fill mode, through the transfers above.
  // Throws "Invalid bitmap layout flags specified for processing." for a
  // mode other than Stretch, HPattern, VPattern or Pattern.
  void DrawBitmapFill(const MRect& dst, MBitmap* src, const MRect& srcRect, MBitmapFill fill, uint8_t alpha,
                      MColorOp op);
  // Nine parts: corners unscaled, edges and centre filled by their modes,
  // so the border (bx, by) keeps its size. Lets DrawBitmapFill's exception
  // pass; what was drawn before it stays.
  void DrawBitmapFramed(const MRect& dst, MBitmap* src, const MRect& srcRect, MVector2DT<int32_t> border,
                        MBitmapFill centreFill, MBitmapFill edgeFillTopBottom, MBitmapFill edgeFillLeftRight,
                        uint8_t alpha, MColorOp op);

  // 0: no shadow; read by the text output.
  uint8_t GetTextShadowStrength() const noexcept { return textShadowStrength_; }
  MDrawer* GetInnerDrawer() const noexcept { return inner_; }
  MVector2DT<int32_t> GetOffset() const noexcept { return {offsetX_, offsetY_}; }

 protected:
  MRect Shifted(const MRect& r) const noexcept { return r.Offset(offsetX_, offsetY_); }
  MVector2DT<int32_t> Shifted(MVector2DT<int32_t> p) const noexcept { return {p.x + offsetX_, p.y + offsetY_}; }

  MDrawer* inner_ = nullptr;
  int32_t offsetX_ = 0;
  int32_t offsetY_ = 0;
  int32_t viewWidth_ = 0;
  int32_t viewHeight_ = 0;
  uint8_t textShadowStrength_ = 0;
};

// Narrows the clip to its intersection with a rectangle (which may leave it
// empty) for its scope, then puts the saved clip back. Nests.
class MDrawerClipGuard {
 public:
  MDrawerClipGuard(MDrawer& drawer, const MRect& rect);
  ~MDrawerClipGuard();
  MDrawerClipGuard(const MDrawerClipGuard&) = delete;
  MDrawerClipGuard& operator=(const MDrawerClipGuard&) = delete;

 private:
  MDrawer* drawer_;
  MRect saved_;
};
