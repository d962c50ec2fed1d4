#pragma once
// Work for the GUI thread, posted from any thread: small records {call,
// object, word} in a fixed ring that any number of threads append to
// without a lock or an allocation, and that the GUI thread empties where
// the window system pumps (the global event processor's delivery: the
// hosts' idle and run-loop timer, the X11 event loops; and the effect
// adapter's editor idle). Calls run in the order their posts claimed the
// ring, so each poster's calls run in the order it posted them. A full
// ring drops the record and counts it.
//
// MGuiHandoff is a coalescing post: one pending call however often it is
// asked for, like an atomic "changed" flag, with bits that accumulate until
// the call takes them. A hand-off never loses a request: when the ring is
// full its flag stays set and the next drain looks for it.
//
// Cancel: an object going away cancels its posts (CancelGuiPosts, or a
// hand-off's destruction); when that returns, no call for it runs any more.
// A cancel waits for a call running meanwhile, so it is never made from the
// audio thread nor while holding a lock a posted call may take; and the
// object must have stopped posting first (its threads stopped).
//
// The thread contract of the whole system: docs/threads.md.

#include <atomic>
#include <cstdint>
#include <mutex>

using MGuiCall = void (*)(void* object, uintptr_t word);

class MGuiHandoff;

class MGuiMailbox {
 public:
  static constexpr uint32_t kCapacity = 1024;  // records; a power of two

  MGuiMailbox() noexcept = default;
  ~MGuiMailbox() = default;
  MGuiMailbox(const MGuiMailbox&) = delete;
  MGuiMailbox& operator=(const MGuiMailbox&) = delete;

  // Any thread, the audio thread included: never blocks, never allocates.
  // False when the ring was full (the record is dropped and counted). It
  // does not wake the GUI thread, which drains at its next pump (a host's
  // idle calls and timers come often); a poster that needs the pump sooner
  // asks the GUI wake-up (MGuiWakeup) for it.
  bool Post(MGuiCall call, void* object, uintptr_t word = 0) noexcept;

  // GUI thread: runs the calls posted before it began, oldest first, and
  // the hand-offs a full ring missed; answers how many calls ran. What the
  // calls post waits for the next drain. A call's exception ends there (an
  // MException silently, others reported).
  int32_t Drain() noexcept;

  // Not the audio thread: no call with `object` runs after this returns.
  void Cancel(const void* object) noexcept;

  uint64_t GetDroppedCount() const noexcept { return dropped_.load(std::memory_order_relaxed); }
  // Records in the ring, cancelled ones included until a drain passes
  // them (a snapshot).
  uint32_t GetPendingCount() const noexcept;

 private:
  friend class MGuiHandoff;

  // A cell is free for the poster that claims position p when its turn is
  // 2 * (p / kCapacity), and holds that poster's record once it is one
  // more; zero-initialised cells are free for the first lap.
  struct Cell {
    std::atomic<uint64_t> turn{0};
    MGuiCall call = nullptr;
    void* object = nullptr;
    uintptr_t word = 0;
  };
  static constexpr uint64_t FreeTurn(uint64_t position) noexcept { return 2 * (position / kCapacity); }

  // Under lock_: takes the record at head_ if written; false when none is.
  bool TakeNext(Cell& record) noexcept;
  int32_t RunUpTo(uint64_t end) noexcept;
  void Register(MGuiHandoff& handoff) noexcept;
  void Unregister(MGuiHandoff& handoff) noexcept;
  void RepostMissedHandoffs() noexcept;

  Cell cells_[kCapacity];
  alignas(64) std::atomic<uint64_t> tail_{0};  // next position a poster claims
  alignas(64) std::atomic<uint64_t> head_{0};  // next position the drain reads; moved under lock_
  std::atomic<uint64_t> dropped_{0};
  std::atomic<bool> handoffMissed_{false};  // a hand-off found the ring full
  // Held by the drain around each call and by Cancel: a cancel never
  // overlaps a call. Re-entrant: a call may cancel, or drain from a modal
  // loop.
  std::recursive_mutex lock_;
  // Guards the list of hand-offs only, and is never held around a call:
  // making a hand-off never waits for one (taken after lock_, never
  // before).
  std::mutex listLock_;
  MGuiHandoff* handoffs_ = nullptr;  // every hand-off of this mailbox
};

// The mailbox of the GUI thread; it lives from load to unload.
MGuiMailbox& GetGuiMailbox() noexcept;

// Its three operations, as above.
inline bool PostToGuiThread(MGuiCall call, void* object, uintptr_t word = 0) noexcept {
  return GetGuiMailbox().Post(call, object, word);
}
inline void CancelGuiPosts(const void* object) noexcept { GetGuiMailbox().Cancel(object); }
inline int32_t DrainGuiMailbox() noexcept { return GetGuiMailbox().Drain(); }

// One coalescing post of `call` with `object`. Made and destroyed off the
// audio thread; its destruction cancels it (so it is never destroyed under
// a lock its call takes).
class MGuiHandoff {
 public:
  MGuiHandoff(MGuiCall call, void* object, MGuiMailbox& mailbox = GetGuiMailbox()) noexcept;
  ~MGuiHandoff();
  MGuiHandoff(const MGuiHandoff&) = delete;
  MGuiHandoff& operator=(const MGuiHandoff&) = delete;

  // Any thread, the audio thread included: never blocks, never allocates.
  // Asks for the call; `bits` (below the top bit) are or-ed into the word
  // the call gets. Posts before the call runs collapse into it.
  void Post(uintptr_t bits = 0) noexcept;
  // Not the audio thread: the pending call and its bits are dropped, and
  // a call running meanwhile is waited for.
  void Cancel() noexcept;
  // Any thread: the pending call and its bits are dropped, without waiting
  // (a call running meanwhile goes on); for work done at once instead.
  void Withdraw() noexcept { state_.store(0, std::memory_order_release); }
  // Any thread: a call is asked for and has not run yet.
  bool IsPending() const noexcept { return (state_.load(std::memory_order_acquire) & kPending) != 0; }

 private:
  friend class MGuiMailbox;
  static constexpr uintptr_t kPending = uintptr_t(1) << (sizeof(uintptr_t) * 8 - 1);
  static void Run(void* handoff, uintptr_t) noexcept;

  MGuiCall call_;
  void* object_;
  MGuiMailbox& mailbox_;
  std::atomic<uintptr_t> state_{0};  // kPending and the bits asked for
  MGuiHandoff* next_ = nullptr;      // the mailbox's list (under its lock)
  MGuiHandoff* previous_ = nullptr;
};
