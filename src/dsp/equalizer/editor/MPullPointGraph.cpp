/*
 * Draws the equalizer's bands as draggable points with width handles and turns mouse input into
 * changes of the point list. ProcessInput hit-tests a press, remembers the point or handle in the
 * drag flags and indices, and passes later moves to MovePoint or MoveWidth until the release
 * clears them. Edits are made under pointLock, clamped to the valid ranges and announced through
 * OnChange, either at once or on release, depending on kNotifyImmediately. Draw takes the same
 * lock, while the window's lock guards the drag state between ProcessInput and GetCursor.
 */
#include "dsp/equalizer/editor/MPullPointGraph.h"

#include "editors/graph/MGraphEditor.h"
#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MStyle.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/MSystemEvent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

constexpr uint32_t kCtrl = 16;
constexpr uint32_t kAlt = 32;
constexpr uint32_t kShift = 64;
// AlignedTextOut: one line centred across and down.
constexpr uint8_t kNumberFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre | MTextLayout::kCentre;
constexpr int32_t kLastType = 8;

// NaN fails every comparison and would pass std::clamp unchanged, so it becomes the low limit.
double ClampOrLow(double v, double low, double high) noexcept { return std::isnan(v) ? low : std::clamp(v, low, high); }

// Events carry window coordinates; the hit tests and the pixel conversions work relative to the
// editor's own origin.
MVector2DT<int32_t> ControlPoint(MGraphEditorInterface& editor, const MInputEvent& event) noexcept {
  const MVector2DT<int32_t> origin = editor.GetPositionInWindow();
  return {event.x - origin.x, event.y - origin.y};
}

// The lock of the editor's window; none for another editor.
MSynchronizationObject* WindowLockOf(MGraphEditorInterface& editor) noexcept {
  auto* graphEditor = dynamic_cast<MGraphEditor*>(&editor);
  return graphEditor != nullptr ? graphEditor->GetWindowLock() : nullptr;
}

// The subtraction is done in 64 bits, so pixel positions far off screen cannot overflow. The
// distance itself still counts as a hit.
bool Within(int32_t a, int64_t b, int64_t distance) noexcept { return std::llabs(int64_t{a} - b) <= distance; }

}  // namespace

template <class List>
MPullPointGraph<List>::MPullPointGraph() {
  // With kNotifyImmediately set from the start, each step of a drag posts a change; without it,
  // NotifyPointChanged holds the change back until the left button is released.
  this->flags = MGraph::kInteractive | MGraph::kVisible | kNotifyImmediately;
}

template <class List>
MPullPointGraph<List>::~MPullPointGraph() {
  // Only an object of kind 2 belongs to the graph; for any other kind the pointer is left alone.
  if (ownedKind == 2) delete ownedObject;
}

template <class List>
double MPullPointGraph<List>::DefaultWidth() noexcept {
  // The fourth power of the root is about 0.8746, inside the 0 to 1 range of a width; the even
  // power removes the sign.
  const double root = -0.9670623167325063;
  return root * root * root * root;
}

template <class List>
const MColor* MPullPointGraph<List>::BandColors() noexcept {
  // The table is built on the first call and then shared by every graph of this type; the
  // initialization of a static local is thread-safe.
  static const auto colors = [] {
    static constexpr uint8_t kHsv[kColorCount][3] = {{0, 100, 120},   {31, 100, 60},  {63, 100, 120},  {95, 100, 60},
                                                     {127, 100, 120}, {159, 100, 60}, {191, 100, 120}, {223, 100, 60},
                                                     {0, 100, 120},   {31, 100, 60}};
    struct Table {
      MColor color[kColorCount];
    } table;
    for (int32_t i = 0; i < kColorCount; ++i) {
      table.color[i].SetHSV(kHsv[i][0], kHsv[i][1], kHsv[i][2]);
      table.color[i].alpha = 255;
    }
    return table;
  }();
  return colors.color;
}

template <class List>
MBitmap* MPullPointGraph<List>::PointImages() noexcept {
  // The images are shared by all graphs of this type and start empty; an empty image makes the
  // point a plain numbered circle.
  static MBitmap images[kImageCount];
  return images;
}

