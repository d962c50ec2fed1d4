// MEnvelopeGraph: the hit tests, grid snapping of values and the edit steps
// that the mouse handling and the menu share.

#include "editors/envelope/MEnvelopeGraph.h"
#include "editors/graph/MGraphEditor.h"
#include "shapes/editor/PixelTruncation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using Point = MEnvelope::Point;

// Reaches are in pixels and inclusive, so 5 makes an 11 by 11 square around the point, well beyond
// its drawn radius of 2, which makes it easier to hit.
constexpr int64_t kPointReach = 5;
constexpr int64_t kHandleReach = 4;
constexpr int64_t kLineReach = 2;
constexpr int64_t kControllerReachY = 5;
constexpr int64_t kControllerReachX = 8;
// Columns a stroke reaches beyond the mouse.
constexpr int64_t kStrokeReach = 3;
constexpr double kDuplicate = 1e-50;

// The 64-bit parameters keep the difference of two far apart int32_t positions from overflowing.
bool Within(int64_t a, int64_t b, int64_t reach) noexcept { return std::llabs(a - b) <= reach; }

// One of the three flags is enough to protect a point from deletion. Selection plays no part here.
bool IsFree(const Point& p) noexcept { return (p.Flags & (Point::kFixedX | Point::kFixedY | Point::kLocked)) == 0; }

// The columns a stroke from prev to mx works on; a stroke without
// movement reaches `still` columns left of the mouse.
void StrokeColumns(int32_t mx, int32_t prev, int64_t still, int64_t& lo, int64_t& hi) noexcept {
  // The column prev was handled by the previous step and is left out. Moving from 100 to 110
  // covers 101 to 113, and moving back from 110 to 100 covers 97 to 109. A still mouse at 100
  // covers 100 to 103 with still = 0 and 97 to 103 with still = 3.
  if (prev < mx) {
    lo = int64_t{prev} + 1;
    hi = int64_t{mx} + kStrokeReach;
  } else if (prev == mx) {
    lo = int64_t{mx} - still;
    hi = int64_t{mx} + kStrokeReach;
  } else {
    lo = int64_t{mx} - kStrokeReach;
    hi = int64_t{prev} - 1;
  }
}

}  // namespace

// --- snapping ---------------------------------------------------------------------------

double MEnvelopeGraph::SnapX(MGraphEditorInterface& editor, const MEnvelope& envelope, double x) const {
  auto* graphEditor = dynamic_cast<MGraphEditor*>(&editor);
  if (envelope.SnapToGridX == 0 || graphEditor == nullptr) return x;
  const double span = envelope.MaxX - envelope.MinX;
  // The grid works on a share of the range, so x is scaled down, snapped and scaled back. With
  // MinX = 2, MaxX = 6 and inverseRangeX = 0.25, x = 3.1 becomes 0.275; a grid that snaps this to
  // 0.3 gives 3.2.
  return envelope.MinX + span * graphEditor->SnapXToGrid((x - envelope.MinX) * GetTransform().inverseRangeX);
}

double MEnvelopeGraph::SnapY(MGraphEditorInterface& editor, const MEnvelope& envelope, double y) const {
  auto* graphEditor = dynamic_cast<MGraphEditor*>(&editor);
  if (envelope.SnapToGridY == 0 || graphEditor == nullptr) return y;
  const double span = envelope.MaxY - envelope.MinY;
  return envelope.MinY + span * graphEditor->SnapYToGrid((y - envelope.MinY) * GetTransform().inverseRangeY);
}

// --- hit tests --------------------------------------------------------------------------

int32_t MEnvelopeGraph::HitTestPoint(MGraphEditorInterface&, int32_t mx, int32_t my) {
  MLockGuard guard(GetLock());
  const MEnvelope* envelope = GetEnvelope();
  if (envelope == nullptr) return -1;
  for (int32_t i = 0; i < envelope->GetPointCount(); ++i) {
    const MVector2DT<int32_t> at = GetPointPixel(*envelope->GetPoint(i));
    // Where points overlap, the lowest index wins.
    if (Within(at.x, mx, kPointReach) && Within(at.y, my, kPointReach)) return i;
  }
  return -1;
}

