#pragma once
// The first-in, first-out list of events that hold queued calls, one entry
// per queued call. Any thread posts (MEvent::Post); the GUI thread pumps
// (ProcessPendingEvents), so every posted call runs there, in the order in
// which the calls were posted across all events. The system has one
// processor, GetGlobalEventProcessor(); every post goes to it. Its pump
// also empties the GUI thread's mailbox first (MGuiMailbox), so the two
// roads to the GUI thread drain at the same places (docs/threads.md).
//
// The list is touched only under the global lock; handlers run without it.

#include "foundation/MList.h"
#include "foundation/MObject.h"

#include <cstdint>

class MEventBase;

class MEventProcessor : public MObject {
 public:
  constexpr MEventProcessor() noexcept = default;
  // Frees the list; calls still queued are never delivered.
  ~MEventProcessor() override;
  MEventProcessor(const MEventProcessor&) = delete;
  MEventProcessor& operator=(const MEventProcessor&) = delete;

  // Called by a thread after it has posted its end; nothing here.
  virtual void Notify();

  // Delivers every queued call, those posted meanwhile included; returns
  // when the list is empty. GUI thread only. An exception from a handler
  // leaves here; the call it came from is gone, the others stay queued.
  void ProcessPendingEvents();

  // Bookkeeping of MEvent: one entry per queued call, and removal of every
  // entry of an event whose calls are cancelled or which dies.
  void AddPendingEvent(MEventBase* event);
  void RemovePendingEvent(MEventBase* event) noexcept;

  int32_t GetPendingCount() const;

 private:
  MList<MEventBase*> pending_;
};

// The processor every post in the system goes to; it lives from load to
// unload.
MEventProcessor& GetGlobalEventProcessor() noexcept;
