#pragma once
// The live plug-in instances of one host interface. The module lives while
// instances of any interface do: the first instance starts the framework,
// the last one of all the counts to go deletes the module, and the next
// instance starts it again. A host may load the one library through both
// formats; its last VST 2.4 instance must not take the module from under a
// VST 3 one.
//
// Threads: hosts create and delete instances on their main thread, but two
// hosts in one process (or a host's scanning threads) may do so at once, so
// starting, counting and deleting the module all happen under one lock,
// GetInstanceLock, which a host entry holds from the framework start-up
// until its instance is counted.

#include "foundation/threads/MLock.h"

#include <atomic>
#include <cstdint>

class MHostInstanceCount {
 public:
  constexpr MHostInstanceCount() noexcept = default;
  MHostInstanceCount(const MHostInstanceCount&) = delete;
  MHostInstanceCount& operator=(const MHostInstanceCount&) = delete;

  // Under the instance lock.
  void Raise() noexcept;
  // Under the instance lock; deletes the module when no count has an
  // instance left.
  void Lower() noexcept;
  int32_t Get() const noexcept { return count_.load(std::memory_order_acquire); }

 private:
  std::atomic<int32_t> count_{0};
};

// The lock of start-up, counting and module deletion; re-entrant.
MLock& GetInstanceLock() noexcept;

// Raises a count for the life of the holder (a member of each adapter, so
// that a constructor that fails part-way lowers it again).
class MHostInstanceToken {
 public:
  explicit MHostInstanceToken(MHostInstanceCount& count) noexcept : count_(count) { count_.Raise(); }
  ~MHostInstanceToken() { count_.Lower(); }
  MHostInstanceToken(const MHostInstanceToken&) = delete;
  MHostInstanceToken& operator=(const MHostInstanceToken&) = delete;

 private:
  MHostInstanceCount& count_;
};
