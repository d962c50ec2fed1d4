#pragma once
// What code off the GUI thread needs of the window system: a way to ask
// the GUI thread to pump the global event processor soon (the window
// system's force-execute request). The window system installs its wake-up
// when it is built and removes it when it goes; while none is installed
// there is no window system, and code that would repaint does nothing.
//
// The window system stops the control invalidator thread before it removes
// its wake-up, so no thread calls a wake-up that is going away.

class MGuiWakeup {
 public:
  // Any thread, the audio thread included: must not block or allocate.
  virtual void RequestEventPump() noexcept = 0;

 protected:
  ~MGuiWakeup() = default;
};

// The installed wake-up; null while no window system exists. Any thread.
MGuiWakeup* GetGuiWakeup() noexcept;
// Installs (or, with null, removes) the window system's wake-up.
void SetGuiWakeup(MGuiWakeup* wakeup) noexcept;
