// The parameter panel with a fake host: showing and emptying, the plug-in's
// reports (host commands 2 and 3) carried to the GUI thread, the user's
// changes told to the plug-in (command 4) and to listeners, both panels kept
// in step, the switches' and buttons' handlers, and the plug-in's own
// editor panel (commands 5 and 6).

#include "controls/arrange/MScrollBar.h"
#include "controls/arrange/MScroller.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/edit/MEdit.h"
#include "controls/values/MControlValue.h"
#include "foundation/threads/MLock.h"
#include "plugin/MHostReports.h"
#include "plugin/MPluginParameterStorage.h"
#include "plugin/editor/ParameterPanelFixture.h"
#include "streams/xml/MXMLItem.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace vellisant::test;
using Record = MPluginParameter;

// Collects the panel's change events. They arrive with Deliver, so a test can check that seen is
// still empty right after an action.
class Changes : public MEventTarget {
 public:
  struct Change {
    MObject* panel;
    MObject* sender;
    int32_t index;
  };
  // The event carries its data as plain numbers: word1 is the address of the sender and word2 the
  // parameter index, so both are cast back here.
  void OnChange(MOnPluginParameterChangeParams& params) {
    seen.push_back({params.source, reinterpret_cast<MObject*>(static_cast<uintptr_t>(params.word1)),
                    static_cast<int32_t>(params.word2)});
  }
  std::vector<Change> seen;
};

// Hears of a change and notes whether the panel's handler had finished by
// then (its last step is the panel's OnParameterChanged).
class LateListener : public MEventTarget {
 public:
  explicit LateListener(RecordingPanel& panel_) : panel(panel_) {}
  void OnChange(MOnPluginParameterChangeParams& params) {
    const auto index = static_cast<int32_t>(params.word2);
    // RecordingPanel notes an index in changed when OnParameterChanged runs, so finding it there
    // shows that the handler got to its end. A test must clear changed beforehand, or an index
    // left from an earlier case would count as finished.
    const bool finished = std::find(panel.changed.begin(), panel.changed.end(), index) != panel.changed.end();
    seen.emplace_back(index, finished);
  }
  RecordingPanel& panel;
  std::vector<std::pair<int32_t, bool>> seen;
};

// A character typed at the end of an edit.
void TypeAtEnd(MEdit& edit, char16_t character) {
  // The cursor has to be set first, since the character goes in at the cursor.
  edit.SetCursorPos(edit.GetText().GetLength());
  MInputEvent event;
  event.type = kInputCharacter;
  event.character = character;
  // A failed ASSERT leaves this helper only; the calling test goes on and fails at its own checks.
  ASSERT_TRUE(edit.HandleEvent(event));
}

// The group switch caption button of a group panel.
MCaptionButton* SwitchOf(MControl& group) {
  // Takes the first caption button of the group. That is the group switch also where a caption
  // switch of a later record sits in the same caption.
  for (MObject* object : group.ownedObjects)
    if (auto* each = dynamic_cast<MCaptionButton*>(object)) return each;
  return nullptr;
}

// The action gets nothing but an index, so its calls are collected in a global. The fixture's
// constructor empties it, which keeps one test's calls out of the next.
std::vector<int32_t> gActions;
void RecordAction(int32_t index) { gActions.push_back(index); }

class PanelBehaviourTest : public PanelTest {
 protected:
  PanelBehaviourTest() { gActions.clear(); }

  std::vector<int64_t> SentIndexes(int32_t command) const {
    // One entry per command, in the order sent and with repeats kept, so {1, 1} means that the
    // plug-in was told twice.
    std::vector<int64_t> indexes;
    for (const SentCommand& each : host.Sent(command)) indexes.push_back(each.value);
    return indexes;
  }
  bool Repainted(const MControlBase* control) const { return style->log->Repainted(control); }
  // Needs a panel and so must follow Show. The handler belongs to that one panel; a panel from a
  // later Show would need its own.
  void Listen() { panel->changeEvent.AddHandler(&changes, &Changes::OnChange); }

  Changes changes;
};

TEST_F(PanelBehaviourTest, ThePanelIsMadeEmptyWithItsParts) {
  MPluginParameters framed(root.get(), MString("framed"), true, true);
  EXPECT_EQ(framed.controlType, MControlType::Panel);
  EXPECT_FALSE(framed.flags.savesubcontrolstate);
  EXPECT_TRUE(framed.flags.container);
  EXPECT_EQ(framed.ownsAdvancedPanel, 1);
  EXPECT_EQ(framed.host, nullptr);
  ASSERT_NE(framed.scroller, nullptr);
  EXPECT_EQ(framed.scroller->GetID(), MString("container"));
  EXPECT_TRUE(framed.scroller->flags.useparenthelp);
  EXPECT_TRUE(framed.scroller->flags.container);
  EXPECT_FALSE(framed.scroller->GetHorizontalBar()->flags.visible);
  EXPECT_TRUE(framed.scroller->GetVerticalBar()->flags.visible);
  EXPECT_EQ(framed.fillContainer->GetID(), MString("fillcontainer"));
  // A panel with a scroller has two possible containers. GetContentHolder tells which one is in
  // use, and code that adds or looks for contents has to go through it.
  EXPECT_EQ(framed.GetContentHolder(), framed.scroller->GetContainer());

  MPluginParameters plain(root.get(), MString("plain"), false, false);
  EXPECT_EQ(plain.controlType, MControlType::Empty);
  EXPECT_EQ(plain.scroller, nullptr);
  EXPECT_EQ(plain.GetContentHolder(), plain.fillContainer);
}

