#pragma once
// The control operations that serve the windows: invalidating and painting
// the dirty parts of a window, minimizing and restoring it from the
// controls, the input gate of modal windows and dropped files. They work
// on the control record (MControlBase) and the GUI context's window
// system; the controls library calls them.
//
// Locks: the root's window lock as each operation says, and the GUI
// context's render lock around the dirty rectangles.
//
// Threads: GUI thread (InvalidateWholeWindow: any thread).

#include "foundation/MStringList.h"
#include "foundation/MVector2DT.h"
#include "graphics/MRect.h"

class MControlBase;
class MRenderer;

namespace MWindowControl {

// The renderer of the root's style (else the default style's); null when
// there is none.
MRenderer* GetRenderer(MControlBase& control);
// Whether the control and every ancestor are visible.
bool IsEffectivelyVisible(const MControlBase& control) noexcept;
// Records the whole control as dirty with its renderer, unless it has no
// size or its root repaints fully anyway.
void InvalidateWholeWindow(MControlBase& control);
// Moves the pending dirty rectangles of the control and its children into
// their repaint rectangles; a clip (control coordinates) is added to the
// control's. Hidden and sizeless children lose theirs.
void CollectRepaintAreas(MControlBase& control, const MRect* clip);
// Draws what CollectRepaintAreas left, parents before children, then calls
// the after-paint handlers. With a root's contents lock each control draws
// (and each handler runs) under one try of it; false when a try found it
// busy, and the drawing stopped there.
bool DrawDirtyControls(MControlBase& control);
// Minimizes the window and the modal or modeless owners it was shown over,
// unless one of them forbids it.
void MinimizeWindow(MControlBase& control);
// Restores a resizable window.
void RestoreWindow(MControlBase& control);
// False while a modal window blocks the control's window.
bool IsInputAllowed(MControlBase& control);
// The innermost visible control at the point (root-window coordinates)
// below the control, or the control itself.
MControlBase* GetDeepestChildAt(MControlBase& root, MVector2DT<int32_t> point);
// Hands dropped files to the first control from the one under the pointer
// up that accepts them; whether it used them.
bool DropFiles(MControlBase& control, const MStringList& files);

}  // namespace MWindowControl
