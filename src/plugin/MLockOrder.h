#pragma once
// The one order in which the plug-in's code takes several locks. A thread
// that holds a lock takes only locks of a higher level, or one it already
// holds (the locks are re-entrant):
//
//   1 Plugin           the plug-in lock of MAudioPlugin
//   2 Editor           the editor lock of MAudioPlugin
//   3 Processing       the processing lock of MAudioPlugin
//   4 Settings         the effect adapter's first settings lock
//   5 Shape            the effect adapter's second settings lock (the shape lock)
//   6 Modulators       GetModulatorsGlobalLock()
//   7 MultiParameters  GetMultiParametersGlobalLock()
//   8 Update           the update lock of MAudioPlugin: taken alone or last;
//                      nothing is taken while it is held
//
// Debug builds check every acquisition made through MOrderedLockGuard (or
// announced with MLockOrder::NoteAcquire) against the locks the calling
// thread holds, and call the violation handler on a lock taken out of
// order. Release builds compile the checks away. The per-thread record is
// a small fixed array: checking never allocates, so the audio thread may
// use it.

#include "foundation/threads/MLock.h"

#include <cstdint>

enum class MLockLevel : int32_t {
  Plugin = 1,
  Editor = 2,
  Processing = 3,
  Settings = 4,
  Shape = 5,
  Modulators = 6,
  MultiParameters = 7,
  Update = 8,
};

namespace MLockOrder {

#ifdef NDEBUG
inline constexpr bool kChecked = false;
#else
inline constexpr bool kChecked = true;
#endif

// Called with the highest level the thread holds and the level it asked
// for. The default handler reports the pair and aborts.
using ViolationHandler = void (*)(MLockLevel held, MLockLevel wanted);
// Installs a handler (null: the default); returns the previous one.
ViolationHandler SetViolationHandler(ViolationHandler handler) noexcept;

// Before `lock` is taken, and after it was released. A single try cannot
// deadlock, so `check` false only records the lock.
void NoteAcquire(const void* lock, MLockLevel level, bool check = true) noexcept;
void NoteRelease(const void* lock) noexcept;

// The highest level the calling thread holds; 0 when it holds none.
int32_t GetHeldLevel() noexcept;

}  // namespace MLockOrder

// Holds `lock` for its scope after checking the order: waits without limit,
// or with MSynchronizer::kNoWait makes one try. A lock that is not taken
// throws MException "Could not acquire mutex." (nothing is then held).
class MOrderedLockGuard {
 public:
  MOrderedLockGuard(MSynchronizer& lock, MLockLevel level, int32_t timeoutMs = MSynchronizer::kWaitForever);
  ~MOrderedLockGuard();
  MOrderedLockGuard(const MOrderedLockGuard&) = delete;
  MOrderedLockGuard& operator=(const MOrderedLockGuard&) = delete;

 private:
  MSynchronizer* lock_;
};
