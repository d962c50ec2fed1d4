// The shape fronts of MDrawerToMBitmap: rectangles, rounded rectangles,
// circles and discs.

#include "foundation/MException.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/native/MNativeDC.h"
#include "graphics/raster/CircleKernel.h"
#include "graphics/raster/ColorOpDispatch.h"
#include "graphics/raster/RectangleKernel.h"
#include "graphics/raster/RoundRectangleKernel.h"

#include <algorithm>
#include <utility>

namespace {

// The native layer draws opaque in the colour's blue, green and red: it
// serves Copy, and Alphablend only where the colour is nearly opaque.
bool NativeDrawsAlike(MColorOp op, const MColor& color) noexcept {
  return op == MColorOp::Copy || (op == MColorOp::Alphablend && color.alpha >= 240);
}

// Puts back, when the scope ends, what an object replaced in a context.
class SelectedBack {
 public:
  SelectedBack(MNativeDC& context, MNativePreObject& object) noexcept : context_(context), object_(object) {}
  ~SelectedBack() {
    try {
      context_.SelectObject(object_);
    } catch (...) {
    }
  }
  SelectedBack(const SelectedBack&) = delete;
  SelectedBack& operator=(const SelectedBack&) = delete;

 private:
  MNativeDC& context_;
  MNativePreObject& object_;
};

// Draws on the system bitmap with a one-pixel pen of the colour and a solid
// (filled) or hollow brush. The brush, the pen and then the bitmap are
// selected back before the objects go, also when a call fails.
template <typename Draw>
void DrawNative(MSysBitmap& bitmap, const MColor& color, bool filled, Draw&& draw) {
  MNativeDC context = MNativeDC::CreateMemoryDC(bitmap);
  const SelectedBack bitmapBack(context, bitmap);
  MNativePen pen(1, color);
  MNativeBrush brush = filled ? MNativeBrush(color) : MNativeBrush();
  context.SelectObjectChecked(pen);
  const SelectedBack penBack(context, pen);
  context.SelectObjectChecked(brush);
  const SelectedBack brushBack(context, brush);
  draw(context);
}

bool FitsInt32(int64_t v) noexcept { return v >= INT32_MIN && v <= INT32_MAX; }

// The box of a circle on the native path; false where it leaves the 32-bit
// range (nothing is drawn then).
bool CircleBox(MVector2DT<int32_t> centre, int32_t radius, MRect& box) noexcept {
  const int64_t l = int64_t{centre.x} - radius, t = int64_t{centre.y} - radius;
  const int64_t r = int64_t{centre.x} + radius, b = int64_t{centre.y} + radius;
  if (!FitsInt32(l) || !FitsInt32(t) || !FitsInt32(r) || !FitsInt32(b)) return false;
  box = {static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r), static_cast<int32_t>(b)};
  return true;
}

// A gradient channel: weights out of 255 and a shift by 8, so 255 at
// either end comes out as 254.
uint8_t Mix(uint8_t first, uint8_t second, int32_t t) noexcept {
  return static_cast<uint8_t>((first * (255 - t) + second * t) >> 8);
}

}  // namespace

void MDrawerToMBitmap::Rectangle(const MRect& rect, MColor color, MColorOp op) {
  CallGuarded("MDrawerToMBitmap::Rectangle", [&] {
    if (target_ == nullptr) return;
    if (NativeDrawsAlike(op, color) && target_->HasSysBitmap()) {
      // Ordered as the kernels order it.
      const int32_t l = std::min(rect.left, rect.right), r = std::max(rect.left, rect.right);
      const int32_t t = std::min(rect.top, rect.bottom), b = std::max(rect.top, rect.bottom);
      DrawNative(*target_->GetSysBitmap(), color, false, [&](MNativeDC& context) { context.Rectangle(l, t, r, b); });
      return;
    }
    DispatchColorOp(op, [&](auto k) { RectangleKernel<k()>(*target_, rect, color); });
  });
}

void MDrawerToMBitmap::FillRectangle(const MRect& rect, MColor color, MColorOp op) {
  CallGuarded("MDrawerToMBitmap::FillRectangle", [&] {
    if (target_ == nullptr) return;
    if (op == MColorOp::Copy || (op == MColorOp::Alphablend && color.alpha == 255)) {
      FillRectangleDirect(*target_, rect, color);
      return;
    }
    DispatchColorOp(op, [&](auto k) {
      MRect r = rect;
      FillRectangleKernel<k()>(*target_, r, color);
    });
  });
}

