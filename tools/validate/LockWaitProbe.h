#pragma once
// Counts the calls by which the calling thread may wait for a lock (mutex
// lock, timed lock, read and write lock of a read-write lock, semaphore wait,
// condition wait) while a probe is alive. Tries (trylock) are not counted,
// nor is taking again a re-entrant mutex the thread holds: neither waits. The program replaces the system's entries
// with counting forwarders (LockWaitProbe.cpp) that a plug-in library loaded into it binds to as well.
//
// Under ThreadSanitizer, which wraps the same entries itself, nothing is
// replaced and Available() is false.
//
//   LockWaitProbe probe;
//   plugin.Process(...);
//   EXPECT_EQ(probe.Waits(), 0);

#include <cstdint>

namespace vellisant::validate {

class LockWaitProbe {
 public:
  LockWaitProbe();
  ~LockWaitProbe();
  LockWaitProbe(const LockWaitProbe&) = delete;
  LockWaitProbe& operator=(const LockWaitProbe&) = delete;

  // Calls by this thread since this probe was made.
  std::int64_t Waits() const;
  static bool Available();

 private:
  std::int64_t start_;
};

}  // namespace vellisant::validate
