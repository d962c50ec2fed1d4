#pragma once
// "Modulator N": the modeless window in which the user sets up one of the
// adapter's four modulators: its mode, each mode's settings on a page of
// "ModePanel", and its targets in "LFOParameters". The value controls are
// bound to the modulator's own fields, so an edit acts at once; those of
// host-automatable settings also send the new value to the host.
//
// The adapter keeps one window object per modulator (its holder) and the
// open one in its slot; a new opening replaces the object, closing only
// clears the slot and the modulator's editor pointers.
//
// Threads: GUI thread. The follower set-up and the clipboard commands take
// the adapter's locks in their order (processing, first settings lock,
// second settings lock, modulators' lock).

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/editor/MSlotValue.h"
#include "controls/content/MPanel.h"
#include "foundation/MList.h"
#include "foundation/MTaggedValue.h"
#include "lists/MListBoxItem.h"
#include "lists/MListBoxT.h"
#include "streams/xml/MXMLItem.h"
#include "values/MUnitValues.h"
#include "values/MValueNumber.h"

#include <cstdint>
#include <memory>

class MADSREditor;
class MButton;
class MCaptionButton;
class MCheckBox;
class MControlValue;
class MEnvelopeEditorControl;
class MMIDIResetProcessorEditor;
class MSelector;
class MSignalGeneratorEditor;
class MSwitcher;
class MTabSet;
template <class P>
struct MOnItemParams;

class MLFOEditor : public MWindow {
 public:
  using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;
  using CaptionParams = MOnItemParams<MCaptionButton*>;
  using TargetList = MListBoxT<MList<MStringListBoxItem, 2>>;
  static constexpr int32_t kMinimalWidth = 300;

  // Builds the whole window (not shown). Throws what building throws.
  MLFOEditor(uint32_t index, MAdapterLFO* modulator, EffectAdapter* adapter);
  ~MLFOEditor() override;

  // The value controls read their fields again, then the enabled states
  // follow the modulator's envelope trigger, host sync and projection
  // switches.
  void Refresh() override;
  // Contents-enabled states of the three projection panels and the
  // auto-tune panel from their switches, each panel updated.
  void ApplyPanelStates();
  // The target controls' enabled states for the selected target.
  void ApplyTargetStates();
  // The mode tabs show the modulator's mode again (a copy: only a tab
  // change writes the modulator).
  void ShowMode();
  // After a preset load or paste: the targets column, Refresh, the mode
  // tabs, the window.
  void ReloadFromModulator();
  // The adapter's editor lock: a host's state load rewrites the modulator
  // under it, so the window's controls draw while it is held.
  MLock* GetContentsLock() override;
  // The targets column brought in line with the modulator; with refill the
  // list is built anew.
  void UpdateTargetControls(bool refill);

  // --- handlers ---------------------------------------------------------------------
  void OnModeTabChanged(MOnNotifyParams& params);
  void OnFollowerTimingChanged(MOnNotifyParams& params);
  void OnProjectionEnableChanged(CaptionParams& params);
  void OnAdvancedDetectorSettings(MOnClickParams& params);
  void OnCopy(CaptionParams& params);
  void OnPaste(CaptionParams& params);
  void OnRandom(CaptionParams& params);
  void OnPresetLoaded(MOnNotifyParams& params);
  // A linked value control changed: its automation adapter ("Apch") sends
  // the block's values to the host.
  void OnModulatorControlChanged(MOnNotifyParams& params);

  // --- the targets column -------------------------------------------------------------
  void OnTargetSelected(MOnNotifyParams& params);
  void OnShapeEnabledClicked(CaptionParams& params);
  void OnTargetModeChanged(MOnNotifyParams& params);
  void OnTargetCheckChanged(MOnItemParams<MStringListBoxItem*>& params);
  void OnTargetValueChanged(MOnNotifyParams& params);
  void OnTargetShapeChanged(MOnNotifyParams& params);
  void OnAddTarget(MOnClickParams& params);
  void OnDeleteTarget(MOnClickParams& params);
  void OnChangeTargetParameter(MOnClickParams& params);
  // Text hooks of the value and maximal value: the target parameter's own
  // text, and typed text parsed in its units (held to 0..1).
  static MString ConvertTargetValueText(MValue& value, const MString& text);
  static MString ConvertTargetMaxValueText(MValue& value, const MString& text);
  // The selected target, clamped into the list.
  MLFOParameter& SelectedTarget() const;

  // The follower set-up under the locks (what OnFollowerTimingChanged does).
  void SetUpFollower();
  // Opens the advanced detector settings anew, replacing a previous one.
  void OpenAdvancedDetectorSettings();

  // Appends a value control to the list Refresh refreshes.
  void AddValueControl(MControl* control) { valueControls.Add(control); }
  // A control linked to a record with an automation wrapper sends its
  // changes to the host; a record without one leaves the control unlinked.
  void LinkModulatorControl(MControl& control, MPluginParameter& record);

