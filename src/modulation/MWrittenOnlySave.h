#pragma once
// Marks, on the saving thread, a settings save whose tree is only written
// out and never read back (MXMLStoreContext::writtenOnly), for Save
// routines that are reached without the store context: the modulators'
// shapes may then put an element written before in their place.

class MWrittenOnlySave {
 public:
  // Marks the thread's saves while it lives when writtenOnly is set; the
  // mark before it comes back at its end.
  explicit MWrittenOnlySave(bool writtenOnly) : previous_(active_) { active_ = writtenOnly; }
  ~MWrittenOnlySave() { active_ = previous_; }
  MWrittenOnlySave(const MWrittenOnlySave&) = delete;
  MWrittenOnlySave& operator=(const MWrittenOnlySave&) = delete;

  static bool IsActive() noexcept { return active_; }

 private:
  static inline thread_local bool active_ = false;
  bool previous_;
};
