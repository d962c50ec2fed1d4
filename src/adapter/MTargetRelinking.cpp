/*
 * Keeps a driver's targets in step with the plug-in's parameters, both after a rebuild of the
 * parameters and around a learn pass. RelinkTargets and RemoveUnusedTargets walk the target list
 * in place and hand a rejected target to DropTarget, whose result steers the walk. StartLearn
 * resets the learned range and keepOnlyIfLearned, and RemoveUnusedTargets later decides by them,
 * so those fields are the contract between the two. These three change the targets under the lock
 * of the driver's kind; OnLearnMenuChoice takes no lock itself.
 */
#include "adapter/MTargetRelinking.h"

#include "foundation/MException.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "plugin/MAudioPlugin.h"

#include <cmath>

namespace target_relinking {

MSynchronizer& DriverLock<MLFOParameter>::Get() noexcept { return GetModulatorsGlobalLock(); }
MSynchronizer& DriverLock<MMultiParameterParameter>::Get() noexcept { return GetMultiParametersGlobalLock(); }

}  // namespace target_relinking

namespace {

using target_relinking::DriverLock;

template <class P>
class DriverGuard {
 public:
  DriverGuard() : guard_(DriverLock<P>::Get(), DriverLock<P>::kLevel) {}

 private:
  MOrderedLockGuard guard_;
};

// Drops the target at i the way a target without a parameter goes: removed
// after the first; the first takes the second's contents (with bank values)
// when there is one; a lone first target is disabled. Returns the position
// to examine next, or -1 when the walk ends.
template <class P>
int32_t DropTarget(MParameterToEditContainer<P>& driver, int32_t i) {
  if (i >= 1) {
    // The following target moves down to i, so the same position is examined again.
    driver.DeleteTarget(i);
    return i;
  }
  if (driver.GetTargetCount() > 1) {
    P& first = driver.GetTarget(0);
    first = driver.GetTarget(1);
    driver.SetTargetConverters(first);
    driver.DeleteTarget(1);
    driver.PointFirstRow();
    return 0;
  }
  if (driver.GetTargetCount() == 0) throw MException("Index out of range.");
  driver.GetTarget(0).enabled = 0;
  return -1;
}

}  // namespace

template <class P>
void RelinkTargets(MParameterToEditContainer<P>& driver, MAudioPlugin& plugin) {
  DriverGuard<P> guard;
  int32_t i = 0;
  // The loop ends because each pass advances i, shortens the list or gets -1. With A gone, B
  // present and C gone, B is copied over A and position 0 is examined again; B passes, C is
  // deleted at position 1, and the count of 1 stops the walk.
  while (i >= 0 && i < driver.GetTargetCount()) {
    P& target = driver.GetTarget(i);
    target.index = plugin.FindParameterByExactName(target.name);
    if (target.index >= 0 && plugin.IsParameterUsed(target.index)) {
      ++i;
      continue;
    }
    // Never kept under a wrong index.
    target.index = 0;
    // This matters for a lone first target, which stays in the list disabled: its name and index
    // must agree.
    target.name = plugin.GetParameterID(0);
    i = DropTarget(driver, i);
  }
}

template <class P>
void StartLearn(MParameterToEditContainer<P>& driver, bool clear, void (*captions)(void*), void* context) {
  driver.ReleaseEditor();
  DriverGuard<P> guard;
  driver.learning = 1;
  driver.clearOnLearn = clear ? 1 : 0;
  if (clear) {
    driver.KeepFirstTargetOnly();
    if (driver.GetTargetCount() > 0) {
      P& first = driver.GetTarget(0);
      first.learnedMinimum = -1.0;
      first.learnedMaximum = -1.0;
      first.keepOnlyIfLearned = 1;
    }
  } else {
    for (int32_t i = 0; i < driver.GetTargetCount(); ++i) {
      P& target = driver.GetTarget(i);
      // -1 stands for nothing learned yet. RemoveUnusedTargets tests for it with < -0.5, so a
      // plain learn keeps an earlier target that was never moved.
      target.learnedMinimum = -1.0;
      target.learnedMaximum = -1.0;
      target.keepOnlyIfLearned = 0;
    }
  }
  if (captions != nullptr) captions(context);
}

template <class P>
void RemoveUnusedTargets(MParameterToEditContainer<P>& driver, void (*captions)(void*), void* context) {
  DriverGuard<P> guard;
  driver.learning = 0;
  int32_t i = 0;
  while (i >= 0 && i < driver.GetTargetCount()) {
    P& t = driver.GetTarget(i);
    // A single learned value is no range: 0.4 and 0.4 give false, and so do the initial -1 and -1.
    const bool learnedRange = t.learnedMaximum - 1e-20 > t.learnedMinimum;
    bool used;
    if (t.keepOnlyIfLearned != 0) {
      used = learnedRange;
    } else {
      const double v = t.value.asFloat.value.Load();
      const double m = t.maxValue.asFloat.value.Load();
      used = t.learnedMinimum < -0.5 || learnedRange || std::fabs(v - m) >= 1e-50;
    }
    if (used) {
      t.enabled = 1;
      ++i;
    } else {
      i = DropTarget(driver, i);
    }
  }
  if (captions != nullptr) captions(context);
}

template <class P>
void OnLearnMenuChoice(MParameterToEditContainer<P>& driver, int32_t choice, void (*captions)(void*), void* context) {
  if (choice == 0 || choice == 1) {
    StartLearn(driver, choice == 1, captions, context);
  } else {
    driver.HandleMenuChoice(choice);
  }
}

// The template bodies are visible only here, so another driver kind needs a DriverLock
// specialisation and its own instantiations here.
template void RelinkTargets(MParameterToEditContainer<MLFOParameter>&, MAudioPlugin&);
template void RelinkTargets(MParameterToEditContainer<MMultiParameterParameter>&, MAudioPlugin&);
template void StartLearn(MParameterToEditContainer<MLFOParameter>&, bool, void (*)(void*), void*);
template void StartLearn(MParameterToEditContainer<MMultiParameterParameter>&, bool, void (*)(void*), void*);
template void RemoveUnusedTargets(MParameterToEditContainer<MLFOParameter>&, void (*)(void*), void*);
template void RemoveUnusedTargets(MParameterToEditContainer<MMultiParameterParameter>&, void (*)(void*), void*);
template void OnLearnMenuChoice(MParameterToEditContainer<MLFOParameter>&, int32_t, void (*)(void*), void*);
template void OnLearnMenuChoice(MParameterToEditContainer<MMultiParameterParameter>&, int32_t, void (*)(void*), void*);
