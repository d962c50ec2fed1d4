#pragma once
// "Settings": the product's settings that are not parameters, on four
// pages, each applied the moment its control changes (no OK or Cancel):
//
//   "general"    the online preset exchange ("Exchange now!" only while it
//                is on), confirmations, up-sampling and sinc quality, phase
//                synchronisation, the dry/wet flags, the automation
//                compatibility mode, tablet mode, surround, default bands
//   "Crossover"  analog (with its slope), linear-phase or hybrid
//   "Channel"    the eight channel modes, "Surround settings"
//   "Modulator"  the five modulator protection levels
//
// Configuration files are written at once; a load or save that fails is
// shown in an error window and the in-memory change stays. Flags the audio
// thread reads are relaxed atomics; a change that needs it re-initialises
// processing, which takes the plug-in's locks itself.
//
// "Surround settings" is a modal window of its own: which of the eight
// surround channels take part, with each layout's speaker names.
//
// Threads: GUI thread.

#include "controls/buttons/MCheckBox.h"
#include "controls/content/MPanel.h"
#include "product/MQuorvaneAudioEffectPlugin.h"

#include <cstdint>

class MButton;
class MSelector;
class MTracker;

class MQuorvaneSettingsWindow : public MWindow {
 public:
  class SurroundSettingsWindow;

  static constexpr int32_t kCrossoverKinds = 3;
  static constexpr int32_t kChannelModes = 8;
  static constexpr int32_t kProtectionLevels = 5;
  // Room in front of the slope selector under the analog box.
  static constexpr int32_t kSpacerWidth = 32;

  // Builds the pages from the plug-in's state; not shown yet.
  explicit MQuorvaneSettingsWindow(MQuorvaneAudioEffectPlugin& plugin);
  ~MQuorvaneSettingsWindow() override;

  // --- handlers, each after its control changed ---------------------------------------
  void OnOnlinePresetExchangeChange(MOnNotifyParams& params);
  void OnExchangePresetsNow(MOnClickParams& params);
  void OnShowConfirmationsChange(MOnNotifyParams& params);
  void OnHighQualityUpsamplingChange(MOnNotifyParams& params);
  void OnSincChange(MOnNotifyParams& params);
  void OnSynchronizePhaseChange(MOnNotifyParams& params);
  void OnDryWetAffectsInputGainChange(MOnNotifyParams& params);
  void OnDryWetAffectsInputPanChange(MOnNotifyParams& params);
  void OnAutomationCompatibilityModeChange(MOnNotifyParams& params);
  void OnTabletModeChange(MOnNotifyParams& params);
  void OnSurroundActivatedChange(MOnNotifyParams& params);
  void OnDefaultBandCountChange(MOnNotifyParams& params);
  void OnCrossoverTypeChange(MOnNotifyParams& params);
  void OnCrossoverModeChange(MOnNotifyParams& params);
  void OnChannelModeCheck(MOnNotifyParams& params);
  void OnSurroundSettings(MOnClickParams& params);
  void OnProtectionLevelCheck(MOnNotifyParams& params);

  // The position of the group's box that is on, or -1 when none is.
  static int32_t CheckedPosition(const MCheckBoxGroup& group);

  MQuorvaneAudioEffectPlugin& plugin;

  // --- the controls (children of the window) -------------------------------------------
  MPanel* generalPage = nullptr;
  MPanel* crossoverPage = nullptr;
  MPanel* channelPage = nullptr;
  MPanel* modulatorPage = nullptr;
  MCheckBox* onlineExchange = nullptr;
  MButton* exchangeNow = nullptr;
  MCheckBox* showConfirmations = nullptr;
  MCheckBox* highQualityUpsampling = nullptr;
  MCheckBox* sinc = nullptr;
  MCheckBox* synchronizePhase = nullptr;
  MCheckBox* dryWetAffectsInputGain = nullptr;
  MCheckBox* dryWetAffectsInputPan = nullptr;
  MCheckBox* automationCompatibilityMode = nullptr;
  MCheckBox* tabletMode = nullptr;
  MCheckBox* surroundActivated = nullptr;
  MTracker* defaultBands = nullptr;
  MCheckBox* crossoverBoxes[kCrossoverKinds] = {};
  MSelector* crossoverMode = nullptr;
  MCheckBox* channelModeBoxes[kChannelModes] = {};
  // Null while surround is not enabled in the plug-in configuration.
  MButton* surroundSettings = nullptr;
  MCheckBox* protectionBoxes[kProtectionLevels] = {};

  MCheckBoxGroup crossoverGroup;
  MCheckBoxGroup channelModeGroup;
  MCheckBoxGroup protectionGroup;
  // What the slope selector and the "Default bands" slider are bound to.
  int crossoverSlope = 0;
  int defaultBandCount = 3;

 private:
  // The box states, read when the window is built.
  struct States {
    uint8_t onlineExchange = 0;
    uint8_t showConfirmations = 0;
    uint8_t highQualityUpsampling = 0;
    uint8_t sinc = 0;
    uint8_t synchronizePhase = 0;
    uint8_t dryWetAffectsInputGain = 0;
    uint8_t dryWetAffectsInputPan = 0;
    uint8_t automationCompatibilityMode = 0;
    uint8_t tabletMode = 0;
    uint8_t surroundActivated = 0;
    uint8_t crossover[kCrossoverKinds] = {};
    uint8_t channelModes[kChannelModes] = {};
    uint8_t protection[kProtectionLevels] = {};
  };

  void BuildGeneralPage();
  void BuildCrossoverPage();
  void BuildChannelPage();
  void BuildModulatorPage();
  // A box with the bold title over the description in a row of its own.
  MCheckBox* AddBox(MPanel& page, const char* id, const char* title, const char* description, uint8_t& state,
                    void (MQuorvaneSettingsWindow::*handler)(MOnNotifyParams&));
  // The configuration (global or the plug-in's) with `key` set to `value`,
  // written at once; false when that failed, which is shown.
  bool WriteConfiguration(bool global, const char* key, const MString& value);
  void ShowFailure(const MString& message);
  void ShowNotice(const MString& text);

  States states_;
};

class MQuorvaneSettingsWindow::SurroundSettingsWindow : public MWindow {
 public:
  static constexpr int32_t kChannels = 8;
  static constexpr int32_t kLayouts = 3;

  // The speaker name of channel 0 .. 7 in layout 0 (5.1), 1 (6.1) or 2
  // (7.1); empty where the layout has no such channel.
  static MString SpeakerName(int32_t layout, int32_t channel);

  // "SurroundSettings": a header row, then per channel its box, number and
  // speaker names. Not shown yet.
  explicit SurroundSettingsWindow(MQuorvaneAudioEffectPlugin& plugin);
  ~SurroundSettingsWindow() override;

  // A channel box changed: the plug-in takes its state and re-initialises.
  void OnChannelCheck(MOnNotifyParams& params);

  MQuorvaneAudioEffectPlugin& plugin;
  MPanel* channelsPanel = nullptr;
  MCheckBox* channelBoxes[kChannels] = {};

 private:
  uint8_t states_[kChannels] = {};
};