int32_t MEnvelopeGraph::HitTestCurvatureHandle(MGraphEditorInterface&, int32_t mx, int32_t my) {
  MLockGuard guard(GetLock());
  const MEnvelope* envelope = GetEnvelope();
  if (envelope == nullptr) return -1;
  for (int32_t i = 0; i + 1 < envelope->GetPointCount(); ++i) {
    MVector2DT<int32_t> at;
    // The order matters: at holds a position only after GetCurvatureHandlePixel returned true.
    if (GetCurvatureHandlePixel(*envelope, i, at) && Within(at.x, mx, kHandleReach) && Within(at.y, my, kHandleReach))
      return i;
  }
  return -1;
}

int32_t MEnvelopeGraph::HitTestSmoothingController(MGraphEditorInterface&, int32_t mx, int32_t my, bool& left) {
  MLockGuard guard(GetLock());
  const MEnvelope* envelope = GetEnvelope();
  if (envelope == nullptr || envelope->GetPointCount() < 2) return -1;
  for (int32_t i = 0; i < envelope->GetPointCount(); ++i) {
    const MVector2DT<int32_t> at = GetPointPixel(*envelope->GetPoint(i));
    // The height is tested first, which spares the smoothing range of points far above or below
    // the mouse.
    if (!Within(at.y, my, kControllerReachY)) continue;
    int32_t lx, rx;
    GetSmoothingHandleColumns(*envelope, i, lx, rx);
    // The fixed reach matches the least width that Draw gives the bar, so a bar with amounts of 0
    // can still be grabbed. The columns are sorted because a reversed axis swaps them.
    if (Within(at.x, mx, kControllerReachX) || (mx >= std::min(lx, rx) && mx <= std::max(lx, rx))) {
      // Written on a hit only. A press exactly on the point's column counts as the right side.
      left = mx < at.x;
      return i;
    }
  }
  return -1;
}

int32_t MEnvelopeGraph::HitTestLine(MGraphEditorInterface&, int32_t mx, int32_t my) {
  MLockGuard guard(GetLock());
  const MEnvelope* envelope = GetEnvelope();
  // Draw gives the computer nothing for an empty envelope, so without this test the lookup below
  // could answer from an older curve.
  if (envelope == nullptr || envelope->GetPointCount() == 0) return -1;
  const MGraphTransform& t = GetTransform();
  // The curve as last drawn: the computer holds Draw's copy.
  const double x = t.FromPixelX(mx);
  if (!Within(TruncatePixel(t.ToPixelY(envelopeComputer.GetValueAt(x))), my, kLineReach)) return -1;
  const int32_t count = envelope->GetPointCount();
  // The position of the last point is excluded, so the index found below has a right neighbour.
  // Among points at the same x the last one is taken: for 0, 0.25, 0.25 and 1, x = 0.25 gives
  // index 2.
  if (x < envelope->GetPoint(0)->x || x >= envelope->GetPoint(count - 1)->x) return -1;
  int32_t index = 0;
  while (index + 1 < count && envelope->GetPoint(index + 1)->x <= x) ++index;
  return index;
}

// --- edit steps -------------------------------------------------------------------------

bool MEnvelopeGraph::DeletePointAt(MGraphEditorInterface& editor, int32_t mx, int32_t my) {
  MLockGuard guard(GetLock());
  MEnvelope* envelope = GetEnvelope();
  // Refuses before the hit test, so currentIndex keeps its old value in this case.
  if (envelope == nullptr || envelope->GetPointCount() <= MinPointCount) return false;
  // HitTestPoint takes the same lock again, so an owner's lock must allow nested locking by one
  // thread.
  currentIndex = HitTestPoint(editor, mx, my);
  if (currentIndex < 0 || !IsFree(*envelope->GetPoint(currentIndex))) return false;
  envelope->DeletePointAt(currentIndex);
  SignalChange(true);
  envelope->ValidatePoints();
  editor.InvalidateGraphs();
  return true;
}

