/*
 * Sets up the plain arranging controls through their constructors alone: type, flags, minimal size
 * and layout ratios decide how the inherited layout, drawing and input code treats them, and no
 * operation is overridden.
 */
#include "controls/content/MPanel.h"

MWindow::MWindow(MControl* parent, const MString& id) : MControl(parent, id) {}

MPanel::MPanel(MControl* parent, const MString& id, bool background) : MControl(parent, id) {
  controlType = background ? MControlType::Panel : MControlType::Empty;
  flags.tabstop = false;
  flags.passive = true;
  ResetSizeFromStyle();
}

MContainer::MContainer(MControl* parent, const MString& id) : MPanel(parent, id, false) { flags.container = true; }

MSpacer::MSpacer(MControl* parent, const MString& id, Point room) : MControl(parent, id) {
  SetControlType(MControlType::Empty);
  minimalClientSize = room;
  layoutRatio = {0, 0};
}
