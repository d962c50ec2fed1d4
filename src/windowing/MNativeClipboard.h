#pragma once
// The desktop clipboard as the framework's clipboard provider, over the
// window system's backend. The GUI context installs it while it lives.
// GUI thread.

#include "streams/xml/MClipboard.h"

namespace vellisant::platform {
class window_backend;
}

class MNativeClipboard final : public MClipboard::Provider {
 public:
  explicit MNativeClipboard(vellisant::platform::window_backend& backend) noexcept : backend_(backend) {}

  uint32_t RegisterFormat(const MString& name) override;
  // Throws "Error accessing clipboard. " and the reason when the desktop
  // refuses the data.
  void SetData(uint32_t format, const uint8_t* data, int32_t size) override;
  // Throws "No data present in clipboard. " or "Error accessing clipboard. "
  // and the reason.
  std::vector<uint8_t> GetData(uint32_t format) override;

 private:
  vellisant::platform::window_backend& backend_;
};
