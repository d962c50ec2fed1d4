#pragma once
// What a client of its own watching the root window of DISPLAY sees: the
// windows made on it and those put into it or taken out of it, which a
// window manager takes for top-level windows. Xlib comes after the test
// framework, whose names its macros (None, Bool) would break.

#include "display/window/XvfbTest.h"

#include <X11/Xlib.h>
#include <set>

namespace vellisant::platform {

class XRootWatch {
 public:
  XRootWatch() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
  }
  ~XRootWatch() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  XRootWatch(const XRootWatch&) = delete;
  XRootWatch& operator=(const XRootWatch&) = delete;

  bool Watching() const noexcept { return display_ != nullptr; }
  // Takes in what the server reported so far.
  void Collect() {
    XSync(display_, False);
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == CreateNotify) created_.insert(event.xcreatewindow.window);
      if (event.type == ReparentNotify) moved_.insert(event.xreparent.window);
    }
  }
  bool Created(unsigned long window) const { return created_.count(window) != 0; }
  // Put into the root or taken out of it.
  bool Moved(unsigned long window) const { return moved_.count(window) != 0; }

 private:
  Display* display_;
  std::set<unsigned long> created_, moved_;
};

}  // namespace vellisant::platform
