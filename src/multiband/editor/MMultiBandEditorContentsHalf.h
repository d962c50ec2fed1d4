#pragma once
// The multiband editor body below the shared toolbar:
//
//   "MultiBand"  (top; hidden while collapsed by the caption button
//     "top"        "CollapseMultiband")
//       "Meters"   (right) the dB axis, the band meters "1" .. "6", "In",
//                  "Out" and a second axis
//       "bands"    (top) the band editor over the band graph
//       the global controls: "DryWet.Editor" with the 0 % and 100 %
//       buttons, "InputGain.Editor", "OutputGain.Editor" and "Auto", as
//       sliders, knobs or value buttons by the editor mode
//   "MultiParameters", "LFOs"  (bottom) the driver button rows, which the
//                  multiparameter and modulator button code fills
//   "PluginParametersContainer"  (client) the six band panels
//                  "BandParameters1" .. "6", one shown at a time, following
//                  the band selection
//
// The band meters are fed by the audio path through the multiband meter
// group: its items are set, and the group published, only once every
// meter exists; the release withdraws them under the processing lock
// before the controls go.
//
// Threads: GUI thread; the factory is installed before any host entry.

#include "editors/graph/MAxisRendererList.h"
#include "editors/meters/MPeakMeter.h"
#include "foundation/MString.h"
#include "foundation/threads/MEvent.h"
#include "multiband/MAudioEffectPluginToAudioPluginMultiBandAdapter.h"
#include "multiband/MMultiBandEditorContents.h"
#include "multiband/editor/MPluginParameterValue.h"

#include <cstdint>
#include <memory>

class MButton;
class MCaptionButton;
class MControlInvalidator;
class MGraphEditor;
class MLayout;
class MLayoutGrid;
class MLayoutSwitch;
class MPluginParametersExtMB;

class MMultiBandEditorContentsHalf final : public MEventTarget, public MMultiBandEditorContents {
 public:
  using MultiBandAdapter = MAudioEffectPluginToAudioPluginMultiBandAdapter;
  using Panel = MPluginParametersExtMB;
  using BandMeter = MBandPeakMeter::PeakMeter;
  static constexpr int32_t kMinimalWidth = 580;

  // What fills a driver button row ("MultiParameters", "LFOs") once the
  // multiparameter and modulator button code exists; none leaves the row
  // empty.
  using RowBuilder = void (*)(MAudioEffectPluginToAudioPluginAdapter& adapter, MControl& row);
  static RowBuilder multiParameterRow;
  static RowBuilder modulatorRow;
  // The "Auto" button's click: the adapter's ProcessPresetsWithAGC (the AGC
  // procedure, or with Ctrl, Alt and Shift the preset batch processing);
  // tests put their own here.
  using AutoHandler = void (*)(MAudioEffectPluginToAudioPluginAdapter& adapter);
  static AutoHandler autoGain;

  explicit MMultiBandEditorContentsHalf(MultiBandAdapter& plugin);
  ~MMultiBandEditorContentsHalf() override;

  // --- MMultiBandEditorContents ------------------------------------------------------
  void Build() override;
  void Release() override;
  int32_t MixBandPresets(int32_t band) override;

  // --- handlers ----------------------------------------------------------------------
  // The collapse button: the multiband area shown while not collapsed.
  void OnCollapse(MOnItemParams<MCaptionButton*>& params);
  // The 0 % (key 0 = 0) and 100 % (1) buttons: the clicked one's new state
  // goes to its flag and the other flag is cleared, so at most one is on.
  void OnDryWetButton(MOnClickParams& params);
  // A bound value control changed: its record's automation to the host,
  // then the band-change hook with (-1, -1).
  void OnValueControlChanged(MOnNotifyParams& params);
  // The host set a bound value (its wrapper's change event, GUI thread):
  // the control shows it.
  void OnValueAutomated(MOnNotifyParams& params);
  // A band panel's notification: the band-change hook with its band.
  void OnBandPanelNotify(MOnPluginParameterChangeParams& params);
  void OnAutoButton(MOnClickParams& params);
  // Binds the control to the value: its changes reach the handler above,
  // the control carries the value under key 0, and the value's wrapper
  // tells OnValueAutomated of the host's changes.
  void BindValueControl(MPluginParameterValue& value, MControl& control);

  // Shows band b's panel; only the meters of the first `count` bands (a
  // changed count measures the editor anew, as the collapse button does).
  void ShowBandPanel(int32_t band);
  void ShowBandMeters(int32_t count);
  // Collapses or opens the multiband area as the button does.
  void SetCollapsed(bool collapsed);

  // --- what the editor shows (null while there is no editor) --------------------------
  bool collapsed = false;
  MControl* multiBandArea = nullptr;
  MCaptionButton* collapseButton = nullptr;
  MControl* topPanel = nullptr;
  MGraphEditor* bandEditor = nullptr;
  MControl* metersControl = nullptr;
  BandMeter* meters[MMultiBandMeterGroup::kMeterCount] = {};
  Panel* panels[MultiBandAdapter::kMaxBands] = {};
  MLayoutSwitch* panelSwitch = nullptr;
  MButton* dryWetButtons[2] = {};
  MControl* autoButton = nullptr;
  MPluginParameterValue dryWet;
  MPluginParameterValue inputGain;
  MPluginParameterValue outputGain;
  // The band editor's axes.
  MAxisRendererFrequencyLog frequencyAxis;
  MAxisRendererVolumedBValues gainAxis;

 private:
  void BuildBandEditor();
  void BuildMeters();
  void BuildBandPanels(MControl& body);
  void BuildGlobalControls();
  // The control made for the mode, bound to the value, with its label.
  MControl* MakeValueControl(MPluginParameterValue& value, const char* id, const MString& label, MValue* shown,
                             const char* help);

  MultiBandAdapter& plugin_;
  // Repaints the meters control; the meter group holds it while it exists.
  std::unique_ptr<MControlInvalidator> meterInvalidator_;
  MControl* globalLayoutOwner_ = nullptr;
  // Where the global controls go: the grid (sliders, buttons) or the row
  // (knobs).
  MLayoutGrid* grid_ = nullptr;
  MLayout* row_ = nullptr;
};

// Installs the multiband editor body (with the band panels' preset bar)
// for every multiband plug-in made afterwards, once per process.
void InstallMultiBandEditorContents();
