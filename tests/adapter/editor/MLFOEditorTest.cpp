// The modulator editor on the product's adapter (a modulator with three
// targets): opening and replacing, the enabled states that host sync, the
// envelope trigger and the projection switches decide, what reaches a fake
// host, refreshes from another thread, the value-control kinds' grids, the
// side-chain box, the follower set-up, the mode tabs and copy and paste.

#include "adapter/MAdapterEditorServices.h"
#include "adapter/ParameterSpecialMainBase.h"
#include "adapter/editor/AdapterEditorFixture.h"
#include "adapter/editor/MLFOEditor.h"
#include "adapter/editor/MWrapperEditorHalf.h"
#include "adapter/editor/SelectorScript.h"
#include "controls/arrange/MSelector.h"
#include "controls/arrange/MTabSet.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MControlContent.h"
#include "controls/content/MPanel.h"
#include "controls/values/MControlValue.h"
#include "controls/values/MSwitcher.h"
#include "dialogs/MMessageDialogWindow.h"
#include "dynamics/editor/MDynamicsProcessorAdvancedSettings.h"
#include "editors/settings/MADSREditor.h"
#include "editors/signal/MSignalGeneratorEditor.h"
#include "foundation/threads/MEventProcessor.h"
#include "foundation/threads/MGuiMailbox.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/layout/MLayoutGrid.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vellisant::test;
using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;
using Editor = MLFOEditor;

// A child that reports its own deletion, and so its window's.
class Sentinel : public MControl {
 public:
  // The parent owns the new control: the tests create it with a bare new and leave its deletion to
  // the window, so the flag turns true when the window object is destroyed, not when it is merely
  // closed.
  Sentinel(MControl* parent, bool& gone) : MControl(parent, MString("sentinel")), gone_(gone) {}
  ~Sentinel() override { gone_ = true; }

 private:
  // Refers to a local of the test, which must therefore outlive the window the sentinel sits in.
  bool& gone_;
};

// The product's adapter with a given number of input buses (the hosted
// flanger itself has one).
class BusAdapter : public HostedFlangerAdapter {
 public:
  explicit BusAdapter(int32_t buses_) : buses(buses_) {}
  // Answers from the count given at construction, so a test gets another bus count by building
  // another adapter.
  int32_t GetInputBusCount() override { return buses; }
  int32_t buses;
};

class LFOEditorTest : public AdapterEditorFixture {
 protected:
  void SetUp() override {
    AdapterEditorFixture::SetUp();
    // As the product's library installs it.
    InstallWrapperEditor();
    MakeOffscreenEditorContext(GetModuleInstance());
    SetTargets(0, {1, 2, 3});
    // Attached after the targets are in place. Some tests expect an empty host.automated without
    // clearing it first, so nothing done in the set-up may be recorded there.
    adapter->hostAdapter = &host;
  }
  void TearDown() override {
    // The host is a member of this class, while the adapter belongs to the base fixture, and
    // derived members are destroyed first. Detaching here keeps the adapter from holding a pointer
    // to a dead host.
    adapter->hostAdapter = nullptr;
    AdapterEditorFixture::TearDown();
  }

