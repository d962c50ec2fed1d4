// MEnvelopeGraph: the mouse and keyboard gestures, the cursor and the help.
//
// Locks: the root window's (exclusive) first where the gesture takes it,
// the graph's second; the hit tests and edit steps take the graph's again
// inside (it is re-entrant). The editor offers input under its window lock
// held shared, which the exclusive guard here upgrades.

#include "editors/envelope/MEnvelopeGraph.h"
#include "editors/envelope/MEnvelopeGraphMenu.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/base/MStyle.h"
#include "graphics/base/MVirtualKeys.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/MSystemEvent.h"
#include "windowing/MWindows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace {

using Point = MEnvelope::Point;

// Modifier bits, tested with Has both in MInputEvent::modifiers and in the byte that
// GetMouseKeyFlags fills. They are single bits, so they can be combined: ReleaseRight tests kShift
// | kCtrl to accept either key.
constexpr uint32_t kCtrl = 16;
constexpr uint32_t kAlt = 32;
constexpr uint32_t kShift = 64;

// Fine moves: a pixel moves a point or a line by this share of the range.
constexpr double kFineStep = 0.0001;
// A pixel along a handle that sits on the curve.
constexpr double kCurvatureStep = 0.005;
// Share added to a smoothing size per wheel step. Sizes run from 0 to 1, so about twenty steps
// take one from nothing to full.
constexpr double kWheelStep = 0.05;
constexpr double kBandTolerance = 1e-50;

// True when at least one of the given bits is set. FullyFixed differs: it wants the whole kFixed
// mask, so a point held along one axis only still counts as draggable and the drag code then tests
// each axis by itself.
bool Has(uint64_t flags, uint64_t bits) noexcept { return (flags & bits) != 0; }
bool FullyFixed(const Point& p) noexcept { return (p.Flags & Point::kFixed) == Point::kFixed; }
bool Locked(const Point& p) noexcept { return Has(p.Flags, Point::kLocked); }
bool Selected(const Point& p) noexcept { return Has(p.Flags, Point::kSelected); }

// Into -1..1; a segment without height or width (0/0) gives -1, as a
// mouse at or below it does.
double ClampCurvature(double v) noexcept { return v > 1.0 ? 1.0 : v >= -1.0 ? v : -1.0; }
// Into 0..1; what no number reads as gives 0.
double ClampSmoothing(double v) noexcept { return v > 1.0 ? 1.0 : v >= 0.0 ? v : 0.0; }

// How far `from` may move by `delta` and stay inside [a, b] (either order).
double LimitDelta(double from, double delta, double a, double b) noexcept {
  // The bounds are sorted first because std::clamp requires low <= high. Example: from 0.9, delta
  // 0.3, range 0..1 gives 1.2, clamped to 1.0, so the permitted move is 0.1.
  return std::clamp(from + delta, std::min(a, b), std::max(a, b)) - from;
}

MGraphEditor* AsGraphEditor(MGraphEditorInterface& editor) noexcept { return dynamic_cast<MGraphEditor*>(&editor); }

// Null when the editor is not an MGraphEditor. The gesture methods hand the result straight to
// their MSynchronizationGuard without testing it.
MSynchronizationObject* WindowLock(MGraphEditorInterface& editor) noexcept {
  MGraphEditor* graphEditor = AsGraphEditor(editor);
  return graphEditor != nullptr ? graphEditor->GetWindowLock() : nullptr;
}

// Compares addresses and never reads through `point`, so it can be asked about a point that
// validation may already have deleted. The result is -1 when it is not in the envelope.
int32_t IndexOf(const MEnvelope& envelope, const Point* point) noexcept {
  for (int32_t i = 0; i < envelope.GetPointCount(); ++i)
    if (envelope.GetPoint(i) == point) return i;
  return -1;
}

// Needed because currentIndex can be -1 or outdated: the drag steps run on later events, after the
// envelope may have lost points.
bool InRange(const MEnvelope& envelope, int32_t index) noexcept {
  return index >= 0 && index < envelope.GetPointCount();
}

}  // namespace

