/*
 * Grants shared and exclusive access by weighing lock-wide counts against the calling thread's own
 * holdings. Those share one thread-local word, so 0x00010002 means one exclusive and two shared.
 * BeginWait and EndWait bracket a wait for exclusive access.
 */
#include "foundation/threads/MERWLock.h"

#include "foundation/MException.h"

#include <cstdint>

MERWLock::MERWLock() {
  if (!slot_.is_valid()) throw MException(MString("Could not create thread local storage."));
}

MERWLock::~MERWLock() = default;

uint32_t MERWLock::OwnWord() const noexcept { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(slot_.get())); }

void MERWLock::SetOwnWord(uint32_t word) noexcept { slot_.set(reinterpret_cast<void*>(static_cast<uintptr_t>(word))); }

void MERWLock::BeginWait(uint32_t mode) {
  if (mode != kExclusive) return;
  ++waitingWriters_;
  waitingWriterReads_ += OwnReads(OwnWord());
}

bool MERWLock::CanAcquire(uint32_t mode) {
  const uint32_t word = OwnWord();
  if (mode == kExclusive) {
    if (OwnWrites(word) > 0) return true;
    // Every shared holding that exists belongs to a thread that itself waits
    // for exclusive access: an upgrade may go ahead.
    return writeCount_ < 1 && readCount_ == waitingWriterReads_;
  }
  // A holder passes waiting writers, because they wait for its holding and blocking it would
  // deadlock.
  if (OwnWrites(word) > 0 || OwnReads(word) > 0) return true;
  return writeCount_ == 0 && waitingWriters_ == 0;
}

void MERWLock::RecordAcquired(uint32_t mode) {
  const uint32_t word = OwnWord();
  if (mode == kExclusive) {
    ++writeCount_;
    SetOwnWord(word + 0x10000u);
  } else {
    ++readCount_;
    SetOwnWord(word + 1u);
  }
}

void MERWLock::EndWait(bool, uint32_t mode) {
  if (mode != kExclusive) return;
  --waitingWriters_;
  // This balances BeginWait because RecordAcquired in exclusive mode leaves the low half
  // unchanged.
  waitingWriterReads_ -= OwnReads(OwnWord());
}

bool MERWLock::Release(uint32_t mode) {
  const uint32_t word = OwnWord();
  if (mode == kExclusive) {
    --writeCount_;
    SetOwnWord(word - 0x10000u);
  } else {
    --readCount_;
    SetOwnWord(word - 1u);
  }
  return readCount_ == 0 && writeCount_ == 0;
}
