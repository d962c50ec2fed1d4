#pragma once
// What the product needs of its main menu's GUI half: the pop-up menu of the
// "Settings" caption button, the command of a chosen item, and its release
// before the editor's controls go. The product's editor half
// (product/editor) installs a factory; while none is installed (no
// window system) the menu opens nothing and no command runs.
//
// Threads: GUI thread.

#include <cstdint>
#include <memory>

class MQuorvaneAudioEffectPlugin;

class MQuorvaneMainMenu {
 public:
  virtual ~MQuorvaneMainMenu() = default;

  // Builds the menu anew (the previous one goes) and shows it modeless.
  virtual void Show() = 0;
  // Runs the command of a chosen item (its value).
  virtual void Run(int64_t command) = 0;
  // Before the editor goes: no menu points at it afterwards.
  virtual void Release() = 0;

  using Factory = std::unique_ptr<MQuorvaneMainMenu> (*)(MQuorvaneAudioEffectPlugin&);
  // The installed factory; null while there is no window system.
  static Factory& Installed() {
    static Factory factory = nullptr;
    return factory;
  }
};
