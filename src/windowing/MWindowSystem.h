#pragma once
// The window-system interface: every window, control, style and timer of
// the editor reaches the desktop through one of these, owned by the GUI
// context (MWindows). MNativeWindowSystem implements it over a window
// backend (X11, or the off-screen one of the tests).
//
// Inside a host the window system is driven from outside: the host's loop
// watches GetConnectionDescriptor and GetWakeDescriptor, honours
// GetNextTimerDeadline and calls PumpMessages. The loops below serve modal
// windows, stand-alone use and tests.
//
// Threads: the GUI thread calls everything unless an operation says
// otherwise. Operations that may run control code count themselves in the
// message-loop counter (MessageLoopCounter) so that the window procedure
// refuses control code while another thread is inside the window system.

#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "foundation/MVector2DT.h"
#include "foundation/threads/MLock.h"
#include "graphics/MRect.h"

#include <cstdint>
#include <thread>

class MControlBase;
class MCursor;
class MWindows;

// Message numbers of the window system's own messages.
enum MWindowMessage : uint32_t {
  kMessagePaint = 15,
  kMessageQuit = 18,
  kMessageTimer = 275,
  kMessageEndModal = 1024,      // second parameter: the window control
  kMessageForceExecute = 1025,  // deliver queued events
  kMessageInvalidate = 1026,    // second parameter: the control to repaint
  kMessageShow = 1027,
  kMessageHide = 1028,
};

class MWindowSystem : public MObject {
 public:
  using Point = MVector2DT<int32_t>;

  struct Description {
    uint32_t value = 0;
    MString name;
    MString notice;
  };

  // Counts a window-system operation in progress for its scope. Normal mode
  // raises the counter and records the calling thread as the one that
  // entered last; check mode only throws "MessageLoopCounter not
  // available." when another thread is counted.
  class MessageLoopCounter {
   public:
    MessageLoopCounter(MWindowSystem& system, bool check);
    ~MessageLoopCounter();
    MessageLoopCounter(const MessageLoopCounter&) = delete;
    MessageLoopCounter& operator=(const MessageLoopCounter&) = delete;

   private:
    MWindowSystem& system_;
    bool check_;
  };

  MWindowSystem() = default;
  ~MWindowSystem() override;
  MWindowSystem(const MWindowSystem&) = delete;
  MWindowSystem& operator=(const MWindowSystem&) = delete;

  // Bits: 1 the system reports the pointer leaving a window, 2 windows are
  // resized live.
  virtual uint32_t& GetKind(uint32_t& kind) = 0;
  virtual Description& GetDescription(Description& description) = 0;
  // Records the owning context and the calling thread as the GUI thread.
  virtual void RegisterWindowClass(MWindows* owner) = 0;
  // Inclusive rectangle; with a point the work area of the monitor nearest
  // to it, else of the primary monitor.
  virtual MRect& GetMonitorWorkArea(MRect& area, const Point* point) = 0;
  virtual void EnableInput(bool mouse, bool keyboard) = 0;
  // The control of our window that has the keyboard focus, or null.
  virtual MControlBase* GetForegroundControl() = 0;

  // --- loops --------------------------------------------------------------------
  // Dispatches waiting messages (at most 1024, and no more than 10 paint,
  // timer or force-execute messages in a row), then delivers queued
  // events; answers the number dispatched.
  virtual int32_t PumpMessages() = 0;
  virtual void RunModalLoop(MControlBase& window) = 0;
  // The first call's result holds; a result of 0 also ends the loop.
  virtual void EndModal(MControlBase& window, uint32_t result) = 0;
  virtual void RunMessageLoop() = 0;
  virtual void QuitMessageLoop() = 0;
  // Any thread: asks the GUI thread to deliver queued events.
  virtual void SendForceExecuteEvents() = 0;

  // --- pointer, keyboard, timers ----------------------------------------------------
  virtual void SetMouseCapture(MControlBase* window, bool on) = 0;
  // Shows the cursor (for the control's window when it has one, else for
  // all); the system cursor is made once and kept with the MCursor.
  virtual void SetCursor(MControlBase* control, MCursor& cursor) = 0;
  virtual Point& GetCursorScreenPos(Point& point) = 0;
  virtual Point& GetCursorClientPos(MControlBase& window, Point& point) = 0;
  virtual bool SetCursorPos(MControlBase& window, const Point& point) = 0;
  // Any thread: with on, the next leave of the window is reported once.
  virtual void TrackMouseLeave(MControlBase& window, bool on) = 0;
  // Any thread: bits 1 left, 2 middle, 4 right button, 16 Ctrl, 32 Alt,
  // 64 Shift.
  virtual uint8_t& GetModifierState(uint8_t& state) = 0;
  // Any thread: an interval below 1 stops the control's timer; otherwise it
  // starts, or restarts with the new interval. Each expiry calls the
  // control's OnTimer on the GUI thread.
  virtual void SetTimer(MControlBase& control, int32_t intervalMs) = 0;

  // --- driving from outside ---------------------------------------------------------
  // -1 when there is none.
  virtual int GetConnectionDescriptor() const = 0;
  virtual int GetWakeDescriptor() const = 0;
  // On GetTimeMs's scale; -1 without timers.
  virtual int64_t GetNextTimerDeadline() const = 0;
  // Any thread: the window system's clock in milliseconds.
  virtual uint64_t GetTimeMs() const = 0;

  int32_t GetMessageLoopCounter() const;

 private:
  int32_t counter_ = 0;
  std::thread::id counterThread_;
  MLock counterLock_;
};
