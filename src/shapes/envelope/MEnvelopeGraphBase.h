#pragma once
// The model side of the envelope graph that the graph editors draw and
// edit: the value-to-pixel transform, the envelope and lock that the preset
// interface (presets/MPresetBase.h) hands out, the points an edit applies
// to, and the interval search that grid snapping builds on. No
// window-system code: the editor hands in its rectangle and zoom as a
// plain record.
//
// GUI thread only; callers take the graph's lock (GetLock) before they read
// or change the points.

#include "foundation/MList.h"
#include "shapes/envelope/MEnvelope.h"

#include <cstdint>

class MSynchronizer;

// What a graph reads from its editor: the graph rectangle (inclusive edges)
// and the visible fractions of the full range on each axis (0 to 1).
struct MGraphView {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = -1;
  int32_t bottom = -1;
  double x0 = 0.0;
  double x1 = 1.0;
  double y0 = 0.0;
  double y1 = 1.0;
};

// Maps values to pixels: ((v + offset) * pixelsPerUnit + origin). Y grows
// upwards, so its scale is negative and its origin the bottom pixel.
struct MGraphTransform {
  double offsetX = 0.0;
  double pixelsPerUnitX = 1.0;
  double unitsPerPixelX = 1.0;
  double originX = 0.0;
  double offsetY = 0.0;
  double pixelsPerUnitY = -1.0;
  double unitsPerPixelY = -1.0;
  double originY = 0.0;
  double inverseRangeX = 1.0;
  double inverseRangeY = 1.0;
  double minX = 0.0;
  double maxX = 1.0;
  double minY = 0.0;
  double maxY = 1.0;

  void Compute(const MGraphView& view, double minX, double maxX, double minY, double maxY) noexcept;

  double ToPixelX(double x) const noexcept { return (x + offsetX) * pixelsPerUnitX + originX; }
  double ToPixelY(double y) const noexcept { return (y + offsetY) * pixelsPerUnitY + originY; }
  double FromPixelX(double px) const noexcept { return (px - originX) * unitsPerPixelX - offsetX; }
  double FromPixelY(double py) const noexcept { return (py - originY) * unitsPerPixelY - offsetY; }
};

// The envelope graph's data: the edited envelope (not owned), its optional
// lock and the transform.
class MEnvelopeGraphBase {
 public:
  explicit MEnvelopeGraphBase(MEnvelope* envelope = nullptr, MSynchronizer* lock = nullptr) noexcept
      : envelope_(envelope), lock_(lock) {}

  MEnvelope* GetEnvelope() const noexcept { return envelope_; }
  void SetEnvelope(MEnvelope* envelope) noexcept { envelope_ = envelope; }
  MSynchronizer* GetLock() const noexcept { return lock_; }
  void SetLock(MSynchronizer* lock) noexcept { lock_ = lock; }

  // Recomputes the transform from the envelope's ranges (0 to 1 without an
  // envelope) and the editor's rectangle and zoom.
  void ComputeTransform(const MGraphView& view) noexcept;
  const MGraphTransform& GetTransform() const noexcept { return transform_; }

  // Appends the selected points in list order, or every point when none is
  // selected. Nothing without an envelope.
  void CollectSelectedPoints(MList<MEnvelope::Point*, 2>& out) const;

 private:
  MEnvelope* envelope_;
  MSynchronizer* lock_;
  MGraphTransform transform_;
};

// The interval [a[i], a[i + 1]] of an ascending list that holds v (1e-50
// tolerance): values beyond either end give the first or the last interval;
// -1 with fewer than two values.
int32_t FindIntervalIndex(const double* values, int32_t count, double v) noexcept;
inline int32_t FindIntervalIndex(const MList<double, 2>& values, double v) noexcept {
  return FindIntervalIndex(values.GetData(), values.GetCount(), v);
}
