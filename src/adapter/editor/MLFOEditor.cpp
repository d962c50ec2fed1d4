/*
 * Builds and runs the window that edits one modulator of the adapter. The constructor makes five
 * mode pages, a parameters panel and a targets column, and many controls are linked straight to
 * the modulator's own fields, so an edit needs no separate apply step. Refresh brings the controls
 * and their enabled states in line with the modulator, while ReloadFromModulator also rebinds the
 * target controls and the mode tab after a preset, paste or undo has replaced the data. Controls
 * tied to a plug-in parameter pass their changes on through an automation adapter. The free
 * functions at the end open a window under the editor lock, enter it in the adapter's slots and
 * later update whichever windows are open.
 */
#include "adapter/editor/MLFOEditor.h"

#include "adapter/editor/MLFOEditorBuild.h"
#include "controls/arrange/MSelector.h"
#include "controls/arrange/MTabSet.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/values/MControlValue.h"
#include "controls/values/MValueButton.h"
#include "dynamics/editor/MDynamicsProcessorAdvancedSettings.h"
#include "editors/records/MRecordValue.h"
#include "editors/settings/MADSREditor.h"
#include "editors/settings/MHostSyncPanel.h"
#include "editors/settings/MMIDIResetProcessorEditor.h"
#include "editors/signal/MSignalGeneratorEditor.h"
#include "editors/signal/MSignalGeneratorReference.h"
#include "foundation/MException.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "foundation/threads/MLock.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MLockOrder.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"
#include "windowing/MWindows.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSwitch.h"

#include <algorithm>
#include <memory>
#include <string>

using namespace lfo_editor;

namespace {

using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;

constexpr uint8_t kShiftBit = 0x40;
// The position is the mode number: entry i names pages[i] and tab i, and OnModeTabChanged stores
// the tab's index as the mode. The untranslated name is also the page's id and both halves of its
// help key, "Random/Random" for entry 3, so renaming or reordering entries reaches further than
// the tab text.
const char* const kPageNames[] = {"Normal", "Follower", "Envelope", "Random", "Pitch"};
// The five entries match the range 0 to 4 that BuildNormalPage holds phaseSyncGroup to; a longer
// or shorter list needs that clamp changed too.
const char* const kSyncGroupNames[] = {"Disabled", "1", "2", "3", "4"};

// A caption button of the window, owned by it.
MCaptionButton* AddCaptionButton(MControl& owner, const char* name, const MContentRef& content, bool switchable,
                                 const MValueLink<bool>& link, const char* helpKey) {
  auto* button = new MCaptionButton(MString(name), content, switchable, link);
  if (helpKey != nullptr) button->help = Help(helpKey);
  // The insert position is the current count, so each button goes behind those already owned and
  // the order of the calls sets the order of the buttons.
  InsertCaptionButton(owner, owner.ownedObjects.GetCount(), button);
  return button;
}

// Lets a switchable button write a record's byte in place. The result points into the record, so
// the record must outlive the link, and the byte must hold 0 or 1 to be read as a bool.
bool* FlagOf(uint8_t& flag) noexcept {
  static_assert(sizeof(bool) == sizeof(uint8_t));
  return reinterpret_cast<bool*>(&flag);
}

// Looks at direct children, not deeper ones, and returns the first whose id matches, or null.
// Callers have to cope with null.
MControl* FindChild(MControl& parent, const char* id) {
  for (int32_t i = 0; i < parent.children.GetCount(); ++i)
    if (parent.GetChild(i)->id == MString(id)) return parent.GetChild(i);
  return nullptr;
}

// The contents-enabled flag, the panel updated when it changed.
void SetContentsEnabled(MControl* panel, bool enabled) {
  if (panel == nullptr) return;
  {
    MSynchronizationGuard guard(panel->GetWindowLock(), kExclusive);
    // An unchanged flag returns before Update, so Refresh can call this freely. When the flag does
    // change, the guard's scope ends first and Update runs without this function holding the
    // window lock.
    if (panel->flags.childrenEnabled == enabled) return;
    panel->flags.childrenEnabled = enabled;
  }
  panel->Update();
}

}  // namespace

