#pragma once
// The all-modulators preset: one child "LFO" followed by the index (0 to
// 3) per modulator, each the modulator's full element.
//
// Threads: the GUI thread. Saving takes no lock; loading holds the plug-in's
// processing lock (waited for; "Could not acquire mutex." when it fails).

#include "presets/MPresetBase.h"

#include <cstdint>

class MAudioEffectPluginToAudioPluginAdapter;
class MObject;
class MXMLItem;

class MLFOsPresetBase {
 public:
  explicit MLFOsPresetBase(MAudioEffectPluginToAudioPluginAdapter& adapter) : adapter_(adapter) {}

  // Writes every modulator into its child (fetched or added); always true.
  bool SaveNewPreset(MXMLItem& element);
  // Asks the preset's name (AskNewPresetName: proposing "Preset " and
  // presetCount + 1; kept without asking with keepName), then writes every
  // modulator; false when the user cancelled.
  bool SaveNewPreset(MXMLItem& element, uint32_t presetCount, MObject* parent, bool keepName);
  // Loads each modulator from its child; a modulator without one is reset
  // to its defaults. Always true.
  bool LoadPreset(MXMLItem& element);

  MAudioEffectPluginToAudioPluginAdapter& GetAdapter() const noexcept { return adapter_; }

 private:
  MAudioEffectPluginToAudioPluginAdapter& adapter_;
};

// The "MModulators" presets: a load renames the modulator buttons, as
// their learn and record states went with the old settings.
template <>
struct MPresetKind<MLFOsPresetBase> {
  static bool Load(MPresetManagerT<MLFOsPresetBase>& manager, MXMLItem& plain);
  static bool Save(MPresetManagerT<MLFOsPresetBase>& manager, MXMLItem& preset, uint32_t presetCount, MObject* window,
                   bool keepName);
  static bool Store(MPresetManagerT<MLFOsPresetBase>& manager, MXMLItem& preset);
  static bool Resave(MPresetManagerT<MLFOsPresetBase>& manager, MXMLItem& preset, uint32_t presetCount);
};
