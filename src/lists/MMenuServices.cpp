#include "lists/MMenuServices.h"

#include "controls/arrange/MTabSet.h"
#include "controls/edit/MComboEdit.h"
#include "controls/edit/MEdit.h"
#include "controls/values/MControlValue.h"
#include "foundation/MAttachedDataTable.h"
#include "foundation/MTranslationTable.h"
#include "lists/MComboEditMenu.h"
#include "lists/MMenu.h"
#include "lists/MWindowMenu.h"

#include <atomic>

namespace {

// Where a tab set keeps its tab menu and a combo edit its drop-down: owned,
// deleted with the control or replaced by the next one.
constexpr uint32_t kTabMenuKey = MakeAttachedDataKey("TbMn");
constexpr uint32_t kDropDownKey = MakeAttachedDataKey("CbDD");

void Keep(MControl& control, uint32_t key, MObject* menu) {
  control.attachedData.Remove(key);
  control.attachedData.Set(key, MTaggedValue::FromOwned(menu));
}

// Hands a menu's end to a control; owned by the menu, so it never outlives
// it, and the menu never outlives the control that owns it.
template <class C>
class ChoiceLink : public MEventTarget {
 public:
  ChoiceLink(MMenu& menu, C& control, void (C::*chosen)(int32_t)) : menu_(menu), control_(control), chosen_(chosen) {
    menu.closed.AddHandler(this, &ChoiceLink::OnClosed);
  }
  void OnClosed(MOnNotifyParams& params) {
    // A menu deleted while shown closes from its base's destructor, when it
    // is no menu any more and its control may be going too: no choice then.
    if (dynamic_cast<MMenu*>(params.source) == nullptr) return;
    // Signed: -1 is no choice; values beyond an index are none either.
    const int64_t value = int64_t(menu_.chosenValue);
    (control_.*chosen_)(value < 0 || value > INT32_MAX ? -1 : int32_t(value));
  }

 private:
  MMenu& menu_;
  C& control_;
  void (C::*chosen_)(int32_t);
};

// The combo edit's choice: the index of the chosen proposal among the
// combo's texts, -1 when none was chosen or the texts changed meanwhile.
class DropDownLink : public MEventTarget {
 public:
  DropDownLink(MComboEditMenu& menu, MComboEdit& combo) : menu_(menu), combo_(combo) {
    menu.closed.AddHandler(this, &DropDownLink::OnClosed);
  }
  void OnClosed(MOnNotifyParams& params) {
    if (dynamic_cast<MComboEditMenu*>(params.source) == nullptr) return;  // deleted while shown
    int32_t index = -1;
    if (int64_t(menu_.chosenValue) >= 0 && menu_.chosenItem) {
      for (int32_t i = 0; i < menu_.GetCount(); ++i)
        if (menu_.GetItemPointer(i) == menu_.chosenItem) index = i;
      const MStringList& texts = combo_.GetItems();
      if (index >= texts.GetCount() || (index >= 0 && texts.GetAt(index) != menu_.chosenItem->text)) index = -1;
    }
    combo_.OnMenuClosed(index);
  }

 private:
  MComboEditMenu& menu_;
  MComboEdit& combo_;
};

class ValueMenuServices final : public MValueMenuServices {
 public:
  MControl* CreateMenu() override { return new MMenu(nullptr, MString()); }
  void AppendMenuItem(MControl& menu, const MContentRef& content, int32_t value) override {
    if (MMenu* m = AsMenu(&menu)) m->AddItem(new MMenuItem(content, uint64_t(int64_t(value))));
  }
  void ConnectChoice(MControl& menu, MControlValue& control) override {
    if (MMenu* m = AsMenu(&menu))
      m->AddOwnedObject(new ChoiceLink<MControlValue>(*m, control, &MControlValue::OnValueMenuChosen));
  }
  MControl* CreateWindowMenu(const MString& id) override { return new MWindowMenu(id); }
  void MovePopupInsideWorkArea(MControl& popup, MControlBase::Point screen) override {
    popup.MovePopupInsideWorkArea(screen);
  }
};

void ShowEditContextMenu(MEdit& edit, const MEdit::MenuEntry* entries, int32_t count) {
  auto* menu = new MMenu(nullptr, MString());
  for (int32_t i = 0; i < count; ++i) {
    auto* item = new MMenuItem(TranslateText(MString(entries[i].caption)), int32_t(entries[i].icon),
                               uint64_t(int64_t(entries[i].value)));
    if (!entries[i].enabled) item->flags = uint8_t(item->flags & ~MMenuItem::kEnabled);
    menu->AddItem(item);
  }
  menu->AddOwnedObject(new ChoiceLink<MEdit>(*menu, edit, &MEdit::OnContextMenuChosen));
  if (edit.contextMenuOwned) delete edit.contextMenu;
  edit.contextMenu = menu;
  edit.contextMenuOwned = true;
  menu->ShowModeless(&edit);
}

// The drop-down holds its own copies of the texts, made as it opens, so a
// change of the texts while it is open never shows a deleted entry.
void ShowComboDropDown(MComboEdit& combo) {
  auto* menu = new MComboEditMenu(nullptr, MString());
  for (int32_t i = 0; i < combo.GetItems().GetCount(); ++i)
    menu->AddItem(new MComboEditMenuItem(combo.GetItems().GetAt(i)));
  menu->AddOwnedObject(new DropDownLink(*menu, combo));
  Keep(combo, kDropDownKey, menu);
  menu->ShowModeless(&combo);
}

bool OpenTabMenu(MTabSet& tabSet, int32_t, int32_t) {
  auto* menu = new MMenu(nullptr, MString("MTabSetContextMenu"));
  {
    MSynchronizationGuard guard(tabSet.GetWindowLock(), MERWLock::kShared);
    for (int32_t i = 0; i < tabSet.tabs.GetCount(); ++i)
      menu->AddItem(new MMenuItem(tabSet.tabs[i]->content, uint64_t(i)));
  }
  menu->AddOwnedObject(new ChoiceLink<MTabSet>(*menu, tabSet, &MTabSet::OnTabMenuClosed));
  Keep(tabSet, kTabMenuKey, menu);
  menu->ShowModeless(&tabSet);
  return true;
}

}  // namespace

MMenu* AsMenu(MControl* control) noexcept { return dynamic_cast<MMenu*>(control); }

void InstallMenuServices() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  static ValueMenuServices valueMenus;
  SetValueMenuServices(&valueMenus);
  MEdit::contextMenuHook.store(&ShowEditContextMenu, std::memory_order_release);
  MComboEdit::dropDownHook.store(&ShowComboDropDown, std::memory_order_release);
  MTabSet::tabMenuOpener.store(&OpenTabMenu, std::memory_order_release);
}
