/*
 * Shows one multiparameter in a window of its own and writes edits back to it. The general
 * controls are bound to the multiparameter itself, the target controls to whichever target
 * selectedTarget names, so a change of selection rebinds them in UpdateTargetControls. Handlers
 * store their change under the global multiparameters lock and then read the model back through
 * UpdateTargetControls or UpdateModeControls. The functions at the end open the window under the
 * adapter's editor lock, clear the adapter's pointer when it closes, and bring open windows up to
 * date after outside changes.
 */
#include "adapter/editor/MMultiParameterEditor.h"

#include "adapter/MAdapterEditorServices.h"
#include "adapter/editor/MTargetValueText.h"
#include "controls/arrange/MScroller.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MControlContent.h"
#include "controls/edit/MEdit.h"
#include "controls/values/MControlValue.h"
#include "controls/values/MSwitcher.h"
#include "controls/values/MTracker.h"
#include "controls/values/MValueButton.h"
#include "dialogs/MEditTextDialog.h"
#include "dialogs/MMessageDialogWindow.h"
#include "editors/envelope/MEnvelopeEditor.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MTextLayout.h"
#include "plugin/MLockOrder.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"
#include "values/MValueScale.h"
#include "values/ValueTexts.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"
#include "windowing/layout/MLayoutSwitch.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