  // Runs the queued events on the calling thread. Control notifications and refreshes posted by
  // other threads have no effect until this is called, so tests can also look at the state just
  // before delivery.
  static void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }
  // Replaces the fixture's adapter, so call it before Open: references taken through M() or
  // Window() belong to the old adapter. The new one does not have the three targets that SetUp
  // made.
  void UseInputBuses(int32_t buses) {
    adapter->hostAdapter = nullptr;
    adapter = std::make_unique<BusAdapter>(buses);
    adapter->pluginName = "Vellisant";
    adapter->SetSampleRate(48000.0);
    // Sample rate and channels are given before InitProcessing, and the host is attached once the
    // adapter is fully set up.
    adapter->SetChannels(2, 2);
    adapter->InitProcessing();
    adapter->hostAdapter = &host;
  }
  MAdapterLFO& M(int32_t n = 0) { return adapter->modulators[n]; }
  // Gives null for a closed slot, because a dynamic_cast of a null pointer yields null.
  Editor* Window(int32_t n = 0) { return dynamic_cast<Editor*>(adapter->modulatorEditors[n]); }
  // The modulator must not be learning, since opening would then end the pass and make no window.
  // The check is an EXPECT because the fatal ASSERT macros cannot be used in a function that
  // returns a value.
  Editor& Open(int32_t n = 0) {
    adapter->OpenModulatorEditor(n);
    Editor* window = Window(n);
    EXPECT_NE(window, nullptr);
    return *window;
  }
  // Rebuilds the target list in the order of the given parameter indexes. The first record
  // survives and is overwritten, and further ones are allocated: {1, 2, 3} reuses record 0 and
  // adds two. An empty list would leave the first target as it was.
  void SetTargets(int32_t n, const std::vector<int32_t>& parameters) {
    MAdapterLFO& m = M(n);
    m.KeepFirstTargetOnly();
    for (size_t j = 0; j < parameters.size(); ++j) {
      MLFOParameter* t = j == 0 ? &m.GetTarget(0) : new MLFOParameter();
      t->index = parameters[j];
      t->name = adapter->GetParameterID(parameters[j]);
      t->enabled = 1;
      // The record is handed to the modulator after its index, name and enabled state are filled
      // in, and is not deleted here.
      if (j > 0) m.AddTarget(t);
    }
  }
  // Searches depth first, the root included, and returns the first match. Ids repeat within a
  // window (two sections of page 4 have a "Speed"), so use it below a root where the id is unique.
  static MControl* Find(MControl& root, const char* id) {
    if (ToUTF8String(root.id) == id) return &root;
    for (int32_t i = 0; i < root.children.GetCount(); ++i)
      if (MControl* found = Find(*root.GetChild(i), id)) return found;
    return nullptr;
  }
  // A section panel (the follower page also has a button "Advanced").
  static MControl* Section(MControl& page, const char* id) {
    // Looks at direct children and requires both the id and the panel type, so a button with the
    // same id is passed over.
    for (int32_t i = 0; i < page.children.GetCount(); ++i)
      if (ToUTF8String(page.GetChild(i)->id) == id && dynamic_cast<MPanel*>(page.GetChild(i)) != nullptr)
        return page.GetChild(i);
    return nullptr;
  }
  // Does not descend, which lets controls with the same id on different pages or sections be told
  // apart. Returns null when there is none.
  static MControl* Child(MControl& parent, const char* id) {
    for (int32_t i = 0; i < parent.children.GetCount(); ++i)
      if (ToUTF8String(parent.GetChild(i)->id) == id) return parent.GetChild(i);
    return nullptr;
  }
  // Page `page`, then a section panel, then the control.
  static MControlValue* Value(Editor& window, int32_t page, const char* panel, const char* id) {
    // Pages are counted from 0: frequency, follower, envelope, random, pitch. A null panel means
    // the control lies directly on the page. A missing section or a control of another type gives
    // null, which callers can assert on.
    MControl* parent = window.pages[page];
    if (panel != nullptr) parent = Section(*parent, panel);
    return parent != nullptr ? dynamic_cast<MControlValue*>(Child(*parent, id)) : nullptr;
  }
  // A user's change: the value moves, then the control's notification.
  static void Change(MControlValue& control, double position) {
    // Moving the value writes the linked record by itself. The notification, once delivered, is
    // what brings the host message and the follow-up work, so both are needed to act like a user.
    control.GetValue()->SetNormalized(position);
    control.PostNotify();
    Deliver();
  }
  // Gives the index under which the host knows the record, or -1 when its wrapper is missing or is
  // not an automation adapter.
  static int32_t FirstIndexOf(MPluginParameter& record) {
    auto* wrapper = dynamic_cast<MAudioPlugin::AutomationAdapter*>(record.wrapper);
    return wrapper != nullptr ? wrapper->firstIndex : -1;
  }
  static MLayoutGrid* Grid(MControl& control) {
    for (int32_t i = 0; i < control.layouts.GetCount(); ++i)
      if (auto* grid = dynamic_cast<MLayoutGrid*>(static_cast<MLayout*>(control.layouts.GetAt(i)))) return grid;
    return nullptr;
  }
  static vellisant::platform::offscreen_backend& Backend() {
    auto* system = dynamic_cast<MNativeWindowSystem*>(MWindows::GetInstance()->GetWindowSystem());
    // The unchecked cast holds because SetUp created the offscreen editor context.
    return static_cast<vellisant::platform::offscreen_backend&>(system->GetBackend());
  }

  // Lists the parameter indexes in target order, so one comparison checks the number of targets,
  // their parameters and their order.
  std::vector<int32_t> TargetIndexes(int32_t n = 0) {
    std::vector<int32_t> indexes;
    for (int32_t j = 0; j < M(n).GetTargetCount(); ++j) indexes.push_back(M(n).GetTarget(j).index);
    return indexes;
  }
  void Select(Editor& window, int32_t row) {
    // Delivering here means that selectedTarget and the target controls already belong to the new
    // row when the call returns.
    window.targetList->SetSelected(row, true);
    Deliver();
  }
  // The selector closed with OK on `parameter`, or cancelled (-1).
  void ChooseInSelector(int32_t parameter) {
    // Only prepares the answer, so it must come before the call that opens the selector. The
    // parameter is captured by value because the script runs after this function has returned.
    // Result 1 stands for OK and 2 for cancel.
    script.During<SelectorWindow>([parameter](SelectorWindow& selector) {
      if (parameter < 0) {
        selector.CloseWithResult(2);
        return;
      }
      selector.SetCurrentItem(uint64_t(parameter));
      selector.CloseWithResult(1);
    });
  }
  void RandomClick(Editor& window, bool shift) {
    // The modifier state is held on the backend during the call and then cleared, so that later
    // clicks in the same test do not count as shifted.
    Backend().set_modifiers(shift ? 0x40 : 0);
    // The temporary parameters live to the end of the full expression, and so for the whole call.
    window.OnRandom(*std::make_unique<Editor::CaptionParams>());
    Backend().set_modifiers(0);
    Deliver();
  }

  // Its automated list gathers the indexes sent to the host and keeps growing until a test clears
  // it.
  BypassRecordingHost host;
  // Answers modal windows from inside the call that opens them. Its ran flag shows that the window
  // really appeared, without which expectations inside a script would be skipped silently.
  ModalScript script;
};

