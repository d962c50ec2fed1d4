#pragma once
// The locks a target parameter's write can take below the drivers' own
// locks: the plug-in's processing lock (the lock of every hosted effect, so
// of the effects' special wrappers) and the owner's settings lock (the
// shape lock of the adapter's special wrappers). A driver that writes its
// targets (a multiparameter applying its value, a modulator restoring its
// targets) takes them first, in lock order, and only then its own lock; a
// write under the driver's lock then finds them held and never takes a
// lower lock while a higher one is held.
//
// Threads: GUI and host threads wait for both without limit. The audio
// thread already holds the processing lock and must not wait for the shape
// lock: it makes one try (tryOnly) and skips the writes for that block when
// the try fails.

#include "foundation/threads/MLock.h"

#include <cstdint>

class MModulationTargetOwner;

class MTargetWriteGuard {
 public:
  // Without an owner nothing is taken (and the guard counts as held). A
  // wait that fails throws "Could not acquire mutex." with nothing held.
  explicit MTargetWriteGuard(MModulationTargetOwner* owner, bool tryOnly = false);
  ~MTargetWriteGuard();
  MTargetWriteGuard(const MTargetWriteGuard&) = delete;
  MTargetWriteGuard& operator=(const MTargetWriteGuard&) = delete;

  // False only after a try that did not get every lock (none is then held).
  bool IsHeld() const noexcept { return held_; }

 private:
  void ReleaseAll() noexcept;

  MSynchronizer* locks_[2] = {};
  int32_t count_ = 0;
  bool held_ = true;
};
