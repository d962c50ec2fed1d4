// The multiparameter button row and its learn menu on the product's
// adapter: captions, the slider or switch by mode, the switch pushes, host
// automation reaching the controls through the queued handler, the
// default value the editor sets, and the menu's entries and commands.

#include "adapter/MAdapterEditorServices.h"
#include "adapter/MMultiParameterText.h"
#include "adapter/editor/AdapterEditorFixture.h"
#include "adapter/editor/MMultiParameterEditor.h"
#include "adapter/editor/MMultiParameterLearnMenu.h"
#include "adapter/editor/SelectorScript.h"
#include "controls/buttons/MButton.h"
#include "controls/content/MColorBox.h"
#include "controls/values/MTracker.h"
#include "dialogs/MMessageDialogWindow.h"
#include "foundation/MException.h"
#include "foundation/threads/MEventProcessor.h"
#include "lists/MMenuItem.h"
#include "values/MValueNumber.h"
#include "values/ValueTexts.h"

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vellisant::test;
using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;
using Editor = MMultiParameterEditor;
using Mode = MMultiParameter::Mode;

// Opens the plug-in's editor for each test with a recording host attached. The accessors below
// look a control up again at each call, so they are usable only while the row is built; once the
// editor is destroyed the row's pointers are null.
class MultiParameterButtonsTest : public AdapterEditorFixture {
 protected:
  void SetUp() override {
    AdapterEditorFixture::SetUp();
    // Attached before the editor opens, so the tests can count what is sent from then on.
    adapter->hostAdapter = &host;
    ASSERT_NE(OpenEditor(), nullptr);
    ASSERT_TRUE(adapter->multiParameterRow.built);
  }

  void TearDown() override {
    // The host is a member of this class and is destroyed before the base fixture's members, so
    // the adapter has to let go of its address first.
    adapter->hostAdapter = nullptr;
    AdapterEditorFixture::TearDown();
  }

  // Stands in for the message loop: events posted to the global processor run here, on the test's
  // thread, and not before.
  static void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }
  MMultiParameter& Mp(int32_t i) { return adapter->multiParameters[i]; }
  MButton& Button(int32_t i) { return *dynamic_cast<MButton*>(adapter->multiParameterRow.buttons[i]); }
  MTracker& Slider(int32_t i) { return *dynamic_cast<MTracker*>(adapter->multiParameterRow.sliders[i]); }
  MButton& Switch(int32_t i) { return *dynamic_cast<MButton*>(adapter->multiParameterRow.switches[i]); }
  // Child 0 is the one with the id "Menu"; the first test checks that order.
  MButton& Pencil(int32_t i) { return *dynamic_cast<MButton*>(Button(i).GetChild(0)); }
  std::string Caption(int32_t i) { return ToUTF8String(Button(i).GetContent().GetData().text); }
  MValueNumber<double, double, 0, 0>& SliderValue(int32_t i) {
    return *dynamic_cast<MValueNumber<double, double, 0, 0>*>(Slider(i).GetValue());
  }
  // Gives the multiparameters the names A, B, C and D by index. It writes the records only;
  // captions keep their old text until the names are refreshed.
  void Names() {
    for (int32_t i = 0; i < EffectAdapter::kMultiParameterCount; ++i)
      Mp(i).name = MString::CreateCopy(std::string(1, char('A' + i)).c_str());
  }
  // Calls the adapter's handler directly, with nothing but the source filled in, so the handler
  // has to find the multiparameter from the control alone.
  void ClickSwitch(int32_t i) {
    MOnClickParams click;
    click.source = &Switch(i);
    adapter->OnMultiParameterSwitch(click);
  }
  // The source may be the button or its pencil. The result is whatever menu the multiparameter
  // holds after the click, and null if it holds none, as when the click merely ended a learning
  // pass.
  MMultiParameterLearnMenu* OpenMenu(int32_t i, MControl& source) {
    MOnClickParams click;
    click.source = &source;
    adapter->OnMultiParameterLearnButton(click);
    return dynamic_cast<MMultiParameterLearnMenu*>(Mp(i).learnMenu);
  }
  // Plays the closing of the menu: the choice has to be stored first because OnClosed reads it.
  // The command has run when this returns.
  void Choose(MMultiParameterLearnMenu& menu, uint64_t value) {
    menu.chosenValue = value;
    MOnNotifyParams closed;
    menu.OnClosed(closed);
  }
  // A multiparameter starts with one target, so adding two gives three. A failed ASSERT in here
  // leaves only this helper, and the calling test goes on.
  void ThreeTargets(int32_t i) {
    MMultiParameter& mp = Mp(i);
    for (int32_t parameter : {1, 2}) {
      auto* target = new MMultiParameterParameter();
      target->index = parameter;
      mp.AddTarget(target);
    }
    ASSERT_EQ(mp.GetTargetCount(), 3);
  }

  BypassRecordingHost host;
  ModalScript script;
};