TEST_F(LFOEditorTest, ALearningModulatorEndsItsPassAndEachOpeningReplacesTheWindowObject) {
  M().learning = 1;
  // With learning on, this call just ends the pass and leaves the slot empty. It takes the next
  // call, with learning off, to make a window.
  adapter->OpenModulatorEditor(0);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(M().learning, 0);

  Editor& first = Open();
  EXPECT_EQ(ToUTF8String(first.id), "ModulatorEditor1");
  EXPECT_EQ(ToUTF8String(first.caption), "Modulator 1");
  EXPECT_TRUE(first.flags.windowCreated);
  EXPECT_EQ(M().shapeEditor, static_cast<MControl*>(first.signalGeneratorEditor));
  EXPECT_EQ(M().envelopeEditor, static_cast<MControl*>(first.adsrEditor));
  for (const char* name : {"random", "ModulatorCopy", "ModulatorPaste", "presetbutton", "AutomationR", "AutomationW"})
    EXPECT_NE(Button(first, name), nullptr) << name;
  EXPECT_NE(Button(*first.parametersPanel, "RestoreWhenDisabled"), nullptr);
  bool firstGone = false;
  new Sentinel(&first, firstGone);

  // Opening again destroys the previous window object, so the reference first must not be used
  // after this line.
  Editor& second = Open();
  EXPECT_TRUE(firstGone);
  // The holder owns the window while modulatorEditors is the slot for the open one, which is why
  // the two differ once the window is closed.
  EXPECT_EQ(adapter->modulatorEditorHolders[0].Get(), &second);

  // Closing clears the slot and the modulator's pointers; the holder keeps
  // the window.
  second.Close();
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(M().shapeEditor, nullptr);
  EXPECT_EQ(M().envelopeEditor, nullptr);
  EXPECT_EQ(adapter->modulatorEditorHolders[0].Get(), &second);

  // A button's click opens the modulator its tag 0 names.
  MControl button(nullptr, MString("button"));
  // The tag counts modulators from 0 and the captions count from 1: a value of 2 opens slot 2 with
  // the caption "Modulator 3".
  button.attachedData.Set(0, MTaggedValue::FromValue(2));
  MOnClickParams click{nullptr, &button, 0, 0};
  adapter->OpenModulatorEditor(click);
  ASSERT_NE(Window(2), nullptr);
  EXPECT_EQ(ToUTF8String(Window(2)->caption), "Modulator 3");
}

TEST_F(LFOEditorTest, HostSyncDisablesTheFrequencyControlsAndSwitchingItOffInThePanelEnablesThemAtOnce) {
  // Set before opening, so the first checks cover the state the window takes from the modulator
  // when it is built.
  M().hostSync.enabled = true;
  Editor& window = Open();
  EXPECT_FALSE(window.frequencyControl->flags.enabled);
  EXPECT_FALSE(window.syncGroupSelector->flags.enabled);
  EXPECT_FALSE(window.highSpeedCheck->flags.enabled);
  // The sync panel's children go the opposite way to the frequency controls: usable while host
  // sync is on, disabled while it is off.
  EXPECT_TRUE(window.syncPanel->flags.childrenEnabled);

  MCaptionButton* enabled = Button(*window.syncPanel, "enabled");
  ASSERT_NE(enabled, nullptr);
  Click(*enabled);
  EXPECT_FALSE(M().hostSync.enabled.load());
  EXPECT_TRUE(window.frequencyControl->flags.enabled);
  EXPECT_TRUE(window.syncGroupSelector->flags.enabled);
  EXPECT_TRUE(window.highSpeedCheck->flags.enabled);
  EXPECT_FALSE(window.syncPanel->flags.childrenEnabled);
}

TEST_F(LFOEditorTest, TheFrequencyReachesTheHostAndTheSyncGroupDoesNot) {
  Editor& window = Open();
  Change(*window.frequencyControl, 0.5);
  EXPECT_NE(std::find(host.automated.begin(), host.automated.end(), FirstIndexOf(M().frequency)), host.automated.end());

  // Drops what the frequency edit sent, so that the empty list below speaks for the sync group
  // alone.
  host.automated.clear();
  window.syncGroupSelector->SetSelected(MValueLink<int32_t>::Holding(2), true);
  Deliver();
  // The group did change, so the empty host list does not come from an edit that failed to arrive.
  EXPECT_EQ(M().phaseSyncGroup, 2);
  EXPECT_TRUE(host.automated.empty());
}

TEST_F(LFOEditorTest, AnEnvelopeEditReachesTheHostAsTheWholeEnvelopeBlock) {
  ParameterADSRT<ParameterADSRBaseCustom>* block = nullptr;
  // Each modulator has an envelope of its own, so the block is recognised by the address of the
  // object it wraps and not by its type alone.
  for (int32_t i = 0; i < adapter->GetAutomationAdapterCount() && block == nullptr; ++i) {
    auto* adsr = dynamic_cast<ParameterADSRT<ParameterADSRBaseCustom>*>(adapter->GetAutomationAdapterAt(i));
    if (adsr != nullptr && adsr->object == &M().envelope.adsr) block = adsr;
  }
  ASSERT_NE(block, nullptr);
  // Fatal, since the index list built below relies on exactly eleven consecutive host parameters.
  ASSERT_EQ(block->count, 11);
  Editor& window = Open();
  auto* attack = dynamic_cast<MControlValue*>(Find(*window.adsrEditor, "Attack"));
  ASSERT_NE(attack, nullptr);
  host.automated.clear();
  Change(*attack, 0.5);
  // A time of 10 v^4 seconds: half-way is 0.625 s, which the host reads as 0.5.
  EXPECT_NEAR(M().envelope.adsr.Attack, 0.625, 1e-9);
  std::vector<int32_t> block11;
  for (int32_t i = 0; i < 11; ++i) block11.push_back(block->firstIndex + i);
  // Moving one control sends the whole run in ascending order, from firstIndex to firstIndex + 10.
  EXPECT_EQ(host.automated, block11);
  // Attack is the second entry of the block, hence the offset of 1.
  EXPECT_NEAR(adapter->GetParameter(block->firstIndex + 1), 0.5, 1e-9);
}

