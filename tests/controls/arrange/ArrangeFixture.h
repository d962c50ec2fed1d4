#pragma once
// Arranging controls on the off-screen backend: a style whose scroll bars
// are 12 pixels thick and whose scroll-bar mouse slot records what it got,
// a listener of change notifications and a window laid out on request.

#include "controls/core/ControlFixture.h"
#include "foundation/threads/MEventProcessor.h"
#include "streams/xml/MXMLItem.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vellisant::test {

class ArrangeStyle : public RecordingStyle {
 public:
  static constexpr int32_t kThickness = 12;

  void GetDefaultSize(const MControlBase& control, int32_t& width, int32_t& height) override {
    width = height = 0;
    if (control.controlType == MControlType::HScrollBar) {
      width = 50;
      height = kThickness;
    } else if (control.controlType == MControlType::VScrollBar) {
      width = kThickness;
      height = 50;
    }
  }
  int32_t HandleScrollBarMouse(MControlBase& control, const MInputEvent& event) override {
    mouse.push_back({&control, event.type});
    return 1;
  }
  MStdCursor GetScrollBarCursor(const MControlBase&, int32_t x, int32_t, MStdCursor& cursor) override {
    return cursor = x < 5 ? MStdCursor::Link : MStdCursor::Move;
  }

  struct Mouse {
    MControlBase* control;
    uint32_t type;
  };
  std::vector<Mouse> mouse;
};

class NotifyListener : public MEventTarget {
 public:
  void OnNotify(MOnNotifyParams& params) { senders.push_back(params.source); }
  std::vector<MObject*> senders;
};

class ArrangeTest : public ::testing::Test {
 protected:
  ArrangeTest() {
    backend = new platform::offscreen_backend;
    system = new RecordingWindowSystem(std::unique_ptr<platform::window_backend>(backend));
    MWindows::CreateInstance(nullptr, style, system);
    context = MWindows::GetInstance();
  }
  ~ArrangeTest() override {
    GetGlobalEventProcessor().ProcessPendingEvents();
    delete context;
    MWindows::SetInstance(nullptr);
  }

  // A window lock, a bound system window, minimal sizes and a first layout.
  uint64_t MakeWindow(MControl& window) { return OpenLaidOut(window, *system, *backend); }

  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  static MInputEvent Wheel(int32_t delta) {
    MInputEvent event;
    event.type = kInputWheel;
    event.wheelDelta = delta;
    return event;
  }
  static MInputEvent Key(uint32_t type, uint32_t key) {
    MInputEvent event;
    event.type = type;
    event.key = key;
    return event;
  }

  ArrangeStyle* style = new ArrangeStyle;
  platform::offscreen_backend* backend = nullptr;
  RecordingWindowSystem* system = nullptr;
  MWindows* context = nullptr;
};

}  // namespace vellisant::test