TEST_F(MultiParameterButtonsTest, TheRowHoldsFourButtonsWithTheirControls) {
  ASSERT_NE(adapter->multiParameterButtons, nullptr);
  EXPECT_EQ(ChildIds(*dynamic_cast<MControl*>(adapter->multiParameterButtons)),
            (std::vector<std::string>{"multiparam0", "multiparam1", "multiparam2", "multiparam3"}));
  for (int32_t i = 0; i < EffectAdapter::kMultiParameterCount; ++i) {
    EXPECT_EQ(ChildIds(Button(i)), (std::vector<std::string>{"Menu", "Editors"}));
    // Without a name of its own a multiparameter is captioned by its index plus one, so index 0
    // reads "Multiparameter 1".
    EXPECT_EQ(Caption(i), "Multiparameter " + std::to_string(i + 1));
    EXPECT_EQ(Button(i).flags.listedInHelp, i == 0);
    // Normal mode: the slider shows, over the value, with its converter.
    EXPECT_TRUE(Slider(i).flags.visible);
    EXPECT_FALSE(Switch(i).flags.visible);
    EXPECT_EQ(SliderValue(i).GetTextConverter(), &MMultiParameterText::ConvertValueText);
  }
  // No refresh is called between this write and the read below, so the slider's text has to come
  // from the record itself.
  Mp(2).valueRecord.asFloat.value = 0.5;
  EXPECT_EQ(Slider(2).GetValue()->GetText(), FormatPercents(0.5));

  Mp(2).name = "Drive";
  adapter->UpdateMultiParameterControls(2);  // a value refresh renames nothing
  EXPECT_EQ(Caption(2), "Multiparameter 3");
  MAdapterEditorServices::Installed()->UpdateMultiParameterNames(*adapter);
  EXPECT_EQ(Caption(2), "Drive");

  // Destroying the editor has to reset the row as well, or a later update would reach controls
  // that no longer exist.
  adapter->DestroyEditor();
  EXPECT_FALSE(adapter->multiParameterRow.built);
  EXPECT_EQ(adapter->multiParameterRow.buttons[0], nullptr);
}

TEST_F(MultiParameterButtonsTest, ALearningMultiParameterShowsRecInBold) {
  adapter->StartLearn(Mp(1), false);
  EXPECT_EQ(Caption(1), "REC");
  // Font 1 is the bold one of the learning caption; -1 is what a button that is not learning
  // keeps.
  EXPECT_EQ(Button(1).GetContent().GetData().font, 1);
  EXPECT_EQ(Button(0).GetContent().GetData().font, -1);
  // Armed, the plate is the switched-on one (the style's pressed plate).
  EXPECT_NE(Button(1).GetDrawState() & kDrawStateClicked, 0);
  EXPECT_EQ(Button(0).GetDrawState() & kDrawStateClicked, 0);
  // The next right click ends the pass and opens no menu.
  MMultiParameterLearnMenu* menu = OpenMenu(1, Button(1));
  EXPECT_EQ(menu, nullptr);
  EXPECT_EQ(Mp(1).learning, 0);
  EXPECT_EQ(Caption(1), "Multiparameter 2");
  EXPECT_EQ(Button(1).GetDrawState() & kDrawStateClicked, 0);
}

