#pragma once
// Counts heap allocations made through operator new (every form: plain,
// array, nothrow, aligned) by the calling thread while a counter is alive, so
// audio tests can prove that steady-state processing allocates nothing, and
// keeps the largest block asked for.
//
// The test programs replace the global operator new and delete with thin
// wrappers over malloc and free (AllocationCounter.cpp); sanitizers still see
// every block through malloc. Blocks taken directly with malloc are not
// counted.
//
//   queue.Write(block, n);              // warm-up may allocate
//   vellisant::test::AllocationCounter counter;
//   for (...) { queue.Write(...); queue.Read(...); }
//   EXPECT_EQ(counter.Allocations(), 0);

#include <cstddef>
#include <cstdint>

namespace vellisant::test {

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  // Allocations by this thread since this counter was made.
  int64_t Allocations() const;
  // The size of the largest of them (in nested counters, the inner one's
  // count starts afresh and the outer one's includes it).
  std::size_t LargestAllocation() const;

 private:
  int64_t start_;
  std::size_t outerLargest_;
};

}  // namespace vellisant::test
