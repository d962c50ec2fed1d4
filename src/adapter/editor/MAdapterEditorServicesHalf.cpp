#include "adapter/editor/MAdapterEditorServicesHalf.h"

void MAdapterEditorServicesHalf::RefreshModulatorEditors(MAudioEffectPluginToAudioPluginAdapter&, bool) {}
void MAdapterEditorServicesHalf::RefreshMultiParameterEditors(MAudioEffectPluginToAudioPluginAdapter&) {}
void MAdapterEditorServicesHalf::RefreshControllerEditor(MAudioEffectPluginToAudioPluginAdapter&) {}
void MAdapterEditorServicesHalf::RepaintModulatorButtons(MAudioEffectPluginToAudioPluginAdapter&) {}
void MAdapterEditorServicesHalf::UpdateModulatorNames(MAudioEffectPluginToAudioPluginAdapter&) {}
void MAdapterEditorServicesHalf::UpdateMultiParameterNames(MAudioEffectPluginToAudioPluginAdapter&) {}
void MAdapterEditorServicesHalf::UpdateMultiParameterControl(MAudioEffectPluginToAudioPluginAdapter&, int32_t) {}
void MAdapterEditorServicesHalf::UpdateMultiParameterControls(MAudioEffectPluginToAudioPluginAdapter&, int32_t) {}
bool MAdapterEditorServicesHalf::GetMultiParameterButtonIndex(MControl*, int32_t&) { return false; }

void InstallAdapterEditorServices() {
  [[maybe_unused]] static const bool installed = [] {
    static MAdapterEditorServicesHalf services;
    MAdapterEditorServices::Installed() = &services;
    return true;
  }();
}
