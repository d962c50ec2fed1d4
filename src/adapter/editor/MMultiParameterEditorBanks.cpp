// The Bank page of the multiparameter editor and its bank operations.

#include "adapter/MAdapterEditorServices.h"
#include "adapter/MShapeLockGuard.h"
#include "adapter/editor/MMultiParameterEditor.h"
#include "adapter/editor/MOutputGainProgressWindow.h"
#include "controls/arrange/MScroller.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MColorBox.h"
#include "controls/values/MTracker.h"
#include "controls/values/MValueButton.h"
#include "dialogs/MMessageDialogWindow.h"
#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MTextLayout.h"
#include "lists/MMenu.h"
#include "lists/MMenuItem.h"
#include "plugin/MLockOrder.h"
#include "streams/MEncoding.h"
#include "values/ValueTexts.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
// Single line, centred both ways.
constexpr uint8_t kCentredTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre | MTextLayout::kCentre;

namespace {

constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint8_t kSingleLineCentred = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
// The per-bank process button and the entries of the menu it opens share this icon.
constexpr int32_t kProcessIcon = 38;

// The help constants below stay untranslated literals; each one goes through here when its control
// is built.
MString T(const char* text) { return TranslateText(MString(text)); }
MContentRef Icon(int32_t icon) { return MContentRef::FromIcon(MStdIcon(icon), 0); }

const char* const kInterpolateHelp =
    "<name>Interpolate values</name> controls if the parameter value will be interpolated between banks or if it "
    "will take the value from the nearest bank. For example, when bank A contains value 0% for the parameter and bank "
    "B contains 100% and you set the multiparameter to 30%, then when interpolation is enabled, 30% is selected for "
    "that parameter, when the interpolation is disabled, the nearest value, 0%, is selected.";
const char* const kBanksPanelHelp =
    "<name>Bank control panel</name> contains tools to access the banks between which the multiparameter is "
    "interpolating. The multiparameter stores parameter values for each bank. Here you can load and save these "
    "values. By clicking the <reference><img icon=save> button</reference> button you overwrite a bank's settings. "
    "Typical approach to define the multiparameter's behaviour is to set the number of banks, then go to the plugin "
    "editor, set all associated parameters to the values you'd like to have in bank A and click the save button for "
    "bank A, then modify the parameters to whatever you want in bank B and click the save button for bank B, etc. If "
    "you want to change say bank C, you for click the <reference><img icon=load> button</reference> for bank C, which "
    "restores all parameter values for that bank, then change whatever you need and resave the settings.";
const char* const kBankCountHelp =
    "<name>Number of banks</name> controls the number of settings the multiparameter stores for all parameters. By "
    "changing multiparameter value all associated parameters are then modified according to these settings. Note "
    "that when you change number of banks, multiparameter will behave differently, because the multiparameter's "
    "range from 0% to 100% will be distributed between a different number of presets, hence if you automated the "
    "multiparameter value in your host for example, this is usually not desired.";
const char* const kSortUpHelp =
    "<name><img icon=up> Sort banks button</name> reorders the banks so that values of selected parameters are "
    "increasing.";
const char* const kSortDownHelp =
    "<name><img icon=down> Sort banks button</name> reorders the banks so that values of selected parameters are "
    "decreasing.";
const char* const kReverseHelp =
    "<name>Reverse button</name> reverses the order of banks, so that the first bank contains values of the "
    "previously last one and vice versa.";
const char* const kAutoGainHelp =
    "<name>Auto-gain button</name> automatically sets up main plugin gain to ensure all banks provide similar output "
    "loudness. To use it, ensure the main gain parameter is attached to the multiparameter, enable playback of your "
    "sound material and press this button. It will take several seconds to complete depending on number of banks you "
    "use.";
const char* const kLoadHelp =
    "<name><img icon=load> button</name> loads the bank settings by settings all associated parameters to the values "
    "in particular bank.";
const char* const kSaveHelp =
    "<name><img icon=save> button</name> saves the bank settings by storing current values of all associated "
    "parameters into the particular bank.";
const char* const kRandomHelp = "<name>R button</name> loads random settings to the bank.";
const char* const kProcessHelp =
    "<name><img icon=Process> button</name> provides some additional options related to the bank.";

// Makes one button of a bank column. The bank number goes into attached data slot 0, where BankOf
// finds it, so a single click handler serves the same button in all the columns.
MButton* AddBankButton(MControl& column, const char* id, const MContentRef& content, int32_t bank, const char* help) {
  auto* button = new MButton(&column, MString(id), content);
  button->attachedData.Set(0, MTaggedValue::FromValue(bank));
  button->SetHelp(T(help));
  MSynchronizationGuard guard(column.GetWindowLock(), kExclusive);
  button->layoutRatio.y = 0;
  // Only the first column stands in the documentation.
  button->flags.listedInHelp = bank == 0;
  return button;
}

// The value of a bank control's target and bank; none once the target is
// gone (a paste or a learn pass replaced the list under the window).
float* BankField(const void* context) {
  const auto* tag = static_cast<const MMultiParameterEditor::ValueConvertorPresetTag*>(context);
  MMultiParameter& mp = *tag->window->multiParameter;
  if (tag->target < 0 || tag->target >= mp.GetTargetCount() || tag->bank < 0 ||
      tag->bank >= MMultiParameterEditor::kBanks)
    return nullptr;
  return &mp.GetTarget(tag->target).banks[tag->bank];
}

}  // namespace

