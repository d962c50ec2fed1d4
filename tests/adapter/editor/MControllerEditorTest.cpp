// "MIDI settings" on the product's adapter: how the window opens from the
// main menu and from "Attach MIDI controller", learning from MIDI fed on
// another thread as the audio thread feeds it, the enabled states, values
// typed in the target's units, the controller vocabulary, the names of
// records without one and the window's presets.

#include "adapter/editor/AdapterEditorFixture.h"
#include "adapter/editor/MControllerEditor.h"
#include "adapter/editor/SelectorScript.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/values/MSwitcher.h"
#include "controls/values/MTracker.h"
#include "foundation/ExpectMException.h"
#include "foundation/threads/MEventProcessor.h"
#include "streams/xml/MXMLItem.h"

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vellisant::test;
using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;
using Editor = MControllerEditor;

class ControllerEditorTest : public AdapterEditorFixture {
 protected:
  void SetUp() override {
    AdapterEditorFixture::SetUp();
    MakeOffscreenEditorContext(GetModuleInstance());
  }

  Editor* Window() { return dynamic_cast<Editor*>(adapter->controllerEditor); }

  // MIDI as the audio thread receives it, then the GUI's delivery of the
  // learning reports.
  template <class F>
  void FromAudioThread(F&& feed) {
    std::thread audio([&] { feed(*adapter); });
    audio.join();
    adapter->DeliverMIDIReports();
    Deliver();
  }
  static void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  // An element as text: its name, attributes and children.
  static std::string Dump(const MXMLItem& item) {
    std::string text = "<" + ToUTF8String(item.GetName());
    for (int32_t i = 0; i < item.GetAttributeCount(); ++i)
      text += " " + ToUTF8String(item.GetAttributeAt(i).name) + "=" + ToUTF8String(item.GetAttributeAt(i).value);
    text += ">";
    for (int32_t i = 0; i < item.GetSubItemCount(); ++i) text += Dump(*item.GetSubItemAt(i));
    return text + "</>";
  }
  static std::string Shown(MControlValue& control) { return ToUTF8String(control.GetValue()->GetText()); }

  // The first parameter whose identifier contains the text.
  int32_t ParameterWith(const char* text) {
    for (int32_t i = 0; i < adapter->GetParameterCount(); ++i)
      if (ToUTF8String(adapter->GetParameterID(i)).find(text) != std::string::npos) return i;
    return -1;
  }

  ModalScript script;
};

TEST_F(ControllerEditorTest, FromTheMainMenuTheFirstRecordIsCurrentWithoutLearning) {
  adapter->OpenMIDISettings();
  Editor* window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ToUTF8String(window->id), "MIDISettings");
  EXPECT_EQ(ToUTF8String(window->caption), "MIDI settings");
  EXPECT_TRUE(window->flags.windowCreated);
  EXPECT_EQ(window->controllerList->selectedIndex, 0);
  EXPECT_EQ(window->controllerList->GetCount(), 32);
  EXPECT_EQ(window->noteList->GetCount(), 32);
  EXPECT_FALSE(window->controllerLearn->IsSwitchedOn());
  for (bool learning : window->controllerLearning) EXPECT_FALSE(learning);
  EXPECT_EQ(ChildIds(*window), (std::vector<std::string>{"Controllers", "Notes", "PresetSwitchTrigger", "okbutton"}));
  EXPECT_NE(Button(*window, "presetbutton"), nullptr);
  EXPECT_EQ(ToUTF8String(window->presetManager.GetId()), "VellisantControllers");
  EXPECT_NE(Button(*window->controllersPanel, "Enable"), nullptr);

  // Opening again replaces the window; closing it leaves none open.
  adapter->OpenMIDISettings();
  ASSERT_NE(Window(), nullptr);
  Window()->buttons->okButton->onClick.Fire(MOnClickParams{nullptr, Window()->buttons->okButton, 0, 0});
  Window()->CloseWithResult(1);
  Deliver();
  EXPECT_EQ(adapter->controllerEditor, nullptr);
}

