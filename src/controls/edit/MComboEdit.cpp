/*
 * Adds a predefined list to the edit: the entries come from XML or SetItems, and the drop-down
 * hook is asked to show them. The button click and the Up and Down keys both end in that hook, and
 * the choice comes back through OnMenuClosed, which turns an index into text. Changes to the
 * entries are guarded by the control's lock.
 */
#include "controls/edit/MComboEdit.h"

#include "controls/buttons/MButton.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/base/MVirtualKeys.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayoutSide.h"

std::atomic<MComboEdit::DropDownHook> MComboEdit::dropDownHook{nullptr};

namespace {}  // namespace

MComboEdit::MComboEdit(MControl* parent, const MString& id) : MEdit(parent, id, MString(), true) { CreateDropDown(); }

void MComboEdit::CreateDropDown() {
  menuButton = new MButton(this, MString("Menu"), MContentRef::FromIcon(MStdIcon::Down, 0),
                           MButton::Handler::Make(this, &MComboEdit::OnMenuButtonClick));
  menuButton->flags.tabstop = false;
  // After the edit's own layouts (scroll bars, keyboard button).
  (new MLayoutRight(this))->AppendControl(*menuButton);
}

void MComboEdit::LoadFromXML(MXMLItem& item) {
  MEdit::LoadFromXML(item);
  MXMLItem* list = item.GetOrAddSubItem(MString("items"));
  MStringList texts;
  for (int32_t i = 0; i < list->GetSubItemCount(); ++i) {
    MXMLItem* entry = list->GetSubItemAt(i);
    // The element name is compared in lower case, so "Item" counts too.
    if (entry->GetName().ToLowerCopy() != MString("item")) continue;
    texts.Add(entry->GetRequiredAttribute(MString("text")));
  }
  SetItems(texts);
}

void MComboEdit::SetItems(const MStringList& texts) {
  MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
  items = texts;
}

bool MComboEdit::HandleEvent(const MInputEvent& event) {
  if (event.key == kKeyUp || event.key == kKeyDown) {
    if (event.type == kInputKeyDown) {
      // One load into a local serves both the test and the call, so a hook exchanged in between
      // cannot lead to a call through null.
      if (DropDownHook hook = dropDownHook.load(std::memory_order_acquire)) hook(*this);
      return true;
    }
    // The release is consumed too, so MEdit does not get a release without its press.
    if (event.type == kInputKeyUp) return true;
  }
  return MEdit::HandleEvent(event);
}

void MComboEdit::CollectHelpItems(MXMLItem& help) {
  // The edit's part takes the same shared hold again on this thread.
  MSynchronizationGuard guard(Lock(), MERWLock::kShared);
  MEdit::CollectHelpItems(help);
  static const char* const kLines[] = {
      "<control>Up, Down or Space key</control> or a click on the button shows the menu.",
  };
  AddKindHelp(help, "Combo-edit",
              "Combo-edit control is editable like normal editor, however you can use button located on the right "
              "side to show a menu containing predefined values ",
              kLines);
}

void MComboEdit::OnMenuButtonClick(MOnClickParams&) {
  if (DropDownHook hook = dropDownHook.load(std::memory_order_acquire)) hook(*this);
}

void MComboEdit::OnMenuClosed(int32_t chosen) {
  MString text;
  {
    // The shared hold ends with this block, because SetText takes the same lock exclusively. Index
    // 3 in a list of 3 entries is out of range and changes nothing.
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (chosen < 0 || chosen >= items.GetCount()) return;
    text = items.GetAt(chosen);
  }
  SetText(text);
}
