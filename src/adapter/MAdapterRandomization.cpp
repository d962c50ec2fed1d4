// The adapter's randomisers: modulation, settings by an amount, settings
// mixed from presets, and the multiparameters' values.

#include "adapter/MAllPluginLocks.h"
#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/MTargetWriteGuard.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "foundation/threads/MRandom.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MLockOrder.h"
#include "plugin/MPluginEditorView.h"

#include <cmath>

namespace {

// The saved values back into a modulator's enabled targets (caller holds
// the target-write locks and the modulators' lock).
void RestoreSavedValues(MAudioPlugin& plugin, MAdapterLFO& m) {
  // Only an enabled record with a saved value and a resolved index is written. A valueBackup of
  // -1.0 means nothing is saved, and an index of -1 means the name matched no parameter;
  // SetParameter must be given neither.
  for (MLFOParameter* target : m.targets)
    if (target->enabled != 0 && target->valueBackup >= 0.0 && target->index >= 0)
      plugin.SetParameter(target->index, target->valueBackup, false);
}

}  // namespace

void MAudioEffectPluginToAudioPluginAdapter::GenerateRandomModulation() {
  if (MRandom::NextCoin())
    RandomizeModulators();
  else
    RestoreModulatorTargets();
}

void MAudioEffectPluginToAudioPluginAdapter::RestoreModulatedParameters() {
  MOrderedLockGuard processing(processingLock, MLockLevel::Processing);
  // Taken after the processing lock and before the modulators' lock, since RestoreSavedValues
  // writes parameters while it walks the targets.
  MTargetWriteGuard writes(this);
  MOrderedLockGuard guard(GetModulatorsGlobalLock(), MLockLevel::Modulators);
  for (MAdapterLFO& m : modulators)
    if (m.enabledRecord.asBool.state.Load() != 0) RestoreSavedValues(*this, m);
}

void MAudioEffectPluginToAudioPluginAdapter::RandomizeModulators() {
  {
    MOrderedLockGuard processing(processingLock, MLockLevel::Processing);
    // Two bits of the state give 0 to 3 modulators to start: a shifted state ending in binary 110
    // leaves 2, so modulators[0] and modulators[1] are randomised and the rest only restored.
    const int32_t running = static_cast<int32_t>((MRandom::NextState() >> 16) & 3u);
    // The running modulators' targets go back to their saved values before any target is replaced;
    // otherwise a value in mid-sweep would be taken as the new saved one.
    RestoreModulatedParameters();
    for (int32_t i = 0; i < kModulatorCount; ++i) {
      MAdapterLFO& m = modulators[i];
      if (i < running) {
        m.enabledRecord.asBool.state = 1;
        m.appliedEnabled = 1;
        OnRandomizeModulator(m);
      } else {
        m.RestoreTargetValues();
      }
    }
  }
  // Outside the block, so this method's own hold on the processing lock has ended before the
  // editor updates.
  if (GetEditor() != nullptr) GetEditor()->Update();
}

void MAudioEffectPluginToAudioPluginAdapter::OnRandomizeModulator(MAdapterLFO& m) {
  MOrderedLockGuard processing(processingLock, MLockLevel::Processing);
  if (m.enabledRecord.asBool.state.Load() != 0) {
    MTargetWriteGuard writes(this);
    MOrderedLockGuard guard(GetModulatorsGlobalLock(), MLockLevel::Modulators);
    RestoreSavedValues(*this, m);
  }
  m.GenerateRandomTargets(*this);
  m.presets.RandomizeByMixingPresets();
  MOrderedLockGuard guard(GetModulatorsGlobalLock(), MLockLevel::Modulators);
  // Backwards, because deleting record i must not move the records still to be visited.
  for (int32_t i = m.GetTargetCount() - 1; i >= 0; --i) {
    MLFOParameter& target = m.GetTarget(i);
    const int32_t index = target.name.IsEmpty() ? -1 : FindParameterByExactName(target.name);
    target.index = index;
    if (index >= 0) {
      // The present value is what RestoreSavedValues will write back later.
      target.valueBackup = GetParameter(index);
    } else if (i == 0) {
      // The first record stays (it anchors the automation rows), cleared.
      target.enabled = 0;
      target.valueBackup = -1.0;
    } else {
      m.DeleteTarget(i);
    }
  }
}

void MAudioEffectPluginToAudioPluginAdapter::GenerateRandomSettings(double amount) {
  MAllPluginLocks locks(*this);
  for (int32_t i = 0; i < GetAutomationAdapterCount(); ++i) GetAutomationAdapterAt(i)->Randomize(amount);
  // Doubles next to 1.0 are at least about 1e-16 away, so only an amount of exactly 1.0 also
  // changes the modulation; 0.99 changes the settings alone.
  if (std::fabs(amount - 1.0) < 1e-50) GenerateRandomModulation();
  InitProcessing();
}

void MAudioEffectPluginToAudioPluginAdapter::GenerateRandomSettingsForMultiParameters(double amount) {
  MAllPluginLocks locks(*this);
  for (MMultiParameter& mp : multiParameters) {
    if (mp.name.IsEmpty()) continue;
    mp.valueRecord.Randomize(amount, true);
    // The processing lock, which the target writes take, is held already.
    MOrderedLockGuard guard(settingsLock, MLockLevel::Settings);
    mp.ApplyValue(true);
  }
  InitProcessing();
}

int32_t MAudioEffectPluginToAudioPluginAdapter::GenerateRandomSettingsSmart() {
  MAllPluginLocks locks(*this);
  const int32_t n = static_cast<int32_t>(pluginPresets.RandomizeByMixingPresets());
  // With no positive result the effect's special parameters, the modulation and the processing
  // state are left as they are.
  if (n > 0) {
    if (MAudioEffectPlugin* e = GetEffect()) {
      e->RandomizeSpecialParameters();
      e->RandomizeGroupsFromPresets();
    }
    GenerateRandomModulation();
    InitProcessing();
  }
  return n;
}
