// The modulator row of the adapter's editor, on the off-screen backend with
// one hosted flanger and a host that records what it is told: the buttons
// and their captions, smart learning through the learn menu, the enable
// check boxes, the modulators menu, and the parameter panel's and knobs'
// automation hooks.

#include "adapter/MAdapterEditorServices.h"
#include "adapter/editor/AdapterEditorFixture.h"
#include "adapter/editor/MModulatorButtons.h"
#include "adapter/editor/MModulatorLearnMenu.h"
#include "adapter/editor/MPluginParametersExt.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/values/MKnob.h"
#include "foundation/threads/MEventProcessor.h"
#include "lists/MMenu.h"
#include "lists/MMenuItem.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "streams/MEncoding.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayout.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace vellisant::test;
using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;

// Depth first: a child is compared before its own descendants and the first match wins. The root
// itself is not compared, and null means that no descendant has the id.
MControl* FindControl(MControl& root, const std::string& id) {
  for (int32_t i = 0; i < root.children.GetCount(); ++i) {
    auto* child = root.GetChild(i);
    if (ToUTF8String(child->id) == id) return child;
    if (MControl* found = FindControl(*child, id)) return found;
  }
  return nullptr;
}

// An element with its attributes and children, as one line.
std::string Flatten(const MXMLItem& item) {
  // An item LFO with the attribute a = 1 and one empty child X gives "<LFO a=1><X></></>". Nothing
  // is escaped, so the text serves for comparing states, not for parsing.
  std::string text = "<" + ToUTF8String(item.GetName());
  for (int32_t i = 0; i < item.GetAttributeCount(); ++i)
    text += " " + ToUTF8String(item.GetAttributeAt(i).name) + "=" + ToUTF8String(item.GetAttributeAt(i).value);
  text += ">";
  for (int32_t i = 0; i < item.GetSubItemCount(); ++i) text += Flatten(*item.GetSubItemAt(i));
  return text + "</>";
}

// Compares addresses only and never reads through the pointer it looks for.
bool Owns(const MControl& window, const MControlBase* owned) {
  for (MControlBase* each : window.ownedWindows)
    if (each == owned) return true;
  return false;
}

std::string Caption(MButton& button) { return ToUTF8String(button.GetContent().GetData().GetText()); }
int32_t FontOf(MButton& button) { return button.GetContent().GetData().font; }