// --- the page -------------------------------------------------------------------------------------

void MMultiParameterEditor::BuildBankPage(MControl& page) {
  MMultiParameter& mp = *multiParameter;
  interpolateCheck =
      new MCheckBox(&page, MString("Interpolate"), MContentRef::FromText(T("Interpolate values"), kTextFlags),
                    MValueLink<uint8_t>(&interpolateShown_));
  interpolateCheck->SetHelp(T(kInterpolateHelp));
  interpolateCheck->changed.AddHandler(this, &MMultiParameterEditor::OnTargetModeChanged);
  auto* banks = new MPanel(&page, MString("Banks"), true);
  banks->SetCaption(T("Bank control"), MCaptionType(1));
  banks->SetHelp(T(kBanksPanelHelp));
  {
    // Controls are constructed first and the window lock is then taken for the layout changes
    // alone. The other guarded blocks of this method follow the same pattern.
    MSynchronizationGuard guard(page.GetWindowLock(), kExclusive);
    (new MLayoutTop(&page))->AppendControl(*interpolateCheck);
    new MLayoutOccupyBorder(&page, 0, 8, 0, 0);
    page.SetClientControl(banks);
    new MLayoutGrid(banks, 2, 0);
  }

  // The tracker edits the multiparameter's own count. The lower limit of 2 matters beyond the
  // display: bank positions are computed as bank / (count - 1), which would divide by zero with a
  // single bank.
  bankCountValue = new CountValue(&mp.bankCount, 2, kBanks);
  bankCountValue->SetSmallStep(1);
  bankCountValue->SetLargeStep(10);
  bankCountTracker = new MTracker(banks, MString("Banks"), bankCountValue, true);
  bankCountTracker->changed.AddHandler(this, &MMultiParameterEditor::OnBankCountChanged);
  bankCountTracker->SetHelp(T(kBankCountHelp));
  AddLabeledControl(*banks, MContentRef::FromText(T("Number of banks"), kSingleLineCentred), *bankCountTracker);

  std::vector<MButton*> tools;
  auto* sortUp = new MButton(banks, MString("SortUp"), MContentRef::FromTextAndIcon(T("Sort banks"), MStdIcon(2), 0));
  // On the two sort buttons slot 0 holds the direction instead of a bank: 0 sorts upwards, 1
  // downwards. OnSortBanks reads it through BankOf.
  sortUp->attachedData.Set(0, MTaggedValue::FromValue(0));
  sortUp->SetHelp(T(kSortUpHelp));
  sortUp->onClick.AddHandler(this, &MMultiParameterEditor::OnSortBanks);
  tools.push_back(sortUp);
  auto* sortDown =
      new MButton(banks, MString("SortDown"), MContentRef::FromTextAndIcon(T("Sort banks"), MStdIcon(3), 0));
  sortDown->attachedData.Set(0, MTaggedValue::FromValue(1));
  sortDown->SetHelp(T(kSortDownHelp));
  sortDown->onClick.AddHandler(this, &MMultiParameterEditor::OnSortBanks);
  tools.push_back(sortDown);
  auto* reverse = new MButton(banks, MString("Reverse"), MContentRef::FromText(T("Reverse"), kSingleLineCentred));
  reverse->SetHelp(T(kReverseHelp));
  reverse->onClick.AddHandler(this, &MMultiParameterEditor::OnReverseBanks);
  tools.push_back(reverse);
  // A factor of 1 changes nothing and tells whether the plug-in can
  // correct its output gain at all.
  if (adapter->ApplyOutputGainCorrection(1.0)) {
    // For a plug-in without the correction the button is not created and the member keeps its
    // initial null.
    autoGainButton =
        new MButton(banks, MString("Auto-gain"), MContentRef::FromText(T("Auto-gain"), kSingleLineCentred));
    autoGainButton->SetHelp(T(kAutoGainHelp));
    autoGainButton->onClick.AddHandler(this, &MMultiParameterEditor::OnAutoGain);
    tools.push_back(autoGainButton);
  }
  scroller = new MScroller(banks, MString("Scroller"), 2, MControlType::Empty);
  {
    MSynchronizationGuard guard(banks->GetWindowLock(), kExclusive);
    auto* top = new MLayoutTop(banks);
    for (MButton* tool : tools) top->AppendControl(*tool);
    new MLayoutOccupyBorder(banks, 0, 8, 0, 0);
    banks->SetClientControl(scroller);
    banks->layoutRatio.y = 100;
  }

  MContainer* content = scroller->GetContainer();
  MLayoutHorizontal* row = nullptr;
  {
    MSynchronizationGuard guard(content->GetWindowLock(), kExclusive);
    row = new MLayoutHorizontal(content);
  }
  // All 32 columns are created whatever the current count is, so a change of the count only has to
  // change which of them are visible. Captions count from 1 while the arrays and button tags count
  // from 0: bank 0 is shown as 1.
  for (int32_t b = 0; b < kBanks; ++b) {
    auto* column = new MContainer(content, IntegerToString(b + 1));
    {
      MSynchronizationGuard guard(content->GetWindowLock(), kExclusive);
      column->flags.autodetectminimalsize = false;
      row->AppendControl(*column);
    }
    auto* box = new MColorBox(column, IntegerToString(b + 1),
                              MContentRef::FromText(IntegerToString(b + 1), kCentredTextFlags), false);
    // The box starts fully opaque; UpdateBankIndicators later changes only its alpha to show how
    // close the current value is to this bank.
    box->explicitColor = MColor::FromRGBA(0, 0, 0, 255);
    box->alpha = 255;
    MButton* load = AddBankButton(*column, "Load", Icon(22), b, kLoadHelp);
    load->onClick.AddHandler(this, &MMultiParameterEditor::OnLoadBank);
    MButton* save = AddBankButton(*column, "Save", Icon(23), b, kSaveHelp);
    save->onClick.AddHandler(this, &MMultiParameterEditor::OnSaveBank);
    MButton* random = AddBankButton(*column, "Random", MContentRef::FromLiteral("R", kTextFlags), b, kRandomHelp);
    random->onClick.AddHandler(this, &MMultiParameterEditor::OnRandomBank);
    MButton* process = AddBankButton(*column, "Process", Icon(kProcessIcon), b, kProcessHelp);
    process->onClick.AddHandler(this, &MMultiParameterEditor::OnBankProcess);
    auto* spacer = new MSpacer(column, MString("values"), {4, 4});
    auto* values = new MContainer(column, MString("values"));
    {
      MSynchronizationGuard guard(column->GetWindowLock(), kExclusive);
      box->layoutRatio.y = 0;
      spacer->layoutRatio = {0, 0};
      auto* stack = new MLayoutVertical(column);
      for (MControl* control : {static_cast<MControl*>(box), static_cast<MControl*>(load), static_cast<MControl*>(save),
                                static_cast<MControl*>(random), static_cast<MControl*>(process),
                                static_cast<MControl*>(spacer), static_cast<MControl*>(values)})
        stack->AppendControl(*control);
    }
    // These arrays are indexed by bank and are how the other methods reach a column. The
    // indicators also take a null first box as the sign that the page has not been built.
    bankColumns[b] = column;
    bankBoxes[b] = box;
    bankValues[b] = values;
  }
}

