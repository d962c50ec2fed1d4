#include "plugin/MHostReports.h"

MHostReports::MHostReports() noexcept {
  for (std::atomic<int32_t>& slot : slots_) slot.store(kEmpty, std::memory_order_relaxed);
}

// Any thread.
void MHostReports::ReportAllChanged() noexcept { allChanged_.store(true, std::memory_order_release); }

// Any thread. The reporter wrote the value before it reports; a slot that
// still holds the index is taken after this look, and the refresh then
// reads the value written.
void MHostReports::ReportChanged(int32_t index) noexcept {
  if (index == kEmpty) return;
  for (std::atomic<int32_t>& slot : slots_)
    if (slot.load(std::memory_order_acquire) == index) return;
  for (std::atomic<int32_t>& slot : slots_) {
    int32_t expected = kEmpty;
    if (slot.compare_exchange_strong(expected, index, std::memory_order_acq_rel)) return;
    if (expected == index) return;
  }
  overflow_.store(true, std::memory_order_release);
}

// GUI thread.
bool MHostReports::TakeAllChanged() noexcept { return allChanged_.exchange(false, std::memory_order_acq_rel); }

void MHostReports::Clear() noexcept {
  allChanged_.store(false, std::memory_order_release);
  TakeChanged([](int32_t) {});
}
