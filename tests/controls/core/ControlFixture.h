#pragma once
// Controls on the off-screen backend: a GUI context whose style has a
// renderer that records what it is told, controls that record the events
// they get and what their virtual operations were asked, and windows made
// the way the window code will make them (a window lock, a bound system
// window, laid out on request).

#include "controls/core/MControl.h"
#include "display/offscreen/offscreen_backend.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/base/MRenderer.h"
#include "graphics/base/TestStyle.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vellisant::test {

class RecordingRenderer : public MRenderer {
 public:
  void SetOwner(void*) override {}
  void Reserved() override {}
  // With `dedupe`, a rectangle inside what the control holds pending adds
  // nothing (false), as the bitmap renderer answers.
  bool InvalidateRect(MControlBase& control, const MRect& rect) override {
    invalidated.push_back(&control);
    rects.push_back(rect);
    if (!dedupe) return true;
    MRect& pending = control.pendingDirtyRect;
    if (control.pendingDirty && pending.left <= rect.left && pending.top <= rect.top && rect.right <= pending.right &&
        rect.bottom <= pending.bottom)
      return false;
    pending = control.pendingDirty ? MRect{std::min(pending.left, rect.left), std::min(pending.top, rect.top),
                                           std::max(pending.right, rect.right), std::max(pending.bottom, rect.bottom)}
                                   : rect;
    control.pendingDirty = true;
    return true;
  }
  void DrawControl(MControlBase&, const MRect&) override {}
  MDrawer* CreateDrawer(MControlBase&) override { return nullptr; }
  void ReleaseDrawer(MControlBase&, MDrawer*) override {}
  void UpdateBitmap(MBitmap&) override {}
  void CreateBitmap(MBitmap&, MVector2DT<int32_t>) override {}
  void OnControlHidden(MControlBase& control) override { hidden.push_back(&control); }
  void ReleaseControlBitmap(MControlBase& control) override { released.push_back(&control); }

  void Clear() {
    invalidated.clear();
    rects.clear();
    hidden.clear();
    released.clear();
  }

  std::vector<MControlBase*> invalidated;
  std::vector<MRect> rects;
  bool dedupe = false;
  std::vector<MControlBase*> hidden;
  std::vector<MControlBase*> released;
};

class RecordingStyle : public TestStyle {
 public:
  RecordingStyle() { renderer_ = recorder = new RecordingRenderer; }
  void ReleaseCaptionButtons(MControlBase& control) override { captionReleases.push_back(&control); }
  // A frame of `frame` pixels on every side; the client area is the rest
  // less the caption height.
  void GetClientRects(const MControlBase& control, MRect& outer, MRect& inner) override {
    const int32_t w = control.GetCurrentWidth(), h = control.GetCurrentHeight();
    outer = {frame, frame, w - 1 - frame, h - 1 - frame};
    inner = outer;
    if (control.captionType != MCaptionType::None) inner.top += captionHeight;
  }
  // The base style's test: the visible part of the control.
  bool HitTest(const MControlBase& control, int32_t x, int32_t y) override {
    return control.visibleRect.Contains(x, y);
  }
  int32_t ProcessEvent(MControlBase&, const MInputEvent&) override { return consumeEvents ? 1 : 0; }

  void GetCollapsedSize(const MControlBase&, int32_t& width, int32_t& height) override {
    width = collapsed.x;
    height = collapsed.y;
  }

  int32_t captionHeight = 0;
  bool consumeEvents = false;
  MControlBase::Point collapsed;  // the collapsed size of every control

  RecordingRenderer* recorder;
  std::vector<MControlBase*> captionReleases;
};

// Records the rectangles that reach the window system and answers a kind
// the test may change.
class RecordingWindowSystem : public MNativeWindowSystem {
 public:
  using MNativeWindowSystem::MNativeWindowSystem;
  void InvalidateWindowRect(MControlBase& control, const MRect& area, bool now) override {
    windowRects.push_back(area);
    MNativeWindowSystem::InvalidateWindowRect(control, area, now);
  }
  uint32_t& GetKind(uint32_t& value) override { return value = kind; }
  void SetMouseCapture(MControlBase* window, bool on) override {
    captures.push_back(on);
    MNativeWindowSystem::SetMouseCapture(window, on);
  }
  void TrackMouseLeave(MControlBase& window, bool on) override {
    leaveTracking.push_back(on);
    MNativeWindowSystem::TrackMouseLeave(window, on);
  }

