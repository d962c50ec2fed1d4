// Moving and resizing a window by the mouse (its caption and border bands,
// live or with a drag frame), and maximizing, minimizing and resizing it.

#include "controls/core/MControl.h"
#include "controls/core/MControlWindowBridge.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/base/MStyle.h"
#include "windowing/MWindowSystem.h"

#include <algorithm>

namespace {

// Lets the mouse move and resize a window and passes maximizing, minimizing and restoring on to
// the window system. A drag starts in BeginMove or BeginResize, follows the mouse in
// TrackWindowDrag and finishes in EndWindowDrag; flags.moving and resizeZone tell which kind is
// running. Both kinds share dragRect: a move keeps the grab point in its first two entries, a
// resize keeps left, top, width and height. Depending on the window system's kind, a resize is
// applied at once or shown as a frame until the end.
constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint32_t kKindLive = 2;

bool ResizesLive() {
  uint32_t kind = 0;
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->GetKind(kind);
  return (kind & kKindLive) != 0;
}

}  // namespace

bool MControl::IsInCaption(int32_t x, int32_t y) {
  MSynchronizationGuard guard(Lock(), kShared);
  MStyle* style = GetStyle();
  return style && style->IsInCaption(*this, x, y);
}

// Builds the zone from bits: 1 left, 2 right, 4 top, 8 bottom, with two of them set at a corner.
// Zero means that no resize starts here.
uint8_t& MControl::HitTestBorder(uint8_t& zone, int32_t x, int32_t y) {
  MSynchronizationGuard guard(Lock(), kShared);
  zone = 0;
  MWindowSystem* system = control_window::GetWindowSystem();
  if (flags.collapsed || backgroundBitmap || (!flags.resizableX && !flags.resizableY) ||
      (system && system->IsWindowMaximized(*this)))
    return zone;
  const int32_t w = GetCurrentWidth(), h = GetCurrentHeight(), g = borderGrabWidth;
  // Near a corner the band is four times as wide, which makes diagonal resizing easier to hit.
  // With a grab width of 4 in a 200 by 100 window, the point 190, 90 gives zone 10, while 190, 50
  // gives 0.
  const int32_t band = std::min(x, w - x) <= 4 * g && std::min(y, h - y) <= 4 * g ? 4 * g : g;
  if (flags.resizableX) {
    if (x > w - band) {
      zone |= 2;
    } else if (x < band && !flags.attachedToHost) {
      zone |= 1;
    }
  }
  if (flags.resizableY) {
    if (y > h - band) {
      zone |= 8;
    } else if (y < band && !flags.attachedToHost) {
      zone |= 4;
    }
  }
  // The border band under a child belongs to the child.
  if (zone != 0 && GetChildAt(x + windowPosition.x, y + windowPosition.y)) zone = 0;
  return zone;
}

// Fills dragRect from the mouse point, resizeZone and the current position and size, treating both
// axes alike.
void MControl::ComputeResizeRect(int32_t x, int32_t y) {
  auto axis = [](uint8_t zone, uint8_t low, uint8_t high, int32_t at, int32_t origin, int32_t length, int32_t minimum,
                 int32_t maximum, bool resizable, int32_t& start, int32_t& extent) {
    if (zone & low) {
      start = origin + at;
      extent = length - at;
      // At origin 100 and length 300, pulling the low edge to 150 would leave 150; with a minimum
      // of 200 the start becomes 200 and the far edge stays at 400.
      if (extent < minimum) {
        // The opposite edge stays.
        extent = minimum;
        start = origin + length - minimum;
      }
    } else if (zone & high) {
      start = origin;
      extent = at;
    } else {
      start = origin;
      extent = length;
    }
    // The minimum is applied last, so it wins over a smaller maximum.
    extent = std::max(minimum, std::min(resizable ? maximum : minimum, extent));
  };
  axis(resizeZone, 1, 2, x, position.x, size.x, minimalSize.x, maximalSize.x, flags.resizableX, dragRect[0],
       dragRect[2]);
  axis(resizeZone, 4, 8, y, position.y, size.y, minimalSize.y, maximalSize.y, flags.resizableY, dragRect[1],
       dragRect[3]);
}

void MControl::BeginMove(int32_t x, int32_t y) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MWindowSystem* system = control_window::GetWindowSystem();
  if (system && system->IsWindowMaximized(*this)) return;
  if (system) {
    MRect rect;
    // The position is read afresh from the window system, since TrackWindowDrag adds the mouse's
    // offset to it. An empty rectangle leaves the stored position.
    system->GetWindowRect(rect, *this);
    if (!rect.IsEmpty()) position = {rect.left, rect.top};
  }
  dragRect[0] = x;
  dragRect[1] = y;
  flags.moving = true;
  flags.mouseTracking = true;
  coreFlags.dragging = true;
  CaptureMouse();
}

void MControl::BeginResize(int32_t x, int32_t y, uint8_t zone) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MWindowSystem* system = control_window::GetWindowSystem();
  if (system && system->IsWindowMaximized(*this)) return;
  if (system) {
    MRect rect;
    system->GetWindowRect(rect, *this);
    if (!rect.IsEmpty()) position = {rect.left, rect.top};
  }
  // Must be set before ComputeResizeRect, which reads it to decide which edges follow the mouse.
  resizeZone = zone;
  ComputeResizeRect(x, y);
  if (!ResizesLive()) DrawDragFrame();
  flags.mouseTracking = true;
  coreFlags.dragging = true;
  CaptureMouse();
}

