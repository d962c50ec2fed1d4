#pragma once
// An edit with a list of predefined texts: the user types freely or opens
// the list by the "Menu" button at the right edge or by Up and Down, and a
// chosen entry replaces the text. The list itself is a pop-up menu of the
// menus' library, which sits above the controls: it reaches the combo edit
// through the drop-down hook (none installed: the list does not open).
//
// Threads: GUI thread.

#include "controls/edit/MEdit.h"
#include "foundation/MStringList.h"

#include <atomic>
#include <cstdint>

class MComboEdit : public MEdit {
 public:
  MComboEdit(MControl* parent, const MString& id);

  // MEdit's attributes, then the "text" of every "item" child of "items"
  // (added when missing; other children skipped). A missing "text" throws
  // "Could not find required attribute (text)." and leaves the list as it
  // was.
  void LoadFromXML(MXMLItem& item) override;
  // Up and Down open the list, also in a read-only or multi-line combo
  // edit; everything else is MEdit's.
  bool HandleEvent(const MInputEvent& event) override;
  // The edit's help, then "Combo-edit" over its name and description and
  // the line of the list after the edit's lines.
  void CollectHelpItems(MXMLItem& help) override;

  // Replaces the entries, in list order.
  void SetItems(const MStringList& texts);
  const MStringList& GetItems() const noexcept { return items; }
  // Shows the list (through the hook).
  void OnMenuButtonClick(MOnClickParams& params);
  // The list closed: a chosen entry (0 or more) replaces the text, without
  // a change notification; anything else does nothing.
  void OnMenuClosed(int32_t chosen);

  // Shows the list for the combo edit; the menus' library installs it.
  using DropDownHook = void (*)(MComboEdit& combo);
  static std::atomic<DropDownHook> dropDownHook;

  MStringList items;
  MButton* menuButton = nullptr;

 private:
  void CreateDropDown();
};
