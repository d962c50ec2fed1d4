#pragma once
// A GUI context for the targets that build controls, once per process: the
// off-screen window backend (no desktop) and a style that answers neutral
// sizes, the way the control tests run.

#include "controls/core/MControl.h"
#include "display/offscreen/offscreen_backend.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/base/TestStyle.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"

#include <memory>

struct OffscreenWindows {
  vellisant::platform::offscreen_backend* backend = nullptr;
  MNativeWindowSystem* system = nullptr;
};

inline OffscreenWindows& StartOffscreenWindows() {
  static OffscreenWindows windows = [] {
    OffscreenWindows made;
    made.backend = new vellisant::platform::offscreen_backend;
    made.system = new MNativeWindowSystem(std::unique_ptr<vellisant::platform::window_backend>(made.backend));
    MWindows::CreateInstance(nullptr, new vellisant::test::TestStyle, made.system);
    return made;
  }();
  return windows;
}

// Gives the root a window lock and a system window of its size, laid out,
// as the window code leaves a shown window.
inline void MakeOffscreenWindow(MControl& root) {
  OffscreenWindows& windows = StartOffscreenWindows();
  root.windowLock = new MERWLock;
  vellisant::platform::window_create_params params;
  params.rect = {10, 20, 10 + root.size.x, 20 + root.size.y};
  windows.system->BindWindow(root, windows.backend->create_window(params));
  root.flags.windowCreated = true;
  root.coreFlags.minimalSizeDetected = true;
  root.coreFlags.sizesAdapted = true;
  root.flags.laidOut = true;
  root.UpdateStyleRecursive();
}
