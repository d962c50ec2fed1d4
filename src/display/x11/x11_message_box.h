#pragma once
// A warning box of the X server's own drawing (core fonts, no style): for
// what must reach the user when the editor's look itself cannot be loaded.
// Modal: it runs its own event loop on a connection of its own until the
// user presses OK, Return, Escape or closes it.
//
// Threads: the GUI thread; it blocks that thread while it is shown.

#include <string>

namespace vellisant::platform {

// False, with the text written to standard error instead, when there is no
// X server or Xlib cannot be loaded.
bool show_x11_warning_box(const std::string& caption, const std::string& text);

}  // namespace vellisant::platform
