#pragma once
// A multiparameter: one value from 0 to 1 that drives its targets at once,
// in one of four modes: Normal (the value through each target's shape and
// range mode), Switch (a position that glides from one end to the other on
// a push), Trigger (glides up to 1 and back to 0 on a push) and Banks (each
// target keeps one value per bank; the value picks a point between banks).
//
// Threads: ApplyValue runs on the audio thread (the per-block switch
// advance) and on GUI threads; every read and write of the targets happens
// under the multiparameters' lock (GetMultiParametersGlobalLock,
// re-entrant). The driving value is read before the lock is taken. The
// parameter writes happen under that lock too; the locks a write can take
// below it (MTargetWriteGuard) are taken before it. On the audio thread the
// caller has already made its single tries of them, so none is waited for.

#include "adapter/MModulationTargetOwner.h"
#include "adapter/MParameterToEdit.h"
#include "adapter/MParameterToEditContainer.h"
#include "foundation/MEnumNameHash.h"
#include "foundation/MString.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MPluginParameter.h"

#include <cstdint>

class MXMLStoreContext;

// A multiparameter's mode (MMultiParameter::Mode).
enum class MAdapterMultiParameterMode : int32_t {
  Normal,
  Switch,
  Trigger,
  Banks,
};

template <>
struct MEnumDeclaration<MAdapterMultiParameterMode> {
  static const MEnumNameHash& Names() noexcept;
};

// How a multiparameter reads its bank values (MMultiParameter::ValueMode).
enum class MAdapterMultiParameterValueMode : int32_t {
  Percents,
  ByFirstParameter,
};

template <>
struct MEnumDeclaration<MAdapterMultiParameterValueMode> {
  static const MEnumNameHash& Names() noexcept;
};

class MMultiParameter : public MParameterToEditContainer<MMultiParameterParameter> {
 public:
  using Mode = MAdapterMultiParameterMode;
  using ValueMode = MAdapterMultiParameterValueMode;
  static constexpr int32_t kMaxBankCount = 32;

  // The container part, the records, Reset, sample rate 0 and one disabled
  // target.
  MMultiParameter();
  ~MMultiParameter() override = default;

  // Closes this multiparameter's editor window through the owner.
  void ReleaseEditor() override;

  // Defaults: one disabled target (its other fields stay), the three
  // records declared anew, Normal mode, Percents, not learning, at rest at
  // position 0, bank count 4, empty texts. Under the multiparameters' lock.
  void Reset();

  // Writes the current value into every enabled target (skipping a target
  // whose parameter was not found); with notify the automation block then
  // sends its values to the host. Does nothing while learning, and nothing
  // on a call that comes back into the same multiparameter. Throws "Could
  // not acquire mutex." (nothing written). Any thread.
  void ApplyValue(bool notify);
  // The extra records of targets 2 to 4 into those targets, under the lock.
  void SyncTargetRanges();
  // One push of the switch or trigger (Switch and Trigger modes).
  void PushSwitch();
  // Audio thread, once per processed block in Switch and Trigger modes (not
  // while learning): pushes the switch when the Value's state asks for it,
  // advances the glide by `samples`, then applies the value. A glide time
  // of 0 reaches the end within the block.
  void ProcessSwitch(int32_t samples);
  // Reorders the banks so that target t's values rise (or fall), then
  // applies the value. A position outside the list does nothing.
  void SortBanks(int32_t t, bool descending);

  // The value the multiparameter at x gives its first target: x in Banks
  // mode, else the first target's shape and range mapping (x itself
  // without targets).
  double MapToFirstTarget(double x);
  // The x in [lo, hi] whose mapping onto the first target gives y, by
  // bisection, for rising and falling mappings; returns the lower end of
  // the final interval. Changes nothing but the shape's evaluation
  // position. GUI thread, no lock.
  static double FindValueForTarget(const double& y, double lo, double hi, MMultiParameter& multiParameter,
                                   const double& tolerance);

  // The Value record's converter (owner: the multiparameter): the texts of
  // MMultiParameterText at the record's value; a typed text is read into
  // the record without applying it.
  static void GetValueText(MString& out, MPluginParameter& record, const MString& text);

  // The multiparameter's element (mode 1 saves, 0 loads): its attributes,
  // then one "Parameter" child per target (an element without children is
  // the older one-target form). Loading keeps the first target's object,
  // stops the switch at the side of the loaded value and throws "Value
  // doesn't have correct format." for bank data of the wrong length (the
  // attributes read before stay). A loaded bank count is limited to 2..32.
  // Under the multiparameters' lock, on any thread but the audio thread.
  void Store(MXMLStoreContext& context);

  // Loads or saves a target list, one child element per target (exact
  // name, document order). Loading with clearFirst empties the list first;
  // loaded targets are appended as they are (the caller sets converters).
  static void StoreTargets(MXMLStoreContext& context, MOwnedList<MMultiParameterParameter, 2>& list,
                           const MString& elementName, bool clearFirst, MMultiParameter& multiParameter);

  bool IsBanksMode() const noexcept { return mode >= static_cast<uint32_t>(Mode::Banks); }
  // The bank values a store or an application may touch for a bank count:
  // 0 to 32 (a stored count can be anything).
  static int32_t StoredBankCount(int32_t count) noexcept {
    return count < 0 ? 0 : (count > kMaxBankCount ? kMaxBankCount : count);
  }
  // The value in force of the Value record.
  double GetCurrentValue() const noexcept { return valueRecord.GetEffectiveFloat(); }

  MString name;
  MString group;
  MString info;
  MPluginParameter enabledRecord;
  MPluginParameter valueRecord;
  MAudioPlugin::AutomationAdapter* automationBlock = nullptr;
  uint32_t valueMode = 0;
  uint8_t moving = 0;
  double switchPosition = 0.0;
  double direction = 1.0;
  double sampleRate = 0.0;
  MPluginParameter switchTimeRecord;
  int32_t number = 0;
  uint8_t applying = 0;
  uint32_t mode = 0;
  int32_t bankCount = 4;
};
