/*
 * Builds the multiparameter row and keeps it in step with the model. Create tags the controls with
 * their multiparameter's index and stores links to them in the adapter's multiParameterRow. The
 * handlers get the index back through IndexOf, change the model under the locks it needs and then
 * refresh from the model. UpdateNames redoes captions, visibility and states, while UpdateControls
 * redoes the state of one multiparameter.
 */
#include "adapter/editor/MMultiParameterButtons.h"

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/MMultiParameterText.h"
#include "adapter/editor/MMultiParameterEditor.h"
#include "adapter/editor/MMultiParameterLearnMenu.h"
#include "adapter/editor/MSlotValue.h"
#include "controls/buttons/MButton.h"
#include "controls/content/MPanel.h"
#include "controls/values/MControlValue.h"
#include "controls/values/MTracker.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "graphics/MTextLayout.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MLockOrder.h"
#include "values/MUnitValues.h"
#include "windowing/layout/MLayoutSide.h"
#include "windowing/layout/MLayoutSwitch.h"

namespace {

using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;
using SliderValue = MSlotValue<MValuePercents, double>;
using Mode = MMultiParameter::Mode;

constexpr uint8_t kSingleLineCentred = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr uint8_t kDimmed = 127;
constexpr int32_t kBoldFont = 1;

const char* const kButtonHelp =
    "<name>Multiparameter button</name> displays settings of the multiparameter. Click on it using your right mouse "
    "button or use the <reference><img icon=pencil> button</reference> to display additional menu with learning "
    "capabilities - <reference>Learn</reference> activates the learning mode, <reference>Clear & learn</reference> "
    "also deletes all associated parameters and then activates the learning mode. After that every parameter you "
    "touch will be associated to the modulator including the range you moved. Learning mode is then stopped by "
    "clicking the modulator button.";
const char* const kPencilHelp =
    "<name><img icon=Pencil> button</name> shows <reference>smart learn</reference> menu. You can also use right "
    "mouse button. In smart learn mode the multiparameter does not work and rather records your actions. You can use "
    "every automatable parameter and use it normally. When you change a parameter, the plugin associates it with the "
    "multiparameter and also records the interval of values you set.<p><example>For example, to record a frequency "
    "slider and make a multiparameter control it from 1Hz to 10Hz, just enable the smart learn mode, click the slider "
    "the move it from 1Hz to 10Hz. Then disable the learning mode by clicking on the button.</example><p>The "
    "multiparameter menu also contains items for reordering - this can be useful for creating active-presets. Note "
    "that this feature can cause problems when the multiparameter controls other multiparameters, these associations "
    "won't be preserved.";

// Both modes glide and share the button face; the remaining modes use the slider.
bool IsSwitchMode(uint32_t mode) {
  return mode == static_cast<uint32_t>(Mode::Switch) || mode == static_cast<uint32_t>(Mode::Trigger);
}

// Switch mode shows the side the glide heads for (or rests at); Trigger
// mode always falls back, so it never shows on.
bool SwitchShownOn(MMultiParameter& multiParameter) {
  MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  if (multiParameter.mode != static_cast<uint32_t>(Mode::Switch)) return false;
  // During a glide the direction decides, not the position: at 0.3 and rising the switch already
  // shows on, at 0.8 and falling it already shows off. At rest, 0.5 and above counts as on.
  return multiParameter.moving != 0 ? multiParameter.direction > 0.0 : multiParameter.switchPosition >= 0.5;
}

// Both faces use the same icon and differ in opacity alone: 127 for off, 255 for on.
MContentRef SwitchFace(uint8_t alpha) {
  MContentRef face = MContentRef::FromIcon(MStdIcon::Enable, 0);
  face.GetWritableData().imageAlpha = alpha;
  return face;
}

void ShowSwitched(MControl* control, bool on) {
  // A link that is null or no button is skipped, so callers need not check whether the row or the
  // top panel has been built.
  auto* button = dynamic_cast<MButton*>(control);
  if (button == nullptr) return;
  button->SetSwitched(on);
  button->Invalidate();
}

// The value controls of a multiparameter: shown again, their value objects
// with its default.
void RefreshValueControls(EffectAdapter& adapter, int32_t index) {
  // The value objects were given the default when they were created. It can change later, so it is
  // handed to them again before the controls refresh.
  const double defaultValue = adapter.multiParameters[index].valueRecord.asFloat.defaultValue;
  for (MControl* control : {adapter.multiParameterRow.sliders[index], adapter.multiParameterRow.panelKnobs[index]}) {
    auto* valueControl = dynamic_cast<MControlValue*>(control);
    if (valueControl == nullptr) continue;
    if (auto* value = dynamic_cast<MValueNumber<double, double, 0, 0>*>(valueControl->GetValue()))
      value->SetDefaultValue(defaultValue);
    valueControl->Refresh();
  }
}

void RefreshSwitches(EffectAdapter& adapter, int32_t index) {
  const bool on = SwitchShownOn(adapter.multiParameters[index]);
  ShowSwitched(adapter.multiParameterRow.switches[index], on);
  ShowSwitched(adapter.multiParameterRow.panelSwitches[index], on);
}

void UpdateBankIndicators(EffectAdapter& adapter, int32_t index) {
  // With no editor open the entry is null, the cast yields null and nothing happens.
  if (auto* window = dynamic_cast<MMultiParameterEditor*>(adapter.multiParameterEditors[index]))
    window->UpdateBankIndicators();
}

}  // namespace