void MDrawerToMBitmap::FillRectangleGradient(const MRect& rect, MColor from, MColor to, int32_t direction,
                                             MColorOp op) {
  CallGuarded("MDrawerToMBitmap::FillRectangleGradient", [&] {
    if (rect.IsEmpty() || target_ == nullptr) return;
    const bool horizontal = direction == 1;
    const int64_t first = horizontal ? rect.left : rect.top;
    const int64_t last = horizontal ? rect.right : rect.bottom;
    const int64_t extent = std::max<int64_t>(last - first, 1);
    // The strips FillRectangle would fill, cut to the clip once: graphs fill
    // their areas one-pixel column by column, so the per-strip work counts.
    const MRect cut = MRect::Intersect(rect, target_->GetClipRect());
    if (cut.IsEmpty()) return;
    const int64_t lo = horizontal ? cut.left : cut.top;
    const int64_t hi = horizontal ? cut.right : cut.bottom;
    DispatchColorOp(op, [&](auto k) {
      for (int64_t i = lo; i <= hi; ++i) {
        const auto t = static_cast<int32_t>(static_cast<uint8_t>((i - first) * 255 / extent));
        const MColor c{Mix(from.blue, to.blue, t), Mix(from.green, to.green, t), Mix(from.red, to.red, t),
                       Mix(from.alpha, to.alpha, t)};
        const auto at = static_cast<int32_t>(i);
        const MRect strip = horizontal ? MRect{at, cut.top, at, cut.bottom} : MRect{cut.left, at, cut.right, at};
        if (k() == MColorOp::Copy || (k() == MColorOp::Alphablend && c.alpha == 255)) {
          FillRectangleDirect(*target_, strip, c);
          continue;
        }
        const shapes::Painter<k()> painter(*target_, c);
        if (!painter.CanDraw()) return;
        // One pixel wide: the per-pixel operation, which the blocks match
        // to the bit, without their set-up.
        if (strip.left == strip.right)
          painter.Column(strip.left, strip.top, strip.bottom);
        else
          painter.Block(strip.left, strip.right, strip.top, strip.bottom);
      }
    });
  });
}

void MDrawerToMBitmap::RoundRectangle(const MRect& rect, int32_t radius, MColor color, MColorOp op) {
  CallGuarded("MDrawerToMBitmap::RoundRectangle", [&] {
    if (target_ == nullptr) return;
    if (native_ && NativeDrawsAlike(op, color) && target_->HasSysBitmap()) {
      DrawNative(*target_->GetSysBitmap(), color, false, [&](MNativeDC& context) {
        context.RoundRect(rect.left, rect.top, rect.right, rect.bottom, radius, radius);
      });
      return;
    }
    DispatchColorOp(op, [&](auto k) { RoundRectangleKernel<k()>(*target_, rect, radius, color); });
  });
}

void MDrawerToMBitmap::FillRoundRectangle(const MRect& rect, int32_t radius, MColor color, MColorOp op) {
  CallGuarded("MDrawerToMBitmap::FillRoundRectangle", [&] {
    if (target_ == nullptr) return;
    if (native_ && NativeDrawsAlike(op, color) && target_->HasSysBitmap()) {
      DrawNative(*target_->GetSysBitmap(), color, true, [&](MNativeDC& context) {
        context.RoundRect(rect.left, rect.top, rect.right, rect.bottom, radius, radius);
      });
      return;
    }
    DispatchColorOp(op, [&](auto k) {
      MRect r = rect;
      FillRoundRectangleKernel<k()>(*target_, r, radius, color);
    });
  });
}

void MDrawerToMBitmap::Circle(MVector2DT<int32_t> centre, int32_t radius, MColor color, MColorOp op) {
  CallGuarded("MDrawerToMBitmap::Circle", [&] {
    if (target_ == nullptr) return;
    if (native_ && NativeDrawsAlike(op, color) && target_->HasSysBitmap()) {
      MRect box;
      if (!CircleBox(centre, radius, box)) return;
      DrawNative(*target_->GetSysBitmap(), color, false,
                 [&](MNativeDC& context) { context.Ellipse(box.left, box.top, box.right, box.bottom); });
      return;
    }
    DispatchColorOp(op, [&](auto k) { CircleKernel<k()>(*target_, centre, radius, color); });
  });
}

void MDrawerToMBitmap::FillCircle(MVector2DT<int32_t> centre, int32_t radius, MColor color, MColorOp op) {
  CallGuarded("MDrawerToMBitmap::FillCircle", [&] {
    if (target_ == nullptr) return;
    if (native_ && NativeDrawsAlike(op, color) && target_->HasSysBitmap()) {
      MRect box;
      if (!CircleBox(centre, radius, box)) return;
      DrawNative(*target_->GetSysBitmap(), color, true,
                 [&](MNativeDC& context) { context.Ellipse(box.left, box.top, box.right, box.bottom); });
      return;
    }
    DispatchColorOp(op, [&](auto k) { FillCircleKernel<k()>(*target_, centre, radius, color); });
  });
}
