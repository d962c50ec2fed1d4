#include "windowing/MNativeWindowSystem.h"

#include "foundation/MException.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/base/MControlBase.h"
#include "platform/window/window_backend.h"
#include "platform/x11/x11_backend.h"
#include "windowing/MCursor.h"
#include "windowing/MWindows.h"

#include <cstdio>
#include <limits>

using vellisant::platform::event_kind;
using vellisant::platform::window_event;

namespace {

constexpr int32_t kPumpLimit = 1024;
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

}  // namespace

MNativeWindowSystem::MNativeWindowSystem(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {
  char name[32];
  std::snprintf(name, sizeof name, "MWindow%016llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
  className_ = MString::CreateCopy(name);
}

MNativeWindowSystem::~MNativeWindowSystem() = default;

MNativeWindowSystem* MNativeWindowSystem::CreateX11() {
  std::string why;
  std::unique_ptr<Backend> backend = vellisant::platform::open_x11_backend(why);
  if (!backend) throw MException(MString("Could not open the X display. ") + MString::CreateCopy(why.c_str()));
  return new MNativeWindowSystem(std::move(backend));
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
  inputFlags_ = 3;
  owner_ = owner;
  guiThread_ = std::this_thread::get_id();
}

void MNativeWindowSystem::EnableInput(bool mouse, bool keyboard) {
  inputFlags_ = uint8_t((inputFlags_ & ~3u) | (mouse ? 1u : 0u) | (keyboard ? 2u : 0u));
}

MRect& MNativeWindowSystem::GetMonitorWorkArea(MRect& area, const Point* point) {
  area = MRect::Empty();
  const std::vector<vellisant::platform::monitor_info> monitors = backend_->monitors();
  if (monitors.empty()) return area;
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
  area = {chosen->work_area.left, chosen->work_area.top, chosen->work_area.right - 1, chosen->work_area.bottom - 1};
  return area;
}

MControlBase* MNativeWindowSystem::GetForegroundControl() { return GetControl(backend_->foreground_window()); }

// --- windows and their controls ----------------------------------------------------------

void MNativeWindowSystem::BindWindow(MControlBase& control, WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto old = windows_.find(&control); old != windows_.end()) controls_.erase(old->second);
  controls_[window] = &control;
  windows_[&control] = window;
}

void MNativeWindowSystem::UnbindWindow(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = controls_.find(window);
  if (found == controls_.end()) return;
  windows_.erase(found->second);
  controls_.erase(found);
}

MNativeWindowSystem::WindowId MNativeWindowSystem::GetWindowId(const MControlBase* control) const {
  if (control == nullptr) return 0;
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

// --- loops ---------------------------------------------------------------------------------

uint32_t MNativeWindowSystem::MessageOf(const Event& event) {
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
  CallGuarded("MNativeWindowSystem::DispatchMessage", [&] {
    switch (event.kind) {
      case event_kind::posted:
        // Loops and counted operations deliver queued events themselves
        // after each message.
        if (event.message == kMessageForceExecute && GetMessageLoopCounter() == 0)
          GetGlobalEventProcessor().ProcessPendingEvents();
        break;
      case event_kind::timer: {
        bool running = false;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          running = timers_.count(reinterpret_cast<const MControlBase*>(event.param1)) != 0;
        }
        // A timer stopped after it fell due is not delivered.
        if (running) reinterpret_cast<MControlBase*>(event.param1)->OnTimer();
        break;
      }
      default:
        break;
    }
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
        if (++run > kRunLimit) break;
      } else {
        run = 0;
      }
    }
  }
  DeliverPendingEvents();
  return dispatched;
}

void MNativeWindowSystem::RunModalLoop(MControlBase& window) {
  auto ended = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    return window.modalResult != 0 || ending_.count(&window) != 0;
  };
  auto finish = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_.erase(&window);
  };
  Event event;
  for (;;) {
    while (!backend_->next_event(event)) backend_->wait(-1);
    if (event.kind == event_kind::posted && event.message == kMessageQuit && event.window == 0) break;
    if (ended() || (event.kind == event_kind::posted && event.message == kMessageEndModal &&
                    event.param2 == reinterpret_cast<uintptr_t>(&window)))
      break;
    DispatchMessage(event);
    DeliverPendingEvents();
    if (ended()) break;
  }
  finish();
}

void MNativeWindowSystem::EndModal(MControlBase& window, uint32_t result) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The first end holds, a result of 0 included.
    if (window.modalResult != 0 || ending_.count(&window) != 0) return;
    window.modalResult = result;
    ending_.insert(&window);
  }
  backend_->post(GetWindowId(&window), kMessageEndModal, 0, reinterpret_cast<uintptr_t>(&window));
}

void MNativeWindowSystem::RunMessageLoop() {
  MessageLoopCounter counter(*this, false);
  Event event;
  for (;;) {
    while (!backend_->next_event(event)) backend_->wait(-1);
    if (event.kind == event_kind::posted && event.message == kMessageQuit && event.window == 0) return;
    DispatchMessage(event);
    DeliverPendingEvents();
  }
}

void MNativeWindowSystem::QuitMessageLoop() { backend_->post(0, kMessageQuit, 0, 0); }

void MNativeWindowSystem::SendForceExecuteEvents() {
  CallGuarded("MNativeWindowSystem::SendForceExecuteEvents", [&] {
    const MControlBase* first = owner_ != nullptr ? owner_->GetFirstWindow() : nullptr;
    backend_->post(GetWindowId(first), kMessageForceExecute, 0, 0);
  });
}

// --- pointer, keyboard, timers -----------------------------------------------------------------

void MNativeWindowSystem::SetMouseCapture(MControlBase* window, bool on) {
  MessageLoopCounter counter(*this, false);
  backend_->capture_pointer(on ? GetWindowId(window) : 0);
}

void MNativeWindowSystem::SetCursor(MControlBase* control, MCursor& cursor) {
  MessageLoopCounter counter(*this, false);
  MSystemCursor* system = nullptr;
  if (MTaggedValue* found = cursor.attachedData.Get(MCursor::kSystemCursorKey)) {
    system = static_cast<MSystemCursor*>(found->GetObject());
  } else {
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
  if (on) backend_->track_leave(GetWindowId(&window));
}

uint8_t& MNativeWindowSystem::GetModifierState(uint8_t& state) {
  state = uint8_t(backend_->modifier_state() & 0x77u);
  return state;
}

void MNativeWindowSystem::SetTimer(MControlBase& control, int32_t intervalMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = timers_.find(&control);
  if (found != timers_.end()) {
    backend_->set_timer(found->second, reinterpret_cast<uintptr_t>(&control), 0);
    timers_.erase(found);
  }
  if (intervalMs < 1) return;
  auto window = windows_.find(control.root != nullptr ? control.root : &control);
  const WindowId id = window == windows_.end() ? 0 : window->second;
  timers_[&control] = id;
  backend_->set_timer(id, reinterpret_cast<uintptr_t>(&control), intervalMs);
}

// --- driving from outside -------------------------------------------------------------------------

int MNativeWindowSystem::GetConnectionDescriptor() const { return backend_->connection_descriptor(); }
int MNativeWindowSystem::GetWakeDescriptor() const { return backend_->wake_descriptor(); }
int64_t MNativeWindowSystem::GetNextTimerDeadline() const { return backend_->next_timer_deadline(); }
uint64_t MNativeWindowSystem::GetTimeMs() const { return backend_->now_ms(); }
