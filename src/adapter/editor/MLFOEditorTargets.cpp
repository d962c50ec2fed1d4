// The modulator editor's parameters column: the targets of the modulator
// and the settings of the selected one. The list and the settings show the
// target at the selected index; they keep no copy of it (the range mode
// switcher's copy is written back at once).

#include "adapter/editor/MLFOEditor.h"
#include "adapter/editor/MLFOEditorBuild.h"
#include "adapter/editor/MTargetValueText.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/values/MControlValue.h"
#include "controls/values/MSwitcher.h"
#include "controls/values/MValueButton.h"
#include "dialogs/MMessageDialogWindow.h"
#include "editors/envelope/MEnvelopeEditor.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MLockOrder.h"
#include "values/MValueEnum.h"
#include "values/ValueTexts.h"
#include "windowing/layout/MLayoutClient.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace lfo_editor;

namespace {

using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;

constexpr int32_t kListWidth = 250;
constexpr int32_t kVisibleRows = 8;

// What a target value's text hook reads: the window.
class TextHookTag : public MObject {
 public:
  // The tag borrows the window and does not own it, so the window has to outlive the values that
  // carry the tag.
  explicit TextHookTag(MLFOEditor& window_) : window(&window_) {}
  MLFOEditor* window;
};

// Null when the value's user value holds no TextHookTag, since the cast of a missing or foreign
// object gives null; ConvertThrough then takes its plain fallback.
MLFOEditor* WindowOf(MValue& value) {
  auto* tag = dynamic_cast<TextHookTag*>(value.GetUserValue().GetObject());
  return tag != nullptr ? tag->window : nullptr;
}

// The target parameter's own text of a field, or a typed text parsed in
// its units and held to 0..1.
MString ConvertThrough(MValue& value, const MString& text, bool maximum) {
  MLFOEditor* window = WindowOf(value);
  MPluginParameter* record = nullptr;
  int32_t index = -1;
  if (window != nullptr) {
    // The targets as a host's load leaves them; one the load replaced stays
    // until the window is bound anew.
    MOrderedLockGuard lock(GetModulatorsGlobalLock(), MLockLevel::Modulators);
    // With no targets the record stays null and the fallback below is taken; SelectedTarget would
    // otherwise ask an empty modulator for target 0.
    if (window->modulator->GetTargetCount() > 0) {
      MLFOParameter& target = window->SelectedTarget();
      record = maximum ? &target.maxValue : &target.value;
      index = target.index;
    }
  }
  // Without a window or a target there are no units to convert with, so the typed text is ignored
  // and the value's own formatting is returned.
  if (record == nullptr) return value.FormatValue();
  return ConvertTargetValueText(*window->adapter, index, *record, text);
}

}  // namespace

// --- construction -------------------------------------------------------------------------------

