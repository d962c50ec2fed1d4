#pragma once
// A stand-in for the window system's GUI wake-up: it counts the requests
// and lets a test pump the global event processor by hand, on the test's
// own thread, in place of the GUI thread. Installed for its lifetime.

#include "foundation/threads/MEventProcessor.h"
#include "foundation/threads/MGuiWakeup.h"

#include <atomic>

namespace vellisant::test {

class ManualGuiWakeup : public MGuiWakeup {
 public:
  ManualGuiWakeup() noexcept { SetGuiWakeup(this); }
  ~ManualGuiWakeup() { SetGuiWakeup(nullptr); }
  ManualGuiWakeup(const ManualGuiWakeup&) = delete;
  ManualGuiWakeup& operator=(const ManualGuiWakeup&) = delete;

  void RequestEventPump() noexcept override { requests_.fetch_add(1, std::memory_order_acq_rel); }

  int Requests() const noexcept { return requests_.load(std::memory_order_acquire); }
  // Delivers what is queued, as the GUI thread would after a request.
  void Pump() { GetGlobalEventProcessor().ProcessPendingEvents(); }

 private:
  std::atomic<int> requests_{0};
};

}  // namespace vellisant::test