template <class List>
void MPullPointGraph<List>::LoadPointImages() {
  static std::once_flag loaded;
  // Failures to read an image are caught inside LoadPointImagesFrom, so the once flag counts as
  // done even then and later calls do not try again.
  std::call_once(loaded, [] {
    MModule* module = GetModuleInstance();
    LoadPointImagesFrom(module != nullptr ? &module->GetResources() : nullptr);
  });
}

// Returns true only if every image was loaded. One bad image does not stop the others, and only
// the first failure is reported, so a missing pack gives one report instead of one for each image.
template <class List>
bool MPullPointGraph<List>::LoadPointImagesFrom(MResourcePack* pack) {
  bool failed = false;
  for (int32_t i = 1; i <= kImageCount; ++i) {
    MBitmap& image = PointImages()[i - 1];
    try {
      MString id("eqeqpoint");
      // Resource names count from 1 and the array from 0: eqeqpoint1 goes to images[0].
      id.Append(MString::FromInteger(i));
      MResourcePack::Entry* entry = pack != nullptr ? pack->FindResource(id) : nullptr;
      if (entry == nullptr) throw MException(MString("Resource not found."));
      MBitmap::LoadTGAResource(image, *entry, true);
      // The colour is indexed without wrapping, so kImageCount must not exceed kColorCount.
      image.Colorize(BandColors()[i - 1]);
    } catch (...) {
      // Drops a partly loaded image, so that IsEmpty sends Draw and RadiusOf to the circle.
      image.Destroy();
      if (!failed) ReportUnexpectedException(MString("Load point image"));
      failed = true;
    }
  }
  return !failed;
}

// --- points ------------------------------------------------------------------------------

template <class List>
bool MPullPointGraph<List>::HasWidth(int32_t type) noexcept {
  // Types 5 and 6 have no width: they show no handles, and the wheel does nothing on them. An
  // index outside the table also counts as having none.
  static constexpr bool kHasWidth[10] = {true, true, true, true, true, false, false, true, true, true};
  return type >= 0 && type < 10 && kHasWidth[type];
}

template <class List>
int32_t MPullPointGraph<List>::RadiusOf(int32_t index) const noexcept {
  // Points beyond the image set, and those whose image is empty, use the circle's radius, so the
  // hit area matches what Draw paints.
  if (index < 0 || index >= kImageCount) return kCircleRadius;
  const MBitmap& image = PointImages()[index];
  return image.IsEmpty() ? kCircleRadius : image.GetWidth() / 2;
}

// Returns the index of the point whose square hit area contains the position, or -1. An enabled
// point wins over a disabled one: if a disabled point 0 and an enabled point 3 overlap, the result
// is 3. Among enabled points the lowest index wins, which is also the one Draw paints on top.
template <class List>
int32_t MPullPointGraph<List>::HitTestPoint(MGraphEditorInterface&, int32_t x, int32_t y) {
  if (!this->HasTransform()) return -1;
  int32_t disabled = -1;
  for (int32_t i = 0; i < Count(); ++i) {
    const Point& point = *(*this->points)[i];
    const int32_t radius = RadiusOf(i);
    if (!Within(x, TruncatePixel(this->XToPixel(point.x)), radius) ||
        !Within(y, TruncatePixel(this->YToPixel(point.y)), radius))
      continue;
    if (point.enabled) return i;
    disabled = i;
  }
  return disabled;
}

template <class List>
typename MPullPointGraph<List>::Point* MPullPointGraph<List>::FindPointAt(MGraphEditorInterface& editor, int32_t x,
                                                                          int32_t y) {
  const int32_t i = HitTestPoint(editor, x, y);
  return i >= 0 ? (*this->points)[i] : nullptr;
}

