/*
 * Keeps one process-wide factory pointer, whose release store pairs with the acquire load, so a
 * creating thread sees what the installer wrote before.
 */
#include "host/MHostPluginCreation.h"

#include <atomic>

namespace {

std::atomic<MPluginObjectFactory> gFactory{nullptr};

}  // namespace

void SetPluginObjectFactory(MPluginObjectFactory factory) noexcept {
  gFactory.store(factory, std::memory_order_release);
}

MAudioPlugin* CreatePluginObject() {
  const MPluginObjectFactory factory = gFactory.load(std::memory_order_acquire);
  return factory != nullptr ? factory() : nullptr;
}
