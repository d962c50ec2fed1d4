#pragma once
// The window system over a window backend: the X11 one in use, the
// off-screen one in tests. This part holds the context's registration, the
// monitors, the loops, the force-execute message, the pointer, cursors,
// modifier state and timers; the windows themselves and the window
// procedure come with CreateWindow and the message dispatch.
//
// Threads: see MWindowSystem. Only the GUI thread talks to the desktop;
// other threads post to it through the backend. Registering the window
// class names the GUI thread (IsGuiThread, foundation/threads/MGuiThread.h)
// until the system goes.

#include "foundation/threads/MGuiThread.h"
#include "windowing/MWindowSystem.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace vellisant::platform {
class window_backend;
struct window_event;
}  // namespace vellisant::platform

class MNativeWindowSystem : public MWindowSystem {
 public:
  using Backend = vellisant::platform::window_backend;
  using Event = vellisant::platform::window_event;
  using WindowId = uint64_t;

  explicit MNativeWindowSystem(std::unique_ptr<Backend> backend);
  ~MNativeWindowSystem() override;

  // The X11 window system on the display of $DISPLAY. Throws an MException
  // that says why when no display can be opened.
  static MNativeWindowSystem* CreateX11();
  // Whether the last CreateX11 found no display to open, with the reason
  // (a host that runs without one); false after one that opened it.
  static bool FoundNoDisplay(MString& why);

  uint32_t& GetKind(uint32_t& kind) override;
  Description& GetDescription(Description& description) override;
  void RegisterWindowClass(MWindows* owner) override;
  MRect& GetMonitorWorkArea(MRect& area, const Point* point) override;
  void EnableInput(bool mouse, bool keyboard) override;
  MControlBase* GetForegroundControl() override;

  int32_t PumpMessages() override;
  void RunModalLoop(MControlBase& window) override;
  void EndModal(MControlBase& window, uint32_t result) override;
  void RunMessageLoop() override;
  void QuitMessageLoop() override;
  void SendForceExecuteEvents() override;

  void SetMouseCapture(MControlBase* window, bool on) override;
  void SetCursor(MControlBase* control, MCursor& cursor) override;
  Point& GetCursorScreenPos(Point& point) override;
  Point& GetCursorClientPos(MControlBase& window, Point& point) override;
  bool SetCursorPos(MControlBase& window, const Point& point) override;
  void TrackMouseLeave(MControlBase& window, bool on) override;
  uint8_t& GetModifierState(uint8_t& state) override;
  void SetTimer(MControlBase& control, int32_t intervalMs) override;

  void CreateWindow(MControlBase& window, const MString& title, bool taskbar, Point position, Point size) override;
  void DestroyWindow(MControlBase& window) override;
  void SetParentWindow(MControlBase& window, MControlBase* owner, bool parent) override;
  void AttachToParentWindow(MControlBase& window, uint64_t host) override;
  uint64_t GetWindowHandle(const MControlBase& window) override;
  bool IsWindowVisible(MControlBase& window) override;
  void SetWindowTitle(MControlBase& window) override;
  void SetWindowPosition(MControlBase& window, Point position) override;
  void SetWindowSize(MControlBase& window, Point size) override;
  void SetWindowRect(MControlBase& window, const MRect& rect) override;
  void SetWindowShape(MControlBase& window, const MAlphaMask& mask) override;
  MRect& GetWindowRect(MRect& rect, MControlBase& window) override;
  void MaximizeWindow(MControlBase& window) override;
  void RestoreWindow(MControlBase& window) override;
  void MinimizeWindow(MControlBase& window) override;
  bool IsWindowMaximized(MControlBase& window) override;
  bool IsWindowMinimized(MControlBase& window) override;
  void ShowWindow(MControlBase& window) override;
  void HideWindow(MControlBase& window) override;
  void ActivateWindow(MControlBase& window) override;
  void DrawDragFrame(void* ignored, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void InvalidateWindowRect(MControlBase& control, const MRect& area, bool now) override;
  void UpdateWindow(MControlBase& control) override;
  MDrawer* GetWindowDrawer(MControlBase& control) override;
  bool CopyWindowImage(MControlBase& window, MBitmap& image) override;

  // Draws the dirty controls of the root into its back buffer (a new one
  // when the window's size changed, drawn whole) and copies the area (window
  // client coordinates, right and bottom exclusive) onto the window. Called
  // by the window procedure under the paint lock. Drawing failures end
  // here; the copy's pass on.
  void PaintWindow(MControlBase& window, const MRect& area);
  MLock& GetPaintLock() noexcept { return paintLock_; }

  // Hands the root's size limits to the desktop for the window at `size`
  // (the size it is measured at): in the directions it may grow its minimal
  // and maximal size, in the others that size. A window manager holds every
  // later resize to them, so they are set whenever the size changes.
  void UpdateSizeLimits(MControlBase& window, Point size);
  // ... at the size it is drawn at now.
  void UpdateSizeLimits(MControlBase& window);
  // A menu window is a pop-up to the desktop.
  void MarkPopup(MControlBase& window, WindowId id);

  // Resizes only the system window of a root, leaving the control alone.
  void ResizeSystemWindow(MControlBase& window, Point size);

  int GetConnectionDescriptor() const override;
  int GetWakeDescriptor() const override;
  int64_t GetNextTimerDeadline() const override;
  uint64_t GetTimeMs() const override;

  // One message through the window procedure (MWindowProc): input becomes
  // control events, paints paint, private messages are served; queued
  // events are delivered afterwards unless a counted operation runs.
  // Nothing thrown leaves it.
  virtual void DispatchMessage(const Event& event);

  // Clicks of one button within this time (ms) and distance (pixels, each
  // axis) make a double click.
  static constexpr uint64_t kDoubleClickMs = 400;
  static constexpr int32_t kDoubleClickDistance = 4;
  // The press before, for double clicks; the window procedure keeps it.
  struct LastPress {
    WindowId window = 0;
    uint32_t button = 0;
    uint64_t time = 0;
    Point position;
  } lastPress;
  // The window each button (1 to 3) went down in, until it comes up: its
  // release acts there, whatever came between (the window procedure keeps
  // it).
  WindowId pressedWindow[4] = {};

  // Windows of the backend and their root controls. CreateWindow binds the
  // window it makes (the window procedure finds its control here); a
  // control is bound to one window at a time. GetWindowId takes the
  // control's descriptor first.
  void BindWindow(MControlBase& control, WindowId window);
  void UnbindWindow(WindowId window);
  // 0 without a window.
  WindowId GetWindowId(const MControlBase* control) const;
  MControlBase* GetControl(WindowId window) const;

  Backend& GetBackend() noexcept { return *backend_; }
  MWindows* GetOwner() const noexcept { return owner_; }
  uint8_t GetInputFlags() const noexcept { return inputFlags_; }
  const MString& GetClassName() const noexcept { return className_; }

 private:
  static uint32_t MessageOf(const Event& event);

  std::unique_ptr<Backend> backend_;
  MWindows* owner_ = nullptr;
  std::thread::id guiThread_;  // the thread this system named the GUI thread, given back at its end
  uint8_t inputFlags_ = 0;
  MString className_;
  MLock paintLock_;

  mutable std::mutex mutex_;  // guards the maps below: any thread reads them
  std::map<WindowId, MControlBase*> controls_;
  std::map<const MControlBase*, WindowId> windows_;
  std::map<const MControlBase*, WindowId> timers_;  // the window each timer was set on
  std::set<const MControlBase*> ending_;            // EndModal called, loop not yet ended
};