// Turns window coordinates into graph pixels and passes the event on by type. With the graph at x
// 100, an event at x 130 becomes mx 30. The result is 1 when the event was used and 0 when it was
// not; without an envelope nothing is handled, which lets the methods below dereference
// GetEnvelope() freely.
int32_t MEnvelopeGraph::ProcessInput(MGraphEditorInterface& editor, const MInputEvent& event) {
  if (GetEnvelope() == nullptr) return 0;
  const MVector2DT<int32_t> origin = editor.GetPositionInWindow();
  const int32_t mx = event.x - origin.x;
  const int32_t my = event.y - origin.y;
  switch (event.type) {
    case kInputLeftDown:
      return PressLeft(editor, event, mx, my);
    case kInputRightDown: {
      // A plain right press is left alone, since the menu opens on release. With Ctrl the press
      // erases, and ReleaseRight then posts the change instead of showing the menu.
      if (!Has(event.modifiers, kCtrl)) return 0;
      MSynchronizationGuard window(WindowLock(editor), MERWLock::kExclusive);
      // The previous x equals the current one, so the first erase covers a single column. Storing
      // lastMouse afterwards lets Move continue the strip from here without gaps between two mouse
      // events. The middle button draws in the same way.
      ErasePointsInRange(editor, mx, my, mx);
      lastMouse = {mx, my};
      return 1;
    }
    case kInputMiddleDown:
      DrawFreehandAt(editor, mx, my, mx);
      lastMouse = {mx, my};
      return 1;
    case kInputLeftUp:
      return ReleaseLeft(editor, event);
    case kInputRightUp:
      return ReleaseRight(editor, event, mx, my);
    case kInputMiddleUp:
      if (!HasFlags(kChangePending)) return 0;
      PostChange();
      return 1;
    case kInputLeftDoubleClick:
      return DoubleClickLeft(editor, mx, my);
    case kInputMove:
      return Move(editor, event, mx, my);
    case kInputWheel:
      return TurnWheel(editor, event, mx, my);
    case kInputKeyUp:
      return ReleaseKey(editor, event);
    default:
      return 0;
  }
}

// --- buttons ----------------------------------------------------------------------------

int32_t MEnvelopeGraph::PressLeft(MGraphEditorInterface& editor, const MInputEvent& event, int32_t mx, int32_t my) {
  MSynchronizationGuard window(WindowLock(editor), MERWLock::kExclusive);
  SignalChange(false);
  // Cleared before the bounds test, so a press outside the client area cannot leave an earlier
  // gesture running.
  SetFlags(kGesture, false);
  if (!editor.GetClientRect().Contains(mx, my)) return 0;
  MEnvelope& envelope = *GetEnvelope();
  // Freehand drawing returns without setting kGesture. Move therefore recognises it by the held
  // buttons and modifiers, and ReleaseLeft by the pending change alone.
  if (Has(event.modifiers, kCtrl) || envelope.DrawingMode != 0) {
    DrawFreehandAt(editor, mx, my, mx);
    lastMouse = {mx, my};
    return 1;
  }

  MLockGuard guard(GetLock());
  SetFlags(kGesture, true);
  lastMouse = {mx, my};
  currentIndex = HitTestPoint(editor, mx, my);
  if (currentIndex >= 0) {
    const Point& p = *envelope.GetPoint(currentIndex);
    // A locked or fully fixed point does not end the search: the press falls through to whatever
    // handle or line lies at the same place.
    if (!FullyFixed(p) && !Locked(p)) {
      // The whole selection moves only if the grabbed point belongs to it and is not alone in it.
      // Grabbing an unselected point moves that point and leaves the selection as it is.
      dragMode = Selected(p) && envelope.CountSelectedPoints() > 1 ? DragSelection : DragPoint;
      return 1;
    }
  }
  currentIndex = HitTestCurvatureHandle(editor, mx, my);
  if (currentIndex >= 0 && !Locked(*envelope.GetPoint(currentIndex))) {
    dragMode = DragCurvature;
    return 1;
  }
  bool left = false;
  currentIndex = HitTestSmoothingController(editor, mx, my, left);
  if (currentIndex >= 0 && !Locked(*envelope.GetPoint(currentIndex))) {
    dragMode = left ? DragSmoothLeft : DragSmoothRight;
    return 1;
  }
  const int32_t line = HitTestLine(editor, mx, my);
  if (line >= 0) {
    Point* a = envelope.GetPoint(line);
    Point* b = envelope.GetPoint(line + 1);
    if (!Locked(*a) && !Locked(*b)) {
      currentIndex = line;
      // Kept as pointers as well as an index, because ValidatePoints can reorder the points during
      // the drag while both ends must stay the same two points.
      linePointA = a;
      linePointB = b;
      dragMode = DragLine;
      return 1;
    }
  }
  dragMode = DragBand;
  const MGraphTransform& t = GetTransform();
  // The band is held in graph coordinates, not pixels. Both corners start at the mouse, and Move
  // shifts only the second one.
  bandX0 = bandX1 = t.FromPixelX(mx);
  bandY0 = bandY1 = t.FromPixelY(my);
  // Shift keeps the old selection so the band adds to it. ReleaseLeft looks at Shift again with
  // the state at release, so the key has to be held at both moments to keep the earlier points.
  if (!Has(event.modifiers, kShift)) envelope.DeselectAllPoints();
  editor.InvalidateGraphs();
  return 1;
}

