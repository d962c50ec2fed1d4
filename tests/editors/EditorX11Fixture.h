#pragma once
// An editor in a real window on the X server of an Xvfb test: the X11
// window system with a style, a root control shown as a window, the pump,
// the pointer and input sent to the root.

#include "controls/core/MControl.h"
#include "display/window/XvfbTest.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MEventProcessor.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace vellisant::test {

class EditorX11Test : public platform::XvfbTest {
 protected:
  // The window system on the test's X server, drawing with `style`, and an
  // empty root control of the size.
  void CreateContext(MStyle* style, MControlBase::Point size) {
    system = MNativeWindowSystem::CreateX11();
    MWindows::CreateInstance(nullptr, style, system);
    context = MWindows::GetInstance();
    root = std::make_unique<MControl>(nullptr, MString("window"));
    root->size = size;
  }
  // Shows the root, with its children, as a laid-out window.
  void ShowRoot(const char* title) {
    root->windowLock = new MERWLock;
    system->CreateWindow(*root, MString(title), false, {100, 100}, root->size);
    root->flags.windowCreated = true;
    root->DetectMinimalSize();
    root->coreFlags.minimalSizeDetected = true;
    root->coreFlags.sizesAdapted = true;
    root->flags.laidOut = true;
    root->UpdateStyleRecursive();
    system->ShowWindow(*root);
    ASSERT_TRUE(PumpUntil([&] { return system->IsWindowVisible(*root); }));
  }
  void TearDown() override {
    if (root) {
      root->flags.windowCreated = false;
      system->DestroyWindow(*root);
      root.reset();
    }
    GetGlobalEventProcessor().ProcessPendingEvents();
    delete context;
    MWindows::SetInstance(nullptr);
  }

  template <class Done>
  bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      system->PumpMessages();
      if (done()) return true;
      system->GetBackend().wait(20);
    }
    return false;
  }
  // Window coordinates.
  MControlBase::Point Pointer() {
    MControlBase::Point p;
    system->GetCursorClientPos(*root, p);
    return p;
  }
  bool Send(uint32_t type, MControlBase::Point at, uint32_t modifiers) {
    MInputEvent event{type, at.x, at.y, modifiers};
    return root->SendEvent(event);
  }

  MNativeWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  std::unique_ptr<MControl> root;
};

}  // namespace vellisant::test