// Rebuilds the target list and the value buttons together, so that row j of the list and button j
// of each column mean the same target. It has to run after any change that replaces or reorders
// targets, since the controls are bound to the targets' bank arrays.
void MMultiParameterEditor::BuildBankValueControls() {
  MMultiParameter& mp = *multiParameter;
  MLayoutVertical* layouts[kBanks] = {};
  for (int32_t b = 0; b < kBanks; ++b) {
    // The old value controls refer to targets that may no longer exist, so they go before anything
    // is built on the present list.
    bankValues[b]->DeleteChildren(0);
    MSynchronizationGuard guard(bankValues[b]->GetWindowLock(), kExclusive);
    bankValues[b]->DeleteLayouts();
    // The layouts are kept by bank because the loop below runs target by target and adds one
    // button to every column on each pass.
    layouts[b] = new MLayoutVertical(bankValues[b]);
  }
  targetList->DeleteAllItems();
  for (int32_t j = 0; j < mp.GetTargetCount(); ++j) {
    MMultiParameterParameter& t = mp.GetTarget(j);
    // A target without a name takes the parameter's ID, and the name is stored in the target
    // itself. With an index outside the plug-in's parameters it stays empty.
    if (t.name.IsEmpty() && t.index >= 0 && t.index < adapter->GetParameterCount())
      t.name = adapter->GetParameterID(t.index);
    auto* item = new MStringListBoxItem(t.name);
    // The item's check state comes straight from the target's enabled bits; the mask keeps its
    // other bits out of the item flags.
    item->flags = uint8_t(MStringListBoxItem::kEnabled | MStringListBoxItem::kHasCheckBox |
                          (t.enabled & MStringListBoxItem::kCheckMask));
    targetList->AddItem(item);
    for (int32_t b = 0; b < kBanks; ++b) {
      // Bank values are stored normalised from 0 to 1 whatever the parameter's own unit, so the
      // small step is 0.1 % of the range and the large one 1 %.
      auto* value = new BankValue(&t.banks[b], 0.0f, 1.0f);
      value->SetSmallStep(0.001);
      value->SetLargeStep(0.01);
      // The tag is handed over to the value as its user data and is also the context of BankField.
      // Both the resolver and the text converter therefore look up the same target and bank, and
      // the tag must stay attached as long as the value can be resolved.
      auto* tag = new ValueConvertorPresetTag(*this, j, b);
      value->SetUserValue(MTaggedValue::FromOwned(tag));
      value->Resolve(&BankField, tag);
      value->SetTextConverter(&ConvertBankValueText);
      auto* button = new MValueButton(bankValues[b], IntegerToString(j), value, true);
      MSynchronizationGuard guard(bankValues[b]->GetWindowLock(), kExclusive);
      layouts[b]->AppendControl(*button);
    }
  }
}

