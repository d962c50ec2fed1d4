/*
 * Joins the framework's controls to the windows of a backend. CreateWindow gives a root control a
 * descriptor and enters it in two maps, through which later calls find the window of a control and
 * the control of a window. Invalidated areas gather in the descriptor until UpdateWindow paints
 * them into its back buffer and copies the result to the screen. The loops fetch backend events,
 * hand them to DispatchMessage and then deliver the framework's pending events. Work from other
 * threads reaches the GUI thread as posted messages, and mutex_ guards the maps, timers and modal
 * ends.
 */
#include "windowing/MNativeWindowSystem.h"

#include "display/window/window_backend.h"
#include "display/x11/x11_backend.h"
#include "foundation/MException.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/MAlphaMask.h"
#include "graphics/base/MControlBase.h"
#include "streams/MEncoding.h"
#include "windowing/MCursor.h"
#include "windowing/MWindowControl.h"
#include "windowing/MWindowDescriptor.h"
#include "windowing/MWindowProc.h"
#include "windowing/MWindows.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>

using vellisant::platform::event_kind;
using vellisant::platform::window_box;
using vellisant::platform::window_event;

namespace {

// Most events one PumpMessages call dispatches, so that it returns to its caller even when events
// keep coming.
constexpr int32_t kPumpLimit = 1024;
// Length of an unbroken run of paint, timer and force-execute messages that PumpMessages lets pass
// before it stops.
constexpr int32_t kRunLimit = 10;

// Delivery of queued events on the loops' behalf: like the window
// procedure, a loop drops an MException of a handler and reports others, so
// one failing handler never ends a loop or reaches the host. The failed
// call is gone; the calls after it are still delivered.
void DeliverPendingEvents() noexcept {
  for (;;) {
    try {
      GetGlobalEventProcessor().ProcessPendingEvents();
      return;
    } catch (const MException&) {
    } catch (...) {
      ReportUnexpectedException("MNativeWindowSystem::DeliverPendingEvents");
    }
  }
}

// A window_box ends one past its last pixel, an MRect on it: the box 0, 0, 100, 50 is the
// rectangle 0, 0, 99, 49. Mixing the two forms makes areas one pixel too large or too small.
MRect ToInclusive(const window_box& box) { return {box.left, box.top, box.right - 1, box.bottom - 1}; }
window_box ToBox(const MRect& rect) { return {rect.left, rect.top, rect.right + 1, rect.bottom + 1}; }

// An empty rectangle adds nothing; without the two tests its edges would stretch the result.
MRect Union(const MRect& a, const MRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The size the window is drawn at: the zoomed one while zoomed.
MVector2DT<int32_t> WindowSize(const MControlBase& window) {
  if (window.flags.zoomed && (window.zoomedSize.x != 0 || window.zoomedSize.y != 0)) return window.zoomedSize;
  return window.size;
}

}  // namespace

MNativeWindowSystem::MNativeWindowSystem(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {
  char name[32];
  // The object's address makes the name differ between window systems living at the same time.
  // Seven letters, sixteen digits and the terminator take 24 of the 32 bytes.
  std::snprintf(name, sizeof name, "MWindow%016llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
  className_ = MString::CreateCopy(name);
}

MNativeWindowSystem::~MNativeWindowSystem() { ReleaseGuiThread(guiThread_); }

namespace {

// Why the last CreateX11 found no display; empty after one that found it.
std::mutex gNoDisplayLock;
std::string gNoDisplay;

}  // namespace

MNativeWindowSystem* MNativeWindowSystem::CreateX11() {
  std::string why;
  std::unique_ptr<Backend> backend = vellisant::platform::open_x11_backend(why);
  {
    std::lock_guard<std::mutex> guard(gNoDisplayLock);
    // Recorded before the throw below, so FoundNoDisplay can still give the reason when no object
    // exists. A success clears the reason of an earlier failure.
    gNoDisplay = backend ? std::string() : why;
  }
  if (!backend) throw MException(MString("Could not open the X display. ") + MString::CreateCopy(why.c_str()));
  return new MNativeWindowSystem(std::move(backend));
}

bool MNativeWindowSystem::FoundNoDisplay(MString& why) {
  std::lock_guard<std::mutex> guard(gNoDisplayLock);
  // With no failure on record, `why` keeps what the caller had in it.
  if (gNoDisplay.empty()) return false;
  why = MString::CreateCopy(gNoDisplay.c_str());
  return true;
}

// --- the context ------------------------------------------------------------------

uint32_t& MNativeWindowSystem::GetKind(uint32_t& kind) {
  kind = 3;  // reports leaving, resizes live
  return kind;
}

MWindowSystem::Description& MNativeWindowSystem::GetDescription(Description& description) {
  description.value = 0;
  description.name = MString::CreateCopy(backend_->description());
  description.notice = MString("Window system of the Vellisant editor.");
  return description;
}

void MNativeWindowSystem::RegisterWindowClass(MWindows* owner) {
  // Both input bits on: 1 for the mouse and 2 for the keyboard, as EnableInput sets them.
  inputFlags_ = 3;
  owner_ = owner;
  // The calling thread is recorded as the GUI thread, so this has to be called on the thread that
  // will run the windows.
  guiThread_ = std::this_thread::get_id();
  SetGuiThread();
}

void MNativeWindowSystem::EnableInput(bool mouse, bool keyboard) {
  // Replaces the two lowest bits and keeps the others; keyboard without mouse gives 2 there.
  inputFlags_ = uint8_t((inputFlags_ & ~3u) | (mouse ? 1u : 0u) | (keyboard ? 2u : 0u));
}

MRect& MNativeWindowSystem::GetMonitorWorkArea(MRect& area, const Point* point) {
  area = MRect::Empty();
  const std::vector<vellisant::platform::monitor_info> monitors = backend_->monitors();
  if (monitors.empty()) return area;
  // The first monitor stands in when no point is given and none is marked primary.
  const vellisant::platform::monitor_info* chosen = &monitors.front();
  if (point == nullptr) {
    for (const auto& m : monitors)
      if (m.primary) {
        chosen = &m;
        break;
      }
  } else {
    // The nearest: the least distance from the point to the monitor's
    // rectangle, 0 inside; the first of equals wins.
    int64_t best = std::numeric_limits<int64_t>::max();
    for (const auto& m : monitors) {
      // Right and bottom are exclusive, hence the - 1: on a monitor from 0 to 1920, x = 1925 is 6
      // away from the last column, 1919. The arithmetic is 64-bit so that far-off points do not
      // overflow.
      const int64_t dx = point->x < m.bounds.left     ? int64_t(m.bounds.left) - point->x
                         : point->x >= m.bounds.right ? int64_t(point->x) - (m.bounds.right - 1)
                                                      : 0;
      const int64_t dy = point->y < m.bounds.top       ? int64_t(m.bounds.top) - point->y
                         : point->y >= m.bounds.bottom ? int64_t(point->y) - (m.bounds.bottom - 1)
                                                       : 0;
      const int64_t distance = dx * dx + dy * dy;
      if (distance < best) {
        best = distance;
        chosen = &m;
      }
    }
  }
  // The monitor is chosen by its full bounds, but the answer is its work area, as an inclusive
  // rectangle.
  area = {chosen->work_area.left, chosen->work_area.top, chosen->work_area.right - 1, chosen->work_area.bottom - 1};
  return area;
}

// Null when the foreground window is not bound to a control here.
MControlBase* MNativeWindowSystem::GetForegroundControl() { return GetControl(backend_->foreground_window()); }

// --- windows and their controls ----------------------------------------------------------

void MNativeWindowSystem::BindWindow(MControlBase& control, WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The maps must mirror each other. A control bound again first loses the entry of its old
  // window, or that id would go on leading to it.
  if (auto old = windows_.find(&control); old != windows_.end()) controls_.erase(old->second);
  controls_[window] = &control;
  windows_[&control] = window;
}

void MNativeWindowSystem::UnbindWindow(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = controls_.find(window);
  // An id that is not bound, or no longer, is ignored.
  if (found == controls_.end()) return;
  windows_.erase(found->second);
  controls_.erase(found);
}

MNativeWindowSystem::WindowId MNativeWindowSystem::GetWindowId(const MControlBase* control) const {
  if (control == nullptr) return 0;
  // The descriptor of the control's root answers first, without the lock. The map below serves
  // windows bound without a descriptor.
  if (const MWindowDescriptor* descriptor = MWindowDescriptor::Of(*control->root))
    if (descriptor->window != 0) return descriptor->window;
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = windows_.find(control->root != nullptr ? control->root : control);
  return found == windows_.end() ? 0 : found->second;
}

MControlBase* MNativeWindowSystem::GetControl(WindowId window) const {
  if (window == 0) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = controls_.find(window);
  return found == controls_.end() ? nullptr : found->second;
}

// --- windows ---------------------------------------------------------------------------------

void MNativeWindowSystem::CreateWindow(MControlBase& window, const MString& title, bool taskbar, Point position,
                                       Point size) {
  MWindowDescriptor* descriptor = new MWindowDescriptor;
  if (MTaggedValue* old = window.attachedData.Get(MWindowDescriptor::kKey)) {
    *old = MTaggedValue::FromOwned(descriptor);
  } else if (window.attachedData.Set(MWindowDescriptor::kKey, MTaggedValue::FromOwned(descriptor)) < 0) {
    throw MException(MString("Could not create window."));
  }
  // SetWindowTitle takes this lock of the root to read the caption; an existing lock is kept.
  if (window.windowLock == nullptr) window.windowLock = new MERWLock;
  vellisant::platform::window_create_params params;
  params.title = ToUTF8String(title);
  // The backend wants edges, not a size: position 10, 20 with size 300, 200 becomes 10, 20, 310,
  // 220.
  params.rect = {position.x, position.y, position.x + size.x, position.y + size.y};
  params.taskbar = taskbar;
  // The plug-in's editor lives in a host's window.
  params.hosted = window.flags.mainEditorWindow;
  {
    MessageLoopCounter counter(*this, false);
    descriptor->window = backend_->create_window(params);
  }
  // A refused window leaves the descriptor without one: every operation
  // then ignores the control, and the caller learns it here.
  if (descriptor->window == 0) throw MException(MString("Could not create window."));
  window.position = position;
  window.flags.windowCreated = true;
  // Only from here on does GetControl find the control by its window id.
  BindWindow(window, descriptor->window);
}

void MNativeWindowSystem::DestroyWindow(MControlBase& window) {
  MWindowDescriptor* descriptor = MWindowDescriptor::Of(window);
  if (descriptor == nullptr) {
    // A window bound without a descriptor.
    if (const WindowId id = GetWindowId(&window)) {
      UnbindWindow(id);
      MessageLoopCounter counter(*this, false);
      backend_->destroy_window(id);
    }
    return;
  }
  if (descriptor->window != 0) {
    // Unbound before the backend destroys the window, so that a lookup by this id meanwhile finds
    // no control.
    UnbindWindow(descriptor->window);
    MessageLoopCounter counter(*this, false);
    backend_->destroy_window(descriptor->window);
  }
  // The attached data owns the descriptor, so this comes after its last use; the pointer must not
  // be touched below.
  window.attachedData.Get(MWindowDescriptor::kKey)->Reset();
  window.flags.windowCreated = false;
}

void MNativeWindowSystem::SetParentWindow(MControlBase& window, MControlBase* owner, bool parent) {
  // Only the parent form does anything. In it a null owner passes 0 to the backend and clears the
  // flag.
  if (!parent) return;
  const WindowId id = GetWindowId(&window);
  if (id == 0) return;
  backend_->set_owner(id, owner ? GetWindowId(owner) : 0);
  window.flags.parentedToOwner = owner != nullptr;
}

void MNativeWindowSystem::AttachToParentWindow(MControlBase& window, uint64_t host) {
  MessageLoopCounter counter(*this, false);
  MWindowDescriptor* descriptor = MWindowDescriptor::Of(window);
  if (descriptor == nullptr || descriptor->window == 0) return;
  backend_->set_foreign_parent(descriptor->window, host);
  descriptor->host = host;
  // A host of 0 marks the window as no longer attached.
  window.flags.attachedToHost = host != 0;
}

uint64_t MNativeWindowSystem::GetWindowHandle(const MControlBase& window) { return GetWindowId(&window); }

bool MNativeWindowSystem::IsWindowVisible(MControlBase& window) {
  MessageLoopCounter counter(*this, false);
  const WindowId id = GetWindowId(&window);
  return id != 0 && backend_->is_visible(id);
}

void MNativeWindowSystem::SetWindowTitle(MControlBase& window) {
  MessageLoopCounter counter(*this, false);
  const WindowId id = GetWindowId(&window);
  if (id == 0) return;
  std::string title;
  {
    // The shared lock covers only the copying of the caption and is released before the backend is
    // called.
    MSynchronizationGuard guard(window.root->windowLock, MERWLock::kShared);
    title = ToUTF8String(window.caption);
  }
  backend_->set_title(id, title);
}

void MNativeWindowSystem::SetWindowPosition(MControlBase& window, Point position) {
  MessageLoopCounter counter(*this, false);
  const WindowId id = GetWindowId(&window);
  if (id == 0) return;
  MarkPopup(window, id);
  const window_box r = backend_->get_rect(id);
  // set_rect takes position and size together, so the present size is carried over. Only
  // differences of r's edges are used; a window 300 wide moved to x = 50 ends at 350.
  backend_->set_rect(id, {position.x, position.y, position.x + (r.right - r.left), position.y + (r.bottom - r.top)});
  window.position = position;
}

void MNativeWindowSystem::ResizeSystemWindow(MControlBase& window, Point size) {
  const WindowId id = GetWindowId(&window);
  if (id == 0) return;
  MarkPopup(window, id);
  // The limits are set for the coming size first. In a direction the window may not grow in, the
  // old maximum is the old size and would stand against the new one.
  UpdateSizeLimits(window, size);
  // get_rect answers on the screen, where a child's set_rect reads
  // relative to its host's window: only the size may change here.
  backend_->set_size(id, size.x, size.y);
}

void MNativeWindowSystem::SetWindowSize(MControlBase& window, Point size) {
  MessageLoopCounter counter(*this, false);
  // Without a window the control is left at its old size too.
  if (GetWindowId(&window) == 0) return;
  window.Resize(size.x, size.y);
  ResizeSystemWindow(window, size);
}

void MNativeWindowSystem::SetWindowRect(MControlBase& window, const MRect& rect) {
  MessageLoopCounter counter(*this, false);
  const WindowId id = GetWindowId(&window);
  if (id == 0) return;
  window.position = {rect.left, rect.top};
  window.Resize(int32_t(rect.Width()), int32_t(rect.Height()));
  // As in ResizeSystemWindow, the limits are moved to the new size before the window takes it.
  UpdateSizeLimits(window, {int32_t(rect.Width()), int32_t(rect.Height())});
  backend_->set_rect(id, ToBox(rect));
}

void MNativeWindowSystem::SetWindowShape(MControlBase& window, const MAlphaMask& mask) {
  MessageLoopCounter counter(*this, false);
  const WindowId id = GetWindowId(&window);
  if (id == 0) return;
  const int32_t width = mask.GetWidth();
  const int32_t height = mask.GetHeight();
  // A negative dimension counts as 0; cast directly to size_t it would ask for a huge buffer.
  std::vector<uint8_t> bytes(size_t(std::max(0, width)) * size_t(std::max(0, height)));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) bytes[size_t(y) * size_t(width) + size_t(x)] = mask.GetCoverage(x, y);
  // An empty mask leaves an empty region: nothing of the window stays.
  static const uint8_t kNothing = 0;
  if (bytes.empty())
    backend_->set_shape(id, &kNothing, 1, 1, 100);
  else
    backend_->set_shape(id, bytes.data(), width, height, 100);
}

MRect& MNativeWindowSystem::GetWindowRect(MRect& rect, MControlBase& window) {
  MessageLoopCounter counter(*this, false);
  const WindowId id = GetWindowId(&window);
  rect = id == 0 ? MRect::Empty() : ToInclusive(backend_->get_rect(id));
  return rect;
}

void MNativeWindowSystem::MaximizeWindow(MControlBase& window) {
  MessageLoopCounter counter(*this, false);
  MWindowDescriptor* descriptor = MWindowDescriptor::Of(window);
  // A second call must stop here, or it would save the maximised rectangle over the one to return
  // to.
  if (descriptor == nullptr || descriptor->window == 0 || descriptor->maximized) return;
  descriptor->maximized = true;
  const window_box r = backend_->get_rect(descriptor->window);
  descriptor->savedRect = ToInclusive(r);
  // The centre decides which monitor is filled: a window from x = 1800 to 2200 has its centre at
  // 2000 and goes to a monitor that begins at 1920.
  const Point centre{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
  MRect area;
  GetMonitorWorkArea(area, &centre);
  if (area.IsEmpty()) return;
  backend_->set_rect(descriptor->window, ToBox(area));
  // Window coordinates, so the area starts at 0, 0 wherever the monitor lies.
  backend_->invalidate(descriptor->window, {0, 0, int32_t(area.Width()), int32_t(area.Height())});
}

void MNativeWindowSystem::RestoreWindow(MControlBase& window) {
  MessageLoopCounter counter(*this, false);
  MWindowDescriptor* descriptor = MWindowDescriptor::Of(window);
  if (descriptor == nullptr || descriptor->window == 0) return;
  // A minimised window is only brought back by the backend; the saved rectangle is not applied in
  // the same call.
  if (backend_->is_minimized(descriptor->window)) {
    backend_->restore(descriptor->window);
    descriptor->maximized = false;
    return;
  }
  if (!descriptor->maximized) return;
  descriptor->maximized = false;
  const MRect saved = descriptor->savedRect;
  // Without a usable saved rectangle the window stays where it is.
  if (saved.IsEmpty()) return;
  backend_->set_rect(descriptor->window, ToBox(saved));
  backend_->invalidate(descriptor->window, {0, 0, int32_t(saved.Width()), int32_t(saved.Height())});
}

void MNativeWindowSystem::MinimizeWindow(MControlBase& window) {
  MessageLoopCounter counter(*this, false);
  if (const WindowId id = GetWindowId(&window)) backend_->minimize(id);
}

bool MNativeWindowSystem::IsWindowMaximized(MControlBase& window) {
  MessageLoopCounter counter(*this, false);
  const MWindowDescriptor* descriptor = MWindowDescriptor::Of(window);
  return descriptor != nullptr && descriptor->maximized;
}

bool MNativeWindowSystem::IsWindowMinimized(MControlBase& window) {
  const WindowId id = GetWindowId(&window);
  return id != 0 && backend_->is_minimized(id);
}

void MNativeWindowSystem::ShowWindow(MControlBase& window) {
  MessageLoopCounter counter(*this, false);
  const WindowId id = GetWindowId(&window);
  if (id == 0) return;
  // Off the GUI thread the request is only posted, with the control as its parameter, so the
  // descriptor and the limits are not touched from here. The control has to live until the message
  // is handled.
  if (!IsGuiThread()) {
    backend_->post(id, kMessageShow, 0, reinterpret_cast<uintptr_t>(&window));
    return;
  }
  if (backend_->is_minimized(id)) backend_->restore(id);
  // Limits and the pop-up mark are in place before the window appears.
  UpdateSizeLimits(window);
  MarkPopup(window, id);
  backend_->show(id);
  // HideWindow goes by this flag rather than asking the backend.
  if (MWindowDescriptor* descriptor = MWindowDescriptor::Of(window)) descriptor->shown = true;
}

// A menu is made a pop-up before the desktop first places or sizes it: a
// window manager would take those requests over, and its window would keep
// its old geometry until the manager answered.
void MNativeWindowSystem::MarkPopup(MControlBase& window, WindowId id) {
  backend_->set_popup(id, window.root->flags.menuWindow);
}

// Takes the size the root is drawn at, so a zoomed window is limited by its zoomed size.
void MNativeWindowSystem::UpdateSizeLimits(MControlBase& window) { UpdateSizeLimits(window, WindowSize(*window.root)); }

void MNativeWindowSystem::UpdateSizeLimits(MControlBase& window, Point size) {
  const WindowId id = GetWindowId(&window);
  if (id == 0) return;
  const MControlBase& root = *window.root;
  // A window made 1 x 1 and measured later (a menu) keeps no limit of its
  // first size: a direction it may not grow in ends at the size it has now,
  // and may shrink to its minimal size.
  const vellisant::platform::window_point minimum{
      root.flags.maximalWidth ? root.minimalSize.x : std::min(root.minimalSize.x, size.x),
      root.flags.maximalHeight ? root.minimalSize.y : std::min(root.minimalSize.y, size.y)};
  // For a width that may not grow and a minimal width of 200: at a present width of 300 the limits
  // are 200 to 300, at 150 both are 150, so the minimum never exceeds the maximum. A width that
  // may grow uses the root's own two limits.
  const vellisant::platform::window_point maximum{root.flags.maximalWidth ? root.maximalSize.x : size.x,
                                                  root.flags.maximalHeight ? root.maximalSize.y : size.y};
  backend_->set_size_limits(id, minimum, maximum);
}

void MNativeWindowSystem::HideWindow(MControlBase& window) {
  MessageLoopCounter counter(*this, false);
  const WindowId id = GetWindowId(&window);
  if (id == 0) return;
  // Hiding what is not shown changes nothing: menus close drop-downs they
  // never opened, and no click may be lost for that.
  MWindowDescriptor* descriptor = MWindowDescriptor::Of(window);
  // The descriptor's flag decides where there is one; a window without a descriptor is judged by
  // the backend.
  if (!(descriptor != nullptr ? descriptor->shown : backend_->is_visible(id))) return;
  if (descriptor != nullptr) descriptor->shown = false;
  backend_->hide(id);
  // Sets the deadline for ignoring the mouse to 100 ms from now on the backend's clock, and only
  // after a window was really hidden.
  if (owner_ != nullptr) owner_->mouseIgnoreDeadline = backend_->now_ms() + 100;
}

void MNativeWindowSystem::ActivateWindow(MControlBase& window) {
  MessageLoopCounter counter(*this, false);
  const WindowId id = GetWindowId(&window);
  if (id == 0) return;
  // Any pointer capture is given up first, so it does not stay with another window once this one
  // is active.
  backend_->capture_pointer(0);
  backend_->activate(id);
}

void MNativeWindowSystem::DrawDragFrame(void*, int32_t x, int32_t y, int32_t width, int32_t height) {
  MessageLoopCounter counter(*this, false);
  // Four nested frames, each one pixel further in: x = 10 with width 100 gives 10 to 111, then 11
  // to 110, down to 13 to 108. A small rectangle runs out of room and stops early.
  for (int32_t i = 0; i < 4; ++i) {
    const window_box box{x + i, y + i, x + width - i + 1, y + height - i + 1};
    if (box.empty()) break;
    backend_->invert_frame(box);
  }
}

void MNativeWindowSystem::InvalidateWindowRect(MControlBase& control, const MRect& area, bool now) {
  const WindowId id = GetWindowId(&control);
  if (id == 0) return;
  // The delayed form posts only the control; the area is not sent along.
  if (!now) {
    backend_->post(id, kMessageInvalidate, 0, reinterpret_cast<uintptr_t>(&control));
    return;
  }
  // Here the right and bottom of `area` are read as exclusive, unlike the inclusive rectangle kept
  // in the descriptor, hence the ToInclusive below.
  const window_box box{area.left, area.top, area.right, area.bottom};
  if (box.empty()) return;
  if (HasGuiThread() && !IsGuiThread()) {
    // The pending area and the backend's queue are the GUI thread's: the
    // area goes there by the posted road, with the root (which lives as
    // long as its window) in place of a control that may be gone by then.
    const auto edge = [](int32_t v) { return uint64_t(std::clamp(v, 0, 0xFFFF)); };
    // Four edges of 16 bits each, left in the lowest: 1, 2, 3, 4 packs to 0x0004000300020001. The
    // clamp to 0 to 65535 keeps a negative or large edge from spilling into its neighbours' bits.
    const uint64_t packed = edge(box.left) | edge(box.top) << 16 | edge(box.right) << 32 | edge(box.bottom) << 48;
    backend_->post(id, kMessageInvalidate, packed, reinterpret_cast<uintptr_t>(control.root));
    return;
  }
  // Areas add up to one enclosing rectangle until UpdateWindow takes it.
  if (MWindowDescriptor* descriptor = MWindowDescriptor::Of(*control.root))
    descriptor->invalid = Union(descriptor->invalid, ToInclusive(box));
  backend_->invalidate(id, box);
}

void MNativeWindowSystem::UpdateWindow(MControlBase& control) {
  MessageLoopCounter counter(*this, false);
  MControlBase& root = *control.root;
  MWindowDescriptor* descriptor = MWindowDescriptor::Of(root);
  if (descriptor == nullptr || descriptor->window == 0 || descriptor->invalid.IsEmpty()) return;
  const MRect area = descriptor->invalid;
  // Cleared before painting, not after: PaintWindow puts the whole window back into this field
  // when drawing could not finish, and a later clear would lose that request.
  descriptor->invalid = MRect::Empty();
  MLockGuard guard(paintLock_);
  // PaintWindow expects exclusive right and bottom edges, hence the + 1.
  PaintWindow(root, {area.left, area.top, area.right + 1, area.bottom + 1});
}

MDrawer* MNativeWindowSystem::GetWindowDrawer(MControlBase& control) {
  MWindowDescriptor* descriptor = MWindowDescriptor::Of(*control.root);
  if (descriptor == nullptr) return nullptr;
  // The descriptor is itself the drawer. Its clip is set to the whole back buffer again, so a clip
  // left by earlier drawing does not carry over; the caller must not delete it.
  descriptor->SetClipRect({0, 0, descriptor->backBuffer.GetWidth() - 1, descriptor->backBuffer.GetHeight() - 1});
  return descriptor;
}

bool MNativeWindowSystem::CopyWindowImage(MControlBase& window, MBitmap& image) {
  MControlBase& root = *window.root;
  MWindowDescriptor* descriptor = MWindowDescriptor::Of(root);
  if (descriptor == nullptr || descriptor->window == 0) return false;
  // Everything is marked for drawing first, so the copy does not depend on what was painted
  // before.
  MWindowControl::InvalidateWholeWindow(root);
  const MVector2DT<int32_t> size = WindowSize(root);
  {
    MLockGuard guard(paintLock_);
    PaintWindow(root, {0, 0, size.x, size.y});
  }
  image.Destroy();
  image.CopyFrom(descriptor->backBuffer);
  // The copy is made opaque whatever alpha the back buffer holds, in the pixels or, for an image
  // without direct pixels, in the 256 palette entries.
  if (MColor* pixels = image.GetPixels()) {
    const int64_t count = int64_t(image.GetWidth()) * image.GetHeight();
    for (int64_t i = 0; i < count; ++i) pixels[i].alpha = 255;
  } else if (MColor* palette = image.GetPalette()) {
    for (int32_t i = 0; i < 256; ++i) palette[i].alpha = 255;
  }
  return true;
}

void MNativeWindowSystem::PaintWindow(MControlBase& window, const MRect& area) {
  if (area.right <= area.left && area.bottom <= area.top) return;
  MWindowDescriptor* descriptor = MWindowDescriptor::Of(window);
  if (descriptor == nullptr || descriptor->window == 0) return;
  const MVector2DT<int32_t> size = WindowSize(window);
  if (size.x < 1 || size.y < 1) return;
  MBitmap& buffer = descriptor->backBuffer;
  // A buffer of a new size holds none of the earlier picture, so the whole window has to be drawn,
  // not just the area asked for.
  if (buffer.GetWidth() != size.x || buffer.GetHeight() != size.y) {
    buffer.Create(size, true);
    MWindowControl::InvalidateWholeWindow(window);
  }
  MWindowControl::CollectRepaintAreas(window, nullptr);
  // Stays true when a handler throws: what was drawn until then is still shown, and one failing
  // control does not keep the window blank.
  bool drawn = true;
  try {
    drawn = MWindowControl::DrawDirtyControls(window);
  } catch (const MException&) {
  } catch (...) {
    ReportUnexpectedException("MWindowSystemMSWindows::PaintWindow");
  }
  // Cut to the buffer, since put_image would otherwise be asked for pixels outside it: in a window
  // 300 wide, -5 to 320 becomes 0 to 300.
  const window_box box{std::max(0, area.left), std::max(0, area.top), std::min(size.x, area.right),
                       std::min(size.y, area.bottom)};
  if (!drawn) {
    // Another thread is rewriting what the window shows: the half-drawn
    // buffer is not shown, and the window is painted again after.
    MWindowControl::InvalidateWholeWindow(window);
    descriptor->invalid = Union(descriptor->invalid, {0, 0, size.x - 1, size.y - 1});
    backend_->invalidate(descriptor->window, {0, 0, size.x, size.y});
    return;
  }
  if (box.empty() || buffer.GetPixels() == nullptr) return;
  // The whole buffer is passed with its full size, and the box selects the part to show. The cast
  // needs MColor to be exactly one 32-bit pixel in the backend's layout.
  backend_->put_image(descriptor->window, reinterpret_cast<const uint32_t*>(buffer.GetPixels()), size.x, size.y, box);
}

// --- loops ---------------------------------------------------------------------------------

uint32_t MNativeWindowSystem::MessageOf(const Event& event) {
  // Gives paint and timer events a message number like posted ones, so PumpMessages can compare
  // them alike; other kinds are 0.
  switch (event.kind) {
    case event_kind::paint:
      return kMessagePaint;
    case event_kind::timer:
      return kMessageTimer;
    case event_kind::posted:
      return event.message;
    default:
      return 0;
  }
}

void MNativeWindowSystem::DispatchMessage(const Event& event) {
  CallGuarded("MWindowProc (messages)", [&] {
    if (event.kind == event_kind::timer) {
      bool running = false;
      {
        // The lock ends before OnTimer is called. A handler may call SetTimer, which takes the
        // same mutex, and a std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> lock(mutex_);
        // The address in the event serves only as a key until the map confirms it; a control whose
        // timer was stopped may already be gone.
        running = timers_.count(reinterpret_cast<const MControlBase*>(event.param1)) != 0;
      }
      // A timer stopped after it fell due is not delivered.
      if (running) reinterpret_cast<MControlBase*>(event.param1)->OnTimer();
      // Inside a counted loop the pending events are left to that loop, which delivers them itself
      // after dispatching.
      if (GetMessageLoopCounter() <= 0) GetGlobalEventProcessor().ProcessPendingEvents();
      return;
    }
    MWindowProc(*this, event);
  });
}

int32_t MNativeWindowSystem::PumpMessages() {
  int32_t dispatched = 0;
  {
    MessageLoopCounter counter(*this, false);
    int32_t run = 0;
    Event event;
    while (dispatched < kPumpLimit && backend_->next_event(event)) {
      DispatchMessage(event);
      ++dispatched;
      const uint32_t message = MessageOf(event);
      if (message == kMessagePaint || message == kMessageTimer || message == kMessageForceExecute) {
        // The eleventh such message in a row is still dispatched and then ends the pumping.
        // Painting or timers that keep producing new work therefore cannot hold the caller;
        // another kind of message restarts the count.
        if (++run > kRunLimit) break;
      } else {
        run = 0;
      }
    }
  }
  // Comes after the block, so the loop counter is released before pending events run.
  DeliverPendingEvents();
  return dispatched;
}

void MNativeWindowSystem::RunModalLoop(MControlBase& window) {
  // Looks at the set as well as at the result, because a dialog may end with the result 0, which
  // by itself looks like one still running.
  auto ended = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    return window.modalResult != 0 || ending_.count(&window) != 0;
  };
  auto finish = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    // The entry must go with the loop. Left behind, it would end the next loop for this window, or
    // for another at the same address, at its first event.
    ending_.erase(&window);
  };
  Event event;
  for (;;) {
    while (!backend_->next_event(event)) backend_->wait(-1);
    if (event.kind == event_kind::posted && event.message == kMessageQuit && event.window == 0) break;
    // An end message counts for the window it was posted to: one left by
    // an earlier window at the same address (a dialog asked for again at
    // once) is that window's, whose loop ended through its result.
    if (ended() || (event.kind == event_kind::posted && event.message == kMessageEndModal &&
                    event.param2 == reinterpret_cast<uintptr_t>(&window) && event.window == GetWindowId(&window)))
      break;
    DispatchMessage(event);
    DeliverPendingEvents();
    // Tested again right after delivery, so an end caused by this event does not wait for another
    // one to arrive.
    if (ended()) break;
  }
  finish();
}

void MNativeWindowSystem::EndModal(MControlBase& window, uint32_t result) {
  {
    // Result and set change under one lock, so two threads ending the same window cannot both pass
    // the test.
    std::lock_guard<std::mutex> lock(mutex_);
    // The first end holds, a result of 0 included.
    if (window.modalResult != 0 || ending_.count(&window) != 0) return;
    window.modalResult = result;
    ending_.insert(&window);
  }
  // Wakes a loop that is sleeping in wait, and is sent after the lock is released.
  backend_->post(GetWindowId(&window), kMessageEndModal, 0, reinterpret_cast<uintptr_t>(&window));
}

void MNativeWindowSystem::RunMessageLoop() {
  MessageLoopCounter counter(*this, false);
  Event event;
  for (;;) {
    while (!backend_->next_event(event)) backend_->wait(-1);
    // Quit is recognised only when posted to window 0, the form QuitMessageLoop sends; the same
    // number posted to a window is dispatched as usual.
    if (event.kind == event_kind::posted && event.message == kMessageQuit && event.window == 0) return;
    DispatchMessage(event);
    DeliverPendingEvents();
  }
}

// One post ends the one loop that fetches it, a modal loop included.
void MNativeWindowSystem::QuitMessageLoop() { backend_->post(0, kMessageQuit, 0, 0); }

void MNativeWindowSystem::SendForceExecuteEvents() {
  CallGuarded("MNativeWindowSystem::SendForceExecuteEvents", [&] {
    // Without an owner or a first window the id is 0, and the message is posted without a window.
    const MControlBase* first = owner_ != nullptr ? owner_->GetFirstWindow() : nullptr;
    backend_->post(GetWindowId(first), kMessageForceExecute, 0, 0);
  });
}

// --- pointer, keyboard, timers -----------------------------------------------------------------

void MNativeWindowSystem::SetMouseCapture(MControlBase* window, bool on) {
  MessageLoopCounter counter(*this, false);
  // Window 0 releases the capture.
  backend_->capture_pointer(on ? GetWindowId(window) : 0);
}

void MNativeWindowSystem::SetCursor(MControlBase* control, MCursor& cursor) {
  MessageLoopCounter counter(*this, false);
  MSystemCursor* system = nullptr;
  // The desktop's cursor is made once and then found in the cursor's attached data, so repeated
  // calls do not build a new one.
  if (MTaggedValue* found = cursor.attachedData.Get(MCursor::kSystemCursorKey)) {
    system = static_cast<MSystemCursor*>(found->GetObject());
  } else {
    // If this throws, nothing has been attached yet and the next call tries again.
    system = new MSystemCursor(*backend_, cursor);
    if (cursor.attachedData.Set(MCursor::kSystemCursorKey, MTaggedValue::FromOwned(system)) < 0)
      throw MException(MString("Could not create system cursor."));
  }
  if (system != nullptr) backend_->set_cursor(GetWindowId(control), system->GetHandle());
}

MWindowSystem::Point& MNativeWindowSystem::GetCursorScreenPos(Point& point) {
  MessageLoopCounter counter(*this, false);
  const vellisant::platform::window_point p = backend_->pointer_position();
  point = {p.x, p.y};
  return point;
}

MWindowSystem::Point& MNativeWindowSystem::GetCursorClientPos(MControlBase& window, Point& point) {
  MessageLoopCounter counter(*this, false);
  const vellisant::platform::window_point p = backend_->pointer_position();
  const vellisant::platform::window_point origin = backend_->client_origin(GetWindowId(&window));
  // Screen position minus the window's origin: pointer 500, 300 with the origin at 420, 250 gives
  // 80, 50. SetCursorPos adds the origin for the way back.
  point = {p.x - origin.x, p.y - origin.y};
  return point;
}

bool MNativeWindowSystem::SetCursorPos(MControlBase& window, const Point& point) {
  MessageLoopCounter counter(*this, false);
  const vellisant::platform::window_point origin = backend_->client_origin(GetWindowId(&window));
  backend_->set_pointer_position({point.x + origin.x, point.y + origin.y});
  return true;
}

void MNativeWindowSystem::TrackMouseLeave(MControlBase& window, bool on) {
  // Only switching on reaches the backend; a call with false does nothing.
  if (on) backend_->track_leave(GetWindowId(&window));
}

uint8_t& MNativeWindowSystem::GetModifierState(uint8_t& state) {
  // Keeps bits 0 to 2 and 4 to 6 of the backend's state and clears the rest.
  state = uint8_t(backend_->modifier_state() & 0x77u);
  return state;
}

void MNativeWindowSystem::SetTimer(MControlBase& control, int32_t intervalMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = timers_.find(&control);
  // A control has at most one timer. The old one is stopped with interval 0 under the window id it
  // was started with, which is why the map stores that id.
  if (found != timers_.end()) {
    backend_->set_timer(found->second, reinterpret_cast<uintptr_t>(&control), 0);
    timers_.erase(found);
  }
  // An interval below 1 only stops the timer. A control has to do this before it is destroyed,
  // since DispatchMessage calls OnTimer through the address kept in the map.
  if (intervalMs < 1) return;
  // Looks in the map directly: mutex_ is already held, and GetWindowId may lock it again, which
  // would deadlock.
  auto window = windows_.find(control.root != nullptr ? control.root : &control);
  const WindowId id = window == windows_.end() ? 0 : window->second;
  timers_[&control] = id;
  backend_->set_timer(id, reinterpret_cast<uintptr_t>(&control), intervalMs);
}

// --- driving from outside -------------------------------------------------------------------------

int MNativeWindowSystem::GetConnectionDescriptor() const { return backend_->connection_descriptor(); }
// A foreign loop can wait on this and the connection descriptor, up to the next timer deadline,
// and then call PumpMessages.
int MNativeWindowSystem::GetWakeDescriptor() const { return backend_->wake_descriptor(); }
int64_t MNativeWindowSystem::GetNextTimerDeadline() const { return backend_->next_timer_deadline(); }
uint64_t MNativeWindowSystem::GetTimeMs() const { return backend_->now_ms(); }
