// The MIDI reset panel on the off-screen backend: the enabled switch, the
// clamping of stored settings, the control kinds and grids, the channel
// names, the window form, and the audio thread reading the settings while
// the panel writes them.

#include "controls/buttons/MCaptionButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/core/ControlFixture.h"
#include "controls/values/MControlValue.h"
#include "controls/values/MKnob.h"
#include "controls/values/MTracker.h"
#include "controls/values/MValueButton.h"
#include "dsp/midi/MMIDIResetProcessor.h"
#include "editors/settings/MMIDIResetProcessorEditor.h"
#include "support/MStringPrinting.h"
#include "windowing/layout/MLayoutGrid.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

using namespace vellisant::test;

// Replaces the reset with a counter. It is atomic because the last test runs ProcessNote on a
// second thread, where a reset may arrive, and relaxed order is enough for a mere count.
class CountingReset : public MMIDIResetProcessor {
 public:
  void Reset() override { resets.fetch_add(1, std::memory_order_relaxed); }
  std::atomic<int> resets{0};
};

// The controls whose class changes with the kind. The channel is left out and is handled by its
// own ID.
const char* const kValueIds[] = {"MinVelocity", "MaxVelocity", "MinNote", "MaxNote", "Phase"};

class MIDIResetProcessorEditorTest : public ControlTest {
 protected:
  MIDIResetProcessorEditorTest() {
    root.size = {600, 500};
    MakeWindow(root);
  }
  // Runs before the members are destroyed, so the editor goes while the processor it writes to is
  // still there.
  ~MIDIResetProcessorEditorTest() override { delete editor; }

  // Frees the previous editor itself, so tests may call it in a loop, but a reference from an
  // earlier call dangles afterwards. The processor stays the same, and its settings carry over
  // from one opening to the next.
  MMIDIResetProcessorEditor& Open(int32_t kind = 0) {
    delete editor;
    editor = MMIDIResetProcessorEditor::Create(processor, &root, kind);
    root.SetClientControl(editor);
    return *editor;
  }
  static MControl* Find(MControl* from, const char* id) {
    if (from->GetID() == MString(id)) return from;
    for (int32_t i = 0; i < from->children.GetCount(); ++i)
      if (MControl* found = Find(from->GetChild(i), id)) return found;
    return nullptr;
  }
  MControlValue* Value(const char* id) { return dynamic_cast<MControlValue*>(Find(editor, id)); }
  // State first, event second, so that the handler finds the switch already in its new position.
  void ClickEnabled(bool on) {
    editor->enabledButton->SetSwitchedOn(on);
    editor->enabledButton->onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, nullptr, editor->enabledButton});
  }
  MLayoutGrid* ValueGrid() {
    // Takes the first grid from the front, so the grid of the values has to come before any other
    // in the layouts.
    for (int32_t i = 0; i < editor->layouts.GetCount(); ++i)
      if (auto* grid = dynamic_cast<MLayoutGrid*>(editor->layouts.GetAt(i))) return grid;
    return nullptr;
  }

  MControl root{nullptr, MString("root")};
  CountingReset processor;
  MMIDIResetProcessorEditor* editor = nullptr;
};

TEST_F(MIDIResetProcessorEditorTest, TheSwitchEnablesEveryControlAtOnce) {
  // Switched off before opening, so the controls must start disabled without a click.
  processor.resetEnabled = false;
  MMIDIResetProcessorEditor& panel = Open();
  EXPECT_EQ(ToUtf8(panel.caption), "MIDI reset");
  const char* ids[] = {"NoteOn",      "NoteOnOnlyFirst", "NoteOff", "NoteOffOnlyLast", "MinVelocity",
                       "MaxVelocity", "MinNote",         "MaxNote", "Phase",           "Channel"};
  for (const char* id : ids) {
    ASSERT_NE(Find(editor, id), nullptr) << id;
    EXPECT_FALSE(Find(editor, id)->IsEffectivelyEnabled()) << id;
  }
  ClickEnabled(true);
  EXPECT_TRUE(processor.resetEnabled);
  for (const char* id : ids) EXPECT_TRUE(Find(editor, id)->IsEffectivelyEnabled()) << id;
  ClickEnabled(false);
  EXPECT_FALSE(processor.resetEnabled);
  EXPECT_FALSE(Find(editor, "Phase")->IsEffectivelyEnabled());
}

