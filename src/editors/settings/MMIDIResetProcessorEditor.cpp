/*
 * Builds the settings panel of a MIDI reset processor and carries changes in two ways. The check
 * boxes and the caption switch edit copies held in the editor, which TakeFlags reads from the
 * processor and the two handlers write back. The velocity, note, phase and channel controls work
 * on the processor's fields directly and need no handler here.
 */
#include "editors/settings/MMIDIResetProcessorEditor.h"

#include "controls/buttons/MCaptionButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MControlContent.h"
#include "controls/values/MSwitcher.h"
#include "controls/values/MValueButton.h"
#include "dsp/midi/MMIDIResetProcessor.h"
#include "editors/records/MRecordValue.h"
#include "foundation/MTranslationTable.h"
#include "graphics/MTextLayout.h"
#include "values/MUnitValues.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"

#include <new>

namespace {

constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr int32_t kMinimalWidth = 200;

// The position in the table is the channel index: 0 is All and 1 to 16 name themselves, so index
// 10 shows "10". The count 17 is repeated where the switcher is built and has to change with this
// table.
const char* const kChannelNames[17] = {"All", "1",  "2",  "3",  "4",  "5",  "6",  "7", "8",
                                       "9",   "10", "11", "12", "13", "14", "15", "16"};

using MRelaxedPercents = MRecordValue<MValuePercents, double>;
using MRelaxedNote = MRecordValue<MValueNumber<int, int, 1, 0>, int>;
using MRelaxedDegrees = MRecordValue<MValueDegreesFrom01, double>;

MString T(const char* text) { return TranslateText(MString(text)); }
MContentRef Caption(const char* text) { return MContentRef::FromText(T(text), kTextFlags); }

}  // namespace

