#pragma once
// Locks whose rules are written in the framework: an object keeps its own
// counters under an inner MLock and answers whether the calling thread may
// acquire it now; waiters spin with a yield of the processor between tries,
// with or without a time-out. MERWLock is the one kind in the system.
//
// Threads: any thread may acquire and release.

#include "foundation/MObject.h"
#include "foundation/threads/MLock.h"

#include <cstdint>

class MSynchronizationObject : public MObject {
 public:
  // Acquisition flags: bits 0 to 27 are the mode handed to the operations
  // below; bit 30 keeps the release of the last holding from yielding.
  static constexpr uint32_t kModeMask = 0x0FFFFFFFu;
  static constexpr uint32_t kNoYieldOnRelease = 0x40000000u;

  MSynchronizationObject() = default;
  ~MSynchronizationObject() override = default;
  MSynchronizationObject(const MSynchronizationObject&) = delete;
  MSynchronizationObject& operator=(const MSynchronizationObject&) = delete;

  // 0 when acquired, 1 when the time-out passed first (-1: without limit;
  // 0 and other negative values: exactly one try). A time-out leaves the
  // counters as they were before the call.
  int32_t Acquire(uint32_t flags, int32_t timeoutMs);
  // Gives up one holding; when nobody holds the object any more, yields the
  // processor once (unless kNoYieldOnRelease) so that a spinning waiter runs.
  void ReleaseAndYield(uint32_t flags);

 protected:
  // All of these are called with the inner lock held.
  virtual void BeginWait(uint32_t mode);
  virtual bool CanAcquire(uint32_t mode) = 0;
  virtual void RecordAcquired(uint32_t mode);
  virtual void EndWait(bool acquired, uint32_t mode);
  // True when nobody holds the object any more.
  virtual bool Release(uint32_t mode);

 private:
  MLock lock_;
};

// Holds an emulated object for its scope. Failing to acquire within the
// time-out throws MException "Could not acquire emulated synchronization
// object." and the guard then holds nothing.
class MSynchronizationGuard {
 public:
  // A null object makes an empty guard that takes and releases nothing.
  MSynchronizationGuard(MSynchronizationObject* object, uint32_t flags,
                        int32_t timeoutMs = MSynchronizer::kWaitForever);
  ~MSynchronizationGuard();
  MSynchronizationGuard(const MSynchronizationGuard&) = delete;
  MSynchronizationGuard& operator=(const MSynchronizationGuard&) = delete;

 private:
  MSynchronizationObject* object_ = nullptr;
  uint32_t flags_ = 0;
};
