#pragma once
// What the plug-in framework asks of the window system: the primary work
// area and the editor's timer. The window system installs its services when
// it is built and removes them when it goes; while none are installed there
// is no window system, and the plug-in works without one (no timer, no
// limit from the screen, no editor).

#include <cstdint>

class MPluginWindowSystem {
 public:
  // A rectangle with inclusive right and bottom edges.
  struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = -1;
    int32_t bottom = -1;
  };

  // GUI thread: the work area of the primary monitor.
  virtual Rect GetMonitorWorkArea() = 0;
  // GUI thread: timer ticks every periodMs for the object (0 stops them);
  // the window system calls OnTimer of the editor on each tick.
  virtual void SetTimer(const void* editor, int32_t periodMs) = 0;

 protected:
  ~MPluginWindowSystem() = default;
};

// The installed services; null while no window system exists.
MPluginWindowSystem* GetPluginWindowSystem() noexcept;
void SetPluginWindowSystem(MPluginWindowSystem* services) noexcept;
