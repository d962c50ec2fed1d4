#pragma once
// What the multiband layer needs of its band editor: the band graph's
// rebuild, the band selection and the band editor's repaint. The band
// editor half (multiband/editor) installs a factory; while none is
// installed (no window system) there is no band graph and the hooks only
// keep the selection.
//
// Threads: GUI thread, except InitBandGraph, OnBandChange and Installed().

#include <cstdint>
#include <memory>

class MAudioEffectPluginToAudioPluginMultiBandAdapter;

class MMultiBandBandEditor {
 public:
  virtual ~MMultiBandBandEditor() = default;

  // The graph's items from the band parameters, under the processing lock.
  // Any thread: off the editor's thread (a host's state or set-up call) it
  // only leaves the rebuild to RebuildIfPending.
  virtual void InitBandGraph() = 0;
  // GUI thread, at its idle calls and timers: the rebuild another thread
  // asked for, when one is pending.
  virtual void RebuildIfPending() {}
  // The band becomes the selection; with an editor its panel is shown.
  virtual void SelectBand(int32_t band) = 0;
  // After every global change of the band set: the GUI or the host's
  // thread, under the processing lock.
  virtual void OnBandChange(int32_t band, int32_t code) = 0;
  // Repaints the band editor control, when there is one.
  virtual void InvalidateBandEditor() = 0;

  using Factory = std::unique_ptr<MMultiBandBandEditor> (*)(MAudioEffectPluginToAudioPluginMultiBandAdapter&);
  // The installed factory; null while there is no window system.
  static Factory& Installed() {
    static Factory factory = nullptr;
    return factory;
  }
};