// Ends the gesture and, for a band, selects the points inside. Edits were only signalled while
// dragging; the pending flag makes PostChange run once here. Freehand drawing reaches this with no
// gesture set, which is why the two conditions are checked separately.
int32_t MEnvelopeGraph::ReleaseLeft(MGraphEditorInterface& editor, const MInputEvent& event) {
  MSynchronizationGuard window(WindowLock(editor), MERWLock::kExclusive);
  const bool ended = HasFlags(kGesture);
  if (ended) {
    SetFlags(kGesture, false);
    if (dragMode == DragBand) {
      MLockGuard guard(GetLock());
      MEnvelope& envelope = *GetEnvelope();
      if (!Has(event.modifiers, kShift)) envelope.DeselectAllPoints();
      // The band can be dragged in any direction, so its corners are sorted before the test.
      // Points on the edge count as inside.
      const double x0 = std::min(bandX0, bandX1), x1 = std::max(bandX0, bandX1);
      const double y0 = std::min(bandY0, bandY1), y1 = std::max(bandY0, bandY1);
      for (Point* p : envelope.points)
        if (x0 <= p->x + kBandTolerance && p->x <= x1 + kBandTolerance && y0 <= p->y + kBandTolerance &&
            p->y <= y1 + kBandTolerance)
          p->Flags |= Point::kSelected;
      editor.InvalidateGraphs();
    }
  }
  const bool pending = HasFlags(kChangePending);
  if (pending) PostChange();
  return ended || pending ? 1 : 0;
}

// With Shift or Ctrl this finishes an erase; otherwise it gathers the points the menu shall act on
// and runs it. Over a point, that is the point or the selection containing it; over a handle, its
// owner; over a line, both ends; elsewhere and in drawing mode, the selection, which may be empty.
int32_t MEnvelopeGraph::ReleaseRight(MGraphEditorInterface& editor, const MInputEvent& event, int32_t mx, int32_t my) {
  if (Has(event.modifiers, kShift | kCtrl)) {
    if (!HasFlags(kChangePending)) return 0;
    PostChange();
    return 1;
  }
  MGraphEditor* graphEditor = AsGraphEditor(editor);
  if (graphEditor == nullptr) return 0;

  // The menu keeps the address of this list, so the list must outlive it. Declared earlier in the
  // same function, it is destroyed after the menu.
  MEnvelopeGraphMenu::PointList points;
  bool insert = true;
  {
    MLockGuard guard(GetLock());
    MEnvelope& envelope = *GetEnvelope();
    bool left = false;
    int32_t index = -1;
    if (envelope.DrawingMode != 0) {
      CollectSelectedPoints(points);
    } else if ((index = HitTestPoint(editor, mx, my)) >= 0) {
      Point* p = envelope.GetPoint(index);
      if (Selected(*p) && envelope.CountSelectedPoints() > 1)
        CollectSelectedPoints(points);
      else
        points.Add(p);
      // No insertion is offered on top of an existing point.
      insert = false;
    } else if ((index = HitTestCurvatureHandle(editor, mx, my)) >= 0 ||
               (index = HitTestSmoothingController(editor, mx, my, left)) >= 0) {
      points.Add(envelope.GetPoint(index));
    } else if ((index = HitTestLine(editor, mx, my)) >= 0) {
      points.Add(envelope.GetPoint(index));
      points.Add(envelope.GetPoint(index + 1));
    } else {
      CollectSelectedPoints(points);
    }
  }
  // Not under the graph's lock: the menu's actions take it while the
  // modal loop runs.
  MEnvelopeGraphMenu menu(graphEditor, this, {mx, my}, &points, insert);
  menu.ExecuteMenu();
  return 1;
}