void MLFOEditor::BuildTargetsColumn(int32_t kind) {
  MPanel& panel = *parametersPanel;
  targetList = new TargetList(&panel, MString("List"));
  {
    // Layout fields and options are changed under the exclusive window lock, as in the other
    // guarded blocks of this method.
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    targetList->minimalClientSize.x = kListWidth;
    targetList->layoutRatio.y = 0;
    targetList->minVisibleRows = kVisibleRows;
    targetList->SetOption(TargetList::kOwnsItems | TargetList::kItemChecks, true);
  }
  targetList->onSelectionChange.AddHandler(this, &MLFOEditor::OnTargetSelected);
  targetList->onItemCheckChange.AddHandler(this, &MLFOEditor::OnTargetCheckChanged);
  // A double click on a row does the same as the Parameter button below: it picks another
  // parameter for the selected target.
  targetList->doubleClicked.AddHandler(this, &MLFOEditor::OnChangeTargetParameter);
  auto* add = new MButton(targetList, MString("add"), Icon(MStdIcon::Add));
  add->SetHelp(Help("Targets/add"));
  add->onClick.AddHandler(this, &MLFOEditor::OnAddTarget);
  auto* remove = new MButton(targetList, MString("delete"), Icon(MStdIcon::Delete));
  remove->SetHelp(Help("Targets/delete"));
  remove->onClick.AddHandler(this, &MLFOEditor::OnDeleteTarget);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    auto* top = new MLayoutTop(targetList);
    top->AppendControl(*add);
    top->AppendControl(*remove);
  }

  auto* settings = new MContainer(&panel, MString("ParameterSettings"));
  settings->layoutRatio.y = 0;
  NewGrid(*settings, 2);
  parameterButton = new MButton(settings, MString("Parameter"), MContentRef::FromText(MString(), kSingleLineCentred));
  parameterButton->onClick.AddHandler(this, &MLFOEditor::OnChangeTargetParameter);
  Labeled(*settings, "Parameter", *parameterButton, Help("Targets/Parameter"));
  // The switcher works on rangeModeShown, an int copy, because the target stores its mode as
  // uint32_t. UpdateTargetControls fills the copy and OnTargetModeChanged writes it back, so the
  // two have to stay paired.
  rangeModeSwitcher =
      new MSwitcher(settings, MString("RangeMode"), new MValueEnum<MRangeMode>(MValueLink<int>(&rangeModeShown)), true);
  rangeModeSwitcher->changed.AddHandler(this, &MLFOEditor::OnTargetModeChanged);
  Labeled(*settings, "Range mode", *rangeModeSwitcher, Help("Targets/RangeMode"));

  // For a kind other than 0 another grid is started here, after the parameter and range mode
  // controls and before the three value controls.
  if (kind != 0) NewGrid(*settings, 6);
  // The defaults are applied before UpdateTargetControls rebinds these values to a target's
  // memory, so SetDefault has no target to write to here.
  targetValue.SetDefaultValue(0.5);
  targetValue.SetDefault();
  targetMaxValue.SetDefaultValue(0.5);
  targetMaxValue.SetDefault();
  depthValue.SetDefaultValue(1.0);
  depthValue.SetDefault();
  // The value and the maximum are shown in the target parameter's units, so both get a converter
  // and an owned tag of their own to find the window. Depth gets neither and keeps its normal
  // text.
  targetValue.SetUserValue(MTaggedValue::FromOwned(new TextHookTag(*this)));
  targetValue.SetTextConverter(&ConvertTargetValueText);
  targetMaxValue.SetUserValue(MTaggedValue::FromOwned(new TextHookTag(*this)));
  targetMaxValue.SetTextConverter(&ConvertTargetMaxValueText);
  struct Field {
    const char* id;
    const char* caption;
    MValue* value;
    MControlValue** control;
  };
  // The order of the rows is a contract: the row number is attached to the control and comes back
  // in OnTargetValueChanged as the field, with 0 for the value, 1 for the maximal value and 2 for
  // the depth. It is also the second index into automationRecords, so rows must not be reordered
  // on their own.
  const Field fields[] = {{"Value", "Value", &targetValue, &valueControl},
                          {"MaxValue", "Maximal value", &targetMaxValue, &maxValueControl},
                          {"Depth", "Depth", &depthValue, &depthControl}};
  for (int32_t n = 0; n < 3; ++n) {
    const Field& f = fields[n];
    MControlValue* control = CreateValueControl(*settings, kind, Text(f.caption), MString(f.id), f.value, false);
    control->SetHelp(Help((std::string("Targets/") + f.id).c_str()));
    control->attachedData.Set(kApch, MTaggedValue::FromValue(n));
    control->changed.AddHandler(this, &MLFOEditor::OnTargetValueChanged);
    // The value control is handed out through the member pointer in the table, so valueControl,
    // maxValueControl and depthControl are set once this loop ends and not before.
    AddValueControl(control);
    *f.control = control;
  }

  // Their own states until the first binding.
  invertCheck = new MCheckBox(settings, MString("Invert"), Text("Invert"), MValueLink<uint8_t>());
  invertCheck->SetHelp(Help("Targets/Invert"));
  useFirstRangeCheck =
      new MCheckBox(settings, MString("UseFirstRange"), Text("Use first parameter's range"), MValueLink<uint8_t>());
  useFirstRangeCheck->SetHelp(Help("Targets/UseFirstRange"));
  // This box needs a handler, unlike the invert box, because its state decides which of the other
  // fields ApplyTargetStates enables.
  useFirstRangeCheck->changed.AddHandler(this, &MLFOEditor::OnTargetModeChanged);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    auto* top = new MLayoutTop(settings);
    top->AppendControl(*invertCheck);
    top->AppendControl(*useFirstRangeCheck);
  }

  // The graph starts without an envelope; UpdateTargetControls gives it the selected target's
  // shape.
  shapeGraph = new MEnvelopeEditorControl(&panel, MString("Shape"), nullptr);
  shapeGraph->SetCaption(T("Shape"), MCaptionType::Small);
  shapeGraph->SetControlType(MControlType::Panel);
  shapeGraph->SetHelp(Help("Targets/Shape"));
  shapeGraph->changed.AddHandler(this, &MLFOEditor::OnTargetShapeChanged);
  shapeEnableButton = new MCaptionButton(MString("ShapeEnabled"), Icon(MStdIcon::Enable), true, MValueLink<bool>());
  shapeEnableButton->onClick.AddHandler(this, &MLFOEditor::OnShapeEnabledClicked);
  // Using the current count as the index places the button after the objects the graph already
  // owns.
  InsertCaptionButton(*shapeGraph, shapeGraph->ownedObjects.GetCount(), shapeEnableButton);

  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    auto* column = new MLayoutVertical(&panel);
    column->AppendControl(*targetList);
    column->AppendControl(*settings);
    column->AppendControl(*shapeGraph);
  }
}

