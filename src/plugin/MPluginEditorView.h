#pragma once
// What the plug-in object and its layers use of their editor. The editor
// itself is a control of the window system (MAudioPlugin::MEditor, in the
// editor half plugin/editor); the plug-in owns it through this interface
// and deletes it through it.
//
// Threads: GUI thread.

#include "foundation/MVector2DT.h"

#include <cstdint>

class MPluginEditorWindow;

class MPluginEditorView {
 public:
  virtual ~MPluginEditorView() = default;

  // Applies a changed state: the editor is laid out again and repainted
  // (nothing before its first layout).
  virtual void Update() = 0;
  virtual MVector2DT<int32_t> GetEditorSize() = 0;
  virtual bool IsEditorCollapsed() = 0;
  // The size while collapsed, per axis; 0 in an axis: the size applies.
  virtual MVector2DT<int32_t> GetEditorCollapsedSize() = 0;
  // The size the host's window has just taken: the editor takes it without
  // asking the host again.
  virtual void ApplyHostSize(const MVector2DT<int32_t>& size) = 0;
  // The window the host adapters place into the host's window; null for
  // an editor that is no window.
  virtual MPluginEditorWindow* GetWindow() { return nullptr; }
};
