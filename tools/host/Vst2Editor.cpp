/*
 * Runs a plug-in's editor inside an X window. Open makes the window and passes its id to the
 * effect, Pump alternates idle calls with X events, and Close undoes both. While open, the host's
 * sizeWindow callback points at this object.
 */
#include "host/Vst2Editor.h"

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <stdexcept>

namespace vellisant::tools {

namespace vst2abi = platform::vst2;

Vst2Editor::~Vst2Editor() { Close(); }

bool Vst2Editor::Open(std::string& error, std::int32_t x, std::int32_t y, bool sizeAfterOpen) {
  Close();
  const auto askSize = [&] {
    vst2abi::ERect* rect = nullptr;
    if (host_.Dispatch(vst2abi::effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr) {
      error = "the plug-in gives no editor rectangle";
      return false;
    }
    width_ = rect->right - rect->left;
    height_ = rect->bottom - rect->top;
    return true;
  };
  if (!sizeAfterOpen && !askSize()) return false;
  try {
    window_ = sizeAfterOpen ? std::make_unique<XHostWindow>(100, 100, "vellisant-host", x, y)
                            : std::make_unique<XHostWindow>(width_, height_, "vellisant-host", x, y);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  // Set before effEditOpen, so a size request made during opening is answered too. It uses
  // window_, so it must be cleared before the window goes.
  host_.sizeWindow = [this](std::int32_t width, std::int32_t height) {
    ++sizeRequests_;
    window_->Resize(width, height);
    return true;
  };
  const auto fail = [&](const char* why) {
    error = why;
    host_.sizeWindow = nullptr;
    window_.reset();
    return false;
  };
  if (host_.Dispatch(vst2abi::effEditOpen, 0, 0, reinterpret_cast<void*>(window_->Id())) == 0)
    return fail("the plug-in does not open its editor");
  if (sizeAfterOpen) {
    if (!askSize()) {
      // The editor is already open at this point, so it is closed before fail destroys its window.
      host_.Dispatch(vst2abi::effEditClose);
      return fail("the plug-in gives no editor rectangle");
    }
    window_->Resize(width_, height_);
  }
  return true;
}

// Idles at least once, even for 0 ms. The wait ends early on X traffic: with 25 ms left it lasts
// at most 10, with 4 left at most 4.
void Vst2Editor::Pump(int ms) {
  if (window_ == nullptr) return;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    host_.Dispatch(vst2abi::effEditIdle);
    window_->ProcessEvents();
    if (window_->CloseRequested()) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p = {window_->Descriptor(), POLLIN, 0};
    ::poll(&p, 1, int(std::min<long long>(left.count(), kIdlePeriodMs)));
  }
}

void Vst2Editor::Close() {
  if (window_ == nullptr) return;
  host_.Dispatch(vst2abi::effEditClose);
  host_.sizeWindow = nullptr;
  window_.reset();
}

}  // namespace vellisant::tools