// The hit area is a strip of radius + kHandleReach to both sides of the point, whatever its
// current width. It includes the point itself, so callers that must tell the two apart have to try
// HitTestPoint first.
template <class List>
int32_t MPullPointGraph<List>::HitTestWidthHandle(MGraphEditorInterface&, int32_t x, int32_t y, bool recordSide) {
  if (!this->HasTransform()) return -1;
  for (int32_t i = 0; i < Count(); ++i) {
    const Point& point = *(*this->points)[i];
    if (!point.enabled || !HasWidth(point.type)) continue;
    const int32_t radius = RadiusOf(i);
    const int32_t sx = TruncatePixel(this->XToPixel(point.x));
    if (!Within(y, TruncatePixel(this->YToPixel(point.y)), radius) || !Within(x, sx, int64_t{radius} + kHandleReach))
      continue;
    // The side decides the sign of the movement in MoveWidth; left of the centre counts as the
    // left handle.
    if (recordSide) this->SetFlags(kLeftHandle, x < sx);
    return i;
  }
  return -1;
}

template <class List>
void MPullPointGraph<List>::PostChange(int32_t index) {
  OnChange.Post(MOnItemParams<int32_t>{nullptr, nullptr, index});
}

// Posts at once, or only remembers the index and leaves the post to the release of the left
// button. Several deferred steps of one drag thus become a single notification.
template <class List>
void MPullPointGraph<List>::NotifyPointChanged(bool changed, int32_t index) {
  if (this->HasFlags(kNotifyImmediately)) {
    if (changed) PostChange(index);
    return;
  }
  pendingIndex = index;
  this->SetFlags(kChangePending, changed);
}

// Brings every point back into the graph's range, not just the edited one. The callers hold
// pointLock while it writes.
template <class List>
void MPullPointGraph<List>::ClampPoints() noexcept {
  for (Point* point : *this->points) {
    point->x = ClampOrLow(point->x, range[0], range[1]);
    point->y = ClampOrLow(point->y, range[2], range[3]);
    point->width = ClampOrLow(point->width, 0.0, 1.0);
    point->type = std::clamp(point->type, 0, kLastType);
  }
}

template <class List>
void MPullPointGraph<List>::ClearDrags() noexcept {
  this->SetFlags(kDragPoint | kDragWidth, false);
  draggedPoint = widthDragIndex = -1;
}

template <class List>
void MPullPointGraph<List>::WriteLink(int32_t index) {
  if (currentIndexLink == nullptr) return;
  // The lock is taken here, so the callers leave their own locked blocks before they write the
  // link.
  MLockGuard lock(pointLock);
  *currentIndexLink = index;
}

// --- MGraph ------------------------------------------------------------------------------

template <class List>
void MPullPointGraph<List>::GetRange(double& minX, double& maxX, double& minY, double& maxY) {
  minX = range[0];
  maxX = range[1];
  minY = range[2];
  maxY = range[3];
}

template <class List>
void MPullPointGraph<List>::UpdateTransform(MGraphEditorInterface& editor) {
  this->ComputeTransform(editor, range[0], range[1], range[2], range[3]);
}