// Keeps an adapter with its editor open and a recording host attached. The helpers fire the
// controls' own events, so the tests run the handlers a user would reach; whatever those handlers
// post runs only at Deliver.
class ModulatorButtonsTest : public AdapterEditorFixture {
 protected:
  void SetUp() override {
    AdapterEditorFixture::SetUp();
    editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // Attached only once the editor is open, so the recorder starts after the opening.
    adapter->hostAdapter = &host;
    // Two effect parameters to learn, neither the placeholder target's 0.
    for (int32_t i = 1; i < adapter->GetParameterCount() && parameters.size() < 4; ++i)
      if (adapter->wrapperTable.Find(i) != nullptr) parameters.push_back(i);
    // Fewer than four usable parameters would make the tests index past the end of the vector, so
    // SetUp fails here instead.
    ASSERT_EQ(parameters.size(), 4u);
  }
  void TearDown() override {
    // Posted events run while the adapter and the host are both still in place. The host is a
    // member of this fixture, so the adapter's pointer to it is cleared before the base tears
    // down.
    Deliver();
    adapter->hostAdapter = nullptr;
    AdapterEditorFixture::TearDown();
  }
  static void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }
  // Runs one stereo block of 64 silent samples, as the vectors start out zeroed. The underscore in
  // or_ is needed because "or" is an operator token in C++.
  void ProcessBlock() {
    constexpr int32_t kBlock = 64;
    std::vector<float> l(kBlock), r(kBlock), ol(kBlock), or_(kBlock);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), or_.data()};
    adapter->ProcessAudio(in, out, kBlock, true);
  }

  // Needs an open editor: after DestroyEditor the entries are null and there is nothing to refer
  // to.
  MButton& ModulatorButton(int32_t i) { return *dynamic_cast<MButton*>(adapter->modulatorButtonControls[i]); }
  MControl& Row() { return *dynamic_cast<MControl*>(adapter->modulatorButtons); }
  static MOnClickParams ClickOn(MControl& control) {
    MOnClickParams params;
    params.source = &control;
    return params;
  }
  // The row's layout arranged over a width, every control starting from a
  // natural size of 40 x 20 (the test style measures no text).
  void LayOut(int32_t width) {
    // The sizes are reset at each call, so a second layout does not start from the widths the
    // first one left. The rectangle's edges are inclusive: a width of 800 spans 0 to 799, and the
    // height of 40 spans 0 to 39.
    for (int32_t i = 0; i < Row().children.GetCount(); ++i) Row().GetChild(i)->size = {40, 20};
    static_cast<MLayout*>(Row().layouts.GetAt(0))->Arrange(Row(), MRect{0, 0, width - 1, 39});
  }
  // Fires the event directly, with no coordinates or hit testing involved.
  void LeftClick(MButton& button) { button.onClick.Fire(ClickOn(button)); }
  void RightClick(MControl& control) { control.rightClicked.Fire(ClickOn(control)); }
  // Call it after the menu has been opened, and again after each further opening, because every
  // opening makes a new menu. EXPECT is used since gtest's ASSERT works only in functions
  // returning void.
  MModulatorLearnMenu& LearnMenuOf(int32_t i) {
    auto* menu = dynamic_cast<MModulatorLearnMenu*>(adapter->modulators[i].learnMenu);
    EXPECT_NE(menu, nullptr);
    return *menu;
  }
  // A choice as the menu ends with it: the value, then the menu closes and
  // tells its handler.
  static void Choose(MMenu& menu, int64_t value) {
    ASSERT_TRUE(menu.IsEffectivelyVisible() || menu.flags.visible);
    // The value has to be in place before CloseMenu, which tells the handler. A negative value
    // stands for leaving without a choice: it becomes kNoValue and the menu closes as cancelled.
    menu.chosenValue = value < 0 ? MMenu::kNoValue : uint64_t(value);
    menu.CloseMenu(value < 0 ? MMenu::kCancelled : MMenu::kChosen);
  }
  // Each call clicks the button and so opens a new menu; a reference from an earlier call must not
  // be used after that.
  MMenu& OpenModulatorsMenu() {
    auto& button = *dynamic_cast<MButton*>(FindControl(Row(), "LFOMenu"));
    LeftClick(button);
    auto* menu = dynamic_cast<MMenu*>(adapter->modulatorsMenu.Get());
    EXPECT_NE(menu, nullptr);
    return *menu;
  }
  void ChooseInModulatorsMenu(int64_t value) { Choose(OpenModulatorsMenu(), value); }
  // Modulator m drives the given parameters, each with a saved value.
  void SetTargets(int32_t m, const std::vector<int32_t>& indices, const std::vector<double>& saved) {
    MAdapterLFO& lfo = adapter->modulators[m];
    // One target always remains, so the first index reuses it and each further one adds a target:
    // three indices add two. The saved list must be at least as long as the indices.
    lfo.KeepFirstTargetOnly();
    for (size_t k = 0; k < indices.size(); ++k) {
      if (k > 0) lfo.AddTarget(new MLFOParameter());
      MLFOParameter& t = lfo.GetTarget(int32_t(k));
      t.index = indices[k];
      t.name = adapter->GetParameterID(indices[k]);
      t.enabled = 1;
      // A negative number here means that no value is saved, which some tests use as their
      // starting point.
      t.valueBackup = saved[k];
    }
  }
  // Stores every modulator under one root and flattens it, so two calls can be compared to show
  // that nothing stored has changed. State that Store does not write is not covered and needs its
  // own check.
  std::string ModulatorState() {
    MXMLItem root{MString("LFOs")};
    for (MAdapterLFO& m : adapter->modulators) {
      MXMLStoreContext context(1, new MXMLItem(&root, "LFO"));
      m.Store(context, true);
    }
    return Flatten(root);
  }

  // Not deleted here. A test that closes and reopens the editor must assign it again.
  MAudioPlugin::MEditor* editor = nullptr;
  BypassRecordingHost host;
  // Four different adapter indices in ascending order, each with a wrapper in the table.
  std::vector<int32_t> parameters;
};

// --- the row -------------------------------------------------------------------------------