// Tries removal first, then resets a curvature handle or a smoothing controller under the mouse,
// and inserts a point only if none of these applied. A locked owner is not reset, so a double
// click on its handle goes on to the insertion.
int32_t MEnvelopeGraph::DoubleClickLeft(MGraphEditorInterface& editor, int32_t mx, int32_t my) {
  MSynchronizationGuard window(WindowLock(editor), MERWLock::kExclusive);
  if (!editor.GetClientRect().Contains(mx, my)) return 0;
  if (DeletePointAt(editor, mx, my)) return 1;

  MLockGuard guard(GetLock());
  MEnvelope& envelope = *GetEnvelope();
  int32_t index = HitTestCurvatureHandle(editor, mx, my);
  if (index >= 0 && !Locked(*envelope.GetPoint(index))) {
    Point& p = *envelope.GetPoint(index);
    // Zero is the middle of the -1..1 range that DragCurvatureHandle clamps to.
    p.cx = p.c = 0.0;
    editor.InvalidateGraphs();
    PostChange();
    return 1;
  }
  bool left = false;
  index = HitTestSmoothingController(editor, mx, my, left);
  if (index >= 0 && !Locked(*envelope.GetPoint(index))) {
    Point& p = *envelope.GetPoint(index);
    p.SmoothX1 = p.SmoothX2 = 0.0;
    editor.InvalidateGraphs();
    PostChange();
    return 1;
  }
  // The new point is dragged by the moves that follow.
  envelope.DeselectAllPoints();
  dragMode = DragPoint;
  SetFlags(kGesture, true);
  lastMouse = {mx, my};
  InsertPointAt(editor, mx, my, 0);
  return 1;
}

// --- moves ------------------------------------------------------------------------------

int32_t MEnvelopeGraph::Move(MGraphEditorInterface& editor, const MInputEvent& event, int32_t mx, int32_t my) {
  MSynchronizationGuard window(WindowLock(editor), MERWLock::kExclusive);
  const bool ctrl = Has(event.modifiers, kCtrl);
  if (!HasFlags(kGesture)) {
    const uint32_t held = editor.GetHeldButtons();
    if (Has(held, MGraphEditorInterface::kMiddleHeld) ||
        (Has(held, MGraphEditorInterface::kLeftHeld) && (ctrl || GetEnvelope()->DrawingMode != 0)))
      DrawFreehandAt(editor, mx, my, lastMouse.x);
    else if (ctrl && Has(held, MGraphEditorInterface::kRightHeld))
      ErasePointsInRange(editor, mx, my, lastMouse.x);
  } else if (dragMode == DragBand) {
    const MGraphTransform& t = GetTransform();
    bandX1 = t.FromPixelX(mx);
    bandY1 = t.FromPixelY(my);
    editor.InvalidateGraphs();
  } else {
    MLockGuard guard(GetLock());
    MEnvelope& envelope = *GetEnvelope();
    bool changed = false;
    switch (dragMode) {
      case DragPoint:
      case DragSelection:
        changed = DragPoints(editor, envelope, Has(event.modifiers, kShift), mx, my);
        break;
      case DragCurvature:
        changed = DragCurvatureHandle(envelope, mx, my);
        break;
      case DragLine:
        changed = DragLineEnds(editor, envelope, ctrl, mx, my);
        break;
      case DragSmoothLeft:
      case DragSmoothRight:
        changed = DragSmoothing(envelope, mx);
        break;
      default:
        break;
    }
    if (changed) {
      SignalChange(true);
      editor.InvalidateGraphs();
    }
  }
  // Updated last and on every move, because the fine drags, the on-curve handle and the freehand
  // strip all work from the distance since the previous event.
  lastMouse = {mx, my};
  return 1;
}