TEST_F(PanelBehaviourTest, AScrollablePanelScrollsUnlessThePluginSaysNever) {
  for (bool never : {false, true}) {
    SCOPED_TRACE(never);
    // Set before Show, because the choice of the container is made when the host is shown.
    host.pluginInfo.infoFlags.Assign(MPluginInfo::InfoFlagNoScroll, never);
    Show({Float("Depth", 0, 1, 0)}, 0, true);
    // The scroller exists in both cases. With the flag set the contents go into fillContainer
    // instead and the scroller is hidden, so exactly one of the two is visible.
    MContainer* holder = never ? panel->fillContainer : panel->scroller->GetContainer();
    EXPECT_EQ(panel->GetContentHolder(), holder);
    EXPECT_EQ(Find("Depth")->GetParent(), holder);
    EXPECT_EQ(panel->scroller->flags.visible, !never);
    EXPECT_EQ(panel->fillContainer->flags.visible, never);
    delete panel;
  }
}

TEST_F(PanelBehaviourTest, ShowingAHostAttachesThePanelAndOpensThePluginsEditorPanel) {
  Show({Float("Depth", 0, 1, 0)});
  EXPECT_EQ(host.attachedData.Get(MPluginParameters::kHostKey)->GetPointer(), panel);
  // Host commands are numbered from 1 and the callbacks array from 0, hence the - 1.
  EXPECT_EQ(host.callbacks[MPlugin::HostCommandAllParametersChanged - 1], &MPluginParameters::HostAllChangedCallback);
  EXPECT_EQ(host.callbacks[MPlugin::HostCommandParameterChanged - 1], &MPluginParameters::HostParameterChangedCallback);
  const std::vector<SentCommand> opened = host.Sent(MPlugin::CommandOpenEditorPanel);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].pointer, &panel->editorPanelAreas);
  EXPECT_EQ(host.editorPanelOpen, 1);

  // The destructor closes the plug-in's panel and takes the reports back.
  delete panel;
  const std::vector<SentCommand> closed = host.Sent(MPlugin::CommandCloseEditorPanel);
  ASSERT_EQ(closed.size(), 1u);
  // Closing sends the same address as opening did, so the two commands can be matched. The panel
  // is gone by now: the address is compared and must not be followed.
  EXPECT_EQ(closed[0].pointer, opened[0].pointer);
  EXPECT_EQ(host.editorPanelOpen, 0);
  EXPECT_EQ(host.callbacks[MPlugin::HostCommandAllParametersChanged - 1], nullptr);
  EXPECT_EQ(host.callbacks[MPlugin::HostCommandParameterChanged - 1], nullptr);
  EXPECT_EQ(host.attachedData.Get(MPluginParameters::kHostKey), nullptr);
}

TEST_F(PanelBehaviourTest, SettingTheSameHostTwiceBuildsOnce) {
  Show({Float("Depth", 0, 1, 0)});
  MControl* depth = Find("Depth");
  // With the host unchanged the whole call has no effect. That includes the second argument, which
  // asks for an advanced panel while isAdvancedPanel stays 0.
  panel->SetPlugin(&host, true);
  EXPECT_EQ(Find("Depth"), depth);
  EXPECT_EQ(panel->isAdvancedPanel, 0);
  EXPECT_EQ(host.Sent(MPlugin::CommandOpenEditorPanel).size(), 1u);
  EXPECT_TRUE(host.Sent(MPlugin::CommandCloseEditorPanel).empty());
}

TEST_F(PanelBehaviourTest, AfterSettingNoHostNoReportReachesThePanel) {
  Show({Float("Depth", 0, 1, 0), With(Float("Fine", 0, 1, 0), Record::FlagInAdvancedWindow)});
  LayOut();
  // A report still queued when the panel lets go of its host changes
  // nothing either.
  host.Report(MPlugin::HostCommandParameterChanged, 0);
  // Letting go of the host undoes what showing it did: contents, advanced panel, callbacks,
  // attachment and the plug-in's own editor panel all go, while the panel object itself stays
  // usable.
  panel->SetPlugin(nullptr, false);
  EXPECT_EQ(panel->host, nullptr);
  EXPECT_EQ(panel->advancedPanel, nullptr);
  EXPECT_EQ(panel->GetContentHolder()->children.GetCount(), 0);
  EXPECT_EQ(panel->parameterControls.GetCount(), 0);
  EXPECT_EQ(host.callbacks[MPlugin::HostCommandAllParametersChanged - 1], nullptr);
  EXPECT_EQ(host.callbacks[MPlugin::HostCommandParameterChanged - 1], nullptr);
  EXPECT_EQ(host.attachedData.Get(MPluginParameters::kHostKey), nullptr);
  EXPECT_EQ(host.Sent(MPlugin::CommandCloseEditorPanel).size(), 1u);
  EXPECT_TRUE(panel->fillContainer->flags.visible);
  // With the callbacks gone these two reports find no receiver. The one sent before SetPlugin was
  // already waiting and has to be dropped as well.
  host.Report(MPlugin::HostCommandAllParametersChanged);
  host.Report(MPlugin::HostCommandParameterChanged, 0);
  // Cleared directly before Deliver, so that the log shows what the reports cause and not what
  // emptying the panel did.
  style->log->repainted.clear();
  Deliver();
  EXPECT_TRUE(recording->changed.empty());
  EXPECT_TRUE(style->log->repainted.empty());
}

