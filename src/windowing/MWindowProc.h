#pragma once
// The window procedure of our windows, over the backends' normalised events:
// it finds the root control of the window, turns pointer, keyboard and
// focus events into MInputEvents for the control tree, serves the private
// messages other threads post, paints from the back buffer and afterwards
// delivers the queued events.
//
// Threads: GUI thread.

#include "windowing/MNativeWindowSystem.h"

#include <cstdint>

// 1 when the message was handled (or dropped), else 0. Nothing thrown
// leaves it.
int64_t MWindowProc(MNativeWindowSystem& system, const MNativeWindowSystem::Event& event);

// One pointer event of the root's window as event `type`: 1 when a control
// handled it or it was swallowed, else 0. From the cursor: position and
// modifiers are read now instead of from the event.
int64_t WndProcMouse(MNativeWindowSystem& system, const MNativeWindowSystem::Event& event, MControlBase& root,
                     uint32_t type, int32_t wheelDelta, bool fromCursor, bool activating);
