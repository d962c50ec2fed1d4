#pragma once
// What the plug-in object asks of its editor half (plugin/editor), which
// installs an implementation: the bodies of MAudioPlugin's editor
// operations, which make and fit a control of the window system. While
// none is installed the plug-in has no editor and works in the "no window
// system" state.
//
// Threads: GUI thread, except Installed(), which any thread may read.

#include "foundation/MOpaquePointer.h"
#include "foundation/MString.h"
#include "plugin/MAudioPlugin.h"

class MPluginEditorView;

class MPluginEditorServices {
 public:
  virtual ~MPluginEditorServices() = default;

  // The bodies of the MAudioPlugin operations of the same names.
  // InitializeMWindows: whether the window system can be used (made when
  // the process has none), with the services the controls reach above them
  // (dialogs, menus, help, the styles' configuration windows) in place.
  virtual bool InitializeMWindows(MAudioPlugin& plugin) = 0;
  // `parent`: the parent control, handed as MControl* (null: none);
  // handed as anything else it makes no editor.
  virtual MAudioPlugin::MEditor* CreateEditorWindow(MAudioPlugin& plugin, MOpaquePointer parent, const MString& id) = 0;
  virtual bool CreateEditor(MAudioPlugin& plugin) = 0;
  virtual void PrepareEditor(MAudioPlugin& plugin) = 0;
  virtual bool RecreateEditor(MAudioPlugin& plugin) = 0;
  // The body of AnswerEditorSize for a plug-in without an editor; false:
  // none can be made.
  virtual bool AnswerEditorSize(MAudioPlugin& /*plugin*/, MVector2DT<int32_t>& /*size*/) { return false; }

  // The installed services; null while there is no editor half.
  static MPluginEditorServices*& Installed() {
    static MPluginEditorServices* services = nullptr;
    return services;
  }

 protected:
  // The plug-in's editor, which only its editor half sets; the plug-in owns
  // what it is given (null: no editor; the old one is not deleted here).
  static void SetEditor(MAudioPlugin& plugin, MPluginEditorView* editor) noexcept;
};