MMIDIResetProcessorEditor* MMIDIResetProcessorEditor::Create(MMIDIResetProcessor& processor, MControl* parent,
                                                             int32_t kind) {
  // Running out of memory becomes a null result; other exceptions pass through to the caller.
  try {
    return new MMIDIResetProcessorEditor(parent, processor, kind);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

MMIDIResetProcessorEditor::MMIDIResetProcessorEditor(MControl* parent, MMIDIResetProcessor& processor, int32_t kind)
    : MPanel(parent, MString("MIDIResetEditor"), true), processor_(processor) {
  SetControlType(MControlType::Panel);
  if (parent == nullptr) {
    InitAsWindow(nullptr, T("MIDI reset settings"), false, {0, 0}, {0, 0});
    SetControlType(MControlType::Window);
  }
  minimalClientSize.x = kMinimalWidth;
  flags.savesubcontrolstate = false;
  // The copies are loaded before any control links to them, and childrenEnabled on the next line
  // depends on enabledState_.
  TakeFlags();
  flags.childrenEnabled = enabledState_;
  // A window keeps "MIDI reset settings" as its title.
  if (parent != nullptr) SetCaption(T("MIDI reset"), MCaptionType::Normal);
  SetHelp(
      T("<name>MIDI reset panel</name> configures MIDI reset feature, which will reset the oscillator when a MIDI "
        "note is received. This way you can make the oscillator \"in-sync\" with your playing. Note that once you "
        "enable it, the oscillator will not be in phase-sync with the host."));
  layoutRatio.y = 0;

  auto* top = new MLayoutTop(this);
  // The slot is a reference to one of the editor's public pointers, so the loop below stores each
  // new box in noteOn and its siblings. The array order is also the index into boxStates_, which
  // TakeFlags and OnBoxChanged use with fixed numbers: 2, for example, is note-off in all three
  // places.
  struct Box {
    MCheckBox*& slot;
    const char* id;
    const char* caption;
    const char* help;
  } boxes[] = {
      {noteOn, "NoteOn", "Note-on",
       "<name>Note-on</name> controls if the MIDI reset should occur when a note is pressed."},
      {noteOnOnlyFirst, "NoteOnOnlyFirst", "Note-on only first",
       "<name>Note-on only first</name> controls if the MIDI reset should occur when a note is pressed only if it is "
       "the first note (thus no other note is being held)."},
      {noteOff, "NoteOff", "Note-off",
       "<name>Note-off</name> controls if the MIDI reset should occur when a note is released."},
      {noteOffOnlyLast, "NoteOffOnlyLast", "Note-off only last",
       "<name>Note-off only last</name> controls if the MIDI reset should occur when a note is released only if it "
       "is the last note (thus no other note is being held afterwards)."},
  };
  for (int32_t i = 0; i < 4; ++i) {
    Box& box = boxes[i];
    box.slot = new MCheckBox(this, MString(box.id), Caption(box.caption), MValueLink<uint8_t>(&boxStates_[i]));
    box.slot->SetHelp(T(box.help));
    box.slot->changed.AddHandler(this, &MMIDIResetProcessorEditor::OnBoxChanged);
    top->AppendControl(*box.slot);
  }

  // Four columns hold two captioned controls a row; with kind 0, the trackers, two columns leave
  // each control a row of its own.
  new MLayoutGrid(this, kind != 0 ? 4 : 2, 0);
  enabledButton = new MCaptionButton(MString("enabled"), MContentRef::FromIcon(MStdIcon::Enable, 0), true,
                                     MValueLink<bool>(&enabledState_));
  enabledButton->help = T("<name><img icon=enable> button</name> enables or disables the feature.");
  enabledButton->onClick.AddHandler(this, &MMIDIResetProcessorEditor::OnEnabledClicked);
  AddOwnedObject(enabledButton);

  auto percents = [](MRelaxedAtomic<double>& field, double defaultValue) {
    auto* value = new MRelaxedPercents(field, 0.0, 1.0);
    value->SetDefaultValue(defaultValue);
    return value;
  };
  // Notes run over the MIDI range 0 to 127, with steps of 1 and 10. The value refers to the
  // processor's field itself, so an edit needs no copying back.
  auto note = [](MRelaxedAtomic<int32_t>& field, int defaultValue) {
    auto* value = new MRelaxedNote(field, 0, 127);
    value->SetSmallStep(1);
    value->SetLargeStep(10);
    value->SetDefaultValue(defaultValue);
    return value;
  };
  auto* phase = new MRelaxedDegrees(processor.phase, 0.0, 1.0);
  phase->SetDefaultValue(0.0);
  // The values are allocated while this array is filled, so each one is still without an owner
  // until CreateValueControl takes it, as its final true asks.
  struct Row {
    const char* id;
    const char* caption;
    const char* help;
    MValue* value;
  } rows[] = {
      {"MinVelocity", "Min velocity", "<name>Min velocity</name> defines the minimum velocity to reset the oscillator.",
       percents(processor.minVelocity, 0.0)},
      {"MaxVelocity", "Max velocity", "<name>Max velocity</name> defines the maximum velocity to reset the oscillator.",
       percents(processor.maxVelocity, 1.0)},
      {"MinNote", "Min note", "<name>Min note</name> defines the minimum note to reset the oscillator.",
       note(processor.minNote, 0)},
      {"MaxNote", "Max note", "<name>Max note</name> defines the maximum note to reset the oscillator.",
       note(processor.maxNote, 127)},
      {"Phase", "Phase", "<name>Phase</name> defines initial oscillator phase after reset.", phase},
  };
  for (const Row& row : rows) {
    MControlValue* control = CreateValueControl(*this, kind, Caption(row.caption), MString(row.id), row.value, true);
    // Without a control nobody has taken the value, so it is deleted here; the remaining rows are
    // still built.
    if (control == nullptr) {
      delete row.value;
      continue;
    }
    control->SetHelp(T(row.help));
  }

  // A new two-column grid gives the channel a row of its own, whichever column count the controls
  // above use.
  new MLayoutGrid(this, 2, 0);
  auto* channels =
      new MSwitcher(this, MString("Channel"), new MRecordEnumValue(processor.channel, kChannelNames, 17), true);
  channels->SetHelp(T("<name>Channel</name> defines note MIDI channel to reset the oscillator."));
  AddLabeledControl(*this, Caption("Channel"), *channels);
}

MMIDIResetProcessorEditor::~MMIDIResetProcessorEditor() {
  // The check boxes and the switch refer to members of this object.
  DeleteChildren(0);
}

// Loads the copies that the boxes and the switch are linked to. The boxes link to uint8_t, hence
// the conversion to 1 or 0.
void MMIDIResetProcessorEditor::TakeFlags() {
  boxStates_[0] = processor_.onNoteOn ? 1 : 0;
  boxStates_[1] = processor_.noteOnOnlyFirst ? 1 : 0;
  boxStates_[2] = processor_.onNoteOff ? 1 : 0;
  boxStates_[3] = processor_.noteOffOnlyLast ? 1 : 0;
  enabledState_ = processor_.resetEnabled;
}

// The four flags are written back together, whichever box changed. The copies must therefore be
// current: code that sets these flags on the processor directly has to call Refresh, or the next
// change of a box brings the old ones back.
void MMIDIResetProcessorEditor::OnBoxChanged(MOnNotifyParams&) {
  processor_.onNoteOn = boxStates_[0] != 0;
  processor_.noteOnOnlyFirst = boxStates_[1] != 0;
  processor_.onNoteOff = boxStates_[2] != 0;
  processor_.noteOffOnlyLast = boxStates_[3] != 0;
}

void MMIDIResetProcessorEditor::OnEnabledClicked(MOnItemParams<MCaptionButton*>&) {
  // The processor gets the state first because UpdateChildrenEnabled reads it from there, not from
  // enabledState_.
  processor_.resetEnabled = enabledState_;
  UpdateChildrenEnabled();
}

void MMIDIResetProcessorEditor::UpdateChildrenEnabled() {
  flags.childrenEnabled = processor_.resetEnabled;
  Update();
}

void MMIDIResetProcessorEditor::Refresh() {
  // The copies come before the base class's refresh, since the boxes and the switch show these
  // members and would otherwise keep the old states.
  TakeFlags();
  flags.childrenEnabled = enabledState_;
  MPanel::Refresh();
}