TEST_F(PanelBehaviourTest, ClearingTheFocusedControlHandsTheFocusToTheControlBeforeThePanel) {
  // Made before the panel, so that it comes ahead of it in the traversal order, where the focus is
  // expected to go.
  auto* before = new MButton(root.get(), MString("before"), MContentRef::FromLiteral("Before", 24));
  before->size = {60, 20};
  Show({Float("Depth", 0, 1, 0)});
  LayOut();
  root->RebuildTraversalList();
  Find("Depth")->SetFocus();
  ASSERT_EQ(root->focusedControl, Find("Depth"));
  // Clear returns whether the focus was in what it removed. Depth has the focus here, so the
  // result is true; after the rebuild on the next line nothing in the panel has it, and the second
  // Clear returns false.
  EXPECT_TRUE(panel->Clear());
  panel->SetPlugin(&host, false);
  EXPECT_FALSE(panel->Clear());
  before->SetFocus();
  ASSERT_EQ(root->focusedControl, before);
  // After Clear the same host is built anew, unlike a repeated SetPlugin on a panel that still
  // shows it.
  panel->SetPlugin(&host, false);
  LayOut();
  Find("Depth")->SetFocus();
  ASSERT_EQ(root->focusedControl, Find("Depth"));
  panel->SetPlugin(nullptr, false);
  EXPECT_EQ(root->focusedControl, before);
}

TEST_F(PanelBehaviourTest, HostCommandThreeRepaintsOnlyThatControlAndMinusOneTheWholeContainer) {
  Show({Float("A", 0, 1, 0), Float("B", 0, 1, 0), Float("C", 0, 1, 0)});
  LayOut();
  host.Report(MPlugin::HostCommandParameterChanged, 1);
  // A report is merely queued. The repaint has to come from Deliver, which stands for a turn of
  // the GUI thread.
  EXPECT_TRUE(style->log->repainted.empty());
  Deliver();
  // The whole log is compared, so a repaint of A, C or the container would fail the test too.
  EXPECT_EQ(style->log->repainted, (std::vector<MControlBase*>{Find("B")}));
  EXPECT_EQ(recording->changed, (std::vector<int32_t>{1}));

  style->log->repainted.clear();
  host.Report(MPlugin::HostCommandParameterChanged, -1);
  Deliver();
  EXPECT_TRUE(Repainted(panel->parametersContainer));
  // An index the plug-in does not have refreshes nothing.
  style->log->repainted.clear();
  recording->changed.clear();
  // The records are 0 to 2, so 3 is the first index past the end.
  host.Report(MPlugin::HostCommandParameterChanged, 3);
  Deliver();
  EXPECT_TRUE(style->log->repainted.empty());
  EXPECT_TRUE(recording->changed.empty());
}

TEST_F(PanelBehaviourTest, AReportOfACaptionButtonsRecordRepaintsThePanel) {
  Record* sync = Boolean("Sync");
  sync->asBool.captionSwitch = 1;
  Show({Group("Delay"), Float("Time", 0, 1, 0), sync});
  LayOut();
  host.Report(MPlugin::HostCommandParameterChanged, 2);
  Deliver();
  // The record has no control under its index, as GetParameterControl gives null for a caption
  // switch, so the refresh falls back on the whole panel.
  EXPECT_TRUE(Repainted(panel));
  EXPECT_EQ(recording->changed, (std::vector<int32_t>{2}));
}

TEST_F(PanelBehaviourTest, HostCommandTwoAppliesTheEnabledFlagsAndPassesTheFocusOn) {
  Show({Float("A", 0, 1, 0), Float("B", 0, 1, 0), Float("C", 0, 1, 0)});
  LayOut();
  MControl* b = Find("B");
  b->SetFocus();
  ASSERT_EQ(root->focusedControl, b);
  // A preset load disables B.
  host.Record(1).flags.Clear(Record::FlagEnabled);
  host.Report(MPlugin::HostCommandAllParametersChanged);
  // The record is disabled already, but the control keeps its old state until the GUI thread takes
  // the report.
  EXPECT_TRUE(b->flags.enabled);
  Deliver();
  EXPECT_FALSE(b->flags.enabled);
  EXPECT_FALSE(Find("BLabel")->flags.enabled);
  EXPECT_TRUE(Repainted(b));
  // B had the focus when it was disabled. The focus moves on to C, the next control, and not back
  // to A.
  EXPECT_EQ(root->focusedControl, Find("C"));
  EXPECT_TRUE(Find("A")->flags.enabled);

  host.Record(1).flags.Set(Record::FlagEnabled);
  host.Report(MPlugin::HostCommandAllParametersChanged);
  Deliver();
  EXPECT_TRUE(b->flags.enabled);
  EXPECT_TRUE(Find("BLabel")->flags.enabled);
}

