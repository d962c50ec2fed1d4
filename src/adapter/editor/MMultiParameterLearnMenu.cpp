/*
 * Builds a multiparameter's context menu, opens it modeless and turns the picked row into a call
 * on the adapter. Show drives it: the constructor adds the two learn rows, the multiparameter
 * takes ownership, AddMenuItems appends the rest, and OnClosed is registered before the menu
 * opens. Show returns without a result; the choice arrives later through the closed event, as the
 * number its row was created with.
 */
#include "adapter/editor/MMultiParameterLearnMenu.h"

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "lists/MMenuItem.h"

#include <limits>

namespace {

MString T(const char* text) { return TranslateText(MString(text)); }

constexpr int32_t kPencilIcon = static_cast<int32_t>(MStdIcon::Pencil);
constexpr int32_t kProcessIcon = static_cast<int32_t>(MStdIcon::Process);

}  // namespace

MMultiParameterLearnMenu::MMultiParameterLearnMenu(EffectAdapter& adapter_, int32_t index_)
    : MMenu(nullptr, MString()), adapter(adapter_), index(index_) {
  MSynchronizationGuard guard(GetWindowLock(), MERWLock::kExclusive);
  AddItem(new MMenuItem(T("Learn"), T("Records any parameters including ranges."), kPencilIcon, 0));
  AddItem(
      new MMenuItem(T("Clear & Learn"), T("Clears current parameters and then records parameters."), kPencilIcon, 1));
}

// The handler goes before the base class is destroyed, so the closing made on the way out cannot
// call OnClosed on a half-destroyed menu.
MMultiParameterLearnMenu::~MMultiParameterLearnMenu() { closed.RemoveHandler(this); }

void MMultiParameterLearnMenu::Show(EffectAdapter& adapter, int32_t index, MControl* owner) {
  if (index < 0 || index >= EffectAdapter::kMultiParameterCount) return;
  MMultiParameter& mp = adapter.multiParameters[index];
  if (mp.learning != 0) {
    adapter.RemoveUnusedTargets(mp);
    return;
  }
  auto* menu = new MMultiParameterLearnMenu(adapter, index);
  // The menu outlives the Show call that opened it, so it is freed here, when the next one takes
  // its place, and only if marked as owned.
  if (mp.ownsLearnMenu != 0) delete mp.learnMenu;
  mp.learnMenu = menu;
  mp.ownsLearnMenu = 1;
  menu->AddMenuItems();
  {
    MGlobalLockGuard guard;
    menu->closed.AddHandler(menu, &MMultiParameterLearnMenu::OnClosed);
  }
  menu->ShowModeless(owner);
}

void MMultiParameterLearnMenu::AddMenuItems() {
  auto append = [this](MMenuItem* item) {
    MSynchronizationGuard guard(GetWindowLock(), MERWLock::kExclusive);
    AddItem(item);
  };
  append(new MMenuItem(T("Attach MIDI controller"),
                       T("Opens MIDI settings, selects a free parameter and activates MIDI learn."), kProcessIcon, 10));
  {
    MSynchronizationGuard guard(GetWindowLock(), MERWLock::kExclusive);
    AddSeparator();
  }
  for (int32_t k = 1; k <= EffectAdapter::kMultiParameterCount; ++k) {
    auto* item = new MMenuItem(T("Reorder -> Multiparameter ") + IntegerToString(k), kProcessIcon, uint64_t(19 + k));
    // index counts from 0 and k from 1: index 2 disables the row for k = 3, whose value is 22.
    if (k == index + 1) item->flags = uint8_t(item->flags & ~MMenuItem::kEnabled);
    append(item);
  }
  Refresh();
}

void MMultiParameterLearnMenu::OnClosed(MOnNotifyParams&) {
  // Closing without a choice becomes -1, which passes the range test below and so reaches the
  // adapter's command as -1.
  const int64_t chosen = chosenValue == kNoValue ? -1 : int64_t(chosenValue);
  // Consumed: a later closing of this menu repeats no command.
  chosenValue = kNoValue;
  MMultiParameter& mp = adapter.multiParameters[index];
  if (chosen == 0 || chosen == 1)
    adapter.StartLearn(mp, chosen == 1);
  else if (chosen >= std::numeric_limits<int32_t>::min() && chosen <= std::numeric_limits<int32_t>::max())
    adapter.OnMultiParameterMenuCommand(index, int32_t(chosen));
}
