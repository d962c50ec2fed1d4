#include "lists/MMenuServices.h"

#include "controls/edit/MEdit.h"
#include "controls/values/MControlValue.h"
#include "foundation/MAttachedDataTable.h"
#include "foundation/MTranslationTable.h"
#include "lists/MMenu.h"

#include <atomic>

namespace {

// Where an edit keeps its context menu: deleted with the edit or replaced
// by the next one.
constexpr uint32_t kEditMenuKey = MakeAttachedDataKey("EdCM");

// Hands a menu's end to a control; owned by the menu, so it never outlives
// it, and the menu never outlives the control that owns it.
template <class C>
class ChoiceLink : public MEventTarget {
 public:
  ChoiceLink(MMenu& menu, C& control, void (C::*chosen)(int32_t)) : menu_(menu), control_(control), chosen_(chosen) {
    menu.closed.AddHandler(this, &ChoiceLink::OnClosed);
  }
  void OnClosed(MOnNotifyParams&) {
    const uint64_t value = menu_.chosenValue;
    // Values beyond an index are no choice of these menus.
    (control_.*chosen_)(value > uint64_t(INT32_MAX) ? -1 : int32_t(value));
  }

 private:
  MMenu& menu_;
  C& control_;
  void (C::*chosen_)(int32_t);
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
  MControl* CreateWindowMenu(const MString&) override { return nullptr; }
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
  // The previous menu goes first.
  edit.attachedData.Remove(kEditMenuKey);
  edit.attachedData.Set(kEditMenuKey, MTaggedValue::FromOwned(menu));
  menu->ShowModeless(&edit);
}

}  // namespace

MMenu* AsMenu(MControl* control) noexcept { return dynamic_cast<MMenu*>(control); }

void InstallMenuServices() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  static ValueMenuServices valueMenus;
  SetValueMenuServices(&valueMenus);
  MEdit::contextMenuHook.store(&ShowEditContextMenu, std::memory_order_release);
}
