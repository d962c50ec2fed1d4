/*
 * Builds the modeless MIDI settings window and lets its controls edit the adapter's records in
 * place. One set of controls serves all rows of a list: Refresh points the value objects at the
 * records of the selected row, so it has to run after a change of selection, a learned event or a
 * loaded preset. Switches whose state cannot be linked to the record directly go through a copy in
 * the window, which a handler writes back. Presets pass through the adapter's StoreControllers in
 * both directions.
 */
#include "adapter/editor/MControllerEditor.h"

#include "adapter/MAdapterEditorServices.h"
#include "adapter/MAdapterXMLHelpers.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MControlContent.h"
#include "controls/values/MSwitcher.h"
#include "controls/values/MTracker.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MTextLayout.h"
#include "presets/MPresetTree.h"
#include "presets/MPresetUserInterface.h"
#include "streams/xml/MXMLItem.h"
#include "values/ValueTexts.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint8_t kSingleLineCentred = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr int32_t kMinimalWidth = 600;
constexpr int32_t kListWidth = 150;
// Numbers 0 to 127 and the four further sources that the constructor names at 128 to 131.
constexpr int32_t kControllerEntries = 132;

MString T(const char* text) { return TranslateText(MString(text)); }

// Position 0 stands for all channels, so the other positions equal the channel number shown:
// position 10 reads "10".
const char* const kChannelNames[] = {"All", "1",  "2",  "3",  "4",  "5",  "6",  "7", "8",
                                     "9",   "10", "11", "12", "13", "14", "15", "16"};
const char* const kRangeModeNames[] = {"Up and down", "Full range", "Up only", "Down only", "Interval"};
const char* const kNoteModeNames[] = {"Linear", "Logarithmic",         "On/Off", "On/Off (all octaves)",
                                      "Switch", "Switch (all octaves)"};

struct NamedController {
  int32_t number;
  const char* name;
};
// A sparse table, searched by number and not by position. Number 7 becomes "7 - Main volume",
// while 3 has no entry and is listed as plain "3".
const NamedController kNamedControllers[] = {
    {0, "Bank select"},
    {1, "Modulation wheel"},
    {2, "Breath controller"},
    {4, "Foot controller"},
    {5, "Portamento time"},
    {6, "Data entry MSB"},
    {7, "Main volume"},
    {8, "Balance"},
    {10, "Pan"},
    {12, "Effect control 1"},
    {13, "Effect control 2"},
    {16, "General purpose 1"},
    {17, "General purpose 2"},
    {18, "General purpose 3"},
    {19, "General purpose 4"},
    {64, "Damper pedal"},
    {65, "Portamento"},
    {66, "Sostenuto"},
    {67, "Soft pedal"},
    {68, "Legato footswitch"},
    {69, "Hold 2"},
    {70, "Sound variation"},
    {71, "Timbre/harmonic content"},
    {72, "Release time"},
    {73, "Attack time"},
    {74, "Brightness"},
    {80, "General purpose 5"},
    {81, "General purpose 6"},
    {82, "General purpose 7"},
    {83, "General purpose 8"},
    {84, "Portamento control"},
    {91, "Effects 1 depth"},
    {92, "Effects 2 depth"},
    {93, "Effects 3 depth"},
    {94, "Effects 4 depth"},
    {95, "Effects 5 depth"},
    {96, "Data increment"},
    {97, "Data decrement"},
    {121, "Reset controllers"},
    {122, "Local control"},
    {123, "All notes off"},
    {124, "Omni off"},
    {125, "Omni on"},
    {126, "Mono on"},
    {127, "Poly on"},
};

// The texts of the help, as the user reads them.
const char* const kWindowHelp =
    "<name>MIDI settings</name> window lets you configure, how the plugin reacts to various MIDI messages. You can "
    "use MIDI controllers, MIDI notes and you can also configure a controller to switch between presets, which is "
    "especially useful for realtime performances.";
const char* const kControllersHelp = "<name>Controllers panel</name> contains settings of MIDI controllers.";
const char* const kNotesHelp =
    "<name>Notes panel</name> contains settings of MIDI note controllers, thus if you want to control parameters "
    "using MIDI keys.";
const char* const kTriggerHelp =
    "<name>Preset switch trigger panel</name> lets you select a MIDI controller, which will switch presets. It "
    "provides the same action as clicking the arrows next to the main preset button. When the controller value gets "
    "below 33%, previous preset is loaded. When the controller value gets above 66%, next preset is loaded.";
const char* const kParameterHelp =
    "<name>Parameter button</name> lets you choose the parameter being controlled. The set contains all automatable "
    "parameters.";
