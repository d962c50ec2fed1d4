#pragma once
// The window-system calls the control core makes on a root's system window
// (title, size, visibility, destruction). They reach the window bound to the
// control in the native window system; without a GUI context or a bound
// window they do nothing (and IsWindowVisible answers false).
//
// Threads: GUI thread.

#include "foundation/MVector2DT.h"

#include <cstdint>

class MControlBase;
class MWindowSystem;

namespace control_window {

// The GUI context's window system, or null.
MWindowSystem* GetWindowSystem() noexcept;
// The system window's title becomes the control's caption.
void SetWindowTitle(MControlBase& window);
// Resizes the system window without moving it.
void SetWindowSize(MControlBase& window, MVector2DT<int32_t> size);
bool IsWindowVisible(MControlBase& window);
// Destroys the system window and forgets the binding.
void DestroyWindow(MControlBase& window);

}  // namespace control_window
