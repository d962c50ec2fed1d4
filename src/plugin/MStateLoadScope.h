#pragma once
// Marks the calling thread, while a scope lives, as setting the values of a
// host's state (MAudioPlugin::ApplyStateValues). The state holds every value
// it sets, so what a write would derive from others (a harmonics analysis
// replacing the levels) is not asked for: the levels are the state's.
//
//   MStateLoadScope loading;   // around the state's writes
//   ...
//   if (!MStateLoadScope::Active()) { /* derive from the new setting */ }
//
// Threads: any; the mark is the calling thread's own.

class MStateLoadScope {
 public:
  MStateLoadScope() noexcept;
  ~MStateLoadScope();
  MStateLoadScope(const MStateLoadScope&) = delete;
  MStateLoadScope& operator=(const MStateLoadScope&) = delete;

  static bool Active() noexcept;

 private:
  bool previous_;
};
