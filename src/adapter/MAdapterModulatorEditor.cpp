// The adapter's side of the modulator editor windows: the button's opener,
// the close notification and the posted refresh. The windows themselves
// are the editor half's (adapter/editor/MLFOEditor.h).

#include "adapter/MAdapterEditorServices.h"
#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"

namespace {

constexpr uintptr_t kWithSyncPanels = 1;

}  // namespace

// --- GUI thread ----------------------------------------------------------------------

void MAudioEffectPluginToAudioPluginAdapter::OpenModulatorEditor(MOnClickParams& params) {
  MAdapterEditorServices* services = MAdapterEditorServices::Installed();
  int32_t number = -1;
  // The services read a button's tag 0, whichever driver it opens.
  if (services == nullptr || !services->GetMultiParameterButtonIndex(params.source, number)) return;
  OpenModulatorEditor(number);
}

void MAudioEffectPluginToAudioPluginAdapter::OpenModulatorEditor(int32_t number) {
  if (number < 0 || number >= kModulatorCount) return;
  MAdapterLFO& modulator = modulators[number];
  if (modulator.learning != 0) {
    RemoveUnusedTargets(modulator);
    if (MAdapterEditorServices* services = MAdapterEditorServices::Installed()) services->UpdateModulatorNames(*this);
    return;
  }
  if (MAdapterEditorServices* services = MAdapterEditorServices::Installed())
    services->OpenModulatorEditor(*this, number);
}

void MAudioEffectPluginToAudioPluginAdapter::OnModulatorEditorClosed(MOnNotifyParams& params) {
  if (params.source == nullptr) return;
  for (int32_t n = 0; n < kModulatorCount; ++n) {
    if (modulatorEditors[n] != params.source) continue;
    PublishEditorSlot(modulators[n].shapeEditor, static_cast<MObject*>(nullptr));
    PublishEditorSlot(modulators[n].envelopeEditor, static_cast<MObject*>(nullptr));
    modulatorEditors[n] = nullptr;
  }
}

void MAudioEffectPluginToAudioPluginAdapter::RunModulatorEditorRefresh(void* adapter, uintptr_t word) {
  auto& self = *static_cast<MAudioEffectPluginToAudioPluginAdapter*>(adapter);
  if (MAdapterEditorServices* services = MAdapterEditorServices::Installed())
    services->RefreshModulatorEditors(self, (word & kWithSyncPanels) != 0);
}

// --- any thread -------------------------------------------------------------------------

void MAudioEffectPluginToAudioPluginAdapter::PostModulatorEditorRefresh(bool syncPanels) {
  // One call stands for every request until it runs (docs/threads.md).
  modulatorRefresh_.Post(syncPanels ? kWithSyncPanels : 0);
}
