#pragma once
// A GUI context on the off-screen backend: a window system that records
// every message it dispatches, a test style, and controls that count their
// timer ticks and cursor updates. A guard timer far in the future ends any
// loop that would otherwise wait for ever, and says so.

#include "display/offscreen/offscreen_backend.h"
#include "display/window/window_backend.h"
#include "graphics/base/TestStyle.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace vellisant::test {

// Records the messages it dispatches (named apart from the controls'
// fixture's window system, which one program may link as well).
class DispatchRecordingWindowSystem : public MNativeWindowSystem {
 public:
  explicit DispatchRecordingWindowSystem(platform::offscreen_backend* backend)
      : MNativeWindowSystem(std::unique_ptr<Backend>(backend)), offscreen(*backend) {}

  void DispatchMessage(const Event& event) override {
    dispatched.push_back(event);
    if (onMessage) onMessage(event);
    MNativeWindowSystem::DispatchMessage(event);
  }

  // The posted messages among those dispatched.
  std::vector<uint32_t> PostedMessages() const {
    std::vector<uint32_t> messages;
    for (const Event& e : dispatched)
      if (e.kind == platform::event_kind::posted) messages.push_back(e.message);
    return messages;
  }

  platform::offscreen_backend& offscreen;
  std::vector<Event> dispatched;
  std::function<void(const Event&)> onMessage;
};

class CountingControl : public MControlBase {
 public:
  explicit CountingControl(MControlBase* parent = nullptr) : MControlBase(parent, MString()) {}
  void OnTimer() override {
    ++ticks;
    if (onTimer) onTimer();
  }
  void UpdateCursor() override { ++cursorUpdates; }

  int32_t ticks = 0;
  int32_t cursorUpdates = 0;
  std::function<void()> onTimer;
};

class WindowSystemTest : public ::testing::Test {
 protected:
  WindowSystemTest() {
    system = new DispatchRecordingWindowSystem(new platform::offscreen_backend);
    MWindows::CreateInstance(nullptr, style, system);
    context = MWindows::GetInstance();
  }
  ~WindowSystemTest() override {
    delete context;
    MWindows::SetInstance(nullptr);
  }

  platform::offscreen_backend& Backend() { return system->offscreen; }

  // A root control with a window of the off-screen backend.
  uint64_t MakeWindow(CountingControl& control) {
    platform::window_create_params params;
    params.rect = {10, 20, 110, 80};
    const uint64_t id = Backend().create_window(params);
    system->BindWindow(control, id);
    return id;
  }

  // Ends a loop that runs too long: a timer a day away on the fake clock.
  void ArmGuard() {
    guard.onTimer = [this] {
      guardFired = true;
      system->QuitMessageLoop();
    };
    system->SetTimer(guard, 86400000);
  }

  TestStyle* style = new TestStyle;
  DispatchRecordingWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  CountingControl guard;
  bool guardFired = false;
};

}  // namespace vellisant::test
