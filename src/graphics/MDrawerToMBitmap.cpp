/*
 * Carries out the transfers, pixel access and clip of a drawer whose target is a bitmap. A
 * transfer checks target and source, has PrepareBitmap ready the source, then either selects both
 * system bitmaps into memory contexts for one native call or lets DispatchColorOp pick the kernel
 * built for the operation. CallGuarded wraps the drawing bodies, so an early return and a failure
 * look the same to the caller: nothing is reported back. Clip and size are kept in the target, so
 * drawers over one bitmap share them.
 */
#include "graphics/MDrawerToMBitmap.h"

#include "foundation/MException.h"
#include "graphics/AlignedTextOut.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/native/MNativeDC.h"
#include "graphics/raster/AlphaMaskKernel.h"
#include "graphics/raster/BitBltKernel.h"
#include "graphics/raster/ColorOpDispatch.h"
#include "graphics/raster/PatBltKernel.h"
#include "graphics/raster/StretchBltKernel.h"

#include <algorithm>

namespace {

// A memory context with a system bitmap selected; the bitmap is selected
// back and the context released when the scope ends, also on a failure.
class SelectedContext {
 public:
  explicit SelectedContext(MSysBitmap& bitmap) : bitmap_(bitmap), context_(MNativeDC::CreateMemoryDC(bitmap)) {}
  // Selecting back may throw, and an exception leaving a destructor during unwinding would end the
  // program, so it is swallowed. The context itself is released after this body, when the member
  // is destroyed.
  ~SelectedContext() {
    try {
      context_.SelectObject(bitmap_);
    } catch (...) {
    }
  }
  SelectedContext(const SelectedContext&) = delete;
  SelectedContext& operator=(const SelectedContext&) = delete;

  MNativeDC* operator->() noexcept { return &context_; }
  const MNativeDC& operator*() const noexcept { return context_; }

 private:
  // Not owned: the bitmap has to outlive this object, since the destructor still uses it.
  MSysBitmap& bitmap_;
  MNativeDC context_;
};

// The transfers carry their constant alpha in the alpha byte of a colour.
constexpr MColor AlphaColor(uint8_t alpha) noexcept { return {0, 0, 0, alpha}; }

// Takes 64 bits so that callers can add first and test afterwards; a sum made in 32 bits would
// already have overflowed.
bool FitsInt32(int64_t v) noexcept { return v >= INT32_MIN && v <= INT32_MAX; }

// The native layer takes exclusive edges, which an inclusive edge at the
// end of the 32-bit range does not have, and sizes, which a reversed
// source does not have: such calls are refused there (drawing nothing)
// like coordinates beyond the native range.
bool NativeCanTake(const MRect& dst, const MRect& src) noexcept {
  // An inclusive right edge of 99 becomes 100 natively, and INT32_MAX has no such successor. A
  // source one pixel wide (left equal to right) passes. A reversed dst is not tested here.
  return dst.right < INT32_MAX && dst.bottom < INT32_MAX && src.right < INT32_MAX && src.bottom < INT32_MAX &&
         src.left <= src.right && src.top <= src.bottom;
}

}  // namespace

MDrawerToMBitmap::~MDrawerToMBitmap() = default;

int32_t MDrawerToMBitmap::GetWidth() const { return target_ != nullptr ? target_->GetWidth() : 0; }

int32_t MDrawerToMBitmap::GetHeight() const { return target_ != nullptr ? target_->GetHeight() : 0; }

MRect MDrawerToMBitmap::GetClipRect() const { return target_ != nullptr ? target_->GetClipRect() : MRect::Empty(); }

void MDrawerToMBitmap::SetClipRect(const MRect& rect) {
  if (target_ != nullptr) target_->SetClipRect(rect);
}