// Handles each axis separately, so a point fixed along one can still slide along the other. A
// normal single drag places the point at the snapped mouse position. A fine drag or a selection
// computes one delta from the grabbed point and gives it to every point that moves, which keeps
// their spacing.
bool MEnvelopeGraph::DragPoints(MGraphEditorInterface& editor, MEnvelope& envelope, bool fine, int32_t mx, int32_t my) {
  if (!InRange(envelope, currentIndex)) return false;
  Point* p = envelope.GetPoint(currentIndex);
  if (FullyFixed(*p) || Locked(*p)) return false;
  const bool selection = dragMode == DragSelection;
  // Picks the points that follow the drag: the selected ones, or just the grabbed one. Fixed and
  // locked points stay behind even when selected.
  const auto moves = [&](const Point& q, uint64_t fixedBit) {
    return (selection ? Selected(q) : &q == p) && !Has(q.Flags, fixedBit) && !Locked(q);
  };
  const MGraphTransform& t = GetTransform();

  if (!Has(p->Flags, Point::kFixedX)) {
    if (!fine && !selection) {
      p->x = SnapX(editor, envelope, t.FromPixelX(mx));
    } else {
      // Fine: 10 pixels over a range of 1 move the points by 10 * 0.0001 = 0.001. Otherwise the
      // delta is what brings the grabbed point to the snapped mouse: from 0.3 to 0.5 shifts the
      // whole selection by 0.2.
      double delta = fine ? (double(mx) - lastMouse.x) * kFineStep * (envelope.MaxX - envelope.MinX)
                          : SnapX(editor, envelope, t.FromPixelX(mx)) - p->x;
      // The limit is taken from the grabbed point alone; the others receive the same delta
      // whatever their own position.
      delta = LimitDelta(p->x, delta, envelope.MinX, envelope.MaxX);
      for (Point* q : envelope.points)
        if (moves(*q, Point::kFixedX)) q->x += delta;
    }
    if (fine) SignalChange(true);
  }
  if (!Has(p->Flags, Point::kFixedY)) {
    if (!fine && !selection) {
      p->y = SnapY(editor, envelope, t.FromPixelY(my));
    } else {
      // The subtraction is reversed compared with X, as pixel rows count downwards while values
      // grow upwards.
      double delta = fine ? (double(lastMouse.y) - my) * kFineStep * (envelope.MaxY - envelope.MinY)
                          : SnapY(editor, envelope, t.FromPixelY(my)) - p->y;
      delta = LimitDelta(p->y, delta, envelope.MinY, envelope.MaxY);
      for (Point* q : envelope.points)
        if (moves(*q, Point::kFixedY)) q->y += delta;
    }
    if (fine) SignalChange(true);
  }
  envelope.ValidatePoints();
  // Validation may have reordered the points or deleted this one; the
  // rest of the gesture then changes nothing.
  currentIndex = IndexOf(envelope, p);
  return true;
}

// The curvature is stored in the segment's left point, so the last point has none to drag. Which
// of cx and c changes depends on the flags of the point type; an unknown type has no flags and
// keeps both values, apart from the clamping.
bool MEnvelopeGraph::DragCurvatureHandle(MEnvelope& envelope, int32_t mx, int32_t my) {
  if (currentIndex < 0 || currentIndex + 1 >= envelope.GetPointCount()) return false;
  Point& p = *envelope.GetPoint(currentIndex);
  const Point& q = *envelope.GetPoint(currentIndex + 1);
  const MEnvelope::TypeInfo* info = MEnvelope::GetPointTypeInfo(p.Type);
  const uint64_t f = info != nullptr ? info->flags : 0;
  if (!Has(f, MEnvelope::kHandleOnCurve)) {
    const MGraphTransform& t = GetTransform();
    // Maps the segment onto -1..1, with its middle at 0. With p.x 0.2, q.x 0.6 and the mouse at
    // 0.3 the share is 0.25, so cx becomes -0.5. The clamp below also deals with a segment of zero
    // width or height.
    if (Has(f, MEnvelope::kUsesCX)) p.cx = 2.0 * (t.FromPixelX(mx) - p.x) / (q.x - p.x) - 1.0;
    if (Has(f, MEnvelope::kUsesC)) p.c = 2.0 * (t.FromPixelY(my) - p.y) / (q.y - p.y) - 1.0;
  } else {
    // A handle on the curve moves with the curvature itself, so its position cannot be solved from
    // the mouse. The pixels since the last event are added up instead: 20 pixels change the value
    // by 0.1.
    if (Has(f, MEnvelope::kUsesCX)) p.cx += (double(lastMouse.x) - mx) * kCurvatureStep;
    if (Has(f, MEnvelope::kUsesC)) {
      // Measured from the segment's lower end, so the sign follows its direction.
      const double d = double(lastMouse.y) - my;
      p.c += (p.y < q.y ? -d : d) * kCurvatureStep;
    }
  }
  p.cx = ClampCurvature(p.cx);
  p.c = ClampCurvature(p.c);
  return true;
}

