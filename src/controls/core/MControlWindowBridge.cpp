#include "controls/core/MControlWindowBridge.h"

#include "foundation/MString.h"
#include "graphics/base/MControlBase.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"

namespace control_window {
namespace {

MNativeWindowSystem* Native() noexcept { return dynamic_cast<MNativeWindowSystem*>(GetWindowSystem()); }

}  // namespace

MWindowSystem* GetWindowSystem() noexcept {
  MWindows* context = MWindows::GetInstance();
  return context ? context->GetWindowSystem() : nullptr;
}

void SetWindowTitle(MControlBase& window) {
  if (MWindowSystem* system = GetWindowSystem()) system->SetWindowTitle(window);
}

// The control has its new size already (possibly the collapsed one): only
// the system window follows, which the window-size slot would not leave
// alone.
void SetWindowSize(MControlBase& window, MVector2DT<int32_t> size) {
  if (MNativeWindowSystem* system = Native()) system->ResizeSystemWindow(window, size);
}

bool IsWindowVisible(MControlBase& window) {
  MWindowSystem* system = GetWindowSystem();
  return system != nullptr && system->IsWindowVisible(window);
}

void DestroyWindow(MControlBase& window) {
  if (MWindowSystem* system = GetWindowSystem()) system->DestroyWindow(window);
}

}  // namespace control_window
