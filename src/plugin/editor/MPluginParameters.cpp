/*
 * Keeps a panel of parameter controls in step with a plug-in in both directions. SetPlugin
 * attaches a host, has the controls built and installs two host callbacks; these leave reports in
 * the host's box, which DeliverAllHostReports later turns into refreshes. The user's changes come
 * in through the value and switch handlers, which send the plug-in command, post changeEvent and
 * call the virtual OnParameterChanged. The binding tables and the index tag on each control tie
 * both directions to the same records. Clear undoes SetPlugin and needs the host pointer until its
 * last step.
 */
#include "plugin/editor/MPluginParameters.h"

#include "controls/arrange/MScroller.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/edit/MEdit.h"
#include "controls/values/MControlValue.h"
#include "foundation/threads/MERWLock.h"
#include "plugin/MPluginHost.h"
#include "windowing/MWindows.h"
#include "windowing/layout/MLayoutSwitch.h"

// MakeGroup loads this while it builds a group, so a maker installed later shows its buttons only
// after the next build.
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
  // With scrolling asked for, both possible holders exist from the start, because GetContentHolder
  // chooses between them anew for each plug-in.
  if (scroll) {
    scroller = new MScroller(this, MString("container"), 2, MControlType::Empty);
    scroller->flags.useparenthelp = true;
    scroller->flags.container = true;
  }
  fillContainer = new MContainer(this, MString("fillcontainer"));
  layoutSwitch = new MLayoutSwitch(this);
  if (scroller != nullptr) layoutSwitch->AppendControl(*scroller);
  layoutSwitch->AppendControl(*fillContainer);
}

// Clear takes a main panel's callbacks, its kHostKey entry and its place in ShownPanels away while
// the object is still whole; otherwise the host and the timer would keep pointers to a deleted
// panel.
MPluginParameters::~MPluginParameters() { Clear(); }

// The answer depends on the current host. With a scroller and a plug-in that has InfoFlagNoScroll
// it is fillContainer, but once host is null it is the scroller's container again.
MContainer* MPluginParameters::GetContentHolder() const noexcept {
  const bool noScroll =
      host != nullptr && host->info != nullptr && host->info->infoFlags.Has(MPluginInfo::InfoFlagNoScroll);
  if (scroller != nullptr && !noScroll) return scroller->GetContainer();
  return fillContainer;
}