const char* const kLearnHelp = "<name>Learn</name> enables or disables MIDI learn.";
const char* const kChannelHelp = "<name>Channel</name> defines controller MIDI channel.";
const char* const kControllerHelp = "<name>Controller</name> defines source controller.";
const char* const kNoteHelp =
    "<name>Note</name> defines controller's target MIDI note. It is used only in On/off mode.";
const char* const kValueHelp =
    "<name>Value</name> defines center value (or minimum in case <reference>interval mode</reference> is used).";
const char* const kMaxValueHelp =
    "<name>Max value</name> defines maximum value in case <reference>interval mode</reference> is used.";
const char* const kDepthHelp =
    "<name>Depth</name> defines the value range, size of the interval from which the values are used.";
const char* const kInvertHelp =
    "<name>Invert</name> checkbox inverts the controller shape, so minimum becomes maximum etc.";
const char* const kNoteMinHelp = "<name>Min value</name> defines minimum value for the target parameter.";
const char* const kNoteMaxHelp = "<name>Max value</name> defines maximum value for the target parameter.";
const char* const kRangeModeHelp =
    "<name>Range mode</name> defines how the parameter range is deduced. <p><value>Up and down</value> mode makes "
    "the values go above and below selected <reference>Value</reference>, which is considered the center. The "
    "interval is compressed if necessary. For example, when value is 10% and range 100%, possible outputs are going "
    "from 0% to 20%, thus maximal interval around 10%.<p><value>Full range mode</value> is similar, except the "
    "interval is never compressed, so the selected value may not be the center anymore. For example, when value is "
    "10% and range 50%, possible outputs are going from 0% to 50%. But if value is 50%, then the interval is from "
    "25% to 75%.<p><value>Up/down only modes</value> goes from the selected value up/down only. For example, when "
    "value is 10% and range 50%, possible outputs are going from 10% to 60% in up only mode.<p><value>Interval "
    "mode</value> is the most simple and goes between specified value and maximal value.";
const char* const kModeHelp =
    "<name>Mode</name> controls how the controller works. <value>Logarithmic</value> scale is useful for oscillator "
    "frequencies, however may not be useful for general parameters. <value>On/off</value> modes react only to single "
    "notes and can be used for triggers. <value>Switch</value> modes are similar, but only recognize when a note is "
    "pressed. In all octaves mode it doesn't matter which octave is used. So this is useful, when you for example "
    "want use any note C to switch something on and off.";

// The id stays untranslated and only caption and help go through the translation table. A null
// help leaves the panel without one.
MPanel* MakePanel(MControl* parent, const char* id, const char* caption, MCaptionType type, const char* help) {
  auto* panel = new MPanel(parent, MString(id), true);
  panel->SetCaption(T(caption), type);
  if (help != nullptr) panel->SetHelp(T(help));
  return panel;
}

// The button works directly on the caller's bool, so flag must live as long as the button. The
// callers pass members of the window.
MCaptionButton* AddCaptionToggle(MControl& host, const char* name, bool* flag, const char* help, bool gap) {
  auto* button = new MCaptionButton(MString(name), MContentRef::FromText(T(name), kSingleLineCentred), true,
                                    MValueLink<bool>(flag));
  if (gap) button->flags |= MCaptionButton::kGapBefore;
  if (help != nullptr) button->help = T(help);
  // The present count as position puts the button behind those already there; in the trigger panel
  // Learn therefore follows Enable.
  InsertCaptionButton(host, host.ownedObjects.GetCount(), button);
  return button;
}

// The layout is attached to the owner under the window lock. The order of the calls decides the
// order of the controls, so moving a call moves the control on screen.
void Stack(MControl& owner, MControl& control) {
  MSynchronizationGuard guard(owner.GetWindowLock(), kExclusive);
  (new MLayoutTop(&owner))->AppendControl(control);
}

void Labeled(MControl& parent, const char* caption, MControl& control, const char* help) {
  control.SetHelp(T(help));
  AddLabeledControl(parent, MContentRef::FromText(T(caption), kSingleLineCentred), control);
}

void NewGrid(MControl& parent, int32_t columns) {
  MSynchronizationGuard guard(parent.GetWindowLock(), kExclusive);
  new MLayoutGrid(&parent, columns, 0);
}

