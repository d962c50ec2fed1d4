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
  // After InitializeMWindows made no context: whether for want of an X
  // display (with the reason), not for a fault of the installation.
  static bool FoundNoDisplay(MString& why);

  // Installs the dialogs', menus', help's and styles' services the controls
  // reach through their seams, once per process; makes the context when
  // there is none. False when it cannot be made (no display).
  bool InitializeMWindows(MAudioPlugin& plugin) override;
  MAudioPlugin::MEditor* CreateEditorWindow(MAudioPlugin& plugin, MOpaquePointer parent, const MString& id) override;
  bool CreateEditor(MAudioPlugin& plugin) override;
  void PrepareEditor(MAudioPlugin& plugin) override;
  bool RecreateEditor(MAudioPlugin& plugin) override;
  // The size this instance's editor had for its layout (the stored default
  // size is part of it), else the one the last editor of the product with
  // that layout and style measured; only where none is known, an editor
  // built for it (no update thread), measured and freed again. Kept per
  // instance.
  bool AnswerEditorSize(MAudioPlugin& plugin, MVector2DT<int32_t>& size) override;

  // The key of the plug-in's layout under the current style.
  static MString LayoutKey(MAudioPlugin& plugin);
  // Remembers the size an editor of that layout was measured or opened at,
  // for this instance and for the product's next ones.
  static void RememberEditorSize(MAudioPlugin& plugin, const MString& key, const MVector2DT<int32_t>& size);
};

// Installs the half once per process; later calls change nothing.
void InstallPluginEditor();