TEST_F(MIDIResetProcessorEditorTest, StoredSettingsAreClampedAndShownByName) {
  // Each limit is clamped by itself to 0 .. 127: 130 becomes 127 and -4 becomes 0. The lowest note
  // thus ends above the highest, and opening the panel does not swap them.
  processor.minNote = 130;
  processor.maxNote = -4;
  processor.channel = 0;
  Open();
  EXPECT_EQ(processor.minNote, 127);
  EXPECT_EQ(processor.maxNote, 0);
  EXPECT_EQ(ToUtf8(Value("Channel")->GetValue()->FormatValue()), "All");
  // Steps match the stored channel: 0 is shown as "All" and 16 as "16". The value writes the
  // processor directly, without the control's event being fired.
  ASSERT_TRUE(Value("Channel")->GetValue()->SetStep(16));
  EXPECT_EQ(processor.channel, 16);
  EXPECT_EQ(ToUtf8(Value("Channel")->GetValue()->FormatValue()), "16");
  // Written behind the control's back, and the text still follows, so the value reads the
  // processor each time it is formatted: 0.5 x 360 = 180 degrees.
  processor.phase = 0.5;
  EXPECT_EQ(ToUtf8(Value("Phase")->GetValue()->FormatValue()), "180\u00b0 (50.0%)");
}

TEST_F(MIDIResetProcessorEditorTest, KindsGiveTheirControlsAndGrids) {
  struct Case {
    int32_t kind;
    int32_t columns;
  } cases[] = {{0, 2}, {1, 4}, {2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Open(c.kind);
    ASSERT_NE(ValueGrid(), nullptr);
    EXPECT_EQ(ValueGrid()->GetColumnCount(), c.columns);
    for (const char* id : kValueIds) {
      MControl* control = Value(id);
      ASSERT_NE(control, nullptr) << id;
      // The three checks together ask for exactly one class for each kind, so a wrong class fails
      // twice.
      EXPECT_EQ(dynamic_cast<MTracker*>(control) != nullptr, c.kind == 0) << id;
      EXPECT_EQ(dynamic_cast<MKnob*>(control) != nullptr, c.kind == 1) << id;
      EXPECT_EQ(dynamic_cast<MValueButton*>(control) != nullptr, c.kind == 2) << id;
    }
  }
}

TEST_F(MIDIResetProcessorEditorTest, TheCheckBoxesWriteTheirFlags) {
  Open();
  EXPECT_TRUE(processor.onNoteOn);
  editor->noteOn->Toggle(0, 0);
  editor->noteOffOnlyLast->Toggle(0, 0);
  // The pending events run before the flags are read, so that whatever the toggles have queued has
  // taken effect.
  GetGlobalEventProcessor().ProcessPendingEvents();
  EXPECT_FALSE(processor.onNoteOn);
  EXPECT_TRUE(processor.noteOffOnlyLast);
  // Its neighbour was toggled and this one was not, so the boxes must not share a flag.
  EXPECT_FALSE(processor.noteOnOnlyFirst);
}

TEST_F(MIDIResetProcessorEditorTest, WithoutAParentThePanelIsAWindow) {
  // Kept in a local and not in the fixture's editor, so the test has to delete the window itself.
  MMIDIResetProcessorEditor* window = MMIDIResetProcessorEditor::Create(processor, nullptr, 0);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->flags.topLevel);
  EXPECT_EQ(ToUtf8(window->caption), "MIDI reset settings");
  EXPECT_GE(window->minimalClientSize.x, 200);
  delete window;
}

// The panel writes the settings while the audio thread filters notes with
// them; each field is read and written whole.
class MIDIResetProcessorEditorRace : public MIDIResetProcessorEditorTest {};

TEST_F(MIDIResetProcessorEditorRace, NotesFlowWhileTheControlsChange) {
  processor.resetEnabled = true;
  Open(2);
  std::atomic<bool> stop{false};
  // The lambda takes the processor and the stop flag by reference, so both must outlive the
  // thread. The note event is its own local and is not shared.
  std::thread audio([&] {
    MMIDIResetProcessor::NoteEvent event;
    event.velocity = 0.5;
    for (uint32_t i = 0; !stop.load(std::memory_order_relaxed); ++i) {
      // Runs through all 128 notes and 16 channels, with even rounds as note on and odd ones as
      // note off.
      event.note = uint8_t(i % 128);
      event.on = (i & 1) == 0;
      event.channel = uint8_t(i % 16);
      event.channelCount = event.on ? 1 : 0;
      processor.ProcessNote(event);
    }
  });
  for (int round = 0; round < 200; ++round) {
    for (const char* id : kValueIds) {
      MControlValue* control = Value(id);
      ASSERT_NE(control, nullptr);
      // Goes from 0 to 1 in ten positions with both ends included: round 0 gives 0 and round 9
      // gives 9 / 9 = 1.
      control->GetValue()->SetNormalized((round % 10) / 9.0);
    }
    // Covers the 17 steps 0 .. 16, with "All" at step 0.
    Value("Channel")->GetValue()->SetStep(round % 17);
    editor->noteOn->Toggle(0, 0);
    editor->noteOff->Toggle(0, 0);
    GetGlobalEventProcessor().ProcessPendingEvents();
    // Off in rounds 0, 3, 6 and so on, so the audio thread meets the switch in both states.
    ClickEnabled(round % 3 != 0);
  }
  // The thread has to end before the fixture is torn down, and after the join the reads below have
  // no other thread beside them.
  stop = true;
  audio.join();
  EXPECT_GE(processor.minNote, 0);
  EXPECT_LE(processor.maxNote, 127);
}

}  // namespace
