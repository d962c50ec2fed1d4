#pragma once
// Rebuilds of signal generator tables away from the audio thread.
//
// Rebuild runs on the calling thread: under the generator's LockTarget it
// takes the pending flag and copies the settings into a generator of the
// call's own (one kept from an earlier call), builds that copy without any
// lock, and publishes the table under LockTarget again. A rebuild whose copy is older than the table
// published last (a load or a later rebuild came between) is dropped.
//
// Request hands the generator to one worker thread of the process, which
// rebuilds the same way. It takes no lock and allocates nothing, so the
// audio thread may call it: a fixed queue, one flag per generator, a
// semaphore post.
//
// A generator is forgotten on destruction: Forget waits while the worker
// holds it, and the worker leaves alone a generator being destroyed (and
// gives up waiting for its lock).

#include <cstdint>

class MSignalGenerator;

class MSignalGeneratorRebuilder {
 public:
  // Starts the worker (any thread but the audio thread; once).
  static void Start();
  // The audio thread or any other: queues the generator's pending rebuild.
  // False when the queue is full (or the worker has stopped); true also
  // when the generator waits in the queue already.
  static bool Request(MSignalGenerator& generator) noexcept;
  // Not the audio thread: the pending rebuild now, as above. `wait` false
  // only tries LockTarget (false when it is busy; the flag stays set).
  static bool Rebuild(MSignalGenerator& generator, bool wait);
  // The generator's destructor.
  static void Forget(MSignalGenerator& generator) noexcept;
  // Until every queued rebuild has finished (tests, and hosts' offline
  // renders that want a change in the next block).
  static void WaitIdle();
  // Rebuilds the worker finished since the process started.
  static int64_t GetCompletedCount() noexcept;

 private:
  struct Internal;
};