TEST_F(LFOEditorTest, ARefreshAskedOnAnotherThreadRunsOnTheGuiThreadForOpenEditorsOnly) {
  Editor& open = Open(0);
  Editor& closed = Open(1);
  // The holder keeps the closed window alive, so its controls can still be read further down.
  closed.Close();
  M(0).hostSync.enabled = true;
  M(1).hostSync.enabled = true;

  // The mailbox may already hold posts, so the check below counts from this baseline.
  const uint32_t queued = GetGuiMailbox().GetPendingCount();
  std::thread automation([this] {
    // Twice: the second request joins the first one's post.
    MAdapterEditorServices::Installed()->RefreshModulatorEditors(*adapter, true);
    MAdapterEditorServices::Installed()->RefreshModulatorEditors(*adapter, false);
  });
  // Joining first makes sure both requests have been made. The editor must still be unchanged
  // then, because the worker thread only posts and leaves the controls alone.
  automation.join();
  EXPECT_TRUE(open.frequencyControl->flags.enabled);
  EXPECT_EQ(GetGuiMailbox().GetPendingCount(), queued + 1);

  Deliver();
  EXPECT_FALSE(open.frequencyControl->flags.enabled);
  // Host sync is on for this modulator too, so a refresh would have disabled the control. That it
  // is still enabled shows the closed window was skipped.
  EXPECT_TRUE(closed.frequencyControl->flags.enabled);

  // The adapter's own handler, posted by a custom parameter's change.
  M(0).hostSync.enabled = false;
  MOnNotifyParams params;
  // Called directly on this thread, the handler refreshes the open editor before it returns, with
  // no delivery needed.
  adapter->RefreshModulatorEditors(params);
  EXPECT_TRUE(open.frequencyControl->flags.enabled);
}

TEST_F(LFOEditorTest, TheFrequencyGridKeepsThreeColumnsWhateverTheKindAndTheOtherGridsFollowIt) {
  struct Case {
    // The numbers are expected column counts. Kind 0 gives two columns in all four grids; kinds 1
    // and 2 widen the follower page to four and the band-pass and shift sections to six, while the
    // random page stays at two.
    int32_t kind;
    int32_t follower, bandPass, random, shift;
  };
  for (const Case& c : {Case{0, 2, 2, 2, 2}, Case{1, 4, 6, 2, 6}, Case{2, 4, 6, 2, 6}}) {
    SCOPED_TRACE(c.kind);
    // The kind has to be set before the window is opened, and each pass opens a new window to get
    // grids built for its kind.
    adapter->SetEditorMode(c.kind);
    Editor& window = Open();
    MControl* frequency = Child(*window.pages[0], "Frequency");
    ASSERT_NE(frequency, nullptr);
    ASSERT_NE(Grid(*frequency), nullptr);
    EXPECT_EQ(Grid(*frequency)->GetColumnCount(), 3);
    EXPECT_EQ(Grid(*window.pages[1])->GetColumnCount(), c.follower);
    EXPECT_EQ(Grid(*Section(*window.pages[1], "BandPass"))->GetColumnCount(), c.bandPass);
    EXPECT_EQ(Grid(*window.pages[3])->GetColumnCount(), c.random);
    EXPECT_EQ(Grid(*Section(*window.pages[4], "Shift"))->GetColumnCount(), c.shift);
  }
}

TEST_F(LFOEditorTest, OnlyASideChainBusBringsUseSideChainToFollowerEnvelopeAndPitch) {
  for (bool sideChain : {false, true}) {
    SCOPED_TRACE(sideChain);
    // Each pass works on a fresh adapter, so the window opened next is built for this bus count.
    UseInputBuses(sideChain ? 2 : 1);
    Editor& window = Open();
    for (int32_t page = 0; page < 5; ++page) {
      // Pages 1, 2 and 4 are follower, envelope and pitch. With a single bus no page may have the
      // box.
      const bool expected = sideChain && (page == 1 || page == 2 || page == 4);
      auto* box = dynamic_cast<MCheckBox*>(Child(*window.pages[page], "SideChain"));
      EXPECT_EQ(box != nullptr, expected) << page;
    }
  }
}

TEST_F(LFOEditorTest, TheEnvelopeTriggerEnablesTheLevelControlsOnlyInAudioMode) {
  M().envelopeTrigger = MAdapterLFO::TriggerMIDI;
  Editor& window = Open();
  for (MControl* control : {window.thresholdOnControl, window.thresholdOffControl, window.envelopeRMSControl})
    EXPECT_FALSE(control->flags.enabled) << ToUTF8String(control->id);

  auto* mode = dynamic_cast<MSwitcher*>(Child(*window.pages[2], "Mode"));
  ASSERT_NE(mode, nullptr);
  // Step 1 of the switcher is the audio trigger. Moving the step is not enough: the level controls
  // follow after the notification has been delivered.
  mode->GetValue()->SetStep(1);
  mode->PostNotify();
  Deliver();
  EXPECT_EQ(M().envelopeTrigger, uint32_t(MAdapterLFO::TriggerAudio));
  for (MControl* control : {window.thresholdOnControl, window.thresholdOffControl, window.envelopeRMSControl})
    EXPECT_TRUE(control->flags.enabled) << ToUTF8String(control->id);
}

