/*
 * Builds the row of modulator buttons in the plugin editor and carries out what its check boxes
 * and its modulators menu ask for. Each modulator's button, pencil and check box carry the
 * modulator's index under key 0 of their attached data, and the handlers turn the control back
 * into that index. The check boxes work on displayedEnabled, a copy of the real switch in
 * enabledRecord: a click is applied from the copy to the record, and a repaint copies the record
 * back. Events are connected to adapter methods, while the service object registered by
 * InstallModulatorRow offers the matching operations, so it has to be installed before they are
 * needed.
 */
#include "adapter/editor/MModulatorButtons.h"

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/MModulatorRowServices.h"
#include "adapter/MTargetWriteGuard.h"
#include "adapter/editor/MModulatorLearnMenu.h"
#include "controls/buttons/MCheckBox.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "graphics/MTextLayout.h"
#include "lists/MMenu.h"
#include "lists/MMenuItem.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MLockOrder.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "presets/MPresetIds.h"
#include "presets/editor/MPresetWindowT.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>

namespace {

using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;

constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

constexpr const char* kButtonHelp =
    "<name>Modulator button</name> displays settings of the modulator. It also contains checkbox which you can use "
    "to enable or disable the modulator. Click on it using your right mouse button or use the <reference><img "
    "icon=pencil> button</reference> to display additional menu with learning capabilities - "
    "<reference>Learn</reference> activates the learning mode, <reference>Clear & learn</reference> also deletes "
    "all associated parameters and then activates the learning mode. After that every parameter you touch will be "
    "associated to the modulator including the range you moved. Learning mode is then stopped by clicking the "
    "modulator button.";
constexpr const char* kPencilHelp =
    "<name><img icon=Pencil> button</name> shows <reference>smart learn</reference> menu. You can also use right "
    "mouse button. In smart learn mode the modulator does not work and rather records your actions. You can use "
    "every automatable parameter and use it normally. When you change a parameter, the plugin associates it with the "
    "modulator and also records the interval of values you set.<p><example>For example, to record a frequency "
    "slider and make a modulator control it from 1Hz to 10Hz, just enable the smart learn mode, click the slider "
    "the move it from 1Hz to 10Hz. Then disable the learning mode by clicking on the button.</example>";
constexpr const char* kMenuHelp =
    "<name><img icon=process> button</name> displays additional menu containing features for modulator presets and "
    "randomization.";

MString T(const char* text) { return TranslateText(MString(text)); }

// Key 0 of a control's attached data, or -1.
int64_t KeyOf(MControlBase* control) {
  MTaggedValue* tag = control != nullptr ? control->attachedData.Get(0) : nullptr;
  return tag != nullptr && tag->GetKind() == MTaggedValue::KindValue ? tag->GetValue() : -1;
}

// The key is range-checked as a 64-bit number before it is narrowed, so a large key cannot wrap
// into a valid index. On failure the index is left untouched.
bool IndexOf(MControlBase* control, int32_t& index) {
  const int64_t key = KeyOf(control);
  if (key < 0 || key >= EffectAdapter::kModulatorCount) return false;
  index = int32_t(key);
  return true;
}

// Runs when the row is built and again before the preset window opens, so the window starts from
// this owner and id with no view set.
void BindModulatorPresets(EffectAdapter& adapter) {
  adapter.modulatorPresets.SetOwner(&adapter.modulatorSet);
  adapter.modulatorPresets.SetId(MString(MPresetIds::kModulators));
  adapter.modulatorPresets.SetView(nullptr);
}

MControl* EditorWindow(EffectAdapter& adapter) { return GetPluginEditor(adapter); }

// The check boxes show the modulators' own switches again (after a load,
// a randomisation or host automation).
void ShowEnabledStates(EffectAdapter& adapter) {
  // Copies one way, from the record to the copy. A click goes the other way through
  // ApplyEnableCheckBox, which must therefore run before the next copy or the click would be lost.
  for (MAdapterLFO& m : adapter.modulators) m.displayedEnabled = m.enabledRecord.asBool.state.Load();
}

// Unchecked: off, and every target with a saved value gets it back;
// checked: every target's current value saved, then on.
void ApplyEnableCheckBox(EffectAdapter& adapter, int32_t index) {
  MAdapterLFO& m = adapter.modulators[index];
  // The target writes' locks (the processing lock, then the second settings
  // lock) before the modulators' lock, in the one lock order.
  MOrderedLockGuard processing(adapter.processingLock, MLockLevel::Processing);
  MTargetWriteGuard writes(&adapter);
  MOrderedLockGuard guard(GetModulatorsGlobalLock(), MLockLevel::Modulators);
  // The box has already written its new state into displayedEnabled through its link, so this is
  // the state to apply. A target at 0.3 when the box is checked has 0.3 saved; if modulation has
  // moved it to 0.8 by the time the box is unchecked, it goes back to 0.3.
  if (m.displayedEnabled == 0) {
    m.enabledRecord.asBool.state = 0;
    for (int32_t i = 0; i < m.GetTargetCount(); ++i) {
      const MLFOParameter& target = m.GetTarget(i);
      // A negative backup means no value was saved, and a negative index means no parameter; such
      // targets are passed over.
      if (target.valueBackup >= 0.0 && target.index >= 0) adapter.SetParameter(target.index, target.valueBackup, false);
    }
  } else {
    // The values are saved before the switch goes on, so that the backups hold the settings from
    // before this modulator acts.
    for (int32_t i = 0; i < m.GetTargetCount(); ++i) {
      MLFOParameter& target = m.GetTarget(i);
      if (target.index >= 0) target.valueBackup = adapter.GetParameter(target.index);
    }
    m.enabledRecord.asBool.state = 1;
  }
}

void RandomizeEnabledModulators(EffectAdapter& adapter) {
  {
    MOrderedLockGuard processing(adapter.processingLock, MLockLevel::Processing);
    MTargetWriteGuard writes(&adapter);
    // The parameters get their unmodulated values back before the modulators are changed, while
    // the old targets and their backups are still there to restore from.
    adapter.RestoreModulatedParameters();
    for (MAdapterLFO& m : adapter.modulators) {
      if (m.enabledRecord.asBool.state.Load() == 0) continue;
      adapter.OnRandomizeModulator(m);
      // The modulator was on when the loop reached it, and it is set on again here whatever the
      // randomisation did to the switch.
      m.enabledRecord.asBool.state = 1;
      m.displayedEnabled = 1;
    }
    // The new settings apply at once rather than gliding from the old.
    adapter.restartInterpolation = true;
  }
  // The repaint comes after both locks are released, and is skipped when no editor is open.
  if (MControl* editor = EditorWindow(adapter)) editor->Update();
}

void ToggleMasterSwitch(EffectAdapter& adapter) {
  bool off = false;
  {
    // The audio path reads the switch inside its try of this lock.
    MOrderedLockGuard processing(adapter.processingLock, MLockLevel::Processing);
    adapter.modulationEnabled = !adapter.modulationEnabled;
    // The new state is kept in a local so that the restore can follow once the lock is released.
    // Switching on needs no restore.
    off = !adapter.modulationEnabled;
  }
  if (off) adapter.RestoreModulatedParameters();
}

// The value identifies the item: it comes back in the menu's chosenValue and
// ApplyModulatorsMenuChoice switches on it.
void AddMenuItem(MMenu& menu, const char* caption, const char* description, MStdIcon icon, int32_t value) {
  menu.AddItem(new MMenuItem(T(caption), T(description), int32_t(icon), uint64_t(value)));
}

// Adds the adapter as the receiver of an event, holding the global lock just for the change to the
// handler list.
template <class Event, class Handler>
void Connect(Event& event, EffectAdapter& adapter, Handler handler) {
  MGlobalLockGuard lock;
  event.AddHandler(&adapter, handler);
}

// Unpacks the loosely typed arguments and passes them to the functions of this file. It has no
// fields of its own, so one instance can serve several adapters.
class MModulatorRowServicesHalf final : public MModulatorRowServices {
 public:
  void CreateModulatorButtons(EffectAdapter& adapter, MOpaquePointer container) override {
    if (MControl* control = container.Get<MControl>()) BuildModulatorButtons(adapter, *control);
  }
  bool GetModulatorIndex(MObject* control, int32_t& index) override {
    return IndexOf(dynamic_cast<MControlBase*>(control), index);
  }
  void OnModulatorLearnMenu(EffectAdapter& adapter, MOpaquePointer source) override {
    MControl* control = source.Get<MControl>();
    int32_t index = -1;
    // A null control has no index, so the menu is not opened for a source that is no control or
    // carries no valid key.
    if (IndexOf(control, index)) ShowModulatorLearnMenu(adapter, index, control);
  }
  void OnModulatorEnableCheckBox(EffectAdapter& adapter, MObject* source) override {
    int32_t index = -1;
    if (IndexOf(dynamic_cast<MControlBase*>(source), index)) ApplyEnableCheckBox(adapter, index);
  }
  void ShowModulatorsMenu(EffectAdapter& adapter) override {
    auto* menu = new MMenu(nullptr, MString());
    // The adapter keeps the menu because it is modeless: ShowModeless does not deliver the choice,
    // which is read from this member when the closed event arrives.
    adapter.modulatorsMenu.Set(menu, true);
    {
      MSynchronizationGuard guard(menu->GetWindowLock(), MERWLock::kExclusive);
      AddMenuItem(*menu, "Enable modulators", "Enables or disables the modulators.",
                  adapter.modulationEnabled ? MStdIcon::CheckBoxOn : MStdIcon::CheckBoxOff, kModulatorsEnable);
      AddMenuItem(*menu, "Randomize", "Generates random settings for the modulators using full randomization.",
                  MStdIcon::Process, kModulatorsRandomize);
      AddMenuItem(*menu, "Randomize (only enabled)", "Generates random settings, but only for enabled modulators.",
                  MStdIcon::Process, kModulatorsRandomizeEnabled);
      AddMenuItem(*menu, "Presets", "Shows modulator presets.", MStdIcon::Load, kModulatorsPresets);
      menu->AddSeparator();
      AddMenuItem(*menu, "Randomize band limits", "Generates random band limit modulation.", MStdIcon::Process,
                  kModulatorsBandLimits);
      AddMenuItem(*menu, "Randomize band limits (overlapping)",
                  "Generates random band limit modulation without constraining their potential overlap.",
                  MStdIcon::Process, kModulatorsBandLimitsOverlapping);
      AddMenuItem(*menu, "Randomize band gains", "Generates random band gain modulation.", MStdIcon::Process,
                  kModulatorsBandGains);
      AddMenuItem(*menu, "Randomize band panorama", "Generates random band panorama modulation.", MStdIcon::Process,
                  kModulatorsBandPanorama);
    }
    Connect(menu->closed, adapter, &EffectAdapter::OnModulatorsMenu);
    menu->ShowModeless(EditorWindow(adapter));
  }
  void OnModulatorsMenu(EffectAdapter& adapter) override {
    auto* menu = dynamic_cast<MMenu*>(adapter.modulatorsMenu.Get());
    // The menu was closed without a choice, or its choice has been used already.
    if (menu == nullptr || menu->chosenValue == MMenu::kNoValue) return;
    // A choice acts once: a later close of the same menu (the editor's
    // teardown cancels its owned windows) finds none.
    const int32_t value = int32_t(int64_t(menu->chosenValue));
    menu->chosenValue = MMenu::kNoValue;
    ApplyModulatorsMenuChoice(adapter, value);
  }
  void OnCustomParameterControlChanged(EffectAdapter&, MObject* source) override {
    auto* control = dynamic_cast<MControlBase*>(source);
    MTaggedValue* tag = control != nullptr ? control->attachedData.Get(0) : nullptr;
    if (tag == nullptr || tag->GetKind() != MTaggedValue::KindValue) return;
    // For these controls key 0 holds a pointer and not a modulator index. The kind check cannot
    // tell what it points to, so whoever attaches it must store an AutomationAdapter pointer; the
    // static_cast relies on that.
    if (auto* wrapper = static_cast<MAudioPlugin::AutomationAdapter*>(tag->GetPointer())) wrapper->SendAllAutomation();
  }
};

}  // namespace

