#pragma once
// The arranging controls: the top-level window control the dialogs' and
// editors' windows derive from, panels with or without the style's panel
// background, containers and spacers. They keep the control's operations.
//
// Threads: GUI thread.

#include "controls/core/MControl.h"

class MWindow : public MControl {
 public:
  MWindow(MControl* parent, const MString& id);
};

class MPanel : public MControl {
 public:
  // Type "panel" with the background, "empty" without; no tab stop,
  // passive, the style's default size.
  MPanel(MControl* parent, const MString& id, bool background);
};

// A panel without background that counts as having help when a child has
// some.
class MContainer : public MPanel {
 public:
  MContainer(MControl* parent, const MString& id);
};

// Takes its size as room in a layout and does not stretch.
class MSpacer : public MControl {
 public:
  MSpacer(MControl* parent, const MString& id, Point room);
};