namespace {

using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;

constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint8_t kSingleLineCentred = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr int32_t kMinimalWidth = 700;
constexpr int32_t kListWidth = 250;
constexpr int32_t kPanelWidth = 150;
// The key under which the value controls carry their field number: four letters packed into 32
// bits with the first in the highest byte, which gives 0x41706368.
constexpr uint32_t kApch = (uint32_t('A') << 24) | (uint32_t('p') << 16) | (uint32_t('c') << 8) | uint32_t('h');

MString T(const char* text) { return TranslateText(MString(text)); }

// The position in the list is the number stored in the multiparameter, and UpdateModeControls
// compares that number with the Mode enumerators. The order therefore has to follow the
// enumeration; a new name in the middle would shift the stored modes.
const char* const kModeNames[] = {"Normal", "Switch", "Trigger", "Banks"};
const char* const kValueModeNames[] = {"Percents", "By first parameter"};
// The order is bound to MRangeMode in the same way: ApplyEnabledStates tests the stored number
// against Interval.
const char* const kRangeModeNames[] = {"Up and down", "Full range", "Up only", "Down only", "Interval"};

const char* const kNameHelp =
    "<name>Name</name> specifies name of the parameter, which is shown on the multiparameter button. The name is "
    "also used for active presets - if the name is specified, then the multiparameter serves as a parameter for the "
    "active preset. However if the first character is *, then the parameter is hidden. This is useful if you need "
    "some internal multiparameters, which you don't want to show.";
const char* const kGroupHelp =
    "<name>Group</name> can be used to put some multiparameters into the same group, which results in placing them "
    "in the same panel on the active preset editor.";
const char* const kModeHelp =
    "<name>Mode</name> controls the behaviour of the multiparameter. <value>Normal</value> mode makes the "
    "multiparameter work like any other slider. <value>Switch</value> mode hides the slider and shows a button "
    "instead. The button has 2 states. By pushing the button the multiparameter, the multiparameter value goes from "
    "0% to 100% over a specified time interval. By unpushing the button the value goes back to 0%. You could do the "
    "same thing having the multiparameter in normal mode and moving the slider from left to right and then back, but "
    "this performs that manually and maintains the time interval. <value>Trigger</value> mode is similar to switch "
    "mode, but the button has only a single state and when you push it, the value automatically goes from 0% to 100% "
    "and then back without any need to push the button again.";
const char* const kValueModeHelp =
    "<name>Value mode</name> controls units displayed on the multiparameter. <value>Percents</value> mode lets the "
    "plugin display percents from 0% to 100%. <value>By first parameter</value> mode uses the current value of the "
    "first parameter controlled by the multiparameter. For example, if you want to control a plugin gain, but also in "
    "addition to the changed gain control other parameters, you may still want to call the multiparameter gain and "
    "the units should be decibels as usual, not percents which do not make much sense for that parameter.";
const char* const kSwitchTimeHelp =
    "<name>Switch time</name> defines time needed to switch from the minimum value to the maximum one, or conversely. "
    "It is used only in <value>switch</value> and <value>trigger</value> modes.";
const char* const kSetDefaultHelp =
    "<name>Set current value as defaut</name> stores current value as default one for the multiparameter.";
const char* const kParametersHelp =
    "<name>Parameters panel</name> configures how the multiparameter assignes values to the target parameters.";
const char* const kAddHelp =
    "<name><img icon=add> button</name> adds a parameter to the list of controlled parameters. Alternativelly you can "
    "use the learn feature available by right clicking the multiparameter button for example.";
const char* const kDeleteHelp =
    "<name><img icon=delete> button</name> deletes the selected parameter from the list of controlled parameters.";
const char* const kParameterHelp =
    "<name>Parameter</name> defines target parameter being controlled. The set contains all automatable parameters.";
const char* const kRangeModeHelp =
    "<name>Range mode</name> defines how the parameter range is deduced. <p><value>Up and down</value> mode makes the "
    "values go above and below selected <reference>Value</reference>, which is considered the center. The interval "
    "is compressed if necessary. For example, when value is 10% and range 100%, possible outputs are going from 0% to "
    "20%, thus maximal interval around 10%.<p><value>Full range mode</value> is similar, except the interval is never "
    "compressed, so the selected value may not be the center anymore. For example, when value is 10% and range 50%, "
    "possible outputs are going from 0% to 50%. But if value is 50%, then the interval is from 25% to 75%.<p><value>"
    "Up/down only modes</value> goes from the selected value up/down only. For example, when value is 10% and range "
    "50%, possible outputs are going from 10% to 60% in up only mode.<p><value>Interval mode</value> is the most "
    "simple and goes between specified value and maximal value.";
const char* const kValueHelp = "<name>Value</name> defines center value of the modulation.";
const char* const kMaxValueHelp =
    "<name>Maximal value</name> defines limit when <reference>interval mode</reference> is being used.";
const char* const kDepthHelp =
    "<name>Depth</name> defines modulation range, size of the interval from which the values are used. Higher depth "
    "causes higher modulation and more audible effect.";
const char* const kInvertHelp =
    "<name>Invert</name> checkbox inverts the modulator shape, so minimum becomes maximum etc.";
const char* const kUseFirstRangeHelp =
    "<name>Use first parameter's range</name> makes the parameter use the same range as the first parameter in the "
    "list. This is often useful if want to control the range somehow and apply the range to multiple parameters.";
const char* const kShapeHelp =
    "<name>Shape graph</name> lets you tweak the shape of the curve used to control selected parameter. X axis shows "
    "the original values, Y axis defines the results. Note that this takes some CPU, therefore you have to enable it "
    "using the <img icon=enable> button in the caption.";

void Stack(MControl& owner, MControl& control) {
  // Layouts are changed under the exclusive window lock throughout this code, so the lock is taken
  // here and callers need not hold it.
  MSynchronizationGuard guard(owner.GetWindowLock(), kExclusive);
  (new MLayoutTop(&owner))->AppendControl(control);
}

// The new grid becomes the parent's last layout, and that is the one Place and Widen work on.
// Controls for an earlier grid must therefore be added before this is called again for the same
// parent.
void NewGrid(MControl& parent, int32_t columns) {
  MSynchronizationGuard guard(parent.GetWindowLock(), kExclusive);
  new MLayoutGrid(&parent, columns, 0);
}

void Labeled(MControl& parent, const char* caption, MControl& control, const char* help) {
  // Null leaves the control's help as it is.
  if (help != nullptr) control.SetHelp(T(help));
  AddLabeledControl(parent, MContentRef::FromText(T(caption), kSingleLineCentred), control);
}

// Into the parent's last layout (its grid), over `span` columns.
void Place(MControl& parent, MControl& control, int32_t span = 1) {
  MSynchronizationGuard guard(parent.GetWindowLock(), kExclusive);
  const int32_t count = parent.layouts.GetCount();
  // A parent without layouts is left unchanged, and the control then gets no place.
  if (count == 0) return;
  auto* layout = static_cast<MLayout*>(parent.layouts.GetAt(count - 1));
  layout->AppendControl(control);
  // The last layout need not be a grid; the control is appended in either case, but a span means
  // something only in a grid.
  if (auto* grid = dynamic_cast<MLayoutGrid*>(layout); grid != nullptr && span > 1) grid->SetSpan(control, span, true);
}

// Widens the control that the last layout of the parent (its grid) holds
// last to `span` columns.
void Widen(MControl& parent, MControl& control, int32_t span) {
  // Needed for controls that Labeled has already put into the grid: Place would append them a
  // second time, whereas this changes just the span.
  MSynchronizationGuard guard(parent.GetWindowLock(), kExclusive);
  const int32_t count = parent.layouts.GetCount();
  if (count == 0) return;
  if (auto* grid = dynamic_cast<MLayoutGrid*>(static_cast<MLayout*>(parent.layouts.GetAt(count - 1))))
    grid->SetSpan(control, span, true);
}

MContentRef Text(const char* text) { return MContentRef::FromText(T(text), kSingleLineCentred); }
MContentRef Icon(int32_t icon) { return MContentRef::FromIcon(MStdIcon(icon), 0); }

// The target of a value's text hook, or null.
MMultiParameterEditor* WindowOf(MValue& value) {
  // A value without a user object, or with one of another type, gives null, and ConvertThrough
  // then falls back to the value's own formatting.
  auto* tag = dynamic_cast<MMultiParameterEditor::ValueConvertorPresetTag*>(value.GetUserValue().GetObject());
  return tag != nullptr ? tag->window : nullptr;
}

// The hooks' common step: the target parameter's own text of a field, or a
// typed text parsed in its units, held to 0..1.
MString ConvertThrough(MValue& value, const MString& text, bool maximum) {
  // The value object is used only to find the window; the number comes from the target's record.
  // This gives the text the units of the controlled parameter instead of a bare 0 to 1.
  MMultiParameterEditor* window = WindowOf(value);
  MPluginParameter* record = nullptr;
  int32_t index = -1;
  if (window != nullptr) {
    // The targets as a host's load leaves them; one the load replaced stays
    // while the window is open.
    MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    if (window->multiParameter->GetTargetCount() > 0) {
      MMultiParameterParameter& target = window->SelectedTarget();
      record = maximum ? &target.maxValue : &target.value;
      index = target.index;
    }
  }
  // No window or no targets: the value formats itself and a typed text is ignored.
  if (record == nullptr) return value.FormatValue();
  return ConvertTargetValueText(*window->adapter, index, *record, text);
}

}  // namespace

MMultiParameterEditor::ValueConvertorPresetTag::~ValueConvertorPresetTag() = default;

// --- construction -------------------------------------------------------------------------------