TEST_F(ModulatorButtonsTest, FourNamedButtonsStandInOneRowWithTheMenuButtonLast) {
  EXPECT_EQ(ChildIds(Row()), (std::vector<std::string>{"lfo0", "lfo1", "lfo2", "lfo3", "LFOMenu"}));
  ASSERT_EQ(Row().layouts.GetCount(), 1);
  auto* row = static_cast<MLayout*>(Row().layouts.GetAt(0));
  ASSERT_EQ(row->GetControlCount(), 5);
  for (int32_t i = 0; i < EffectAdapter::kModulatorCount; ++i) {
    SCOPED_TRACE(i);
    MButton& button = ModulatorButton(i);
    // The layout must hold the very same objects in the same order as the child list, or the row
    // would be arranged differently from how it is numbered.
    EXPECT_EQ(row->GetControlAt(i), &button);
    EXPECT_EQ(Caption(button), "Modulator " + std::to_string(i + 1));
    EXPECT_NE(FontOf(button), int32_t(MStdFont::Bold));
    EXPECT_EQ(button.GetContent().GetData().alignment, 1);
    EXPECT_EQ(ChildIds(button), (std::vector<std::string>{"Menu", "enable" + std::to_string(i)}));
    // Every control of the button carries the modulator's index.
    for (MControl* c : {static_cast<MControl*>(&button), button.GetChild(0), button.GetChild(1)})
      EXPECT_EQ(c->attachedData.Get(0)->GetValue(), i) << ToUTF8String(c->id);
    // The shared help texts reach the documentation once.
    EXPECT_EQ(button.flags.listedInHelp, i == 0);
    EXPECT_EQ(button.GetChild(0)->flags.listedInHelp, i == 0);
    // A horizontal ratio of 0 leaves a control at its own width when the row grows, as the two
    // layouts below show for the menu button.
    EXPECT_EQ(button.GetChild(1)->layoutRatio.x, 0);
    EXPECT_EQ(button.GetChild(1)->layoutRatio.y, 100);
  }
  MControl* menu = FindControl(Row(), "LFOMenu");
  EXPECT_EQ(row->GetControlAt(4), menu);
  EXPECT_EQ(menu->layoutRatio.x, 0);
  EXPECT_EQ(ToUTF8String(adapter->modulatorPresets.GetId()), "MModulators");
  EXPECT_EQ(adapter->modulatorPresets.GetOwner(), &adapter->modulatorSet);

  // Widened, the modulator buttons take the extra width; the menu button
  // keeps its own.
  LayOut(800);
  const int32_t menuWidth = menu->size.x;
  const int32_t buttonWidth = ModulatorButton(0).size.x;
  // This is the natural width that LayOut assigns, so the menu button got none of the 800.
  EXPECT_EQ(menuWidth, 40);
  LayOut(1200);
  EXPECT_EQ(menu->size.x, menuWidth);
  EXPECT_GT(ModulatorButton(0).size.x, buttonWidth);
  // Comparing neighbours is enough to prove the left to right order of all four.
  for (int32_t i = 1; i < EffectAdapter::kModulatorCount; ++i)
    EXPECT_GT(ModulatorButton(i).position.x, ModulatorButton(i - 1).position.x);
  EXPECT_GT(menu->position.x, ModulatorButton(3).position.x);
}

TEST_F(ModulatorButtonsTest, ALearningOrRecordingModulatorShowsRecInBoldAndAClosedEditorNothing) {
  // The flags are set behind the editor's back, so the captions follow only when
  // UpdateModulatorNames is called by hand.
  adapter->modulators[1].learning = 1;
  adapter->modulators[2].recording = 1;
  MAdapterEditorServices::Installed()->UpdateModulatorNames(*adapter);
  const char* expected[] = {"Modulator 1", "REC", "REC", "Modulator 4"};
  for (int32_t i = 0; i < EffectAdapter::kModulatorCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Caption(ModulatorButton(i)), expected[i]);
    // Comparing two truth values checks both directions at once: bold for modulators 1 and 2 and
    // for no other.
    EXPECT_EQ(FontOf(ModulatorButton(i)) == int32_t(MStdFont::Bold), i == 1 || i == 2);
    // Armed, the plate is the switched-on one (the style's pressed plate).
    EXPECT_EQ((ModulatorButton(i).GetDrawState() & kDrawStateClicked) != 0, i == 1 || i == 2);
  }
  adapter->modulators[1].learning = 0;
  MAdapterEditorServices::Installed()->UpdateModulatorNames(*adapter);
  EXPECT_EQ(ModulatorButton(1).GetDrawState() & kDrawStateClicked, 0);

  adapter->DestroyEditor();
  // The entries must be null after closing, because the update that follows would otherwise reach
  // destroyed buttons.
  for (MControl* button : adapter->modulatorButtonControls) EXPECT_EQ(button, nullptr);
  MAdapterEditorServices::Installed()->UpdateModulatorNames(*adapter);  // nothing to rename, no crash
}

// --- smart learning ------------------------------------------------------------------------