// The converters' common step over one field of the current record.
MString ConvertThrough(MValue& value, const MString& text, bool notes, bool maximum) {
  // An empty text asks how the stored value is to be shown; any other text is typed input, parsed
  // into the record. The tag leads from the value back to its window and adapter, and a value
  // without one formats itself.
  auto* tag = dynamic_cast<MControllerEditor::ParameterTag*>(value.GetUserValue().GetObject());
  if (tag == nullptr) return value.FormatValue();
  // The record is looked up at each call and not kept in the tag. The selected row can change, and
  // one tag then still reaches the right record.
  MControllerEditor& window = *tag->window;
  MAudioEffectPluginToAudioPluginAdapter& adapter = *tag->adapter;
  int32_t index;
  MPluginParameter* record;
  if (notes) {
    MNoteController& slot = window.CurrentNoteController();
    index = slot.index;
    record = maximum ? &slot.maxValueRecord : &slot.valueRecord;
  } else {
    MController& slot = window.CurrentController();
    index = slot.index;
    record = maximum ? &slot.maxValueRecord : &slot.valueRecord;
  }
  // A slot may have no parameter yet, or an index beyond the present parameter count. Its value is
  // then shown as a percentage, since there is no parameter to name it.
  const bool known = index >= 0 && index < adapter.GetParameterCount();
  if (text.IsEmpty()) {
    if (!known) return FormatPercents(record->asFloat.value.Load());
    return adapter.GetParameterValueNameFrom01(index, record->asFloat.value.Load());
  }
  // Without a parameter nothing can interpret the typed text, so it is returned and the record
  // keeps its value.
  if (!known) return text;
  // The result is meant as 0 to 1: a parsed 1.2 is stored as 1.0 and -0.1 as 0.0. The finite test
  // has to come before the clamp, because std::clamp lets a NaN through.
  const double parsed = adapter.ParseParameterValueName(index, text);
  // A text the parser cannot read changes nothing.
  if (std::isfinite(parsed)) record->asFloat.value = std::clamp(parsed, 0.0, 1.0);
  return text;
}

}  // namespace

MControllerEditor::ParameterTag::~ParameterTag() = default;

// --- construction -------------------------------------------------------------------------------

MControllerEditor::MControllerEditor(EffectAdapter& adapter_, int32_t row, bool learn)
    : MWindow(nullptr, MString("MIDISettings")), adapter(adapter_) {
  InitAsWindow(nullptr, T("MIDI settings"), true, {0, 0}, {1, 1});
  SetHelp(T(kWindowHelp));
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    flags.savesubcontrolstate = false;
    minimalClientSize.x = kMinimalWidth;
    // The window has to stay when another one becomes active, for instance the parameter selector
    // opened from its own buttons.
    coreFlags.closeWhenDeactivated = false;
  }
  // Both handlers receive events while no row is learning too; the learning flags decide inside
  // them whether anything is written.
  adapter.controllerReceivedEvent.AddHandler(this, &MControllerEditor::OnControllerLearned);
  adapter.noteReceivedEvent.AddHandler(this, &MControllerEditor::OnNoteLearned);

  // The suffix keeps these presets apart from the plug-in's own, which use the same id without it.
  presetManager.SetId(adapter.pluginPresets.GetId() + MString("Controllers"));
  presetManager.SetOwner(this);
  presetManager.CreatePresetButtons(this, true, false);

  // The names have to be complete before BuildControllers and BuildTrigger, whose ControllerValue
  // objects are made from this list.
  for (int32_t n = 0; n < kControllerEntries; ++n) {
    MString entry;
    if (n < 128) {
      entry = IntegerToString(n);
      for (const NamedController& named : kNamedControllers)
        if (named.number == n) entry = entry + MString(" - ") + T(named.name);
    } else {
      const char* const extra[] = {"Aftertouch", "Pitch-bend", "Velocity (on & off)", "Velocity (on)"};
      // Entry 128 is the first extra text and 131 the last, so kControllerEntries and this array
      // have to grow together.
      entry = T(extra[n - 128]);
    }
    controllerNames.Add(entry);
  }

  // The three panels are stacked in the order of these calls. BuildTrigger comes last because
  // Refresh takes a non-null triggerController as the sign that the window is complete.
  BuildControllers();
  BuildNotes();
  BuildTrigger();

  buttons = std::make_unique<MOkCancelButtonBar>(this, false);

  // A row outside the list, such as -1, opens the window without selecting a row here and without
  // arming Learn.
  if (row >= 0 && row < MController::kCount) {
    controllerList->SetSelected(row, false);
    // Set directly in the flag array; the Refresh below links the Learn button to this row's flag,
    // so the button shows it as switched on.
    if (learn) controllerLearning[row] = true;
  }
  ApplyEnabledStates();
  Refresh();
}

MControllerEditor::~MControllerEditor() {
  // The controls go first: a repaint meanwhile still finds the names and
  // the records' values they show.
  DeleteChildren(0);
  // These are plain pointers to controls that have just been deleted.
  valueControls.clear();
  controllerNames.Clear();
}