TEST_F(PanelBehaviourTest, HostCommandTwoFollowsTheGroupSwitchesAndTheCaptionButtons) {
  std::atomic<bool> groupSwitch{true};
  Record* sync = Boolean("Sync");
  sync->asBool.captionSwitch = 1;
  // Indexes: the Delay group is 0, Time 1, Sync 2 and Fine 3. Time's own flag is never touched; it
  // changes through the group switch alone.
  Show({Group("Delay", false, &groupSwitch), Float("Time", 0, 1, 0), sync,
        With(Float("Fine", 0, 1, 0), Record::FlagInAdvancedWindow)});
  MCaptionButton* button = panel->GetCaptionButton(2);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(panel->advancedPanel, nullptr);
  MControl* fine = FindAdvanced("Fine");
  groupSwitch = false;
  host.Record(2).flags.Clear(Record::FlagEnabled);
  host.Record(3).flags.Clear(Record::FlagEnabled);
  host.Report(MPlugin::HostCommandAllParametersChanged);
  Deliver();
  EXPECT_FALSE(Find("Group0")->flags.childrenEnabled);
  EXPECT_FALSE(Find("Time")->IsEffectivelyEnabled());
  // A caption button keeps its enabled state as a bit in its own flags and not in a control's
  // flags, so it has to be updated separately.
  EXPECT_EQ(button->flags & MCaptionButton::kEnabled, 0);
  // The advanced panel follows too.
  EXPECT_FALSE(fine->flags.enabled);

  groupSwitch = true;
  host.Record(2).flags.Set(Record::FlagEnabled);
  host.Report(MPlugin::HostCommandAllParametersChanged);
  Deliver();
  EXPECT_TRUE(Find("Time")->IsEffectivelyEnabled());
  EXPECT_NE(button->flags & MCaptionButton::kEnabled, 0);
}

TEST_F(PanelBehaviourTest, AReportFromAnotherThreadWaitsForTheGuiThread) {
  Show({Float("A", 0, 1, 0), Float("B", 0, 1, 0)});
  LayOut();
  host.Record(0).flags.Clear(Record::FlagEnabled);
  std::thread reporter([this] {
    host.Report(MPlugin::HostCommandParameterChanged, 1);
    host.Report(MPlugin::HostCommandAllParametersChanged);
  });
  // Joining first makes sure that both reports have returned. The unchanged state below then means
  // that they wait for the GUI thread, not that they are late.
  reporter.join();
  EXPECT_TRUE(style->log->repainted.empty());
  EXPECT_TRUE(Find("A")->flags.enabled);
  EXPECT_TRUE(recording->changed.empty());
  Deliver();
  EXPECT_TRUE(Repainted(Find("B")));
  EXPECT_FALSE(Find("A")->flags.enabled);
  // Only the report with an index leads to OnParameterChanged; the command for all parameters adds
  // no entry.
  EXPECT_EQ(recording->changed, (std::vector<int32_t>{1}));
}

// The audio thread reports too (a rate that follows the host's tempo): a
// report must neither allocate nor wait for the global lock, which the GUI
// thread's event loop holds.
TEST_F(PanelBehaviourTest, AReportNeitherAllocatesNorWaitsWhileTheGuiThreadHoldsTheGlobalLock) {
  Show({Float("A", 0, 1, 0), Float("B", 0, 1, 0)});
  LayOut();
  host.Record(0).flags.Clear(Record::FlagEnabled);
  // -1 means that the reporter is still at work. Any count from 0 up is also the signal that both
  // reports have returned.
  std::atomic<int64_t> allocations{-1};
  // Declared outside the block, so that the thread is joined after the guard has released the
  // lock.
  std::thread reporter;
  {
    MGlobalLockGuard gui;
    reporter = std::thread([&] {
      // Started inside the thread, so that the allocations for creating the thread are not
      // counted.
      AllocationCounter counter;
      host.Report(MPlugin::HostCommandParameterChanged, 1);
      host.Report(MPlugin::HostCommandAllParametersChanged);
      allocations = counter.Allocations();
    });
    // Polls for up to two seconds instead of joining: if a report did wait for the lock, a join
    // inside this block would never return.
    for (int waited = 0; waited < 2000 && allocations.load() < 0; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // EXPECT and not ASSERT, because the test must go on to the join. Returning here would destroy
    // a joinable std::thread, which ends the program.
    EXPECT_GE(allocations.load(), 0) << "the report waited for the lock";
  }
  reporter.join();
  EXPECT_EQ(allocations.load(), 0);
  Deliver();
  EXPECT_TRUE(Repainted(Find("B")));
  EXPECT_FALSE(Find("A")->flags.enabled);
  EXPECT_EQ(recording->changed, (std::vector<int32_t>{1}));
}

// The host automates a switch from its own thread while the GUI paints the
// button that shows it: the button reads the record's state as atomically
// as the wrapper writes it.
TEST_F(PanelBehaviourTest, AButtonReadsTheStateTheHostWritesFromAnotherThread) {
  Record* sync = Boolean("Sync");
  sync->asBool.showAsButton = 1;
  Show({sync});
  auto* button = dynamic_cast<MButton*>(Find("Sync"));
  ASSERT_NE(button, nullptr);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // Switches the state between 0 and 1 without a pause until stop is set.
    for (int i = 0; !stop.load(); ++i) host.Record(0).asBool.state = uint8_t(i & 1);
  });
  // The result is open while the writer runs and is ignored. What counts is that reads and writes
  // overlap, which a thread sanitizer would report if either side were not atomic.
  for (int i = 0; i < 20000; ++i) button->IsSwitched();
  stop = true;
  writer.join();
  // With the writer joined the state is fixed again, so the button's answer can be checked.
  host.Record(0).asBool.state = 1;
  EXPECT_TRUE(button->IsSwitched());
}