MMultiParameterEditor::MMultiParameterEditor(int32_t index_, MMultiParameter& multiParameter_, EffectAdapter& adapter_)
    : MWindow(nullptr, MString("MultiParameterEditor") + IntegerToString(index_ + 1)),
      index(index_),
      multiParameter(&multiParameter_),
      adapter(&adapter_) {
  // The index counts from 0 in the code and from 1 in what the user sees: index 0 is titled
  // "Multiparameter 1".
  InitAsWindow(nullptr, T("Multiparameter ") + IntegerToString(index + 1), true, {0, 0}, {1, 1});
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    minimalClientSize.x = kMinimalWidth;
    flags.savesubcontrolstate = false;
    coreFlags.closeWhenDeactivated = false;
  }
  // Without a module instance there is no documentation to load, and the window goes without this
  // help.
  if (MModule* module = GetModuleInstance()) SetHelp(module->LoadDocumentation(MString("FMultiParameter")));

  auto* copy = new MCaptionButton(MString("Copy"), Icon(36), false, MValueLink<bool>());
  copy->onClick.AddHandler(this, &MMultiParameterEditor::OnCopy);
  // The current count as position puts the button behind the existing ones, so Copy comes before
  // Paste.
  InsertCaptionButton(*this, ownedObjects.GetCount(), copy);
  auto* paste = new MCaptionButton(MString("Paste"), Icon(37), false, MValueLink<bool>());
  paste->onClick.AddHandler(this, &MMultiParameterEditor::OnPaste);
  InsertCaptionButton(*this, ownedObjects.GetCount(), paste);

  // Both build steps must come before the updates, which use the controls without checking whether
  // they exist. The targets are bound before the mode decides which page shows.
  BuildGeneral();
  BuildParameters();
  UpdateTargetControls();
  UpdateModeControls();
}

MMultiParameterEditor::~MMultiParameterEditor() {
  // The dialog and the menu go first, while the window they work for is still whole: the dialog,
  // for one, reports its text to a method of this window.
  informationDialog.Set(nullptr, true);
  bankMenu.Set(nullptr, true);
  // The controls go before the values they show.
  DeleteChildren(0);
}

void MMultiParameterEditor::BuildGeneral() {
  MMultiParameter& mp = *multiParameter;
  auto* global = new MContainer(this, MString("global"));
  Stack(*this, *global);
  {
    MSynchronizationGuard guard(global->GetWindowLock(), kExclusive);
    // Four columns hold two pairs of label and control per row, such as Name and Group.
    new MLayoutGrid(global, 4, 0);
  }
  // The edit is given the text, not a link to the field; OnNameChanged carries changes back.
  nameEdit = new MEdit(global, MString("Name"), mp.name, true);
  nameEdit->changed.AddHandler(this, &MMultiParameterEditor::OnNameChanged);
  Labeled(*global, "Name", *nameEdit, kNameHelp);
  groupEdit = new MEdit(global, MString("Group"), mp.group, true);
  groupEdit->changed.AddHandler(this, &MMultiParameterEditor::OnNameChanged);
  Labeled(*global, "Group", *groupEdit, kGroupHelp);

  // The list value writes into the multiparameter's mode itself, so OnModeChanged finds the new
  // mode already stored.
  modeSwitcher =
      new MSwitcher(global, MString("Mode"), new ListValue(&mp.mode, kModeNames, int32_t(std::size(kModeNames))), true);
  modeSwitcher->changed.AddHandler(this, &MMultiParameterEditor::OnModeChanged);
  Labeled(*global, "Mode", *modeSwitcher, kModeHelp);
  valueModeSwitcher =
      new MSwitcher(global, MString("ValueMode"),
                    new ListValue(&mp.valueMode, kValueModeNames, int32_t(std::size(kValueModeNames))), true);
  // The value mode is also written in place. The name handler is reused for its relabelling;
  // storing the unchanged name and group again does no harm.
  valueModeSwitcher->changed.AddHandler(this, &MMultiParameterEditor::OnNameChanged);
  Labeled(*global, "Value mode", *valueModeSwitcher, kValueModeHelp);

  // The tracker works on the record in place, between 0 and 60, and therefore needs no changed
  // handler.
  auto* switchTime = new SwitchTimeValue(&mp.switchTimeRecord.asFloat.value, 0.0, 60.0);
  switchTime->SetSmallStep(0.001);
  switchTime->SetLargeStep(0.01);
  switchTimeTracker = new MTracker(global, MString("SwitchTime"), new MValueScaleSqr(switchTime, true), true);
  Labeled(*global, "Switch time", *switchTimeTracker, kSwitchTimeHelp);
  // Each wide control fills its row; left in one cell each, a button would
  // stretch its column, a label's among them, by the weights of the others.
  Widen(*global, *switchTimeTracker, 3);

  auto* setDefault = new MButton(global, MString("SetDefault"), Text("Set current value as defaut"));
  setDefault->SetHelp(T(kSetDefaultHelp));
  setDefault->onClick.AddHandler(this, &MMultiParameterEditor::OnSetDefault);
  // Two columns here and two for the next button make up one full row.
  Place(*global, *setDefault, 2);
  auto* info = new MButton(global, MString("Info"), Text("Edit information about the multiparameter"));
  info->onClick.AddHandler(this, &MMultiParameterEditor::OnEditInformation);
  Place(*global, *info, 2);
  {
    MSynchronizationGuard guard(global->GetWindowLock(), kExclusive);
    new MLayoutOccupyBorder(global, 0, 4, 0, 0);
  }
}

