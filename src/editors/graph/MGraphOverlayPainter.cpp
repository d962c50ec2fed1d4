#include "editors/graph/MGraphOverlayPainter.h"

#include "editors/graph/MGraphEditor.h"
#include "foundation/threads/MERWLock.h"

MGraphOverlayPainter::MGraphOverlayPainter(MGraphEditor& owner, const MString& id, MGraph& painted)
    : MControl(&owner, id), graph(painted), editor(owner) {
  {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    controlType = MControlType::NoBackground;
    Invalidate();
  }
  flags.overlaycontrol = true;
  // Transparent for the mouse: the editor underneath answers the cursor,
  // takes the input and gives the help.
  flags.passive = true;
  flags.acceptsInput = false;
  flags.tabstop = false;
  flags.useparenthelp = true;
}

MGraphOverlayPainter::~MGraphOverlayPainter() = default;