  // The cursor objects of test styles have no image for the desktop.
  void SetCursor(MControlBase*, MCursor& cursor) override { lastCursor = &cursor; }

  std::vector<MRect> windowRects;
  MCursor* lastCursor = nullptr;
  std::vector<bool> captures;
  std::vector<bool> leaveTracking;
  uint32_t kind = 3;
};

class Probe : public MControl {
 public:
  explicit Probe(MControl* parent, const MString& id = MString(), int32_t width = 100, int32_t height = 50)
      : MControl(parent, id) {
    size = {width, height};
  }
  bool DispatchEvent(const MInputEvent& event) override {
    events.push_back(event.type);
    return false;
  }
  void OnCollapsedChanged() override { ++collapseChanges; }
  void ExternalHook(Point oldSize, Point newSize) override { hooks.push_back({oldSize, newSize}); }
  bool RequestClose() override { return mayClose; }
  void Close() override { ++closes; }
  bool HasHelpPage() override { return helpPage; }

  // How many events of a type arrived.
  int32_t Count(uint32_t type) const {
    int32_t n = 0;
    for (uint32_t each : events) n += each == type ? 1 : 0;
    return n;
  }

  std::vector<uint32_t> events;
  std::vector<std::pair<Point, Point>> hooks;
  int32_t collapseChanges = 0;
  int32_t closes = 0;
  bool mayClose = true;
  bool helpPage = false;
};

class ControlTest : public ::testing::Test {
 protected:
  ControlTest() {
    backend = new platform::offscreen_backend;
    system = new RecordingWindowSystem(std::unique_ptr<platform::window_backend>(backend));
    MWindows::CreateInstance(nullptr, style, system);
    context = MWindows::GetInstance();
  }
  ~ControlTest() override {
    delete context;
    MWindows::SetInstance(nullptr);
  }

  // Gives the root a window lock and a system window of the size, as the
  // window code does, and lays it out when asked.
  uint64_t MakeWindow(MControl& rootControl, bool laidOut = true) {
    rootControl.windowLock = new MERWLock;
    platform::window_create_params params;
    params.rect = {10, 20, 10 + rootControl.size.x, 20 + rootControl.size.y};
    const uint64_t id = backend->create_window(params);
    system->BindWindow(rootControl, id);
    rootControl.flags.windowCreated = true;
    // Sizes as the first layout pass left them; later passes only refresh
    // the rectangles, also for a window laid out later.
    rootControl.coreFlags.minimalSizeDetected = true;
    rootControl.coreFlags.sizesAdapted = true;
    rootControl.flags.laidOut = true;
    rootControl.UpdateStyleRecursive();
    rootControl.flags.laidOut = laidOut;
    return id;
  }

  platform::window_box WindowRect(uint64_t id) { return backend->get_rect(id); }

  RecordingStyle* style = new RecordingStyle;
  platform::offscreen_backend* backend = nullptr;
  RecordingWindowSystem* system = nullptr;
  MWindows* context = nullptr;
};

// An off-screen backend with one primary monitor of 1920 x 1080, its work
// area the whole screen: windows are placed and sized against it.
inline platform::offscreen_backend* MakeDesktopBackend() {
  auto* backend = new platform::offscreen_backend;
  platform::monitor_info monitor;
  monitor.bounds = monitor.work_area = {0, 0, 1920, 1080};
  monitor.primary = true;
  backend->set_monitors({monitor});
  return backend;
}

// Gives a root control a window lock and a system window of its size at
// (10, 20), then its first layout, as the window code does. Returns the
// system window's id.
template <class System>
uint64_t OpenLaidOut(MControl& window, System& system, platform::offscreen_backend& backend) {
  window.windowLock = new MERWLock;
  platform::window_create_params params;
  params.rect = {10, 20, 10 + window.size.x, 20 + window.size.y};
  const uint64_t id = backend.create_window(params);
  system.BindWindow(window, id);
  window.flags.windowCreated = true;
  window.DetectMinimalSize();
  window.coreFlags.minimalSizeDetected = true;
  window.coreFlags.sizesAdapted = true;
  window.flags.laidOut = true;
  window.UpdateStyleRecursive();
  return id;
}

}  // namespace vellisant::test
