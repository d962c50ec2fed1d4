#pragma once
// The latest value per host parameter, each index once and in the order it
// was first put: the values a block could not apply yet (a lock was busy)
// or that it hands the host with its output. Sized on the host thread;
// Put and Drain on the audio thread, which they never make allocate.

#include "foundation/threads/MLock.h"
#include "plugin/MLockOrder.h"
#include "plugin/MTryLockGuard.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class MHostValueTable {
 public:
  // Host thread: room for n indices, all unset.
  void Resize(std::size_t n);
  // A later value of an index already put replaces its value, keeping its
  // place; an index out of range is ignored.
  void Put(int32_t index, double value) noexcept;
  bool IsEmpty() const noexcept { return list_.empty(); }
  // Each index put since the last drain with its latest value, in order;
  // the table is empty after.
  template <class Take>
  void Drain(Take&& take) {
    for (const int32_t index : list_) {
      set_[std::size_t(index)] = 0;
      take(index, values_[std::size_t(index)]);
    }
    list_.clear();
  }

  // Audio thread, before a block's parameter changes: one try at the
  // plug-in lock and, when it is taken, one at the processing lock (in the
  // lock order); neither is waited for, as the GUI holds them while it
  // changes settings. With both held the waiting values go to `apply` (a
  // drain) and then `then(true)` runs under the locks; else `then(false)`
  // runs without them and the values keep waiting for the next block.
  template <class Apply, class Then>
  void ApplyWaiting(MSynchronizer& pluginLock, MSynchronizer& processingLock, Apply&& apply, Then&& then) {
    MTryLockGuard plugin(&pluginLock, MLockLevel::Plugin);
    MTryLockGuard processing(plugin.Held() ? &processingLock : nullptr, MLockLevel::Processing);
    const bool held = plugin.Held() && processing.Held();
    if (held) Drain(apply);
    then(held);
  }

 private:
  std::vector<double> values_;
  std::vector<uint8_t> set_;
  std::vector<int32_t> list_;
};