TEST_F(ModulatorButtonsTest, LearnRecordsMovedParametersWithRangesUntilTheButtonIsClicked) {
  MButton& button = ModulatorButton(1);
  RightClick(button);
  MModulatorLearnMenu& menu = LearnMenuOf(1);
  ASSERT_EQ(menu.GetCount(), 2);
  // Zero is a real entry value in this menu, so a cancelled menu cannot be marked by 0 and carries
  // kNoValue instead.
  EXPECT_EQ((*menu.items)[0]->value, 0u);
  EXPECT_EQ((*menu.items)[1]->value, 1u);
  EXPECT_EQ(adapter->modulators[1].learning, 0);  // not before a choice

  Choose(menu, MModulatorLearnMenu::kLearn);
  EXPECT_EQ(adapter->modulators[1].learning, 1);
  EXPECT_EQ(Caption(button), "REC");
  EXPECT_EQ(FontOf(button), int32_t(MStdFont::Bold));

  // Two knobs moved through their ranges.
  const int32_t a = parameters[0], b = parameters[1];
  // The learned range runs from the lowest to the highest value sent, not from the first to the
  // last: 0.4, 0.2, 0.6 must give 0.2 to 0.6.
  for (double v : {0.4, 0.2, 0.6}) adapter->SendAutomation(a, v);
  for (double v : {0.7, 0.9}) adapter->SendAutomation(b, v);

  // While learning is on, a left click ends the pass instead of opening the modulator's editor;
  // the null editor entry below confirms it.
  LeftClick(button);
  MAdapterLFO& m = adapter->modulators[1];
  EXPECT_EQ(m.learning, 0);
  EXPECT_EQ(Caption(button), "Modulator 2");
  EXPECT_NE(FontOf(button), int32_t(MStdFont::Bold));
  EXPECT_EQ(adapter->modulatorEditors[1], nullptr);  // the click opened nothing
  struct Learned {
    int32_t index;
    double low, high;
  };
  std::vector<Learned> learned;
  // Targets other than the two moved parameters are passed over, so the checks do not depend on
  // what else the list holds. The order of the learned ones must be the order in which they were
  // moved.
  for (int32_t i = 0; i < m.GetTargetCount(); ++i) {
    const MLFOParameter& t = m.GetTarget(i);
    if (t.index == a || t.index == b)
      learned.push_back({t.index, t.value.asFloat.value.Load(), t.maxValue.asFloat.value.Load()});
  }
  ASSERT_EQ(learned.size(), 2u);
  EXPECT_EQ(learned[0].index, a);
  EXPECT_DOUBLE_EQ(learned[0].low, 0.2);
  EXPECT_DOUBLE_EQ(learned[0].high, 0.6);
  EXPECT_EQ(learned[1].index, b);
  EXPECT_DOUBLE_EQ(learned[1].low, 0.7);
  EXPECT_DOUBLE_EQ(learned[1].high, 0.9);
}

TEST_F(ModulatorButtonsTest, ClearAndLearnKeepsOnlyTheFirstTargetUntilNewOnesAreTouched) {
  SetTargets(2, {parameters[0], parameters[1], parameters[2]}, {0.1, 0.2, 0.3});
  MControl& pencil = *ModulatorButton(2).GetChild(0);
  // A left click on the pencil, the button's first child, opens the same learn menu as a right
  // click on the button.
  dynamic_cast<MButton&>(pencil).onClick.Fire(ClickOn(pencil));
  Choose(LearnMenuOf(2), MModulatorLearnMenu::kClearAndLearn);
  MAdapterLFO& m = adapter->modulators[2];
  // The clearing happens at the choice itself, yet one target survives it, so the list is never
  // empty during the pass.
  ASSERT_EQ(m.GetTargetCount(), 1);
  EXPECT_EQ(m.GetTarget(0).index, parameters[0]);

  adapter->SendAutomation(parameters[3], 0.25);
  // A second value for the same parameter must widen the target already learned, not add another:
  // the count is 2, not 3.
  adapter->SendAutomation(parameters[3], 0.75);
  ASSERT_EQ(m.GetTargetCount(), 2);
  EXPECT_EQ(m.GetTarget(1).index, parameters[3]);

  // The pencil during learning ends the pass: the untouched first target
  // goes, the learned one stays.
  RightClick(pencil);
  EXPECT_EQ(m.learning, 0);
  ASSERT_EQ(m.GetTargetCount(), 1);
  EXPECT_EQ(m.GetTarget(0).index, parameters[3]);
}