// --- binding ------------------------------------------------------------------------------------

MLFOParameter& MLFOEditor::SelectedTarget() const {
  // The index is clamped on each call, so a stale selection still finds a target: with 2 targets
  // and selectedTarget 3 the clamp runs over 0..1 and gives 1. With no targets the result is index
  // 0, which has nothing behind it, so a count of zero has to be ruled out first.
  const int32_t count = modulator->GetTargetCount();
  return modulator->GetTarget(std::clamp(selectedTarget, 0, std::max(count - 1, 0)));
}

// Points the controls at the selected target's own fields, so edits go straight into the target.
// It has to run again after whatever changes the selection or replaces targets. Pass true when
// rows were added, removed, renamed or may have changed, and false when just the selection moved.
// The modulators' lock is held throughout and the window lock is taken inside it, in that order.
void MLFOEditor::UpdateTargetControls(bool refill) {
  // The call does nothing until BuildTargetsColumn has made the list.
  if (targetList == nullptr) return;
  MAdapterLFO& m = *modulator;
  MOrderedLockGuard lock(GetModulatorsGlobalLock(), MLockLevel::Modulators);
  const int32_t count = m.GetTargetCount();
  if (refill) {
    targetList->DeleteAllItems();
    for (int32_t j = 0; j < count; ++j) {
      MLFOParameter& t = m.GetTarget(j);
      // The stored name is brought up to date from the adapter where the index is in range;
      // otherwise the target keeps the name it has.
      if (t.index >= 0 && t.index < adapter->GetParameterCount()) t.name = adapter->GetParameterID(t.index);
      auto* item = new MStringListBoxItem(t.name);
      // The mask lets only the check bits of the enabled field through, so a stray bit there
      // cannot alter the row's other flags.
      item->flags = uint8_t(MStringListBoxItem::kEnabled | MStringListBoxItem::kHasCheckBox |
                            (t.enabled & MStringListBoxItem::kCheckMask));
      targetList->AddItem(item);
    }
    // The selection may now lie past the end: after deleting the last of 3 targets it is still 2,
    // the count is 2, and the clamp gives 1.
    selectedTarget = std::clamp(selectedTarget, 0, std::max(count - 1, 0));
  }
  if (count == 0) return;
  if (selectedTarget >= 0 && selectedTarget < targetList->GetCount() && targetList->selectedIndex != selectedTarget)
    targetList->SetSelected(selectedTarget, false);

  MLFOParameter& t = SelectedTarget();
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // From here the three values read and write the target's memory directly. The pointers hold as
    // long as this target stays in place.
    targetValue.Rebind(&t.value.asFloat.value);
    targetMaxValue.Rebind(&t.maxValue.asFloat.value);
    depthValue.Rebind(&t.range.asFloat.value);
    // The comparison is unsigned, so an out-of-range mode such as 9, or one that would be negative
    // as an int, is shown as 4.
    rangeModeShown = int(std::min<uint32_t>(t.rangeMode, 4));
    parameterButton->SetContent(MContentRef::FromText(t.name, kSingleLineCentred));
  }
  invertCheck->SetValue(MValueLink<uint8_t>(&t.invert));
  useFirstRangeCheck->SetValue(MValueLink<uint8_t>(&t.useFirstRange));
  ApplyTargetStates();
  shapeGraph->SetEnvelope(&t.shape);
  if (shapeGraph->graphEditor != nullptr) shapeGraph->graphEditor->SetEnabled(t.shapeEnabled != 0);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    shapeGraph->flags.childrenEnabled = t.shapeEnabled != 0;
  }
  shapeEnableButton->switchedLink = MValueLink<bool>(reinterpret_cast<bool*>(&t.shapeEnabled));
  shapeGraph->Update();
  // Rebinding and the write to rangeModeShown changed what these four display, so they are
  // refreshed by hand.
  for (MControl* control : {static_cast<MControl*>(rangeModeSwitcher), static_cast<MControl*>(valueControl),
                            static_cast<MControl*>(maxValueControl), static_cast<MControl*>(depthControl)})
    control->Refresh();
  parametersPanel->Update();
}

