#include "controls/core/MControlWindowBridge.h"

#include "foundation/MString.h"
#include "graphics/base/MControlBase.h"
#include "platform/window/window_backend.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"

#include <string>

namespace control_window {
namespace {

MNativeWindowSystem* Native() noexcept { return dynamic_cast<MNativeWindowSystem*>(GetWindowSystem()); }

std::string ToUtf8(const MString& text) {
  std::string out;
  const int32_t n = text.GetLength();
  for (int32_t i = 0; i < n; ++i) {
    uint32_t c = text.GetChar(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
      const uint32_t low = text.GetChar(i + 1);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

MWindowSystem* GetWindowSystem() noexcept {
  MWindows* context = MWindows::GetInstance();
  return context ? context->GetWindowSystem() : nullptr;
}

void SetWindowTitle(MControlBase& window) {
  MNativeWindowSystem* system = Native();
  if (!system) return;
  if (const auto id = system->GetWindowId(&window)) system->GetBackend().set_title(id, ToUtf8(window.caption));
}

void SetWindowSize(MControlBase& window, MVector2DT<int32_t> size) {
  MNativeWindowSystem* system = Native();
  if (!system) return;
  const auto id = system->GetWindowId(&window);
  if (!id) return;
  vellisant::platform::window_box box = system->GetBackend().get_rect(id);
  box.right = box.left + size.x;
  box.bottom = box.top + size.y;
  system->GetBackend().set_rect(id, box);
}

bool IsWindowVisible(MControlBase& window) {
  MNativeWindowSystem* system = Native();
  if (!system) return false;
  const auto id = system->GetWindowId(&window);
  return id != 0 && system->GetBackend().is_visible(id);
}

void DestroyWindow(MControlBase& window) {
  MNativeWindowSystem* system = Native();
  if (!system) return;
  const auto id = system->GetWindowId(&window);
  if (!id) return;
  system->UnbindWindow(id);
  system->GetBackend().destroy_window(id);
}

}  // namespace control_window
