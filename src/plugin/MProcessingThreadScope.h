#pragma once
// Marks the calling thread, while a scope lives, as the one inside the
// plug-in's process call. What a host's change reaches from there (a
// multiparameter writing its targets) only tries the locks that the GUI and
// the state calls hold, and leaves its work for the next block when one is
// busy, instead of making the block wait.
//
//   MProcessingThreadScope scope;   // around the format's process call
//   ...
//   if (MProcessingThreadScope::Active()) { /* tries only */ }
//
// Threads: any; the mark is the calling thread's own.

class MProcessingThreadScope {
 public:
  MProcessingThreadScope() noexcept;
  ~MProcessingThreadScope() { *processing_ = previous_; }
  MProcessingThreadScope(const MProcessingThreadScope&) = delete;
  MProcessingThreadScope& operator=(const MProcessingThreadScope&) = delete;

  static bool Active() noexcept;
  // True on a thread that has been inside a process call: a host's audio
  // thread, whose calls between blocks (a VST 2.4 host's setParameter) must
  // not wait or allocate either.
  static bool Processed() noexcept;

 private:
  // The thread's mark, found once: a library's thread-local costs a lookup.
  bool* processing_;
  bool previous_;
};