// Works in both directions. Empty text asks for the display text of the stored value; any other
// text is what the user typed, which is parsed and stored into the bank. Without a tag, or with a
// target that is gone, the plain number formatting is used and nothing is written.
MString MMultiParameterEditor::ConvertBankValueText(MValue& value, const MString& text) {
  auto* tag = dynamic_cast<ValueConvertorPresetTag*>(value.GetUserValue().GetObject());
  if (tag == nullptr) return value.FormatValue();
  MMultiParameterEditor& window = *tag->window;
  MMultiParameter& mp = *window.multiParameter;
  if (tag->target < 0 || tag->target >= mp.GetTargetCount() || tag->bank < 0 || tag->bank >= kBanks)
    return value.FormatValue();
  MMultiParameterParameter& target = mp.GetTarget(tag->target);
  MAudioPlugin& plugin = *window.adapter;
  const bool known = target.index >= 0 && target.index < plugin.GetParameterCount();
  if (text.IsEmpty()) {
    // A target not tied to an existing parameter has no unit of its own, so its value is shown as
    // a percentage. Typed text for such a target comes back unchanged and is not stored here.
    if (!known) return FormatPercents(target.banks[tag->bank]);
    return plugin.GetParameterValueNameFrom01(target.index, target.banks[tag->bank]);
  }
  if (!known) return text;
  const double parsed = plugin.ParseParameterValueName(target.index, text);
  // Text that parses to NaN or infinity leaves the bank as it was. A finite result is held to the
  // normalised range, so 1.2 is stored as 1. Parsing is finished before the lock is taken, which
  // then covers only the write.
  if (std::isfinite(parsed)) {
    MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    target.banks[tag->bank] = static_cast<float>(std::clamp(parsed, 0.0, 1.0));
  }
  return text;
}

