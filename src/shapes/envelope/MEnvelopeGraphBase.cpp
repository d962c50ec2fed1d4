/*
 * Maps envelope values to editor pixels, gathers the points an edit applies to and finds the
 * interval that holds a value. ComputeTransform feeds the envelope's ranges, or 0 to 1 without
 * one, into Compute, which turns them and the visible fractions into offsets and scales. The
 * points come out as pointers to the envelope's own records, not as copies.
 */
#include "shapes/envelope/MEnvelopeGraphBase.h"

#include <cmath>

void MGraphTransform::Compute(const MGraphView& view, double minimumX, double maximumX, double minimumY,
                              double maximumY) noexcept {
  minX = minimumX;
  maxX = maximumX;
  minY = minimumY;
  maxY = maximumY;

  const double width = maxX - minX;
  const double firstX = minX + width * view.x0;
  // For a range of 0 to 10 with x0 0.2, x1 0.7, left 100 and right 600, firstX is 2, visibleX 5
  // and the scale 100 pixels per unit, so the value 4 lands on pixel 300.
  const double visibleX = minX + width * view.x1 - firstX;
  offsetX = -firstX;
  originX = view.left;
  pixelsPerUnitX = (view.right - view.left) / visibleX;
  unitsPerPixelX = visibleX / (view.right - view.left);

  const double height = maxY - minY;
  const double firstY = minY + height * view.y0;
  const double visibleY = minY + height * view.y1 - firstY;
  offsetY = -firstY;
  originY = view.bottom;
  pixelsPerUnitY = (view.top - view.bottom) / visibleY;
  unitsPerPixelY = -(visibleY / (view.bottom - view.top));

  inverseRangeX = 1.0 / width;
  inverseRangeY = 1.0 / height;
}

void MEnvelopeGraphBase::ComputeTransform(const MGraphView& view) noexcept {
  if (envelope_ == nullptr)
    transform_.Compute(view, 0.0, 1.0, 0.0, 1.0);
  else
    transform_.Compute(view, envelope_->MinX, envelope_->MaxX, envelope_->MinY, envelope_->MaxY);
}

void MEnvelopeGraphBase::CollectSelectedPoints(MList<MEnvelope::Point*, 2>& out) const {
  if (envelope_ == nullptr) return;
  const bool all = envelope_->CountSelectedPoints() == 0;
  for (MEnvelope::Point* p : envelope_->points)
    if (all || (p->Flags & MEnvelope::Point::kSelected) != 0) out.Add(p);
}

int32_t FindIntervalIndex(const double* a, int32_t n, double v) noexcept {
  constexpr double kTolerance = 1e-50;
  if (n < 2) return -1;
  if (n == 2) return 0;
  if (v < a[0] - kTolerance) return 0;
  if (v > a[n - 1] + kTolerance) return n - 2;
  if (std::fabs(v - a[0]) <= kTolerance) return 0;
  if (std::fabs(v - a[n - 1]) <= kTolerance) return n - 2;
  int32_t lo = 0;
  int32_t hi = n - 1;
  // Here a[lo] lies below v and a[hi] above it. With {0, 1, 2, 3} and 1.5, lo becomes 1, then hi
  // 2, and the result is 1.
  while (hi - lo > 1) {
    // The lower of the two middles for an even count.
    const int32_t middle = lo + (hi - lo) / 2;
    if (std::fabs(a[middle] - v) <= kTolerance) return middle < n - 2 ? middle : n - 2;
    if (a[middle] < v)
      lo = middle;
    else
      hi = middle;
  }
  return lo;
}
