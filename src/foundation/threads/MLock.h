#pragma once
// The basic locks: one small interface, MSynchronizer, over a critical
// section (MLock, the common case), a waitable mutex and a counting
// semaphore; the scope guards; and the process-wide global lock that
// serialises event bookkeeping and that a host of the same family may
// replace with its own.
//
// Threads: every lock here may be taken and released by any thread.

#include "platform/system/recursive_lock.h"
#include "platform/system/semaphore.h"
#include "platform/system/timed_mutex.h"

#include <cstdint>
#include <memory>

class MSynchronizer {
 public:
  // Time-outs in milliseconds.
  static constexpr int32_t kWaitForever = -1;
  static constexpr int32_t kNoWait = 0;

  // 0 when the caller now holds the lock, non-zero when it was not taken.
  virtual int32_t Lock(int32_t timeoutMs) = 0;
  virtual void Unlock() = 0;

 protected:
  // No virtual destructor: a host's lock of the same family is handed over
  // by pointer and shares this slot layout; each implementation is destroyed
  // through its own type.
  constexpr MSynchronizer() noexcept = default;
  ~MSynchronizer() = default;
  MSynchronizer(const MSynchronizer&) = default;
  MSynchronizer& operator=(const MSynchronizer&) = default;
};

// A re-entrant critical section. It knows exactly two ways to lock:
// kNoWait tries once, and every other value, positive ones included, waits
// without limit. It has no time-out: code that must give up after a while
// uses MMutex or MSemaphore. Release does nothing but leave the section.
class MLock final : public MSynchronizer {
 public:
  // Constant-initialised, so a static MLock is usable before any dynamic
  // initialiser of any file runs.
  constexpr MLock() noexcept = default;
  ~MLock() { Destroy(); }
  MLock(const MLock&) = delete;
  MLock& operator=(const MLock&) = delete;

  // kNoWait: 0 when the caller now holds the section (also when it held it
  // already), 1 when another thread holds it. Any other value: waits
  // without limit and returns 0.
  // Inline: a caller that knows its lock is an MLock takes it without a call.
  int32_t Lock(int32_t noWaitOrForever = kWaitForever) override {
    if (noWaitOrForever == kNoWait) return section_.try_lock() ? 0 : 1;
    section_.lock();
    return 0;
  }
  void Unlock() override { section_.unlock(); }
  // While the caller holds it: whether another thread may be waiting.
  bool IsWaitedFor() const noexcept { return section_.contended(); }
  bool IsHeldByCaller() const noexcept { return section_.held_by_caller(); }

 private:
  void Destroy() noexcept {}
  vellisant::platform::recursive_lock section_;
};

// A mutex that may have no system object ("null handle"): until Create
// succeeds it behaves as always free. Re-entrant for its owner thread; a
// mutex whose owner thread ended while holding it goes to the next waiter.
class MMutex final : public MSynchronizer {
 public:
  MMutex() noexcept = default;
  ~MMutex();
  MMutex(const MMutex&) = delete;
  MMutex& operator=(const MMutex&) = delete;

  // Creates the system mutex, unowned, when there is none yet; false when
  // the system could not provide one (the mutex then stays null).
  bool Create() noexcept;
  bool IsNull() const noexcept { return !mutex_; }

  // Waits up to the time-out (kWaitForever: without limit). 0 when owned
  // now (at once with a null mutex), 1 on time-out or failure.
  int32_t Lock(int32_t timeoutMs) override;
  void Unlock() override;

 private:
  std::unique_ptr<vellisant::platform::timed_mutex> mutex_;
};

// A counting semaphore; Lock takes one count, Unlock adds one.
class MSemaphore final : public MSynchronizer {
 public:
  static constexpr int32_t kMaximumCount = 2147483647;

  MSemaphore() noexcept = default;
  ~MSemaphore();
  MSemaphore(const MSemaphore&) = delete;
  MSemaphore& operator=(const MSemaphore&) = delete;

  // Creates the system semaphore with `initialCount` counts when there is
  // none yet; the maximum is kMaximumCount. False when the system refused.
  bool Create(int32_t initialCount = 0) noexcept;
  bool IsNull() const noexcept { return !semaphore_; }

  // 0 when a count was taken within the time-out, 1 on time-out or failure
  // (a null semaphore always fails).
  int32_t Lock(int32_t timeoutMs) override;
  void Unlock() override;

 private:
  std::unique_ptr<vellisant::platform::semaphore> semaphore_;
};

// Holds a lock for its scope. A lock that is not taken throws MException
// "Could not acquire mutex." and the guard then holds nothing. On an MLock
// the time-out is kNoWait or "without limit" whatever the value (see MLock).
class MLockGuard {
 public:
  explicit MLockGuard(MSynchronizer& lock, int32_t timeoutMs = MSynchronizer::kWaitForever);
  // A null lock makes an empty guard that takes and releases nothing.
  explicit MLockGuard(MSynchronizer* lock, int32_t timeoutMs = MSynchronizer::kWaitForever);
  ~MLockGuard();
  MLockGuard(const MLockGuard&) = delete;
  MLockGuard& operator=(const MLockGuard&) = delete;

 private:
  MSynchronizer* lock_ = nullptr;
};

// Takes `lock` without limit and throws "Could not acquire mutex." when it
// is refused: the written-out form of the guard, for explicit pairs.
void LockOrThrow(MSynchronizer& lock);

// The global lock. Never null; it starts as the framework's own MLock.
MSynchronizer& GetGlobalLock() noexcept;
// Installs a host's lock (the library's initialisation entry does so before
// anything else runs); null puts the framework's own lock back.
void SetGlobalLock(MSynchronizer* lock) noexcept;

// Holds the global lock for its scope, waiting without limit; never throws.
// The lock is re-entrant, so holders may take it again.
class MGlobalLockGuard {
 public:
  MGlobalLockGuard() noexcept;
  ~MGlobalLockGuard();
  MGlobalLockGuard(const MGlobalLockGuard&) = delete;
  MGlobalLockGuard& operator=(const MGlobalLockGuard&) = delete;

 private:
  MSynchronizer* lock_;  // the one it took, should the pointer change meanwhile
};

// Suspends the calling thread.
void SleepMilliseconds(uint32_t milliseconds) noexcept;