// A knob drag from 20 % to 60 % while the host delivers the drag's posted
// notifications only after the release, as a busy host does: the learned
// target swings over what the drag swept, the press value included.
TEST_F(ModulatorButtonsTest, AKnobDragUnderLearnOrClearAndLearnAddsTheTargetWithTheSweptRange) {
  // The editor is closed, switched to knobs and opened again, so the panel and its controls have
  // to be fetched only after this point.
  adapter->DestroyEditor();
  adapter->editorMode = MAudioPlugin::Knobs;
  editor = OpenEditor();
  auto* panel = dynamic_cast<MPluginParametersExt*>(adapter->parameterPanel);
  ASSERT_NE(panel, nullptr);
  // A linear float parameter of the effect, shown by a knob.
  MKnob* knob = nullptr;
  int32_t index = -1;
  const MPluginParameter* records = adapter->GetEffect()->info.parameters;
  for (int32_t e = 0; e < adapter->GetEffect()->info.parameterCount && knob == nullptr; ++e) {
    // Two numberings meet here: e counts the effect's own parameters and finds the wrapper and the
    // control, while firstIndex is the adapter's index, which targets and GetParameter use.
    MAudioPlugin::AutomationAdapter* wrapper = adapter->wrapperTable.Find(e);
    // A wrapper with several parameters would not match one knob to one target, and adapter index
    // 0 is the placeholder's, so a target with it would prove nothing.
    if (wrapper == nullptr || wrapper->count != 1 || wrapper->firstIndex == 0) continue;
    if (records[e].type != MPluginParameter::TypeFloat || records[e].scale != MPluginParameter::ScaleLinear) continue;
    knob = dynamic_cast<MKnob*>(panel->GetParameterControl(e));
    index = wrapper->firstIndex;
  }
  ASSERT_NE(knob, nullptr);

  for (const int64_t choice : {MModulatorLearnMenu::kLearn, MModulatorLearnMenu::kClearAndLearn}) {
    SCOPED_TRACE(choice);
    // Each choice gets its own modulator, so targets learned in the first round cannot satisfy the
    // checks of the second.
    const int32_t m = choice == MModulatorLearnMenu::kLearn ? 1 : 2;
    knob->SetNormalizedValue(0.2);
    // Delivers the notification of setting 0.2 before learning begins; left pending, it would
    // arrive within the pass as though the user had moved the knob.
    Deliver();
    RightClick(ModulatorButton(m));
    Choose(LearnMenuOf(m), choice);

    // Takes a height relative to the knob and turns it into window coordinates.
    const auto send = [&](uint32_t type, int32_t localY) {
      MInputEvent event;
      event.type = type;
      event.x = knob->windowPosition.x + 2;  // on the dial, not on the text
      event.y = knob->windowPosition.y + localY;
      event.modifiers = type == kInputLeftUp ? 0 : 1;
      knob->HandleEvent(event);
    };
    send(kInputLeftDown, 2);
    // One pixel up at a time from wherever the press point is held.
    for (int32_t moves = 0; moves < 1000 && knob->GetValue()->GetNormalized() < 0.6 - 1e-9; ++moves)
      send(kInputMove, knob->grabPoint.y - 1);
    // Released exactly at the grab point, so the release itself adds no movement.
    send(kInputLeftUp, knob->grabPoint.y);
    // Whole pixel steps may stop slightly beside 0.6, so the learned upper end is later compared
    // with the value really reached.
    const double reached = adapter->GetParameter(index);
    ASSERT_NEAR(reached, 0.6, 0.005);
    // Has to come before the click that ends the pass, or the drag's notifications would find
    // learning already off.
    Deliver();
    LeftClick(ModulatorButton(m));

    MAdapterLFO& lfo = adapter->modulators[m];
    ASSERT_EQ(lfo.learning, 0);
    const MLFOParameter* learned = nullptr;
    for (int32_t i = 0; i < lfo.GetTargetCount(); ++i)
      if (lfo.GetTarget(i).index == index) learned = &lfo.GetTarget(i);
    ASSERT_NE(learned, nullptr);
    EXPECT_EQ(learned->enabled, 1);
    EXPECT_EQ(learned->rangeMode, uint32_t(MAdapterRangeMode::Interval));
    EXPECT_NEAR(learned->value.asFloat.value.Load(), 0.2, 1e-9);
    EXPECT_NEAR(learned->maxValue.asFloat.value.Load(), reached, 1e-9);
    // The first target was never moved in this pass, so it is dropped at the end and the dragged
    // parameter stands alone.
    if (choice == MModulatorLearnMenu::kClearAndLearn) {
      EXPECT_EQ(lfo.GetTargetCount(), 1);
    }
  }
}