// --- construction -------------------------------------------------------------------------------

MLFOEditor::MLFOEditor(uint32_t index_, MAdapterLFO* modulator_, EffectAdapter* adapter_)
    : MWindow(nullptr, MString("ModulatorEditor") + IntegerToString(int64_t(index_) + 1)),
      index(index_),
      modulator(modulator_),
      adapter(adapter_) {
  // The index counts from zero but is shown from one: index 0 gives the title "Modulator 1" and
  // the id "ModulatorEditor1".
  InitAsWindow(nullptr, T("Modulator ") + IntegerToString(int64_t(index) + 1), true, {0, 0}, {1, 1});
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    minimalClientSize.x = kMinimalWidth;
    flags.savesubcontrolstate = false;
    coreFlags.closeWhenDeactivated = false;
  }
  if (MModule* module = GetModuleInstance()) SetHelp(module->LoadDocumentation(MString("FModulator")));

  auto* right = new MContainer(this, MString("CRight"));
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    new MLayoutVertical(right);
  }
  BuildCaption();

  parametersPanel = new MPanel(this, MString("LFOParameters"), true);
  parametersPanel->SetCaption(T("Parameters"), MCaptionType::Normal);
  parametersPanel->SetHelp(Help("Targets/LFOParameters"));
  AddCaptionButton(*parametersPanel, "RestoreWhenDisabled", Text("Restore when disabled"), true,
                   MValueLink<bool>(FlagOf(modulator->restoreWhenDisabled)), "Targets/RestoreWhenDisabled");

  modeTabs = new MTabSet(right, MString("Mode"), true);
  modeTabs->layoutRatio.y = 0;
  modeTabs->SetFont(MStdFont::Large1);
  modeTabs->SetHelp(Help("Mode/Mode"));
  modeTabs->changed.AddHandler(this, &MLFOEditor::OnModeTabChanged);
  auto* modePanel = new MPanel(right, MString("ModePanel"), true);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // Relies on the vertical layout created above being the first layout of `right`. The cast is
    // unchecked, so another kind of layout put in before it would be used as the wrong type.
    auto* column = static_cast<MLayout*>(right->layouts.GetAt(0));
    column->AppendControl(*modeTabs);
    column->AppendControl(*modePanel);
  }
  MLayoutSwitch* modeSwitch = nullptr;
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    modeSwitch = new MLayoutSwitch(modePanel);
  }
  // One index ties together the page, its entry in the layout switch and its tab. The tab text
  // goes through Text while the container's id stays the raw name.
  for (int32_t i = 0; i < 5; ++i) {
    pages[i] = new MContainer(modePanel, MString(kPageNames[i]));
    pages[i]->SetHelp(Help((std::string(kPageNames[i]) + "/" + kPageNames[i]).c_str()));
    {
      MSynchronizationGuard guard(GetWindowLock(), kExclusive);
      modeSwitch->AppendControl(*pages[i]);
    }
    modeTabs->AddTab(Text(kPageNames[i]), pages[i], 0);
  }

  // Holds the kind to 0 to 2 before every page builder receives it: a mode of 5 builds as 2, and
  // -1 as 0.
  const int32_t kind = std::clamp(adapter->GetEditorMode(), 0, 2);
  BuildNormalPage(*pages[0], kind);
  BuildFollowerPage(*pages[1], kind);
  BuildEnvelopePage(*pages[2], kind);
  BuildRandomPage(*pages[3], kind);
  BuildPitchPage(*pages[4], kind);
  BuildTargetsColumn(kind);

  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    auto* row = new MLayoutHorizontal(this);
    row->AppendControl(*right);
    row->AppendControl(*parametersPanel);
    parametersPanel->layoutRatio.y = 100;
  }
  // These calls come after all builders, because Refresh returns at once while frequencyControl is
  // null and ShowMode needs the tabs to exist.
  ShowMode();
  UpdateTargetControls(true);
  Refresh();
}