// Builds the list of targets on the left and, beside it, the settings of the selected target on
// two pages, one for the normal modes and one for banks. The controls start without a target; the
// constructor's later call to UpdateTargetControls binds them.
void MMultiParameterEditor::BuildParameters() {
  parametersPanel = new MPanel(this, MString("MultiParamParameters"), true);
  parametersPanel->SetCaption(T("Parameters"), MCaptionType(2));
  parametersPanel->SetHelp(T(kParametersHelp));
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    parametersPanel->minimalClientSize.x = kPanelWidth;
  }
  SetClientControl(parametersPanel);

  targetList = new TargetList(parametersPanel, MString("List"));
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    targetList->minimalClientSize.x = kListWidth;
    // The list deletes its own items, and the check marks stand for the targets' enabled flags.
    targetList->SetOption(TargetList::kOwnsItems | TargetList::kItemChecks, true);
    (new MLayoutLeft(parametersPanel))->AppendControl(*targetList);
  }
  targetList->onSelectionChange.AddHandler(this, &MMultiParameterEditor::OnTargetSelected);
  targetList->onItemCheckChange.AddHandler(this, &MMultiParameterEditor::OnTargetCheckChanged);
  // Entering an item does the same as clicking the parameter button: it changes the target's
  // parameter.
  targetList->onItemEnter.AddHandler(this, &MMultiParameterEditor::OnChangeTargetParameter);
  auto* add = new MButton(targetList, MString("add"), Icon(4));
  add->SetHelp(T(kAddHelp));
  add->onClick.AddHandler(this, &MMultiParameterEditor::OnAddTarget);
  auto* remove = new MButton(targetList, MString("delete"), Icon(5));
  remove->SetHelp(T(kDeleteHelp));
  remove->onClick.AddHandler(this, &MMultiParameterEditor::OnDeleteTarget);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    auto* top = new MLayoutTop(targetList);
    top->AppendControl(*add);
    top->AppendControl(*remove);
  }

  // Made after the list has its place on the left, so that this grid is the panel's last layout
  // when the labelled button is added.
  NewGrid(*parametersPanel, 2);
  parameterButton = new MButton(parametersPanel, MString("Parameter"), MContentRef::FromText(MString(), kTextFlags));
  parameterButton->onClick.AddHandler(this, &MMultiParameterEditor::OnChangeTargetParameterClick);
  Labeled(*parametersPanel, "Parameter", *parameterButton, kParameterHelp);

  normalPage = new MContainer(parametersPanel, MString("Normal"));
  bankPage = new MContainer(parametersPanel, MString("Bank"));
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // The pages take turns in one place; UpdateModeControls picks the one that shows.
    pageSwitch = new MLayoutSwitch(parametersPanel);
    pageSwitch->AppendControl(*normalPage);
    pageSwitch->AppendControl(*bankPage);
  }

  // Before the first refill the values work on their own storage.
  NewGrid(*normalPage, 2);
  rangeModeValue = new ListValue(nullptr, kRangeModeNames, int32_t(std::size(kRangeModeNames)));
  rangeModeSwitcher = new MSwitcher(normalPage, MString("RangeMode"), rangeModeValue, true);
  rangeModeSwitcher->changed.AddHandler(this, &MMultiParameterEditor::OnTargetModeChanged);
  Labeled(*normalPage, "Range mode", *rangeModeSwitcher, kRangeModeHelp);

  // Modes outside 0 to 2 are pulled to the nearest one, so 5 is treated as 2. Kind 0 goes on using
  // the two-column grid of the range mode, while the other kinds get a six-column grid of their
  // own below it.
  const int32_t kind = std::clamp(adapter->GetEditorMode(), 0, 2);
  if (kind != 0) NewGrid(*normalPage, 6);
  targetValue = new NumberValue(nullptr, 0.0, 1.0);
  targetValue->SetDefaultValue(0.5);
  // The tag leads the text hooks back to this window, which a static function could not find
  // otherwise. Each value owns its tag, so the second value gets a tag of its own; sharing one
  // would delete it twice.
  targetValue->SetUserValue(MTaggedValue::FromOwned(new ValueConvertorPresetTag(*this, -1, -1)));
  targetValue->SetTextConverter(&ConvertTargetValueText);
  targetMaxValue = new NumberValue(nullptr, 0.0, 1.0);
  targetMaxValue->SetDefaultValue(0.5);
  targetMaxValue->SetUserValue(MTaggedValue::FromOwned(new ValueConvertorPresetTag(*this, -1, -1)));
  // A hook receives only the value and the text, and the tag does not say which field is meant.
  // The maximal value therefore has its own hook.
  targetMaxValue->SetTextConverter(&ConvertTargetMaxValueText);
  depthValue = new DepthValue(nullptr, 0.0, 1.0);
  depthValue->SetDefaultValue(1.0);
  valueControl = CreateValueControl(*normalPage, kind, Text("Value"), MString("Value"), targetValue, true);
  maxValueControl =
      CreateValueControl(*normalPage, kind, Text("Maximal value"), MString("MaxValue"), targetMaxValue, true);
  depthControl = CreateValueControl(*normalPage, kind, Text("Depth"), MString("Depth"), depthValue, true);
  const char* const helps[] = {kValueHelp, kMaxValueHelp, kDepthHelp};
  // The order fixes the field numbers: 0 for the value, 1 for the maximal value, 2 for the depth.
  // OnTargetValueChanged uses them as the second index into automationRecords, so this array and
  // the help texts must be reordered together with that code.
  MControlValue* const controls[] = {valueControl, maxValueControl, depthControl};
  for (int32_t i = 0; i < 3; ++i) {
    controls[i]->SetHelp(T(helps[i]));
    controls[i]->attachedData.Set(kApch, MTaggedValue::FromValue(i));
    controls[i]->changed.AddHandler(this, &MMultiParameterEditor::OnTargetValueChanged);
  }

  // The box is linked to a copy held by the window, not to the target. UpdateTargetControls fills
  // the copy from the selected target, and OnTargetModeChanged writes it back.
  invertCheck = new MCheckBox(normalPage, MString("Invert"), Text("Invert"), MValueLink<uint8_t>(&invertShown_));
  invertCheck->SetHelp(T(kInvertHelp));
  invertCheck->changed.AddHandler(this, &MMultiParameterEditor::OnTargetModeChanged);
  useFirstRangeCheck = new MCheckBox(normalPage, MString("UseFirstRange"), Text("Use first parameter's range"),
                                     MValueLink<uint8_t>(&useFirstRangeShown_));
  useFirstRangeCheck->SetHelp(T(kUseFirstRangeHelp));
  useFirstRangeCheck->changed.AddHandler(this, &MMultiParameterEditor::OnTargetModeChanged);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    auto* top = new MLayoutTop(normalPage);
    top->AppendControl(*invertCheck);
    top->AppendControl(*useFirstRangeCheck);
  }

  // Starts without an envelope; UpdateTargetControls sets the selected target's shape.
  shapeEditor = new MEnvelopeEditorControl(normalPage, MString("Shape"), nullptr);
  shapeEditor->SetCaption(T("Shape"), MCaptionType(1));
  shapeEditor->SetHelp(T(kShapeHelp));
  shapeEditor->changed.AddHandler(this, &MMultiParameterEditor::OnTargetShapeChanged);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    (new MLayoutVertical(normalPage))->AppendControl(*shapeEditor);
  }
  shapeEnabledButton =
      new MCaptionButton(MString("ShapeEnabled"), Icon(31), true, MValueLink<bool>(&shapeEnabledShown_));
  // The button changes the window's copy of the flag; the handler is what carries it to the
  // target.
  shapeEnabledButton->onClick.AddHandler(this, &MMultiParameterEditor::OnShapeEnabledClicked);
  InsertCaptionButton(*shapeEditor, shapeEditor->ownedObjects.GetCount(), shapeEnabledButton);

  BuildBankPage(*bankPage);
}

