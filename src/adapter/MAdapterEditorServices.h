#pragma once
// What the effect adapter's handlers need of its editors: refreshing the
// modulator, multiparameter and MIDI settings windows, the driver buttons
// and a multiparameter's control. The window layer installs an
// implementation; while none is installed (no window system) there is no
// editor and the handlers only change the model.
//
// Threads: GUI thread only, except Installed(), which any thread may read,
// and RefreshModulatorEditors, which any thread may call (off the GUI
// thread it posts one refresh there).
//
// The controls the adapter hands on, which it knows only by name, come as
// MOpaquePointer: the half takes them back as controls, and one handed as
// anything else is no control.

#include "foundation/MOpaquePointer.h"

#include <cstdint>

class MAudioEffectPlugin;
class MAudioEffectPluginToAudioPluginAdapter;
class MObject;
class MString;

class MAdapterEditorServices {
 public:
  virtual ~MAdapterEditorServices() = default;

  // Refresh of every open modulator editor; with shapes their sync panels
  // (and so the shape's rate) are updated too.
  virtual void RefreshModulatorEditors(MAudioEffectPluginToAudioPluginAdapter& adapter, bool shapes) = 0;
  virtual void RefreshMultiParameterEditors(MAudioEffectPluginToAudioPluginAdapter& adapter) = 0;
  // After a load: every open modulator and multiparameter editor binds its
  // targets anew and shows its driver's settings again.
  virtual void ReloadDriverEditors(MAudioEffectPluginToAudioPluginAdapter& adapter) { (void)adapter; }
  // The MIDI settings window's controller lists, when it is open.
  virtual void RefreshControllerEditor(MAudioEffectPluginToAudioPluginAdapter& adapter) = 0;
  // Repaints the row of modulator buttons, when it exists.
  virtual void RepaintModulatorButtons(MAudioEffectPluginToAudioPluginAdapter& adapter) = 0;
  // The captions of the driver buttons ("REC" while learning or recording).
  virtual void UpdateModulatorNames(MAudioEffectPluginToAudioPluginAdapter& adapter) = 0;
  virtual void UpdateMultiParameterNames(MAudioEffectPluginToAudioPluginAdapter& adapter) = 0;
  // The knob or switch of multiparameter `index` (0 to 3), and every
  // control bound to it.
  virtual void UpdateMultiParameterControl(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index) = 0;
  virtual void UpdateMultiParameterControls(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index) = 0;
  // The multiparameter index a button carries (its attached data under key
  // 0); false for a button that carries none.
  virtual bool GetMultiParameterButtonIndex(MOpaquePointer button, int32_t& index) = 0;

  // The modal "Select parameter" tree over `parent` (null: the plug-in's
  // editor window, if any), `current` preselected when a parameter has
  // that index: the chosen index, -1 when cancelled (or for a parent that
  // is no control), 0 for OK without a chosen row.
  virtual int32_t SelectParameter(MAudioEffectPluginToAudioPluginAdapter& adapter, MObject* parent, int32_t current) {
    (void)adapter;
    (void)parent;
    (void)current;
    return -1;
  }
  // Opens the MIDI settings window anew with controller record `index`
  // current (negative: the first), learning there with `learn`.
  virtual void OpenControllerEditor(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index, bool learn) {
    (void)adapter;
    (void)index;
    (void)learn;
  }

  // Opens modulator `index`'s editor window anew, replacing the previous
  // window object of that modulator.
  virtual void OpenModulatorEditor(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index) {
    (void)adapter;
    (void)index;
  }
  // Opens multiparameter `index`'s editor window anew.
  virtual void OpenMultiParameterEditor(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index) {
    (void)adapter;
    (void)index;
  }
  // The multiparameter button row: built into `parent`; the handlers of
  // its value controls (and the top panel's knobs), switch buttons and
  // pencil buttons, each with the control that fired.
  virtual void CreateMultiParameterButtons(MAudioEffectPluginToAudioPluginAdapter& adapter, MOpaquePointer parent) {
    (void)adapter;
    (void)parent;
  }
  virtual void OnMultiParameterControlChanged(MAudioEffectPluginToAudioPluginAdapter& adapter, MObject* source) {
    (void)adapter;
    (void)source;
  }
  virtual void OnMultiParameterSwitch(MAudioEffectPluginToAudioPluginAdapter& adapter, MOpaquePointer source) {
    (void)adapter;
    (void)source;
  }
  virtual void OnMultiParameterLearnButton(MAudioEffectPluginToAudioPluginAdapter& adapter, MOpaquePointer source) {
    (void)adapter;
    (void)source;
  }

  // An error message over the plug-in's editor window (none: over no
  // window).
  virtual void ShowError(MAudioEffectPluginToAudioPluginAdapter& adapter, const MString& message) {
    (void)adapter;
    (void)message;
  }

  // The plug-in whose parameters a panel of the adapter (the editor half's
  // parameter panel) shows; null while it shows none.
  virtual MAudioEffectPlugin* GetShownPlugin(MObject& panel) {
    (void)panel;
    return nullptr;
  }

  // The AGC batch or the ordinary measurement as the modifier keys say;
  // false when the services have no window to run it in.
  virtual bool ProcessPresetsWithAGC(MAudioEffectPluginToAudioPluginAdapter& adapter) {
    (void)adapter;
    return false;
  }

  // The installed services; null while there is no window system.
  static MAdapterEditorServices*& Installed() {
    static MAdapterEditorServices* services = nullptr;
    return services;
  }
};