namespace {

// The resize rectangle applied: a window in a host only changes its size.
void ApplyDragRect(MControl& window) {
  // SetWindowRect takes inclusive edges, hence the minus 1: a start of 100 and a width of 50 end
  // at 149.
  if (window.flags.attachedToHost) {
    window.SetSize({window.dragRect[2], window.dragRect[3]});
  } else {
    window.SetWindowRect({window.dragRect[0], window.dragRect[1], window.dragRect[0] + window.dragRect[2] - 1,
                          window.dragRect[1] + window.dragRect[3] - 1});
  }
}

}  // namespace

// Returns true when a drag used the mouse event. The first check needs just the shared lock, so
// ordinary mouse movement does not ask for the exclusive one.
bool MControl::TrackWindowDrag(int32_t x, int32_t y) {
  MSynchronizationGuard guard(Lock(), kShared);
  if (!flags.moving && resizeZone == 0) return false;
  MSynchronizationGuard exclusive(Lock(), kExclusive);
  if (flags.moving) {
    if (MWindowSystem* system = control_window::GetWindowSystem())
      system->SetWindowPosition(*this, {x - dragRect[0] + position.x, y - dragRect[1] + position.y});
    return true;
  }
  if (!ResizesLive()) {
    // Erasing redraws the frame at the coordinates in dragRect, so it has to come before they are
    // recomputed.
    EraseDragFrame();
    ComputeResizeRect(x, y);
    DrawDragFrame();
  } else {
    ComputeResizeRect(x, y);
    ApplyDragRect(*this);
  }
  return true;
}

bool MControl::EndWindowDrag(int32_t x, int32_t y) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (flags.moving) {
    flags.moving = false;
    flags.mouseTracking = false;
    coreFlags.dragging = false;
    ReleaseMouse();
    return true;
  }
  if (resizeZone == 0) return false;
  // The frame goes first, while dragRect still holds its coordinates; resizeZone is cleared only
  // after the final rectangle has been computed from it.
  if (!ResizesLive()) EraseDragFrame();
  ComputeResizeRect(x, y);
  ApplyDragRect(*this);
  Invalidate();
  UpdateWindowNow();
  resizeZone = 0;
  flags.mouseTracking = false;
  coreFlags.dragging = false;
  ReleaseMouse();
  return true;
}

void MControl::DrawDragFrame() {
  MWindowSystem* system = control_window::GetWindowSystem();
  // frameShown keeps drawing and erasing paired; a second draw of the same frame would invert it
  // away.
  if (!system || coreFlags.frameShown) return;
  system->DrawDragFrame(nullptr, dragRect[0], dragRect[1], dragRect[2], dragRect[3]);
  coreFlags.frameShown = true;
}

void MControl::EraseDragFrame() {
  MWindowSystem* system = control_window::GetWindowSystem();
  if (!system || !coreFlags.frameShown) return;
  // Drawing the same frame again inverts it back.
  system->DrawDragFrame(nullptr, dragRect[0], dragRect[1], dragRect[2], dragRect[3]);
  coreFlags.frameShown = false;
}

// Passes the rectangle to the window system and does not itself write position or size.
void MControl::SetWindowRect(const MRect& rect) {
  MSynchronizationGuard guard(Lock(), kShared);
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->SetWindowRect(*this, rect);
}

bool MControl::IsMaximized() {
  MSynchronizationGuard guard(Lock(), kShared);
  MWindowSystem* system = control_window::GetWindowSystem();
  return system != nullptr && system->IsWindowMaximized(*GetRootControl());
}

// IsMaximized gives its shared lock back before the exclusive one is taken. Restoring goes
// straight to the window system, while maximizing goes through Maximize, which refuses a window
// that is resizable in neither direction.
void MControl::ToggleMaximize() {
  if (IsMaximized()) {
    MSynchronizationGuard guard(Lock(), kExclusive);
    if (MWindowSystem* system = control_window::GetWindowSystem()) system->RestoreWindow(*GetRootControl());
    return;
  }
  GetRootControl()->Maximize();
}

void MControl::Minimize() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->MinimizeWindow(*GetRootControl());
}

// Follows the owners upwards: one attached to a host anywhere on the way forbids minimizing, and
// the first window that is not owned allows it.
bool MControl::CanMinimize() {
  MSynchronizationGuard guard(Lock(), kShared);
  // The owner chain of owned windows is finite; the bound guards a ring.
  const MControlBase* window = root;
  for (int32_t depth = 0; window != nullptr && depth < 1000; ++depth) {
    if (window->flags.attachedToHost) return false;
    if (!window->flags.ownedWindow) return true;
    window = window->owner ? window->owner->root : nullptr;
  }
  return true;
}

void MControl::Maximize() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (!flags.resizableX && !flags.resizableY) return;
  if (MWindowSystem* system = control_window::GetWindowSystem()) {
    system->SetMouseCapture(this, false);
    system->MaximizeWindow(*this);
  }
  // Ends a running move or resize, so that TrackWindowDrag no longer acts on the maximized window.
  resizeZone = 0;
  flags.moving = false;
}

void MControl::Resize(int32_t width, int32_t height) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (size == Point{width, height}) return;
  // A collapsed control keeps its stored size and is only updated. Otherwise the request is raised
  // to the minimum: 150 by 300 with a minimum of 200 by 100 becomes 200 by 300.
  if (!flags.collapsed) {
    MLayoutSuspendGuard suspended(*this);
    SetSize({std::max(width, minimalSize.x), std::max(height, minimalSize.y)});
  }
  if (root->flags.laidOut) Update();
}
