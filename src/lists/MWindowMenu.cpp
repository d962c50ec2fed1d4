/*
 * Sets up a control as a caption-less pop-up window of menu type, changing its flags under the
 * exclusive lock, released before the later setters run.
 */
#include "lists/MWindowMenu.h"

#include "foundation/threads/MERWLock.h"

MWindowMenu::MWindowMenu(const MString& id) : MControl(nullptr, id) {
  InitAsWindow(nullptr, MString(), false, {0, 0}, {1, 1});
  {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    flags.movetoscreencenter = false;
    flags.autosavestate = false;
    flags.menuWindow = true;
    coreFlags.closeWhenDeactivated = true;
  }
  SetShowHelp(1);
  SetControlType(MControlType::Menu);
  SetCaptionType(MCaptionType::None);
}
