#pragma once
// The standard rows of buttons along a window's bottom edge: OK with an
// optional Cancel, or a single Close. The records own nothing; the layout
// belongs to the window's layout list and the buttons are its children.
//
// Threads: GUI thread; the window lock is taken while the row is built.

class MButton;
class MControl;
class MLayoutBottom;

class MOkCancelButtonBar {
 public:
  MOkCancelButtonBar(MControl* window, bool withCancel);

  MLayoutBottom* layout = nullptr;
  MButton* okButton = nullptr;
  MButton* cancelButton = nullptr;  // null when built without one
};

class MCloseButtonBar {
 public:
  explicit MCloseButtonBar(MControl* window);

  MLayoutBottom* layout = nullptr;
  MButton* closeButton = nullptr;
};
