#include "adapter/editor/MWrapperEditorHalf.h"

#include "controls/core/MControl.h"
#include "editors/signal/MSignalGeneratorEditor.h"
#include "plugin/editor/MPluginParameters.h"

// Along the chain of advanced panels, which show records of their own and
// second controls of the main panel's. Without OnParameterChanged: that is
// the reaction to a change made in the panel or by the plug-in, while a
// wrapper's refresh follows a change the host already knows of.
void MWrapperEditorHalf::UpdateParameterControl(MPluginParameters* panel, int32_t index) {
  for (; panel != nullptr; panel = panel->advancedPanel) panel->UpdateParameterControl(index);
}

// The whole panel, so that its style pass applies the group switches.
void MWrapperEditorHalf::UpdatePanel(MPluginParameters* panel) {
  for (; panel != nullptr; panel = panel->advancedPanel) panel->Update();
}

void MWrapperEditorHalf::RefreshEditor(MControl* editor) {
  if (editor != nullptr) editor->Refresh();
}

void MWrapperEditorHalf::UpdateEditorView(MControl* editor, View view) {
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

void MWrapperEditorHalf::InvalidateWholeControl(MControl* control) {
  if (control != nullptr) control->Invalidate();
}

// The signal generator editor's notify 1 (a row), 3 (the advanced window),
// 2 (the viewer's phase) and 5 (Randomize); the other editors have none yet.
MWrapperEditorServices::NotifyEvent* MWrapperEditorHalf::GetEditorEvent(MControl* editor, EditorEvent kind) {
  auto* generator = dynamic_cast<MSignalGeneratorEditor*>(editor);
  if (generator == nullptr) return nullptr;
  switch (kind) {
    case EditorChanged:
      return &generator->notify[0];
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
MWrapperEditorServices::ItemEventType* MWrapperEditorHalf::GetItemEvent(MControl* editor, ItemEvent kind) {
  auto* generator = dynamic_cast<MSignalGeneratorEditor*>(editor);
  if (generator == nullptr || kind < StepValueChanged || kind > HarmonicPhaseChanged) return nullptr;
  return &generator->item[size_t(kind)];
}

MWrapperEditorServices::NotifyEvent* MWrapperEditorHalf::GetEnvelopeGraphEvent(void*) { return nullptr; }

void MWrapperEditorHalf::NotifyEnvelopeGraphChanged(void*) {}

void InstallWrapperEditor() {
  [[maybe_unused]] static const bool installed = [] {
    static MWrapperEditorHalf half;
    MWrapperEditorServices::Installed() = &half;
    return true;
  }();
}