int32_t MMultiParameterButtons::IndexOf(MObject* source) {
  auto* control = dynamic_cast<MControl*>(source);
  MTaggedValue* tag = control != nullptr ? control->attachedData.Get(0) : nullptr;
  if (tag == nullptr || tag->GetKind() != MTaggedValue::KindValue) return -1;
  // The range is checked on the 64-bit value before narrowing: 4294967296 would otherwise turn
  // into 0 and pass for the first multiparameter.
  const int64_t index = tag->GetValue();
  return index >= 0 && index < EffectAdapter::kMultiParameterCount ? int32_t(index) : -1;
}

// The links in the row are filled inside the loop, and UpdateNames runs last because it works
// through those links. Until then the buttons have empty captions, and slider and switch have not
// been chosen by mode.
void MMultiParameterButtons::Create(EffectAdapter& adapter, MControl& parent) {
  const MContentRef normalFace = SwitchFace(kDimmed);
  const MContentRef switchedFace = SwitchFace(255);
  EffectAdapter::MultiParameterRow& row = adapter.multiParameterRow;
  MLayoutTop* top = nullptr;
  for (int32_t i = 0; i < EffectAdapter::kMultiParameterCount; ++i) {
    MMultiParameter& mp = adapter.multiParameters[i];
    // A new strip starts at every eighth button; with four multiparameters this happens once, at
    // index 0, so they share one strip.
    if (i % 8 == 0) top = new MLayoutTop(&parent);

    auto* button = new MButton(&parent, MString("multiparam") + IntegerToString(i),
                               MContentRef::FromText(MString(), kSingleLineCentred));
    button->SetHelp(TranslateText(MString(kButtonHelp)));
    // The help text is the same for the whole row, so just the first button is listed.
    button->flags.listedInHelp = i == 0;
    // Set before the handlers are connected: without the tag IndexOf returns -1 and a handler
    // would drop the event.
    button->attachedData.Set(0, MTaggedValue::FromValue(i));
    // The cast names the signature with MOnClickParams, which settles the choice if the method is
    // overloaded.
    button->onClick.AddHandler(
        &adapter, static_cast<void (EffectAdapter::*)(MOnClickParams&)>(&EffectAdapter::OpenMultiParameterEditor));
    button->rightClicked.AddHandler(&adapter, &EffectAdapter::OnMultiParameterLearnButton);
    top->AppendControl(*button);

    auto* pencil = new MButton(button, MString("Menu"), MContentRef::FromIcon(MStdIcon::Pencil, 0));
    (new MLayoutRight(button))->AppendControl(*pencil);
    pencil->SetHelp(TranslateText(MString(kPencilHelp)));
    pencil->flags.listedInHelp = i == 0;
    pencil->SetButtonLook(false);
    pencil->attachedData.Set(0, MTaggedValue::FromValue(i));
    pencil->onClick.AddHandler(&adapter, &EffectAdapter::OnMultiParameterLearnButton);
    pencil->rightClicked.AddHandler(&adapter, &EffectAdapter::OnMultiParameterLearnButton);

    auto* editors = new MContainer(button, MString("Editors"));
    (new MLayoutBottom(button))->AppendControl(*editors);

    // The value object works on the multiparameter's own storage, in the range 0 to 1. When
    // OnControlChanged runs, the new value is therefore already in the model and only has to be
    // applied.
    auto* value = new SliderValue(&mp.valueRecord.asFloat.value, 0.0, 1.0);
    value->SetSmallStep(0.001);
    value->SetLargeStep(0.01);
    value->SetDefaultValue(mp.valueRecord.asFloat.defaultValue);
    // Borrowed, since the multiparameter belongs to the adapter and must not be deleted with the
    // value object.
    value->SetUserValue(MTaggedValue::FromBorrowed(&mp));
    value->SetTextConverter(&MMultiParameterText::ConvertValueText);
    auto* slider = new MTracker(editors, MString("value"), value, true);
    slider->attachedData.Set(0, MTaggedValue::FromValue(i));
    slider->layoutRatio.y = 100;
    slider->changed.AddHandler(&adapter, &EffectAdapter::OnMultiParameterControlChanged);

    auto* toggle = new MButton(editors, MString("switch"), normalFace);
    toggle->SetSwitchedContent(switchedFace);
    toggle->buttonFlags.switchable = true;
    toggle->attachedData.Set(0, MTaggedValue::FromValue(i));
    toggle->onClick.AddHandler(&adapter, &EffectAdapter::OnMultiParameterSwitch);

    // Slider and switch share one place; UpdateNames decides by the mode which of them is visible.
    auto* stack = new MLayoutSwitch(editors);
    stack->AppendControl(*slider);
    stack->AppendControl(*toggle);

    row.buttons[i] = button;
    row.sliders[i] = slider;
    row.switches[i] = toggle;
  }
  row.built = true;
  UpdateNames(adapter);
}