MModulatorButton::MModulatorButton(MControl* parent, const MString& id)
    : MButton(parent, id, MContentRef::FromText(MString(), kTextFlags)) {
  // The base made its face centred before this class's rule applied.
  MLockGuard lock(contentLock_);
  AdjustContent(&content_);
}

void MModulatorButton::AdjustContent(MContentRef* content) {
  if (content == nullptr) return;
  content->GetWritableData().alignment = 1;  // left, vertically centred
}

// Creates the controls and connects them, then fills in presets, captions and switch states. The
// buttons are made with empty text, so they have no caption until the last call.
void BuildModulatorButtons(EffectAdapter& adapter, MControl& container) {
  MLayoutTop* row = nullptr;
  for (int32_t i = 0; i < EffectAdapter::kModulatorCount; ++i) {
    // Starts a new line of buttons at indices 0, 8, 16 and so on. Index 0 also guarantees that row
    // is set before its first use.
    if (i % 8 == 0) row = new MLayoutTop(&container);
    // The shared help texts go into the documentation once.
    const bool documented = i == 0;

    auto* button = new MModulatorButton(&container, MString("lfo") + IntegerToString(i));
    // The adapter keeps the button so that the caption and repaint functions below can find it by
    // modulator index.
    adapter.modulatorButtonControls[i] = button;
    button->SetHelp(T(kButtonHelp));
    button->flags.listedInHelp = documented;
    // A handler is given just the control that fired, so the button, the pencil and the box each
    // need the index themselves.
    button->attachedData.Set(0, MTaggedValue::FromValue(i));
    // OpenModulatorEditor is overloaded, and the cast selects the version that takes click
    // parameters.
    Connect(button->onClick, adapter,
            static_cast<void (EffectAdapter::*)(MOnClickParams&)>(&EffectAdapter::OpenModulatorEditor));
    Connect(button->rightClicked, adapter, &EffectAdapter::OnModulatorLearnMenu);
    row->AppendControl(*button);

    auto* pencil = new MButton(button, MString("Menu"), MContentRef::FromIcon(MStdIcon::Pencil, 0));
    pencil->SetHelp(T(kPencilHelp));
    pencil->flags.listedInHelp = documented;
    pencil->SetButtonLook(false);
    pencil->attachedData.Set(0, MTaggedValue::FromValue(i));
    Connect(pencil->onClick, adapter, &EffectAdapter::OnModulatorLearnMenu);
    Connect(pencil->rightClicked, adapter, &EffectAdapter::OnModulatorLearnMenu);
    (new MLayoutRight(button))->AppendControl(*pencil);

    // The box is linked to the copy and not to the real switch, because switching also has to save
    // or restore the targets' values under the locks. ApplyEnableCheckBox does that after the
    // change event.
    auto* box =
        new MCheckBox(button, MString("enable") + IntegerToString(i), MContentRef::FromText(MString(), kTextFlags),
                      MValueLink<uint8_t>(&adapter.modulators[i].displayedEnabled));
    box->attachedData.Set(0, MTaggedValue::FromValue(i));
    Connect(box->changed, adapter, &EffectAdapter::OnModulatorEnableCheckBox);
    box->layoutRatio = {0, 100};
    (new MLayoutLeft(button))->AppendControl(*box);
  }

  auto* menuButton = new MButton(&container, MString("LFOMenu"), MContentRef::FromIcon(MStdIcon::Process, 0));
  menuButton->SetHelp(T(kMenuHelp));
  Connect(menuButton->onClick, adapter, &EffectAdapter::ShowModulatorsMenu);
  menuButton->layoutRatio.x = 0;
  // After the loop, row is the last line of buttons, so the menu button ends up there.
  row->AppendControl(*menuButton);

  BindModulatorPresets(adapter);
  UpdateModulatorButtonNames(adapter);
}