  uint32_t index;
  MAdapterLFO* modulator;
  MPanel* syncPanel = nullptr;
  MMIDIResetProcessorEditor* midiResetEditor = nullptr;
  EffectAdapter* adapter;
  MSignalGeneratorEditor* signalGeneratorEditor = nullptr;
  MADSREditor* adsrEditor = nullptr;
  MPanel* followerProjectionPanel = nullptr;
  MPanel* envelopeProjectionPanel = nullptr;
  MPanel* randomProjectionPanel = nullptr;
  MPanel* autoTunePanel = nullptr;
  MTabSet* modeTabs = nullptr;
  MSwitcher* rangeModeSwitcher = nullptr;
  MControlValue* valueControl = nullptr;
  MControlValue* maxValueControl = nullptr;
  MControlValue* depthControl = nullptr;
  MControlValue* frequencyControl = nullptr;
  MSelector* syncGroupSelector = nullptr;
  TargetList* targetList = nullptr;
  MCheckBox* invertCheck = nullptr;
  MCheckBox* highSpeedCheck = nullptr;
  MCheckBox* useFirstRangeCheck = nullptr;
  MEnvelopeEditorControl* shapeGraph = nullptr;
  MCaptionButton* shapeEnableButton = nullptr;
  MPanel* parametersPanel = nullptr;
  MButton* parameterButton = nullptr;
  MControl* thresholdOnControl = nullptr;
  MControl* thresholdOffControl = nullptr;
  MControl* envelopeRMSControl = nullptr;
  int32_t selectedTarget = 0;
  MList<MControl*> valueControls;
  // Shown by the targets column; bound to the selected target there
  // (0.5, 0.5 and 1 of their own until then).
  using NumberValue = MSlotValue<MValueNumber<double, double, 0, 0>, double>;
  using DepthValue = MSlotValue<MValuePercents, double>;
  NumberValue targetValue{nullptr, 0.0, 1.0};
  NumberValue targetMaxValue{nullptr, 0.0, 1.0};
  DepthValue depthValue{nullptr, 0.0, 1.0};
  // The range mode switcher's copy of the selected target's mode.
  int rangeModeShown = 0;
  MOwnedPointer advancedSettings;
  std::unique_ptr<MXMLItem> undoElement;  // null until the first Random
  bool undoAvailable = false;

  // The page containers, in tab order.
  MContainer* pages[5] = {};

 private:
  void BuildCaption();
  void BuildNormalPage(MContainer& page, int32_t kind);
  void BuildFollowerPage(MContainer& page, int32_t kind);
  void BuildEnvelopePage(MContainer& page, int32_t kind);
  void BuildRandomPage(MContainer& page, int32_t kind);
  void BuildPitchPage(MContainer& page, int32_t kind);
  void BuildTargetsColumn(int32_t kind);
  // The "SideChain" check box in a new top strip of the page, only while
  // the plug-in has a side-chain bus.
  void CreateSideChainCheckBox(MContainer& page);
  // A section panel with background and a small caption in a new top strip
  // of the page, after the gap.
  MPanel* AddSection(MContainer& page, const char* id, const char* caption, const char* helpKey);
  // The "Phase" and "Interval" of a projection panel.
  void AddProjectionControls(MPanel& panel, int32_t kind, MPluginParameter& phase, MPluginParameter& interval,
                             const char* helpSection);
  MPanel* AddProjectionPanel(MContainer& page, int32_t kind, uint8_t& flag, MPluginParameter& phase,
                             MPluginParameter& interval, const char* helpSection);
  // A value control over `value` with its help, in the list Refresh walks,
  // linked to `record` when given.
  MControlValue* AddControl(MControl& parent, int32_t kind, const char* id, const char* caption, MValue* value,
                            const char* helpKey, MPluginParameter* record);

  // What the mode tabs show (a copy of the modulator's mode).
  int32_t modeShown_ = 0;
  // The grid of the Frequency panel, for the column count.
  MControl* frequencyPanel_ = nullptr;
};

// The text of a help key ("Page/Id" or "Page/Panel/Id"); empty for an
// unknown key.
const char* ModulatorEditorHelp(const char* key);

// What the adapter's services do for the modulator windows: open a new
// window for modulator `index` (the previous object of that modulator
// deleted), and refresh the open ones (with their sync panels updated).
void OpenModulatorEditorWindow(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index);
void RefreshOpenModulatorEditors(MAudioEffectPluginToAudioPluginAdapter& adapter, bool syncPanels);
// Each open modulator editor's ReloadFromModulator (after a state load).
void ReloadOpenModulatorEditors(MAudioEffectPluginToAudioPluginAdapter& adapter);
