/*
 * Shows a plug-in's view in an X window and serves its descriptors and timers on the calling
 * thread. Vst3Editor::Open creates the view, hands it the frame, makes a window of the view's size
 * and attaches the view; Pump then runs the loop, and Close takes it all down. Through the frame
 * the view reaches the run loop, where it can register handlers, and asks for new sizes.
 */
#include "host/Vst3Editor.h"

#include <algorithm>
#include <poll.h>
#include <stdexcept>

namespace vellisant::tools {

// --- the run loop -------------------------------------------------------------

vst3::tresult Vst3RunLoop::registerEventHandler(vst3::IEventHandler* handler, vst3::FileDescriptor fd) {
  if (handler == nullptr || fd < 0) return vst3::kInvalidArgument;
  handlers_.push_back({handler, fd});
  return vst3::kResultOk;
}

// Drops every descriptor registered for this handler, not just one.
vst3::tresult Vst3RunLoop::unregisterEventHandler(vst3::IEventHandler* handler) {
  const auto end =
      std::remove_if(handlers_.begin(), handlers_.end(), [&](const Handler& h) { return h.handler == handler; });
  if (end == handlers_.end()) return vst3::kResultFalse;
  handlers_.erase(end, handlers_.end());
  return vst3::kResultOk;
}

vst3::tresult Vst3RunLoop::registerTimer(vst3::ITimerHandler* handler, vst3::TimerInterval milliseconds) {
  // A period of 0 would be due at all times and keep Run spinning.
  if (handler == nullptr || milliseconds == 0) return vst3::kInvalidArgument;
  const std::chrono::milliseconds period(milliseconds);
  timers_.push_back({handler, period, std::chrono::steady_clock::now() + period});
  return vst3::kResultOk;
}

vst3::tresult Vst3RunLoop::unregisterTimer(vst3::ITimerHandler* handler) {
  const auto end = std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.handler == handler; });
  if (end == timers_.end()) return vst3::kResultFalse;
  timers_.erase(end, timers_.end());
  return vst3::kResultOk;
}

// Each round sleeps until the nearest timer or the end, then serves descriptors, then timers. With
// ms at 0 or below nothing is polled.
void Vst3RunLoop::Run(int ms, const std::vector<int>& extra, bool (*onExtra)(void*), void* context) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto now = Clock::now();
    if (now >= end) break;
    auto wake = end;
    for (const Timer& t : timers_) wake = std::min(wake, t.due);
    std::vector<pollfd> fds;
    // Handlers come first and in list order, so index i means the same entry in fds and in the
    // copy below; the extra descriptors follow.
    for (const Handler& h : handlers_) fds.push_back({h.fd, POLLIN, 0});
    for (int fd : extra) fds.push_back({fd, POLLIN, 0});
    // An overdue timer makes this negative, which poll would take as no time limit, hence the
    // floor of 0.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
    ::poll(fds.data(), fds.size(), int(std::max<long long>(0, wait)));
    // A handler may unregister itself or others while it runs: the lists
    // are looked at anew for every call.
    const std::vector<Handler> handlers = handlers_;
    for (std::size_t i = 0; i < handlers.size(); ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const bool still = std::any_of(handlers_.begin(), handlers_.end(), [&](const Handler& h) {
        return h.handler == handlers[i].handler && h.fd == handlers[i].fd;
      });
      if (still) handlers[i].handler->onFDIsSet(handlers[i].fd);
    }
    bool done = false;
    // Every ready extra descriptor is served before leaving, but due timers then wait for the next
    // Run.
    for (std::size_t i = handlers.size(); i < fds.size(); ++i)
      if ((fds[i].revents & POLLIN) != 0 && onExtra != nullptr && onExtra(context)) done = true;
    if (done) break;
    const auto after = Clock::now();
    const std::vector<Timer> timers = timers_;
    for (const Timer& t : timers) {
      if (t.due > after) continue;
      auto found =
          std::find_if(timers_.begin(), timers_.end(), [&](const Timer& each) { return each.handler == t.handler; });
      if (found == timers_.end()) continue;
      // Counted from now, so missed periods are not made up: a 20 ms timer served 70 ms late fires
      // once and is next due in 20 ms. Set before the call, since onTimer may change timers_ and
      // leave found dangling.
      found->due = after + found->period;
      t.handler->onTimer();
    }
  }
}