// More indices than the box holds between two turns of the GUI thread:
// every control is refreshed, none is lost.
TEST_F(PanelBehaviourTest, MoreReportsThanTheBoxHoldsRefreshEveryControl) {
  std::vector<MPluginParameter*> records;
  // Four more indexes than there are slots, so the box has to overflow before the GUI thread
  // empties it.
  const int32_t count = MHostReports::kSlots + 4;
  std::vector<std::string> names;
  for (int32_t i = 0; i < count; ++i) names.push_back("P" + std::to_string(i));
  for (const std::string& name : names) records.push_back(Float(name.c_str(), 0, 1, 0));
  Show(records);
  LayOut();
  for (int32_t i = 0; i < count; ++i) host.Report(MPlugin::HostCommandParameterChanged, i);
  // The same index again costs no slot.
  host.Report(MPlugin::HostCommandParameterChanged, 0);
  Deliver();
  for (int32_t i = 0; i < count; ++i) EXPECT_TRUE(Repainted(Find(names[size_t(i)].c_str()))) << names[size_t(i)];
  std::vector<int32_t> changed = recording->changed;
  // After an overflow a control may be refreshed more than once. Sorting and removing repeats
  // leaves the distinct indexes, whose number must equal count.
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  EXPECT_EQ(int32_t(changed.size()), count);
}

TEST_F(PanelBehaviourTest, AUserChangeTellsThePluginAndTheListeners) {
  Show({Float("A", 0, 1, 0), Float("B", 0, 2, 0)});
  Listen();
  LayOut();
  auto* b = static_cast<MControlValue*>(Find("B"));
  ASSERT_TRUE(b->SetNormalizedValue(0.75));
  // B runs from 0 to 2, so 0.75 of the range is 1.5. The record has the value at once, while the
  // plug-in and the listeners are checked after Deliver.
  EXPECT_DOUBLE_EQ(host.Record(1).asFloat.value.Load(), 1.5);
  Deliver();
  EXPECT_EQ(SentIndexes(MPlugin::CommandParameterChanged), (std::vector<int64_t>{1}));
  ASSERT_EQ(changes.seen.size(), 1u);
  EXPECT_EQ(changes.seen[0].panel, panel);
  // The source of the event is the panel and the sender is the control, so a listener of the panel
  // can tell which control was used.
  EXPECT_EQ(changes.seen[0].sender, b);
  EXPECT_EQ(changes.seen[0].index, 1);
  EXPECT_EQ(recording->changed, (std::vector<int32_t>{1}));
}

TEST_F(PanelBehaviourTest, TypingIntoATextStoresItBeforeThePluginHearsOfIt) {
  Show({Text("Title", "Le")});
  auto* edit = dynamic_cast<MEdit*>(Find("Title"));
  ASSERT_NE(edit, nullptr);
  // Position 2 is the end of "Le", so the typed character makes it "Lea".
  edit->SetCursorPos(2);
  MInputEvent event;
  event.type = kInputCharacter;
  event.character = u'a';
  ASSERT_TRUE(edit->HandleEvent(event));
  Deliver();
  EXPECT_EQ(host.Record(0).text, MString("Lea"));
  const std::vector<SentCommand> sent = host.Sent(MPlugin::CommandParameterChanged);
  ASSERT_EQ(sent.size(), 1u);
  // The fake host notes the record's text at the moment of the command. "Lea" therefore shows that
  // the text was stored first; "Le" would mean that the plug-in was told too early.
  EXPECT_EQ(sent[0].text, "Lea");
}

TEST_F(PanelBehaviourTest, OnlyATextRecordTakesTheEditsTextAndBeforeThePluginHearsOfIt) {
  Show({Float("F", 0, 1, 0.5), Integer("I", 0, 9, 4), Enumeration("E", 2), Boolean("B", true), Text("T", "old")});
  // Marks the text of the four other records, so that a handler which copied the edit's text into
  // them would be caught.
  for (int32_t i = 0; i < 4; ++i) host.Record(i).text = MString("kept");
  // An edit that stands for each record in turn: only the text record's
  // text is the edit's; the controls of the others write their values
  // themselves.
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // The handler finds the record by the index attached to the sender, so a loose edit can stand
    // for any record, even one whose real control is no edit.
    auto* edit = new MEdit(root.get(), MString("probe"), MString("typed"), false);
    edit->attachedData.Set(MPluginParameters::kIndexKey, MTaggedValue::FromValue(i));
    // Emptied in each pass, so that exactly one command must come from the handler call below.
    host.commands.clear();
    MOnNotifyParams notify{nullptr, edit};
    panel->OnControlValueChanged(notify);
    const std::vector<SentCommand> sent = host.Sent(MPlugin::CommandParameterChanged);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value, i);
    const std::string expected = i == 4 ? "typed" : "kept";
    EXPECT_EQ(sent[0].text, expected);
    EXPECT_EQ(host.Record(i).text, MString::CreateCopy(expected.c_str()));
    delete edit;
  }
  // The values are those given to Show: the handler changes none of them.
  EXPECT_DOUBLE_EQ(host.Record(0).asFloat.value.Load(), 0.5);
  EXPECT_EQ(host.Record(1).asInteger.value.Load(), 4);
  EXPECT_EQ(host.Record(2).asEnum.index.Load(), 2);
  EXPECT_EQ(host.Record(3).asBool.state.Load(), 1);
}