MLFOEditor::~MLFOEditor() {
  // Released ahead of the window's own controls, while the children and the values they show still
  // exist.
  advancedSettings.Set(nullptr, true);
  // The controls go before the values and the list they use.
  DeleteChildren(0);
}

void MLFOEditor::BuildCaption() {
  MCaptionButton* random =
      AddCaptionButton(*this, "random", Text("Random"), false, MValueLink<bool>(), "Caption/random");
  random->flags |= MCaptionButton::kGapBefore;
  random->onClick.AddHandler(this, &MLFOEditor::OnRandom);
  AddCaptionButton(*this, "ModulatorCopy", Icon(MStdIcon::ClipboardCopy), false, MValueLink<bool>(), nullptr)
      ->onClick.AddHandler(this, &MLFOEditor::OnCopy);
  MCaptionButton* paste =
      AddCaptionButton(*this, "ModulatorPaste", Icon(MStdIcon::ClipboardPaste), false, MValueLink<bool>(), nullptr);
  paste->flags |= MCaptionButton::kGapBefore;
  paste->onClick.AddHandler(this, &MLFOEditor::OnPaste);
  modulator->presets.CreatePresetButtons(this, true, false);
  // The two letters are the buttons' faces, not words to translate.
  AddCaptionButton(*this, "AutomationR", MContentRef::FromText(MString(" R "), kSingleLineCentred), true,
                   MValueLink<bool>(FlagOf(modulator->automationR)), "Caption/AutomationR");
  AddCaptionButton(*this, "AutomationW", MContentRef::FromText(MString(" W "), kSingleLineCentred), true,
                   MValueLink<bool>(FlagOf(modulator->automationW)), "Caption/AutomationW");
  // Every change the preset manager reports ends in ReloadFromModulator. OnRandom depends on this
  // and does no reload of its own after randomizing.
  modulator->presets.GetChangeEvent().AddHandler(this, &MLFOEditor::OnPresetLoaded);
}