bool MEnvelopeGraph::DragLineEnds(MGraphEditorInterface& editor, MEnvelope& envelope, bool fine, int32_t mx,
                                  int32_t my) {
  // The ends as pointers: only a point still in the envelope is written.
  if (IndexOf(envelope, linePointA) < 0 || IndexOf(envelope, linePointB) < 0) return false;
  double delta;
  if (fine) {
    delta = (envelope.MaxY - envelope.MinY) * (double(lastMouse.y) - my) * kFineStep;
  } else {
    const MGraphTransform& t = GetTransform();
    const double x = SnapX(editor, envelope, t.FromPixelX(mx));
    // Distance from the curve to the snapped mouse at the same x. If the curve is at 0.4 and the
    // mouse at 0.55, both ends rise by 0.15 and the line follows the mouse.
    delta = SnapY(editor, envelope, t.FromPixelY(my)) - envelope.GetValueAt(x);
  }
  for (Point* end : {linePointA, linePointB}) {
    // An end that is fixed in Y or locked stays put while the other still moves, which tilts the
    // line.
    if (Has(end->Flags, Point::kFixedY) || Locked(*end)) continue;
    end->y += delta;
    SignalChange(true);
  }
  envelope.ValidatePoints();
  return true;
}

bool MEnvelopeGraph::DragSmoothing(MEnvelope& envelope, int32_t mx) {
  if (!InRange(envelope, currentIndex)) return false;
  Point& p = *envelope.GetPoint(currentIndex);
  double left, right;
  envelope.GetSmoothingRange(currentIndex, left, right);
  const double x = GetTransform().FromPixelX(mx);
  const bool lockSides = Has(p.Flags, Point::kLockSides);
  if (dragMode == DragSmoothLeft) {
    // Share of the available range on that side. With p.x 0.5, left 0.3 and the mouse at 0.4 it is
    // -0.1 / -0.2 = 0.5. A mouse on the other side of the point gives a negative share, clamped to
    // 0, and a range of zero width stays within 0..1 too.
    p.SmoothX1 = ClampSmoothing((x - p.x) / (left - p.x));
    if (lockSides) p.SmoothX2 = p.SmoothX1;
  } else {
    p.SmoothX2 = ClampSmoothing((x - p.x) / (right - p.x));
    if (lockSides) p.SmoothX1 = p.SmoothX2;
  }
  return true;
}

// --- wheel and keys ---------------------------------------------------------------------

int32_t MEnvelopeGraph::TurnWheel(MGraphEditorInterface& editor, const MInputEvent& event, int32_t mx, int32_t my) {
  MLockGuard guard(GetLock());
  MEnvelope& envelope = *GetEnvelope();
  if (envelope.DrawingMode != 0) return 0;
  bool left = false;
  const int32_t index = HitTestSmoothingController(editor, mx, my, left);
  if (index < 0) return 0;
  const Point* under = envelope.GetPoint(index);
  const double step = MSystemEvent::GetWheelSteps(event.wheelDelta) * kWheelStep;
  for (Point* p : envelope.points) {
    // The condition names the points to skip: all unselected ones if the hit point is selected,
    // otherwise everything but the hit point.
    if (Selected(*under) ? !Selected(*p) : p != under) continue;
    p->SmoothX1 = ClampSmoothing(p->SmoothX1 + step);
    p->SmoothX2 = Has(p->Flags, Point::kLockSides) ? p->SmoothX1 : ClampSmoothing(p->SmoothX2 + step);
  }
  PostChange();
  editor.InvalidateGraphs();
  return 1;
}

