#pragma once
// A bare pop-up window for menu-like content (controls and layouts placed
// on it): caption-less, not moved to the screen centre, no saved state,
// cancelled when it loses the focus. Shown modally; ends with the modal
// value of the button clicked.

#include "controls/core/MControl.h"

class MWindowMenu : public MControl {
 public:
  explicit MWindowMenu(const MString& id);
};
