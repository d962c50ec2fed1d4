/*
 * Keeps a count per host interface and one total across them, and deletes the module when a Lower
 * finds the total at zero. Raise and Lower take the lock themselves, so a caller already holding
 * it relies on its re-entrance.
 */
#include "host/MHostInstanceCount.h"

#include "streams/module/MModuleInstance.h"

namespace {

// Ready before any initialiser runs.
constinit MLock gInstanceLock;
// The instances of every count together, under gInstanceLock.
constinit int32_t gAllInstances = 0;

}  // namespace

MLock& GetInstanceLock() noexcept { return gInstanceLock; }

void MHostInstanceCount::Raise() noexcept {
  gInstanceLock.Lock(MSynchronizer::kWaitForever);
  count_.fetch_add(1, std::memory_order_acq_rel);
  ++gAllInstances;
  gInstanceLock.Unlock();
}

void MHostInstanceCount::Lower() noexcept {
  gInstanceLock.Lock(MSynchronizer::kWaitForever);
  const int32_t before = count_.fetch_sub(1, std::memory_order_acq_rel);
  // `before` is the value prior to the subtraction: 1 leaves 0, while 0 would leave -1, so the
  // count is put back to 0 and the total stays as it is.
  if (before <= 1) count_.store(0, std::memory_order_release);
  if (before >= 1 && gAllInstances > 0) --gAllInstances;
  if (gAllInstances == 0) DeleteModuleInstance();
  gInstanceLock.Unlock();
}