TEST_F(MultiParameterButtonsTest, SwitchModesShowTheSwitchAndPushesReverseIt) {
  // Writing the mode changes nothing on screen. The names update that follows is also what swaps
  // the slider for the switch.
  Mp(0).mode = uint32_t(Mode::Trigger);
  MAdapterEditorServices::Installed()->UpdateMultiParameterNames(*adapter);
  EXPECT_FALSE(Slider(0).flags.visible);
  EXPECT_TRUE(Switch(0).flags.visible);
  EXPECT_FALSE(Switch(0).IsSwitched());
  // Trigger mode never shows on, even while the push runs.
  ClickSwitch(0);
  EXPECT_EQ(Mp(0).moving, 1);
  EXPECT_FALSE(Switch(0).IsSwitched());

  MMultiParameter& mp = Mp(1);
  mp.mode = uint32_t(Mode::Switch);
  mp.valueRecord.asFloat.value = 0.0;
  // Value and switch position both start at the lower end, so the first push has to go up, with
  // direction 1.
  mp.switchPosition = 0.0;
  const size_t sent = host.automated.size();
  ClickSwitch(1);
  EXPECT_EQ(mp.moving, 1);
  EXPECT_EQ(mp.direction, 1.0);
  EXPECT_TRUE(Switch(1).IsSwitched());
  EXPECT_GT(host.automated.size(), sent);  // the push reached the host
  ClickSwitch(1);
  // The second push comes while the first move is still marked as running. It turns the direction
  // from 1 to -1, and the switch shows the direction at once, not the value reached.
  EXPECT_EQ(mp.direction, -1.0);
  EXPECT_FALSE(Switch(1).IsSwitched());
  // Back in Normal mode the slider returns.
  mp.mode = uint32_t(Mode::Normal);
  MAdapterEditorServices::Installed()->UpdateMultiParameterNames(*adapter);
  EXPECT_TRUE(Slider(1).flags.visible);
  EXPECT_FALSE(Switch(1).flags.visible);
}

TEST_F(MultiParameterButtonsTest, TheSliderAppliesItsValueToTheTargets) {
  MMultiParameter& mp = Mp(0);
  const int32_t depth = adapter->FindParameterByExactName("Main parameters - Depth");
  ASSERT_GE(depth, 0);
  MMultiParameterParameter& first = mp.GetTarget(0);
  // The target covers the interval 0 to 1, so the slider's 0.75 becomes 0 + 0.75 * (1 - 0) = 0.75
  // on the parameter.
  first.index = depth;
  first.enabled = 1;
  first.rangeMode = uint32_t(MAdapterRangeMode::Interval);
  first.value.asFloat.value = 0.0;
  first.maxValue.asFloat.value = 1.0;
  mp.enabledRecord.asBool.state = 1;
  const size_t sent = host.automated.size();
  // Setting the value alone notifies nobody here; the handler is called by hand below with the
  // slider as its source.
  Slider(0).GetValue()->SetNormalized(0.75);
  MOnNotifyParams changed;
  changed.source = &Slider(0);
  adapter->OnMultiParameterControlChanged(changed);
  EXPECT_DOUBLE_EQ(mp.valueRecord.asFloat.value.Load(), 0.75);
  EXPECT_NEAR(adapter->GetParameter(depth), 0.75, 1e-9);
  EXPECT_GT(host.automated.size(), sent);
  // A control without an index changes nothing.
  changed.source = adapter->multiParameterButtons;
  // Differs from the 0.75 already applied, so the parameter would move if the handler acted on
  // this source.
  mp.valueRecord.asFloat.value = 0.25;
  adapter->OnMultiParameterControlChanged(changed);
  EXPECT_NEAR(adapter->GetParameter(depth), 0.75, 1e-9);
}