// --- binding ------------------------------------------------------------------------------------

int32_t MMultiParameterEditor::BankCount() const { return std::clamp(multiParameter->bankCount, 2, kBanks); }

// Holds the selection to the existing targets without changing the stored index: with three
// targets 5 gives the last one and -1 the first. With no targets it still asks for target 0, so
// where the list may be empty the count must be checked first, as Refresh and ConvertThrough do.
MMultiParameterParameter& MMultiParameterEditor::SelectedTarget() const {
  const int32_t count = multiParameter->GetTargetCount();
  return multiParameter->GetTarget(std::clamp(selectedTarget, 0, std::max(count - 1, 0)));
}

void MMultiParameterEditor::Refresh() {
  // The depth control is the last of the three value controls to be made, so null means that the
  // window is not built far enough to refresh.
  if (depthControl == nullptr) return;
  // Done before the controls are read again, so that they show the ranges after the sync.
  multiParameter->SyncTargetRanges();
  {
    // A load may have replaced the targets the value controls show.
    MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    if (multiParameter->GetTargetCount() > 0) {
      MMultiParameterParameter& t = SelectedTarget();
      // The window lock is taken inside the multiparameters lock, as in UpdateTargetControls.
      // Taking them the other way round elsewhere could leave two threads waiting for each other.
      MSynchronizationGuard guard(GetWindowLock(), kExclusive);
      targetValue->Rebind(&t.value.asFloat.value);
      targetMaxValue->Rebind(&t.maxValue.asFloat.value);
      depthValue->Rebind(&t.range.asFloat.value);
      rangeModeValue->Rebind(&t.rangeMode);
    }
  }
  // The controls are refreshed after the rebinding, so they read the current target. List, check
  // boxes and shape are left alone here; they need UpdateTargetControls.
  for (MControl* control : {static_cast<MControl*>(valueControl), static_cast<MControl*>(maxValueControl),
                            static_cast<MControl*>(depthControl), static_cast<MControl*>(switchTimeTracker)})
    control->Refresh();
}

// The window's contents are guarded by the same lock that OpenMultiParameterEditorWindow holds
// while it builds the window.
MLock* MMultiParameterEditor::GetContentsLock() { return &adapter->editorLock; }

// Brings everything that depends on the target list or the selection up to date with the model.
// Handlers must store their change first, because the window's copies of the flags are overwritten
// from the target here.
void MMultiParameterEditor::UpdateTargetControls() {
  MMultiParameter& mp = *multiParameter;
  MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  BuildBankValueControls();
  scroller->Refresh();

  const int32_t count = mp.GetTargetCount();
  // Targets may have gone since the last call: if the third of three was selected and deleted,
  // index 2 becomes 1. An empty list gives 0.
  selectedTarget = std::clamp(selectedTarget, 0, std::max(count - 1, 0));
  // The list is touched only when its row differs, since its selection handler leads back into
  // this function.
  if (count > 0 && targetList->selectedIndex != selectedTarget) targetList->SetSelected(selectedTarget, false);
  // Without a target there is nothing to bind, and the controls below keep what they had.
  if (count == 0) return;

  MMultiParameterParameter& t = mp.GetTarget(selectedTarget);
  {
    // All four values move to the new target under one hold of the window lock, so they are not
    // seen pointing at different targets.
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    targetValue->Rebind(&t.value.asFloat.value);
    targetMaxValue->Rebind(&t.maxValue.asFloat.value);
    depthValue->Rebind(&t.range.asFloat.value);
    rangeModeValue->Rebind(&t.rangeMode);
    parameterButton->SetContent(MContentRef::FromText(t.name, kSingleLineCentred));
    invertShown_ = t.invert;
    useFirstRangeShown_ = t.useFirstRange;
    interpolateShown_ = t.interpolate;
    shapeEnabledShown_ = t.shapeEnabled != 0;
  }
  // The links lead to the same window fields as before; they are set again because those fields
  // have just been refilled.
  invertCheck->SetValue(MValueLink<uint8_t>(&invertShown_));
  useFirstRangeCheck->SetValue(MValueLink<uint8_t>(&useFirstRangeShown_));
  interpolateCheck->SetValue(MValueLink<uint8_t>(&interpolateShown_));
  // The editor works on the target's own envelope, so it has to be moved whenever the selection
  // changes, or edits would go to the previous target.
  shapeEditor->SetEnvelope(&t.shape);
  // The graph follows the target's flag: a shape that is switched off can be seen but not edited.
  if (shapeEditor->graphEditor != nullptr) shapeEditor->graphEditor->SetEnabled(t.shapeEnabled != 0);
  shapeEnabledButton->switchedLink = MValueLink<bool>(&shapeEnabledShown_);
  shapeEditor->Update();
  for (MControl* control : {static_cast<MControl*>(rangeModeSwitcher), static_cast<MControl*>(valueControl),
                            static_cast<MControl*>(maxValueControl), static_cast<MControl*>(depthControl)})
    control->Refresh();

  // Comes after the rebinding because the states depend on the range mode and flags of the target
  // now selected.
  ApplyEnabledStates();
  parametersPanel->Update();
  UpdateBankIndicators();
}

