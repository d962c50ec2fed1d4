/*
 * Builds the plug-in's main menu and carries out its commands. Show makes a new menu on the
 * current editor, and each item carries its command number as its value. A click takes that number
 * to the product's OnMainMenu, while Run executes a command number and turns an MException into an
 * error window. The menu must outlive the click that started a command, so a flag set by Run holds
 * Release back. The install function registers the factory and connects the header's hook.
 */
#include "product/editor/MQuorvaneMainMenuHalf.h"

#include "dialogs/MMessageDialogWindow.h"
#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MLock.h"
#include "graphics/MTextLayout.h"
#include "lists/MMenu.h"
#include "lists/MMenuItem.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "product/MStyleConfiguration.h"
#include "product/editor/MQuorvaneEditorHeaderHalf.h"
#include "product/editor/MQuorvaneStyleEditing.h"
#include "product/editor/MQuorvaneWebServices.h"
#include "streams/module/MFile.h"
#include "streams/module/MModuleInstance.h"

namespace {

// Single-line centred text, which the message window wraps.
constexpr uint8_t kMessageFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

// Shared by the three editor mode items, since the same warning applies to each.
const char* const kModeDescription =
    "Changes the editor mode for all instances of the plugin, the change may need restart of your host.";

// The English text is the lookup key for the translation, so callers pass it untranslated.
MContentRef Translated(const char* text) { return MContentRef::FromText(TranslateText(MString(text)), kMessageFlags); }

void Inform(const char* text, MControl* owner) { MMessageDialogWindow::ShowInformation(Translated(text), owner); }

}  // namespace

// The default goes through the product; RunCommand tests the pointer first, so null is allowed and
// makes the command do nothing.
MQuorvaneMainMenuHalf::SettingsWindowOpener MQuorvaneMainMenuHalf::settingsWindow = [](Product& plugin) {
  plugin.ShowSettingsWindow();
};

MQuorvaneMainMenuHalf::MQuorvaneMainMenuHalf(Product& plugin) : plugin_(plugin) {}

MQuorvaneMainMenuHalf::~MQuorvaneMainMenuHalf() = default;

// --- the menu ----------------------------------------------------------------------------

void MQuorvaneMainMenuHalf::Show() {
  MAudioPlugin::MEditor* editor = GetPluginEditor(plugin_);
  // The menu is shown on the editor, so without one nothing is built and the previous menu stays
  // as it was.
  if (editor == nullptr) return;
  // The previous menu goes before the new one stands.
  menu_.reset();
  menu_ = std::make_unique<MMenu>(nullptr, MString("MixerModeMenu"));
  MMenu& menu = *menu_;
  // Both addresses are read once per Show, so a change in the web settings reaches the items when
  // the menu is next opened.
  const bool server = !MQuorvaneWebServices::GetServerAddress().IsEmpty();
  const bool mailbox = !MQuorvaneWebServices::GetSupportAddress().IsEmpty();
  // Makes one item and appends it, so the order of the calls below is the order in the menu. The
  // command number travels in the item's value, which is what OnItemChosen reads back.
  const auto add = [&](const char* caption, const char* description, MStdIcon icon, Command command,
                       bool enabled = true) {
    auto* item = new MMenuItem(TranslateText(MString(caption)), TranslateText(MString(description)), int32_t(icon),
                               uint64_t(command));
    // Clears just the enabled bit; the item's other flags keep their values.
    if (!enabled) item->flags = uint8_t(item->flags & ~MMenuItem::kEnabled);
    {
      // The handler list is changed under the global lock, which is held for this one step and not
      // while the item joins the menu.
      MGlobalLockGuard lock;
      item->clickEvent.AddHandler(this, &MQuorvaneMainMenuHalf::OnItemChosen);
    }
    menu.AddItem(item);
  };
  add("Settings", "Displays plugin processing settings defining mostly audio quality and performance.",
      MStdIcon::Process, kSettings);
  add("MIDI settings", "Displays a setup for external MIDI controllers.", MStdIcon::Process, kMIDISettings);
  add("Style", "Shows a style configuration, which defines appearance and size of the plugin.", MStdIcon::Eye, kStyle);
  menu.AddSeparator();
  add("Set default editor size", "Sets current size of the GUI as default for all new instances of this plugin.",
      MStdIcon::Process, kSetDefaultSize);
  add("Reset default editor size and style", "Reverts to original style and default size of the GUI.",
      MStdIcon::Process, kResetDefaultSize);
  add("Set default settings", "Sets current settings as defaults which will be used everytime the plugin is open.",
      MStdIcon::Process, kSetDefaultSettings);
  menu.AddSeparator();
  const int32_t mode = plugin_.GetEditorMode();
  // Compares with the mode read just above, so at most one of the three items shows a ticked box.
  // With the mode of Knobs, "Knobs" gets CheckBoxOn and the other two CheckBoxOff.
  const auto check = [&](MEditorMode m) { return mode == int32_t(m) ? MStdIcon::CheckBoxOn : MStdIcon::CheckBoxOff; };
  add("Sliders", kModeDescription, check(MEditorMode::Sliders), kSliders);
  add("Knobs", kModeDescription, check(MEditorMode::Knobs), kKnobs);
  add("Buttons", kModeDescription, check(MEditorMode::Buttons), kButtons);
  menu.AddSeparator();
  add("Check for updates", "Checks Quorvane server for potential updates.", MStdIcon::Process, kCheckForUpdates,
      server);
  add("Home", "Opens the Quorvane web site in your web browser.", MStdIcon::Www, kHome, server);
  add("Audio tutorials", "Opens Quorvane audio processing tutorials page.", MStdIcon::Www, kTutorials, server);
  add("Contact support", "Lets you write a message to Quorvane.", MStdIcon::Pencil, kContactSupport, server);
  add("Mail support", "Opens a new message to Quorvane support in your mail client.", MStdIcon::Mail, kMailSupport,
      mailbox);
  menu.ShowModeless(editor);
}

