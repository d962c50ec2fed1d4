#pragma once
// The bodies of the adapter's modulator row: the buttons, check boxes and
// pencils at the bottom of the editor body, the modulators menu, the learn
// menus and the change handler of the multiband editor's own knobs. The
// editor half installs them; while none is installed (no window system)
// there are no such controls and the adapter's handlers do nothing.
//
// Threads: GUI thread only, except Installed(), which any thread may read.
//
// The controls the adapter hands on, which it knows only by name, come as
// MOpaquePointer: the half takes them back as controls, and one handed as
// anything else is no control.

#include "foundation/MOpaquePointer.h"

#include <cstdint>

class MAudioEffectPluginToAudioPluginAdapter;
class MObject;

class MModulatorRowServices {
 public:
  virtual ~MModulatorRowServices() = default;

  // Fills the "LFOs" container of an editor build.
  virtual void CreateModulatorButtons(MAudioEffectPluginToAudioPluginAdapter& adapter, MOpaquePointer container) = 0;
  // The modulator index 0 to 3 a control of the row carries (its attached
  // data under key 0); false for one that carries none.
  virtual bool GetModulatorIndex(MObject* control, int32_t& index) = 0;
  // The handlers' bodies; `source` is the control that fired.
  virtual void OnModulatorLearnMenu(MAudioEffectPluginToAudioPluginAdapter& adapter, MOpaquePointer source) = 0;
  virtual void OnModulatorEnableCheckBox(MAudioEffectPluginToAudioPluginAdapter& adapter, MObject* source) = 0;
  virtual void ShowModulatorsMenu(MAudioEffectPluginToAudioPluginAdapter& adapter) = 0;
  virtual void OnModulatorsMenu(MAudioEffectPluginToAudioPluginAdapter& adapter) = 0;
  virtual void OnCustomParameterControlChanged(MAudioEffectPluginToAudioPluginAdapter& adapter, MObject* source) = 0;

  // The installed services; null while there is no window system.
  static MModulatorRowServices*& Installed() {
    static MModulatorRowServices* services = nullptr;
    return services;
  }
};
