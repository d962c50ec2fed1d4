/*
 * Keeps the target's side of the links between events and their targets. Events report connections
 * and removals here, and a dying target asks each listed event to drop its handlers. The global
 * lock guards the list throughout.
 */
#include "foundation/threads/MEvent.h"

namespace {

int32_t IndexOf(const MList<MEventBase*>& list, const MEventBase* event) noexcept {
  for (int32_t i = 0; i < list.GetCount(); ++i)
    if (list[i] == event) return i;
  return -1;
}

}  // namespace

MEventTarget::~MEventTarget() {
  MGlobalLockGuard lock;
  while (!events_.IsEmpty()) {
    MEventBase* event = events_[0];
    // RemoveHandler calls back into RemoveEvent, which locks again on this thread and shortens
    // events_, so the loop rereads entry 0 instead of counting.
    event->RemoveHandler(this);
    // An event that had no entry of ours left would not drop itself from
    // the list; never loop on it.
    if (!events_.IsEmpty() && events_[0] == event) events_.RemoveAt(0);
  }
}

void MEventTarget::AddEventUnique(MEventBase* event) {
  MGlobalLockGuard lock;
  if (IndexOf(events_, event) < 0) events_.Add(event);
}

void MEventTarget::RemoveEvent(MEventBase* event) noexcept {
  MGlobalLockGuard lock;
  const int32_t index = IndexOf(events_, event);
  if (index >= 0) events_.RemoveAt(index);
}

void MEventTarget::RemoveEventAll(MEventBase* event) noexcept {
  MGlobalLockGuard lock;
  for (int32_t i = events_.GetCount() - 1; i >= 0; --i)
    if (events_[i] == event) events_.RemoveAt(i);
}

int32_t MEventTarget::GetEventCount() const {
  MGlobalLockGuard lock;
  return events_.GetCount();
}
