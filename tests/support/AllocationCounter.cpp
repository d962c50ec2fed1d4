/*
 * Replaces the global operator new and delete for the whole program and counts, per thread, the
 * blocks asked for while a counter is alive. Every form of new goes through Allocate or
 * AllocateAligned, which call Count before taking memory. An AllocationCounter only switches the
 * counting on and remembers where it began; the numbers themselves live in the thread-locals,
 * which nested counters on a thread share.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// Plain zero-initialised thread-locals: usable from operator new at any time,
// including before main and during thread start-up.
thread_local int64_t tAllocations = 0;
// A number, not a flag, so the end of an inner counter does not stop the outer one's counting.
thread_local int tActiveCounters = 0;
thread_local std::size_t tLargest = 0;

void Count(std::size_t size) {
  if (tActiveCounters == 0) return;
  ++tAllocations;
  if (size > tLargest) tLargest = size;
}

void* Allocate(std::size_t size) {
  Count(size);
  // malloc(0) may return null, which the callers would take for failure. Count has already seen
  // the size as asked, 0.
  if (size == 0) size = 1;
  return std::malloc(size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  Count(size);
  std::size_t align = static_cast<std::size_t>(alignment);
  // posix_memalign demands an alignment of at least the size of a pointer.
  if (align < sizeof(void*)) align = sizeof(void*);
  void* block = nullptr;
  if (::posix_memalign(&block, align, size == 0 ? 1 : size) != 0) return nullptr;
  return block;
}

// Follows the standard's rule for operator new: the handler may free memory, after which the
// attempt is repeated, and with no handler set bad_alloc is thrown.
void* AllocateOrThrow(std::size_t size) {
  for (;;) {
    if (void* block = Allocate(size)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
  for (;;) {
    if (void* block = AllocateAligned(size, alignment)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

namespace vellisant::test {

// Both members take the old values before the body sets tLargest to 0 for this counter.
AllocationCounter::AllocationCounter() : start_(tAllocations), outerLargest_(tLargest) {
  ++tActiveCounters;
  tLargest = 0;
}

AllocationCounter::~AllocationCounter() {
  --tActiveCounters;
  // Gives the outer counter the larger of both: if it had seen 100 and this one 40, tLargest goes
  // back to 100.
  if (outerLargest_ > tLargest) tLargest = outerLargest_;
}

// tAllocations is never reset, so the difference holds for nested counters too.
int64_t AllocationCounter::Allocations() const { return tAllocations - start_; }

std::size_t AllocationCounter::LargestAllocation() const { return tLargest; }

}  // namespace vellisant::test

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
// The nothrow forms report failure by null and do not call the new handler.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateAlignedOrThrow(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAlignedOrThrow(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, a);
}

// Blocks from malloc and from posix_memalign are both released by free, so every form of delete
// can be the same.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
