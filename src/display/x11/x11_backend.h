#pragma once
// The window backend on an X server, through Xlib (with MIT-SHM for image
// uploads, the Shape extension for window shapes, Xcursor for cursors with
// alpha and XRandR for monitors). Only the GUI thread, the one that opened
// it, calls into Xlib; other threads post through the backend's queue.

#include "display/window/window_backend.h"

#include <memory>
#include <string>

namespace vellisant::platform {

// Opens $DISPLAY; null, with the reason in `why`, when there is no server.
std::unique_ptr<window_backend> open_x11_backend(std::string& why);

}  // namespace vellisant::platform