// Sets captions, the recording look and the check boxes from the modulators' present state. It has
// to run after a change of the learning or recording state, since RepaintModulatorButtonRow leaves
// the captions alone.
void UpdateModulatorButtonNames(EffectAdapter& adapter) {
  ShowEnabledStates(adapter);
  for (int32_t i = 0; i < EffectAdapter::kModulatorCount; ++i) {
    auto* button = dynamic_cast<MButton*>(adapter.modulatorButtonControls[i]);
    // Skips an entry that is empty or not a button, so this may run when the row has not been
    // built.
    if (button == nullptr) continue;
    const MAdapterLFO& m = adapter.modulators[i];
    const bool recording = m.learning != 0 || m.recording != 0;
    // The plus binds tighter than the conditional, so the number belongs to the second caption
    // alone: modulator 0 reads "Modulator 1", and while it records just "REC".
    MContentRef content =
        MContentRef::FromText(recording ? T("REC") : T("Modulator ") + IntegerToString(i + 1), kTextFlags);
    if (recording) content.GetWritableData().font = int32_t(MStdFont::Bold);
    button->SetContent(content);
    // Armed, it shows the switched-on plate an armed caption toggle has.
    button->SetSwitched(recording);
    button->Update();
  }
}

// The lighter refresh, for when switches changed but no caption did.
void RepaintModulatorButtonRow(EffectAdapter& adapter) {
  ShowEnabledStates(adapter);
  for (MControl* button : adapter.modulatorButtonControls)
    if (button != nullptr) button->Update();
}

