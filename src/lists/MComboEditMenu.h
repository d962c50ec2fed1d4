#pragma once
// The combo edit's drop-down: a pop-up menu of its proposals. The combo
// edit lives below the menus; its drop-down hook (installed with the menu
// services) builds this menu from the combo's texts when it opens.

#include "lists/MMenuT.h"

// A proposal: its text shown single-line, item value 0, no submenu.
class MComboEditMenuItem : public MMenuItem {
 public:
  explicit MComboEditMenuItem(const MString& text_);
  // For separators and shared contents.
  MComboEditMenuItem(const MContentRef& content, uint64_t value) : MMenuItem(content, value) {}

  MString text;
};

using MComboEditMenu = MMenuT<MList<MComboEditMenuItem, 2>>;

extern template class MMenuT<MList<MComboEditMenuItem, 2>>;
