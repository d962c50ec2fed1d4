#include "adapter/editor/MAdapterEditorServicesHalf.h"

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/editor/ControllerEditor.h"
#include "adapter/editor/MParameterSelector.h"
#include "foundation/MException.h"
#include "presets/editor/MPresetBarT.h"

namespace {

using ControllerEditor = MAudioEffectPluginToAudioPluginAdapter::ControllerEditor;

ControllerEditor* OpenWindowOf(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  return dynamic_cast<ControllerEditor*>(adapter.controllerEditor);
}

}  // namespace

void MAdapterEditorServicesHalf::RefreshModulatorEditors(MAudioEffectPluginToAudioPluginAdapter&, bool) {}
void MAdapterEditorServicesHalf::RefreshMultiParameterEditors(MAudioEffectPluginToAudioPluginAdapter&) {}

void MAdapterEditorServicesHalf::RefreshControllerEditor(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  if (ControllerEditor* window = OpenWindowOf(adapter)) window->RefreshFromAutomation();
}

void MAdapterEditorServicesHalf::RepaintModulatorButtons(MAudioEffectPluginToAudioPluginAdapter&) {}
void MAdapterEditorServicesHalf::UpdateModulatorNames(MAudioEffectPluginToAudioPluginAdapter&) {}
void MAdapterEditorServicesHalf::UpdateMultiParameterNames(MAudioEffectPluginToAudioPluginAdapter&) {}
void MAdapterEditorServicesHalf::UpdateMultiParameterControl(MAudioEffectPluginToAudioPluginAdapter&, int32_t) {}
void MAdapterEditorServicesHalf::UpdateMultiParameterControls(MAudioEffectPluginToAudioPluginAdapter&, int32_t) {}
bool MAdapterEditorServicesHalf::GetMultiParameterButtonIndex(MControl*, int32_t&) { return false; }

int32_t MAdapterEditorServicesHalf::SelectParameter(MAudioEffectPluginToAudioPluginAdapter& adapter, MControl* parent,
                                                    int32_t current) {
  return ::SelectParameter(adapter, parent, current);
}

void MAdapterEditorServicesHalf::OpenControllerEditor(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index,
                                                      bool learn) {
  try {
    adapter.ReleaseControllerEditor();
    auto* window = new ControllerEditor(adapter, index, learn);
    adapter.controllerEditorHolder.Set(window, true);
    adapter.controllerEditor = window;
    window->closed.AddHandler(&adapter, &MAudioEffectPluginToAudioPluginAdapter::OnMIDISettingsClosed);
    window->ShowModeless(nullptr);
  } catch (const MException& e) {
    adapter.ShowError(e.GetMessage());
  }
}

void InstallAdapterEditorServices() {
  [[maybe_unused]] static const bool installed = [] {
    static MAdapterEditorServicesHalf services;
    InstallPresetBar<ControllerEditor>();
    MAdapterEditorServices::Installed() = &services;
    return true;
  }();
}
