#include "plugin/editor/MPluginEditorHalf.h"

#include "controls/core/MControl.h"
#include "controls/core/MControlDialogs.h"
#include "dialogs/MDialogCreators.h"
#include "dialogs/MEditTextDialog.h"
#include "dialogs/MMessageDialogWindow.h"
#include "editors/styles/MBaseStyleConfiguration.h"
#include "help/MHelpSeam.h"
#include "lists/MListCreators.h"
#include "lists/MMenuServices.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginWindowSystem.h"
#include "plugin/editor/MPluginWindowServices.h"

namespace {

bool TabletModeOn() noexcept { return GetTabletMode() != 0; }

}  // namespace

bool MPluginEditorHalf::InitializeMWindows(MAudioPlugin&) {
  if (GetPluginWindowSystem() == nullptr) return false;
  // The controls ask their questions and show their errors through the
  // message dialogs and their text entries through the text-entry dialog,
  // which sit above them; installed once per process.
  [[maybe_unused]] static const bool dialogsInstalled = [] {
    static MTextEntrySeam texts(GetControlDialogs());
    static MMessageDialogSeam messages(&texts);
    static MHelpSeam dialogs(&messages);
    SetControlDialogs(&dialogs);
    return true;
  }();
  // The menus reach the controls' pop-ups the same way, and the lists' and
  // dialogs' names join the control descriptions' registry.
  InstallMenuServices();
  MListCreators::Install();
  MDialogCreators::Install();
  // The styles open their configuration windows, which sit above them.
  MBaseStyleConfiguration::Install();
  return true;
}

void InstallPluginEditor() {
  [[maybe_unused]] static const bool installed = [] {
    static MPluginEditorHalf half;
    MPluginEditorServices::Installed() = &half;
    MPluginWindowServices::Register();
    // The controls sit below the plug-in, so they ask through the query.
    MControl::tabletModeQuery.store(&TabletModeOn, std::memory_order_release);
    return true;
  }();
}