TEST_F(ModulatorButtonsTest, ALearnMenuClosedWithoutAChoiceChangesNothing) {
  SetTargets(0, {parameters[0], parameters[1]}, {0.1, 0.2});
  // Taken after the targets are set and before the menu opens, so it also catches a change made by
  // merely opening it.
  const std::string before = ModulatorState();
  RightClick(ModulatorButton(0));
  MObject* first = adapter->modulators[0].learnMenu;
  Choose(LearnMenuOf(0), -1);
  EXPECT_EQ(adapter->modulators[0].learning, 0);
  EXPECT_EQ(ModulatorState(), before);
  EXPECT_EQ(Caption(ModulatorButton(0)), "Modulator 1");
  // The next opening replaces the menu.
  RightClick(ModulatorButton(0));
  EXPECT_NE(adapter->modulators[0].learnMenu, first);
}

// --- the enable check boxes ----------------------------------------------------------------

TEST_F(ModulatorButtonsTest, UncheckingRestoresTheTargetsAndCheckingRemembersFirst) {
  const int32_t a = parameters[0], b = parameters[1];
  // No saved values to begin with, so any found later must come from checking the box.
  SetTargets(0, {a, b}, {-1.0, -1.0});
  auto& box = *dynamic_cast<MCheckBox*>(FindControl(ModulatorButton(0), "enable0"));
  adapter->SetParameter(a, 0.3, false);
  adapter->SetParameter(b, 0.6, false);
  // Read back instead of assuming 0.3 and 0.6, as the adapter may hold a slightly different value
  // than it was given.
  const double shownA = adapter->GetParameter(a), shownB = adapter->GetParameter(b);

  ASSERT_EQ(box.GetState(), 0);
  box.Toggle(0, 0);
  // An audio block between the click and its posted handler leaves the
  // click standing.
  ProcessBlock();
  Deliver();
  MAdapterLFO& m = adapter->modulators[0];
  EXPECT_EQ(m.enabledRecord.asBool.state.Load(), 1);
  EXPECT_EQ(box.GetState(), 1);
  // Checking the box stored the values current at that moment, before any modulation could move
  // them.
  EXPECT_DOUBLE_EQ(m.GetTarget(0).valueBackup, shownA);
  EXPECT_DOUBLE_EQ(m.GetTarget(1).valueBackup, shownB);

  // The modulation moved both; b's saved value is lost meanwhile: it is
  // never restored while negative.
  adapter->SetParameter(a, 0.9, false);
  adapter->SetParameter(b, 0.9, false);
  const double movedB = adapter->GetParameter(b);
  m.GetTarget(1).valueBackup = -1.0;
  box.Toggle(0, 0);
  Deliver();
  EXPECT_EQ(box.GetState(), 0);
  EXPECT_EQ(m.enabledRecord.asBool.state.Load(), 0);
  // Parameter a returns from about 0.9 to its saved 0.3 or so, while b, whose saved value is -1,
  // stays where it was moved.
  EXPECT_DOUBLE_EQ(adapter->GetParameter(a), shownA);
  EXPECT_DOUBLE_EQ(adapter->GetParameter(b), movedB);
}

// --- the modulators menu -------------------------------------------------------------------

TEST_F(ModulatorButtonsTest, TheModulatorsMenuListsItsCommandsAndIsReplacedAtEachOpening) {
  MMenu& menu = OpenModulatorsMenu();
  std::vector<int64_t> values;
  for (int32_t i = 0; i < menu.GetCount(); ++i) {
    MMenuItem& item = *(*menu.items)[i];
    // An item that cannot be chosen is listed as -1 whatever its own value is; the expected list
    // has one, in fifth place.
    values.push_back((item.flags & MMenuItem::kEnabled) != 0 ? int64_t(item.value) : -1);
  }
  EXPECT_EQ(values, (std::vector<int64_t>{5, 2, 3, 0, -1, 10, 11, 12, 13}));
  MMenu* first = &menu;
  EXPECT_NE(&OpenModulatorsMenu(), first);
}

TEST_F(ModulatorButtonsTest, EnableModulatorsSwitchesTheMasterAndRestoresOnlyWhenTurnedOff) {
  const int32_t a = parameters[0];
  SetTargets(0, {a}, {-1.0});
  adapter->SetParameter(a, 0.3, false);
  const double saved = adapter->GetParameter(a);
  // The saved value is about 0.3 and the parameter then moves to 0.8, so the switch-off has a
  // visible difference to restore.
  adapter->modulators[0].GetTarget(0).valueBackup = saved;
  adapter->modulators[0].enabledRecord.asBool.state = 1;
  adapter->SetParameter(a, 0.8, false);
  ASSERT_TRUE(adapter->modulationEnabled);

  ChooseInModulatorsMenu(kModulatorsEnable);
  EXPECT_FALSE(adapter->modulationEnabled);
  EXPECT_DOUBLE_EQ(adapter->GetParameter(a), saved);
  EXPECT_EQ(adapter->modulators[0].enabledRecord.asBool.state.Load(), 1);  // its own switch stays

  // Moved away from the saved value once more: if turning on restored as well, the parameter would
  // fall back from 0.9 to 0.3.
  adapter->SetParameter(a, 0.9, false);
  const double moved = adapter->GetParameter(a);
  ChooseInModulatorsMenu(kModulatorsEnable);
  EXPECT_TRUE(adapter->modulationEnabled);
  EXPECT_DOUBLE_EQ(adapter->GetParameter(a), moved);
}