void MPluginParameters::SetPlugin(MPluginHost* newHost, bool advanced) {
  Guard guard(GetWindowLock(), kExclusive);
  // The same host returns before Clear, even when `advanced` differs. To rebuild for the same
  // host, call Clear first, which sets host to null.
  if (newHost == host) return;
  const bool focusLost = Clear();
  {
    MLayoutSuspendGuard suspend(*this);
    // Set before the build, since CreateControls reads the area flags from panel.host and
    // GetContentHolder reads the scroll flag from it.
    host = newHost;
    isAdvancedPanel = advanced ? 1 : 0;
    if (host != nullptr && host->info != nullptr) {
      const MPluginInfo& info = *host->info;
      MList<MPluginParameter*> records;
      // These are addresses into the plug-in's own array, not copies, so the controls work on the
      // live records and the position in the list is the parameter index.
      for (int32_t i = 0; i < info.parameterCount; ++i) records.Add(&info.parameters[i]);
      const int32_t mode = info.rampStateRef != nullptr ? info.rampStateRef->GetEditorMode() : 0;
      CreateControls(*this, std::move(records), mode, advanced);
      {
        MGlobalLockGuard lock;
        // Runs after the build on purpose: the build may have made the advanced panel, whose own
        // SetPlugin put itself under this key. The main panel now replaces it.
        if (MTaggedValue* attached = host->attachedData.Get(kHostKey))
          attached->SetBorrowed(this);
        else
          host->attachedData.Set(kHostKey, MTaggedValue::FromBorrowed(this));
        if (!advanced) {
          // What was reported before the panel showed it, the build shows.
          host->reports.Clear();
          // The slot is the command number minus one, so host command 2 sits in slot 1 and command
          // 3 in slot 2.
          host->callbacks[MPlugin::HostCommandAllParametersChanged - 1] = &HostAllChangedCallback;
          host->callbacks[MPlugin::HostCommandParameterChanged - 1] = &HostParameterChangedCallback;
        }
      }
      if (!advanced) {
        // Only main panels are listed; the report handlers reach the advanced panel through
        // advancedPanel.
        ShownPanels().Add(this);
        // The areas were filled in by the build, so this has to follow CreateControls.
        host->OpenEditorPanel(editorPanelAreas);
      }
    }
    GetRootControl()->RebuildTraversalList();
    MContainer* holder = GetContentHolder();
    // Focus is set only when the old contents took it with them; a focus held elsewhere is left
    // alone.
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
  // The advanced panel's destructor runs its own Clear on the same host, so it goes before this
  // panel lets go of that host.
  if (ownsAdvancedPanel != 0) delete advancedPanel;
  advancedPanel = nullptr;
  // The three tables point at controls and groups that DeleteChildren destroys below, so they are
  // emptied first.
  parameterControls.Clear();
  captionButtons.Clear();
  groupSwitches.Clear();
  if (host == nullptr) return false;
  // Only the main panel opened the plug-in's editor panel and installed the
  // callbacks; the advanced panel leaves them to it.
  if (isAdvancedPanel == 0) {
    MList<MPluginParameters*>& shown = ShownPanels();
    // Counting down keeps the remaining positions valid after a removal.
    for (int32_t i = shown.GetCount() - 1; i >= 0; --i)
      if (shown[i] == this) shown.RemoveAt(i);
    // The plug-in closes its part while the area containers still exist; DeleteChildren destroys
    // them next.
    host->CloseEditorPanel(editorPanelAreas);
  }
  const bool focusLost = GetContentHolder()->DeleteChildren(0);
  parametersContainer = nullptr;
  editorPanelAreas = {};
  {
    MGlobalLockGuard lock;
    if (isAdvancedPanel == 0) {
      host->callbacks[MPlugin::HostCommandAllParametersChanged - 1] = nullptr;
      host->callbacks[MPlugin::HostCommandParameterChanged - 1] = nullptr;
    }
    // The host carries the panel no more.
    if (MTaggedValue* attached = host->attachedData.Get(kHostKey); attached && attached->GetPointer() == this)
      host->attachedData.Remove(kHostKey);
  }
  // Cleared last, because the choice of holder and the steps above all go through host.
  host = nullptr;
  return focusLost;
}

void MPluginParameters::UpdateParameterControl(int32_t index) {
  Guard guard(GetWindowLock(), kExclusive);
  // An index bound to neither a control nor a caption button, such as a hidden record's, repaints
  // nothing.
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
void MPluginParameters::OnParameterSwept(int32_t, double, double) {}

MPluginParameter* MPluginParameters::RecordAt(int32_t index) const noexcept {
  if (host == nullptr || host->info == nullptr) return nullptr;
  // Covers the -1 that GetParameterIndex gives for an untagged control, so handlers can pass its
  // result straight in.
  if (index < 0 || index >= host->info->parameterCount) return nullptr;
  return &host->info->parameters[index];
}

// --- handlers -------------------------------------------------------------------------

namespace {

// Whether both panels show the record (both flags set, or neither), so that
// a change in one shows in the other.
bool InBothPanels(const MPluginParameter& record) noexcept {
  return record.HasFlag(MPluginParameter::FlagInMainPanel) == record.HasFlag(MPluginParameter::FlagInAdvancedWindow);
}

}  // namespace

void MPluginParameters::OnParameterChangedEvent(MOnItemParams<int32_t>& params) {
  const int32_t index = params.item;
  // The walk takes at most two steps from the main panel, since an advanced build never makes an
  // advanced panel of its own.
  for (MPluginParameters* panel = this; panel != nullptr; panel = panel->advancedPanel) {
    // A negative index repaints the container only; OnParameterChanged is not called for it.
    if (index < 0) {
      Guard guard(panel->GetWindowLock(), kExclusive);
      if (panel->parametersContainer != nullptr) panel->parametersContainer->Update();
      continue;
    }
    // An index the plug-in no longer has (or a panel shown empty meanwhile)
    // refreshes nothing.
    if (panel->RecordAt(index) == nullptr) continue;
    // The window lock is taken and released inside this call, so OnParameterChanged below runs
    // without a lock taken here.
    panel->UpdateParameterControl(index);
    panel->OnParameterChanged(index);
  }
}

void MPluginParameters::OnAllParametersChanged(MOnNotifyParams&) {
  for (MPluginParameters* panel = this; panel != nullptr; panel = panel->advancedPanel) panel->UpdateParameterStates();
}

void MPluginParameters::UpdateParameterStates() {
  Guard guard(GetWindowLock(), kExclusive);
  if (host == nullptr || host->info == nullptr) return;
  if (scroller != nullptr && GetContentHolder() == scroller->GetContainer()) scroller->Refresh();
  for (const GroupSwitch& entry : groupSwitches) {
    const bool on = entry.enabled->load();
    // Groups whose state already matches are passed over, which spares them a repaint.
    if (entry.group->flags.childrenEnabled == on) continue;
    entry.group->flags.childrenEnabled = on;
    entry.group->Update();
  }
  bool captionsChanged = false;
  for (int32_t i = 0; i < host->info->parameterCount; ++i) {
    const bool enabled = host->info->parameters[i].HasFlag(MPluginParameter::FlagEnabled);
    // A switched group is found here as its panel. Its switch button is not in captionButtons, so
    // the record's enabled flag acts on the group as a whole.
    if (MControl* control = parameterControls.Find(i)) {
      // Repaints, takes the label along and passes the focus on.
      control->SetEnabled(enabled);
    } else if (MCaptionButton* button = captionButtons.Find(i)) {
      const uint16_t flagsNow = enabled ? uint16_t(button->flags | MCaptionButton::kEnabled)
                                        : uint16_t(button->flags & ~MCaptionButton::kEnabled);
      // Gathers the changes of all the buttons, so that a single Invalidate after the loop
      // repaints them.
      captionsChanged |= flagsNow != button->flags;
      button->flags = flagsNow;
    }
  }
  if (captionsChanged) Invalidate();
}

// Any thread, the audio thread among them: only the host's report box and
// the update request, neither of which locks or allocates.
int64_t MPluginParameters::HostAllChangedCallback(MPluginHost* host, int32_t, MPluginCallArgs&) {
  if (host == nullptr) return 0;
  // The report goes in before the request, so an update that starts at once already finds it.
  host->reports.ReportAllChanged();
  RequestUpdate();
  return 1;
}

int64_t MPluginParameters::HostParameterChangedCallback(MPluginHost* host, int32_t index, MPluginCallArgs&) {
  if (host == nullptr) return 0;
  host->reports.ReportChanged(index);
  RequestUpdate();
  return 1;
}

// GUI thread.
void MPluginParameters::DeliverHostReports() {
  // The advanced panel shares this host and gets its refreshes through the handlers; taking
  // reports there would empty the box for the main panel.
  if (host == nullptr || isAdvancedPanel != 0) return;
  MHostReports& reports = host->reports;
  if (reports.TakeAllChanged()) {
    MOnNotifyParams all{nullptr, this};
    // Refreshes states only. Unlike a report for one index, it does not lead to
    // OnParameterChanged.
    OnAllParametersChanged(all);
  }
  // Read before the handlers run. Should one of them change what the panel shows, RecordAt in
  // OnParameterChangedEvent drops indexes that no longer exist.
  const int32_t count = host->info != nullptr ? host->info->parameterCount : 0;
  const bool every = reports.TakeChanged([&](int32_t index) {
    MOnItemParams<int32_t> one{nullptr, this, index};
    OnParameterChangedEvent(one);
  });
  // True means single reports were lost for want of slots, so every parameter is delivered: with 5
  // parameters, indexes 0 to 4.
  if (!every) return;
  for (int32_t index = 0; index < count; ++index) {
    MOnItemParams<int32_t> one{nullptr, this, index};
    OnParameterChangedEvent(one);
  }
}

// GUI thread: a refresh may rebuild a panel, so each panel is looked up
// again after the one before it.
void MPluginParameters::DeliverAllHostReports() {
  MList<MPluginParameters*>& panels = ShownPanels();
  for (int32_t i = 0; i < panels.GetCount(); ++i) panels[i]->DeliverHostReports();
}

MList<MPluginParameters*>& MPluginParameters::ShownPanels() {
  // Made at the first call and not owning its panels: SetPlugin adds a panel and Clear takes it
  // out.
  static MList<MPluginParameters*> panels;
  return panels;
}

void MPluginParameters::OnControlValueChanged(MOnNotifyParams& params) {
  auto* control = dynamic_cast<MControl*>(params.source);
  if (control == nullptr) return;
  const int32_t index = GetParameterIndex(*control);
  MPluginParameter* record = RecordAt(index);
  if (host != nullptr) {
    // The record's text is saved with the plug-in's state and its presets;
    // a hidden entry stays in its edit.
    if (record != nullptr && record->type == MPluginParameter::TypeText)
      if (auto* edit = dynamic_cast<MEdit*>(control); edit != nullptr && edit->maskChar == 0)
        record->text = edit->GetText();
    SendParameterChanged(index);
  }
  PostChange(control, index);
  RequestUpdate();
  // Meaningful only when TakeChangedRange returns true. A knob dragged from 0.2 up to 0.9 and back
  // to 0.5 gives 0.2 and 0.9, though the value ends at 0.5.
  double low = 0, high = 0;
  if (auto* valueControl = dynamic_cast<MControlValue*>(control);
      valueControl && valueControl->TakeChangedRange(low, high))
    OnParameterSwept(index, low, high);
  if (record != nullptr && InBothPanels(*record)) {
    // Each panel knows the other through a different pointer: mainPanel is set only in the
    // advanced panel, advancedPanel only in the main one.
    const MPluginParameters* otherPanel = isAdvancedPanel != 0 ? mainPanel : advancedPanel;
    if (MControl* other = otherPanel != nullptr ? otherPanel->GetParameterControl(index) : nullptr) {
      // An edit keeps a text of its own.
      if (record->type == MPluginParameter::TypeText)
        if (auto* edit = dynamic_cast<MEdit*>(other)) edit->SetText(record->text);
      // Both controls stand for the same record, so apart from an edit's text a repaint is enough.
      other->Update();
    }
  }
  OnParameterChanged(index);
}

void MPluginParameters::OnGroupSwitchClick(MOnItemParams<MCaptionButton*>& params) {
  Guard guard(GetWindowLock(), MERWLock::kShared);
  MCaptionButton* button = params.item;
  if (host == nullptr || button == nullptr) return;
  const int32_t index = GetParameterIndex(*button);
  const MTaggedValue* groupTag = button->attachedData.Get(kGroupKey);
  auto* group = groupTag != nullptr ? static_cast<MControl*>(groupTag->GetPointer()) : nullptr;
  if (group != nullptr) {
    for (const GroupSwitch& entry : groupSwitches) {
      if (entry.group != group) continue;
      // The button's value link and entry.enabled refer to the same switch in the record, so
      // nothing has to be copied between them.
      group->flags.childrenEnabled = entry.enabled->load();
      group->Update();
      break;
    }
  }
  SendParameterChanged(index);
  OnParameterChanged(index);
  PostChange(params.source, index);
  RequestUpdate();
}

void MPluginParameters::OnCaptionSwitchClick(MOnItemParams<MCaptionButton*>& params) {
  if (params.item == nullptr) return;
  const int32_t index = GetParameterIndex(*params.item);
  // The button is linked to the record's bool by MakeCaptionSwitch, so what remains here is to
  // tell the plug-in and the listeners.
  if (host != nullptr) SendParameterChanged(index);
  OnParameterChanged(index);
  PostChange(params.source, index);
  RequestUpdate();
}

void MPluginParameters::OnActionButtonClick(MOnClickParams& params) {
  Guard guard(GetWindowLock(), MERWLock::kShared);
  if (host == nullptr || params.source == nullptr) return;
  const int32_t index = GetParameterIndex(*params.source);
  // The action receives the index, so one function can serve several buttons. No plug-in command
  // or changeEvent goes out from here.
  if (MPluginParameter* record = RecordAt(index); record != nullptr && record->action != nullptr) record->action(index);
}

void MPluginParameters::OnAdvancedButtonClick(MOnClickParams&) {
  if (advancedPanel != nullptr) advancedPanel->OpenWindow();
}

// Uses host without a test; each caller has checked it.
void MPluginParameters::SendParameterChanged(int32_t index) {
  MPluginCallArgs args;
  args.SetValue(0, index);
  host->SendCommand(MPlugin::CommandParameterChanged, args);
}

// Posted: a listener that rebuilds the panel never runs inside the
// notification of a control it deletes.
void MPluginParameters::PostChange(MObject* sender, int32_t index) {
  MOnPluginParameterChangeParams change;
  change.source = this;
  change.word1 = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(sender));
  // The step through uint32_t stops sign extension: index -1 arrives as 4294967295 and turns back
  // into -1 when the low 32 bits are read as int32_t.
  change.word2 = static_cast<uint64_t>(static_cast<uint32_t>(index));
  changeEvent.Post(change);
}

// Any thread.
void MPluginParameters::RequestUpdate() noexcept {
  // Without a windows object the request is dropped, but a report already in the host's box stays
  // there.
  if (MWindows* windows = MWindows::GetInstance()) windows->SetUpdateRequested();
}

int32_t GetParameterIndex(MControlBase& control) noexcept {
  const MTaggedValue* tag = control.attachedData.Get(MPluginParameters::kIndexKey);
  // 0 is a valid index, so a missing tag has to give -1.
  return tag != nullptr ? static_cast<int32_t>(tag->GetValue()) : -1;
}

int32_t GetParameterIndex(MCaptionButton& button) noexcept {
  const MTaggedValue* tag = button.attachedData.Get(MPluginParameters::kIndexKey);
  return tag != nullptr ? static_cast<int32_t>(tag->GetValue()) : -1;
}