// Host automation from a thread of its own: the value is applied on that
// thread, the controls follow only once the queued handler runs here.
TEST_F(MultiParameterButtonsTest, HostAutomationReachesTheControlsThroughTheQueuedHandler) {
  MMultiParameter& mp = Mp(0);
  mp.mode = uint32_t(Mode::Banks);
  // With five banks the value 0.5 falls on 0.5 * (5 - 1) = 2, exactly bank 2, whose box is then
  // fully opaque while the others are clear.
  mp.bankCount = 5;
  adapter->OpenMultiParameterEditor(0);
  auto* window = dynamic_cast<Editor*>(adapter->multiParameterEditors[0]);
  ASSERT_NE(window, nullptr);
  Deliver();
  mp.valueRecord.asFloat.value = 0.0;
  // The record was written directly, so the boxes are refreshed by hand. Box 2 has to start at 0
  // for the later change to show.
  window->UpdateBankIndicators();
  ASSERT_EQ(window->bankBoxes[2]->alpha, 0);
  const int32_t parameter = adapter->FindParameterByName(MString("MultiParameter 1"));
  ASSERT_GE(parameter, 0);
  // Joined before anything is checked, so the value is read only after the other thread has
  // finished writing it.
  std::thread host([&] { adapter->SetParameter(parameter, 0.5, false); });
  host.join();
  EXPECT_DOUBLE_EQ(mp.valueRecord.asFloat.value.Load(), 0.5);
  // The update request reaches this thread; the change event is posted.
  adapter->GetUpdateThread().updateEvent.Fire(MOnNotifyParams{});
  EXPECT_EQ(window->bankBoxes[2]->alpha, 0);
  Deliver();
  EXPECT_EQ(window->bankBoxes[2]->alpha, 255);
  EXPECT_DOUBLE_EQ(Slider(0).GetValue()->GetNormalized(), 0.5);
}

TEST_F(MultiParameterButtonsTest, TheEditorsDefaultReachesTheSlidersValue) {
  MMultiParameter& mp = Mp(3);
  adapter->OpenMultiParameterEditor(3);
  auto* window = dynamic_cast<Editor*>(adapter->multiParameterEditors[3]);
  ASSERT_NE(window, nullptr);
  mp.valueRecord.asFloat.value = 0.3;
  MOnClickParams click;
  window->OnSetDefault(click);
  EXPECT_DOUBLE_EQ(mp.valueRecord.asFloat.defaultValue, 0.3);
  EXPECT_DOUBLE_EQ(SliderValue(3).GetDefaultValue(), 0.3);
  // The neighbour keeps 0.5, so the new default went to the slider of the edited multiparameter
  // and not to the whole row.
  EXPECT_DOUBLE_EQ(SliderValue(2).GetDefaultValue(), 0.5);
}

TEST_F(MultiParameterButtonsTest, TheMenuOffersLearningMIDIAndTheOtherPositions) {
  MMultiParameterLearnMenu* menu = OpenMenu(2, Pencil(2));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->index, 2);
  std::vector<uint64_t> values;
  std::vector<bool> enabled;
  for (int32_t k = 0; k < menu->items->GetCount(); ++k) {
    values.push_back((*menu->items)[k]->value);
    enabled.push_back((*menu->items)[k]->IsEnabled());
  }
  // Value 0 is "Learn", 1 clears and learns, 10 attaches a MIDI controller, and 20 plus a position
  // moves the multiparameter there. The second 0 belongs to a disabled entry, so it cannot be
  // mistaken for "Learn".
  EXPECT_EQ(values, (std::vector<uint64_t>{0, 1, 10, 0, 20, 21, 22, 23}));
  // Entry 22 is disabled because multiparameter 2 already stands at position 2.
  EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, false, true, true, false, true}));
  // A new menu replaces the one held.
  EXPECT_NE(OpenMenu(2, Button(2)), nullptr);
  // A menu closed without a choice does nothing.
  Choose(*dynamic_cast<MMultiParameterLearnMenu*>(Mp(2).learnMenu), MMenuItem::kNoValue);
  EXPECT_EQ(Mp(2).learning, 0);

  // "Learn", the pass ended by a right click, then the next menu: the one it
  // replaces goes without choosing "Learn" again.
  Choose(*dynamic_cast<MMultiParameterLearnMenu*>(Mp(2).learnMenu), 0);
  EXPECT_EQ(Mp(2).learning, 1);
  EXPECT_EQ(OpenMenu(2, Button(2)), Mp(2).learnMenu);
  EXPECT_EQ(Mp(2).learning, 0);
  ASSERT_NE(OpenMenu(2, Button(2)), nullptr);
  EXPECT_EQ(Mp(2).learning, 0);
}

