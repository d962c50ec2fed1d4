#pragma once
// What the plug-in framework asks of the window system: the primary work
// area, the modifier keys, the wake-up of the GUI thread and, for the host
// adapters, what a host's loop needs to drive it. The plug-in's
// editor half (plugin/editor) installs its services when a window system is
// built and removes them when it goes; while none are installed there is no
// window system, and the plug-in works without one (no limit from the
// screen, no keys, no editor).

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
  // GUI thread: the mouse buttons and modifier keys held now (bit 0x20 Alt,
  // as the window system's GetMouseKeyFlags); none by default.
  virtual uint8_t GetMouseKeyFlags() { return 0; }
  // Any thread: asks the GUI thread to run the editor's pending updates
  // soon (the window system's update request); nothing by default.
  virtual void RequestUpdate() {}

  // GUI thread. Inside a host the window system has no loop of its own:
  // the host watches these descriptors (the desktop connection, and the
  // one that becomes readable when another thread posts), -1 when there is
  // none, and pumps when one is readable and every few milliseconds.
  virtual int GetConnectionDescriptor() { return -1; }
  virtual int GetWakeDescriptor() { return -1; }
  // Dispatches what waits (the desktop's events, posted messages, due
  // timers), then delivers the queued events.
  virtual void PumpMessages() {}

 protected:
  ~MPluginWindowSystem() = default;
};

// The installed services; null while no window system exists.
MPluginWindowSystem* GetPluginWindowSystem() noexcept;
void SetPluginWindowSystem(MPluginWindowSystem* services) noexcept;
// The installed services' GetMouseKeyFlags; 0 without a window system.
uint8_t GetPluginMouseKeyFlags();