// Draws handles, point images or numbered circles, and the info text of a running drag. pointLock
// is held from the loop to the end, so pointText also runs under it.
template <class List>
void MPullPointGraph<List>::Draw(MGraphEditorInterface& editor, MDrawer& drawer) {
  if (this->points->IsEmpty() || !this->HasTransform()) return;
  MDrawerClipGuard clip(drawer, editor.GetPointRect());
  const MColor base = this->GetDrawColor(editor, drawer);
  const MColor fallback{static_cast<uint8_t>(255 - base.blue), static_cast<uint8_t>(255 - base.green),
                        static_cast<uint8_t>(255 - base.red), base.alpha};
  const int32_t stateAlpha = std::clamp(drawer.GetStateMetric(), 0, 255);
  // Disabled points get about a fifth of the opacity: for 255, (255 * 51) >> 8 is 50.
  const int32_t fadedAlpha = (stateAlpha * 51) >> 8;
  MFont* font = drawer.GetFont(MStdFont::Small);

  MLockGuard lock(pointLock);
  // Runs backwards so that lower indices are painted last and lie on top.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    const Point& point = *(*this->points)[i];
    MBitmap* image = i < kImageCount && !PointImages()[i].IsEmpty() ? &PointImages()[i] : nullptr;
    const int32_t radius = hitRadius = RadiusOf(i);
    const auto alpha = static_cast<uint8_t>(point.enabled ? stateAlpha : fadedAlpha);
    const int32_t sx = RoundPixel(this->XToPixel(point.x)), sy = RoundPixel(this->YToPixel(point.y));
    // Distance from the centre to an end cap: even at width 0 the cap stays kHandleMargin outside
    // the point, and width 1 adds the full kHandleTravel.
    const int32_t dw = RoundPixel(ClampOrLow(point.width, 0.0, 1.0) * kHandleTravel + radius + kHandleMargin);
    const int32_t left = sx - dw, right = sx + dw;
    MColor color = BandColors()[i % kColorCount];
    if (color.alpha == 0) color = fallback;
    // Handles and circles are a little fainter than the images: an alpha of 255 becomes (255 *
    // 221) >> 8 = 220, and the opaque band colour leaves it there.
    color.alpha = static_cast<uint8_t>((((alpha * 221) >> 8) * (color.alpha + 1)) >> 8);

    if (point.enabled && HasWidth(point.type)) {
      // Two stems run from the point's rim outwards, followed by the two taller end caps.
      drawer.FillRectangle({left + 1, sy - 1, sx - radius, sy + 1}, color, MColorOp::Alphablend);
      drawer.FillRectangle({sx + radius, sy - 1, right - 1, sy + 1}, color, MColorOp::Alphablend);
      drawer.FillRectangle({left - 1, sy - 3, left + 1, sy + 3}, color, MColorOp::Alphablend);
      drawer.FillRectangle({right - 1, sy - 3, right + 1, sy + 3}, color, MColorOp::Alphablend);
    }
    if (image != nullptr) {
      const int32_t x0 = sx - image->GetWidth() / 2, y0 = sy - image->GetHeight() / 2;
      // The right and bottom edges of a rectangle are inclusive, hence the - 1.
      drawer.BitBlt({x0, y0, x0 + image->GetWidth() - 1, y0 + image->GetHeight() - 1}, image, {0, 0}, alpha,
                    MColorOp::Alphablend);
    } else {
      drawer.FillCircle({sx, sy}, radius, color, MColorOp::Alphablend);
      const MColor white{255, 255, 255, alpha};
      drawer.AlignedTextOut(font, {sx - radius, sy - radius, sx + radius, sy + radius}, MString::FromInteger(i + 1),
                            kNumberFlags, white, MColorOp::Alphablend);
    }
  }

  // The index is checked again because the list may have shrunk since the drag began.
  if (this->HasFlags(kDragPoint) && Valid(draggedPoint)) {
    const Point& point = *(*this->points)[draggedPoint];
    const MVector2DT<double> value{point.x, point.y};
    editor.SetInfoText(pointText != nullptr ? pointText(editor, value) : editor.FormatPointText(value), MColor{});
  } else if (this->HasFlags(kDragWidth) && Valid(widthDragIndex)) {
    const Point& point = *(*this->points)[widthDragIndex];
    MString text("Q\n");
    editor.SetInfoText(text.Append(FormatBandWidth(point.type, point.width)), MColor{});
  }
}

// Moves the dragged point; draggedPoint must be valid, which the caller checks. Without Ctrl the
// point jumps to the pointer. With Ctrl it moves by the pointer's step since the last event,
// scaled by kFinePointStep and the axis range, so 10 pixels to the right add 10 * kFinePointStep
// of the X range. Shift holds X and Alt holds Y in both modes.
template <class List>
int32_t MPullPointGraph<List>::MovePoint(MGraphEditorInterface& editor, MVector2DT<int32_t> mouse, uint32_t modifiers) {
  {
    MLockGuard lock(pointLock);
    Point& point = *(*this->points)[draggedPoint];
    if ((modifiers & kCtrl) != 0) {
      if ((modifiers & kShift) == 0) point.x += (mouse.x - lastMouse.x) * kFinePointStep * (range[1] - range[0]);
      // Pixels count downwards and values upwards, so the difference is taken the other way round
      // than for X.
      if ((modifiers & kAlt) == 0) point.y += (lastMouse.y - mouse.y) * kFinePointStep * (range[3] - range[2]);
    } else {
      if ((modifiers & kShift) == 0) point.x = this->PixelToX(mouse.x);
      if ((modifiers & kAlt) == 0) point.y = this->PixelToY(mouse.y);
    }
    NotifyPointChanged(true, draggedPoint);
    ClampPoints();
  }
  editor.InvalidateGraphs();
  // Kept up to date without Ctrl too, so pressing Ctrl in the middle of a drag continues from here
  // without a jump.
  lastMouse = mouse;
  return 1;
}