void MControllerEditor::BuildControllers() {
  controllersPanel = MakePanel(this, "Controllers", "Controllers", MCaptionType::Normal, kControllersHelp);
  Stack(*this, *controllersPanel);
  // The button switches the window's copy of the flag. OnEnableChanged carries it to the adapter,
  // and ApplyEnabledStates copies it back.
  controllersEnable = AddCaptionToggle(*controllersPanel, "Enable", &controllersEnabledShown_, nullptr, true);
  controllersEnable->onClick.AddHandler(this, &MControllerEditor::OnEnableChanged);

  controllerList = new ControllerList(controllersPanel, MString("Controllers"));
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    controllerList->minimalClientSize.x = kListWidth;
    // The list owns its items, so those made with new below are not deleted anywhere in this
    // class.
    controllerList->SetOption(ControllerList::kOwnsItems | ControllerList::kItemChecks, true);
    (new MLayoutLeft(controllersPanel))->AppendControl(*controllerList);
  }
  for (int32_t i = 0; i < MController::kCount; ++i) {
    MController& slot = adapter.controllers[i];
    // A slot that has an index but no name gets the parameter's ID, because Refresh uses the name
    // as the text of the parameter button. This writes into the adapter's record, not into a copy.
    if (slot.name.IsEmpty() && slot.index >= 0 && slot.index < adapter.GetParameterCount())
      slot.name = adapter.GetParameterID(slot.index);
    controllerLearning[i] = false;
    controllerList->AddItem(new MControllerListBoxItem(adapter, i));
  }
  // The controls below the list show one row at a time and must be bound again when another is
  // selected.
  controllerList->onSelectionChange.AddHandler(this, &MControllerEditor::RefreshAndUpdate<MOnNotifyParams>);

  // The face starts empty; Refresh fills in the selected slot's name.
  controllerParameter =
      new MButton(controllersPanel, MString("Parameter"), MContentRef::FromText(MString(), kSingleLineCentred));
  controllerParameter->SetHelp(T(kParameterHelp));
  controllerParameter->onClick.AddHandler(this, &MControllerEditor::OnChangeControllerParameter);
  Stack(*controllersPanel, *controllerParameter);

  // Every value object needs a valid target from the start, so all are made on slot 0. The
  // constructor's final Refresh moves them to the selected row.
  MController& first = adapter.controllers[0];
  MPanel* midi = MakePanel(controllersPanel, "MIDI", "MIDI", MCaptionType::Small, nullptr);
  Stack(*controllersPanel, *midi);
  controllerLearn = AddCaptionToggle(*midi, "Learn", &controllerLearning[0], kLearnHelp, false);
  NewGrid(*midi, 4);
  controllerChannelValue_ = new ListValue(&first.channel, kChannelNames, int32_t(std::size(kChannelNames)));
  controllerChannel = new MSwitcher(midi, MString("Channel"), controllerChannelValue_, true);
  Labeled(*midi, "Channel", *controllerChannel, kChannelHelp);
  controllerNumberValue_ = new ControllerValue(&first.controller, controllerNames, kControllerEntries);
  controllerNumber = new MSwitcher(midi, MString("Controller"), controllerNumberValue_, true);
  Labeled(*midi, "Controller", *controllerNumber, kControllerHelp);

  MPanel* values = MakePanel(controllersPanel, "Values", "Values", MCaptionType::Small, nullptr);
  Stack(*controllersPanel, *values);
  NewGrid(*values, 2);
  controllerValueValue_ = new NumberValue(&first.valueRecord.asFloat.value, 0.0, 1.0);
  // Handed over as an owned object, so each value has a tag of its own and none is shared between
  // two values.
  controllerValueValue_->SetUserValue(MTaggedValue::FromOwned(new ParameterTag(adapter, *this)));
  controllerValueValue_->SetTextConverter(&ConvertValueText);
  controllerValue = new MTracker(values, MString("Value"), controllerValueValue_, true);
  Labeled(*values, "Value", *controllerValue, kValueHelp);
  controllerMaxValueValue_ = new NumberValue(&first.maxValueRecord.asFloat.value, 0.0, 1.0);
  controllerMaxValueValue_->SetUserValue(MTaggedValue::FromOwned(new ParameterTag(adapter, *this)));
  controllerMaxValueValue_->SetTextConverter(&ConvertMaxValueText);
  controllerMaxValue = new MTracker(values, MString("MaxValue"), controllerMaxValueValue_, true);
  Labeled(*values, "Max value", *controllerMaxValue, kMaxValueHelp);
  // Depth is the width of a range and not a parameter value, so it is shown as a percentage and
  // has no text converter.
  controllerDepthValue_ = new PercentValue(&first.rangeRecord.asFloat.value, 0.0, 1.0);
  controllerDepth = new MTracker(values, MString("Depth"), controllerDepthValue_, true);
  Labeled(*values, "Depth", *controllerDepth, kDepthHelp);
  controllerRangeModeValue_ = new ModeValue(&first.rangeMode, kRangeModeNames, int32_t(std::size(kRangeModeNames)));
  controllerRangeMode = new MSwitcher(values, MString("Range mode"), controllerRangeModeValue_, true);
  Labeled(*values, "Range mode", *controllerRangeMode, kRangeModeHelp);
  // The check box is linked to the byte invertShown_, since the record's state is read through
  // Load and cannot be bound as a plain byte. OnInvertChanged writes the byte to the record.
  controllerInvert = new MCheckBox(values, MString("Invert"), MContentRef::FromText(T("Invert"), kSingleLineCentred),
                                   MValueLink<uint8_t>(&invertShown_));
  controllerInvert->SetHelp(T(kInvertHelp));
  controllerInvert->changed.AddHandler(this, &MControllerEditor::OnInvertChanged);
  Stack(*values, *controllerInvert);
  // These are the controls RefreshFromAutomation updates. BuildNotes adds its two, and a further
  // control showing an automated value has to be added as well.
  for (MControlValue* control :
       {static_cast<MControlValue*>(controllerValue), static_cast<MControlValue*>(controllerMaxValue),
        static_cast<MControlValue*>(controllerDepth)})
    valueControls.push_back(control);
}

