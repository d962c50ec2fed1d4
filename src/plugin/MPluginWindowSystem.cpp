/*
 * Shares one unowned service pointer between threads through an atomic, null until set.
 */
#include "plugin/MPluginWindowSystem.h"

#include <atomic>

namespace {

std::atomic<MPluginWindowSystem*> gWindowSystem{nullptr};

}  // namespace

MPluginWindowSystem* GetPluginWindowSystem() noexcept { return gWindowSystem.load(std::memory_order_acquire); }
void SetPluginWindowSystem(MPluginWindowSystem* services) noexcept {
  gWindowSystem.store(services, std::memory_order_release);
}

uint8_t GetPluginMouseKeyFlags() {
  // Read once, so the null test and the call use the same pointer.
  MPluginWindowSystem* windows = GetPluginWindowSystem();
  return windows != nullptr ? windows->GetMouseKeyFlags() : uint8_t(0);
}
