#pragma once
// The adapter's editor refreshes as the editor half answers them, the
// parameter selector, the MIDI settings and multiparameter windows and the
// AGC buttons, and the modulator row's captions. The modulator windows are
// not part of this editor yet: their refreshes find nothing to refresh.
//
// Threads: GUI thread.

#include "adapter/MAdapterEditorServices.h"

class MAdapterEditorServicesHalf final : public MAdapterEditorServices {
 public:
  void RefreshModulatorEditors(MAudioEffectPluginToAudioPluginAdapter& adapter, bool shapes) override;
  void RefreshMultiParameterEditors(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  // The open MIDI settings window's lists repaint and its value controls
  // show the records again.
  void RefreshControllerEditor(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  void RepaintModulatorButtons(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  void UpdateModulatorNames(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  void UpdateMultiParameterNames(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  void UpdateMultiParameterControl(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index) override;
  void UpdateMultiParameterControls(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index) override;
  bool GetMultiParameterButtonIndex(MControl* button, int32_t& index) override;
  int32_t SelectParameter(MAudioEffectPluginToAudioPluginAdapter& adapter, MControl* parent, int32_t current) override;
  // The window replaces the one the adapter held and opens modeless; a
  // failure goes to the adapter's error report.
  void OpenControllerEditor(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index, bool learn) override;
  // A new window of that index, replacing the one the adapter held.
  void OpenMultiParameterEditor(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index) override;
  // With Alt, Ctrl and Shift: each plug-in preset loaded, measured for
  // 5 s, corrected and saved under "Processing presets" (a cancel is read
  // before each preset; the measurement stays on). Otherwise the ordinary
  // measurement under its progress window; a run in which no audio block
  // was measured tells the user so.
  bool ProcessPresetsWithAGC(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
};

// Installs the services and the MIDI settings presets' bar once per
// process; later calls change nothing.
void InstallAdapterEditorServices();
