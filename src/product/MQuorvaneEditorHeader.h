#pragma once
// What the product needs of its editor's GUI half: the header around the
// multiband body (caption, caption buttons, the slot column), its release
// before the controls go, and the modal morphing pad of slots A to D. The
// product's editor half (product/editor) installs a factory; while none
// is installed (no window system) the product builds the multiband body
// alone and the morph does nothing.
//
// Threads: GUI thread.

#include <memory>

class MQuorvaneAudioEffectPlugin;

class MQuorvaneEditorHeader {
 public:
  virtual ~MQuorvaneEditorHeader() = default;

  // With the editor window made and the multiband body built in it.
  virtual void Build() = 0;
  // Before the controls go: nothing points at them afterwards.
  virtual void Release() = 0;
  // The "Morph" button: the pad shown modal; OK keeps the blend, anything
  // else restores the settings from before.
  virtual void PresetMorph() = 0;
  // The slot selector shows the selected slot again.
  virtual void RefreshSlotSelector() = 0;

  using Factory = std::unique_ptr<MQuorvaneEditorHeader> (*)(MQuorvaneAudioEffectPlugin&);
  // The installed factory; null while there is no window system.
  static Factory& Installed() {
    static Factory factory = nullptr;
    return factory;
  }
};