// Splits the full brightness between the two banks around the current value. With 5 banks and a
// value of 0.3 the position is 1.2: box 1 gets alpha 204 and box 2 gets 51. At value 1 the
// position is 4, so the last box is fully lit and has no neighbour to share with.
void MMultiParameterEditor::UpdateBankIndicators() {
  if (bankBoxes[0] == nullptr || !multiParameter->IsBanksMode()) return;
  const int32_t n = BankCount();
  const double value = std::clamp(multiParameter->GetCurrentValue(), 0.0, 1.0);
  const double p = double(n - 1) * value;
  const int32_t k = std::clamp(int32_t(p), 0, n - 1);
  const double scaled = (p - double(k)) * 255.0;
  // Rounds to the nearest step. A position that should be exactly 2 but comes out as 1.9999999
  // through floating point still gives box 2 the full 255 and box 1 zero.
  const int32_t a = int32_t(std::floor(scaled)) + (scaled - std::floor(scaled) >= 0.5 ? 1 : 0);
  for (int32_t b = 0; b < n; ++b) {
    uint8_t alpha = 0;
    if (b == k) alpha = uint8_t(255 - a);
    if (b == k + 1 && k < n - 1) alpha = uint8_t(a);
    // Only boxes whose alpha changed are redrawn, so a repeated call with an unchanged value
    // causes no painting.
    if (bankBoxes[b]->alpha != alpha) {
      bankBoxes[b]->alpha = alpha;
      bankBoxes[b]->Invalidate();
    }
  }
}

// --- operations -------------------------------------------------------------------------------------

int32_t MMultiParameterEditor::BankOf(const MOnClickParams& params) const {
  if (params.source == nullptr) return -1;
  MTaggedValue* tag = params.source->attachedData.Get(0);
  return tag != nullptr ? int32_t(tag->GetValue()) : -1;
}

// Sets the multiparameter's value and applies it to the targets. Both locks are released on
// return, before the callers go on to Relabel, which takes the multiparameters' lock.
void MMultiParameterEditor::GoTo(double value) {
  multiParameter->valueRecord.asFloat.value = value;
  {
    // The target writes take the processing lock first, then the settings
    // lock, as every other application does.
    MOrderedLockGuard processing(adapter->processingLock, MLockLevel::Processing);
    MOrderedLockGuard settings(adapter->settingsLock, MLockLevel::Settings);
    multiParameter->ApplyValue(false);
  }
}

// Brings the names and the indicators in line with the value just applied. The indicators are
// updated even when no editor services are installed.
void MMultiParameterEditor::Relabel() {
  MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  if (MAdapterEditorServices* services = MAdapterEditorServices::Installed())
    services->UpdateMultiParameterNames(*adapter);
  UpdateBankIndicators();
}

void MMultiParameterEditor::LoadBank(int32_t bank) {
  const int32_t n = BankCount();
  if (bank < 0 || bank >= n) return;
  // Banks are spread evenly over 0 to 1: with 5 banks, bank 2 lies at 0.5 and the last one at 1.
  // UpdateBankIndicators does the reverse calculation, so the loaded bank ends up as the fully lit
  // one.
  GoTo(double(bank) / double(n - 1));
  Relabel();
}

// Copies the current parameter values of all targets into one bank, in two passes: read everything
// without these locks, then write under them. The multiparameter's own value is not changed.
void MMultiParameterEditor::SaveBank(int32_t bank) {
  if (bank < 0 || bank >= kBanks) return;
  MMultiParameter& mp = *multiParameter;
  // The plug-in's values first: reading them takes locks of their own.
  std::vector<float> values;
  // A target whose parameter does not exist contributes the value already stored in the bank, so
  // saving leaves that entry as it is and the list keeps one value per target.
  for (int32_t j = 0; j < mp.GetTargetCount(); ++j) {
    const int32_t parameter = mp.GetTarget(j).index;
    values.push_back(parameter >= 0 && parameter < adapter->GetParameterCount()
                         ? float(std::clamp(adapter->GetParameter(parameter), 0.0, 1.0))
                         : mp.GetTarget(j).banks[bank]);
  }
  {
    MShapeLockGuard shapes(&adapter->GetSettingsLock());
    MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    // The target count is checked again because the values were gathered before the locks were
    // taken; a list that has grown or shrunk since then must not be indexed past either end.
    for (int32_t j = 0; j < mp.GetTargetCount() && j < int32_t(values.size()); ++j)
      mp.GetTarget(j).banks[bank] = values[size_t(j)];
  }
  // The value controls read the bank fields directly, so a repaint is enough and nothing is
  // rebuilt.
  bankValues[bank]->Invalidate();
}