void MDrawerToMBitmap::PatBlt(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t alpha, MColorOp op) {
  CallGuarded("MDrawerToMBitmap::PatBlt", [&] {
    if (target_ == nullptr || src == nullptr || !PrepareBitmap(*src)) return;
    // Alphablend is the one operation with a native tiling call; Copy goes to the kernel even when
    // the target has a system bitmap.
    if (op == MColorOp::Alphablend && target_->HasSysBitmap()) {
      if (!NativeCanTake(dst, srcRect)) return;
      SelectedContext to(*target_->GetSysBitmap());
      // The dereference relies on PrepareBitmap having returned true above, after making the
      // premultiplied copy if there was none.
      SelectedContext from(*src->GetAlphaSysBitmap());
      to->AlphaBlendTiled(dst.left, dst.top, dst.right, dst.bottom, *from, srcRect.left, srcRect.top, srcRect.right,
                          srcRect.bottom, alpha, true);
      return;
    }
    // The origin is the unclipped corner: the pattern stays anchored there.
    DispatchColorOp(op, [&](auto k) {
      // The kernel gets a rectangle of its own, so whatever it does to it, dst still supplies the
      // anchor. k() yields the operation as a compile-time constant, which gives each operation
      // its own kernel.
      MRect r = dst;
      PatBltKernel<k()>(*target_, r, *src, srcRect, AlphaColor(alpha), dst.left, dst.top);
    });
  });
}

void MDrawerToMBitmap::BitBlt(const MRect& dst, MBitmap* src, MVector2DT<int32_t> srcPos, uint8_t alpha, MColorOp op) {
  CallGuarded("MDrawerToMBitmap::BitBlt", [&] {
    if (target_ == nullptr || src == nullptr) return;
    if (op == MColorOp::Copy) {
      // Plain pixels, alpha bytes included: no preparation, no alpha.
      MRect r = dst;
      target_->CopyRectFrom(r, *src, srcPos);
      return;
    }
    if (!PrepareBitmap(*src)) return;
    if (op == MColorOp::Alphablend && target_->HasSysBitmap()) {
      // Last source column, inclusive, for an unscaled transfer: srcPos.x 10 with dst from 0 to 99
      // gives 109. Widening the first term makes the whole sum 64-bit.
      const int64_t right = int64_t{srcPos.x} + dst.right - dst.left;
      const int64_t bottom = int64_t{srcPos.y} + dst.bottom - dst.top;
      // The first two tests keep room for the exclusive edge; FitsInt32 then matters at the low
      // end, where a reversed dst can push the sum below INT32_MIN.
      if (right >= INT32_MAX || bottom >= INT32_MAX || !FitsInt32(right) || !FitsInt32(bottom)) return;
      // The source edges were tested above, so dst stands in for both arguments; as the source it
      // also gets the order test, which refuses a dst with right < left.
      if (!NativeCanTake(dst, dst)) return;
      SelectedContext to(*target_->GetSysBitmap());
      SelectedContext from(*src->GetAlphaSysBitmap());
      to->AlphaBlend(dst.left, dst.top, dst.right, dst.bottom, *from, srcPos.x, srcPos.y, static_cast<int32_t>(right),
                     static_cast<int32_t>(bottom), alpha, true);
      return;
    }
    DispatchColorOp(op, [&](auto k) {
      MRect r = dst;
      BitBltKernel<k()>(*target_, r, *src, srcPos, AlphaColor(alpha));
    });
  });
}

void MDrawerToMBitmap::AlphaMask(const MRect& dst, MAlphaMask* mask, MVector2DT<int32_t> maskPos, MColor color,
                                 MColorOp op) {
  CallGuarded("MDrawerToMBitmap::AlphaMask", [&] {
    if (target_ == nullptr || mask == nullptr) return;
    // There is no native path for masks: every operation goes through a kernel, also on a target
    // with a system bitmap.
    DispatchColorOp(op, [&](auto k) {
      MRect r = dst;
      AlphaMaskKernel<k()>(*target_, r, *mask, maskPos.x, maskPos.y, color);
    });
  });
}

