#include "adapter/editor/MWrapperEditorHalf.h"

#include "controls/core/MControl.h"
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

void MWrapperEditorHalf::UpdateEditorView(MControl*, View) {}

void MWrapperEditorHalf::InvalidateWholeControl(MControl* control) {
  if (control != nullptr) control->Invalidate();
}

MWrapperEditorServices::NotifyEvent* MWrapperEditorHalf::GetEditorEvent(MControl*, EditorEvent) { return nullptr; }

MWrapperEditorServices::ItemEventType* MWrapperEditorHalf::GetItemEvent(MControl*, ItemEvent) { return nullptr; }

MWrapperEditorServices::NotifyEvent* MWrapperEditorHalf::GetEnvelopeGraphEvent(void*) { return nullptr; }

void MWrapperEditorHalf::NotifyEnvelopeGraphChanged(void*) {}

void InstallWrapperEditor() {
  [[maybe_unused]] static const bool installed = [] {
    static MWrapperEditorHalf half;
    MWrapperEditorServices::Installed() = &half;
    return true;
  }();
}
