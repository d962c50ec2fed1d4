#pragma once
// What a plug-in reported through host commands 2 (all parameters changed)
// and 3 (one parameter changed, by index) while its parameter panel waits
// for the GUI thread. The plug-in reports from any thread, the audio thread
// among them, so a report only sets a flag or claims a slot: no lock, no
// allocation. The panel takes the reports on the GUI thread and refreshes
// what they name; a report made during the take waits for the next one.
//
// A parameter reported again before the take is held once. When more
// indices wait than there are slots, the box says so and the taker
// refreshes every parameter.
//
// Threads: Report* from any thread; Take* and Clear from one thread (the
// GUI thread).

#include <atomic>
#include <cstdint>
#include <limits>

class MHostReports {
 public:
  static constexpr int32_t kSlots = 16;

  MHostReports() noexcept;
  MHostReports(const MHostReports&) = delete;
  MHostReports& operator=(const MHostReports&) = delete;

  // Any thread, never blocks.
  void ReportAllChanged() noexcept;
  void ReportChanged(int32_t index) noexcept;

  // GUI thread. Whether command 2 came since the last take.
  bool TakeAllChanged() noexcept;
  // GUI thread: hands every waiting index to `take` (slot order, not report
  // order) and empties the slots. True when indices were dropped for want
  // of a slot: then every parameter needs its refresh.
  template <class F>
  bool TakeChanged(F&& take) {
    // Cleared first: a slot that runs out meanwhile sets it again for the
    // next take.
    const bool overflowed = overflow_.exchange(false, std::memory_order_acq_rel);
    for (std::atomic<int32_t>& slot : slots_) {
      const int32_t index = slot.exchange(kEmpty, std::memory_order_acq_rel);
      if (index != kEmpty) take(index);
    }
    return overflowed;
  }
  // GUI thread: forgets everything waiting.
  void Clear() noexcept;

 private:
  static constexpr int32_t kEmpty = std::numeric_limits<int32_t>::min();

  std::atomic<bool> allChanged_{false};
  std::atomic<bool> overflow_{false};
  std::atomic<int32_t> slots_[kSlots];
};