// Decides which fields can be edited. The first target has its own range whatever its
// useFirstRange says; a later one has its own only while the box is off. Interval mode uses the
// maximal value and the other modes use the depth, so at most one of those two is enabled. Target
// index 2 with useFirstRange set, for example, leaves just the box itself usable here.
void MLFOEditor::ApplyTargetStates() {
  const MLFOParameter& t = SelectedTarget();
  const bool own = selectedTarget == 0 || t.useFirstRange == 0;
  const bool interval = t.rangeMode == uint32_t(MRangeMode::Interval);
  useFirstRangeCheck->SetEnabled(selectedTarget >= 1);
  valueControl->SetEnabled(own);
  rangeModeSwitcher->SetEnabled(own);
  maxValueControl->SetEnabled(own && interval);
  depthControl->SetEnabled(own && !interval);
}

// --- handlers -----------------------------------------------------------------------------------

void MLFOEditor::OnTargetSelected(MOnNotifyParams&) {
  const int32_t row = targetList->selectedIndex;
  // No row: the selection stays on the target shown.
  if (row >= 0 && row < modulator->GetTargetCount()) selectedTarget = row;
  // The rows are unchanged, so there is no refill; it would also delete the list's items inside
  // the list's own selection event.
  UpdateTargetControls(false);
}

// The button is linked to the target's shapeEnabled, so nothing is stored here. Running the
// selection handler again makes the graph's enabled state follow the field; the handler ignores
// its parameters, so an empty object will do.
void MLFOEditor::OnShapeEnabledClicked(CaptionParams&) {
  MOnNotifyParams params;
  OnTargetSelected(params);
}

// Serves both the range mode switcher and the first-range box. For the box the write puts back the
// mode already shown.
void MLFOEditor::OnTargetModeChanged(MOnNotifyParams&) {
  {
    // The scope ends before UpdateTargetControls, which takes the same lock itself.
    MOrderedLockGuard lock(GetModulatorsGlobalLock(), MLockLevel::Modulators);
    if (modulator->GetTargetCount() > 0) SelectedTarget().rangeMode = uint32_t(std::clamp(rangeModeShown, 0, 4));
  }
  UpdateTargetControls(true);
}

// The row and its state are copied out under the list's window lock, which is released before the
// modulators' lock is taken. Nesting them here would reverse the order UpdateTargetControls uses.
void MLFOEditor::OnTargetCheckChanged(MOnItemParams<MStringListBoxItem*>& params) {
  int32_t position = -1;
  uint8_t state = 0;
  {
    MSynchronizationGuard guard(targetList->GetWindowLock(), MERWLock::kShared);
    // The item is found by comparing pointers and is read only once it is known to be in the list.
    for (int32_t i = 0; i < targetList->GetCount(); ++i)
      if (targetList->GetItemPointer(i) == params.item) position = i;
    if (position >= 0) state = params.item->GetCheckState();
  }
  MOrderedLockGuard lock(GetModulatorsGlobalLock(), MLockLevel::Modulators);
  // The list can be out of step with the modulator, so a row without a matching target is ignored.
  if (position < 0 || position >= modulator->GetTargetCount()) return;
  modulator->GetTarget(position).enabled = state;
}