// Mirrors BuildControllers for the note slots, with a mode in place of range mode, depth and
// inversion.
void MControllerEditor::BuildNotes() {
  notesPanel = MakePanel(this, "Notes", "Notes", MCaptionType::Normal, kNotesHelp);
  Stack(*this, *notesPanel);
  notesEnable = AddCaptionToggle(*notesPanel, "Enable", &notesEnabledShown_, nullptr, true);
  notesEnable->onClick.AddHandler(this, &MControllerEditor::OnEnableChanged);

  noteList = new NoteList(notesPanel, MString("NoteControllers"));
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    noteList->minimalClientSize.x = kListWidth;
    noteList->SetOption(NoteList::kOwnsItems | NoteList::kItemChecks, true);
    (new MLayoutLeft(notesPanel))->AppendControl(*noteList);
  }
  for (int32_t i = 0; i < MNoteController::kCount; ++i) {
    MNoteController& slot = adapter.noteControllers[i];
    // The same filling-in of a missing name as for the controllers.
    if (slot.name.IsEmpty() && slot.index >= 0 && slot.index < adapter.GetParameterCount())
      slot.name = adapter.GetParameterID(slot.index);
    noteLearning[i] = false;
    noteList->AddItem(new MNoteControllerListBoxItem(adapter, i));
  }
  noteList->onSelectionChange.AddHandler(this, &MControllerEditor::RefreshAndUpdate<MOnNotifyParams>);

  noteParameter = new MButton(notesPanel, MString("Parameter"), MContentRef::FromText(MString(), kSingleLineCentred));
  noteParameter->SetHelp(T(kParameterHelp));
  noteParameter->onClick.AddHandler(this, &MControllerEditor::OnChangeNoteParameter);
  Stack(*notesPanel, *noteParameter);

  MNoteController& first = adapter.noteControllers[0];
  MPanel* midi = MakePanel(notesPanel, "MIDI", "MIDI", MCaptionType::Small, nullptr);
  Stack(*notesPanel, *midi);
  noteLearn = AddCaptionToggle(*midi, "Learn", &noteLearning[0], kLearnHelp, false);
  NewGrid(*midi, 4);
  noteChannelValue_ = new ListValue(&first.channel, kChannelNames, int32_t(std::size(kChannelNames)));
  noteChannel = new MSwitcher(midi, MString("Channel"), noteChannelValue_, true);
  Labeled(*midi, "Channel", *noteChannel, kChannelHelp);
  // The upper limit is the one OnNoteLearned clamps to, so a learned note can also be chosen by
  // hand.
  noteNumberValue_ = new NoteValue(&first.note, 0, MNoteController::kMaximalNote);
  noteNumber = new MSwitcher(midi, MString("Note"), noteNumberValue_, true);
  Labeled(*midi, "Note", *noteNumber, kNoteHelp);

  MPanel* values = MakePanel(notesPanel, "Values", "Values", MCaptionType::Small, nullptr);
  Stack(*notesPanel, *values);
  NewGrid(*values, 2);
  noteModeValue_ = new ModeValue(&first.mode, kNoteModeNames, int32_t(std::size(kNoteModeNames)));
  noteMode = new MSwitcher(values, MString("Mode"), noteModeValue_, true);
  Labeled(*values, "Mode", *noteMode, kModeHelp);
  // For notes the value record holds the minimum, so ConvertNoteMinValueText reads valueRecord as
  // well.
  noteMinValueValue_ = new NumberValue(&first.valueRecord.asFloat.value, 0.0, 1.0);
  noteMinValueValue_->SetUserValue(MTaggedValue::FromOwned(new ParameterTag(adapter, *this)));
  noteMinValueValue_->SetTextConverter(&ConvertNoteMinValueText);
  noteMinValue = new MTracker(values, MString("MinValue"), noteMinValueValue_, true);
  Labeled(*values, "Min value", *noteMinValue, kNoteMinHelp);
  noteMaxValueValue_ = new NumberValue(&first.maxValueRecord.asFloat.value, 0.0, 1.0);
  noteMaxValueValue_->SetUserValue(MTaggedValue::FromOwned(new ParameterTag(adapter, *this)));
  noteMaxValueValue_->SetTextConverter(&ConvertNoteMaxValueText);
  noteMaxValue = new MTracker(values, MString("MaxValue"), noteMaxValueValue_, true);
  Labeled(*values, "Max value", *noteMaxValue, kNoteMaxHelp);
  valueControls.push_back(noteMinValue);
  valueControls.push_back(noteMaxValue);
}

