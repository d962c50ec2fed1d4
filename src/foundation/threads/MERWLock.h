#pragma once
// The re-entrant reader/writer lock of every top-level window, with writer
// preference. Mode 0 is shared (read), mode 1 exclusive (write).
//
// - A thread that holds the lock in either mode takes it again in either
//   mode at once.
// - A new reader waits while a writer holds the lock or waits for it.
// - A reader asking for exclusive access (an upgrade) gets it once every
//   other shared holding belongs to a thread that also waits for exclusive
//   access and no writer holds it; it then holds both. Of two upgraders the
//   first wins and the other waits until the winner has given up both its
//   exclusive and its shared holding.
//
// Each thread's holdings are kept in a thread-local word: up to 65535
// shared and 32767 exclusive holdings of one lock per thread.

#include "foundation/threads/MSynchronizationObject.h"
#include "platform/system/thread_local_slot.h"

#include <cstdint>

class MERWLock : public MSynchronizationObject {
 public:
  static constexpr uint32_t kShared = 0;
  static constexpr uint32_t kExclusive = 1;

  // Throws MException "Could not create thread local storage." when the
  // system has no thread-local slot left.
  MERWLock();
  ~MERWLock() override;

 protected:
  void BeginWait(uint32_t mode) override;
  bool CanAcquire(uint32_t mode) override;
  void RecordAcquired(uint32_t mode) override;
  void EndWait(bool acquired, uint32_t mode) override;
  bool Release(uint32_t mode) override;

 private:
  uint32_t OwnWord() const noexcept;
  void SetOwnWord(uint32_t word) noexcept;
  static int32_t OwnReads(uint32_t word) noexcept { return static_cast<int32_t>(word & 0xFFFFu); }
  static int32_t OwnWrites(uint32_t word) noexcept { return static_cast<int16_t>(word >> 16); }

  int32_t readCount_ = 0;
  int32_t writeCount_ = 0;
  int32_t waitingWriters_ = 0;
  int32_t waitingWriterReads_ = 0;  // shared holdings of the threads waiting for exclusive access
  vellisant::platform::thread_local_slot slot_;
};