// Passes an edit of the value, maximal value or depth on to the host. The control has already
// written the target through its binding; what is left is to bring the matching host parameter's
// record up to date and send it.
void MLFOEditor::OnTargetValueChanged(MOnNotifyParams& params) {
  auto* control = dynamic_cast<MControl*>(params.source);
  MTaggedValue* tag = control != nullptr ? control->attachedData.Get(kApch) : nullptr;
  if (tag == nullptr || tag->GetKind() != MTaggedValue::KindValue) return;
  const int64_t field = tag->GetValue();
  // Targets from the fifth on have no host parameters.
  if (field < 0 || field > 2 || selectedTarget < 0 || selectedTarget > MAdapterLFO::kExtraTargets) return;
  MAdapterLFO& m = *modulator;
  MPluginParameter* record = m.automationRecords[selectedTarget][field];
  if (record == nullptr) return;
  if (selectedTarget > 0) {
    // The host parameter of targets 2 to 4 is an extra record: it takes
    // the edited value first (and counts it as seen), so the host gets the
    // value shown, not the one before.
    MOrderedLockGuard lock(GetModulatorsGlobalLock(), MLockLevel::Modulators);
    if (selectedTarget < m.GetTargetCount()) {
      MLFOParameter& t = m.GetTarget(selectedTarget);
      const MPluginParameter& edited = field == 0 ? t.value : field == 1 ? t.maxValue : t.range;
      const double v = edited.asFloat.value.Load();
      record->asFloat.value = v;
      // The arrays of seen values have no slot for the first target, hence the minus one: target
      // index 1 uses slot 0 and index 3 uses slot 2.
      double* seen = field == 0 ? m.lastExtraValue : field == 1 ? m.lastExtraMaxValue : m.lastExtraRange;
      seen[selectedTarget - 1] = record->GetEffectiveFloat();
    }
  }
  // The automation is sent after the modulators' lock is released. A record whose wrapper is null
  // or of another type sends nothing.
  if (auto* automation = dynamic_cast<MAudioPlugin::AutomationAdapter*>(record->wrapper))
    automation->SendAllAutomation();
}

// The graph edits the target's shape in place through the pointer set in UpdateTargetControls. The
// shape computer has to be given the envelope again after such an edit, under the modulators'
// lock.
void MLFOEditor::OnTargetShapeChanged(MOnNotifyParams&) {
  MOrderedLockGuard lock(GetModulatorsGlobalLock(), MLockLevel::Modulators);
  if (modulator->GetTargetCount() == 0) return;
  MLFOParameter& t = SelectedTarget();
  t.shapeComputer.SetEnvelope(t.shape);
}

void MLFOEditor::OnAddTarget(MOnClickParams&) {
  const int32_t chosen = adapter->SelectParameter(0);
  // A negative result means no parameter was chosen, and the targets stay as they are.
  if (chosen < 0) return;
  const int32_t position = modulator->AddTargetAfter(selectedTarget, chosen);
  // The selection moves to the new target before the refill, so the controls are bound to it at
  // once.
  selectedTarget = position;
  UpdateTargetControls(true);
  if (selectedTarget >= 0 && selectedTarget < targetList->GetCount()) targetList->SetSelected(selectedTarget, false);
}

void MLFOEditor::OnChangeTargetParameter(MOnClickParams&) {
  const int32_t chosen = adapter->SelectParameter(SelectedTarget().index);
  if (chosen < 0) return;
  if (!modulator->ChangeTarget(selectedTarget, chosen)) return;
  // The same numbers now read differently, because their text comes from the newly chosen
  // parameter.
  valueControl->Refresh();
  maxValueControl->Refresh();
  UpdateTargetControls(true);
}

void MLFOEditor::OnDeleteTarget(MOnClickParams&) {
  // A modulator keeps at least one target, which SelectedTarget relies on.
  if (modulator->GetTargetCount() < 2) {
    MMessageDialogWindow::ShowInformation(Text("There must be at least one parameter for each modulator."), this,
                                          MString());
    return;
  }
  modulator->DeleteTargetAt(selectedTarget);
  // The selected index is kept, so the next target moves into view; if the last one was deleted,
  // the refill clamps the index to the new last row.
  UpdateTargetControls(true);
}

// A text converter receives just the value and the text, not which field it serves, so the value
// and the maximum each have an entry point that supplies the flag.
MString MLFOEditor::ConvertTargetValueText(MValue& value, const MString& text) {
  return ConvertThrough(value, text, false);
}

MString MLFOEditor::ConvertTargetMaxValueText(MValue& value, const MString& text) {
  return ConvertThrough(value, text, true);
}