void MMultiParameterEditor::ApplyEnabledStates() {
  const MMultiParameterParameter& t = SelectedTarget();
  // The first target is the source of the shared range, so its own flag is ignored. Example: the
  // second target with useFirstRange set has range mode, value, maximal value and depth all
  // disabled, whatever its range mode is.
  const bool free = selectedTarget == 0 || t.useFirstRange == 0;
  const bool interval = t.rangeMode == uint32_t(MRangeMode::Interval);
  // Sharing the first target's range makes sense only from the second target on.
  useFirstRangeCheck->SetEnabled(selectedTarget >= 1);
  rangeModeSwitcher->SetEnabled(free);
  valueControl->SetEnabled(free);
  // Interval mode ends at the maximal value and the other modes use the depth, so a target with a
  // free range has exactly one of these two enabled.
  maxValueControl->SetEnabled(free && interval);
  depthControl->SetEnabled(free && !interval);
}

void MMultiParameterEditor::UpdateModeControls() {
  MMultiParameter& mp = *multiParameter;
  const bool gliding =
      mp.mode == uint32_t(MMultiParameter::Mode::Switch) || mp.mode == uint32_t(MMultiParameter::Mode::Trigger);
  // The switch time matters only where the value glides by itself, in Switch and Trigger mode.
  switchTimeTracker->SetEnabled(gliding);
  // The switch is as wide as its widest page, the hidden one too: bank
  // columns past the count would widen the window in every mode.
  const int32_t n = BankCount();
  // With a bank count of 4, columns 0 to 3 show and the rest are hidden. BankCount never goes
  // below 2, so at least two columns stay.
  for (int32_t b = 0; b < kBanks; ++b) bankColumns[b]->SetVisible(b < n);
  pageSwitch->ShowControl(mp.IsBanksMode() ? bankPage : normalPage, false);
  UpdateBankIndicators();
  Update();
}

// --- target handlers ----------------------------------------------------------------------------

void MMultiParameterEditor::OnTargetSelected(MOnNotifyParams&) {
  // The index is taken as the list reports it; UpdateTargetControls brings it into range.
  selectedTarget = targetList->selectedIndex;
  UpdateTargetControls();
}

void MMultiParameterEditor::OnShapeEnabledClicked(MOnItemParams<MCaptionButton*>&) {
  {
    MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    // Has to be stored before UpdateTargetControls runs: that refills the window's copy from the
    // target and would otherwise undo the click.
    SelectedTarget().shapeEnabled = shapeEnabledShown_ ? 1 : 0;
  }
  selectedTarget = targetList->selectedIndex;
  UpdateTargetControls();
}

// The notification names the item and not its row, so the row is looked up by comparing pointers.
// Rows and targets share their order, which makes the row the target's index. The changed item
// need not be the selected one, so selectedTarget plays no part.
void MMultiParameterEditor::OnTargetCheckChanged(MOnItemParams<MStringListBoxItem*>& params) {
  int32_t position = -1;
  uint8_t state = 0;
  {
    MSynchronizationGuard guard(targetList->GetWindowLock(), kExclusive);
    for (int32_t i = 0; i < targetList->GetCount(); ++i)
      if (targetList->GetItemPointer(i) == params.item) position = i;
    if (position >= 0) state = params.item->GetCheckState();
  }
  // Taken after the window lock has been released. Elsewhere the window lock is taken inside this
  // one, so holding both here would reverse the order.
  MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  // An item no longer in the list leaves position at -1, and a row beyond the targets has nothing
  // to change; both end here.
  if (position < 0 || position >= multiParameter->GetTargetCount()) return;
  multiParameter->GetTarget(position).enabled = state;
}

void MMultiParameterEditor::OnChangeTargetParameter(MOnNotifyParams&) {
  adapter->ChangeMultiParameterTarget(index, selectedTarget);
  // A new parameter brings new units, so the two values that show its text are drawn again even if
  // their numbers stayed the same.
  valueControl->Refresh();
  maxValueControl->Refresh();
  UpdateTargetControls();
}

void MMultiParameterEditor::OnChangeTargetParameterClick(MOnClickParams&) {
  // The handler does not read its parameters, so empty ones are enough to share it with the list's
  // item notification.
  MOnNotifyParams params{nullptr, nullptr};
  OnChangeTargetParameter(params);
}