// Changes the width by the pointer's horizontal step; widthDragIndex must be valid. On the right
// handle, going from 100 to 110 gives delta -10 and adds 10 steps. On the left handle the sign is
// flipped, so there the same movement narrows the band. Pulling away from the point widens it on
// either side.
template <class List>
int32_t MPullPointGraph<List>::MoveWidth(MGraphEditorInterface& editor, MVector2DT<int32_t> mouse, uint32_t modifiers) {
  {
    MLockGuard lock(pointLock);
    Point& point = *(*this->points)[widthDragIndex];
    double delta = double(lastMouse.x) - mouse.x;
    if (this->HasFlags(kLeftHandle)) delta = -delta;
    const double step = (modifiers & kCtrl) != 0 ? kFineWidthStep : kWidthDragStep;
    point.width = ClampOrLow(point.width - delta * step, 0.0, 1.0);
    NotifyPointChanged(true, widthDragIndex);
    ClampPoints();
  }
  editor.InvalidateGraphs();
  // The pointer goes back where the drag left it, so that it never reaches
  // the screen's edge; where it cannot, the drag follows it.
  if (mouse != lastMouse && !editor.SetCursorPosition(lastMouse)) lastMouse = mouse;
  return 1;
}

// Enables the disabled point nearest to the pointer and moves it there with default settings;
// returns 0 if every point is already enabled. On equal distances the lower index wins.
template <class List>
int32_t MPullPointGraph<List>::BringBackNearest(MGraphEditorInterface& editor, MVector2DT<int32_t> mouse) {
  const double vx = this->PixelToX(mouse.x), vy = this->PixelToY(mouse.y);
  int32_t found = -1;
  double best = 1.7e308;
  for (int32_t i = 0; i < Count(); ++i) {
    const Point& point = *(*this->points)[i];
    if (point.enabled) continue;
    // In value units: a decibel weighs as much as a decade.
    const double d = (point.x - vx) * (point.x - vx) + (point.y - vy) * (point.y - vy);
    if (d < best) {
      best = d;
      found = i;
    }
  }
  if (found < 0) return 0;
  {
    MLockGuard lock(pointLock);
    Point& point = *(*this->points)[found];
    // Settings left from the band's earlier use are reset, so it comes back as a plain peak.
    point.width = DefaultWidth();
    point.type = 0;  // Peak
    point.order = 0;
    point.left = point.right = true;
    point.harmonicsDepth = 0.0;
    point.harmonicsMaxCount = 16;
    point.harmonicsSemitones = 12.0;
    std::fill(std::begin(point.harmonics), std::end(point.harmonics), true);
    point.harmonicsLinear = false;
    point.enabled = true;
    point.x = vx;
    point.y = vy;
    ClampPoints();
  }
  // Looked up again because clamping may have moved the point away from the pointer; then no drag
  // starts. Otherwise the button still held down drags the new point at once.
  draggedPoint = HitTestPoint(editor, mouse.x, mouse.y);
  lastMouse = mouse;
  if (draggedPoint >= 0) {
    WriteLink(draggedPoint);
    this->SetFlags(kDragPoint, true);
  }
  // Posted directly, whatever kNotifyImmediately says, because enabling a band is a finished
  // change and not a step of a drag.
  PostChange(found);
  editor.InvalidateGraphs();
  return 1;
}