TEST_F(ControllerEditorTest, AttachingOpensOnThePreparedRecordLearningAndMIDIFillsChannelAndController) {
  adapter->controllers[0].enabledRecord.asBool.state = 1;
  adapter->controllers[0].name = "Something else";
  adapter->controllersEnabled = true;
  const int32_t target = ParameterWith("LFO 1 - ");
  ASSERT_GE(target, 0);
  adapter->AttachMIDIController(adapter->GetParameterID(target));
  Editor* window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->controllerList->selectedIndex, 1);
  EXPECT_TRUE(window->controllerLearn->IsSwitchedOn());
  EXPECT_EQ(ToUTF8String(window->controllerParameter->GetContent().GetData().GetText()),
            ToUTF8String(adapter->GetParameterID(target)));

  FromAudioThread([](EffectAdapter& a) { a.ProcessMIDIController(0, 0.0, 4, 74, 0.25); });
  EXPECT_EQ(adapter->controllers[1].channel.Load(), 5);
  EXPECT_EQ(adapter->controllers[1].controller.Load(), 74);
  EXPECT_EQ(adapter->controllers[0].controller.Load(), 1);
  EXPECT_EQ(Shown(*window->controllerChannel), "5");
  EXPECT_EQ(Shown(*window->controllerNumber), "74 - Brightness");

  // Moving on with Learn on: the first record keeps learning, the new row
  // learns once switched on, and one message reaches both.
  window->controllerList->SetSelected(6, true);
  Deliver();
  EXPECT_FALSE(window->controllerLearn->IsSwitchedOn());
  Click(*window->controllerLearn);
  EXPECT_TRUE(window->controllerLearning[6]);
  EXPECT_TRUE(window->controllerLearning[1]);
  FromAudioThread([](EffectAdapter& a) { a.ProcessPitchBend(0, 0.0, 0, 0.5); });
  EXPECT_EQ(adapter->controllers[1].controller.Load(), 129);
  EXPECT_EQ(adapter->controllers[6].controller.Load(), 129);
  EXPECT_EQ(adapter->controllers[6].channel.Load(), 1);
  EXPECT_EQ(Shown(*window->controllerNumber), "Pitch-bend");
}

TEST_F(ControllerEditorTest, AftertouchPitchBendAndTheVelocitiesAreControllers128To131) {
  adapter->OpenMIDISettings();
  Editor* window = Window();
  ASSERT_NE(window, nullptr);
  struct Case {
    int32_t number;
    const char* text;
  } cases[] = {{0, "0 - Bank select"}, {3, "3"},
               {7, "7 - Main volume"}, {71, "71 - Timbre/harmonic content"},
               {127, "127 - Poly on"}, {128, "Aftertouch"},
               {129, "Pitch-bend"},    {130, "Velocity (on & off)"},
               {131, "Velocity (on)"}};
  ASSERT_EQ(window->controllerNames.GetCount(), 132);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(ToUTF8String(window->controllerNames[c.number]), c.text);
    adapter->controllers[0].controller = c.number;
    EXPECT_EQ(Shown(*window->controllerNumber), c.text);
  }
  // Learning takes them from the messages, the trigger's Learn too.
  window->controllerLearning[0] = true;
  Click(*window->triggerLearn);
  FromAudioThread([](EffectAdapter& a) { a.ProcessAftertouch(0, 0.0, 2, 60, 0.5); });
  EXPECT_EQ(adapter->controllers[0].controller.Load(), 128);
  EXPECT_EQ(adapter->controllers[0].channel.Load(), 3);
  EXPECT_EQ(adapter->presetChangeController.controller.Load(), 128);
  EXPECT_EQ(adapter->presetChangeController.channel.Load(), 3);
  EXPECT_EQ(Shown(*window->triggerController), "Aftertouch");
  Click(*window->triggerLearn);
  // A note reports velocity (131) as a controller and its number as a note.
  window->noteLearning[2] = true;
  FromAudioThread([](EffectAdapter& a) {
    MMIDIProcessorBase::NoteEvent note;
    note.channel = 9;
    note.note = 64;
    note.velocity = 0.8;
    note.on = true;
    a.ProcessNote(note);
  });
  EXPECT_EQ(adapter->controllers[0].controller.Load(), 131);
  EXPECT_EQ(adapter->noteControllers[2].note.Load(), 64);
  EXPECT_EQ(adapter->noteControllers[2].channel.Load(), 10);
  EXPECT_EQ(adapter->noteControllers[0].note.Load(), 48);
}