void MDrawerToMBitmap::StretchBlt(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t alpha, MColorOp op) {
  CallGuarded("MDrawerToMBitmap::StretchBlt", [&] {
    if (target_ == nullptr || src == nullptr) return;
    // An 8-bit system bitmap cannot be selected into a context: a
    // palettised source takes the software path.
    if (op == MColorOp::Copy && target_->HasSysBitmap() && src->HasSysBitmap() && !src->IsPalettised()) {
      const int64_t width = dst.Width(), height = dst.Height();
      const int64_t sourceWidth = srcRect.Width(), sourceHeight = srcRect.Height();
      // The native stretch takes sizes instead of edges, so empty and reversed rectangles end
      // here. Sizes are held in 64 bits because a rectangle spanning the 32-bit range is wider
      // than int32_t can express.
      if (width < 1 || height < 1 || sourceWidth < 1 || sourceHeight < 1) return;
      if (!FitsInt32(width) || !FitsInt32(height) || !FitsInt32(sourceWidth) || !FitsInt32(sourceHeight)) return;
      if (!NativeCanTake(dst, srcRect)) return;
      SelectedContext to(*target_->GetSysBitmap());
      SelectedContext from(*src->GetSysBitmap());
      to->StretchBlt(dst.left, dst.top, static_cast<int32_t>(width), static_cast<int32_t>(height), *from, srcRect.left,
                     srcRect.top, static_cast<int32_t>(sourceWidth), static_cast<int32_t>(sourceHeight),
                     vellisant::platform::kSourceCopy);
      return;
    }
    if (!PrepareBitmap(*src)) return;
    if (op == MColorOp::Alphablend && target_->HasSysBitmap()) {
      if (!NativeCanTake(dst, srcRect)) return;
      SelectedContext to(*target_->GetSysBitmap());
      SelectedContext from(*src->GetAlphaSysBitmap());
      to->AlphaBlend(dst.left, dst.top, dst.right, dst.bottom, *from, srcRect.left, srcRect.top, srcRect.right,
                     srcRect.bottom, alpha, true);
      return;
    }
    DispatchColorOp(op, [&](auto k) {
      MRect r = dst;
      // The source edges go in as floats because both axes are scaled; whole numbers up to
      // 16777216 convert exactly.
      StretchBltKernel<k()>(*target_, r, *src, static_cast<float>(srcRect.left), static_cast<float>(srcRect.top),
                            static_cast<float>(srcRect.right), static_cast<float>(srcRect.bottom), AlphaColor(alpha));
    });
  });
}

void MDrawerToMBitmap::StretchBltH(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t alpha, MColorOp op) {
  CallGuarded("MDrawerToMBitmap::StretchBltH", [&] {
    if (target_ == nullptr || src == nullptr || !PrepareBitmap(*src)) return;
    if (op == MColorOp::Alphablend && target_->HasSysBitmap()) {
      // A reversed source would step by 0 or backwards for ever.
      const int64_t th = int64_t{srcRect.bottom} - srcRect.top;
      // th is the tile height less one, so 0 is a valid tile of a single row.
      if (th < 0 || !NativeCanTake(dst, srcRect)) return;
      SelectedContext to(*target_->GetSysBitmap());
      SelectedContext from(*src->GetAlphaSysBitmap());
      // Draws one band per tile height. With source rows 0 to 9 and dst rows 0 to 24, th is 9 and
      // the bands are 0 to 9, 10 to 19 and 20 to 24. y is 64-bit so that the step past a bottom
      // edge near INT32_MAX cannot overflow and the loop ends.
      for (int64_t y = dst.top; y <= dst.bottom; y += th + 1) {
        const int64_t b = std::min<int64_t>(y + th, dst.bottom);
        // The source is cut by the same number of rows as the band, so a short last band shows the
        // top of the tile unscaled: rows 0 to 4 in the example.
        to->AlphaBlend(dst.left, static_cast<int32_t>(y), dst.right, static_cast<int32_t>(b), *from, srcRect.left,
                       srcRect.top, srcRect.right, static_cast<int32_t>(srcRect.top + (b - y)), alpha, true);
      }
      return;
    }
    DispatchColorOp(op, [&](auto k) {
      MRect r = dst;
      // Only the horizontal edges are floats: that axis is scaled, while rows are repeated whole.
      StretchBltHKernel<k()>(*target_, r, *src, static_cast<float>(srcRect.left), srcRect.top,
                             static_cast<float>(srcRect.right), srcRect.bottom, AlphaColor(alpha));
    });
  });
}