void MMultiParameterEditor::MoveBank(int32_t from, int32_t to) {
  MMultiParameter& mp = *multiParameter;
  const int32_t s = std::clamp(from, 0, kBanks);
  const int32_t d = std::clamp(to, 0, kBanks);
  {
    MShapeLockGuard shapes(&adapter->GetSettingsLock());
    MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    for (int32_t j = 0; j < mp.GetTargetCount(); ++j) {
      float* banks = mp.GetTarget(j).banks;
      // The moved value is set aside because the shift overwrites its place. Moving bank 1 to 3
      // turns A B C D E into A C D B E, and moving 3 to 1 gives A D B C E. With equal positions
      // neither loop runs and the value is written back where it was.
      const float moved = banks[s];
      if (s >= d) {
        for (int32_t i = s; i > d; --i) banks[i] = banks[i - 1];
      } else {
        for (int32_t i = s; i < d; ++i) banks[i] = banks[i + 1];
      }
      banks[d] = moved;
    }
  }
  // The destination may lie beyond the last bank in use: position 6 with 5 banks gives 1.5, which
  // is held to 1.
  GoTo(std::clamp(double(d) / double(BankCount() - 1), 0.0, 1.0));
  Relabel();
  for (MContainer* column : bankValues) column->Invalidate();
}

