#pragma once
// What the plug-in object asks of its editor half (plugin/editor), which
// installs an implementation; while none is installed the plug-in has no
// editor and works in the "no window system" state.
//
// Threads: GUI thread, except Installed(), which any thread may read.

class MAudioPlugin;

class MPluginEditorServices {
 public:
  virtual ~MPluginEditorServices() = default;

  // The body of MAudioPlugin::InitializeMWindows: whether the window system
  // can be used, with the services the controls reach above them (dialogs,
  // menus, help, the styles' configuration windows) in place.
  virtual bool InitializeMWindows(MAudioPlugin& plugin) = 0;

  // The installed services; null while there is no editor half.
  static MPluginEditorServices*& Installed() {
    static MPluginEditorServices* services = nullptr;
    return services;
  }
};
