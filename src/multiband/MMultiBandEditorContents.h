#pragma once
// What the multiband layer needs of its editor body: the body below the
// toolbar (band editor, meters, band panels, global controls), its release
// before the controls go, and the band panels' preset mixing for the smart
// randomisation. The multiband editor half (multiband/editor) installs a
// factory; while none is installed (no window system) the plug-in builds
// the effect adapter's editor contents and no band has a panel.
//
// Threads: GUI thread.

#include <cstdint>
#include <memory>

class MAudioEffectPluginToAudioPluginMultiBandAdapter;

class MMultiBandEditorContents {
 public:
  virtual ~MMultiBandEditorContents() = default;

  // Under the plug-in's editor lock, with the editor window made.
  virtual void Build() = 0;
  // Before the controls go: the band panels, the meters and the control
  // links are let go.
  virtual void Release() = 0;
  // Loads a mix of band `band`'s panel's randomizer presets into its
  // effect; the number of presets mixed, 0 when none were (no panel, fewer
  // than two presets). The caller holds the plug-in's locks.
  virtual int32_t MixBandPresets(int32_t band) = 0;

  using Factory = std::unique_ptr<MMultiBandEditorContents> (*)(MAudioEffectPluginToAudioPluginMultiBandAdapter&);
  // The installed factory; null while there is no window system.
  static Factory& Installed() {
    static Factory factory = nullptr;
    return factory;
  }
};
