/*
 * Draws lines, open or closed outlines and filled polygons into the target bitmap. Single lines go
 * through the kernels whatever the native flag says, while PolyLine and FillPolygon first ask
 * TakesNativePath and then share NativePolygon, differing only in the brush they bring. The pen
 * positions live in the bitmap, so they carry over between calls and between drawers on the same
 * target.
 */
#include "foundation/MException.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/native/MNativeDC.h"
#include "graphics/raster/ColorOpDispatch.h"
#include "graphics/raster/FillPolygonKernel.h"
#include "graphics/raster/LineFKernel.h"
#include "graphics/raster/LineKernel.h"

namespace {

// The native polygon draws opaque: only Copy, or Alphablend nearly opaque,
// gives the software path's picture closely enough.
bool TakesNativePath(bool native, const MBitmap& target, MColor color, MColorOp op) noexcept {
  if (!native || !target.HasSysBitmap()) return false;
  // With Alphablend, alpha 240 goes native and is drawn as 255, while 239 is blended by the
  // kernel. Copy qualifies at any alpha.
  return op == MColorOp::Copy || (op == MColorOp::Alphablend && color.alpha >= 240);
}

// One native polygon with a one-pixel pen in the colour and the brush given;
// brush, pen and the bitmap are selected back on every way out.
void NativePolygon(MBitmap& target, const MPointList& points, MColor color, MNativeBrush& brush) {
  // Needs a target with a system bitmap, which TakesNativePath has checked.
  MSysBitmap& bitmap = *target.GetSysBitmap();
  MNativeDC context = MNativeDC::CreateMemoryDC(bitmap);
  // Red and blue change places for the native layer; FillPolygon does the same for its brush, so
  // outline and interior match.
  MNativePen pen(1, MColor{color.blue, color.green, color.red, 255});
  // Declared after the context and the pen, so it is destroyed before them and deselects while
  // both still exist.
  struct Restore {
    MNativeDC& context;
    MSysBitmap& bitmap;
    MNativePen& pen;
    MNativeBrush& brush;
    // Each flag is set only after its selection succeeded; if selecting the pen throws, neither
    // pen nor brush is selected back.
    bool penSelected = false, brushSelected = false;
    ~Restore() {
      try {
        if (brushSelected) context.SelectObject(brush);
        if (penSelected) context.SelectObject(pen);
        context.SelectObject(bitmap);
      } catch (...) {
      }
    }
  } restore{context, bitmap, pen, brush};
  context.SelectObjectChecked(pen);
  restore.penSelected = true;
  context.SelectObjectChecked(brush);
  restore.brushSelected = true;
  context.Polygon(points.GetData(), points.GetCount());
}

}  // namespace

void MDrawerToMBitmap::MoveTo(MVector2DT<int32_t> point) {
  CallGuarded("MDrawerToMBitmap::MoveTo", [&] {
    if (target_ != nullptr) target_->CurrentPosition() = point;
  });
}

void MDrawerToMBitmap::LineTo(MVector2DT<int32_t> point, MColor color, MColorOp op) {
  CallGuarded("MDrawerToMBitmap::LineTo", [&] {
    if (target_ == nullptr) return;
    DispatchColorOp(op, [&](auto k) { LineToKernel<k()>(*target_, point, color); });
  });
}

void MDrawerToMBitmap::MoveToF(MVector2DT<double> point) {
  CallGuarded("MDrawerToMBitmap::MoveToF", [&] {
    // A separate position from MoveTo's: moving one pen leaves the other where it was.
    if (target_ != nullptr) target_->CurrentPositionF() = point;
  });
}

void MDrawerToMBitmap::LineToF(MVector2DT<double> point, MColor color, MColorOp op) {
  CallGuarded("MDrawerToMBitmap::LineToF", [&] {
    if (target_ == nullptr) return;
    DispatchColorOp(op, [&](auto k) { LineToFKernel<k()>(*target_, point, color); });
  });
}

void MDrawerToMBitmap::PolyLine(const MPointList& points, MColor color, MColorOp op) {
  CallGuarded("MDrawerToMBitmap::PolyLine", [&] {
    if (target_ == nullptr) return;
    if (TakesNativePath(native_, *target_, color, op)) {
      // With this brush only the pen marks the bitmap, so the interior stays as it was.
      MNativeBrush hollow;
      NativePolygon(*target_, points, color, hollow);
      return;
    }
    DispatchColorOp(op, [&](auto k) { PolyLineKernel<k()>(*target_, points, color); });
  });
}

void MDrawerToMBitmap::FillPolygon(const MPointList& points, MColor color, MColorOp op) {
  CallGuarded("MDrawerToMBitmap::FillPolygon", [&] {
    if (target_ == nullptr) return;
    if (TakesNativePath(native_, *target_, color, op)) {
      MNativeBrush solid(MColor{color.blue, color.green, color.red, 255});
      NativePolygon(*target_, points, color, solid);
      return;
    }
    DispatchColorOp(op, [&](auto k) { FillPolygonKernel<k()>(*target_, points, color); });
  });
}
