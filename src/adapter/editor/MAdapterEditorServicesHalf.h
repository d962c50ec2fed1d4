#pragma once
// The adapter's editor refreshes as the editor half answers them. The
// modulator, multiparameter and MIDI settings windows and the driver
// buttons are not part of this editor yet, so every refresh finds nothing
// to refresh and a button carries no multiparameter.
//
// Threads: GUI thread.

#include "adapter/MAdapterEditorServices.h"

class MAdapterEditorServicesHalf final : public MAdapterEditorServices {
 public:
  void RefreshModulatorEditors(MAudioEffectPluginToAudioPluginAdapter& adapter, bool shapes) override;
  void RefreshMultiParameterEditors(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  void RefreshControllerEditor(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  void RepaintModulatorButtons(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  void UpdateModulatorNames(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  void UpdateMultiParameterNames(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  void UpdateMultiParameterControl(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index) override;
  void UpdateMultiParameterControls(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index) override;
  bool GetMultiParameterButtonIndex(MControl* button, int32_t& index) override;
};

// Installs the services once per process; later calls change nothing.
void InstallAdapterEditorServices();