TEST_F(PanelBehaviourTest, AMaskedTextStaysInItsEditAndIsNeverSaved) {
  Show({Text("Key", "public")});
  auto* edit = dynamic_cast<MEdit*>(Find("Key"));
  ASSERT_NE(edit, nullptr);
  // With a mask character the edit keeps its text to itself. The typed X must reach neither the
  // record nor, further down, either of the saved forms.
  edit->maskChar = u'*';
  TypeAtEnd(*edit, u'X');
  Deliver();
  EXPECT_EQ(edit->GetText(), MString("publicX"));
  EXPECT_EQ(host.Record(0).text, MString("public"));
  // Neither the plug-in's state or presets nor the control state file.
  MXMLItem settings(MString("settings"));
  SaveParameter(settings, host.Record(0), false);
  EXPECT_EQ(settings.GetAttributeOrDefault(GetParameterAttributeName(host.Record(0), false), MString()),
            MString("public"));
  MXMLItem state(MString("state"));
  // SaveState leaves the text attribute out altogether; it does not save the masked characters in
  // its place.
  edit->SaveState(state);
  EXPECT_FALSE(state.HasAttribute(MString("text")));
}

TEST_F(PanelBehaviourTest, ListenersHearOfAChangeOnlyAfterTheHandlerHasFinished) {
  std::atomic<bool> groupSwitch{true};
  Record* sync = Boolean("Sync");
  sync->asBool.captionSwitch = 1;
  Show({Group("Delay", false, &groupSwitch), Float("Time", 0, 1, 0), sync});
  LateListener listener(*recording);
  panel->changeEvent.AddHandler(&listener, &LateListener::OnChange);
  MControl* time = Find("Time");
  MCaptionButton* groupButton = SwitchOf(*Find("Group0"));
  MCaptionButton* syncButton = panel->GetCaptionButton(2);
  ASSERT_NE(groupButton, nullptr);
  ASSERT_NE(syncButton, nullptr);
  // The three ways by which a user's change enters the panel, with the index under which listeners
  // must hear of it. The actions capture by reference, which is fine because they run inside this
  // test.
  struct Case {
    const char* what;
    std::function<void()> act;
    int32_t index;
  } cases[] = {
      {"a control's change",
       [&] {
         MOnNotifyParams notify{nullptr, time};
         panel->OnControlValueChanged(notify);
       },
       1},
      {"a group switch",
       [&] {
         groupButton->onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, nullptr, groupButton});
       },
       0},
      {"a caption switch",
       [&] {
         syncButton->onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, nullptr, syncButton});
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both records are emptied for each case, since LateListener would otherwise take an index
    // from an earlier case as proof that the handler has finished.
    recording->changed.clear();
    listener.seen.clear();
    c.act();
    // The click and change handlers run to their end inside act, while the event waits for
    // Deliver. An event fired from within a handler would already be in seen.
    EXPECT_TRUE(listener.seen.empty());
    Deliver();
    EXPECT_EQ(listener.seen, (std::vector<std::pair<int32_t, bool>>{{c.index, true}}));
  }
}

TEST_F(PanelBehaviourTest, SwitchingAGroupOffDisablesEveryControlInItAndOnAgainEnablesThem) {
  std::atomic<bool> groupSwitch{true};
  Show({Float("Mix", 0, 1, 0), Group("Sync", false, &groupSwitch), Float("Rate", 0, 1, 0), Integer("Steps", 1, 16, 4),
        Enumeration("Shape"), Boolean("Retrigger"), Text("Label")});
  LayOut();
  MControl* group = Find("Group1");
  MCaptionButton* button = SwitchOf(*group);
  ASSERT_NE(button, nullptr);
  const char* const inside[] = {"Rate", "Steps", "Shape", "Retrigger", "Label"};
  // Going off and on twice shows that the state is taken anew each time and that nothing stays
  // disabled from the first round.
  for (bool on : {false, true, false, true}) {
    SCOPED_TRACE(on);
    // Stands for a click in two steps: the button first switches its state, then raises onClick.
    // The order matters, because the handler works with the new state.
    button->SetSwitchedOn(on);
    button->onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, nullptr, button});
    for (const char* id : inside) {
      EXPECT_EQ(Find(id)->IsEffectivelyEnabled(), on) << id;
      // A check box is its own label.
      if (MControl* label = Find((std::string(id) + "Label").c_str())) {
        EXPECT_EQ(label->IsEffectivelyEnabled(), on) << id;
      }
    }
    // The group, its switch and what lies outside stay usable.
    EXPECT_TRUE(group->IsEffectivelyEnabled());
    // A switch disabled together with its group could never be used to turn the group on again.
    EXPECT_NE(button->flags & MCaptionButton::kEnabled, 0);
    EXPECT_TRUE(Find("Mix")->IsEffectivelyEnabled());
  }
  // Each click is told once, under the heading's index 1. The five controls whose state changes
  // with it send nothing of their own.
  EXPECT_EQ(SentIndexes(MPlugin::CommandParameterChanged), (std::vector<int64_t>{1, 1, 1, 1}));
}