void MEnvelopeGraph::ErasePointsInRange(MGraphEditorInterface& editor, int32_t mx, int32_t, int32_t prev) {
  MLockGuard guard(GetLock());
  MEnvelope* envelope = GetEnvelope();
  if (envelope == nullptr) return;
  int64_t lo, hi;
  StrokeColumns(mx, prev, 0, lo, hi);
  const MGraphTransform& t = GetTransform();
  // The index advances only past points that stay, because a deletion moves the next point into
  // the same place.
  for (int32_t i = 0; i < envelope->GetPointCount();) {
    const Point& p = *envelope->GetPoint(i);
    const int64_t column = TruncatePixel(t.ToPixelX(p.x));
    if (column >= lo && column <= hi && IsFree(p)) {
      envelope->DeletePointAt(i);
      SignalChange(true);
    } else {
      ++i;
    }
  }
  envelope->ValidatePoints();
  editor.InvalidateGraphs();
}

bool MEnvelopeGraph::ThinOut(MEnvelope& envelope, int32_t index, MVector2DT<double> from, MVector2DT<double> to) {
  const Point& p = *envelope.GetPoint(index);
  // Only a point the mouse may delete; ends and Locked points stay.
  if (!IsFree(p)) return false;
  const MGraphTransform& t = GetTransform();
  const double px = t.ToPixelX(p.x);
  // Height of the line at the column of the point. From (100, 50) to (110, 60) a point at column
  // 105 is compared with 55: at 55.3 it goes, at 55.5 it stays.
  const double lineY = from.y + (to.y - from.y) * (px - from.x) / (to.x - from.x);
  // Written as a negated comparison so that a NaN, as from a vertical line with 0 / 0, keeps the
  // point.
  if (!(std::fabs(t.ToPixelY(p.y) - lineY) < 0.5)) return false;
  envelope.DeletePointAt(index);
  return true;
}

void MEnvelopeGraph::InsertPointAt(MGraphEditorInterface& editor, int32_t mx, int32_t my, int32_t direction) {
  MLockGuard guard(GetLock());
  MEnvelope* envelope = GetEnvelope();
  if (envelope == nullptr) return;
  if (envelope->GetPointCount() >= MaxPointCount) {
    // Ends the gesture as well, so reaching the limit also stops the drag that asked for the
    // point.
    SetFlags(kGesture, false);
    return;
  }
  const MGraphTransform& t = GetTransform();
  const double x = SnapX(editor, *envelope, t.FromPixelX(mx));
  int32_t index = 0;
  while (index < envelope->GetPointCount() && envelope->GetPoint(index)->x <= x) ++index;

  auto* point = new Point;
  point->x = x;
  point->y = SnapY(editor, *envelope, t.FromPixelY(my));
  // These defaults serve the first point of an empty envelope; otherwise the neighbour's settings
  // replace them.
  point->Type = MEnvelope::kMode2;
  point->Flags = Point::kLockSides | Point::kProportional;
  if (envelope->GetPointCount() > 0) {
    // A point put in front of all others has no left neighbour and takes the old first point as
    // its model.
    const Point& model = *envelope->GetPoint(index > 0 ? index - 1 : 0);
    point->Type = model.Type;
    point->SmoothingType = model.SmoothingType;
    // The mask keeps the new point from inheriting kSelected, kLocked or the fixed flags.
    point->Flags = model.Flags & (Point::kLockSides | Point::kProportional);
  }
  envelope->points.InsertAt(index, point);
  envelope->ValidatePoints();
  // Validation may have moved it in the list or deleted it.
  currentIndex = -1;
  // Compares addresses without reading through point, which may no longer exist.
  for (int32_t i = 0; i < envelope->GetPointCount(); ++i)
    if (envelope->GetPoint(i) == point) currentIndex = i;

  const int32_t count = envelope->GetPointCount();
  const MVector2DT<double> mouse{double(mx), double(my)};
  const auto pixel = [&](int32_t i) {
    const Point& p = *envelope->GetPoint(i);
    return MVector2DT<double>{t.ToPixelX(p.x), t.ToPixelY(p.y)};
  };
  // Thinning needs two points on that side, the neighbour and the one behind it where the line
  // starts. A new point at index 5 tests 4 against the line from 3 to the mouse; at index 1
  // nothing is tested, so the first point stays.
  if (currentIndex >= 0 && direction < 0 && currentIndex > 1) {
    // The new point moves down one place when its left neighbour goes.
    if (ThinOut(*envelope, currentIndex - 1, pixel(currentIndex - 2), mouse)) --currentIndex;
  } else if (currentIndex >= 0 && direction > 0 && currentIndex < count - 2) {
    // A deletion to the right leaves currentIndex as it is.
    ThinOut(*envelope, currentIndex + 1, mouse, pixel(currentIndex + 2));
  }
  editor.InvalidateGraphs();
  SignalChange(true);
}

