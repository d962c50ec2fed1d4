// MAudioPlugin: editor update requests and the automation update thread.
//
// Any thread records that a block changed (NeedUpdateEditor), without a
// lock or an allocation; the update thread looks every 100 ms and, when
// something is pending and a window system exists, posts one event; its
// handler on the GUI thread lets each pending block refresh its controls, in
// the order they asked. Many changes of one block within a period cost one
// refresh.

#include "foundation/MException.h"
#include "foundation/threads/MGuiWakeup.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MLockOrder.h"

MAudioPlugin::AutomationUpdateRequestThread::AutomationUpdateRequestThread() {
  updateEvent.AddHandler(this, &AutomationUpdateRequestThread::OnUpdateRequested);
}

MAudioPlugin::AutomationUpdateRequestThread::~AutomationUpdateRequestThread() {
  RequestStop();
  WaitForEnd(MSynchronizer::kWaitForever);
}

// update thread
int32_t MAudioPlugin::AutomationUpdateRequestThread::Thread() {
  while (!IsStopRequested()) {
    MAudioPlugin* plugin = owner;
    // Without a window system nothing is posted: requests wait in the list,
    // and the deferred work runs here instead of on a GUI thread.
    if (plugin != nullptr) {
      MGuiWakeup* wakeup = GetGuiWakeup();
      if (wakeup == nullptr) {
        if (plugin->IsDeferredWorkEnabled())
          CallGuarded("MAudioPlugin::ServiceDeferredWork", [&] { plugin->ServiceDeferredWork(); });
      } else if (plugin->GetPendingUpdateCount() > 0) {
        updateEvent.Post(MOnNotifyParams{});
        wakeup->RequestEventPump();
      }
    }
    WaitForWake(kUpdatePeriodMs);
  }
  return 0;
}

// GUI thread
void MAudioPlugin::AutomationUpdateRequestThread::OnUpdateRequested(MOnNotifyParams&) {
  MAudioPlugin* plugin = owner;
  if (plugin == nullptr) return;
  // One block at a time and the lock let go before each refresh: a refresh
  // may ask for updates again or rebuild the blocks. What is asked for
  // during the delivery waits for the next one.
  for (int32_t left = plugin->pendingCount_.load(std::memory_order_acquire); left > 0; --left) {
    AutomationAdapter* block = nullptr;
    {
      MOrderedLockGuard lock(plugin->updateLock_, MLockLevel::Update);
      block = plugin->TakePendingUpdate();
    }
    if (block == nullptr) break;
    block->NotifyValueChanged();
  }
}

MAudioPlugin::AutomationAdapter* MAudioPlugin::TakePendingUpdate() {
  MEventRing<AutomationAdapter*>& ring = *updateRing_.load(std::memory_order_acquire);
  AutomationAdapter* block = nullptr;
  while (ring.PopAll(&block, 1) == 1) {
    // A block the overflow search delivered already is queued still.
    if (block->editorUpdatePending_.exchange(false, std::memory_order_acq_rel)) {
      pendingCount_.fetch_sub(1, std::memory_order_acq_rel);
      return block;
    }
  }
  // Cleared before the search: an overflow during it is not lost.
  if (!updateOverflow_.exchange(false, std::memory_order_acq_rel)) return nullptr;
  for (AutomationAdapter* candidate : automationAdapters_) {
    if (candidate->editorUpdatePending_.exchange(false, std::memory_order_acq_rel)) {
      pendingCount_.fetch_sub(1, std::memory_order_acq_rel);
      updateOverflow_.store(true, std::memory_order_release);  // more may wait
      return candidate;
    }
  }
  return nullptr;
}

// Any thread, the audio thread among them: neither locks nor allocates.
void MAudioPlugin::NeedUpdateEditor(AutomationAdapter* block) {
  if (block == nullptr) return;
  if (block->editorUpdatePending_.exchange(true, std::memory_order_acq_rel)) return;
  pendingCount_.fetch_add(1, std::memory_order_acq_rel);
  // Full only when more blocks ask than were registered: the flag stays and
  // the delivery looks for it.
  if (!updateRing_.load(std::memory_order_acquire)->Push(block)) updateOverflow_.store(true, std::memory_order_release);
}

void MAudioPlugin::StopUpdateThread() {
  updateThread_.RequestStop();
  updateThread_.WaitForEnd(MSynchronizer::kWaitForever);
}

void MAudioPlugin::StartUpdateThread() {
  if (updateThread_.HasSystemThread()) return;
  updateThread_.owner = this;
  updateThread_.SetPriority(MThread::Priority::Lowest);
  updateThread_.Start();
}

void MAudioPlugin::DropPendingUpdates() {
  CallGuarded("MAudioPlugin::DropPendingUpdates", [&] {
    updateThread_.updateEvent.CancelPending();
    MOrderedLockGuard lock(updateLock_, MLockLevel::Update);
    updateOverflow_.store(true, std::memory_order_release);  // clears every flag, also of blocks the ring missed
    while (TakePendingUpdate() != nullptr) {
    }
  });
}

void MAudioPlugin::ReservePendingUpdates() {
  CallGuarded("MAudioPlugin::ReservePendingUpdates", [&] {
    const uint32_t blocks = uint32_t(automationAdapters_.GetCount());
    MOrderedLockGuard lock(updateLock_, MLockLevel::Update);
    MEventRing<AutomationAdapter*>* old = updateRing_.load(std::memory_order_acquire);
    if (blocks <= old->GetCapacity()) return;
    updateRings_.push_back(std::make_unique<MEventRing<AutomationAdapter*>>(blocks));
    MEventRing<AutomationAdapter*>* ring = updateRings_.back().get();
    AutomationAdapter* block = nullptr;
    while (old->PopAll(&block, 1) == 1) ring->Push(block);
    updateRing_.store(ring, std::memory_order_release);
    updateOverflow_.store(true, std::memory_order_release);
  });
}
