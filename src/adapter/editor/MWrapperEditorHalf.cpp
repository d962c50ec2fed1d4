#include "adapter/editor/MWrapperEditorHalf.h"

#include "controls/core/MControl.h"
#include "editors/envelope/MEnvelopeEditor.h"
#include "editors/envelope/MEnvelopeGraph.h"
#include "editors/settings/MADSREditor.h"
#include "editors/signal/MSignalGeneratorEditor.h"
#include "plugin/editor/MPluginParameters.h"

// Along the chain of advanced panels, which show records of their own and
// second controls of the main panel's. Without OnParameterChanged: that is
// the reaction to a change made in the panel or by the plug-in, while a
// wrapper's refresh follows a change the host already knows of.
void MWrapperEditorHalf::UpdateParameterControl(MObject* shown, int32_t index) {
  for (auto* panel = dynamic_cast<MPluginParameters*>(shown); panel != nullptr; panel = panel->advancedPanel)
    panel->UpdateParameterControl(index);
}

// The whole panel, so that its style pass applies the group switches.
void MWrapperEditorHalf::UpdatePanel(MObject* shown) {
  for (auto* panel = dynamic_cast<MPluginParameters*>(shown); panel != nullptr; panel = panel->advancedPanel)
    panel->Update();
}

void MWrapperEditorHalf::RefreshEditor(MObject* editor) {
  if (auto* control = dynamic_cast<MControl*>(editor)) control->Refresh();
}

void MWrapperEditorHalf::UpdateEditorView(MObject* editor, View view) {
  auto* generator = dynamic_cast<MSignalGeneratorEditor*>(editor);
  if (generator == nullptr) return;
  switch (view) {
    case GeneratorView:
      generator->UpdateAdvancedWindow();
      break;
    case StepSequencerView:
      generator->UpdateStepSequencerWindow();
      break;
    case HarmonicsView:
      generator->UpdateHarmonicsGeneratorWindow();
      break;
  }
}

void MWrapperEditorHalf::InvalidateWholeControl(MObject* object) {
  if (auto* control = dynamic_cast<MControl*>(object)) control->Invalidate();
}

// The signal generator editor's notify 1 (a row), 3 (the advanced window),
// 2 (the viewer's phase) and 5 (Randomize). The ADSR and envelope editors
// tell each change of their settings or graph as their own change event.
MWrapperEditorServices::NotifyEvent* MWrapperEditorHalf::GetEditorEvent(MObject* editor, EditorEvent kind) {
  auto* generator = dynamic_cast<MSignalGeneratorEditor*>(editor);
  if (generator == nullptr) {
    const bool changeEditor = dynamic_cast<MADSREditor*>(editor) != nullptr ||
                              dynamic_cast<MEnvelopeEditorControl*>(editor) != nullptr ||
                              dynamic_cast<MEnvelopeEditor*>(editor) != nullptr;
    return changeEditor && kind == EditorChanged ? &static_cast<MControl*>(editor)->changed : nullptr;
  }
  switch (kind) {
    case EditorChanged:
      // Every edit the editor announces, not only its rows': a shape chosen
      // on the picture, a drawn point, the mode, a preset.
      return &generator->changed;
    case TransformationsChanged:
      return &generator->notify[2];
    case PhaseChanged:
      return &generator->notify[1];
    case HarmonicsGeneratorChanged:
      return &generator->notify[4];
  }
  return nullptr;
}

// Its items 1 to 6, in the order of the kinds.
MWrapperEditorServices::ItemEventType* MWrapperEditorHalf::GetItemEvent(MObject* editor, ItemEvent kind) {
  auto* generator = dynamic_cast<MSignalGeneratorEditor*>(editor);
  if (generator == nullptr || kind < StepValueChanged || kind > HarmonicPhaseChanged) return nullptr;
  return &generator->item[size_t(kind)];
}

// The graph wrappers hand over their object, an envelope graph's preset
// interface.
MWrapperEditorServices::NotifyEvent* MWrapperEditorHalf::GetEnvelopeGraphEvent(void* graph) {
  auto* envelopeGraph = dynamic_cast<MEnvelopeGraph*>(static_cast<MEnvelopePresetBase*>(graph));
  return envelopeGraph != nullptr ? &envelopeGraph->OnChange : nullptr;
}

void MWrapperEditorHalf::NotifyEnvelopeGraphChanged(void*) {}

void InstallWrapperEditor() {
  [[maybe_unused]] static const bool installed = [] {
    static MWrapperEditorHalf half;
    MWrapperEditorServices::Installed() = &half;
    return true;
  }();
}