TEST_F(LFOEditorTest, AnEnableButtonDisablesOnlyItsOwnPanelsControls) {
  // All four switches start on, so a control found disabled later can only be the result of a
  // click.
  M().followerProject = M().envelopeProject = M().randomizerProject = M().autoTuneEnable = 1;
  Editor& window = Open();
  Click(*Button(*window.followerProjectionPanel, "enabled"));
  EXPECT_EQ(M().followerProject, 0);
  EXPECT_FALSE(Value(window, 1, "Project", "Phase")->IsEffectivelyEnabled());
  EXPECT_FALSE(Value(window, 1, "Project", "Interval")->IsEffectivelyEnabled());
  for (int32_t page : {2, 3}) {
    EXPECT_TRUE(Value(window, page, "Project", "Phase")->IsEffectivelyEnabled()) << page;
    EXPECT_TRUE(Value(window, page, "Project", "Interval")->IsEffectivelyEnabled()) << page;
  }
  EXPECT_TRUE(Value(window, 4, "Auto-tune", "Speed")->IsEffectivelyEnabled());

  Click(*Button(*window.autoTunePanel, "enabled"));
  EXPECT_EQ(M().autoTuneEnable, 0);
  EXPECT_FALSE(Value(window, 4, "Auto-tune", "Speed")->IsEffectivelyEnabled());
  EXPECT_FALSE(Value(window, 4, "Auto-tune", "Depth")->IsEffectivelyEnabled());
  // The detector section also has a control called "Speed", which must not follow the auto-tune
  // switch.
  EXPECT_TRUE(Value(window, 4, "Detector", "Speed")->IsEffectivelyEnabled());
}

TEST_F(LFOEditorTest, OnlyAttackReleaseAndHoldSetTheFollowerUpAgain) {
  Editor& window = Open();
  MDynamicsProcessorFollower::Settings& settings = M().follower.settings;
  // The follower's set-up copies this rate into its settings. That makes the settings' rate a
  // trace of whether the set-up ran: it turns from the mark 1.0 into this value, or stays 1.0.
  const double rate = M().sampleRate;
  ASSERT_GT(rate, 0.0);
  struct Case {
    const char* id;
    MPluginParameter* record;
    bool setUp;
  };
  const Case cases[] = {{"Attack", &M().followerAttack, true},      {"Release", &M().followerRelease, true},
                        {"Hold", &M().followerHold, true},          {"RMSLength", &M().followerRMSLength, false},
                        {"LevelMin", &M().followerLevelMin, false}, {"LevelMax", &M().followerLevelMax, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    MControlValue* control = Value(window, 1, nullptr, c.id);
    ASSERT_NE(control, nullptr);
    settings.sampleRate = 1.0;  // a mark the set-up overwrites
    Change(*control, 0.3);
    EXPECT_EQ(settings.sampleRate, c.setUp ? rate : 1.0);
    if (c.setUp) {
      // The set-up must take over the record's value unchanged. The nested choice below pairs each
      // record with its settings field; what remains after attack and release is Hold, which lands
      // in peakHold.
      const double value = c.record->asFloat.value.Load();
      const double taken = c.record == &M().followerAttack    ? settings.attack
                           : c.record == &M().followerRelease ? settings.release
                                                              : settings.peakHold;
      EXPECT_DOUBLE_EQ(taken, value);
    }
  }
}

TEST_F(LFOEditorTest, PercentageControlsCoverTheirRanges) {
  Editor& window = Open();
  struct Case {
    int32_t page;
    const char* panel;
    const char* id;
    MPluginParameter* record;
    double minimum, maximum;
  };
  MAdapterLFO& m = M();
  const Case cases[] = {
      {3, nullptr, "Speed", &m.randomizer.speed, -10.0, 10.0},
      {3, nullptr, "Smoothness", &m.randomizer.smoothness, 0.0, 1.0},
      {3, nullptr, "LFOAmount", &m.randomizer.lfoModulation, 0.0, 1.0},
      {1, nullptr, "LFOAmount", &m.followerLFOModulation, 0.0, 1.0},
      {2, nullptr, "LFOAmount", &m.envelope.lfoModulation, 0.0, 1.0},
      {4, nullptr, "LFOAmount", &m.pitch.lfoModulation, 0.0, 1.0},
      {4, "Detector", "Speed", &m.pitch.speed, 0.0, 1.0},
      {4, "Detector", "Accuracy", &m.pitch.detectionAccuracy, 0.0, 1.0},
      {4, "Auto-tune", "Speed", &m.pitch.autoTuneSpeed, 0.0, 1.0},
      {4, "Auto-tune", "Depth", &m.pitch.autoTuneDepth, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " on page " + std::to_string(c.page));
    MControlValue* control = Value(window, c.page, c.panel, c.id);
    ASSERT_NE(control, nullptr);
    // No notification is posted, because the value link writes straight into the record. The two
    // ends of the control must meet the ends of the range: for the randomizer's speed, position 0
    // gives -10 and position 1 gives 10.
    control->GetValue()->SetNormalized(0.0);
    EXPECT_DOUBLE_EQ(c.record->asFloat.value.Load(), c.minimum);
    control->GetValue()->SetNormalized(1.0);
    EXPECT_DOUBLE_EQ(c.record->asFloat.value.Load(), c.maximum);
  }
}

TEST_F(LFOEditorTest, TheFollowerThresholdHasNoLabelAndStaysLocalWhileThePitchThresholdIsSent) {
  Editor& window = Open();
  MControl* advanced = Section(*window.pages[1], "Advanced");
  ASSERT_NE(advanced, nullptr);
  auto* follower = dynamic_cast<MControlValue*>(Child(*advanced, "Threshold"));
  ASSERT_NE(follower, nullptr);
  EXPECT_EQ(Child(*advanced, "ThresholdLabel"), nullptr);
  Change(*follower, 0.5);
  // Nothing has been cleared since the set-up, so this also shows that opening the window sends
  // nothing.
  EXPECT_TRUE(host.automated.empty());

  MControlValue* pitch = Value(window, 4, "Detector", "Threshold");
  ASSERT_NE(pitch, nullptr);
  EXPECT_NE(Child(*Section(*window.pages[4], "Detector"), "ThresholdLabel"), nullptr);
  Change(*pitch, 0.5);
  // Comparing the whole list proves that the pitch edit sent exactly one index and that the
  // follower edit before it left none behind.
  EXPECT_EQ(host.automated, std::vector<int32_t>{FirstIndexOf(M().pitch.threshold)});
}

TEST_F(LFOEditorTest, TheAdvancedDetectorSettingsWindowIsOneAndItsChangesSetTheFollowerUp) {
  Editor& window = Open();
  window.OpenAdvancedDetectorSettings();
  auto* first = dynamic_cast<MDynamicsProcessorAdvancedSettings*>(window.advancedSettings.Get());
  ASSERT_NE(first, nullptr);
  bool firstGone = false;
  // Opening the settings a second time must delete this first window rather than leave two, and
  // the sentinel reports it.
  new Sentinel(first, firstGone);
  window.OpenAdvancedDetectorSettings();
  auto* second = dynamic_cast<MDynamicsProcessorAdvancedSettings*>(window.advancedSettings.Get());
  EXPECT_TRUE(firstGone);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ToUTF8String(second->id), "AdvancedDetectorSettings");

  M().follower.settings.sampleRate = 1.0;
  // Fires the event in place of moving a control. The handler runs within this call, so the mark
  // is checked without a delivery.
  second->changed.Fire(MOnNotifyParams{nullptr, second});
  EXPECT_EQ(M().follower.settings.sampleRate, M().sampleRate);
}