TEST_F(ModulatorButtonsTest, AChoiceActsOnceHoweverOftenItsMenuClosesAfterwards) {
  MMenu& menu = OpenModulatorsMenu();
  Choose(menu, kModulatorsEnable);
  ASSERT_FALSE(adapter->modulationEnabled);
  // The editor's teardown cancels the menus it owns.
  menu.closed.Fire(MOnNotifyParams{nullptr, &menu});
  // The menu still holds its chosen value when closed fires again; acting on it a second time
  // would toggle modulation back on.
  EXPECT_FALSE(adapter->modulationEnabled);

  RightClick(ModulatorButton(0));
  MModulatorLearnMenu& learn = LearnMenuOf(0);
  Choose(learn, MModulatorLearnMenu::kLearn);
  RightClick(ModulatorButton(0));  // ends the pass
  ASSERT_EQ(adapter->modulators[0].learning, 0);
  // The menu still carries kLearn, so a handler that acted again would start a new pass after the
  // user had ended it.
  learn.closed.Fire(MOnNotifyParams{nullptr, &learn});
  EXPECT_EQ(adapter->modulators[0].learning, 0);
}

TEST_F(ModulatorButtonsTest, RandomizeOnlyEnabledWithNoneEnabledChangesNoModulatorYetRestarts) {
  for (MAdapterLFO& m : adapter->modulators) m.enabledRecord.asBool.state = 0;
  const std::string before = ModulatorState();
  // Cleared first, so that finding it true afterwards can only be due to the menu choice.
  adapter->restartInterpolation = false;
  ChooseInModulatorsMenu(kModulatorsRandomizeEnabled);
  EXPECT_EQ(ModulatorState(), before);
  EXPECT_TRUE(adapter->restartInterpolation);
}

TEST_F(ModulatorButtonsTest, AClosedMenuAndTheBandItemsWithoutBandsChangeNothing) {
  SetTargets(1, {parameters[0]}, {0.5});
  const std::string before = ModulatorState();
  // Covers a cancelled menu, the band commands, and 7 and 20, which are not among the menu's
  // values and must be ignored as well.
  for (int64_t value : {int64_t(-1), int64_t(kModulatorsBandLimits), int64_t(kModulatorsBandGains),
                        int64_t(kModulatorsBandPanorama), int64_t(7), int64_t(20)}) {
    SCOPED_TRACE(value);
    ChooseInModulatorsMenu(value);
    EXPECT_TRUE(adapter->modulationEnabled);
    EXPECT_EQ(ModulatorState(), before);
  }
}

TEST_F(ModulatorButtonsTest, PresetsTwiceKeepsOneWindowTheSecond) {
  ChooseInModulatorsMenu(kModulatorsPresets);
  auto* first = dynamic_cast<MControl*>(adapter->modulatorPresets.GetPresetWindow());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(Owns(*editor, first));
  ChooseInModulatorsMenu(kModulatorsPresets);
  auto* second = dynamic_cast<MControl*>(adapter->modulatorPresets.GetPresetWindow());
  ASSERT_NE(second, nullptr);
  // From here on first is used only as an address to compare, because the window it pointed to has
  // been replaced.
  EXPECT_NE(second, first);
  // The first window is gone: its owner lists only the second.
  int32_t presetWindows = 0;
  for (MControlBase* owned : editor->ownedWindows)
    if (owned == second || owned == first) ++presetWindows;
  // Counting both addresses catches an old window left in the list as well as a second one listed
  // twice.
  EXPECT_EQ(presetWindows, 1);
  EXPECT_TRUE(Owns(*editor, second));
}