// Returns 1 if the graph took the event and 0 if it did not. A drag starts with a left press, goes
// on through the moves and ends with the release.
template <class List>
int32_t MPullPointGraph<List>::ProcessInput(MGraphEditorInterface& editor, const MInputEvent& event) {
  const MVector2DT<int32_t> mouse = ControlPoint(editor, event);
  const bool inside = editor.GetClientRect().Contains(mouse.x, mouse.y);
  // The wheel changes the width of the point under the pointer, not of a handle, and leaves the
  // drag state alone; it is handled before the window lock is taken.
  if (event.type == kInputWheel) {
    if (!inside) return 0;
    const int32_t i = HitTestPoint(editor, mouse.x, mouse.y);
    if (i < 0 || !HasWidth((*this->points)[i]->type)) return 0;
    {
      MLockGuard lock(pointLock);
      Point& point = *(*this->points)[i];
      const double step = (event.modifiers & kCtrl) != 0 ? kFineWidthStep : kWheelStep;
      point.width = ClampOrLow(point.width + MSystemEvent::GetWheelSteps(event.wheelDelta) * step, 0.0, 1.0);
      NotifyPointChanged(true, i);
      ClampPoints();
    }
    editor.InvalidateGraphs();
    return 1;
  }

  MSynchronizationGuard window(WindowLockOf(editor), MERWLock::kExclusive);
  switch (event.type) {
    case kInputLeftDown:
    case kInputLeftDoubleClick: {
      // A new press starts clean: a change still pending from before is dropped rather than posted
      // with the new gesture.
      if (!this->HasFlags(kNotifyImmediately)) {
        pendingIndex = -1;
        this->SetFlags(kChangePending, false);
      }
      ClearDrags();
      if (!inside) return 0;
      lastMouse = mouse;
      if (event.type == kInputLeftDown) {
        // Points are tried before handles, because a handle's strip also covers its point.
        if (const int32_t i = HitTestPoint(editor, mouse.x, mouse.y); i >= 0) {
          draggedPoint = i;
          WriteLink(i);
          this->SetFlags(kDragPoint, true);
          return 1;
        }
        if (const int32_t i = HitTestWidthHandle(editor, mouse.x, mouse.y, true); i >= 0) {
          widthDragIndex = i;
          WriteLink(i);
          this->SetFlags(kDragWidth, true);
          return 1;
        }
        return 0;
      }
      if (const int32_t i = HitTestPoint(editor, mouse.x, mouse.y); i >= 0) {
        {
          MLockGuard lock(pointLock);
          Point& point = *(*this->points)[i];
          // Disabled points are hit as well, so the same double-click turns a band off and on
          // again.
          point.enabled = !point.enabled;
        }
        PostChange(i);
        editor.InvalidateGraphs();
        return 1;
      }
      if (const int32_t i = HitTestWidthHandle(editor, mouse.x, mouse.y, true); i >= 0) {
        {
          MLockGuard lock(pointLock);
          (*this->points)[i]->width = DefaultWidth();
        }
        PostChange(i);
        editor.InvalidateGraphs();
        return 1;
      }
      // Not taken: the window system delivers it again as a left press.
      return BringBackNearest(editor, mouse);
    }
    case kInputMove:
      // A list changed under the drag ends it.
      if (this->HasFlags(kDragPoint) && draggedPoint >= 0) {
        if (Valid(draggedPoint)) return MovePoint(editor, mouse, event.modifiers);
        ClearDrags();
      } else if (this->HasFlags(kDragWidth) && widthDragIndex >= 0) {
        if (Valid(widthDragIndex)) return MoveWidth(editor, mouse, event.modifiers);
        ClearDrags();
      }
      // Without a valid drag the move is only remembered and stays free for others.
      lastMouse = mouse;
      return 0;
    // Posts at most once: the pending change if there is one, otherwise the point named by the
    // link. With a link set, even a click without movement posts, and a drag with immediate
    // notification gets one closing post.
    case kInputLeftUp: {
      int32_t taken = 0;
      bool posted = false;
      if (this->HasFlags(kChangePending)) {
        this->SetFlags(kChangePending, false);
        PostChange(pendingIndex);
        posted = true;
      } else if (currentIndexLink != nullptr && *currentIndexLink >= 0) {
        PostChange(*currentIndexLink);
        posted = true;
      }
      if (posted) {
        // The link is cleared only after the post; -1 means that no point is held.
        WriteLink(-1);
        taken = 1;
      }
      if (this->HasFlags(kDragPoint) || this->HasFlags(kDragWidth)) {
        editor.InvalidateGraphs();
        taken = 1;
      }
      ClearDrags();
      return taken;
    }
    case kInputRightDown:
      // A press outside takes nothing, so no later release opens a menu.
      rightPressIndex = -1;
      if (!inside) return 0;
      // The press only records its target; the action waits for a release on the same index.
      rightPressIndex = HitTestPoint(editor, mouse.x, mouse.y);
      if (rightPressIndex < 0) rightPressIndex = HitTestWidthHandle(editor, mouse.x, mouse.y, true);
      return rightPressIndex >= 0 ? 1 : 0;
    case kInputRightUp: {
      if (!inside || rightPressIndex < 0) return 0;
      // The list changed since the press.
      if (!Valid(rightPressIndex)) {
        rightPressIndex = -1;
        return 0;
      }
      // The point is tested before the handle strip that covers it, so a release on the point
      // opens the menu and does not reset the width.
      if (HitTestPoint(editor, mouse.x, mouse.y) == rightPressIndex) {
        OnPointMenu.Post(MOnItemParams<int32_t>{nullptr, nullptr, rightPressIndex});
        return 1;
      }
      if (HitTestWidthHandle(editor, mouse.x, mouse.y, true) == rightPressIndex) {
        {
          MLockGuard lock(pointLock);
          (*this->points)[rightPressIndex]->width = DefaultWidth();
        }
        PostChange(rightPressIndex);
        editor.InvalidateGraphs();
      }
      // The press was taken, so its release is taken too, even if the pointer has left the target.
      return 1;
    }
    default:
      return 0;
  }
}