TEST_F(ControllerEditorTest, DisabledControllersDisableThePanelsContentsButNotItsEnableButton) {
  adapter->controllersEnabled = false;
  adapter->noteControllersEnabled = true;
  adapter->OpenMIDISettings();
  Editor* window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->controllerList->IsEffectivelyEnabled());
  EXPECT_FALSE(window->controllerValue->IsEffectivelyEnabled());
  EXPECT_TRUE(window->noteList->IsEffectivelyEnabled());
  EXPECT_FALSE(window->controllersEnable->IsSwitchedOn());
  EXPECT_NE(window->controllersEnable->flags & MCaptionButton::kEnabled, 0);
  EXPECT_NE(window->controllersEnable->flags & MCaptionButton::kGapBefore, 0);

  Click(*window->controllersEnable);
  EXPECT_TRUE(adapter->controllersEnabled);
  EXPECT_TRUE(window->controllerList->IsEffectivelyEnabled());
  Click(*window->notesEnable);
  EXPECT_FALSE(adapter->noteControllersEnabled);
  EXPECT_FALSE(window->noteMinValue->IsEffectivelyEnabled());
  EXPECT_FALSE(window->triggerChannel->IsEffectivelyEnabled());
  Click(*window->triggerEnable);
  EXPECT_TRUE(adapter->presetChangeController.enabled);
  EXPECT_TRUE(window->triggerChannel->IsEffectivelyEnabled());
  EXPECT_TRUE(adapter->controllersEnabled);
}

TEST_F(ControllerEditorTest, TypedValuesAreReadInTheTargetsUnitsAndHeldToItsRange) {
  const int32_t target = ParameterWith("LFO 1 - Frequency");
  ASSERT_GE(target, 0);
  adapter->controllers[0].index = target;
  adapter->noteControllers[0].index = target;
  adapter->OpenMIDISettings();
  Editor* window = Window();
  ASSERT_NE(window, nullptr);

  struct Field {
    const char* name;
    MControlValue* control;
    MPluginParameter* record;
  } fields[] = {
      {"Value", window->controllerValue, &adapter->controllers[0].valueRecord},
      {"Max value", window->controllerMaxValue, &adapter->controllers[0].maxValueRecord},
      {"note Min value", window->noteMinValue, &adapter->noteControllers[0].valueRecord},
      {"note Max value", window->noteMaxValue, &adapter->noteControllers[0].maxValueRecord},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    // "LFO 1 - Frequency" runs from 0.001 Hz to 1 Hz; a text the target
    // shows reads back as its own value.
    const MString middle = adapter->GetParameterValueNameFrom01(target, 0.5);
    f.control->GetValue()->SetText(middle);
    EXPECT_NEAR(f.record->asFloat.value.Load(), 0.5, 1e-3);
    EXPECT_EQ(Shown(*f.control), ToUTF8String(middle));
    f.control->GetValue()->SetText(MString("50 Hz"));
    EXPECT_EQ(f.record->asFloat.value.Load(), 1.0);
    f.control->GetValue()->SetText(MString("0.00001 Hz"));
    EXPECT_EQ(f.record->asFloat.value.Load(), 0.0);
  }
}

TEST_F(ControllerEditorTest, RecordsWithoutANameShowTheParameterIdOfTheirIndex) {
  adapter->controllers[3].name = MString();
  adapter->controllers[3].index = 2;
  adapter->noteControllers[5].name = MString();
  adapter->noteControllers[5].index = 4;
  adapter->controllers[4].name = "Kept";
  adapter->controllers[4].index = 2;
  adapter->OpenMIDISettings();
  Editor* window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(adapter->controllers[3].name, adapter->GetParameterID(2));
  EXPECT_EQ(adapter->noteControllers[5].name, adapter->GetParameterID(4));
  EXPECT_EQ(ToUTF8String(adapter->controllers[4].name), "Kept");
  EXPECT_EQ(ToUTF8String(window->controllerList->GetItemPointer(3)->GetContent(false).GetData().GetText()),
            ToUTF8String(adapter->GetParameterID(2)));
  // A row's check box is its record's "Enabled".
  window->controllerList->ToggleItemCheck(3, false);
  EXPECT_EQ(adapter->controllers[3].enabledRecord.asBool.state.Load(), 1);
}

TEST_F(ControllerEditorTest, WithEveryControllerInUseAttachingReportsItAndOpensNoWindow) {
  adapter->controllersEnabled = true;
  for (int32_t i = 0; i < MController::kCount; ++i) {
    adapter->controllers[i].enabledRecord.asBool.state = 1;
    adapter->controllers[i].name = MString("P") + IntegerToString(i);
  }
  EXPECT_MEXCEPTION(adapter->AttachMIDIController(MString("Other")), "Sorry, all controllers are already in use.");
  EXPECT_EQ(Window(), nullptr);
  EXPECT_FALSE(adapter->controllerEditorHolder.Get());
}

