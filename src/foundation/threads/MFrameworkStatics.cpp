#include "foundation/threads/MFrameworkStatics.h"

#include "foundation/threads/MLock.h"

#include <atomic>

// One file holds these statics so that their order of construction, and
// the reverse order of destruction, is the order written here.
namespace {

constinit MLock gModulatorsLock;
constinit MLock gMultiParametersLock;

constinit MLock gDefaultGlobalLock;
constinit std::atomic<MSynchronizer*> gGlobalLock{&gDefaultGlobalLock};

}  // namespace

MLock& GetModulatorsGlobalLock() noexcept { return gModulatorsLock; }
MLock& GetMultiParametersGlobalLock() noexcept { return gMultiParametersLock; }

MSynchronizer& GetGlobalLock() noexcept { return *gGlobalLock.load(std::memory_order_acquire); }

void SetGlobalLock(MSynchronizer* lock) noexcept {
  gGlobalLock.store(lock != nullptr ? lock : &gDefaultGlobalLock, std::memory_order_release);
}
