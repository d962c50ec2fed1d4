#include "foundation/threads/MGuiMailbox.h"

#include "foundation/MException.h"

#include <new>

// --- any thread ------------------------------------------------------------------------

bool MGuiMailbox::Post(MGuiCall call, void* object, uintptr_t word) noexcept {
  uint64_t position = tail_.load(std::memory_order_relaxed);
  for (;;) {
    Cell& cell = cells_[position % kCapacity];
    const uint64_t turn = cell.turn.load(std::memory_order_acquire);
    const uint64_t free = FreeTurn(position);
    if (turn == free) {
      if (tail_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
        cell.call = call;
        cell.object = object;
        cell.word = word;
        cell.turn.store(free + 1, std::memory_order_release);
        return true;
      }
    } else if (turn < free) {
      // The drain has not taken this cell's record of the lap before: full.
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return false;
    } else {
      position = tail_.load(std::memory_order_relaxed);
    }
  }
}

uint32_t MGuiMailbox::GetPendingCount() const noexcept {
  const uint64_t head = head_.load(std::memory_order_acquire);
  const uint64_t tail = tail_.load(std::memory_order_acquire);
  return tail > head ? uint32_t(tail - head) : 0;
}

// --- GUI thread ------------------------------------------------------------------------

bool MGuiMailbox::TakeNext(Cell& record) noexcept {
  const uint64_t position = head_.load(std::memory_order_relaxed);
  Cell& cell = cells_[position % kCapacity];
  // A poster that claimed the cell but has not written it yet ends the
  // run; its record goes with the next drain.
  if (cell.turn.load(std::memory_order_acquire) != FreeTurn(position) + 1) return false;
  record.call = cell.call;
  record.object = cell.object;
  record.word = cell.word;
  cell.turn.store(FreeTurn(position + kCapacity), std::memory_order_release);
  head_.store(position + 1, std::memory_order_release);
  return true;
}

int32_t MGuiMailbox::RunUpTo(uint64_t end) noexcept {
  int32_t ran = 0;
  for (;;) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (head_.load(std::memory_order_relaxed) >= end) break;
    Cell record;
    if (!TakeNext(record)) break;
    if (record.call == nullptr) continue;  // cancelled
    ++ran;
    CallGuarded("MGuiMailbox::Drain", [&] { record.call(record.object, record.word); });
  }
  return ran;
}

int32_t MGuiMailbox::Drain() noexcept {
  int32_t ran = RunUpTo(tail_.load(std::memory_order_acquire));
  // Cleared before the look: a hand-off missed meanwhile is not lost.
  if (handoffMissed_.exchange(false, std::memory_order_acq_rel)) {
    RepostMissedHandoffs();
    ran += RunUpTo(tail_.load(std::memory_order_acquire));
  }
  return ran;
}

void MGuiMailbox::RepostMissedHandoffs() noexcept {
  // A hand-off leaves the list before its destruction cancels its records,
  // so none posted here outlives it.
  std::lock_guard<std::mutex> guard(listLock_);
  // A hand-off whose record is queued still may get a second one: the
  // first call takes the request, the second finds none.
  for (MGuiHandoff* handoff = handoffs_; handoff != nullptr; handoff = handoff->next_) {
    if (!handoff->IsPending()) continue;
    if (!Post(&MGuiHandoff::Run, handoff)) {
      handoffMissed_.store(true, std::memory_order_release);
      return;
    }
  }
}

// --- off the audio thread ----------------------------------------------------------------

void MGuiMailbox::Cancel(const void* object) noexcept {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  const uint64_t end = tail_.load(std::memory_order_acquire);
  for (uint64_t position = head_.load(std::memory_order_relaxed); position < end; ++position) {
    Cell& cell = cells_[position % kCapacity];
    // Only written records: the object no longer posts, so a claimed cell
    // not yet written is another object's.
    if (cell.turn.load(std::memory_order_acquire) != FreeTurn(position) + 1 || cell.object != object) continue;
    cell.call = nullptr;
    cell.object = nullptr;
  }
}

void MGuiMailbox::Register(MGuiHandoff& handoff) noexcept {
  std::lock_guard<std::mutex> guard(listLock_);
  handoff.next_ = handoffs_;
  handoff.previous_ = nullptr;
  if (handoffs_ != nullptr) handoffs_->previous_ = &handoff;
  handoffs_ = &handoff;
}

void MGuiMailbox::Unregister(MGuiHandoff& handoff) noexcept {
  std::lock_guard<std::mutex> guard(listLock_);
  if (handoff.previous_ != nullptr)
    handoff.previous_->next_ = handoff.next_;
  else if (handoffs_ == &handoff)
    handoffs_ = handoff.next_;
  if (handoff.next_ != nullptr) handoff.next_->previous_ = handoff.previous_;
  handoff.next_ = handoff.previous_ = nullptr;
}

MGuiMailbox& GetGuiMailbox() noexcept {
  // Never destroyed: a hand-off of an object that outlives the statics
  // (one the host leaks) still finds its mailbox.
  alignas(MGuiMailbox) static unsigned char storage[sizeof(MGuiMailbox)];
  static MGuiMailbox* const mailbox = new (storage) MGuiMailbox;
  return *mailbox;
}

// --- MGuiHandoff ---------------------------------------------------------------------------

MGuiHandoff::MGuiHandoff(MGuiCall call, void* object, MGuiMailbox& mailbox) noexcept
    : call_(call), object_(object), mailbox_(mailbox) {
  mailbox_.Register(*this);
}

MGuiHandoff::~MGuiHandoff() {
  mailbox_.Unregister(*this);
  Cancel();
}

void MGuiHandoff::Post(uintptr_t bits) noexcept {
  const uintptr_t before = state_.fetch_or(kPending | (bits & ~kPending), std::memory_order_acq_rel);
  if ((before & kPending) != 0) return;
  // The flag stays set: the drain's look at the hand-offs finds it.
  if (!mailbox_.Post(&Run, this)) mailbox_.handoffMissed_.store(true, std::memory_order_release);
}

void MGuiHandoff::Cancel() noexcept {
  std::lock_guard<std::recursive_mutex> guard(mailbox_.lock_);
  // The records first, then the flag: a post racing the cancel either
  // finds the flag clear and queues a live record, or is dropped with it.
  mailbox_.Cancel(this);
  state_.store(0, std::memory_order_release);
}

void MGuiHandoff::Run(void* object, uintptr_t) noexcept {
  auto* handoff = static_cast<MGuiHandoff*>(object);
  const uintptr_t state = handoff->state_.exchange(0, std::memory_order_acq_rel);
  if ((state & kPending) == 0) return;  // taken by an earlier record, or cancelled
  handoff->call_(handoff->object_, state & ~kPending);
}