TEST_F(ControllerEditorTest, TheParameterButtonTakesTheChosenParameterAndCancelChangesNothing) {
  adapter->OpenMIDISettings();
  Editor* window = Window();
  ASSERT_NE(window, nullptr);
  const int32_t before = adapter->controllers[0].index;
  const MString beforeName = adapter->controllers[0].name;
  script.During<SelectorWindow>([](SelectorWindow& selector) { selector.CloseWithResult(2); });
  MOnClickParams click{};
  window->OnChangeControllerParameter(click);
  EXPECT_EQ(adapter->controllers[0].index.Load(), before);
  EXPECT_EQ(adapter->controllers[0].name, beforeName);

  const int32_t target = ParameterWith("LFO 2 - ");
  ASSERT_GE(target, 0);
  script.During<SelectorWindow>([&](SelectorWindow& selector) {
    selector.SetCurrentItem(uint64_t(target));
    selector.CloseWithResult(1);
  });
  window->OnChangeControllerParameter(click);
  EXPECT_EQ(adapter->controllers[0].index.Load(), target);
  EXPECT_EQ(adapter->controllers[0].name, adapter->GetParameterID(target));
  EXPECT_EQ(ToUTF8String(window->controllerParameter->GetContent().GetData().GetText()),
            ToUTF8String(adapter->GetParameterID(target)));
}

TEST_F(ControllerEditorTest, APresetSavedAndLoadedInTheWindowRestoresEveryRecord) {
  adapter->OpenMIDISettings();
  Editor* window = Window();
  ASSERT_NE(window, nullptr);
  for (int32_t i = 0; i < MController::kCount; i += 3) {
    MController& c = adapter->controllers[i];
    c.enabledRecord.asBool.state = 1;
    c.name = adapter->GetParameterID(i);
    c.channel = i % 17;
    c.controller = (i * 5) % 132;
    c.rangeMode = uint32_t(i % 5);
    c.valueRecord.asFloat.value = 0.25;
    c.invertRecord.asBool.state = uint8_t(i % 2);
  }
  adapter->noteControllers[7].enabledRecord.asBool.state = 1;
  adapter->noteControllers[7].name = adapter->GetParameterID(3);
  adapter->noteControllers[7].note = 61;
  adapter->noteControllers[7].mode = uint32_t(MNoteController::Mode::Switch);

  MXMLItem preset(MString("preset"));
  preset.SetAttribute("name", MString("Mine"));
  ASSERT_TRUE(window->SavePreset(preset, 0, nullptr, true));
  MXMLItem saved(MString("preset"));
  {
    MXMLStoreContext context(1, &saved);
    adapter->StoreControllers(context);
  }

  for (MController& c : adapter->controllers) {
    c.enabledRecord.asBool.state = 0;
    c.channel = 2;
    c.controller = 9;
  }
  adapter->noteControllers[7].enabledRecord.asBool.state = 0;
  adapter->noteControllers[7].note = 10;
  ASSERT_TRUE(window->LoadPreset(preset));
  MXMLItem loaded(MString("preset"));
  {
    MXMLStoreContext context(1, &loaded);
    adapter->StoreControllers(context);
  }
  EXPECT_EQ(Dump(loaded), Dump(saved));
  EXPECT_EQ(adapter->controllers[3].channel.Load(), 3);
  EXPECT_EQ(adapter->noteControllers[7].note.Load(), 61);
  EXPECT_EQ(Shown(*window->controllerChannel), "All");

  // Channel and controller numbers out of what the window shows are held
  // to the nearest one on loading.
  ASSERT_TRUE(preset.HasSubItem(MString("Controllers")));
  MXMLItem* list = preset.GetSubItem();
  ASSERT_TRUE(list->HasSubItem(MString("Controller0")));
  MXMLItem* first = list->GetSubItem();
  first->SetAttribute("Channel", MString("40"));
  first->SetAttribute("Controller", MString("-3"));
  window->LoadPreset(preset);
  EXPECT_EQ(adapter->controllers[0].channel.Load(), 16);
  EXPECT_EQ(adapter->controllers[0].controller.Load(), 0);
}

}  // namespace
