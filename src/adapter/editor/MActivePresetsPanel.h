#pragma once
// The top panel of an editor whose plug-in has active presets. The editor
// opens compact: an "Edit" button, the list of active presets, the controls
// of the named multiparameters and the input, side-chain, output (and
// gain-reduction) meters. "Edit", here or in the caption, switches to the
// full editor, built in the editor container, and back.
//
// The panel is the "ActivePresets" container itself and the adapter's top
// panel: the audio path feeds its meters while the adapter points at it.
//
// Threads: GUI thread; InvalidateMeters from any thread.

#include "adapter/MEffectAdapterLayer.h"
#include "controls/content/MPanel.h"
#include "editors/meters/MPeakMeter.h"
#include "foundation/threads/MControlInvalidator.h"

#include <cstdint>
#include <memory>

class MAudioEffectPluginToAudioPluginAdapter;
class MButton;
class MCaptionButton;
class MColorBox;
class MSelector;
class MStatic;

class MActivePresetsPanel final : public MContainer, public MAdapterTopPanel {
 public:
  // Builds the panel into the adapter's editor window and returns the
  // editor container the full editor goes into; null (nothing built)
  // without active presets or without an editor.
  static MControl* Create(MAudioEffectPluginToAudioPluginAdapter& adapter);

  MActivePresetsPanel(MControl* window, MAudioEffectPluginToAudioPluginAdapter& adapter);
  ~MActivePresetsPanel() override;

  void InvalidateMeters() override;
  void UpdateMeterLayout() override;
  void ApplyActivePresetsEdit(bool edit) override;
  void RefreshSelector() override;

  // The click has already toggled the edit mode through the button's link.
  void OnEditActivePresets(MOnClickParams& params);
  void OnEditCaptionButton(MOnItemParams<MCaptionButton*>& params);
  // The selection has already been written to the current active preset.
  void OnActivePresetSelected(MOnNotifyParams& params);
  // Rebuilds the controls of the named multiparameters in "Editors": a
  // knob each, or a switch button in the Switch and Trigger modes, grouped
  // by group text; "NoEditor" when none is named.
  void BuildMultiParameterPanel();

  MContainer* editorContainer = nullptr;
  MCaptionButton* editCaptionButton = nullptr;
  MButton* editButton = nullptr;
  MSelector* selector = nullptr;
  MContainer* editors = nullptr;
  MColorBox* imageBox = nullptr;
  MStatic* image = nullptr;
  MContainer* metersPanel = nullptr;
  MTopPanelPeakMeter::Item* meterItems[MEffectAdapterLayer::kMeterCount] = {};
  // Per multiparameter its knob or its switch in the panel (not owned;
  // null when it has none).
  MControl* panelKnobs[4] = {};
  MButton* panelSwitches[4] = {};
  // The meters' group record.
  MTopPanelPeakMeter meterData;

 private:
  void BuildSelector();
  void BuildMeters();
  // The meters' channel window from the processed channel count; every
  // item told, the panel repainted.
  void ApplyChannelWindow();
  // Bound to the adapter's meters, or unbound, with no block in flight.
  void BindMeters(bool bind);
  void Apply();

  MAudioEffectPluginToAudioPluginAdapter& adapter_;
  std::unique_ptr<MControlInvalidator> invalidator_;
};