void ApplyModulatorsMenuChoice(EffectAdapter& adapter, int32_t value) {
  switch (value) {
    case kModulatorsPresets:
      BindModulatorPresets(adapter);
      OpenPresetWindow(adapter.modulatorPresets, EditorWindow(adapter));
      // Returns without the refresh at the end, as opening the window has changed no modulator
      // yet.
      return;
    case kModulatorsRandomize:
      adapter.RandomizeModulators();
      break;
    case kModulatorsRandomizeEnabled:
      RandomizeEnabledModulators(adapter);
      break;
    case kModulatorsEnable:
      ToggleMasterSwitch(adapter);
      break;
    default:
      // Values 10 to 19 are the band randomisations, passed on counted from 0, so 12 becomes 2.
      // Other values that match no case above change nothing.
      if (value < 10 || value > 19) return;
      adapter.RandomizeBandParameters(value - 10);
      break;
  }
  // A choice may have changed the modulators' switches, so the copies behind the check boxes are
  // renewed along with the captions.
  UpdateModulatorButtonNames(adapter);
}

// May be called repeatedly: the initialiser of a function-local static runs once, even with
// several threads. The service object is static too, so the registered pointer stays valid after
// this returns.
void InstallModulatorRow() {
  [[maybe_unused]] static const bool installed = [] {
    static MModulatorRowServicesHalf services;
    MModulatorRowServices::Installed() = &services;
    return true;
  }();
}
