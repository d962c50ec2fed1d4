#pragma once
// What the host adapters do with the plug-in's editor window in a host's
// window: lock it, measure it, put it into the host's window and take it
// out again, open and close it, size it and hand it the host's keys. The
// editor half implements it on the editor control (MAudioPlugin::MEditor);
// the plug-in's editor answers it through MPluginEditorView::GetWindow.
//
// Threads: the host's GUI thread.

#include "foundation/MVector2DT.h"

#include <cstdint>

class MSynchronizationObject;

class MPluginEditorWindow {
 public:
  // One key as the window procedure hands it to the editor's controls.
  struct KeyEvent {
    static constexpr uint32_t kKeyDown = 13;
    static constexpr uint32_t kKeyUp = 14;
    static constexpr uint32_t kCharacter = 15;

    uint32_t type = 0;
    int32_t x = 0;  // the mouse in the editor's client coordinates
    int32_t y = 0;
    // The mouse buttons and modifier keys: 1 left, 2 middle, 4 right, 16
    // Ctrl, 32 Alt, 64 Shift.
    uint32_t modifiers = 0;
    uint32_t key = 0;        // Windows virtual-key code of kKeyDown and kKeyUp
    uint32_t character = 0;  // UTF-16 unit of kCharacter
  };

  // The editor window's lock (the window system's, re-entrant), taken
  // exclusively around what orders the host's calls against the
  // framework's own GUI threads; null while the editor is no window.
  virtual MSynchronizationObject* GetEditorWindowLock() = 0;
  // The size the host is told: the current size, the window laid out first
  // while its width is below 4 pixels.
  virtual MVector2DT<int32_t> MeasureEditorForHost() = 0;
  // Into the host's window (X11: its window id); 0: back to the desktop.
  virtual void AttachEditorToHost(uint64_t hostWindow) = 0;
  // Lays the window out and shows it; hides it (the window stays).
  virtual void OpenEditorWindow() = 0;
  virtual void CloseEditorWindow() = 0;
  // The minimal size, detected anew from the contents.
  virtual MVector2DT<int32_t> DetectEditorMinimalSize() = 0;
  // Repaints the whole editor.
  virtual void RepaintEditor() = 0;
  // The mouse in the editor's client coordinates.
  virtual MVector2DT<int32_t> GetEditorCursorPosition() = 0;
  // True when a control handled it.
  virtual bool SendEditorKey(const KeyEvent& event) = 0;

 protected:
  ~MPluginEditorWindow() = default;
};
