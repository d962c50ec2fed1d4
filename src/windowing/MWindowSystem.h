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

class MAlphaMask;
class MBitmap;
class MControlBase;
class MCursor;
class MDrawer;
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

  // --- windows of root controls -----------------------------------------------
  // Operations other than CreateWindow and DestroyWindow ignore a control
  // without a window. Positions are screen coordinates; rectangles are
  // inclusive unless said otherwise.
  //
  // Attaches a descriptor and makes the (hidden) system window.
  virtual void CreateWindow(MControlBase& window, const MString& title, bool taskbar, Point position, Point size) = 0;
  // Destroys the system window and the descriptor; nothing without one.
  virtual void DestroyWindow(MControlBase& window) = 0;
  // Only with `parent`: the owner's window (none: the desktop) owns this one.
  virtual void SetParentWindow(MControlBase& window, MControlBase* owner, bool parent) = 0;
  // Embeds the window into a host's window (0: back to the desktop; the
  // plug-in's editor, made for a host's window, waits out of its sight).
  virtual void AttachToParentWindow(MControlBase& window, uint64_t host) = 0;
  // 0 without a window.
  virtual uint64_t GetWindowHandle(const MControlBase& window) = 0;
  virtual bool IsWindowVisible(MControlBase& window) = 0;
  // The title becomes the control's caption.
  virtual void SetWindowTitle(MControlBase& window) = 0;
  virtual void SetWindowPosition(MControlBase& window, Point position) = 0;
  // Resizes the control (Resize), then the system window.
  virtual void SetWindowSize(MControlBase& window, Point size) = 0;
  virtual void SetWindowRect(MControlBase& window, const MRect& rect) = 0;
  // Pixels of the mask below 100 are cut out of the window.
  virtual void SetWindowShape(MControlBase& window, const MAlphaMask& mask) = 0;
  virtual MRect& GetWindowRect(MRect& rect, MControlBase& window) = 0;
  // Emulated: the window covers the work area of its monitor.
  virtual void MaximizeWindow(MControlBase& window) = 0;
  // From minimized back to the size before; from maximized back to the
  // rectangle before.
  virtual void RestoreWindow(MControlBase& window) = 0;
  virtual void MinimizeWindow(MControlBase& window) = 0;
  virtual bool IsWindowMaximized(MControlBase& window) = 0;
  virtual bool IsWindowMinimized(MControlBase& window) = 0;
  // Any thread: off the GUI thread the window is shown when the GUI thread
  // takes the posted show message.
  virtual void ShowWindow(MControlBase& window) = 0;
  // Mouse buttons and the wheel are ignored for 100 ms afterwards.
  virtual void HideWindow(MControlBase& window) = 0;
  virtual void ActivateWindow(MControlBase& window) = 0;
  // Inverts a frame four pixels thick on the screen, outer corners (x, y)
  // and (x + width, y + height); the same call again erases it.
  virtual void DrawDragFrame(void* ignored, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  // Root-window client coordinates, right and bottom exclusive. With `now`
  // the area waits for the next paint (UpdateWindow paints it at once);
  // called so on another thread it reaches the window once the GUI thread
  // takes its posted messages. Without, any thread: the whole control
  // repaints on the GUI thread.
  virtual void InvalidateWindowRect(MControlBase& control, const MRect& area, bool now) = 0;
  virtual void UpdateWindow(MControlBase& control) = 0;
  // The drawer over the root window's back buffer, clipped to all of it.
  virtual MDrawer* GetWindowDrawer(MControlBase& control) = 0;
  // Repaints the whole window and copies its image, every alpha 255.
  virtual bool CopyWindowImage(MControlBase& window, MBitmap& image) = 0;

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