// Returns a standard cursor's number, or -1 if nothing is under the pointer. A running drag is
// checked first, so its cursor stays when the pointer leaves the point.
template <class List>
int32_t MPullPointGraph<List>::GetCursor(MGraphEditorInterface& editor, int32_t x, int32_t y, MCursor*&) {
  MSynchronizationGuard window(WindowLockOf(editor), MERWLock::kShared);
  if (this->HasFlags(kDragPoint)) return static_cast<int32_t>(MStdCursor::Move);
  if (this->HasFlags(kDragWidth)) return static_cast<int32_t>(MStdCursor::Hollow);
  if (HitTestPoint(editor, x, y) >= 0) return static_cast<int32_t>(MStdCursor::Move);
  // The side is not recorded: hovering must not change kLeftHandle, and the lock here is only
  // shared.
  if (HitTestWidthHandle(editor, x, y, false) >= 0) return static_cast<int32_t>(MStdCursor::ArrowLR);
  return -1;
}

template <class List>
void MPullPointGraph<List>::GetHelp(MXMLItem& help) {
  // Each text becomes a controlitem of its own below help; the English text is what TranslateText
  // looks up.
  for (const char* text :
       {"<control>Left mouse button</control> can be used to drag a <i>point</i> or <i>point width</i>. Hold "
        "<control>Ctrl</control> for more accuracy. Hold <control>Shift</control> to keep X coordinate and move just "
        "with Y. Hold <control>Alt</control> to keep Y coordinate and move just with X.",
        "<control>Left mouse button double-click</control> enables or disables the point.",
        "<control>Mouse wheel</control> modifies a <i>point width</i>. Hold <control>Ctrl</control> for more "
        "accuracy."})
    (new MXMLItem(&help, MString("controlitem")))->value = TranslateText(MString(text));
}

// Store and Load go through the same StorePointList with the same name and flag; only the
// context's first argument differs, 1 here and 0 in Load. The two calls must stay alike for stored
// points to be found again.
template <class List>
bool MPullPointGraph<List>::Store(MXMLItem& item) {
  MLockGuard lock(pointLock);
  MXMLStoreContext context(1, &item);
  MEqualizerBase::StorePointList(context, *this->points, MString("point"), true);
  return true;
}

template <class List>
void MPullPointGraph<List>::Load(MXMLItem& item) {
  MLockGuard lock(pointLock);
  MXMLStoreContext context(0, &item);
  MEqualizerBase::StorePointList(context, *this->points, MString("point"), true);
  // Stored values may lie outside the current range, so they are clamped before the lock is
  // released. Loading posts no change.
  ClampPoints();
  // The remembered indices may not exist any more.
  ClearDrags();
}

// The member bodies exist only in this file, so a graph over another list type needs its own
// instantiation here.
template class MPullPointGraph<MPullPointList<MEqualizerBase::BandPoint>>;
