#pragma once
// A VST 3 plug-in's view as a Linux host shows it: createView("editor"),
// the platform type asked, a plug frame that gives the host's run loop, the
// size the view asks for (getSize), a host window of that size on the X
// server of DISPLAY, attached with the window's id as "X11EmbedWindowID",
// a run loop over poll that watches the descriptors the view registers and
// runs its timers, the view's resize requests answered by resizing the
// window and calling its onSize, then removed, setFrame(null) and the
// host's release.
//
// Threads: the thread that drives the Vst3Host.

#include "host/Vst3Host.h"
#include "host/XHostWindow.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vellisant::tools {

// The host's run loop. Several views may register with one loop.
class Vst3RunLoop : public Vst3HostObject<vst3::IRunLoop> {
 public:
  vst3::tresult registerEventHandler(vst3::IEventHandler* handler, vst3::FileDescriptor fd) override;
  vst3::tresult unregisterEventHandler(vst3::IEventHandler* handler) override;
  vst3::tresult registerTimer(vst3::ITimerHandler* handler, vst3::TimerInterval milliseconds) override;
  vst3::tresult unregisterTimer(vst3::ITimerHandler* handler) override;

  // Polls the registered descriptors and `extra` (the host's own, whose
  // readiness calls `onExtra`) and runs due timers, for `ms` milliseconds
  // or until `onExtra` answers true.
  void Run(int ms, const std::vector<int>& extra = {}, bool (*onExtra)(void*) = nullptr, void* context = nullptr);

  std::size_t HandlerCount() const noexcept { return handlers_.size(); }
  std::size_t TimerCount() const noexcept { return timers_.size(); }

 private:
  struct Handler {
    vst3::IEventHandler* handler;
    vst3::FileDescriptor fd;
  };
  struct Timer {
    vst3::ITimerHandler* handler;
    std::chrono::milliseconds period;
    std::chrono::steady_clock::time_point due;
  };
  std::vector<Handler> handlers_;
  std::vector<Timer> timers_;
};

class Vst3Editor;

// The host's side of one view: its resize requests, and the run loop.
class Vst3PlugFrame : public Vst3HostObject<vst3::IPlugFrame> {
 public:
  Vst3PlugFrame(Vst3Editor& editor, Vst3RunLoop* loop) noexcept : editor_(editor), loop_(loop) {}
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* newSize) override;

  int resizeRequests = 0;

 private:
  Vst3Editor& editor_;
  Vst3RunLoop* loop_;  // null: a host without one
};

class Vst3Editor {
 public:
  // loop: the host's run loop (null: a host that offers none).
  Vst3Editor(Vst3Host& host, Vst3RunLoop* loop) noexcept : host_(host), loop_(loop), frame_(*this, loop) {}
  ~Vst3Editor();
  Vst3Editor(const Vst3Editor&) = delete;
  Vst3Editor& operator=(const Vst3Editor&) = delete;

  // False, with `error` set, when the controller gives no view, the view
  // refuses X11 windows or gives no size, no window can be made or the
  // view refuses to be attached.
  // The host window's top-left corner goes to (x, y) of the screen.
  bool Open(std::string& error, std::int32_t x = 0, std::int32_t y = 0);
  // The host's loop for `ms` milliseconds, or until the window is asked to
  // close.
  void Pump(int ms);
  // removed, setFrame(null) and the host's release of the view.
  void Close();
  bool IsOpen() const noexcept { return view_ != nullptr; }

  std::int32_t ReportedWidth() const noexcept { return width_; }
  std::int32_t ReportedHeight() const noexcept { return height_; }
  // What the host's release of the view answered (0: the view is gone).
  vst3::uint32 LastReleaseCount() const noexcept { return lastRelease_; }
  XHostWindow* Window() const noexcept { return window_.get(); }
  vst3::IPlugView* View() const noexcept { return view_; }
  Vst3PlugFrame& Frame() noexcept { return frame_; }

 private:
  friend class Vst3PlugFrame;

  Vst3Host& host_;
  Vst3RunLoop* loop_;
  Vst3PlugFrame frame_;
  vst3::IPlugView* view_ = nullptr;
  std::unique_ptr<XHostWindow> window_;
  bool attached_ = false;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  vst3::uint32 lastRelease_ = 0;
};

}  // namespace vellisant::tools
