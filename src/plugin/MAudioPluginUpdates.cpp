// MAudioPlugin: editor update requests and the automation update thread.
//
// Any thread records that a block changed (NeedUpdateEditor); the update
// thread looks every 100 ms and, when something is pending and a window
// system exists, posts one event; its handler on the GUI thread takes the
// whole set and lets each block refresh its controls. Many changes of one
// block within a period cost one refresh.

#include "foundation/MException.h"
#include "foundation/threads/MGuiWakeup.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MLockOrder.h"

#include <algorithm>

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
  // Swapping keeps the lock short and gives the list its room back without
  // allocating, so requests from the audio thread never allocate.
  std::vector<AutomationAdapter*> taken;
  {
    MOrderedLockGuard lock(plugin->updateLock_, MLockLevel::Update);
    taken.swap(plugin->pendingUpdates_);
    plugin->pendingUpdates_.swap(plugin->deliveredUpdates_);
    plugin->pendingCount_.store(0, std::memory_order_release);
  }
  for (AutomationAdapter* block : taken) block->NotifyValueChanged();
  taken.clear();
  MOrderedLockGuard lock(plugin->updateLock_, MLockLevel::Update);
  if (plugin->deliveredUpdates_.capacity() < taken.capacity()) plugin->deliveredUpdates_.swap(taken);
}

void MAudioPlugin::NeedUpdateEditor(AutomationAdapter* block) {
  CallGuarded("MAudioPlugin::NeedUpdateEditor", [&] {
    if (block == nullptr) return;
    MOrderedLockGuard lock(updateLock_, MLockLevel::Update);
    if (std::find(pendingUpdates_.begin(), pendingUpdates_.end(), block) != pendingUpdates_.end()) return;
    pendingUpdates_.push_back(block);
    pendingCount_.store(int32_t(pendingUpdates_.size()), std::memory_order_release);
  });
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
    pendingUpdates_.clear();
    pendingCount_.store(0, std::memory_order_release);
  });
}

void MAudioPlugin::ReservePendingUpdates() {
  CallGuarded("MAudioPlugin::ReservePendingUpdates", [&] {
    const size_t blocks = size_t(automationAdapters_.GetCount());
    MOrderedLockGuard lock(updateLock_, MLockLevel::Update);
    pendingUpdates_.reserve(blocks);
    deliveredUpdates_.reserve(blocks);
  });
}
