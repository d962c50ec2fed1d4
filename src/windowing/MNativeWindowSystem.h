#pragma once
// The window system over a window backend: the X11 one in use, the
// off-screen one in tests. This part holds the context's registration, the
// monitors, the loops, the force-execute message, the pointer, cursors,
// modifier state and timers; the windows themselves and the window
// procedure come with CreateWindow and the message dispatch.
//
// Threads: see MWindowSystem. Only the GUI thread talks to the desktop;
// other threads post to it through the backend.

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

  int GetConnectionDescriptor() const override;
  int GetWakeDescriptor() const override;
  int64_t GetNextTimerDeadline() const override;
  uint64_t GetTimeMs() const override;

  // The window procedure's share of one message: the force-execute
  // message delivers queued events unless a counted operation runs, a timer
  // reaches its control's OnTimer. Exceptions end here (an MException is
  // dropped, any other reported).
  virtual void DispatchMessage(const Event& event);

  // Windows of the backend and their root controls. CreateWindow binds the
  // window it makes; a control is bound to one window at a time.
  void BindWindow(MControlBase& control, WindowId window);
  void UnbindWindow(WindowId window);
  // 0 without a window.
  WindowId GetWindowId(const MControlBase* control) const;
  MControlBase* GetControl(WindowId window) const;

  Backend& GetBackend() noexcept { return *backend_; }
  MWindows* GetOwner() const noexcept { return owner_; }
  bool IsGuiThread() const noexcept { return std::this_thread::get_id() == guiThread_; }
  uint8_t GetInputFlags() const noexcept { return inputFlags_; }
  const MString& GetClassName() const noexcept { return className_; }

 private:
  static uint32_t MessageOf(const Event& event);

  std::unique_ptr<Backend> backend_;
  MWindows* owner_ = nullptr;
  std::thread::id guiThread_;
  uint8_t inputFlags_ = 0;
  MString className_;
  MLock paintLock_;

  mutable std::mutex mutex_;  // guards the maps below: any thread reads them
  std::map<WindowId, MControlBase*> controls_;
  std::map<const MControlBase*, WindowId> windows_;
  std::map<const MControlBase*, WindowId> timers_;  // the window each timer was set on
  std::set<const MControlBase*> ending_;            // EndModal called, loop not yet ended
};
