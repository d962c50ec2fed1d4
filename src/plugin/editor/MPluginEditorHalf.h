#pragma once
// The plug-in object's editor half: what MAudioPlugin asks of its editor
// (MPluginEditorServices), the window services the GUI context installs
// (MPluginWindowServices) and the tablet-mode query of the controls. The
// product's library installs it while its static objects are made; without
// it the plug-in has no editor.
//
// Threads: InstallPluginEditor before any host entry (or a test's set-up);
// the rest on the GUI thread.

#include "plugin/MPluginEditorServices.h"

class MPluginEditorHalf final : public MPluginEditorServices {
 public:
  // Installs the dialogs', menus', help's and styles' services the controls
  // reach through their seams, once per process; false without a window
  // system.
  bool InitializeMWindows(MAudioPlugin& plugin) override;
};

// Installs the half once per process; later calls change nothing.
void InstallPluginEditor();
