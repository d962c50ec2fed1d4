/*
 * Places an axis in a control and leaves the drawing to a renderer it does not own, which must
 * therefore outlive the control or be set to null first.
 */
#include "controls/content/MStaticAxis.h"

#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MRect.h"

MStaticAxis::MStaticAxis(MControl* parent, const MString& id, MAxisRenderer* axisRenderer)
    : MControl(parent, id), renderer(axisRenderer) {
  flags.tabstop = false;
  flags.passive = true;
  controlType = MControlType::Static;
  minimalClientSize = {12, 12};
  {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    font = MStdFont::Small;
  }
  Invalidate();
  ResetSizeFromStyle();
  // Stays after the reset, so that no minimal size the style may set remains.
  minimalSize = {0, 0};
}

void MStaticAxis::DrawContent(MDrawer& drawer) {
  MControl::DrawContent(drawer);
  if (renderer == nullptr) return;
  const int32_t width = clientRect.right - clientRect.left + 1, height = clientRect.bottom - clientRect.top + 1;
  // A client area of 100 by 20 gives direction 1; a square one counts as vertical.
  renderer->DrawAxis(drawer, clientRect, width > height ? 1 : 2, options);
}