void MMultiParameterEditor::OnAddTarget(MOnClickParams&) {
  const int32_t position = adapter->AddMultiParameterTarget(index, selectedTarget);
  // A negative position means that no target was added, and the selection stays where it was.
  if (position < 0) return;
  selectedTarget = position;
  UpdateTargetControls();
}

void MMultiParameterEditor::OnDeleteTarget(MOnClickParams&) {
  MMultiParameter& mp = *multiParameter;
  // The last target can't be deleted: the first record must exist, and the branch below needs a
  // second target to copy from.
  if (mp.GetTargetCount() <= 1) {
    MMessageDialogWindow::ShowInformation(Text("There must be at least one parameter for each modulator."), this,
                                          MString());
    return;
  }
  {
    MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    // The multiparameter is switched off while its targets are being moved and gets its earlier
    // state back afterwards, so one that was off stays off.
    const uint8_t enabled = mp.enabledRecord.asBool.state.Load();
    mp.enabledRecord.asBool.state = 0;
    const int32_t selected = std::clamp(selectedTarget, 0, mp.GetTargetCount() - 1);
    // With targets A, B and C and A selected, B is copied into slot 0 and slot 1 is deleted, which
    // leaves B and C. Any other selection is simply removed.
    if (selected == 0) {
      // The first record stays (row 0 of the automation table points at
      // it): it takes over the second one's settings.
      mp.GetTarget(0) = mp.GetTarget(1);
      // The settings now in the first record came from another slot, so its converters are set
      // anew.
      mp.SetTargetConverters(mp.GetTarget(0));
      mp.DeleteTarget(1);
    } else {
      mp.DeleteTarget(selected);
    }
    mp.enabledRecord.asBool.state = enabled;
  }
  // The index stays as it was and now names the target that moved up; if the last one was deleted,
  // it is clamped to the new last one.
  UpdateTargetControls();
}

// Serves the range mode switcher and the check boxes. The range mode is not copied, because its
// value object writes straight into the target; the flags come from the window's copies. The
// update afterwards also enables or disables the controls that depend on them.
void MMultiParameterEditor::OnTargetModeChanged(MOnNotifyParams&) {
  {
    MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    MMultiParameterParameter& t = SelectedTarget();
    t.invert = invertShown_ != 0 ? 1 : 0;
    t.useFirstRange = useFirstRangeShown_ != 0 ? 1 : 0;
    t.interpolate = interpolateShown_ != 0 ? 1 : 0;
  }
  UpdateTargetControls();
}

void MMultiParameterEditor::OnTargetValueChanged(MOnNotifyParams& params) {
  auto* control = dynamic_cast<MControl*>(params.source);
  // The valid selections run from 0 to kExtraTargets inclusive: the first target plus the extra
  // ones. The test protects the table lookup below.
  if (control == nullptr || selectedTarget < 0 || selectedTarget > MMultiParameter::kExtraTargets) return;
  MTaggedValue* tag = control->attachedData.Get(kApch);
  if (tag == nullptr) return;
  const int64_t field = tag->GetValue();
  // The field number is the second index into the table, so it is checked before use.
  if (field < 0 || field > 2) return;
  MMultiParameter& mp = *multiParameter;
  // Example: selection 2 with field 1 gives the record for the maximal value of the third target.
  MPluginParameter* record = mp.automationRecords[selectedTarget][field];
  if (record == nullptr) return;
  if (selectedTarget > 0) {
    // The host parameter of targets 2 to 4 is an extra record: it takes
    // the edited value first (and counts it as seen), so the host gets the
    // value shown, not the one before.
    MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    // Checked again under the lock, since the target list may have become shorter in the meantime.
    if (selectedTarget < mp.GetTargetCount()) {
      MMultiParameterParameter& t = mp.GetTarget(selectedTarget);
      const MPluginParameter& edited = field == 0 ? t.value : field == 1 ? t.maxValue : t.range;
      record->asFloat.value = edited.asFloat.value.Load();
      // These arrays have entries for the extra targets only, hence the minus one: selection 1
      // uses entry 0 and selection 3 uses entry 2.
      double* seen = field == 0 ? mp.lastExtraValue : field == 1 ? mp.lastExtraMaxValue : mp.lastExtraRange;
      seen[selectedTarget - 1] = record->GetEffectiveFloat();
    }
  }
  // The edited field's own host parameter, not the multiparameter's value.
  if (auto* automation = dynamic_cast<MAudioPlugin::AutomationAdapter*>(record->wrapper))
    automation->SendAllAutomation();
}

void MMultiParameterEditor::OnTargetShapeChanged(MOnNotifyParams&) {
  MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  MMultiParameterParameter& t = SelectedTarget();
  // The editor has already changed the envelope in place, but the computer works from what it was
  // last given. Without this call the old curve would stay in use.
  t.shapeComputer.SetEnvelope(t.shape);
}

MString MMultiParameterEditor::ConvertTargetValueText(MValue& value, const MString& text) {
  return ConvertThrough(value, text, false);
}
MString MMultiParameterEditor::ConvertTargetMaxValueText(MValue& value, const MString& text) {
  return ConvertThrough(value, text, true);
}

// --- general handlers ---------------------------------------------------------------------------

void MMultiParameterEditor::OnNameChanged(MOnNotifyParams&) {
  {
    // Name and group are stored together under one lock, so a reader holding it does not see a new
    // name with an old group. Relabel runs after the release.
    MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    multiParameter->name = nameEdit->GetText();
    multiParameter->group = groupEdit->GetText();
  }
  Relabel();
}

void MMultiParameterEditor::OnModeChanged(MOnNotifyParams&) {
  {
    // Held across the whole update, so that mode and bank count come from one state of the
    // multiparameter.
    MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    UpdateModeControls();
  }
  Relabel();
}

