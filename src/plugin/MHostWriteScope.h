#pragma once
// Marks the calling thread, while a scope lives, as inside a host's write
// of a parameter from its own thread (a VST 3 controller's value). Hosts set
// values one after another, thousands at a time: what such a write leaves
// to rebuild (a shape's wave table) goes to the rebuild worker instead of
// being built on the spot, and the processing takes it when it is ready.
//
//   MHostWriteScope scope;   // around the host's write
//   ...
//   if (MHostWriteScope::Active()) { /* leave the rebuild to the worker */ }
//
// Threads: any; the mark is the calling thread's own.

class MHostWriteScope {
 public:
  MHostWriteScope() noexcept;
  ~MHostWriteScope();
  MHostWriteScope(const MHostWriteScope&) = delete;
  MHostWriteScope& operator=(const MHostWriteScope&) = delete;

  static bool Active() noexcept;

 private:
  bool previous_;
};