// A source that is not a menu item is ignored. The value goes back to the signed type that Run and
// the Command numbers use.
void MQuorvaneMainMenuHalf::OnItemChosen(MOnNotifyParams& params) {
  auto* item = dynamic_cast<MMenuItem*>(params.source);
  if (item != nullptr) plugin_.OnMainMenu(int64_t(item->value));
}

// While a command runs, the menu is kept, because deleting it would destroy the item whose click
// is still on the call stack. It then goes with the next Show, a later Release or this object.
void MQuorvaneMainMenuHalf::Release() {
  if (!running_) menu_.reset();
}

// --- the commands ------------------------------------------------------------------------

void MQuorvaneMainMenuHalf::Run(int64_t command) {
  // Puts the flag back on every way out, exceptions included. It restores the earlier value
  // instead of false: if a command leads to a second Run, the inner one saves true and restores
  // true, and the flag falls only when the outer one ends.
  struct Running {
    bool& flag;
    bool was;
    explicit Running(bool& f) : flag(f), was(f) { flag = true; }
    ~Running() { flag = was; }
  } running(running_);
  try {
    RunCommand(command);
  } catch (const MException& e) {
    // The editor is asked for again here, since the command may have recreated or closed the one
    // it started with.
    MMessageDialogWindow::ShowError(MContentRef::FromText(e.GetMessage(), kMessageFlags), GetPluginEditor(plugin_));
  }
}

void MQuorvaneMainMenuHalf::RunCommand(int64_t command) {
  // May be null. The pointer is not used again after RecreateEditor, which can replace the editor
  // it points to.
  MAudioPlugin::MEditor* editor = GetPluginEditor(plugin_);
  switch (command) {
    case kMIDISettings:
      plugin_.OpenControllerEditor(-1, false);
      break;
    case kStyle:
      EditQuorvaneStyle(plugin_);
      break;
    case kHome:
      MQuorvaneWebServices::OpenWebPage(MQuorvaneWebServices::GetHomePage(plugin_.pluginName), editor);
      break;
    case kTutorials:
      MQuorvaneWebServices::OpenWebPage(MQuorvaneWebServices::GetTutorialsPage(), editor);
      break;
    case kContactSupport:
      MQuorvaneWebServices::SendNote(plugin_, editor);
      break;
    case kMailSupport:
      MQuorvaneWebServices::OpenMailClient(plugin_, editor);
      break;
    case kCheckForUpdates:
      MQuorvaneWebServices::CheckForUpdates(plugin_, editor);
      break;
    case kSettings:
      if (settingsWindow != nullptr) settingsWindow(plugin_);
      break;
    case kSetDefaultSize:
      // A maximised editor stores the size it is restored to.
      plugin_.SetCurrentSizeAsDefault();
      Inform("Default editor size has successfuly been set.", editor);
      break;
    case kSetDefaultSettings:
      // A failed save shows its own message (Run) instead of this one.
      if (plugin_.SetDefaultSettingsToCurrent()) Inform("Default settings have successfuly been set.", editor);
      break;
    case kResetDefaultSize: {
      // Any answer but yes leaves both the stored size and the style file untouched.
      if (!MMessageDialogWindow::ShowQuestion(
              Translated("Are you sure you want to reset the default editor size and style?"), editor, false))
        break;
      plugin_.ResetDefaultSize();
      // Only the product's own file goes; a link there is removed, never
      // followed, and a file that is not there changes nothing.
      if (MModule* module = GetModuleInstance()) {
        // Caught here and not in Run, so that the command still reaches its closing message.
        try {
          MFile::DeleteFile(StyleConfigurationPath(*module));
        } catch (const MException&) {
        }
      }
      Inform(
          "Default editor size and style has successfuly been reverted to original settings. Please restart your "
          "host for the changes to take effect.",
          editor);
      break;
    }
    case kSliders:
    case kKnobs:
    case kButtons: {
      // The three cases share one body; a command that is neither kSliders nor kKnobs can only be
      // kButtons here.
      const MEditorMode chosen = command == kSliders ? MEditorMode::Sliders
                                 : command == kKnobs ? MEditorMode::Knobs
                                                     : MEditorMode::Buttons;
      // The mode is set before the rebuild, so that the new editor is made with it.
      plugin_.SetEditorMode(int32_t(chosen));
      // Also when the mode did not change: the user asked for a rebuild.
      plugin_.RecreateEditor();
      break;
    }
    // An unknown number is ignored without a message.
    default:
      break;
  }
}

// --- installation ------------------------------------------------------------------------

void InstallQuorvaneMainMenu() {
  // The static's initialiser runs once however often the function is called, and the language
  // makes concurrent first calls wait for it.
  [[maybe_unused]] static const bool installed = [] {
    MQuorvaneMainMenu::Installed() = [](MQuorvaneMainMenuHalf::Product& plugin) -> std::unique_ptr<MQuorvaneMainMenu> {
      return std::make_unique<MQuorvaneMainMenuHalf>(plugin);
    };
    // Goes through the product's ShowMainMenu and not straight to this class, so the header needs
    // no knowledge of which menu is installed.
    MQuorvaneEditorHeaderHalf::mainMenu = [](MQuorvaneMainMenuHalf::Product& plugin) { plugin.ShowMainMenu(); };
    return true;
  }();
}
