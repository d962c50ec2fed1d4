#pragma once
// The product's settings on the GUI side: it owns the settings window (a
// new one replaces the old; its closing updates the header's channel-mode
// caption) and the channel-mode menu of the header's caption button (a
// choice sets the channel mode; a menu closed without one changes
// nothing), and keeps the header's channel-mode caption and up-sampling
// control in line with the plug-in.
//
// Threads: GUI thread; the factory is installed before any host entry.

#include "foundation/MTaggedValue.h"
#include "foundation/threads/MEvent.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "product/MQuorvaneSettings.h"

class MChannelModeMenu;
class MQuorvaneSettingsWindow;

class MQuorvaneSettingsHalf final : public MEventTarget, public MQuorvaneSettings {
 public:
  using Product = MQuorvaneAudioEffectPlugin;

  explicit MQuorvaneSettingsHalf(Product& plugin);
  // The channel-mode menu, then the settings window.
  ~MQuorvaneSettingsHalf() override;

  // --- MQuorvaneSettings --------------------------------------------------------------
  void OpenSettingsWindow() override;
  void ShowChannelModeMenu() override;
  void UpdateChannelModeCaption() override;
  void RefreshUpsamplingControl() override;
  void InvalidateEditor() override;

  // --- handlers ------------------------------------------------------------------------
  void OnChannelModeMenuSelect(MOnNotifyParams& params);
  void OnSettingsWindowClosed(MOnNotifyParams& params);

  // Null until first opened.
  MQuorvaneSettingsWindow* GetSettingsWindow() const noexcept;
  MChannelModeMenu* GetChannelModeMenu() const noexcept;

 private:
  Product& plugin_;
  MOwnedPointer settingsWindow_;
  MOwnedPointer channelModeMenu_;
};

// Installs the product's settings half for every product object made
// afterwards, and the header's channel-mode button with it; once per
// process.
void InstallQuorvaneSettings();