TEST_F(PanelBehaviourTest, AReportReachesTheControlsOfItsIndexInBothPanelsAndMinusOneReLaysOutBoth) {
  Show({Float("A", 0, 1, 0), With(Float("B", 0, 1, 0), Record::FlagInAdvancedWindow),
        With(Float("C", 0, 1, 0), Record::FlagInAdvancedWindow, Record::FlagInMainPanel),
        With(Float("D", 0, 1, 0), Record::FlagInAdvancedWindow)});
  MPluginParameters* window = panel->advancedPanel;
  ASSERT_NE(window, nullptr);
  window->OpenWindow();
  // Large enough to show every row.
  window->Resize(400, 300);
  LayOut();
  struct Case {
    int32_t index;
    // The exact log in order, with the main panel's control before the advanced one. C and A have
    // a control in one panel only and so give one entry.
    std::vector<MControlBase*> repainted;
  } cases[] = {
      {3, {Find("D"), FindAdvanced("D")}},
      {1, {Find("B"), FindAdvanced("B")}},
      {2, {FindAdvanced("C")}},
      {0, {Find("A")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    style->log->repainted.clear();
    recording->changed.clear();
    host.Report(MPlugin::HostCommandParameterChanged, c.index);
    Deliver();
    EXPECT_EQ(style->log->repainted, c.repainted);
    // The index is noted once even where two controls were refreshed, so a report does not count
    // double because of the second panel.
    EXPECT_EQ(recording->changed, (std::vector<int32_t>{c.index}));
  }
  style->log->repainted.clear();
  host.Report(MPlugin::HostCommandParameterChanged, -1);
  Deliver();
  // With -1 there is no single control to refresh, so the parameters container of each panel is
  // repainted as a whole.
  EXPECT_TRUE(Repainted(panel->parametersContainer));
  EXPECT_TRUE(Repainted(window->parametersContainer));
}

TEST_F(PanelBehaviourTest, AChangeShowsInTheOtherPanelWheneverBothPanelsShowTheRecord) {
  // Both flags set and both clear are shown in both panels.
  Show({With(Float("Both", 0, 1, 0), Record::FlagInAdvancedWindow),
        With(Float("Neither", 0, 1, 0), 0, Record::FlagInMainPanel)});
  MPluginParameters* window = panel->advancedPanel;
  ASSERT_NE(window, nullptr);
  window->OpenWindow();
  window->Resize(400, 300);
  LayOut();
  struct Case {
    const char* id;
    bool fromMain;
  } cases[] = {{"Both", true}, {"Both", false}, {"Neither", true}, {"Neither", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << (c.fromMain ? " from the main panel" : " from the advanced panel"));
    MControl* changed = c.fromMain ? Find(c.id) : FindAdvanced(c.id);
    MControl* other = c.fromMain ? FindAdvanced(c.id) : Find(c.id);
    ASSERT_NE(changed, nullptr);
    ASSERT_NE(other, nullptr);
    // Cleared after the layout and before the handler runs, so that a repaint of the other control
    // can only come from this change.
    style->log->repainted.clear();
    // The handler is called directly as if the control had changed, which tries the way from the
    // main to the advanced panel and back with the same code.
    MOnNotifyParams notify{nullptr, changed};
    (c.fromMain ? panel : window)->OnControlValueChanged(notify);
    Deliver();
    EXPECT_TRUE(Repainted(other));
  }
}

TEST_F(PanelBehaviourTest, AChangeInOnePanelShowsInTheOther) {
  Record* both = With(Float("Both", 0, 1, 0), Record::FlagInAdvancedWindow);
  // Answers the call with an empty input by writing the value as text, so the text that a control
  // shows tells whether it has taken the new value.
  both->converter = [](MString& output, Record& record, const MString& input) {
    if (input.IsEmpty()) output = MString::FromFormat("%.2f", record.asFloat.value.Load());
  };
  Show({Float("Depth", 0, 1, 0), both, With(Text("Title", "x"), Record::FlagInAdvancedWindow)});
  MPluginParameters* window = panel->advancedPanel;
  ASSERT_NE(window, nullptr);
  window->OpenWindow();
  LayOut();
  auto* main = static_cast<MControlValue*>(Find("Both"));
  auto* second = static_cast<MControlValue*>(FindAdvanced("Both"));
  auto shown = [](MControlValue& control) {
    const MContentRef content = control.GetContent();
    return content.GetData().GetText(content);
  };

  main->SetNormalizedValue(0.25);
  // Drops what setting the value repainted at once; the other panel's control has to be repainted
  // by Deliver.
  style->log->repainted.clear();
  Deliver();
  EXPECT_TRUE(Repainted(second));
  EXPECT_EQ(shown(*second), MString("0.25"));

  second->SetNormalizedValue(0.5);
  style->log->repainted.clear();
  Deliver();
  EXPECT_TRUE(Repainted(main));
  EXPECT_EQ(shown(*main), MString("0.50"));
  // Two changes make two commands. Showing a value in the other panel must not count as a change
  // there, or the plug-in would hear of it again.
  EXPECT_EQ(SentIndexes(MPlugin::CommandParameterChanged), (std::vector<int64_t>{1, 1}));

  // An edit of the other panel takes the text.
  auto* typed = dynamic_cast<MEdit*>(Find("Title"));
  typed->SetCursorPos(1);
  MInputEvent event;
  event.type = kInputCharacter;
  event.character = u'y';
  ASSERT_TRUE(typed->HandleEvent(event));
  Deliver();
  EXPECT_EQ(dynamic_cast<MEdit*>(FindAdvanced("Title"))->GetText(), MString("xy"));
}

TEST_F(PanelBehaviourTest, AnActionButtonHandsItsIndexToTheRecordsAction) {
  Record* first = Float("A", 0, 1, 0);
  // Moves A behind the action in Sliders mode, so that the button's place and its record's index
  // differ.
  first->modeShift[0] = 1;
  Show({first, Action("Reset", &RecordAction)});
  // The button is the first of the panel and stands for record 1.
  auto* button = dynamic_cast<MButton*>(Find("Button0"));
  ASSERT_NE(button, nullptr);
  button->Click(0, 0);
  Deliver();
  // A 0 here would mean that the button passed on its place in the panel instead of its record's
  // index.
  EXPECT_EQ(gActions, (std::vector<int32_t>{1}));
}

TEST_F(PanelBehaviourTest, ACaptionSwitchsClickTellsThePluginAndTheListeners) {
  Record* sync = Boolean("Sync");
  sync->asBool.captionSwitch = 1;
  Show({Group("Delay"), Float("Time", 0, 1, 0), sync});
  Listen();
  MCaptionButton* button = panel->GetCaptionButton(2);
  ASSERT_NE(button, nullptr);
  // The button has switched the record's state already.
  button->SetSwitchedOn(true);
  button->onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, nullptr, button});
  EXPECT_EQ(host.Record(2).asBool.state.Load(), 1);
  EXPECT_EQ(SentIndexes(MPlugin::CommandParameterChanged), (std::vector<int64_t>{2}));
  EXPECT_EQ(recording->changed, (std::vector<int32_t>{2}));
  // The plug-in and OnParameterChanged have been served inside the click, as the checks above
  // show; the listeners alone wait for Deliver.
  EXPECT_TRUE(changes.seen.empty());
  Deliver();
  ASSERT_EQ(changes.seen.size(), 1u);
  EXPECT_EQ(changes.seen[0].index, 2);
}

