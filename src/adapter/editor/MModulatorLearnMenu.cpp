/*
 * Offers the learn choices for one modulator and hands the chosen one on. ShowModulatorLearnMenu
 * ends a running learn pass or opens a fresh menu; the choice arrives later, when the menu's
 * closed notification reaches OnClosed. From there OnLearnMenuChoice gets the modulator, the
 * choice and RenameButtons as its callback.
 */
#include "adapter/editor/MModulatorLearnMenu.h"

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/MTargetRelinking.h"
#include "adapter/editor/MModulatorButtons.h"
#include "foundation/MTranslationTable.h"
#include "lists/MMenuItem.h"

namespace {

MString T(const char* text) { return TranslateText(MString(text)); }

// The untyped pointer must be the adapter address that OnClosed passes along with this function.
void RenameButtons(void* adapter) {
  UpdateModulatorButtonNames(*static_cast<MAudioEffectPluginToAudioPluginAdapter*>(adapter));
}

}  // namespace

MModulatorLearnMenu::MModulatorLearnMenu(MAudioEffectPluginToAudioPluginAdapter& owner, int32_t modulator)
    : MMenu(nullptr, MString()), adapter(owner), index(modulator) {
  const int32_t pencil = int32_t(MStdIcon::Pencil);
  {
    MSynchronizationGuard guard(GetWindowLock(), MERWLock::kExclusive);
    AddItem(new MMenuItem(T("Learn"), T("Records any parameters including ranges."), pencil, kLearn));
    AddItem(new MMenuItem(T("Clear & Learn"), T("Clears current parameters and then records parameters."), pencil,
                          kClearAndLearn));
  }
  MGlobalLockGuard lock;
  closed.AddHandler(this, &MModulatorLearnMenu::OnClosed);
}

int32_t MModulatorLearnMenu::GetChoice() const noexcept {
  return chosenValue == kNoValue ? -1 : int32_t(int64_t(chosenValue));
}

void MModulatorLearnMenu::OnClosed(MOnNotifyParams&) {
  // Read before the reset below, which makes a second close see -1.
  const int32_t choice = GetChoice();
  // A choice acts once, however often the menu is closed afterwards.
  chosenValue = kNoValue;
  if (choice != kLearn && choice != kClearAndLearn) return;
  OnLearnMenuChoice(adapter.modulators[index], choice, &RenameButtons, &adapter);
}

void ShowModulatorLearnMenu(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index, MControl* owner) {
  if (index < 0 || index >= MAudioEffectPluginToAudioPluginAdapter::kModulatorCount) return;
  MAdapterLFO& modulator = adapter.modulators[index];
  if (modulator.learning != 0) {
    adapter.RemoveUnusedTargets(modulator);
  } else {
    auto* menu = new MModulatorLearnMenu(adapter, index);
    // Deleted only if the modulator owns it; the pointer is replaced right after.
    if (modulator.ownsLearnMenu != 0) delete modulator.learnMenu;
    modulator.learnMenu = menu;
    menu->ShowModeless(owner);
  }
  // Covers the pass ended above; after a menu choice, RenameButtons does this instead.
  UpdateModulatorButtonNames(adapter);
}