void MMultiParameterEditor::OnSetDefault(MOnClickParams&) {
  MPluginParameter& record = multiParameter->valueRecord;
  // The current value becomes the default; the value itself does not change.
  record.asFloat.defaultValue = record.asFloat.value.Load();
  Relabel();
}

void MMultiParameterEditor::OnEditInformation(MOnClickParams&) {
  // An earlier dialog is dropped first, so there is at most one per window. The call returns
  // before the text is entered, and OnInformationEntered receives it later.
  informationDialog.Set(nullptr, true);
  MEditTextDialog* dialog = MEditTextDialog::EditTextModeless(
      MContentRef::FromText(T("Specify multiparameter information"), kSingleLineCentred), multiParameter->info,
      MHandlerNoAdditionals::Make(this, &MMultiParameterEditor::OnInformationEntered), true, this, MString(), nullptr,
      false);
  informationDialog.Set(dialog, true);
}

void MMultiParameterEditor::OnInformationEntered(MOnStringParams& params) {
  MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  multiParameter->info = params.text;
}

void MMultiParameterEditor::OnCopy(MOnItemParams<MCaptionButton*>&) { adapter->CopyMultiParameter(index); }

void MMultiParameterEditor::OnPaste(MOnItemParams<MCaptionButton*>&) {
  try {
    adapter->PasteMultiParameter(index);
  } catch (const MException&) {
    // Nothing in the format on the clipboard: nothing changed.
    return;
  }
  // Reached only after a successful paste. Name, mode and targets may all have changed, so the
  // full reload is needed rather than Refresh.
  ReloadFromMultiParameter();
}

// Reads everything back after the multiparameter was replaced as a whole. The targets come first,
// then the texts, then the mode with its page and bank columns.
void MMultiParameterEditor::ReloadFromMultiParameter() {
  UpdateTargetControls();
  MString name, group;
  {
    // Both texts are copied under one hold of the lock, so they belong to the same state; the
    // edits are filled after it is released.
    MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    name = multiParameter->name;
    group = multiParameter->group;
  }
  nameEdit->SetText(name);
  groupEdit->SetText(group);
  {
    MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    UpdateModeControls();
  }
  Relabel();
}

// --- the adapter's side -------------------------------------------------------------------------

namespace {

// Clears the adapter's open-editor pointer when its window closes; the
// holder keeps the window until the next opening.
class ClosedWatcher : public MEventTarget {
 public:
  void OnClosed(MOnNotifyParams& params) {
    auto* window = dynamic_cast<MMultiParameterEditor*>(params.source);
    if (window == nullptr) return;
    MObject*& open = window->adapter->multiParameterEditors[window->index];
    // Compared first because the entry may already name a newer window for the same index; a late
    // close of the old one must not clear it.
    if (open == window) open = nullptr;
  }
};

ClosedWatcher& Watcher() {
  // One watcher serves all the windows and keeps no state, since the window comes with the
  // notification. Being static, it outlives the handlers connected to it.
  static ClosedWatcher watcher;
  return watcher;
}

}  // namespace

void OpenMultiParameterEditorWindow(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index) {
  // An index outside the row is ignored before it can reach the arrays below.
  if (index < 0 || index >= EffectAdapter::kMultiParameterCount) return;
  try {
    MMultiParameter& mp = adapter.multiParameters[index];
    // A host's load on its thread rewrites the multiparameter under the
    // editor lock: the window is built and laid out from one state of it.
    MOrderedLockGuard editor(adapter.editorLock, MLockLevel::Editor);
    {
      // The count is corrected before the window is built, so the controls start from a value in
      // range: 0 becomes 2. The lock is released again before the construction, which takes it
      // where needed.
      MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
      // A loaded count beyond the range shows (and is) the nearest one.
      mp.bankCount = std::clamp(mp.bankCount, 2, MMultiParameter::kMaxBankCount);
      // The window points at targets: a load replacing them sets them
      // aside until the window goes.
      mp.KeepRemovedTargets(true);
    }
    auto* window = new MMultiParameterEditor(index, mp, adapter);
    window->attachedData.Set(0, MTaggedValue::FromValue(index));
    // The open pointer is changed before the holder takes the new window in place of the old one.
    // Should the old window report its closing at that point, the watcher finds a different
    // pointer and leaves the new entry alone.
    adapter.multiParameterEditors[index] = window;
    adapter.multiParameterEditorHolders[index].Set(window, true);
    {
      // The global lock covers just the connecting of the handler, which is done before the window
      // opens, so that its closing can't be missed.
      MGlobalLockGuard guard;
      window->closed.AddHandler(&Watcher(), &ClosedWatcher::OnClosed);
    }
    window->OpenWindow();
  } catch (const MException& e) {
    // A failure is not passed on to the caller; the entry is cleared so that later refreshes do
    // not reach a window that never opened.
    adapter.multiParameterEditors[index] = nullptr;
    (void)e;
  }
}

// The light update: the numeric controls are bound and drawn again. Closed editors are null
// entries, which the cast filters out.
void RefreshOpenMultiParameterEditors(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  for (MObject* open : adapter.multiParameterEditors)
    if (auto* window = dynamic_cast<MMultiParameterEditor*>(open)) window->Refresh();
}

// The full update, for when the multiparameters were replaced as a whole: names, list, flags,
// shape and mode are read again as well.
void ReloadOpenMultiParameterEditors(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  for (MObject* open : adapter.multiParameterEditors)
    if (auto* window = dynamic_cast<MMultiParameterEditor*>(open)) window->ReloadFromMultiParameter();
}
