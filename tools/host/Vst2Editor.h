#pragma once
// A VST 2.4 plug-in's editor as a Linux host shows it: the size the editor
// asks for (effEditGetRect), a host window of that size on the X server of
// DISPLAY, effEditOpen with the window's id, effEditIdle every few
// milliseconds while the host's loop runs, the plug-in's size requests
// answered by resizing the window, and effEditClose.
//
// Threads: the thread that drives the Vst2Host.

#include "host/Vst2Host.h"
#include "host/XHostWindow.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vellisant::tools {

class Vst2Editor {
 public:
  static constexpr int kIdlePeriodMs = 10;

  explicit Vst2Editor(Vst2Host& host) noexcept : host_(host) {}
  ~Vst2Editor();
  Vst2Editor(const Vst2Editor&) = delete;
  Vst2Editor& operator=(const Vst2Editor&) = delete;

  // False, with `error` set, when the effect gives no rectangle, no window
  // can be made or the effect refuses to open its editor.
  // The host window's top-left corner goes to (x, y) of the screen.
  // sizeAfterOpen: as hosts that open the editor in a small window first
  // and then ask its size and fit their window to it.
  bool Open(std::string& error, std::int32_t x = 0, std::int32_t y = 0, bool sizeAfterOpen = false);
  // The host's loop for `ms` milliseconds, or until the window is asked to
  // close.
  void Pump(int ms);
  // effEditClose; the window goes. Nothing while not open.
  void Close();
  bool IsOpen() const noexcept { return window_ != nullptr; }

  // What effEditGetRect gave.
  std::int32_t ReportedWidth() const noexcept { return width_; }
  std::int32_t ReportedHeight() const noexcept { return height_; }
  // The plug-in's audioMasterSizeWindow requests so far.
  int SizeRequests() const noexcept { return sizeRequests_; }
  XHostWindow* Window() const noexcept { return window_.get(); }

 private:
  Vst2Host& host_;
  std::unique_ptr<XHostWindow> window_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  int sizeRequests_ = 0;
};

}  // namespace vellisant::tools