void MDrawerToMBitmap::StretchBltV(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t alpha, MColorOp op) {
  CallGuarded("MDrawerToMBitmap::StretchBltV", [&] {
    if (target_ == nullptr || src == nullptr || !PrepareBitmap(*src)) return;
    if (op == MColorOp::Alphablend && target_->HasSysBitmap()) {
      const int64_t tw = int64_t{srcRect.right} - srcRect.left;
      if (tw < 0 || !NativeCanTake(dst, srcRect)) return;
      SelectedContext to(*target_->GetSysBitmap());
      SelectedContext from(*src->GetAlphaSysBitmap());
      // The same tiling turned to columns: source columns 0 to 7 over dst 0 to 19 give strips 0 to
      // 7, 8 to 15 and 16 to 19, the last taking source columns 0 to 3.
      for (int64_t x = dst.left; x <= dst.right; x += tw + 1) {
        const int64_t r = std::min<int64_t>(x + tw, dst.right);
        to->AlphaBlend(static_cast<int32_t>(x), dst.top, static_cast<int32_t>(r), dst.bottom, *from, srcRect.left,
                       srcRect.top, static_cast<int32_t>(srcRect.left + (r - x)), srcRect.bottom, alpha, true);
      }
      return;
    }
    DispatchColorOp(op, [&](auto k) {
      MRect r = dst;
      StretchBltVKernel<k()>(*target_, r, *src, srcRect.left, static_cast<float>(srcRect.top), srcRect.right,
                             static_cast<float>(srcRect.bottom), AlphaColor(alpha));
    });
  });
}

MColor MDrawerToMBitmap::GetPixel(MVector2DT<int32_t> point) const {
  // The second argument is the result after a failure. It equals the answer outside the clip, so a
  // caller cannot tell either from a pixel that really is opaque black.
  return CallGuarded("MDrawerToMBitmap::GetPixel", MColor{0, 0, 0, 255}, [&] {
    if (target_ == nullptr || target_->IsEmpty() || !target_->GetClipRect().Contains(point.x, point.y)) {
      return MColor{0, 0, 0, 255};
    }
    return target_->GetColorAt(point.x, point.y);
  });
}

void MDrawerToMBitmap::SetPixel(MVector2DT<int32_t> point, MColor color) {
  CallGuarded("MDrawerToMBitmap::SetPixel", [&] {
    if (target_ == nullptr || target_->GetPixels() == nullptr) return;
    // This is also the bounds check for the write below, which holds because the clip is kept cut
    // to the bitmap.
    if (!target_->GetClipRect().Contains(point.x, point.y)) return;
    // Rows lie one after another without padding: in a bitmap 100 wide, point (5, 2) is element
    // 205. The index is computed in 64 bits.
    target_->GetPixels()[int64_t{point.y} * target_->GetWidth() + point.x] = color;
  });
}

void MDrawerToMBitmap::CreateBitmap(MBitmap& bitmap, MVector2DT<int32_t> size) {
  CallGuarded("MDrawerToMBitmap::CreateBitmap", [&] { bitmap.Create(size, true); });
}

void MDrawerToMBitmap::UpdateBitmap(MBitmap& bitmap) {
  CallGuarded("MDrawerToMBitmap::UpdateBitmap", [&] {
    // Dropping instead of rebuilding means that several changes in a row cost one new copy, at the
    // next use.
    if (bitmap.GetWidth() >= 1 && bitmap.GetHeight() >= 1) bitmap.ReleaseAlphaSysBitmap();
  });
}

// Has a guard of its own, so a failed preparation comes back as false and the calling transfer
// simply returns. The transfers call it before choosing a path, so kernel operations make the copy
// too.
bool MDrawerToMBitmap::PrepareBitmap(MBitmap& bitmap) {
  return CallGuarded("MDrawerToMBitmap::PrepareBitmap", false, [&] {
    if (bitmap.GetWidth() < 1 || bitmap.GetHeight() < 1) return false;
    if (bitmap.GetAlphaSysBitmap() == nullptr) bitmap.CreateAlphaSysBitmap();
    return true;
  });
}

void MDrawerToMBitmap::AlignedTextOut(MFont* font, const MRect& rect, const MString& text, uint8_t flags, MColor color,
                                      MColorOp op) {
  // The target, which may be null for a drawer that only measures, goes on as it is.
  AlignedTextOutToBitmap(target_, GetTextShadowStrength(), font, rect, text, flags, color, op);
}
