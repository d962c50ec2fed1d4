#pragma once
// The plug-in object's editor half: the bodies of MAudioPlugin's editor
// operations (MPluginEditorServices), which make the window system, the
// editor control and its contents and fit the editor for the host's
// window; the window services the GUI context installs
// (MPluginWindowServices); and the tablet-mode query of the controls. The
// product's library installs it while its static objects are made; without
// it the plug-in has no editor.
//
// Threads: InstallPluginEditor before any host entry (or a test's set-up);
// the rest on the GUI thread.

#include "plugin/MPluginEditorServices.h"

class MModule;

class MPluginEditorHalf final : public MPluginEditorServices {
 public:
  // How InitializeMWindows makes the GUI context when the process has none:
  // by default MWindows::CreateInstance(module, null, null), the X11 window
  // system with the textured style, owned by the module. A test puts a
  // context on the off-screen backend in its place; null: the default.
  using ContextMaker = void (*)(MModule* module);
  static void SetContextMaker(ContextMaker maker) noexcept;

  // Installs the dialogs', menus', help's and styles' services the controls
  // reach through their seams, once per process; makes the context when
  // there is none. False when it cannot be made (no display).
  bool InitializeMWindows(MAudioPlugin& plugin) override;
  MAudioPlugin::MEditor* CreateEditorWindow(MAudioPlugin& plugin, MControl* parent, const MString& id) override;
  bool CreateEditor(MAudioPlugin& plugin) override;
  void PrepareEditor(MAudioPlugin& plugin) override;
  bool RecreateEditor(MAudioPlugin& plugin) override;
};

// Installs the half once per process; later calls change nothing.
void InstallPluginEditor();
