#pragma once
// The modulator row at the bottom of the plug-in editor: one button per
// modulator ("lfo0" .. "lfo3") with its enable check box ("enable0" ..) on
// the left and its pencil ("Menu") on the right, then the menu button
// ("LFOMenu"), which keeps its width while the modulator buttons share the
// rest of the row. Every control carries its modulator's index under key
// 0, attached before its handlers are connected.
//
// The modulators menu switches all modulators, randomises them, opens the
// "MModulators" presets and randomises band limits, gains or panorama
// through the modulators.
//
// Threads: GUI thread.

#include "controls/buttons/MButton.h"

#include <cstdint>

class MAudioEffectPluginToAudioPluginAdapter;

// A modulator button: its caption is left-aligned in the room its check
// box (left) and its pencil (right) leave.
class MModulatorButton : public MButton {
 public:
  MModulatorButton(MControl* parent, const MString& id);
  void AdjustContent(MContentRef* content) override;
};

// The values of the modulators menu.
enum MModulatorsMenuValue : int32_t {
  kModulatorsPresets = 0,
  kModulatorsRandomize = 2,
  kModulatorsRandomizeEnabled = 3,
  kModulatorsEnable = 5,
  kModulatorsBandLimits = 10,
  kModulatorsBandLimitsOverlapping = 11,
  kModulatorsBandGains = 12,
  kModulatorsBandPanorama = 13,
};

// Fills the container, binds the modulator presets and names the buttons.
void BuildModulatorButtons(MAudioEffectPluginToAudioPluginAdapter& adapter, MControl& container);
// "Modulator 1" .. "Modulator 4", or "REC" in bold while a modulator learns
// or records; each button gets a new content. Nothing without buttons.
void UpdateModulatorButtonNames(MAudioEffectPluginToAudioPluginAdapter& adapter);
// The buttons (and so their check boxes) repaint.
void RepaintModulatorButtonRow(MAudioEffectPluginToAudioPluginAdapter& adapter);
// Acts on a value of the modulators menu; -1 and unknown values do nothing.
void ApplyModulatorsMenuChoice(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t value);

// Installs the row's bodies (MModulatorRowServices) once per process.
void InstallModulatorRow();