void MLFOEditor::BuildNormalPage(MContainer& page, int32_t kind) {
  MAdapterLFO& m = *modulator;
  MSignalGeneratorReference shape(m.shapeGenerator);
  signalGeneratorEditor = new MSignalGeneratorEditor(&page, MString("SignalGenerator"), shape,
                                                     uint32_t(std::clamp(adapter->editorMode, 0, 2)), 0);
  signalGeneratorEditor->SetCaption(T("Modulator shape"), MCaptionType::Normal);
  signalGeneratorEditor->SetControlType(MControlType::Panel);
  signalGeneratorEditor->layoutRatio.y = 0;
  signalGeneratorEditor->SetHelp(Help("Normal/SignalGenerator"));
  Stack(page, *signalGeneratorEditor);

  Gap(page);
  auto* frequencyPanel = new MPanel(&page, MString("Frequency"), true);
  frequencyPanel->SetCaption(T("Frequency"), MCaptionType::Normal);
  frequencyPanel->layoutRatio.y = 0;
  frequencyPanel->SetHelp(Help("Normal/Frequency"));
  NewGrid(*frequencyPanel, 3);
  auto* frequency = new MRecordValue<MValueFrequency, double>(m.frequency.asFloat.value, 0.001, 1.0);
  frequency->UpdateLogRange();
  frequency->SetSmallStep(0.00999);
  frequency->SetLargeStep(0.0999);
  frequency->SetDefaultValue(0.1);
  frequencyControl = AddControl(*frequencyPanel, kind, "Frequency", "Frequency", frequency,
                                "Normal/Frequency/Frequency", &m.frequency);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    frequencyControl->minimalClientSize.x = 250;
  }
  highSpeedCheck =
      new MCheckBox(frequencyPanel, MString("High-speed"), Text("High-speed"), MValueLink<uint8_t>(&m.hiSpeed));
  highSpeedCheck->layoutRatio.x = 0;
  highSpeedCheck->SetHelp(Help("Normal/High-speed"));
  Place(*frequencyPanel, *highSpeedCheck);
  syncGroupSelector = new MSelector(frequencyPanel, MString("PhaseSyncGroup"));
  for (const char* name : kSyncGroupNames) syncGroupSelector->AddItem(Text(name));
  // Corrects the modulator's own field before the selector is linked to it, so the selection
  // always matches one of the five items: a stored 7 becomes 4, and -2 becomes 0.
  m.phaseSyncGroup = std::clamp(m.phaseSyncGroup, 0, 4);
  syncGroupSelector->SetSelectionLink(MValueLink<int32_t>(&m.phaseSyncGroup));
  Labeled(*frequencyPanel, "Sync group", *syncGroupSelector, Help("Normal/PhaseSyncGroup"));
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // The span is set only if the panel's last layout is a grid; with another layout the selector
    // keeps its single cell.
    if (auto* grid = dynamic_cast<MLayoutGrid*>(LastLayout(*frequencyPanel)))
      grid->SetSpan(*syncGroupSelector, 2, true);
  }
  Stack(page, *frequencyPanel);

  Gap(page);
  syncPanel = new MPanel(&page, MString("Sync"), true);
  syncPanel->layoutRatio.y = 0;
  BuildHostSyncPanel(m.hostSync, *syncPanel);
  syncPanel->SetCaptionType(MCaptionType::Small);
  // The ids must equal those BuildHostSyncPanel gives its controls. One that isn't found is
  // skipped silently: the control would still be there, but its changes would not be sent through
  // the parameter's automation adapter.
  const std::pair<const char*, MPluginParameter*> syncControls[] = {
      {"synclength", &m.syncLength}, {"synctype", &m.syncType}, {"syncphase", &m.syncPhase}};
  for (const auto& [id, record] : syncControls)
    if (MControl* control = FindChild(*syncPanel, id)) LinkModulatorControl(*control, *record);
  {
    MGlobalLockGuard lock;
    m.hostSync.syncChanged.AddHandler(this, &MControl::RefreshThunk);
  }
  Stack(page, *syncPanel);

  Gap(page);
  midiResetEditor = MMIDIResetProcessorEditor::Create(m.midiReset, &page, kind);
  if (midiResetEditor != nullptr) Stack(page, *midiResetEditor);
}

// Returns null when no control could be created, and then nothing is registered or linked. The
// record is optional: without one the control is still registered with the window, but gets no
// automation link here.
MControlValue* MLFOEditor::AddControl(MControl& parent, int32_t kind, const char* id, const char* caption,
                                      MValue* value, const char* helpKey, MPluginParameter* record) {
  MControlValue* control = CreateValueControl(parent, kind, Text(caption), MString(id), value, true);
  if (control == nullptr) return nullptr;
  if (helpKey != nullptr) control->SetHelp(Help(helpKey));
  AddValueControl(control);
  if (record != nullptr) LinkModulatorControl(*control, *record);
  return control;
}

// --- refresh ------------------------------------------------------------------------------------

void MLFOEditor::Refresh() {
  // Refresh may be called before the pages are built; frequencyControl stands for "the normal page
  // is there".
  if (modulator == nullptr || frequencyControl == nullptr) return;
  MAdapterLFO& m = *modulator;
  RefreshControlList(valueControls);
  if (syncGroupSelector != nullptr) syncGroupSelector->Refresh();
  // Both thresholds and the RMS control are usable with the audio trigger alone and are disabled
  // for the other triggers.
  const bool audio = m.envelopeTrigger == MAdapterLFO::TriggerAudio;
  for (MControl* control : {thresholdOnControl, thresholdOffControl, envelopeRMSControl})
    if (control != nullptr) control->SetEnabled(audio);
  // Host sync and free frequency exclude each other: with sync on, the sync panel's contents are
  // enabled and the frequency, sync group and high-speed controls are disabled, and with sync off
  // it is the reverse.
  const bool sync = m.hostSync.enabled.load();
  SetContentsEnabled(syncPanel, sync);
  ApplyPanelStates();
  frequencyControl->SetEnabled(!sync);
  syncGroupSelector->SetEnabled(!sync);
  highSpeedCheck->SetEnabled(!sync);
}

