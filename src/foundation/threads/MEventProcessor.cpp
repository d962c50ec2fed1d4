#include "foundation/threads/MEventProcessor.h"

#include "foundation/threads/MEvent.h"
#include "foundation/threads/MGuiMailbox.h"
#include "foundation/threads/MLock.h"

MEventProcessor::~MEventProcessor() = default;

void MEventProcessor::Notify() {}

void MEventProcessor::AddPendingEvent(MEventBase* event) {
  MGlobalLockGuard lock;
  pending_.Add(event);
}

void MEventProcessor::RemovePendingEvent(MEventBase* event) noexcept {
  MGlobalLockGuard lock;
  for (int32_t i = pending_.GetCount() - 1; i >= 0; --i)
    if (pending_[i] == event) pending_.RemoveAt(i);
}

int32_t MEventProcessor::GetPendingCount() const {
  MGlobalLockGuard lock;
  return pending_.GetCount();
}

void MEventProcessor::ProcessPendingEvents() {
  // Wherever the GUI thread pumps the global processor, it empties its
  // mailbox too (docs/threads.md).
  if (this == &GetGlobalEventProcessor()) GetGuiMailbox().Drain();
  MSynchronizer& lock = GetGlobalLock();
  for (;;) {
    lock.Lock(MSynchronizer::kWaitForever);
    if (pending_.IsEmpty()) {
      lock.Unlock();
      return;
    }
    // The entry goes before its call is delivered, so a handler that pumps
    // again never delivers it twice. The event takes its record while the
    // lock is still held, so it cannot die in between; it releases the lock
    // before its handlers run.
    MEventBase* event = pending_[0];
    pending_.RemoveAt(0);
    event->DeliverHeld(lock);
  }
}
