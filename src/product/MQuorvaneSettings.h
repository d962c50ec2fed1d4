#pragma once
// What the product needs of its settings' GUI half: the settings window the
// main menu opens, the channel-mode menu of the header's caption button and
// the header controls that follow the channel mode and the up-sampling
// factor. The product's editor half (product/editor) installs a factory;
// while none is installed (no window system) nothing is shown and the
// product only changes its processing.
//
// Threads: GUI thread.

#include <memory>

class MQuorvaneAudioEffectPlugin;

class MQuorvaneSettings {
 public:
  virtual ~MQuorvaneSettings() = default;

  // A new settings window replaces the one made before and is shown
  // modeless over the editor; its closing brings the header's channel-mode
  // caption up to date.
  virtual void OpenSettingsWindow() = 0;
  // The channel-mode menu, replacing the one made before.
  virtual void ShowChannelModeMenu() = 0;
  // The header's channel-mode button shows the short name of the current
  // channel mode; nothing while the header has no button.
  virtual void UpdateChannelModeCaption() = 0;
  // The header's up-sampling control shows the product's factor.
  virtual void RefreshUpsamplingControl() = 0;
  // The editor repaints, when it is open.
  virtual void InvalidateEditor() = 0;

  using Factory = std::unique_ptr<MQuorvaneSettings> (*)(MQuorvaneAudioEffectPlugin&);
  // The installed factory; null while there is no window system.
  static Factory& Installed() {
    static Factory factory = nullptr;
    return factory;
  }
};