void MLFOEditor::ApplyPanelStates() {
  MAdapterLFO& m = *modulator;
  SetContentsEnabled(envelopeProjectionPanel, m.envelopeProject != 0);
  SetContentsEnabled(followerProjectionPanel, m.followerProject != 0);
  SetContentsEnabled(randomProjectionPanel, m.randomizerProject != 0);
  SetContentsEnabled(autoTunePanel, m.autoTuneEnable != 0);
}

void MLFOEditor::ShowMode() {
  // The tabs are linked to this signed copy, not to the modulator's unsigned mode. The minimum is
  // taken before the cast, so an oversized stored mode shows the pitch page instead of turning
  // negative. The stored mode itself is left alone.
  modeShown_ = int32_t(std::min<uint32_t>(modulator->mode, MAdapterLFO::ModePitch));
  modeTabs->SetSelectionLink(MValueLink<int32_t>(&modeShown_));
}

void MLFOEditor::ReloadFromModulator() {
  // Targets come first because a load may have replaced those the controls point at; Refresh
  // should then meet controls bound to the current ones.
  UpdateTargetControls(true);
  Refresh();
  ShowMode();
  Update();
}

// This is the same lock OpenModulatorEditorWindow holds while building, and under which a host's
// load rewrites the modulator.
MLock* MLFOEditor::GetContentsLock() { return &adapter->editorLock; }

// --- handlers -----------------------------------------------------------------------------------

void MLFOEditor::OnModeTabChanged(MOnNotifyParams&) {
  // A selection of -1 becomes mode 0; cast directly it would wrap to 4294967295.
  modulator->mode = uint32_t(std::max(modeTabs->GetSelection(), 0));
}

void MLFOEditor::OnPresetLoaded(MOnNotifyParams&) { ReloadFromModulator(); }

void MLFOEditor::OnCopy(CaptionParams&) {
  try {
    modulator->CopyToClipboard();
  } catch (const MException&) {
    // No clipboard to write: nothing was copied, nothing changed.
  }
}

void MLFOEditor::OnPaste(CaptionParams&) {
  try {
    modulator->PasteFromClipboard();
  } catch (const MException&) {
    // Nothing readable in the format: the modulator is as it was.
    return;
  }
  ReloadFromModulator();
}

void MLFOEditor::OnRandom(CaptionParams&) {
  uint8_t keys = 0;
  GetMouseKeyFlags(keys);
  // A plain click saves the modulator to undoElement and then randomizes; a click with Shift
  // brings the saved state back. Each plain click overwrites the previous snapshot, so there is
  // one step of undo.
  if ((keys & kShiftBit) == 0) {
    undoElement = std::make_unique<MXMLItem>(MString("Modulator"));
    MXMLStoreContext context(1, undoElement.get());
    modulator->Store(context, true);
    undoAvailable = true;
    // The preset manager's change event refreshes the window.
    modulator->presets.RandomizeByMixingPresets();
    return;
  }
  if (!undoAvailable || undoElement == nullptr) return;
  // Cleared before restoring, so a second Shift click does nothing until the next randomize takes
  // a new snapshot.
  undoAvailable = false;
  {
    // The settings lock is taken before the modulators' lock, and both are let go at the end of
    // this block, before the controls are reloaded. The context's 0 reads from the element, where
    // the 1 above wrote to it.
    MOrderedLockGuard second(adapter->GetSettingsLock(), MLockLevel::Shape);
    MOrderedLockGuard targets(GetModulatorsGlobalLock(), MLockLevel::Modulators);
    MXMLStoreContext context(0, undoElement.get());
    modulator->Store(context, true);
  }
  ReloadFromModulator();
}

