#include "plugin/editor/MPluginParameters.h"

#include "controls/arrange/MScroller.h"
#include "controls/buttons/MCaptionButton.h"
#include "foundation/threads/MERWLock.h"
#include "plugin/MPluginHost.h"
#include "windowing/layout/MLayoutSwitch.h"

std::atomic<MPluginParameters::GroupPresetButtonsMaker> MPluginParameters::groupPresetButtons{nullptr};

namespace {

using Guard = MSynchronizationGuard;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

}  // namespace

MPluginParameters::MPluginParameters(MControl* parent, const MString& id, bool framed, bool scroll)
    : MPanel(parent, id, framed) {
  flags.savesubcontrolstate = false;
  flags.container = true;
  scrollable = scroll ? 1 : 0;
  if (scroll) {
    scroller = new MScroller(this, MString("container"), 2, MControlType::Empty);
    scroller->flags.useparenthelp = true;
    scroller->flags.container = true;
  }
  fillContainer = new MContainer(this, MString("fillcontainer"));
  layoutSwitch = new MLayoutSwitch(this);
  if (scroller != nullptr) layoutSwitch->AppendControl(*scroller);
  layoutSwitch->AppendControl(*fillContainer);
  parameterChangedEvent.AddHandler(this, &MPluginParameters::OnParameterChangedEvent);
  allParametersChangedEvent.AddHandler(this, &MPluginParameters::OnAllParametersChanged);
}

MPluginParameters::~MPluginParameters() { Clear(); }

MContainer* MPluginParameters::GetContentHolder() const noexcept {
  const bool noScroll =
      host != nullptr && host->info != nullptr && host->info->infoFlags.Has(MPluginInfo::InfoFlagNoScroll);
  if (scroller != nullptr && !noScroll) return scroller->GetContainer();
  return fillContainer;
}

void MPluginParameters::SetPlugin(MPluginHost* newHost, bool advanced) {
  Guard guard(GetWindowLock(), kExclusive);
  if (newHost == host) return;
  const bool focusLost = Clear();
  {
    MLayoutSuspendGuard suspend(*this);
    host = newHost;
    isAdvancedPanel = advanced ? 1 : 0;
    if (host != nullptr && host->info != nullptr) {
      const MPluginInfo& info = *host->info;
      MList<MPluginParameter*> records;
      for (int32_t i = 0; i < info.parameterCount; ++i) records.Add(&info.parameters[i]);
      const int32_t mode = info.rampStateRef != nullptr ? info.rampStateRef->GetEditorMode() : 0;
      CreateControls(*this, std::move(records), mode, advanced);
      {
        MGlobalLockGuard lock;
        if (MTaggedValue* attached = host->attachedData.Get(kHostKey))
          attached->SetBorrowed(this);
        else
          host->attachedData.Set(kHostKey, MTaggedValue::FromBorrowed(this));
        if (!advanced) {
          host->callbacks[MPlugin::HostCommandAllParametersChanged - 1] = &HostAllChangedCallback;
          host->callbacks[MPlugin::HostCommandParameterChanged - 1] = &HostParameterChangedCallback;
        }
      }
      if (!advanced) host->OpenEditorPanel(editorPanelAreas);
    }
    GetRootControl()->RebuildTraversalList();
    MContainer* holder = GetContentHolder();
    if (focusLost) {
      Guard holderGuard(holder->GetWindowLock(), kExclusive);
      if (MControl* previous = holder->FindPreviousFocusable()) previous->SetFocus();
    }
    if (scroller != nullptr && holder == scroller->GetContainer()) {
      layoutSwitch->ShowControl(scroller, true);
      scroller->Refresh();
    } else {
      layoutSwitch->ShowControl(fillContainer, true);
      fillContainer->DetectMinimalSize();
    }
  }
  Update();
}

bool MPluginParameters::Clear() {
  Guard guard(GetWindowLock(), kExclusive);
  if (ownsAdvancedPanel != 0) delete advancedPanel;
  advancedPanel = nullptr;
  parameterControls.Clear();
  captionButtons.Clear();
  groupSwitches.Clear();
  if (host == nullptr) return false;
  // Only the main panel opened the plug-in's editor panel and installed the
  // callbacks; the advanced panel leaves them to it.
  if (isAdvancedPanel == 0) host->CloseEditorPanel(editorPanelAreas);
  const bool focusLost = GetContentHolder()->DeleteChildren(0);
  parametersContainer = nullptr;
  editorPanelAreas = {};
  {
    MGlobalLockGuard lock;
    if (isAdvancedPanel == 0) {
      host->callbacks[MPlugin::HostCommandAllParametersChanged - 1] = nullptr;
      host->callbacks[MPlugin::HostCommandParameterChanged - 1] = nullptr;
    }
    // A report already under way finds no panel.
    if (MTaggedValue* attached = host->attachedData.Get(kHostKey); attached && attached->GetPointer() == this)
      host->attachedData.Remove(kHostKey);
  }
  host = nullptr;
  return focusLost;
}

void MPluginParameters::UpdateParameterControl(int32_t index) {
  Guard guard(GetWindowLock(), kExclusive);
  if (MControl* control = parameterControls.Find(index)) {
    control->Refresh();
    return;
  }
  // Caption buttons are drawn in the group captions.
  if (captionButtons.Find(index) != nullptr) Invalidate();
}

void MPluginParameters::UpdateStyle() {
  MPanel::UpdateStyle();
  for (const GroupSwitch& entry : groupSwitches) entry.group->flags.childrenEnabled = entry.enabled->load();
}

void MPluginParameters::OnParameterChanged(int32_t) {}

MPluginParameter* MPluginParameters::RecordAt(int32_t index) const noexcept {
  if (host == nullptr || host->info == nullptr) return nullptr;
  if (index < 0 || index >= host->info->parameterCount) return nullptr;
  return &host->info->parameters[index];
}

// --- handlers -------------------------------------------------------------------------

void MPluginParameters::OnParameterChangedEvent(MOnItemParams<int32_t>&) {}
void MPluginParameters::OnAllParametersChanged(MOnNotifyParams&) {}
int64_t MPluginParameters::HostAllChangedCallback(MPluginHost*, int32_t, MPluginCallArgs&) { return 0; }
int64_t MPluginParameters::HostParameterChangedCallback(MPluginHost*, int32_t, MPluginCallArgs&) { return 0; }
void MPluginParameters::OnControlValueChanged(MOnNotifyParams&) {}
void MPluginParameters::OnGroupSwitchClick(MOnItemParams<MCaptionButton*>&) {}
void MPluginParameters::OnCaptionSwitchClick(MOnItemParams<MCaptionButton*>&) {}
void MPluginParameters::OnActionButtonClick(MOnClickParams&) {}
void MPluginParameters::OnAdvancedButtonClick(MOnClickParams&) {}
void MPluginParameters::SendParameterChanged(int32_t) {}
void MPluginParameters::FireChange(MObject*, int32_t) {}
void MPluginParameters::ApplyEnabledStates() {}
void MPluginParameters::RequestUpdate() noexcept {}

int32_t GetParameterIndex(MControlBase& control) noexcept {
  const MTaggedValue* tag = control.attachedData.Get(MPluginParameters::kIndexKey);
  return tag != nullptr ? static_cast<int32_t>(tag->GetValue()) : -1;
}

int32_t GetParameterIndex(MCaptionButton& button) noexcept {
  const MTaggedValue* tag = button.attachedData.Get(MPluginParameters::kIndexKey);
  return tag != nullptr ? static_cast<int32_t>(tag->GetValue()) : -1;
}
