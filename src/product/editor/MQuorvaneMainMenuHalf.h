#pragma once
// The product's main menu ("MixerModeMenu"), opened by the header's
// "Settings" caption button, and its commands:
//
//   20 settings window       0 MIDI settings        1 style
//   21 set default size     23 reset size and style 22 set default settings
//   30 .. 32 editor mode (sliders, knobs, buttons; the current one checked)
//   15 update check   10 home   13 tutorials   11 note form   12 support mail
//
// The items that reach the maker's server or mailbox are disabled while the
// web settings name none (MQuorvaneWebServices); nothing is sent unless the
// user chooses such an item.
//
// Threads: GUI thread.

#include "foundation/threads/MEvent.h"
#include "product/MQuorvaneMainMenu.h"

#include <cstdint>
#include <memory>

class MMenu;
class MQuorvaneAudioEffectPlugin;

class MQuorvaneMainMenuHalf final : public MEventTarget, public MQuorvaneMainMenu {
 public:
  using Product = MQuorvaneAudioEffectPlugin;

  enum Command : int64_t {
    kMIDISettings = 0,
    kStyle = 1,
    kHome = 10,
    kContactSupport = 11,
    kMailSupport = 12,
    kTutorials = 13,
    kCheckForUpdates = 15,
    kSettings = 20,
    kSetDefaultSize = 21,
    kSetDefaultSettings = 22,
    kResetDefaultSize = 23,
    kSliders = 30,
    kKnobs = 31,
    kButtons = 32,
  };

  // The settings window (command 20): the product's, which shows nothing
  // while no settings half is installed; tests put their own here.
  using SettingsWindowOpener = void (*)(Product& plugin);
  static SettingsWindowOpener settingsWindow;

  explicit MQuorvaneMainMenuHalf(Product& plugin);
  ~MQuorvaneMainMenuHalf() override;

  // --- MQuorvaneMainMenu ------------------------------------------------------------------
  void Show() override;
  // An MException of a command is shown in an error window.
  void Run(int64_t command) override;
  void Release() override;

  // The chosen item's click: its value to the product's OnMainMenu.
  void OnItemChosen(MOnNotifyParams& params);

  // The menu shown last; null before and after the editor.
  MMenu* GetMenu() const noexcept { return menu_.get(); }

 private:
  void RunCommand(int64_t command);

  Product& plugin_;
  std::unique_ptr<MMenu> menu_;
  // While a command runs the closed menu stays: its item's click is being
  // delivered.
  bool running_ = false;
};

// Installs the main menu for every product object made afterwards and
// makes the header's "Settings" button open it, once per process.
void InstallQuorvaneMainMenu();
