#pragma once
// The adapter's editor refreshes as the editor half answers them, the
// parameter selector, the MIDI settings and multiparameter windows and the
// AGC buttons, the modulator windows and the driver rows' captions.
//
// Threads: GUI thread, except RefreshModulatorEditors (any thread: off
// the GUI thread it posts one refresh there).

#include "adapter/MAdapterEditorServices.h"

class MAdapterEditorServicesHalf final : public MAdapterEditorServices {
 public:
  void RefreshModulatorEditors(MAudioEffectPluginToAudioPluginAdapter& adapter, bool syncPanels) override;
  // A new window for the modulator, replacing its previous window object.
  void OpenModulatorEditor(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index) override;
  void RefreshMultiParameterEditors(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  void ReloadDriverEditors(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  // The open MIDI settings window's lists repaint and its value controls
  // show the records again.
  void RefreshControllerEditor(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  void RepaintModulatorButtons(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  void UpdateModulatorNames(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  void UpdateMultiParameterNames(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  void UpdateMultiParameterControl(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index) override;
  void UpdateMultiParameterControls(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index) override;
  bool GetMultiParameterButtonIndex(MOpaquePointer button, int32_t& index) override;
  // The multiparameter button row (MMultiParameterButtons); the queued
  // update reaches it once it exists.
  void CreateMultiParameterButtons(MAudioEffectPluginToAudioPluginAdapter& adapter, MOpaquePointer parent) override;
  void OnMultiParameterControlChanged(MAudioEffectPluginToAudioPluginAdapter& adapter, MObject* source) override;
  void OnMultiParameterSwitch(MAudioEffectPluginToAudioPluginAdapter& adapter, MOpaquePointer source) override;
  void OnMultiParameterLearnButton(MAudioEffectPluginToAudioPluginAdapter& adapter, MOpaquePointer source) override;
  // A parent that is not a control: cancelled (-1), nothing shown.
  int32_t SelectParameter(MAudioEffectPluginToAudioPluginAdapter& adapter, MObject* parent, int32_t current) override;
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
  // The message box of the dialogs over the plug-in's editor window.
  void ShowError(MAudioEffectPluginToAudioPluginAdapter& adapter, const MString& message) override;
  MAudioEffectPlugin* GetShownPlugin(MObject& panel) override;
};

// Installs the services and the MIDI settings presets' bar once per
// process; later calls change nothing.
void InstallAdapterEditorServices();
