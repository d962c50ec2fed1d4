#include "editors/graph/MGraphOverlayPainter.h"

#include "editors/graph/MGraphEditor.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/MDrawer.h"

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

MGraphOverlayPainter::~MGraphOverlayPainter() {
  // The graph may outlive its painter: deleting the editor deletes the
  // painter, its child, first.
  if (graph.overlayPainter == this) graph.overlayPainter = nullptr;
}

void MGraphOverlayPainter::DrawContent(MDrawer& drawer) {
  // The graph draws in the editor's coordinates; the view moves them onto
  // the painter.
  const MRect& o = editor.overlayRect;
  MDrawer view(&drawer, {-o.left, -o.top}, {o.right - o.left + 1, o.bottom - o.top + 1});
  graph.Draw(editor, view);
}