void MControllerEditor::BuildTrigger() {
  // There is a single trigger record, so its value objects are bound to it for good. Refresh only
  // redraws them, and no member is kept for rebinding.
  auto& trigger = adapter.presetChangeController;
  triggerPanel = MakePanel(this, "PresetSwitchTrigger", "Preset switch trigger", MCaptionType::Normal, kTriggerHelp);
  Stack(*this, *triggerPanel);
  triggerEnable = AddCaptionToggle(*triggerPanel, "Enable", &triggerEnabledShown_, nullptr, true);
  triggerEnable->onClick.AddHandler(this, &MControllerEditor::OnEnableChanged);
  // Cleared before the Learn button is linked to it, so the button starts switched off.
  triggerLearning = false;
  triggerLearn = AddCaptionToggle(*triggerPanel, "Learn", &triggerLearning, kLearnHelp, false);
  NewGrid(*triggerPanel, 2);
  triggerChannel =
      new MSwitcher(triggerPanel, MString("Channel"),
                    new ListValue(&trigger.channel, kChannelNames, int32_t(std::size(kChannelNames))), true);
  Labeled(*triggerPanel, "Channel", *triggerChannel, kChannelHelp);
  triggerController =
      new MSwitcher(triggerPanel, MString("Controller"),
                    new ControllerValue(&trigger.controller, controllerNames, kControllerEntries), true);
  Labeled(*triggerPanel, "Controller", *triggerController, kControllerHelp);
}

// --- binding ------------------------------------------------------------------------------------

int32_t MControllerEditor::GetControllerRow() const {
  // No selection, or a list not yet made, counts as row 0. CurrentController can therefore return
  // a reference without a check; GetNoteRow does the same for the notes.
  const int32_t row = controllerList != nullptr ? controllerList->selectedIndex : 0;
  return row >= 0 && row < MController::kCount ? row : 0;
}

int32_t MControllerEditor::GetNoteRow() const {
  const int32_t row = noteList != nullptr ? noteList->selectedIndex : 0;
  return row >= 0 && row < MNoteController::kCount ? row : 0;
}

MController& MControllerEditor::CurrentController() { return adapter.controllers[GetControllerRow()]; }
MNoteController& MControllerEditor::CurrentNoteController() { return adapter.noteControllers[GetNoteRow()]; }