void MLFOEditor::LinkModulatorControl(MControl& control, MPluginParameter& record) {
  auto* automation = dynamic_cast<MAudioPlugin::AutomationAdapter*>(record.wrapper);
  if (automation == nullptr) return;
  // The control borrows the adapter and does not own it, so the adapter must outlive the control's
  // use of it. OnModulatorControlChanged finds it again under the same key.
  control.attachedData.Set(kApch, MTaggedValue::FromBorrowed(automation));
  MGlobalLockGuard lock;
  control.changed.AddHandler(this, &MLFOEditor::OnModulatorControlChanged);
}

void MLFOEditor::OnModulatorControlChanged(MOnNotifyParams& params) {
  auto* control = dynamic_cast<MControl*>(params.source);
  MTaggedValue* tag = control != nullptr ? control->attachedData.Get(kApch) : nullptr;
  if (tag == nullptr || tag->GetKind() != MTaggedValue::KindValue || tag->GetPointer() == nullptr) return;
  // The cast is unchecked and relies on kApch holding nothing but the adapter pointer that
  // LinkModulatorControl stored.
  static_cast<MAudioPlugin::AutomationAdapter*>(tag->GetPointer())->SendAllAutomation();
}

// --- the adapter's side -------------------------------------------------------------------------

void OpenModulatorEditorWindow(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index) {
  if (index < 0 || index >= EffectAdapter::kModulatorCount) return;
  MAdapterLFO& modulator = adapter.modulators[index];
  // A host's load on its thread rewrites the modulator under the editor
  // lock: the window is built and laid out from one state of it.
  MOrderedLockGuard editor(adapter.editorLock, MLockLevel::Editor);
  // A constructor that throws leaves the slot and the holder as they were.
  auto* window = new MLFOEditor(uint32_t(index), &modulator, &adapter);
  window->attachedData.Set(0, MTaggedValue::FromValue(index));
  {
    // The window points at targets: a load replacing them sets them aside
    // until the window is bound anew or goes.
    MOrderedLockGuard lock(GetModulatorsGlobalLock(), MLockLevel::Modulators);
    modulator.KeepRemovedTargets(true);
  }
  // Both editors must be published before the AttachEditor loop below, which connects the
  // automation adapters to them.
  PublishEditorSlot(modulator.shapeEditor, static_cast<MObject*>(window->signalGeneratorEditor));
  PublishEditorSlot(modulator.envelopeEditor, static_cast<MObject*>(window->adsrEditor));
  // The modulator's shape and envelope blocks connect the new editors, so
  // that edits there reach the host.
  for (int32_t i = 0; i < adapter.GetAutomationAdapterCount(); ++i) adapter.GetAutomationAdapterAt(i)->AttachEditor();
  // From here on the reload and refresh functions below can reach the window. Both slots are
  // filled before the closed handler is added and the window opens.
  adapter.modulatorEditors[index] = window;
  adapter.modulatorEditorHolders[index].Set(window, true);
  try {
    {
      MGlobalLockGuard lock;
      window->closed.AddHandler(&adapter, &EffectAdapter::OnModulatorEditorClosed);
    }
    window->OpenWindow();
  } catch (const MException&) {
    // Dropped: the window stays as it was built.
  } catch (...) {
    // Anything else would be reported as "SYSTEM EXCEPTION! LFOEditor" to a
    // report that discards it: nothing is shown either way.
  }
}

// For replaced modulator data: rebinds targets and the mode tab as well as refreshing. Empty slots
// fail the cast and are passed over.
void ReloadOpenModulatorEditors(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  for (MObject* open : adapter.modulatorEditors)
    if (auto* window = dynamic_cast<MLFOEditor*>(open)) window->ReloadFromModulator();
}

void RefreshOpenModulatorEditors(MAudioEffectPluginToAudioPluginAdapter& adapter, bool syncPanels) {
  for (MObject* open : adapter.modulatorEditors) {
    auto* window = dynamic_cast<MLFOEditor*>(open);
    if (window == nullptr) continue;
    window->Refresh();
    // Refresh's enabled-state step updates this panel only when the flag flips, so a caller that
    // changed the sync settings without switching sync on or off asks for the update here.
    if (syncPanels && window->syncPanel != nullptr) window->syncPanel->Update();
  }
}