TEST_F(MultiParameterButtonsTest, ReorderMovesTheMultiParameterAndShiftsTheOthers) {
  Names();
  MAdapterEditorServices::Installed()->UpdateMultiParameterNames(*adapter);
  MMultiParameterLearnMenu* menu = OpenMenu(2, Pencil(2));
  ASSERT_NE(menu, nullptr);
  // 20 + 0 asks for position 0: C leaves index 2, A and B each move up by one, and D, behind the
  // gap, stays.
  Choose(*menu, 20);
  std::vector<std::string> names;
  std::vector<std::string> captions;
  for (int32_t i = 0; i < EffectAdapter::kMultiParameterCount; ++i) {
    names.push_back(ToUTF8String(Mp(i).name));
    captions.push_back(Caption(i));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"C", "A", "B", "D"}));
  // The names are not refreshed by the test after the move, so the command itself has to bring the
  // captions up to date.
  EXPECT_EQ(captions, names);
}

TEST_F(MultiParameterButtonsTest, ClearAndLearnKeepsTheFirstTargetAndClosesTheEditor) {
  ThreeTargets(1);
  adapter->OpenMultiParameterEditor(1);
  ASSERT_NE(adapter->multiParameterEditors[1], nullptr);
  MMultiParameterLearnMenu* menu = OpenMenu(1, Pencil(1));
  ASSERT_NE(menu, nullptr);
  Choose(*menu, 1);
  MMultiParameter& mp = Mp(1);
  // The open editor listed targets that the command drops, so it has to be closed with them.
  EXPECT_EQ(adapter->multiParameterEditors[1], nullptr);
  EXPECT_EQ(mp.learning, 1);
  ASSERT_EQ(mp.GetTargetCount(), 1);
  EXPECT_EQ(mp.GetTarget(0).keepOnlyIfLearned, 1);
  // A minimum of -1 lies below the range 0 to 1 of the values, so it cannot be confused with one
  // that was learned.
  EXPECT_EQ(mp.GetTarget(0).learnedMinimum, -1.0);
  EXPECT_EQ(Caption(1), "REC");

  // "Learn" keeps the targets.
  ThreeTargets(3);
  Choose(*OpenMenu(3, Pencil(3)), 0);
  EXPECT_EQ(Mp(3).learning, 1);
  EXPECT_EQ(Mp(3).GetTargetCount(), 3);
}

TEST_F(MultiParameterButtonsTest, AttachMIDIControllerTakesAFreeControllerOrReportsNone) {
  MMultiParameterLearnMenu* menu = OpenMenu(2, Pencil(2));
  ASSERT_NE(menu, nullptr);
  Choose(*menu, 10);
  EXPECT_EQ(ToUTF8String(adapter->controllers[0].name), "Multiparameter 3");
  EXPECT_TRUE(adapter->controllerEditorLearning);
  EXPECT_EQ(adapter->controllerEditorSelection, 0);

  // Enabled under another name, none of the controllers counts as free any more.
  for (MController& controller : adapter->controllers) {
    controller.name = "Other";
    controller.enabledRecord.asBool.state = 1;
  }
  // Called directly, the adapter throws; through the menu below the same failure has to end as a
  // message and not as an exception.
  EXPECT_THROW(adapter->AttachMIDIController(MString("Multiparameter 3")), MException);
  // The adapter's own report: the message box over the plug-in's editor.
  auto& system = dynamic_cast<DispatchRecordingWindowSystem&>(*MWindows::GetInstance()->GetWindowSystem());
  std::string shown;
  uint64_t owner = 0;
  // Set up before the choice, because the message box is modal and the call that opens it returns
  // only after the box is closed.
  script.During<MMessageDialogWindow>([&](MMessageDialogWindow& box) {
    shown = ToUTF8String(box.info->GetContent().GetData().GetText());
    // The owner is read while the box is still open, as its entry in the window system is looked
    // up by the live window's id.
    owner = system.offscreen.find(system.GetWindowId(&box))->owner;
    box.CloseWithResult(1);
  });
  Choose(*OpenMenu(2, Pencil(2)), 10);
  EXPECT_TRUE(script.ran);
  EXPECT_EQ(shown, "Sorry, all controllers are already in use.");
  EXPECT_EQ(owner, system.GetWindowId(GetPluginEditor(*adapter)));
}

}  // namespace
