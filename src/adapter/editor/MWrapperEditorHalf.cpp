#include "adapter/editor/MWrapperEditorHalf.h"

#include "controls/core/MControl.h"
#include "plugin/editor/MPluginParameters.h"

void MWrapperEditorHalf::UpdateParameterControl(MPluginParameters* panel, int32_t index) {
  if (panel != nullptr) panel->UpdateParameterControl(index);
}

void MWrapperEditorHalf::UpdatePanel(MPluginParameters* panel) {
  if (panel != nullptr) panel->Update();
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
