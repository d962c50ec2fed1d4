#pragma once
// The effect-to-plug-in adapter's model and its own automation parameters:
// four modulators, four multiparameters, 32 MIDI controller and 32 note
// controller records, the editor-window holders and the wrapper table, the
// creation of their automation wrappers, the relinking of targets after the
// parameters were rebuilt, learn passes, and the teardown order.
//
// Teardown: the destructor closes the editor and clears every automation
// wrapper first, so no wrapper points into the model while it goes; the
// members then go in the reverse of their declaration: note controllers,
// controllers, multiparameters, modulators, the wrapper table, the
// multiparameters' editor holders, the modulators' editor holders, and the
// MAudioPlugin part last.
//
// Threads: construction, the creators, relinking and teardown on the GUI
// thread with processing stopped; the change handlers on the GUI thread
// (posted), except ApplyMultiParameterLocked, which runs synchronously on
// the thread that sets a multiparameter's value.

#include "adapter/CreateEffectParameterWrappers.h"
#include "adapter/MAdapterLFO.h"
#include "adapter/MController.h"
#include "adapter/MEffectAdapterLayer.h"
#include "adapter/MEffectAdapterState.h"
#include "adapter/MModulationTargetOwner.h"
#include "adapter/MMultiParameter.h"
#include "foundation/MTaggedValue.h"
#include "foundation/threads/MEvent.h"
#include "foundation/threads/MLock.h"
#include "plugin/MAudioPlugin.h"

#include <cstdint>

class MControl;

class MAudioEffectPluginToAudioPluginAdapter : public MEffectAdapterLayer,
                                               public MEventTarget,
                                               public MModulationTargetOwner {
 public:
  static constexpr int32_t kModulatorCount = 4;
  static constexpr int32_t kMultiParameterCount = 4;
  // Order keys of the adapter's own parameters.
  static constexpr int32_t kControllerOrder = 73;
  static constexpr int32_t kExtraTargetOrder = 71;

  MAudioEffectPluginToAudioPluginAdapter();
  ~MAudioEffectPluginToAudioPluginAdapter() override;

  // --- MModulationTargetOwner --------------------------------------------------
  MAudioPlugin& GetTargetPlugin() override { return *this; }
  // The shape lock: it guards the modulators' generators and envelopes too.
  MSynchronizer& GetSettingsLock() override { return effectState.shapeLock; }
  void ReleaseMultiParameterEditor(int32_t number) override;
  // The modulator's editor window goes the same way.
  void ReleaseModulatorEditor(int32_t number);

  // --- parameters (GUI thread, processing stopped) ----------------------------
  void CreateModulatorParameters();
  void CreateMultiParameterParameters();
  void CreateControllerParameters();
  // While the parameter-rebuild flag is set: removes the temporary blocks,
  // wraps the effects anew, numbers, relinks the drivers by identifier and
  // the controller records by name, and reconnects open editors.
  void RelinkAllTargets();

  // --- the modulators -----------------------------------------------------------
  // Set-up (the processing locks held): the layer's preparation, then each
  // modulator's engine for the rate and the longest block the core hands
  // on, joined to the ramp state's phase-sync groups.
  void InitProcessing_LockedPart() override;
  // Audio thread: one block of modulator `number`.
  void RunModulator(int32_t number, const ProcessingInfo& info, float** inputs, int32_t samples,
                    int32_t channels) override;
  // The full modulator element; a missing element resets the modulator.
  void StoreModulatorElement(int32_t number, MXMLStoreContext& context) override;
  void ResetModulator(int32_t number) override;
  // The layer's update, then the automated values the modulators wrote
  // since the last one go to the host.
  void ProcessUpdate() override;

  // --- randomisation (GUI thread) ----------------------------------------------
  // One coin: random modulators, or every modulator restores its targets
  // and goes off.
  virtual void GenerateRandomModulation();
  // Under the plug-in, editor and processing locks: every parameter block
  // randomised by the amount, at 1.0 the modulation too, then processing
  // re-initialised.
  virtual void GenerateRandomSettings(double amount);
  // Settings mixed from the plug-in presets' randomizer folder; the mixing
  // count (0: nothing changed).
  virtual int32_t GenerateRandomSettingsSmart();
  // The values of the named multiparameters randomised and applied.
  virtual void GenerateRandomSettingsForMultiParameters(double amount);
  // Under the processing lock: 0 to 3 modulators (one draw) get random
  // targets and settings and run; the others restore their targets and go
  // off.
  void RandomizeModulators();
  // One modulator's random targets and settings: its targets restored
  // while it is on, random targets, settings mixed from its presets'
  // randomizer folder, targets whose parameter is gone dropped, the current
  // values taken as saved values.
  void OnRandomizeModulator(MAdapterLFO& modulator);
  // Every modulator that is on gives its enabled targets their saved
  // values; the modulators stay on.
  void RestoreModulatedParameters();

  // --- learn passes (GUI thread) --------------------------------------------
  void StartLearn(MAdapterLFO& modulator, bool clear);
  void StartLearn(MMultiParameter& multiParameter, bool clear);
  void RemoveUnusedTargets(MAdapterLFO& modulator);
  void RemoveUnusedTargets(MMultiParameter& multiParameter);

  // --- handlers ---------------------------------------------------------------
  // GUI thread (posted change events).
  void OnModulatorEnabledChanged(MOnNotifyParams& params);
  void RefreshModulatorEditors(MOnNotifyParams& params);
  void RefreshModulatorEditorsAndShapes(MOnNotifyParams& params);
  void OnFollowerParameterChanged(MOnNotifyParams& params);
  void RefreshControllerEditor(MOnNotifyParams& params);
  void RefreshMultiParameterEditors(MOnNotifyParams& params);
  void OnMultiParameterValueEvent(MOnNotifyParams& params);
  // The thread that sets the value: applies the multiparameter under the
  // settings lock (waited for without limit), without notifying the host.
  void ApplyMultiParameterLocked(MOnNotifyParams& params);
  // GUI thread: a multiparameter button's click applies its multiparameter
  // with host notification, then updates its controls after the lock.
  void OnMultiParameterButtonClick(MOnClickParams& params);

  // --- the model, in the order of its teardown's reverse ---------------------
  // The first settings lock: around multiparameter changes and processing
  // set-up.
  MLock settingsLock;
  MEffectAdapterState effectState{*this};
  MObject* modulatorEditors[kModulatorCount] = {};
  MOwnedPointer modulatorEditorHolders[kModulatorCount];
  MObject* multiParameterEditors[kMultiParameterCount] = {};
  MOwnedPointer multiParameterEditorHolders[kMultiParameterCount];
  MEffectWrapperTable wrapperTable;
  MAdapterLFO modulators[kModulatorCount];
  MMultiParameter multiParameters[kMultiParameterCount];
  MController controllers[MController::kCount];
  MNoteController noteControllers[MNoteController::kCount];
  // Set once the parameters exist; the value events update controls only
  // then.
  bool ready = false;

 private:
  // The multiparameter whose index a wrapper carries, or -1.
  static int32_t MultiParameterIndexOf(const MOnNotifyParams& params) noexcept;
  static void UpdateCaptions(void* adapter);
};
