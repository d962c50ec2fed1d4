#pragma once
// Looking a driver's targets up again by identifier after the parameters
// were rebuilt, and the learn pass that the learn menu starts and stopping
// ends. A target whose parameter is gone (or no longer used) is removed; the
// first target object is never exchanged (a replacement is copied into it),
// so the container's record table stays valid; a last target left without
// its parameter stays, disabled, on parameter 0.
//
// Threads: GUI thread. Each operation holds the driver kind's lock (the
// modulators' or the multiparameters'); a lock that cannot be taken throws
// "Could not acquire mutex." and nothing changes.

#include "adapter/MParameterToEditContainer.h"
#include "foundation/threads/MLock.h"
#include "plugin/MLockOrder.h"

#include <cstdint>

class MAudioPlugin;

namespace target_relinking {

// The lock and its level of a driver kind.
template <class P>
struct DriverLock;
template <>
struct DriverLock<MLFOParameter> {
  static MSynchronizer& Get() noexcept;
  static constexpr MLockLevel kLevel = MLockLevel::Modulators;
};
template <>
struct DriverLock<MMultiParameterParameter> {
  static MSynchronizer& Get() noexcept;
  static constexpr MLockLevel kLevel = MLockLevel::MultiParameters;
};

}  // namespace target_relinking

// Every target looked up by its identifier in `plugin` (exact lookup).
template <class P>
void RelinkTargets(MParameterToEditContainer<P>& driver, MAudioPlugin& plugin);

// Begins a learn pass; with clear only the first target is kept, and it
// survives the pass only if it learns a range. The driver's editor is
// closed first. `captions` runs under the lock at the end (the adapter
// refreshes its driver buttons there); null: none.
template <class P>
void StartLearn(MParameterToEditContainer<P>& driver, bool clear, void (*captions)(void*), void* context);

// Ends a learn pass: targets that learned nothing are pruned, the others
// enabled.
template <class P>
void RemoveUnusedTargets(MParameterToEditContainer<P>& driver, void (*captions)(void*), void* context);

// The learn menu's choice: 0 "Learn", 1 "Clear & Learn"; any other choice
// goes to the driver's menu hook.
template <class P>
void OnLearnMenuChoice(MParameterToEditContainer<P>& driver, int32_t choice, void (*captions)(void*), void* context);

extern template void RelinkTargets(MParameterToEditContainer<MLFOParameter>&, MAudioPlugin&);
extern template void RelinkTargets(MParameterToEditContainer<MMultiParameterParameter>&, MAudioPlugin&);
extern template void StartLearn(MParameterToEditContainer<MLFOParameter>&, bool, void (*)(void*), void*);
extern template void StartLearn(MParameterToEditContainer<MMultiParameterParameter>&, bool, void (*)(void*), void*);
extern template void RemoveUnusedTargets(MParameterToEditContainer<MLFOParameter>&, void (*)(void*), void*);
extern template void RemoveUnusedTargets(MParameterToEditContainer<MMultiParameterParameter>&, void (*)(void*), void*);
extern template void OnLearnMenuChoice(MParameterToEditContainer<MLFOParameter>&, int32_t, void (*)(void*), void*);
extern template void OnLearnMenuChoice(MParameterToEditContainer<MMultiParameterParameter>&, int32_t, void (*)(void*),
                                       void*);