// Mirrors only the banks in use; values stored beyond the count keep their places. With 3 banks
// the first and last swap and the middle one stays.
void MMultiParameterEditor::ReverseBanks() {
  MMultiParameter& mp = *multiParameter;
  const int32_t n = BankCount();
  {
    MOrderedLockGuard lock(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    for (int32_t j = 0; j < mp.GetTargetCount(); ++j) std::reverse(mp.GetTarget(j).banks, mp.GetTarget(j).banks + n);
  }
  // The value itself does not move, but the banks under it did, so it has to be applied again. At
  // value 0 the targets now take what used to be the last bank.
  GoTo(mp.valueRecord.asFloat.value.Load());
  Relabel();
  for (MContainer* column : bankValues) column->Invalidate();
}

// The selected target is the sort key, so the result depends on the row chosen in the target list.
void MMultiParameterEditor::SortBanks(bool descending) {
  {
    MOrderedLockGuard processing(adapter->processingLock, MLockLevel::Processing);
    MOrderedLockGuard settings(adapter->settingsLock, MLockLevel::Settings);
    multiParameter->SortBanks(selectedTarget, descending);
  }
  Relabel();
  // The stored values moved under the open editor's value controls.
  if (auto* open = dynamic_cast<MMultiParameterEditor*>(adapter->multiParameterEditors[index]))
    open->UpdateTargetControls();
  if (adapter->multiParameterEditors[index] != this) UpdateTargetControls();
}

// For each bank in turn: go to it, let the analysis listen for 4 s, correct the gain and save the
// bank. The correction must come before the save, because SaveBank stores whatever the parameters
// hold at that moment.
void MMultiParameterEditor::RunAutoGain() {
  MMultiParameter& mp = *multiParameter;
  const int32_t n = BankCount();
  // The earlier analysis setting is kept so that the end of the run can put it back. Processing is
  // initialised again after each change of the setting.
  const bool measuring = adapter->outputGainAnalysis;
  adapter->outputGainAnalysis = true;
  adapter->InitProcessing();
  struct Restore {
    MMultiParameterEditor& window;
    bool measuring;
    // Runs on a normal end and also when an exception leaves the loop, so a cancel cannot leave
    // the analysis switched on.
    ~Restore() {
      window.adapter->outputGainAnalysis = measuring;
      window.adapter->InitProcessing();
      window.Relabel();
    }
  } restore{*this, measuring};

  // Declared after the restore object and therefore destroyed before it. Its total is 40 steps per
  // bank at 100 ms each: 5 banks make 200 steps, about 20 s.
  MOutputGainProgressWindow progress(this);
  progress.Show(T("Computing optimal output gain using AGC"), n * 40);
  bool unmeasured = false;
  for (int32_t b = 0; b < n; ++b) {
    GoTo(double(b) / double(n - 1));
    // Taken after the bank has been applied, so only blocks measured from then on count as a
    // result for this bank. The test is for inequality, so a counter that wraps around still shows
    // progress.
    const uint32_t before = adapter->GetOutputGainAnalyser().MeasuredBlocks();
    for (int32_t step = 0; step < 40; ++step) {
      progress.Advance();
      progress.Wait(100);
    }
    // No block reached the analysis (the host is stopped): its factor
    // means nothing, the gain stays.
    if (adapter->GetOutputGainAnalyser().MeasuredBlocks() != before)
      adapter->ApplyOutputGainCorrection(adapter->GetOutputGainAnalyser().LastGain());
    else
      unmeasured = true;
    // A cancel during the waits skips this line for the current bank, which keeps its old values,
    // while the earlier banks stay corrected. A bank without audio is saved too, with its gain
    // uncorrected.
    SaveBank(b);
  }
  progress.Close();
  if (unmeasured)
    MMessageDialogWindow::ShowInformation(
        MContentRef::FromText(T("No audio was processed; the output gain was not changed."), kTextFlags), this,
        MString());
  (void)mp;
}

// --- handlers ---------------------------------------------------------------------------------------

void MMultiParameterEditor::OnLoadBank(MOnClickParams& params) { LoadBank(BankOf(params)); }
void MMultiParameterEditor::OnSaveBank(MOnClickParams& params) { SaveBank(BankOf(params)); }

void MMultiParameterEditor::OnRandomBank(MOnClickParams& params) {
  // The multiparameter is stored and loaded again: its targets are new.
  adapter->RandomizeMultiParameterBank(index, BankOf(params));
  // The value controls were bound to the targets that were just replaced, so they have to be
  // created again.
  UpdateTargetControls();
}

// Opens a menu with one entry per bank in use. The menu is modeless, so this returns before a
// choice is made; the source bank is remembered in a member for OnMoveBank, which runs when the
// menu closes.
void MMultiParameterEditor::OnBankProcess(MOnClickParams& params) {
  const int32_t n = BankCount();
  bankMenuSource = BankOf(params);
  auto* menu = new MMenu(this, MString("PresetProcessMenu"));
  bankMenu.Set(menu, true);
  for (int32_t i = 0; i < n; ++i) {
    // The label counts from 1 but the entry's value is the bank index from 0, which is what
    // MoveBank expects.
    auto* item = new MMenuItem(T("Move to bank ") + IntegerToString(i + 1), kProcessIcon, uint64_t(i));
    // The entry for the bank's own position is disabled, as that move would change nothing.
    if (i == bankMenuSource) item->flags = uint8_t(item->flags & ~MMenuItem::kEnabled);
    MSynchronizationGuard guard(menu->GetWindowLock(), kExclusive);
    menu->AddItem(item);
  }
  menu->closed.AddHandler(this, &MMultiParameterEditor::OnMoveBank);
  menu->ShowModeless(this);
}

void MMultiParameterEditor::OnMoveBank(MOnNotifyParams&) {
  auto* menu = dynamic_cast<MMenu*>(bankMenu.Get());
  if (menu == nullptr) return;
  // Entries carry 0 to 31 at most, so a negative or large number means that no bank was picked and
  // nothing is moved.
  const int64_t chosen = int64_t(menu->chosenValue);
  if (chosen < 0 || chosen >= 100) return;
  MoveBank(bankMenuSource, int32_t(chosen));
}

void MMultiParameterEditor::OnReverseBanks(MOnClickParams&) { ReverseBanks(); }

// Slot 0 of the sort buttons holds the direction here, not a bank; 1 means descending.
void MMultiParameterEditor::OnSortBanks(MOnClickParams& params) { SortBanks(BankOf(params) == 1); }

void MMultiParameterEditor::OnAutoGain(MOnClickParams&) {
  try {
    RunAutoGain();
  } catch (const MException& e) {
    // A cancel is the user's choice: the banks corrected so far keep their
    // values. Anything else is shown.
    if (ToUTF8String(e.GetMessage()) != "Processing has been cancelled.") adapter->ShowError(e.GetMessage());
  }
}

// The tracker has already written the new count. The current value stays but falls elsewhere among
// the banks: 0.5 is exactly bank 2 of 5, yet midway between banks 1 and 2 of 4.
void MMultiParameterEditor::OnBankCountChanged(MOnNotifyParams&) { UpdateModeControls(); }
