/*
 * Keeps a per-thread list of held locks in builds without NDEBUG and compares the level of a newly
 * wanted lock with the highest level on it. The guard notes the lock before it waits, so a wrong
 * order is reported before the thread can block, and takes the note back when locking fails. The
 * handler is shared by all threads.
 */
#include "plugin/MLockOrder.h"

#include "foundation/MException.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<MLockOrder::ViolationHandler> gHandler{nullptr};

#ifndef NDEBUG
[[noreturn]] void DefaultViolation(MLockLevel held, MLockLevel wanted) {
  std::fprintf(stderr, "Lock order violated: level %d taken while level %d is held.\n", int(wanted), int(held));
  std::abort();
}

// The locks one thread holds, in the order taken. Deeper nesting than this
// is not recorded (and then not checked).
struct HeldLock {
  const void* lock;
  MLockLevel level;
  int32_t depth;
};
constexpr int32_t kMaxHeld = 16;
struct HeldLocks {
  HeldLock entries[kMaxHeld];
  int32_t count = 0;
  int32_t untracked = 0;  // acquisitions beyond kMaxHeld
};
thread_local HeldLocks tHeld;
#endif

}  // namespace

namespace MLockOrder {

ViolationHandler SetViolationHandler(ViolationHandler handler) noexcept { return gHandler.exchange(handler); }

void NoteAcquire([[maybe_unused]] const void* lock, [[maybe_unused]] MLockLevel level,
                 [[maybe_unused]] bool check) noexcept {
#ifndef NDEBUG
  HeldLocks& held = tHeld;
  // A lock already on the list only gets deeper and skips the check, so retaking a level 2 lock
  // while level 5 is held is no violation.
  for (int32_t i = 0; i < held.count; ++i) {
    if (held.entries[i].lock == lock) {
      ++held.entries[i].depth;
      return;
    }
  }
  const int32_t highest = GetHeldLevel();
  // Equal levels count as a violation too: two different locks of one level cannot be nested. If
  // the handler returns, the lock is still recorded.
  if (check && highest >= int32_t(level)) {
    ViolationHandler handler = gHandler.load();
    if (handler != nullptr) {
      handler(MLockLevel(highest), level);
    } else {
      DefaultViolation(MLockLevel(highest), level);
    }
  }
  if (held.count == kMaxHeld) {
    ++held.untracked;
    return;
  }
  held.entries[held.count++] = HeldLock{lock, level, 1};
#endif
}

void NoteRelease([[maybe_unused]] const void* lock) noexcept {
#ifndef NDEBUG
  HeldLocks& held = tHeld;
  // Locks may be released in any order, so the entry is searched for and the later ones move down
  // over it.
  for (int32_t i = held.count - 1; i >= 0; --i) {
    if (held.entries[i].lock != lock) continue;
    if (--held.entries[i].depth > 0) return;
    for (int32_t j = i; j + 1 < held.count; ++j) held.entries[j] = held.entries[j + 1];
    --held.count;
    return;
  }
  if (held.untracked > 0) --held.untracked;
#endif
}

int32_t GetHeldLevel() noexcept {
#ifndef NDEBUG
  // The last entry need not be the highest, since unchecked tries can add a lower level after a
  // higher one.
  int32_t highest = 0;
  for (int32_t i = 0; i < tHeld.count; ++i)
    if (int32_t(tHeld.entries[i].level) > highest) highest = int32_t(tHeld.entries[i].level);
  return highest;
#else
  return 0;
#endif
}

}  // namespace MLockOrder

MOrderedLockGuard::MOrderedLockGuard(MSynchronizer& lock, MLockLevel level, int32_t timeoutMs) : lock_(&lock) {
  const bool single = timeoutMs == MSynchronizer::kNoWait;
  MLockOrder::NoteAcquire(&lock, level, !single);
  if (lock.Lock(timeoutMs) != 0) {
    MLockOrder::NoteRelease(&lock);
    throw MException(MString("Could not acquire mutex."));
  }
}

MOrderedLockGuard::~MOrderedLockGuard() {
  lock_->Unlock();
  MLockOrder::NoteRelease(lock_);
}
