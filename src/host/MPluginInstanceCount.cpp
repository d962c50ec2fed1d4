/*
 * Counts plug-in instances under one lock and deletes the module instance when the last is
 * lowered.
 */
#include "host/MPluginInstanceCount.h"

#include "streams/module/MModuleInstance.h"

namespace {

// Ready before any initialiser runs.
constinit MLock gInstanceLock;
constinit MPluginInstanceCount gVST2Instances;

}  // namespace

MLock& GetInstanceLock() noexcept { return gInstanceLock; }

MPluginInstanceCount& GetVST2InstanceCount() noexcept { return gVST2Instances; }

void MPluginInstanceCount::Raise() noexcept {
  gInstanceLock.Lock(MSynchronizer::kWaitForever);
  count_.fetch_add(1, std::memory_order_acq_rel);
  gInstanceLock.Unlock();
}

void MPluginInstanceCount::Lower() noexcept {
  gInstanceLock.Lock(MSynchronizer::kWaitForever);
  // fetch_sub returns the count before subtracting, so 1 means none remain; the lock stays held
  // through the deletion, making a concurrent Raise wait.
  if (count_.fetch_sub(1, std::memory_order_acq_rel) <= 1) {
    count_.store(0, std::memory_order_release);
    DeleteModuleInstance();
  }
  gInstanceLock.Unlock();
}