void MControllerEditor::Refresh() {
  // Nothing to bind while the window is being built.
  if (triggerController == nullptr) return;
  // Held over the whole rebinding, so that code taking the window lock cannot see controls of two
  // different rows. ApplyEnabledStates takes the same lock again, which relies on its holder being
  // able to enter it twice.
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  ApplyEnabledStates();
  const int32_t row = GetControllerRow();
  MController& slot = adapter.controllers[row];
  controllerParameter->SetContent(MContentRef::FromText(slot.name, kSingleLineCentred));
  controllerChannelValue_->Rebind(&slot.channel);
  controllerNumberValue_->Rebind(&slot.controller);
  // The link moves to another flag and the flags stay as they are. With Learn on in row 2,
  // selecting row 5 shows that row's state while row 2 goes on learning.
  controllerLearn->switchedLink = MValueLink<bool>(&controllerLearning[row]);
  controllerValueValue_->Rebind(&slot.valueRecord.asFloat.value);
  controllerMaxValueValue_->Rebind(&slot.maxValueRecord.asFloat.value);
  controllerDepthValue_->Rebind(&slot.rangeRecord.asFloat.value);
  controllerRangeModeValue_->Rebind(&slot.rangeMode);
  // The record's state is reduced to 0 or 1, the two values the check box's byte takes.
  controllerInvert->SetValue(MValueLink<uint8_t>::Holding(slot.invertRecord.asBool.state.Load() != 0 ? 1 : 0));

  const int32_t noteRow = GetNoteRow();
  MNoteController& note = adapter.noteControllers[noteRow];
  noteParameter->SetContent(MContentRef::FromText(note.name, kSingleLineCentred));
  noteChannelValue_->Rebind(&note.channel);
  noteNumberValue_->Rebind(&note.note);
  noteLearn->switchedLink = MValueLink<bool>(&noteLearning[noteRow]);
  noteModeValue_->Rebind(&note.mode);
  noteMinValueValue_->Rebind(&note.valueRecord.asFloat.value);
  noteMaxValueValue_->Rebind(&note.maxValueRecord.asFloat.value);

  // The trigger controls were not rebound, but a loaded preset may have changed their record, so
  // they are redrawn with the others.
  for (MControl* control : {static_cast<MControl*>(controllerChannel), static_cast<MControl*>(controllerNumber),
                            static_cast<MControl*>(controllerRangeMode), static_cast<MControl*>(noteChannel),
                            static_cast<MControl*>(noteNumber), static_cast<MControl*>(noteMode),
                            static_cast<MControl*>(triggerChannel), static_cast<MControl*>(triggerController)})
    control->Refresh();
  for (MControlValue* control : valueControls) control->Refresh();
  controllerInvert->Refresh();
}

// The lighter refresh for changed values: the rows stay bound as they are, and only the lists, the
// inversion and the value controls are brought up to date.
void MControllerEditor::RefreshFromAutomation() {
  if (triggerController == nullptr) return;
  controllerList->Invalidate();
  noteList->Invalidate();
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    const uint8_t invert = CurrentController().invertRecord.asBool.state.Load() != 0 ? 1 : 0;
    // The check box holds a copy, so it is set anew, but only on a real difference. The value
    // controls read their records and need no more than a redraw.
    if (invert != invertShown_) controllerInvert->SetValue(MValueLink<uint8_t>::Holding(invert));
  }
  for (MControlValue* control : valueControls) control->Refresh();
}

void MControllerEditor::ApplyEnabledStates() {
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  // The copies feed the Enable buttons and the panel flags below grey out the contents. Both come
  // from the adapter, so a loaded preset shows in them too.
  controllersEnabledShown_ = adapter.controllersEnabled;
  notesEnabledShown_ = adapter.noteControllersEnabled;
  triggerEnabledShown_ = adapter.presetChangeController.enabled;
  controllersPanel->flags.childrenEnabled = adapter.controllersEnabled;
  notesPanel->flags.childrenEnabled = adapter.noteControllersEnabled;
  triggerPanel->flags.childrenEnabled = adapter.presetChangeController.enabled;
}

// --- handlers -----------------------------------------------------------------------------------

void MControllerEditor::OnEnableChanged(MOnItemParams<MCaptionButton*>& params) {
  // The click switched the button's own state: the adapter takes it.
  if (params.item == controllersEnable) adapter.controllersEnabled = controllersEnabledShown_;
  // Only the clicked button's copy is written, so the other two flags in the adapter cannot be
  // overwritten by an older copy.
  if (params.item == notesEnable) adapter.noteControllersEnabled = notesEnabledShown_;
  if (params.item == triggerEnable) adapter.presetChangeController.enabled = triggerEnabledShown_;
  // Copies all three flags back and enables or disables the panels' contents to match.
  ApplyEnabledStates();
  Update();
}

void MControllerEditor::OnInvertChanged(MOnNotifyParams&) {
  // Goes to the slot selected now; Refresh has put that slot's state into the box before.
  CurrentController().invertRecord.asBool.state = invertShown_;
}