TEST_F(LFOEditorTest, TheModeTabsShowACopyAndOnlyTheirChangeWritesTheMode) {
  M().mode = MAdapterLFO::ModeRandom;
  Editor& window = Open();
  // Tab positions equal the mode values here: 3 for random and 4 for pitch.
  EXPECT_EQ(window.modeTabs->GetSelection(), 3);
  EXPECT_TRUE(window.pages[3]->flags.visible);
  EXPECT_FALSE(window.pages[0]->flags.visible);

  window.modeTabs->SetSelection(MValueLink<int32_t>::Holding(4), true);
  // The tab has moved but the modulator still has its old mode. The selection is a copy, and the
  // mode is written when the change notification is delivered.
  EXPECT_EQ(M().mode, uint32_t(MAdapterLFO::ModeRandom));
  Deliver();
  EXPECT_EQ(M().mode, uint32_t(MAdapterLFO::ModePitch));
  EXPECT_TRUE(window.pages[4]->flags.visible);
}

TEST_F(LFOEditorTest, AModulatorCopiedAndPastedIntoAnotherGetsItsSettings) {
  M(0).frequency.asFloat.value = 0.37;
  M(0).mode = MAdapterLFO::ModePitch;
  M(0).hiSpeed = 1;
  Editor& source = Open(0);
  source.OnCopy(*std::make_unique<Editor::CaptionParams>());

  // One target of its own, so that the count of three afterwards shows the list was replaced;
  // appending would have given four.
  SetTargets(1, {5});
  Editor& target = Open(1);
  target.OnPaste(*std::make_unique<Editor::CaptionParams>());
  EXPECT_DOUBLE_EQ(M(1).frequency.asFloat.value.Load(), 0.37);
  EXPECT_EQ(M(1).mode, uint32_t(MAdapterLFO::ModePitch));
  EXPECT_EQ(M(1).hiSpeed, 1);
  // Fatal, because the loop below reads three targets of this modulator by index.
  ASSERT_EQ(M(1).GetTargetCount(), 3);
  for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(M(1).GetTarget(j).index, M(0).GetTarget(j).index) << j;
  // Pasting also refreshes the window that is already open, which moves to the pitch tab without a
  // delivery.
  EXPECT_EQ(target.modeTabs->GetSelection(), 4);
}

// --- the targets column ---------------------------------------------------------------------------