void MMultiParameterButtons::UpdateNames(EffectAdapter& adapter) {
  EffectAdapter::MultiParameterRow& row = adapter.multiParameterRow;
  for (int32_t i = 0; i < EffectAdapter::kMultiParameterCount; ++i) {
    auto* button = dynamic_cast<MButton*>(row.buttons[i]);
    // Before the row is built the links are null, so a call at that time passes over the entry.
    if (button == nullptr) continue;
    MMultiParameter& mp = adapter.multiParameters[i];
    const bool learning = mp.learning != 0;
    // Learning wins over the name, and an empty name falls back to a number counted from 1: index
    // 2 without a name shows "Multiparameter 3".
    const MString text = learning            ? MString("REC")
                         : mp.name.IsEmpty() ? MString("Multiparameter ") + IntegerToString(i + 1)
                                             : mp.name;
    MContentRef face = MContentRef::FromText(text, kSingleLineCentred);
    if (learning) face.GetWritableData().font = kBoldFont;
    button->SetContent(face);
    // Armed, it shows the switched-on plate an armed caption toggle has.
    button->SetSwitched(learning);

    const bool switchMode = IsSwitchMode(mp.mode);
    // The two get opposite visibility from one flag, so they can't both show, even after a mode
    // change.
    if (row.sliders[i] != nullptr) row.sliders[i]->SetVisible(!switchMode);
    if (row.switches[i] != nullptr) row.switches[i]->SetVisible(switchMode);
    if (switchMode)
      RefreshSwitches(adapter, i);
    else
      RefreshValueControls(adapter, i);
    UpdateBankIndicators(adapter, i);
  }
}

// Neither caption nor visibility is touched here. After a change of mode, name or learning state
// UpdateNames is needed instead, or the wrong control stays visible.
void MMultiParameterButtons::UpdateControls(EffectAdapter& adapter, int32_t index) {
  if (index < 0 || index >= EffectAdapter::kMultiParameterCount) return;
  if (IsSwitchMode(adapter.multiParameters[index].mode))
    RefreshSwitches(adapter, index);
  else
    RefreshValueControls(adapter, index);
  UpdateBankIndicators(adapter, index);
}

void MMultiParameterButtons::OnControlChanged(EffectAdapter& adapter, MObject* source) {
  const int32_t index = IndexOf(source);
  if (index < 0) return;
  {
    // The target writes take the processing lock first, then the settings
    // lock, as every other application does.
    MOrderedLockGuard processing(adapter.processingLock, MLockLevel::Processing);
    MOrderedLockGuard settings(adapter.settingsLock, MLockLevel::Settings);
    adapter.multiParameters[index].ApplyValue(true);
  }
  // The refresh comes after both locks are released, because reading the switch state takes the
  // multiparameters lock.
  UpdateControls(adapter, index);
}

void MMultiParameterButtons::OnSwitch(EffectAdapter& adapter, MControl* source) {
  const int32_t index = IndexOf(source);
  if (index < 0) return;
  MMultiParameter& mp = adapter.multiParameters[index];
  // The push changes the model first; the automation and the refreshed row come after it. The
  // automation block may be absent, and then the push still counts.
  mp.PushSwitch();
  if (mp.automationBlock != nullptr) mp.automationBlock->SendAllAutomation();
  UpdateNames(adapter);
}

void MMultiParameterButtons::OnLearnButton(EffectAdapter& adapter, MControl* source) {
  const int32_t index = IndexOf(source);
  if (index < 0) return;
  // The source is passed on as the menu's owner. The captions are redone straight away, as "REC"
  // has to follow the learning state.
  MMultiParameterLearnMenu::Show(adapter, index, source);
  UpdateNames(adapter);
}

void MMultiParameterButtons::BuildRow(EffectAdapter& adapter, MControl& row) {
  // Goes through the adapter's own method rather than calling Create directly.
  adapter.CreateMultiParameterButtons(&row);
}