TEST_F(ModulatorButtonsTest, AModulatorSetPresetLoadsEveryModulatorAndRenamesTheButtons) {
  SetTargets(3, {parameters[0], parameters[1]}, {0.1, 0.2});
  MXMLItem preset{MString("preset")};
  ASSERT_TRUE(adapter->modulatorSet.SaveNewPreset(preset));
  // One target instead of the two saved, so loading has to rebuild the list and not merely
  // overwrite its entries.
  SetTargets(3, {parameters[2]}, {0.3});
  adapter->modulators[3].learning = 1;
  // Learning and the switch are changed after saving, so the load has to undo both and bring
  // caption and check box along.
  adapter->modulators[3].enabledRecord.asBool.state = 1;
  MAdapterEditorServices::Installed()->UpdateModulatorNames(*adapter);
  ASSERT_EQ(Caption(ModulatorButton(3)), "REC");

  // Saved through the set but loaded through the preset object that the set owns, the way by which
  // the buttons get renamed.
  ASSERT_TRUE(adapter->modulatorPresets.LoadPreset(preset, nullptr));
  MAdapterLFO& m = adapter->modulators[3];
  EXPECT_EQ(m.learning, 0);
  ASSERT_EQ(m.GetTargetCount(), 2);
  EXPECT_EQ(m.GetTarget(1).index, parameters[1]);
  EXPECT_EQ(Caption(ModulatorButton(3)), "Modulator 4");
  // The check box shows the loaded switch.
  EXPECT_EQ(m.displayedEnabled, m.enabledRecord.asBool.state.Load());
}

// --- automation hooks ----------------------------------------------------------------------

TEST_F(ModulatorButtonsTest, ThePanelFindsItsWrapperInTheIndexBucketByBisection) {
  auto* panel = dynamic_cast<MPluginParametersExt*>(adapter->parameterPanel);
  ASSERT_NE(panel, nullptr);
  MAudioPlugin::AutomationAdapter* w[3] = {adapter->GetAutomationAdapterAt(0), adapter->GetAutomationAdapterAt(1),
                                           adapter->GetAutomationAdapterAt(2)};
  MEffectWrapperTable table;
  // The keys are 3, 11 and 19, added as 19, 3, 11: bisection works only if the table puts them in
  // order itself. They share the remainder 3 when divided by 8, as does the missing 27, while 5
  // does not.
  for (int32_t k : {2, 0, 1}) table.Add({3 + 8 * k, w[k]});
  const struct {
    int32_t index;
    MAudioPlugin::AutomationAdapter* found;
  } cases[] = {{3, w[0]}, {11, w[1]}, {19, w[2]}, {27, nullptr}, {5, nullptr}};
  for (const auto& c : cases) EXPECT_EQ(MPluginParametersExt::FindWrapper(table, c.index), c.found) << c.index;

  panel->wrappers = &table;
  host.automated.clear();
  panel->OnParameterChanged(11);
  std::vector<int32_t> expected;
  // A wrapper stands for count consecutive parameters from firstIndex: 4 with a count of 2 means 4
  // and 5. The host must hear of each one once, in that order.
  for (int32_t i = 0; i < w[1]->count; ++i) expected.push_back(w[1]->firstIndex + i);
  EXPECT_EQ(host.automated, expected);
  host.automated.clear();
  panel->OnParameterChanged(27);
  // An index without a wrapper is passed over silently and tells the host nothing.
  EXPECT_TRUE(host.automated.empty());
}

TEST_F(ModulatorButtonsTest, ACustomKnobSendsItsWrappersParameters) {
  MAudioPlugin::AutomationAdapter* wrapper = adapter->GetAutomationAdapterAt(1);
  MControl& knob = *FindControl(Row(), "LFOMenu");
  // The menu button serves as the custom knob, since the wrapper is found through the control's
  // attached data in slot 0. The value only borrows the wrapper and must not delete it.
  knob.attachedData.Set(0, MTaggedValue::FromBorrowed(wrapper));
  host.automated.clear();
  adapter->OnCustomParameterControlChanged(*std::make_unique<MOnNotifyParams>(MOnNotifyParams{nullptr, &knob}));
  std::vector<int32_t> expected;
  for (int32_t i = 0; i < wrapper->count; ++i) expected.push_back(wrapper->firstIndex + i);
  EXPECT_EQ(host.automated, expected);
}

TEST_F(ModulatorButtonsTest, AnEffectsParameterChangeIsPostedNotRunOnItsThread) {
  adapter->OnEffectParametersChanged();
  // One event still pending shows that the call returned without running the handler; it runs at
  // Deliver, on the thread that processes events.
  EXPECT_EQ(adapter->effectParametersChangedEvent.GetPendingCount(), 1);
  Deliver();
  EXPECT_EQ(adapter->effectParametersChangedEvent.GetPendingCount(), 0);
}

}  // namespace