// --- the plug frame -------------------------------------------------------------

vst3::tresult Vst3PlugFrame::queryInterface(const vst3::TUID iid, void** obj) {
  // The loop is a separate object, so the reference handed out is added to it and not to the
  // frame.
  if (obj != nullptr && loop_ != nullptr && vst3::SameID(iid, vst3::IRunLoop::iid)) {
    *obj = static_cast<vst3::IRunLoop*>(loop_);
    loop_->addRef();
    return vst3::kResultOk;
  }
  return Vst3HostObject<vst3::IPlugFrame>::queryInterface(iid, obj);
}

vst3::tresult Vst3PlugFrame::resizeView(vst3::IPlugView* view, vst3::ViewRect* newSize) {
  ++resizeRequests;
  if (view == nullptr || newSize == nullptr || view != editor_.view_) return vst3::kInvalidArgument;
  // The view may ask before Open has made the window; it then gets onSize alone.
  if (editor_.window_ != nullptr)
    editor_.window_->Resize(newSize->right - newSize->left, newSize->bottom - newSize->top);
  // As hosts do: the view hears of the size its window took.
  view->onSize(newSize);
  return vst3::kResultOk;
}

// --- the editor -------------------------------------------------------------------

Vst3Editor::~Vst3Editor() { Close(); }

bool Vst3Editor::Open(std::string& error, std::int32_t x, std::int32_t y) {
  Close();
  vst3::IEditController* controller = host_.Controller();
  if (controller == nullptr) {
    error = "the plug-in has no controller";
    return false;
  }
  view_ = controller->createView("editor");
  if (view_ == nullptr) {
    error = "the controller gives no view";
    return false;
  }
  // For failures once view_ exists: Close releases the view, and skips removed() as attached_ is
  // still false.
  auto fail = [&](const std::string& why) {
    error = why;
    Close();
    return false;
  };
  if (view_->isPlatformTypeSupported(vst3::kPlatformTypeX11EmbedWindowID) != vst3::kResultOk)
    return fail("the view does not take X11 windows");
  // Set before attached, so the view can ask the frame for the run loop while it attaches.
  view_->setFrame(&frame_);
  vst3::ViewRect rect{};
  if (view_->getSize(&rect) != vst3::kResultOk) return fail("the view gives no size");
  width_ = rect.right - rect.left;
  height_ = rect.bottom - rect.top;
  try {
    window_ = std::make_unique<XHostWindow>(width_, height_, "vellisant-host", x, y);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  // The window id itself travels in the pointer argument, not the address of one.
  if (view_->attached(reinterpret_cast<void*>(window_->Id()), vst3::kPlatformTypeX11EmbedWindowID) != vst3::kResultOk)
    return fail("the view refuses the host window");
  attached_ = true;
  return true;
}

void Vst3Editor::Pump(int ms) {
  if (window_ == nullptr) return;
  auto own = [](void* context) {
    auto* window = static_cast<XHostWindow*>(context);
    window->ProcessEvents();
    return window->CloseRequested();
  };
  if (loop_ != nullptr) {
    loop_->Run(ms, {window_->Descriptor()}, own, window_.get());
  } else {
    Vst3RunLoop idle;
    idle.Run(ms, {window_->Descriptor()}, own, window_.get());
  }
}

// The view leaves the window before the window is destroyed, and loses the frame before its
// release, since a view that others still hold would outlive this call. A second call finds view_
// null and does nothing.
void Vst3Editor::Close() {
  if (view_ == nullptr) return;
  if (attached_) view_->removed();
  attached_ = false;
  view_->setFrame(nullptr);
  lastRelease_ = view_->release();
  view_ = nullptr;
  window_.reset();
}

}  // namespace vellisant::tools
