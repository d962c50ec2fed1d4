#pragma once
// Graphs over a fixed value range, with the transform between values and
// the editor's pixels. MGraphWithRangesBase<minX, maxX, minY, maxY> names
// the range; MGraphWithRanges<Base> keeps the transform that
// UpdateTransform fills from the editor's graph rectangle and view:
//
//   pixel x = (x + offsetX) * pixelsPerUnitX + originX   (originX: left edge)
//   pixel y = (y + offsetY) * pixelsPerUnitY + originY   (originY: bottom edge)
//
// pixelsPerUnitY is negative: values grow upwards on screen. A range or a
// view without width or height, or a rectangle one pixel wide or high,
// would divide by zero: UpdateTransform then keeps the transform it had and
// HasTransform answers false, so the graph draws nothing until the editor
// gives it a valid one. Positions computed from the transform are truncated
// toward zero (TruncatePixel) unless a graph says otherwise.
//
// Threads: GUI thread.

#include "foundation/MVector2DT.h"
#include "shapes/editor/MGraph.h"

#include <cmath>

template <int MinX, int MaxX, int MinY, int MaxY>
class MGraphWithRangesBase : public MGraph {
 public:
  static constexpr double kMinX = MinX;
  static constexpr double kMaxX = MaxX;
  static constexpr double kMinY = MinY;
  static constexpr double kMaxY = MaxY;
};

template <class Base>
class MGraphWithRanges : public Base {
 public:
  struct Transform {
    double offsetX = 0.0;  // minus the first visible X value
    double pixelsPerUnitX = 0.0;
    double unitsPerPixelX = 0.0;
    double originX = 0.0;
    double offsetY = 0.0;
    double pixelsPerUnitY = 0.0;
    double unitsPerPixelY = 0.0;
    double originY = 0.0;
    double inverseRangeX = 0.0;
    double inverseRangeY = 0.0;
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
  };

  void UpdateTransform(MGraphEditorInterface& editor) override {
    ComputeTransform(editor, Base::kMinX, Base::kMaxX, Base::kMinY, Base::kMaxY);
  }

  // The transform over a range given at run time (graphs whose range is
  // data, not their type).
  void ComputeTransform(MGraphEditorInterface& editor, double minX, double maxX, double minY, double maxY) {
    const MRect rect = editor.GetGraphRect();
    const MGraphEditorInterface::VisibleFractions view = editor.GetVisibleFractions();
    Transform t;
    t.minX = minX;
    t.maxX = maxX;
    t.minY = minY;
    t.maxY = maxY;
    const double width = t.maxX - t.minX;
    const double startX = width * view.x0 + t.minX;
    const double visibleX = width * view.x1 + t.minX - startX;
    const double pixelsX = static_cast<double>(rect.right) - rect.left;
    t.offsetX = -startX;
    t.originX = rect.left;
    t.pixelsPerUnitX = pixelsX / visibleX;
    t.unitsPerPixelX = visibleX / pixelsX;
    const double height = t.maxY - t.minY;
    const double startY = height * view.y0 + t.minY;
    const double visibleY = height * view.y1 + t.minY - startY;
    const double rowsY = static_cast<double>(rect.bottom) - rect.top;
    t.offsetY = -startY;
    t.originY = rect.bottom;
    t.pixelsPerUnitY = -rowsY / visibleY;
    t.unitsPerPixelY = -(visibleY / rowsY);
    t.inverseRangeX = 1.0 / width;
    t.inverseRangeY = 1.0 / height;
    valid_ = std::isfinite(t.pixelsPerUnitX) && std::isfinite(t.unitsPerPixelX) && std::isfinite(t.pixelsPerUnitY) &&
             std::isfinite(t.unitsPerPixelY) && std::isfinite(t.inverseRangeX) && std::isfinite(t.inverseRangeY) &&
             std::isfinite(t.offsetX) && std::isfinite(t.offsetY);
    if (valid_) transform = t;
  }

  // Whether the last UpdateTransform gave a transform to draw with.
  bool HasTransform() const noexcept { return valid_; }

  double XToPixel(double x) const noexcept {
    return (x + transform.offsetX) * transform.pixelsPerUnitX + transform.originX;
  }
  double YToPixel(double y) const noexcept {
    return (y + transform.offsetY) * transform.pixelsPerUnitY + transform.originY;
  }
  double PixelToX(double px) const noexcept {
    return (px - transform.originX) * transform.unitsPerPixelX - transform.offsetX;
  }
  double PixelToY(double py) const noexcept {
    return (py - transform.originY) * transform.unitsPerPixelY - transform.offsetY;
  }
  MVector2DT<double> ValueToPixel(MVector2DT<double> value) const noexcept {
    return {XToPixel(value.x), YToPixel(value.y)};
  }
  MVector2DT<double> PixelToValue(MVector2DT<double> pixel) const noexcept {
    return {PixelToX(pixel.x), PixelToY(pixel.y)};
  }

  Transform transform;

 private:
  bool valid_ = false;
};
