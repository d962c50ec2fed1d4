/*
 * Turns dirty marks made on any thread into repaint requests on the GUI thread. InvalidateAll
 * records a rectangle, the thread's loop calls Process on each listed invalidator, and Process
 * posts OnInvalidate_. The posted call ends in OnInvalidateHandler, which takes the rectangle and
 * passes it to the control. The list lock is held for a whole pass, so during one it is taken
 * before an invalidator's lock_.
 */
#include "foundation/threads/MControlInvalidator.h"

#include "foundation/MException.h"
#include "foundation/threads/MEventProcessor.h"
#include "foundation/threads/MGuiWakeup.h"

MControlInvalidator::MControlInvalidator(Control* control) : control_(control) {
  CallGuarded("MControlInvalidator::MControlInvalidator", [&] {
    GetControlInvalidatorThread().Add(this);
    OnInvalidate_.AddHandler(this, &MControlInvalidator::OnInvalidateHandler);
  });
}

// Remove waits for listLock_, so a pass that is calling Process on this object finishes before its
// members are destroyed.
MControlInvalidator::~MControlInvalidator() {
  // An invalidator whose registration failed is not listed: its removal
  // throws "Index out of range.", which is dropped here.
  CallGuarded("MControlInvalidator::~MControlInvalidator", [&] { GetControlInvalidatorThread().Remove(this); });
}

void MControlInvalidator::InvalidateAll() {
  if (GetGuiWakeup() == nullptr || control_ == nullptr) return;
  Control::Size size = control_->GetInvalidatorSize();
  if (control_->IsInvalidatorZoomed()) {
    const Control::Size zoomed = control_->GetInvalidatorZoomedSize();
    if (zoomed.width != 0) size.width = zoomed.width;
    if (zoomed.height != 0) size.height = zoomed.height;
  }
  MLockGuard lock(lock_);
  // The edges are inclusive: a 200 by 100 control gives {0, 0, 199, 99}, and a width of 0 gives
  // right = -1, which counts as empty.
  dirty_ = Rect{0, 0, size.width - 1, size.height - 1};
}

void MControlInvalidator::Process() {
  CallGuarded("MControlInvalidator::Process", [&] {
    Rect dirty;
    {
      MLockGuard lock(lock_);
      dirty = dirty_;
    }
    if (dirty.IsEmpty()) return;
    MOnNotifyParams params;
    // Post takes the global lock; lock_ was released above, so the two are not nested here.
    OnInvalidate_.Post(&GetGlobalEventProcessor(), params);
    if (MGuiWakeup* wakeup = GetGuiWakeup()) wakeup->RequestEventPump();
  });
}

MControlInvalidator::Rect MControlInvalidator::GetDirty() const {
  MLockGuard lock(lock_);
  return dirty_;
}

void MControlInvalidator::OnInvalidateHandler(MOnNotifyParams&) {
  CallGuarded("MControlInvalidator::OnInvalidateHandler", [&] {
    if (control_ == nullptr) return;
    Rect dirty;
    {
      MLockGuard lock(lock_);
      dirty = dirty_;
      // Copying and clearing under one hold keeps a mark set after this point for a later pass,
      // while calls already queued for the old mark find an empty rectangle.
      dirty_ = Rect{};
    }
    if (!dirty.IsEmpty()) control_->InvalidateDirtyRect(dirty);
  });
}

MControlInvalidatorThread::MControlInvalidatorThread() = default;

MControlInvalidatorThread::~MControlInvalidatorThread() {
  // The body walks the list: stop it before the list goes.
  RequestStop();
  WaitForEnd(MSynchronizer::kWaitForever);
}

void MControlInvalidatorThread::Add(MControlInvalidator* invalidator) {
  MLockGuard lock(listLock_);
  invalidators_.Add(invalidator);
}

void MControlInvalidatorThread::Remove(MControlInvalidator* invalidator) {
  MLockGuard lock(listLock_);
  int32_t index = -1;
  for (int32_t i = 0; i < invalidators_.GetCount(); ++i) {
    if (invalidators_[i] == invalidator) {
      index = i;
      break;
    }
  }
  invalidators_.RemoveAt(index);
}

int32_t MControlInvalidatorThread::GetCount() const {
  MLockGuard lock(listLock_);
  return invalidators_.GetCount();
}

int32_t MControlInvalidatorThread::Thread() {
  return CallGuarded("MControlInvalidatorThread::Thread", int32_t{0}, [&]() -> int32_t {
    for (;;) {
      if (IsStopRequested()) return 0;
      {
        MLockGuard lock(listLock_);
        for (int32_t i = 0; i < invalidators_.GetCount(); ++i) invalidators_[i]->Process();
      }
      WaitForWake(kPeriodMs);
    }
  });
}