void MEnvelopeGraph::DrawFreehandAt(MGraphEditorInterface& editor, int32_t mx, int32_t my, int32_t prev) {
  MLockGuard guard(GetLock());
  MEnvelope* envelope = GetEnvelope();
  if (envelope == nullptr) return;
  const MGraphTransform& t = GetTransform();
  const bool snapX = envelope->SnapToGridX != 0;
  int64_t lo, hi;
  StrokeColumns(mx, prev, kStrokeReach, lo, hi);
  if (snapX) {
    // Out to the grid lines around the stroke, and the columns beside them.
    lo = int64_t{TruncatePixel(t.ToPixelX(SnapX(editor, *envelope, t.FromPixelX(double(lo)))))} - 1;
    hi = int64_t{TruncatePixel(t.ToPixelX(SnapX(editor, *envelope, t.FromPixelX(double(hi)))))} + 1;
  }
  // Either end can be the smaller column on a reversed axis, and std::clamp requires ordered
  // limits.
  const int32_t a = RoundPixel(t.ToPixelX(envelope->MinX));
  const int32_t b = RoundPixel(t.ToPixelX(envelope->MaxX));
  // A stroke beyond the range collapses onto its end column: with a range of 50 to 450, a mouse at
  // 600 gives lo = hi = 450.
  lo = std::clamp<int64_t>(lo, std::min(a, b), std::max(a, b));
  hi = std::clamp<int64_t>(hi, std::min(a, b), std::max(a, b));

  const double y = SnapY(editor, *envelope, t.FromPixelY(my));
  bool kept = false;
  for (int32_t i = 0; i < envelope->GetPointCount();) {
    Point& p = *envelope->GetPoint(i);
    const int64_t column = TruncatePixel(t.ToPixelX(p.x));
    if (column < lo || column > hi) {
      ++i;
      continue;
    }
    // Without snapping the free points under the stroke give way to one new point at the mouse.
    // With snapping they stay where they are and just take the new height.
    if (!snapX && IsFree(p)) {
      envelope->DeletePointAt(i);
      continue;
    }
    if ((p.Flags & Point::kFixedY) == 0) p.y = y;
    // Set even when kFixedY kept the height, so a point that survives in these columns prevents an
    // insertion beside it.
    kept = true;
    ++i;
  }
  envelope->ValidatePoints();
  // Validation parts every point it may move; what still coincides are
  // fixed or Locked points that the stroke brought together.
  for (int32_t i = 1; i < envelope->GetPointCount();) {
    // A deleted point does not advance the index, so a run of coinciding points shrinks to its
    // first one.
    const Point& p = *envelope->GetPoint(i);
    const Point& before = *envelope->GetPoint(i - 1);
    if (std::fabs(p.x - before.x) <= kDuplicate && std::fabs(p.y - before.y) <= kDuplicate)
      envelope->DeletePointAt(i);
    else
      ++i;
  }
  SignalChange(true);
  editor.InvalidateGraphs();
  // The direction is prev - mx: a stroke from 100 to 110 passes -10, which thins out on the left,
  // where the stroke came from. It is formed in 64 bits and clamped, so a large jump keeps its
  // sign.
  if (!kept && envelope->GetPointCount() < MaxPointCount)
    InsertPointAt(editor, mx, my, static_cast<int32_t>(std::clamp<int64_t>(int64_t{prev} - mx, INT32_MIN, INT32_MAX)));
}
