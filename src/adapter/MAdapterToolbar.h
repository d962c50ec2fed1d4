#pragma once
// The bodies of the adapter's editor toolbar: the builder of the editor
// window's caption and the click handlers of its "Bypass" and "Panic"
// caption buttons. The editor half installs them; while none is installed
// (no window system) there is no toolbar.
//
// Threads: GUI thread, except Installed(), which any thread may read.

#include "foundation/MOpaquePointer.h"

class MAudioEffectPluginToAudioPluginAdapter;

class MAdapterToolbar {
 public:
  virtual ~MAdapterToolbar() = default;

  // While the editor is built, after its window exists: returns the control
  // the editor body goes into, handed as the control it is (MControl*).
  virtual MOpaquePointer CreateToolbar(MAudioEffectPluginToAudioPluginAdapter& adapter) = 0;
  // After the click stored the button's new state in the bypass flag.
  virtual void OnBypassButton(MAudioEffectPluginToAudioPluginAdapter& adapter) = 0;
  // Resets the processing state under the plug-in's locks; throws "Could
  // not acquire mutex." (nothing reset) when a lock cannot be taken.
  virtual void OnPanicButton(MAudioEffectPluginToAudioPluginAdapter& adapter) = 0;

  static MAdapterToolbar*& Installed() {
    static MAdapterToolbar* toolbar = nullptr;
    return toolbar;
  }
};
