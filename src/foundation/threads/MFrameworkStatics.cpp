#include "foundation/threads/MFrameworkStatics.h"

#include "foundation/MException.h"
#include "foundation/threads/MControlInvalidator.h"
#include "foundation/threads/MEventProcessor.h"
#include "foundation/threads/MGuiWakeup.h"
#include "foundation/threads/MLock.h"

#include <atomic>

// One file holds these statics so that their order of construction, and
// the reverse order of destruction, is the order written here.
namespace {

constinit MLock gModulatorsLock;
constinit MLock gMultiParametersLock;

constinit MLock gDefaultGlobalLock;
constinit std::atomic<MSynchronizer*> gGlobalLock{&gDefaultGlobalLock};

constinit MEventProcessor gEventProcessor;

constinit std::atomic<MGuiWakeup*> gGuiWakeup{nullptr};

// The window system stops the thread long before unload; one still running
// here is a fault of its owner. It is reported, then stopped and collected
// (never terminated).
class UnloadCheckedInvalidatorThread : public MControlInvalidatorThread {
 public:
  ~UnloadCheckedInvalidatorThread() override {
    if (HasSystemThread()) ReportSystemException(MString("MControlInvalidatorThread still running at unload"));
  }
};
UnloadCheckedInvalidatorThread gInvalidatorThread;

}  // namespace

MLock& GetModulatorsGlobalLock() noexcept { return gModulatorsLock; }
MLock& GetMultiParametersGlobalLock() noexcept { return gMultiParametersLock; }

MSynchronizer& GetGlobalLock() noexcept { return *gGlobalLock.load(std::memory_order_acquire); }

void SetGlobalLock(MSynchronizer* lock) noexcept {
  gGlobalLock.store(lock != nullptr ? lock : &gDefaultGlobalLock, std::memory_order_release);
}

MEventProcessor& GetGlobalEventProcessor() noexcept { return gEventProcessor; }

MGuiWakeup* GetGuiWakeup() noexcept { return gGuiWakeup.load(std::memory_order_acquire); }
void SetGuiWakeup(MGuiWakeup* wakeup) noexcept { gGuiWakeup.store(wakeup, std::memory_order_release); }

MControlInvalidatorThread& GetControlInvalidatorThread() noexcept { return gInvalidatorThread; }
