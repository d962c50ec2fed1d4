#pragma once
// The JACK client's editor: a top-level window of its own on the X server of
// DISPLAY (its own connection), which the plug-in's editor is put into as a
// host's window takes it (MHostEditorEmbedding). The program's main loop
// pumps it; closing the window or Ctrl+S pressed in it is reported there.
// No Xlib type leaves the implementation, whose macros would clash with
// the framework's names.
//
// Threads: the program's main thread, which is then the editor's GUI thread.

#include <cstdint>
#include <string>

class MAudioPlugin;

class MHostJackEditorWindow {
 public:
  // What a Pump saw.
  struct Events {
    bool closed = false;         // the window manager's close, or the window gone
    bool saveRequested = false;  // Ctrl+S in the window
  };

  MHostJackEditorWindow() = default;
  // Closes the editor and the window.
  ~MHostJackEditorWindow();
  MHostJackEditorWindow(const MHostJackEditorWindow&) = delete;
  MHostJackEditorWindow& operator=(const MHostJackEditorWindow&) = delete;

  // Measures the plug-in's editor, maps a window of its size titled `title`
  // and puts the editor into it. False, with why, without a display or an
  // editor.
  bool Open(MAudioPlugin& plugin, const std::string& title, std::string& why);
  bool IsOpen() const noexcept { return window_ != 0; }
  void SetTitle(const std::string& title);
  // The editor asks for another size: the window takes it, and the editor.
  bool Resize(int32_t width, int32_t height);
  // Waits up to timeoutMs for the desktop or the editor's window system,
  // then runs what waits: the plug-in's editor update, the editor's events
  // and timers, and the window's own events.
  Events Pump(int32_t timeoutMs);
  // Takes the editor out and destroys the window; safe to repeat.
  void Close();

 private:
  MAudioPlugin* plugin_ = nullptr;  // not owned
  void* display_ = nullptr;
  uint64_t window_ = 0;
  uint64_t deleteAtom_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
};