TEST_F(LFOEditorTest, DeletingKeepsOneTargetTheFirstRecordAndAValidSelection) {
  Editor& window = Open();
  // Deleting the first target must not free its record. The next target takes its place in the
  // same object, so the address stays equal while {1, 2, 3} becomes {2, 3}.
  const MLFOParameter* first = &M().GetTarget(0);
  window.OnDeleteTarget(*std::make_unique<MOnClickParams>());
  EXPECT_EQ(TargetIndexes(), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(&M().GetTarget(0), first);
  EXPECT_EQ(window.targetList->selectedIndex, 0);
  EXPECT_EQ(window.targetList->GetCount(), 2);

  // Row 1 is now the last one. Deleting it leaves no row at that position, so the selection has to
  // fall back to 0.
  Select(window, 1);
  window.OnDeleteTarget(*std::make_unique<MOnClickParams>());
  EXPECT_EQ(TargetIndexes(), (std::vector<int32_t>{2}));
  EXPECT_EQ(window.selectedTarget, 0);
  EXPECT_EQ(window.targetList->selectedIndex, 0);

  // Prepared before the call, because the dialog is modal and must be closed from inside it.
  script.During<MMessageDialogWindow>([](MMessageDialogWindow& dialog) {
    EXPECT_EQ(ToUTF8String(dialog.info->GetContent().GetData().GetText()),
              "There must be at least one parameter for each modulator.");
    dialog.CloseWithResult(1);
  });
  window.OnDeleteTarget(*std::make_unique<MOnClickParams>());
  EXPECT_TRUE(script.ran);
  EXPECT_EQ(TargetIndexes(), (std::vector<int32_t>{2}));
}

TEST_F(LFOEditorTest, ASavedValueGoesBackToItsParameterOnDeleteAndOnChange) {
  for (bool change : {false, true}) {
    SCOPED_TRACE(change ? "change" : "delete");
    // The delete pass leaves two targets behind, so both passes start from the same three.
    SetTargets(0, {1, 2, 3});
    M().GetTarget(1).valueBackup = 0.25;
    // The parameter now stands at 0.75 while target 1 has saved 0.25, so reading 0.25 at the end
    // can only come from the saved value.
    adapter->SetParameter(2, 0.75, false);
    Editor& window = Open();
    Select(window, 1);
    if (change) {
      ChooseInSelector(5);
      window.OnChangeTargetParameter(*std::make_unique<MOnClickParams>());
      ASSERT_TRUE(script.ran);
      // The target keeps its position and only its parameter is exchanged, from 2 to 5.
      EXPECT_EQ(TargetIndexes(), (std::vector<int32_t>{1, 5, 3}));
    } else {
      window.OnDeleteTarget(*std::make_unique<MOnClickParams>());
      EXPECT_EQ(TargetIndexes(), (std::vector<int32_t>{1, 3}));
    }
    EXPECT_NEAR(adapter->GetParameter(2), 0.25, 1e-6);
  }
}

TEST_F(LFOEditorTest, AddingInsertsAfterTheSelectedTargetAndACancelChangesNothing) {
  Editor& window = Open();
  ChooseInSelector(-1);
  window.OnAddTarget(*std::make_unique<MOnClickParams>());
  // Without this check, an unchanged list could also mean that the selector never opened.
  ASSERT_TRUE(script.ran);
  EXPECT_EQ(TargetIndexes(), (std::vector<int32_t>{1, 2, 3}));

  Select(window, 0);
  ChooseInSelector(6);
  window.OnAddTarget(*std::make_unique<MOnClickParams>());
  ASSERT_TRUE(script.ran);
  // With row 0 selected the new target goes to position 1 and pushes 2 and 3 back. The selection
  // then moves to the new target.
  EXPECT_EQ(TargetIndexes(), (std::vector<int32_t>{1, 6, 2, 3}));
  EXPECT_EQ(window.selectedTarget, 1);
  EXPECT_EQ(window.targetList->selectedIndex, 1);
  EXPECT_EQ(window.targetList->GetCount(), 4);
}

TEST_F(LFOEditorTest, UseFirstRangeAndIntervalDecideWhichTargetControlsAreEnabled) {
  Editor& window = Open();
  // Row 0 is selected after opening, and the first target has no earlier range to borrow.
  EXPECT_FALSE(window.useFirstRangeCheck->flags.enabled);
  Select(window, 1);
  EXPECT_TRUE(window.useFirstRangeCheck->flags.enabled);
  window.useFirstRangeCheck->Toggle(0, 0);
  Deliver();
  EXPECT_EQ(M().GetTarget(1).useFirstRange, 1);
  for (MControl* control :
       {static_cast<MControl*>(window.rangeModeSwitcher), static_cast<MControl*>(window.valueControl),
        static_cast<MControl*>(window.maxValueControl), static_cast<MControl*>(window.depthControl)})
    EXPECT_FALSE(control->flags.enabled) << ToUTF8String(control->id);

  // The first target has its own range, so the controls disabled for row 1 must come back before
  // the modes are tried.
  Select(window, 0);
  for (uint32_t mode = 0; mode < 5; ++mode) {
    SCOPED_TRACE(mode);
    window.rangeModeSwitcher->GetValue()->SetStep(int32_t(mode));
    window.rangeModeSwitcher->PostNotify();
    Deliver();
    EXPECT_EQ(M().GetTarget(0).rangeMode, mode);
    // The two controls exclude each other: mode 4 gives the range by its two ends and uses the
    // maximum, while modes 0 to 3 use a depth.
    EXPECT_EQ(window.maxValueControl->flags.enabled, mode == 4);
    EXPECT_EQ(window.depthControl->flags.enabled, mode != 4);
  }
}

TEST_F(LFOEditorTest, ATypedValueIsReadInTheTargetsUnitsAndClamped) {
  Editor& window = Open();
  const int32_t parameter = M().GetTarget(0).index;
  // Taking the text from the adapter's own formatter keeps the test independent of the parameter's
  // units.
  const MString typed = adapter->GetParameterValueNameFrom01(parameter, 0.25);
  window.valueControl->GetValue()->SetText(typed);
  // Compared with the parsed text and not with 0.25, since the printed value may be rounded.
  EXPECT_NEAR(M().GetTarget(0).value.asFloat.value.Load(), adapter->ParseParameterValueName(parameter, typed), 1e-9);
  EXPECT_EQ(ToUTF8String(window.valueControl->GetValue()->GetText()),
            ToUTF8String(adapter->GetParameterValueNameFrom01(parameter, M().GetTarget(0).value.asFloat.value.Load())));
  const double parsedHigh = adapter->ParseParameterValueName(parameter, MString("1e9"));
  window.valueControl->GetValue()->SetText(MString("1e9"));
  const double v = M().GetTarget(0).value.asFloat.value.Load();
  EXPECT_GE(v, 0.0);
  EXPECT_LE(v, 1.0);
  // The parser may return a non-finite number for such a large input. The exact clamped value is
  // then undefined for this check, and only the bounds 0 to 1 are required.
  if (std::isfinite(parsedHigh)) {
    EXPECT_DOUBLE_EQ(v, std::clamp(parsedHigh, 0.0, 1.0));
  }
}

TEST_F(LFOEditorTest, TheFirstFourTargetsSendTheirHostParameterAndTheFifthNothing) {
  SetTargets(0, {1, 2, 3, 4, 5});
  Editor& window = Open();
  for (int32_t row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    Select(window, row);
    // Cleared after the selection, so that only the depth edit is counted.
    host.automated.clear();
    Change(*window.depthControl, 0.4);
    if (row < 4) {
      // Host records are looked up by row and column, and column 2 is the one that mirrors the
      // target's range. Rows 0 to 3 have them; the fifth target, row 4, is edited without any
      // message.
      MPluginParameter* record = M().automationRecords[row][2];
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(host.automated, std::vector<int32_t>{FirstIndexOf(*record)});
      EXPECT_DOUBLE_EQ(record->asFloat.value.Load(), M().GetTarget(row).range.asFloat.value.Load());
    } else {
      EXPECT_TRUE(host.automated.empty());
    }
  }
}

TEST_F(LFOEditorTest, UncheckingAnItemDisablesItsTargetAndKeepsTheSelection) {
  Editor& window = Open();
  Select(window, 2);
  // The second argument is the new check state: 0 unchecks row 1, while row 2 stays selected.
  window.targetList->SetItemCheck(1, 0, true);
  Deliver();
  EXPECT_EQ(M().GetTarget(1).enabled, 0);
  EXPECT_EQ(M().GetTarget(0).enabled, 1);
  EXPECT_EQ(window.selectedTarget, 2);
}

// --- Random with undo ------------------------------------------------------------------------------

TEST_F(LFOEditorTest, ShiftRandomTakesBackTheLastMixOnceAndAReopenedWindowHasNothingToTakeBack) {
  // A pointer rather than a reference, because the test opens the window again near its end and
  // must then switch to the new object.
  Editor* window = &Open();
  M().frequency.asFloat.value = 0.2;
  // No mix has been made yet, so a shifted click has nothing to take back and must leave 0.2
  // alone.
  RandomClick(*window, true);
  EXPECT_DOUBLE_EQ(M().frequency.asFloat.value.Load(), 0.2);

  RandomClick(*window, false);
  M().frequency.asFloat.value = 0.3;  // the state before the second mix
  // Puts the targets back to a known list, so that the state saved by the second mix is 0.3 with
  // targets 1, 2 and 3.
  SetTargets(0, {1, 2, 3});
  RandomClick(*window, false);
  // Overwrites whatever the mix produced, and the deletion below changes the targets as well. Both
  // must be undone by the shifted click.
  M().frequency.asFloat.value = 0.9;
  window->selectedTarget = 1;
  window->OnDeleteTarget(*std::make_unique<MOnClickParams>());
  ASSERT_EQ(M().GetTargetCount(), 2);

  RandomClick(*window, true);
  // The value returns to 0.3, the state before the last mix, and not to 0.2, the state before the
  // first. The deleted target comes back too, both in the modulator and in the list.
  EXPECT_DOUBLE_EQ(M().frequency.asFloat.value.Load(), 0.3);
  EXPECT_EQ(TargetIndexes(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(window->targetList->GetCount(), 3);

  M().frequency.asFloat.value = 0.6;
  // Only one step is kept and it has been used, so this second shifted click changes nothing.
  RandomClick(*window, true);
  EXPECT_DOUBLE_EQ(M().frequency.asFloat.value.Load(), 0.6);

  RandomClick(*window, false);
  M().frequency.asFloat.value = 0.7;
  // The saved state belongs to the window object. Reopening replaces that object, so the mix made
  // just before can no longer be taken back and 0.7 stays.
  window = &Open();
  RandomClick(*window, true);
  EXPECT_DOUBLE_EQ(M().frequency.asFloat.value.Load(), 0.7);
}

}  // namespace