TEST_F(PanelBehaviourTest, AGroupSwitchsClickEnablesItsGroupAndTellsThePlugin) {
  std::atomic<bool> groupSwitch{false};
  Show({Float("Mix", 0, 1, 0), Group("Sync", false, &groupSwitch), Float("Rate", 0, 1, 0)});
  Listen();
  LayOut();
  MControl* group = Find("Group1");
  MCaptionButton* button = nullptr;
  for (MObject* object : group->ownedObjects)
    if (auto* each = dynamic_cast<MCaptionButton*>(object)) button = each;
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(Find("Rate")->IsEffectivelyEnabled());
  button->SetSwitchedOn(true);
  // The button writes straight into the plug-in's own atomic, before its click is raised. The
  // click handler then carries the state over to the group.
  EXPECT_TRUE(groupSwitch.load());
  button->onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, nullptr, button});
  EXPECT_TRUE(group->flags.childrenEnabled);
  EXPECT_TRUE(Find("Rate")->IsEffectivelyEnabled());
  EXPECT_TRUE(Repainted(group));
  // The index is that of the heading, the only number by which the plug-in can know the switch,
  // since a group switch has no record of its own.
  EXPECT_EQ(SentIndexes(MPlugin::CommandParameterChanged), (std::vector<int64_t>{1}));
  EXPECT_EQ(recording->changed, (std::vector<int32_t>{1}));
  EXPECT_TRUE(changes.seen.empty());
  Deliver();
  ASSERT_EQ(changes.seen.size(), 1u);
  EXPECT_EQ(changes.seen[0].index, 1);
}

TEST_F(PanelBehaviourTest, TheAdvancedButtonOpensTheAdvancedWindow) {
  Show({Float("Depth", 0, 1, 0), With(Float("Fine", 0, 1, 0), Record::FlagInAdvancedWindow, Record::FlagInMainPanel)});
  auto* button = dynamic_cast<MButton*>(Find("AdvancedButton"));
  ASSERT_NE(button, nullptr);
  // The window is built together with the main panel but stays closed until the button asks for
  // it.
  EXPECT_FALSE(panel->advancedPanel->flags.open);
  button->Click(0, 0);
  Deliver();
  EXPECT_TRUE(panel->advancedPanel->flags.open);
}

TEST_F(PanelBehaviourTest, TheAdvancedButtonsHandlerDoesNothingWithoutAnAdvancedPanel) {
  Show({Float("Depth", 0, 1, 0)});
  ASSERT_EQ(panel->advancedPanel, nullptr);
  EXPECT_EQ(Find("AdvancedButton"), nullptr);
  MOnClickParams click{nullptr, panel};
  // Called directly, because without an advanced panel there is no button to click. The handler
  // has to accept the null advancedPanel.
  panel->OnAdvancedButtonClick(click);
  Deliver();
  EXPECT_EQ(panel->advancedPanel, nullptr);
  // The handler must not fall back on another window: root stays open and no advanced panel is
  // created on demand.
  EXPECT_TRUE(root->flags.open);
}

}  // namespace
