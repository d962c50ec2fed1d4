#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <new>
#include <thread>

namespace vellisant::test {
namespace {

// Opaque to the optimiser, so the allocations below cannot be elided.
void* volatile gSink = nullptr;

TEST(AllocationCounterTest, CountsEveryFormOfOperatorNewOnThisThread) {
  AllocationCounter counter;
  gSink = ::operator new(16);
  ::operator delete(gSink);
  gSink = ::operator new[](8, std::nothrow);
  ::operator delete[](gSink);
  gSink = ::operator new(64, std::align_val_t(64));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(gSink) % 64, 0u);
  ::operator delete(gSink, std::align_val_t(64));
  EXPECT_EQ(counter.Allocations(), 3);
}

TEST(AllocationCounterTest, NestedCountersAndOtherThreads) {
  AllocationCounter outer;
  gSink = ::operator new(4);
  ::operator delete(gSink);
  int64_t inner = -1;
  {
    AllocationCounter nested;
    gSink = ::operator new(4);
    ::operator delete(gSink);
    inner = nested.Allocations();
  }
  // Allocations of a thread without a counter of its own are not counted.
  std::thread other([] {
    gSink = ::operator new(4);
    ::operator delete(gSink);
  });
  int64_t beforeJoin = outer.Allocations();
  other.join();
  EXPECT_EQ(inner, 1);
  EXPECT_GE(beforeJoin, 2);  // std::thread itself may allocate its state
  int64_t afterJoin = outer.Allocations();
  EXPECT_EQ(afterJoin, beforeJoin);
}

}  // namespace
}  // namespace vellisant::test
