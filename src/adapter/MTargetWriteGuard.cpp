/*
 * Takes the processing lock and then the shape lock, all or nothing, and gives them back in
 * reverse order.
 */
#include "adapter/MTargetWriteGuard.h"

#include "adapter/MModulationTargetOwner.h"
#include "foundation/MException.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MLockOrder.h"

MTargetWriteGuard::MTargetWriteGuard(MModulationTargetOwner* owner, bool tryOnly) {
  if (owner == nullptr) return;
  MSynchronizer* wanted[2] = {&owner->GetTargetPlugin().processingLock, &owner->GetSettingsLock()};
  const MLockLevel levels[2] = {MLockLevel::Processing, MLockLevel::Shape};
  for (int32_t i = 0; i < 2; ++i) {
    MLockOrder::NoteAcquire(wanted[i], levels[i], !tryOnly);
    const int32_t result = wanted[i]->Lock(tryOnly ? MSynchronizer::kNoWait : MSynchronizer::kWaitForever);
    if (result != 0) {
      // The refused lock is not in locks_ yet, so its note is undone here; ReleaseAll then frees
      // an earlier one. Both must precede the throw, since a constructor that throws gets no
      // destructor call.
      MLockOrder::NoteRelease(wanted[i]);
      ReleaseAll();
      held_ = false;
      if (!tryOnly) throw MException("Could not acquire mutex.");
      return;
    }
    locks_[count_++] = wanted[i];
  }
}

MTargetWriteGuard::~MTargetWriteGuard() { ReleaseAll(); }

void MTargetWriteGuard::ReleaseAll() noexcept {
  while (count_ > 0) {
    MSynchronizer* lock = locks_[--count_];
    lock->Unlock();
    MLockOrder::NoteRelease(lock);
  }
}