int32_t MEnvelopeGraph::ReleaseKey(MGraphEditorInterface& editor, const MInputEvent& event) {
  // The graph's lock, because other code may read the points under it
  // while Delete frees them.
  if (event.key == kKeyDelete) {
    {
      MLockGuard guard(GetLock());
      MEnvelope& envelope = *GetEnvelope();
      // With nothing selected the key is reported as unused and no change is posted.
      if (envelope.CountSelectedPoints() == 0) return 0;
      envelope.DeleteSelectedPoints();
    }
    // Posted after the inner block has released the graph's lock. Ctrl+A posts nothing, as it
    // alters the selection and not the shape.
    PostChange();
    editor.InvalidateGraphs();
    return 1;
  }
  if (event.key == kKeyA && Has(event.modifiers, kCtrl)) {
    {
      MLockGuard guard(GetLock());
      GetEnvelope()->SelectAllPoints();
    }
    editor.InvalidateGraphs();
    return 1;
  }
  return 0;
}

// --- cursor and help --------------------------------------------------------------------

int32_t MEnvelopeGraph::GetCursor(MGraphEditorInterface& editor, int32_t x, int32_t y, MCursor*&) {
  if (HasFlags(kGesture)) {
    switch (dragMode) {
      case DragPoint:
      case DragSelection:
        return int32_t(MStdCursor::Move);
      case DragCurvature:
        return int32_t(MStdCursor::Link);
      case DragLine:
        return int32_t(MStdCursor::ArrowUD);
      case DragSmoothLeft:
      case DragSmoothRight:
        return int32_t(MStdCursor::ArrowLR);
      default:
        return int32_t(MStdCursor::Arrow);
    }
  }
  uint8_t modifiers = 0;
  GetMouseKeyFlags(modifiers);
  if (Has(modifiers, kAlt)) return -1;
  const MEnvelope* envelope = GetEnvelope();
  if (envelope == nullptr) return -1;
  if (envelope->DrawingMode != 0) return int32_t(MStdCursor::Pen);

  {
    MLockGuard guard(GetLock());
    int32_t index = HitTestPoint(editor, x, y);
    if (index >= 0 && !FullyFixed(*envelope->GetPoint(index)) && !Locked(*envelope->GetPoint(index)))
      return int32_t(MStdCursor::Move);
    index = HitTestCurvatureHandle(editor, x, y);
    if (index >= 0 && !Locked(*envelope->GetPoint(index))) return int32_t(MStdCursor::Link);
    bool left = false;
    index = HitTestSmoothingController(editor, x, y, left);
    if (index >= 0 && !Locked(*envelope->GetPoint(index))) return int32_t(MStdCursor::ArrowLR);
    index = HitTestLine(editor, x, y);
    if (index >= 0 && !Locked(*envelope->GetPoint(index)) && !Locked(*envelope->GetPoint(index + 1)))
      return int32_t(MStdCursor::ArrowUD);
  }
  return Has(modifiers, kCtrl) ? int32_t(MStdCursor::Pen) : int32_t(MStdCursor::Arrow);
}

// Adds one child item to `help` for each text. The static table holds the untranslated texts, and
// the translation is looked up on each call.
void MEnvelopeGraph::GetHelp(MXMLItem& help) {
  static const char* const kTexts[] = {
      "<control>Left mouse button</control> can be used to select points. If there is a <i>point</i>, you can move "
      "it (or the entire selection) by dragging it. If there is a <i>curvature circle</i>, you can setup tension by "
      "dragging it. If there is a <i>line</i>, you can drag both edge points of it. If there is a <i>smoothing "
      "controller</i>, you can drag its size. Hold <control>Shift</control> to drag more accurately. Hold "
      "<control>Ctrl</control> to create a new point and remove any points above or below.",
      "<control>Left mouse button double click</control> can be used to create a new point. If there is a "
      "<i>point</i>, it will be removed instead. If there is a <i>curvature circle</i>, zero tension will be set. If "
      "there is a <i>smoothing controller</i>, zero size will be set.",
      "<control>Right mouse button</control> shows a context menu relevant to object under the cursor or the entire "
      "selection. Hold <control>Ctrl</control> to create or remove any points above or below.",
      "<control>Middle mouse button</control> drag creates a new point and removes any points above or below. It is "
      "equal to holding Ctrl and dragging using left mouse button.",
      "<control>Mouse wheel</control> over a point modifies its smoothing controller. If the point is selected, the "
      "entire selection is modified.",
      "<control>Ctrl+A</control> selects all points. <control>Delete</control> deletes all selected points.",
  };
  for (const char* text : kTexts) (new MXMLItem(&help, MString("controlitem")))->value = TranslateText(MString(text));
}
