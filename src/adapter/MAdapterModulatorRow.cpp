// The adapter's handlers of the modulator row: forwarders to the bodies the
// editor half installs.

#include "adapter/MAdapterEditorServices.h"
#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/MModulatorRowServices.h"

namespace {

// Asked for at each call and not kept, because the result is null while no services are installed.
// Each handler below then does nothing.
MModulatorRowServices* Row() noexcept { return MModulatorRowServices::Installed(); }

}  // namespace

void MAudioEffectPluginToAudioPluginAdapter::CreateModulatorButtons(MControl* container) {
  // The container is checked here as well, so the services receive it only when there is one to
  // fill.
  if (MModulatorRowServices* row = Row(); row != nullptr && container != nullptr)
    row->CreateModulatorButtons(*this, container);
}

void MAudioEffectPluginToAudioPluginAdapter::OnModulatorLearnMenu(MOnClickParams& params) {
  if (MModulatorRowServices* row = Row()) row->OnModulatorLearnMenu(*this, params.source);
}

void MAudioEffectPluginToAudioPluginAdapter::OnModulatorEnableCheckBox(MOnNotifyParams& params) {
  if (MModulatorRowServices* row = Row()) row->OnModulatorEnableCheckBox(*this, params.source);
}

void MAudioEffectPluginToAudioPluginAdapter::ShowModulatorsMenu(MOnClickParams&) {
  if (MModulatorRowServices* row = Row()) row->ShowModulatorsMenu(*this);
}

void MAudioEffectPluginToAudioPluginAdapter::OnModulatorsMenu(MOnNotifyParams&) {
  if (MModulatorRowServices* row = Row()) row->OnModulatorsMenu(*this);
}

// Passes on only the control that sent the notification; the services get the adapter itself for
// everything else.
void MAudioEffectPluginToAudioPluginAdapter::OnCustomParameterControlChanged(MOnNotifyParams& params) {
  if (MModulatorRowServices* row = Row()) row->OnCustomParameterControlChanged(*this, params.source);
}

// --- host command 5 ----------------------------------------------------------------------

void MAudioEffectPluginToAudioPluginAdapter::OnEffectParametersChanged() {
  // Only posts the event. The rebuild flag and the relinking are left to
  // OnEffectParametersChangedEvent.
  effectParametersChangedEvent.Post(MOnNotifyParams{});
}

void MAudioEffectPluginToAudioPluginAdapter::OnEffectParametersChangedEvent(MOnNotifyParams&) {
  // An effect without temporary parameters has nothing to rebuild, and its targets keep their
  // links.
  if (effectState.temporaryParameters == 0) return;
  // Set before the relinking, so the request is already in place when RelinkAllTargets runs.
  effectState.parameterRebuild = true;
  RelinkAllTargets();
}