void MControllerEditor::OnControllerLearned(Learned& params) {
  // The event carries the channel in x and the controller number in y. Both are limited before
  // they are stored, so a negative number becomes 0.
  const int32_t channel = std::clamp(params.item.x, 0, MController::kMaximalChannel);
  const int32_t number = std::clamp(params.item.y, 0, MController::kMaximalController);
  bool wrote = false;
  // All learning rows take the event, not just the selected one: with rows 0 and 3 armed, both get
  // the same channel and number. The flags stay set, so the next event overwrites them until Learn
  // is switched off.
  for (int32_t i = 0; i < MController::kCount; ++i) {
    if (!controllerLearning[i]) continue;
    adapter.controllers[i].channel = channel;
    adapter.controllers[i].controller = number;
    wrote = true;
  }
  // Incoming MIDI without a learning row causes no rebinding and no redraw.
  if (wrote) RefreshAndUpdate();
  // The trigger learns independently of the rows and can take the same event. Its controls are
  // fixed to their record, so a redraw is enough.
  if (triggerLearning) {
    adapter.presetChangeController.channel = channel;
    adapter.presetChangeController.controller = number;
    triggerChannel->Refresh();
    triggerController->Refresh();
    triggerPanel->Update();
  }
}

// As for controllers, but x and y are channel and note, and the trigger takes no part because it
// reacts to controllers.
void MControllerEditor::OnNoteLearned(Learned& params) {
  const int32_t channel = std::clamp(params.item.x, 0, MController::kMaximalChannel);
  const int32_t note = std::clamp(params.item.y, 0, MNoteController::kMaximalNote);
  bool wrote = false;
  for (int32_t i = 0; i < MNoteController::kCount; ++i) {
    if (!noteLearning[i]) continue;
    adapter.noteControllers[i].channel = channel;
    adapter.noteControllers[i].note = note;
    wrote = true;
  }
  if (wrote) RefreshAndUpdate();
}

template <class Record>
void MControllerEditor::ChangeParameter(Record& record) {
  // The record was chosen before the selector opened, so the choice goes to that slot even if
  // another row is selected meanwhile.
  const int32_t chosen = adapter.SelectParameter(record.index);
  // A cancelled selection comes back as -1 and leaves name and index untouched, as does an index
  // beyond the parameter count.
  if (chosen < 0 || chosen >= adapter.GetParameterCount()) return;
  // Name and index describe the same parameter and are changed together; the button shows the
  // name, while the converters use the index.
  record.name = adapter.GetParameterID(chosen);
  record.index = chosen;
  RefreshAndUpdate();
}

void MControllerEditor::OnChangeControllerParameter(MOnClickParams&) { ChangeParameter(CurrentController()); }
void MControllerEditor::OnChangeNoteParameter(MOnClickParams&) { ChangeParameter(CurrentNoteController()); }

// A converter receives just the value and the text, so the choice of list and of record is fixed
// by having one function for each of the four fields.
MString MControllerEditor::ConvertValueText(MValue& value, const MString& text) {
  return ConvertThrough(value, text, false, false);
}
MString MControllerEditor::ConvertMaxValueText(MValue& value, const MString& text) {
  return ConvertThrough(value, text, false, true);
}
MString MControllerEditor::ConvertNoteMinValueText(MValue& value, const MString& text) {
  return ConvertThrough(value, text, true, false);
}
MString MControllerEditor::ConvertNoteMaxValueText(MValue& value, const MString& text) {
  return ConvertThrough(value, text, true, true);
}

// --- presets ------------------------------------------------------------------------------------

bool MControllerEditor::GetPresetName(const MXMLItem& element, MContentRef& caption) {
  // Captions come from the adapter, so it decides how a preset is named here as well.
  return adapter.GetPresetName(element, caption);
}

bool MControllerEditor::SavePreset(MXMLItem& element, uint32_t presetCount, MObject* parent, bool skipQuestion) {
  // The name is asked for first; when that fails or is cancelled, no controller data is written to
  // the element. Without a parent the question belongs to this window.
  if (!AskNewPresetName(element, presetCount, parent != nullptr ? parent : this, skipQuestion)) return false;
  // The first argument gives the direction: 1 writes the records to the element, and LoadPreset
  // passes 0 to read them. StoreControllers serves both, so the two cannot list different fields
  // here.
  MXMLStoreContext context(1, &element);
  adapter.StoreControllers(context);
  return true;
}

bool MControllerEditor::LoadPreset(MXMLItem& element) {
  MXMLStoreContext context(0, &element);
  adapter.StoreControllers(context);
  // The lists draw from the adapter's records, which have just been replaced.
  controllerList->Invalidate();
  noteList->Invalidate();
  Update();
  // Loading can change names, enabled flags and the inversion, which the window shows through
  // copies or set texts, so a mere repaint would leave them old.
  Refresh();
  return true;
}
