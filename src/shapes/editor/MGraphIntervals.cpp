/*
 * Draws a range cut into columns by movable borders and turns mouse input into edits of the border
 * and column values. A press in ProcessInput picks at most one drag target and stores its index,
 * Move applies pointer movement to that target, and the release clears it. Draw, GetCursor and
 * Move consult the same three drag indices, with the value first, then the border, then the whole
 * interval. DrawInterval also stores the label rectangles that HandleAt later tests, so clicks on
 * labels depend on an earlier paint. After a border moves, SeparateBorders has to run, because hit
 * testing relies on ascending borders.
 */
#include "shapes/editor/MGraphIntervals.h"

#include "foundation/MTranslationTable.h"
#include "graphics/MDrawer.h"
#include "graphics/base/MStyle.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Saturates instead of wrapping: the layout adds and subtracts in 64 bits, and coordinates near
// the int32 limits must not change sign when narrowed.
int32_t Clamp32(int64_t v) noexcept { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// NaN needs its own test, since std::clamp would hand it back unchanged.
double Clamp01(double v) noexcept { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// A step per notch (120), and one for any smaller turn.
int32_t WheelSteps(int32_t delta) noexcept {
  // Division truncates towards zero, so 300 gives 2 steps and -300 gives -2, while a turn of 30
  // gives 1 and 0 gives 0.
  if (delta >= 120 || delta <= -120) return delta / 120;
  return (delta > 0) - (delta < 0);
}

// The result can be negative or beyond the control, for instance while a drag continues outside
// it.
MVector2DT<int32_t> ControlPoint(MGraphEditorInterface& editor, const MInputEvent& event) noexcept {
  const MVector2DT<int32_t> origin = editor.GetPositionInWindow();
  return {event.x - origin.x, event.y - origin.y};
}

constexpr uint32_t kCtrl = 16;

}  // namespace

// Changes only the two click bits and keeps whatever other flags the base class has set.
MGraphIntervals::MGraphIntervals() { flags = (flags | kSelectByClick) & ~kDeselectByClick; }

// Members are destroyed in reverse order of declaration, so the order of the fields in the class
// decides that the events go before the lists.
MGraphIntervals::~MGraphIntervals() = default;

void MGraphIntervals::DrawInterval(MGraphEditorInterface& editor, MDrawer& drawer, MColor color, int32_t index,
                                   double x0, double x1, bool highlighted) {
  // Draw passes valid indices, but the method is public and virtual, so it checks for itself
  // before it indexes the list.
  if (!HasTransform() || index < 0 || index >= intervals.GetCount()) return;
  Interval& interval = *intervals[index];
  const MRect rect = editor.GetGraphRect();
  const int32_t left = TruncatePixel(x0), right = TruncatePixel(x1);
  const int32_t yBase = TruncatePixel(YToPixel(baseline));

  if (interval.value != nullptr) {
    const int32_t yValue = TruncatePixel(YToPixel(interval.value->GetNormalized()));
    // Sorted both ways because pixel rows grow downwards and a value may lie on either side of the
    // baseline.
    const MRect bar{std::min(left, right), std::min(yValue, yBase), std::max(left, right), std::max(yValue, yBase)};
    // An opaque colour gives 256 * 200 >> 8 = 200 when highlighted and 256 * 60 >> 8 = 60
    // otherwise; alpha 0 stays 0.
    color.alpha = static_cast<uint8_t>(((color.alpha + 1) * (highlighted ? 200 : 60)) >> 8);
    drawer.FillRectangle(bar, color, MColorOp::Alphablend);
  }

  // Only these intervals have a movable boundary on both sides, so only they
  // can be dragged as a whole.
  if (index > 0 && index < boundaries.GetCount()) {
    const int32_t middle = TruncatePixel((x0 + x1) * 0.5);
    drawer.FillCircle({middle, yBase}, 2, drawer.GetColor(static_cast<MStdColor>(1)), MColorOp::Alphablend);
  }

  if (interval.labels.IsEmpty()) return;
  // A column narrower than the spacing gives an area whose right edge lies
  // left of its left edge; the labels are laid out and drawn with it as it is.
  const MRect area{
      Clamp32(int64_t{std::max(left, rect.left)} + kLabelSpacing), Clamp32(int64_t{rect.top} + kLabelSpacing),
      Clamp32(int64_t{std::min(rect.right, right)} - kLabelSpacing), Clamp32(int64_t{rect.bottom} - kLabelSpacing)};
  // First pass: one common size for all labels of the column, taken from the off contents even for
  // a label that shows its other state, so switching a label does not shift the layout.
  int32_t w = 0, h = 0;
  for (MTwoStateContent* label : interval.labels) {
    if (label == nullptr || label->off.IsNull()) continue;
    int32_t lw = 0, lh = 0;
    label->off.GetData().ComputeSize(label->off, drawer, lw, lh);
    w = std::max(w, lw);
    h = std::max(h, lh);
  }
  // The right-aligned labels stack in stacks[1], all others in stacks[0].
  MRect stacks[2] = {area, area};
  for (MTwoStateContent* label : interval.labels) {
    if (label == nullptr) continue;
    // A reference, so that the edge moved at the end of the loop body is what the next label of
    // the same stack sees.
    MRect& free = stacks[(label->kind & kLabelRight) != 0 ? 1 : 0];
    int64_t l, t;
    if ((label->kind & kLabelLeft) != 0) {
      l = free.left;
    } else if ((label->kind & kLabelRight) != 0) {
      l = int64_t{free.right} - w;
    } else {
      // The + 1 puts an odd leftover pixel on the left: between 10 and 50 a width of 21 starts at
      // 20 and ends at 41.
      l = free.left + (int64_t{free.right} - free.left - w + 1) / 2;
    }
    if ((label->kind & kLabelTop) != 0) {
      t = free.top;
    } else if ((label->kind & kLabelBottom) != 0) {
      t = int64_t{free.bottom} - h;
    } else {
      t = free.top + (int64_t{free.bottom} - free.top - h + 1) / 2;
    }
    const MRect placed{Clamp32(l), Clamp32(t), Clamp32(l + w), Clamp32(t + h)};
    const MContentRef& shown = label->GetShown();
    if (!shown.IsNull()) shown.GetData().Draw(shown, drawer, placed);
    // Stored even when there is no content to show; HandleAt compares the pointer with this
    // rectangle.
    label->rect = placed;
    if ((label->kind & kLabelTop) != 0) {
      free.top = Clamp32(int64_t{placed.bottom} + kLabelSpacing);
    } else {
      // Centred labels take this path too, so a further one is centred in what remains above. With
      // a free area of 3..97 and height 10 the first lies at 45..55, the bottom becomes 42, and
      // the second lies at 18..28.
      free.bottom = Clamp32(int64_t{placed.top} - kLabelSpacing);
    }
  }
}

// An index outside the list is allowed and gets the draw colour.
MColor MGraphIntervals::GetIntervalColor(int32_t index, MGraphEditorInterface& editor, MDrawer& drawer) {
  if (index >= 0 && index < intervals.GetCount() && intervals[index]->color.alpha != 0) return intervals[index]->color;
  return GetDrawColor(editor, drawer);
}

// Borders at 0.3 and 0.7 give 0..0.3, 0.3..0.7 and 0.7..1 for indices 0 to 2. An index outside
// that yields the whole range 0..1, and a border without a value object counts as 0.
void MGraphIntervals::GetIntervalExtent(int32_t index, double& from, double& to) const {
  const int32_t count = boundaries.GetCount();
  auto position = [&](int32_t i) {
    const MValue* value = boundaries[i]->value;
    return value != nullptr ? value->GetNormalized() : 0.0;
  };
  from = index > 0 && index - 1 < count ? position(index - 1) : 0.0;
  to = index >= 0 && index < count ? position(index) : 1.0;
}

// Writes through the pointer, so an index that the owner redirected it to is changed directly. The
// index is not checked, the flag is set even if the selection stays the same, and neither an event
// nor a repaint follows; ProcessInput adds those itself.
void MGraphIntervals::SetSelection(int32_t index) noexcept {
  *selection = index;
  selectionChanged = 1;
}

// Takes the label list of a single interval, not the list of intervals; that one goes to
// ClearGroups.
void MGraphIntervals::ClearIntervals(MOwnedList<MTwoStateContent>& labels) noexcept { labels.Clear(); }

void MGraphIntervals::ClearGroups(MOwnedList<Interval>& intervals) noexcept { intervals.Clear(); }

// Accepts any index, including the -1 that IntervalAt returns without intervals, so callers can
// pass that result straight on.
bool MGraphIntervals::HasValue(int32_t index) const noexcept {
  return index >= 0 && index < intervals.GetCount() && intervals[index]->value != nullptr;
}

// The index must be valid; only a missing value object is tolerated and read as 0.
double MGraphIntervals::BorderAt(int32_t index) const noexcept {
  const MValue* value = boundaries[index]->value;
  return value != nullptr ? value->GetNormalized() : 0.0;
}

// Does nothing for a border without a value object. Out-of-range and NaN positions are clamped
// here, so drag code may pass raw results.
void MGraphIntervals::SetBorder(int32_t index, double position) {
  if (MValue* value = boundaries[index]->value) value->SetNormalized(Clamp01(position));
}

// With borders at pixels 100 and 200, x = 150 gives 1 and x = 200 already gives 2. Only x counts,
// so a point outside the graph still falls into the first or last interval.
int32_t MGraphIntervals::IntervalAt(MGraphEditorInterface&, MVector2DT<int32_t> point) const {
  if (intervals.IsEmpty()) return -1;
  int32_t count = 0;
  for (int32_t i = 0; i < boundaries.GetCount(); ++i)
    if (XToPixel(BorderAt(i)) <= point.x) ++count;
  // Keeps the index valid should the lists hold more borders than the intervals need.
  return std::min(count, intervals.GetCount() - 1);
}

int32_t MGraphIntervals::HitTestBorder(MGraphEditorInterface&, MVector2DT<int32_t> point) const {
  for (int32_t i = 0; i < boundaries.GetCount(); ++i) {
    const int64_t pixel = TruncatePixel(XToPixel(BorderAt(i)));
    // The first border not left of the reach decides, which works only while borders ascend. With
    // borders at 100 and 106 and the pointer at 104, border 0 is returned although border 1 is
    // nearer.
    if (pixel >= int64_t{point.x} - kHitDistance) return pixel <= int64_t{point.x} + kHitDistance ? i : -1;
  }
  return -1;
}

bool MGraphIntervals::HitTestValue(MGraphEditorInterface&, int32_t index, MVector2DT<int32_t> point) const {
  if (!HasValue(index)) return false;
  // Only the row is compared; the caller picks the column through IntervalAt.
  return std::fabs(YToPixel(intervals[index]->value->GetNormalized()) - point.y) < kHitDistance;
}

bool MGraphIntervals::HitTestCentre(MGraphEditorInterface&, int32_t index, MVector2DT<int32_t> point) const {
  if (index < 1 || index >= boundaries.GetCount()) return false;
  const double middle = (XToPixel(BorderAt(index - 1)) + XToPixel(BorderAt(index))) * 0.5;
  return std::fabs(YToPixel(baseline) - point.y) < kHitDistance && std::fabs(middle - point.x) < kHitDistance;
}

// Where label rectangles overlap, the earlier label in the list wins. The rectangles are those of
// the last DrawInterval.
int32_t MGraphIntervals::HandleAt(int32_t index, MVector2DT<int32_t> point) const {
  if (index < 0 || index >= intervals.GetCount()) return -1;
  const MOwnedList<MTwoStateContent>& labels = intervals[index]->labels;
  for (int32_t h = 0; h < labels.GetCount(); ++h)
    if (labels[h] != nullptr && labels[h]->rect.Contains(point.x, point.y)) return h;
  return -1;
}

void MGraphIntervals::SeparateBorders(int32_t k) {
  const int32_t count = boundaries.GetCount();
  if (k < 0 || k >= count) return;
  // Strictly less is enough to count as ordered; the gap is applied only to a border that gets
  // pushed.
  const auto ordered = [&](int32_t i) { return BorderAt(i) < BorderAt(i + 1); };
  bool fromFirst = false, fromLast = false;
  for (int32_t i = k - 1; i >= 0; --i) {
    // The first ordered pair ends the walk, since nothing further left was reached. Borders 0.2,
    // 0.5 and 0.8 with the last dragged to 0.1 become 0.09998, 0.09999 and 0.1.
    if (ordered(i)) break;
    const double moved = BorderAt(i + 1) - kMinimumGap;
    // With borders at 0.00001 and 0.3 and border 1 dragged to 0, border 0 would land at -0.00001.
    // It stays instead, and the next loop sets border 1 to 0.00002.
    if (moved < 0.0) {
      fromFirst = true;
      break;
    }
    SetBorder(i, moved);
  }
  // No room on the left: the borders from the second on move right. Up to
  // k an ordered pair does not end that, or a border left of border k's
  // neighbour (k > 1) would stay where k crossed it.
  for (int32_t i = fromFirst ? 1 : k + 1; i < count; ++i) {
    if (ordered(i - 1)) {
      if (fromFirst && i <= k) continue;
      break;
    }
    const double moved = BorderAt(i - 1) + kMinimumGap;
    if (moved > 1.0) {
      fromLast = true;
      break;
    }
    SetBorder(i, moved);
  }
  // No room on the right either: the mirror image, from the last but one
  // border leftwards, so that a border dragged to 1 does not stay right of
  // its neighbours.
  if (!fromLast) return;
  // If border 0 is dragged to 1 while the last border is at 0.99999, the last one cannot move
  // right, so border 0 returns to 0.99998.
  for (int32_t i = count - 2; i >= 0; --i) {
    if (ordered(i)) {
      if (i >= k) continue;
      break;
    }
    const double moved = BorderAt(i + 1) - kMinimumGap;
    if (moved < 0.0) break;
    SetBorder(i, moved);
  }
}

void MGraphIntervals::Draw(MGraphEditorInterface& editor, MDrawer& drawer) {
  const int32_t count = intervals.GetCount();
  if (count == 0 || !HasTransform()) return;
  const MRect rect = editor.GetGraphRect();
  {
    // The clip holds for this block only; the guard's scope ends before the readout text is
    // chosen.
    MDrawerClipGuard clip(drawer, rect);
    const MColor fallback = GetDrawColor(editor, drawer);
    double x0 = XToPixel(0.0);
    for (int32_t i = 0; i < count; ++i) {
      const double x1 = XToPixel(i < boundaries.GetCount() ? BorderAt(i) : 1.0);
      const MColor color = intervals[i]->color.alpha != 0 ? intervals[i]->color : fallback;
      const bool selected = i == *selection;
      if (selected) {
        MColor fill = color;
        // An opaque colour gives (5 * 255 + 5) / 32 = 40, a faint tint; it is filled before
        // DrawInterval so that the bar and labels lie on top of it.
        fill.alpha = static_cast<uint8_t>((5 * fill.alpha + 5) / 32);
        drawer.FillRectangle({TruncatePixel(x0), rect.top, TruncatePixel(x1), rect.bottom}, fill, MColorOp::Alphablend);
      }
      DrawInterval(editor, drawer, color, i, x0, x1, selected);
      if (i > 0) {
        // Drawn after the column, in the colour of the interval to the right of the border. The
        // first column has no border on its left.
        const int32_t left = TruncatePixel(x0);
        drawer.Rectangle({left, rect.top, Clamp32(int64_t{left} + 1), rect.bottom}, color, MColorOp::Alphablend);
      }
      x0 = x1;
    }
  }

  MString text;
  // A running drag owns the readout, even when the pointer has moved off the dragged item or out
  // of the graph.
  if (valueDrag >= 0) {
    if (HasValue(valueDrag)) text = intervals[valueDrag]->value->GetText();
  } else if (boundaryDrag >= 0) {
    if (boundaryDrag < boundaries.GetCount() && boundaries[boundaryDrag]->value != nullptr)
      text = boundaries[boundaryDrag]->value->GetText();
  } else if (intervalDrag >= 0) {
    if (intervalDrag + 1 < boundaries.GetCount() && boundaries[intervalDrag]->value != nullptr &&
        boundaries[intervalDrag + 1]->value != nullptr)
      text =
          boundaries[intervalDrag]->value->GetText() + MString(" .. ") + boundaries[intervalDrag + 1]->value->GetText();
  } else {
    const MVector2DT<int32_t> mouse = editor.GetMousePosition();
    // Both tests are needed: the position is reported wherever the pointer is, also when another
    // window covers this spot.
    if (editor.IsPointerOver() && rect.Contains(mouse.x, mouse.y)) {
      const int32_t border = HitTestBorder(editor, mouse);
      if (border >= 0 && boundaries[border]->value != nullptr) text = boundaries[border]->value->GetText();
      const int32_t under = IntervalAt(editor, mouse);
      // Replaces a border's text when the pointer is on both a border and a value line.
      if (HitTestValue(editor, under, mouse)) text = intervals[under]->value->GetText();
    }
  }
  if (!text.IsEmpty()) editor.SetInfoText(text, MColor{});
}

// Returns 1 while something is dragged and 0 for plain hovering. Each branch checks its index
// again, because the lists may have been rebuilt since the press.
int32_t MGraphIntervals::Move(MGraphEditorInterface& editor, MVector2DT<int32_t> point, bool fine) {
  if (valueDrag >= 0) {
    if (HasValue(valueDrag)) {
      MValue& value = *intervals[valueDrag]->value;
      // Fine movement is relative to the last point, so 10 pixels upwards add 0.01; otherwise the
      // value jumps to the pointer's row.
      const double target =
          fine ? value.GetNormalized() + (lastPointer.y - point.y) * kFineValueStep : PixelToY(point.y);
      value.SetNormalized(Clamp01(target));
      OnValueChange.Post(MOnItemParams<int32_t>{nullptr, nullptr, valueDrag});
    }
    // Updated in coarse mode as well, so that pressing Ctrl in the middle of a drag continues from
    // here without a jump.
    lastPointer = point;
    editor.InvalidateGraphs();
    return 1;
  }
  if (boundaryDrag >= 0) {
    if (boundaryDrag < boundaries.GetCount()) {
      const double target =
          fine ? BorderAt(boundaryDrag) + (point.x - lastPointer.x) * kFineBorderStep : PixelToX(point.x);
      SetBorder(boundaryDrag, target);
      SeparateBorders(boundaryDrag);
      // Reports the dragged border only, even if SeparateBorders pushed others along.
      OnBorderChange.Post(MOnItemParams<int32_t>{nullptr, nullptr, boundaryDrag});
    }
    lastPointer = point;
    editor.InvalidateGraphs();
    return 1;
  }
  if (intervalDrag >= 0) {
    const int32_t left = intervalDrag, right = intervalDrag + 1;
    if (right >= boundaries.GetCount()) return 1;
    if (fine) {
      // Horizontal movement shifts both borders alike, vertical movement shifts them in opposite
      // directions.
      const double dx = (point.x - lastPointer.x) * kFineBorderStep;
      const double dy = (point.y - lastPointer.y) * kFineBorderStep;
      double from = BorderAt(left) + dx - dy, to = BorderAt(right) + dx + dy;
      // Narrowed past nothing the two would cross, beyond what pushing them
      // apart can mend once both reach an end: they meet in the middle.
      if (from > to) from = to = (from + to) * 0.5;
      SetBorder(left, from);
      SetBorder(right, to);
      // The pointer goes back where the drag left it, so that it never
      // reaches the screen's edge; where it cannot, the drag follows it.
      if (point != lastPointer && !editor.SetCursorPosition(lastPointer)) lastPointer = point;
    } else {
      const double dy = double(point.y) - lastPointer.y;
      // Moving up 5 pixels turns distances of 20 and 30 into 25 and 35. Stopping at 0 keeps either
      // border from passing to the other side of the pointer.
      dragOffsetLeft = std::max(0.0, dragOffsetLeft - dy);
      dragOffsetRight = std::max(0.0, dragOffsetRight - dy);
      SetBorder(left, PixelToX(point.x - dragOffsetLeft));
      SetBorder(right, PixelToX(point.x + dragOffsetRight));
      lastPointer = point;
    }
    // If both borders ended at one spot, this first call already pushes the right one up by the
    // gap, provided there is room below 1.
    SeparateBorders(left);
    SeparateBorders(right);
    OnBorderChange.Post(MOnItemParams<int32_t>{nullptr, nullptr, left});
    OnBorderChange.Post(MOnItemParams<int32_t>{nullptr, nullptr, right});
    editor.InvalidateGraphs();
    return 1;
  }
  // Without a drag the repaint is still needed, because Draw derives the hover readout from the
  // pointer position.
  editor.InvalidateGraphs();
  return 0;
}

int32_t MGraphIntervals::ProcessInput(MGraphEditorInterface& editor, const MInputEvent& event) {
  const MVector2DT<int32_t> point = ControlPoint(editor, event);
  // The hit tests convert positions to pixels, so they need the transform as well as an interval.
  const bool any = !intervals.IsEmpty() && HasTransform();
  switch (event.type) {
    case kInputLeftDown: {
      // The client rectangle is larger than the graph rectangle, so a press over the axes can
      // still grab a border.
      if (!any || !editor.GetClientRect().Contains(point.x, point.y)) return 0;
      const int32_t i = IntervalAt(editor, point);
      lastPointer = point;
      // The order border, label, centre, value settles overlaps; GetCursor tests in the same order
      // so that the cursor announces what a press will do.
      if (const int32_t border = HitTestBorder(editor, point); border >= 0) {
        boundaryDrag = border;
        return 1;
      }
      // Reported on the release.
      if (HandleAt(i, point) >= 0) return 1;
      if (HitTestCentre(editor, i, point)) {
        // Holds the left border's index, one less than the interval's; HitTestCentre guarantees i
        // >= 1.
        intervalDrag = i - 1;
        // The distances keep their fractions, so a coarse drag starts from the borders' present
        // positions instead of snapping them to the pointer.
        dragOffsetLeft = point.x - XToPixel(BorderAt(i - 1));
        dragOffsetRight = XToPixel(BorderAt(i)) - point.x;
        return 1;
      }
      if (HitTestValue(editor, i, point)) {
        valueDrag = i;
        return 1;
      }
      return HasFlags(kSelectByClick) ? 1 : 0;
    }
    case kInputRightDown:
      return 1;
    case kInputLeftUp: {
      // Must come before the click handling: the release that ends a drag, even one without
      // movement, neither selects an interval nor clicks a label.
      if (AnyDrag()) {
        boundaryDrag = valueDrag = intervalDrag = -1;
        editor.InvalidateGraphs();
        return 1;
      }
      if (!any) return 0;
      const int32_t i = IntervalAt(editor, point);
      if (const int32_t h = HandleAt(i, point); h >= 0) {
        OnHandleClick.Post(MOnItemParams<MVector2DT<int32_t>>{nullptr, nullptr, {i, h}});
        return 1;
      }
      if (!HasFlags(kSelectByClick)) return 1;
      // With kDeselectByClick a click on the selected interval stores -1; without it the same
      // index is written again, and OnSelect is posted in either case.
      SetSelection(HasFlags(kDeselectByClick) && *selection == i ? -1 : i);
      OnSelect.Post(MOnNotifyParams{nullptr, this});
      editor.InvalidateGraphs();
      return 1;
    }
    case kInputRightUp:
      OnRightClick.Post(MOnItemParams<MVector2DT<int32_t>>{nullptr, nullptr, point});
      return 1;
    case kInputLeftDoubleClick: {
      // Gives borders and labels the same precedence over the value line as a single press does.
      if (!any || !editor.GetClientRect().Contains(point.x, point.y) || HitTestBorder(editor, point) >= 0) return 0;
      const int32_t i = IntervalAt(editor, point);
      if (HandleAt(i, point) >= 0 || !HitTestValue(editor, i, point)) return 0;
      OnValueDoubleClick.Post(MOnItemParams<int32_t>{nullptr, nullptr, i});
      return 1;
    }
    case kInputMove:
      return Move(editor, point, (event.modifiers & kCtrl) != 0);
    case kInputWheel: {
      if (!any) return 0;
      const int32_t i = IntervalAt(editor, point);
      if (!HasValue(i)) return 0;
      MValue& value = *intervals[i]->value;
      // Two notches up (240) add 0.02; at either end the value stops at 0 or 1, and the event is
      // posted all the same.
      value.SetNormalized(Clamp01(value.GetNormalized() + WheelSteps(event.wheelDelta) * kWheelStep));
      OnValueChange.Post(MOnItemParams<int32_t>{nullptr, nullptr, i});
      editor.InvalidateGraphs();
      return 1;
    }
    case kInputMouseLeave:
      // Lets Draw run again with the pointer gone, which removes the hover readout.
      editor.InvalidateGraphs();
      return 0;
    default:
      return 0;
  }
}

int32_t MGraphIntervals::GetCursor(MGraphEditorInterface& editor, int32_t x, int32_t y, MCursor*&) {
  // The drag comes first, because the pointer may be far from the dragged item and a hit test
  // would then pick another cursor.
  if (valueDrag >= 0) return static_cast<int32_t>(MStdCursor::ArrowUD);
  if (boundaryDrag >= 0) return static_cast<int32_t>(MStdCursor::ArrowLR);
  if (intervalDrag >= 0) return static_cast<int32_t>(MStdCursor::Hollow);
  if (intervals.IsEmpty() || !HasTransform()) return -1;
  const MVector2DT<int32_t> point{x, y};
  if (HitTestBorder(editor, point) >= 0) return static_cast<int32_t>(MStdCursor::ArrowLR);
  const int32_t i = IntervalAt(editor, point);
  if (HandleAt(i, point) >= 0 || HitTestCentre(editor, i, point)) return static_cast<int32_t>(MStdCursor::Link);
  if (HitTestValue(editor, i, point)) return static_cast<int32_t>(MStdCursor::ArrowUD);
  return HasFlags(kSelectByClick) ? static_cast<int32_t>(MStdCursor::Arrow) : -1;
}

void MGraphIntervals::GetHelp(MXMLItem& help) {
  const auto add = [&](const char* text) {
    (new MXMLItem(&help, MString("controlitem")))->value = TranslateText(MString(text));
  };
  add("<control>Left mouse button</control> can be used to select an interval. Drag interval limits or vertical "
      "values. Drag band center point to move or resize the entire interval. Hold <control>Ctrl</control> to get "
      "more precision.");
  // Reads the flag at the time of the call, so the help matches what a click does at that moment.
  if (HasFlags(kDeselectByClick))
    add("<control>Left mouse button click on a selected interval</control> deselects the interval.");
  add("<control>Mouse wheel</control> modifies intercal vertical value.");
}
