#pragma once
// Every menu of the program: the pop-up menu over MMenuItem records, with
// items (and nested submenus) read from XML.

#include "lists/MMenuT.h"

class MXMLItem;

class MMenu : public MMenuT<MList<MMenuItem, 2>> {
 public:
  // A hidden menu window owned by the owner's window (null: none).
  MMenu(MControl* owner, const MString& id) : MMenuT(owner, id) {}

  // The list attributes, then one item per "item" child ("text", "icon" as
  // a standard icon name, "id" as a decimal value); an item with "item"
  // children of its own gets an owned submenu of them. Appends to the items
  // the menu has.
  void LoadFromXML(MXMLItem& item) override;
};

// "id" of menu items: an optional minus and the decimal digits up to the
// first other character; no digits: 0.
int64_t ReadMenuItemValue(const MString& text) noexcept;
