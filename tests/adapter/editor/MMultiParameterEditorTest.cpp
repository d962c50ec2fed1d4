// The multiparameter editor on the product's adapter: opening and
// replacing, the targets list with the selector, the enabled states of the
// target controls, the pages of the modes, the Bank page's indicators and
// operations, and the output gain measurements with their progress window
// while a fake host runs audio blocks on a thread of its own.

#include "adapter/editor/AdapterEditorFixture.h"
#include "adapter/editor/MMultiParameterEditor.h"
#include "adapter/editor/MOutputGainProgressWindow.h"
#include "adapter/editor/SelectorScript.h"
#include "controls/arrange/MScroller.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MColorBox.h"
#include "controls/edit/MEdit.h"
#include "controls/values/MSwitcher.h"
#include "controls/values/MTracker.h"
#include "dialogs/MMessageDialogWindow.h"
#include "dialogs/MProgressWindow.h"
#include "foundation/MException.h"
#include "foundation/threads/MEventProcessor.h"
#include "lists/MMenu.h"
#include "lists/MMenuItem.h"
#include "plugin/MAudioPluginAdapter.h"
#include "presets/MPresetPacking.h"
#include "presets/MPresetStore.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSwitch.h"

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace vellisant::test;
using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;
using Editor = MMultiParameterEditor;

// The fake host: every wait of a measurement runs its audio blocks on a
// thread of its own; a wait may also press Cancel.
struct FakeHost {
  // Null outside a test: a wait then runs no audio. The instance outlives the adapters, so
  // TearDown has to clear this.
  EffectAdapter* adapter = nullptr;
  // False plays a host that has stopped: waits still pass and are counted, but no block reaches
  // the adapter.
  bool audio = true;
  int32_t waits = 0;
  int32_t cancelAtWait = -1;  // the wait (counted from 1) that cancels
  int32_t windowLength = 0;   // the measurement's window at the last wait
  // Atomic because it is counted on the audio thread and read on the test's thread.
  std::atomic<int32_t> blocks{0};

  static FakeHost& Get() {
    static FakeHost host;
    return host;
  }
  // Replaces the real pause of a measurement, so the time that passes is counted in audio blocks.
  // The audio runs before the cancel is pressed, so the wait that cancels still delivers its
  // blocks.
  static void Wait(uint32_t milliseconds) {
    FakeHost& host = Get();
    ++host.waits;
    if (host.adapter != nullptr) host.windowLength = host.adapter->GetOutputGainAnalyser().GetInputWindow().GetLength();
    if (host.audio && host.adapter != nullptr) {
      // A separate thread, as in a real host, but joined before the wait returns: audio is never
      // processed while the measuring code runs on.
      std::thread audio([&host, milliseconds] {
        constexpr int32_t kBlock = 480;  // 10 ms at 48 kHz
        std::vector<float> l(kBlock), r(kBlock), ol(kBlock), or_(kBlock);
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {ol.data(), or_.data()};
        // One block for each full 10 ms. A wait of 50 ms, for example, gives 5 blocks or 2400
        // samples, and a wait below 10 ms gives none.
        for (uint32_t b = 0; b < milliseconds / 10; ++b) {
          // The sine starts again at i = 0 in each block, so the blocks are identical and the
          // measured level does not depend on how many have run.
          for (int32_t i = 0; i < kBlock; ++i) l[size_t(i)] = r[size_t(i)] = float(0.3 * std::sin(0.05 * i));
          host.adapter->ProcessAudio(in, out, kBlock, true);
          ++host.blocks;
        }
      });
      audio.join();
    }
    // Sets the flag behind the progress window's Cancel. Waits count from 1, so a cancelAtWait of
    // -1 never matches; without a progress window nothing happens.
    if (host.waits == host.cancelAtWait)
      if (MOutputGainProgressWindow* progress = MOutputGainProgressWindow::Current())
        if (MProgressWindow* window = progress->GetWindow()) *window->cancelLink.target = true;
  }
};

// An adapter whose plug-in cannot correct its output gain.
class WithoutGainCorrection : public HostedFlangerAdapter {
 public:
  // The false answer is how an adapter says it has no gain to correct; the editor then builds no
  // Auto-gain button.
  bool ApplyOutputGainCorrection(double) override { return false; }
};

// Prepares an adapter whose measurements wait on the fake host. Tests write the multiparameter
// records directly and then open the window or call its update methods, because a plain write to a
// record refreshes no control.
class MultiParameterEditorTest : public AdapterEditorFixture {
 protected:
  void SetUp() override {
    AdapterEditorFixture::SetUp();
    MakeOffscreenEditorContext(GetModuleInstance());
    // One instance serves all the tests of the process, so the switches an earlier test may have
    // changed are put back here.
    FakeHost& host = FakeHost::Get();
    host.adapter = adapter.get();
    host.audio = true;
    host.waits = 0;
    host.cancelAtWait = -1;
    // Stays installed after the test. That is harmless to later waits only because TearDown clears
    // the adapter that Wait would use.
    MOutputGainProgressWindow::Waiter() = &FakeHost::Wait;
    // The flanger's "Saturation" stands for the output gain the product's
    // adapters correct.
    MAudioEffectPlugin& effect = *adapter->GetEffect();
    // Flags the parameter before any editor is opened, so a window already finds an output gain
    // when it is built.
    for (int32_t i = 0; i < effect.info.parameterCount; ++i)
      if (ToUTF8String(effect.info.parameters[i].name) == "Saturation")
        effect.info.parameters[i].flags.Set(MEffectAdapterLayer::kOutputGainFlag);
    gain = Parameter("Saturation");
  }
  void TearDown() override {
    // Cleared before the base fixture gives up the adapter, so the fake host is never left with a
    // dangling pointer.
    FakeHost::Get().adapter = nullptr;
    AdapterEditorFixture::TearDown();
  }

  static void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }
  // Null when no window is open. Opening again replaces the window, so a reference taken earlier
  // must not be used after that; ask again instead.
  Editor* Window(int32_t n = 0) { return dynamic_cast<Editor*>(adapter->multiParameterEditors[n]); }
  MMultiParameter& Mp(int32_t n = 0) { return adapter->multiParameters[n]; }

  // Targets on the given parameters, in order, with bank values as given
  // (one row per target).
  void SetTargets(const std::vector<int32_t>& parameters, const std::vector<std::vector<float>>& banks = {}) {
    MMultiParameter& mp = Mp();
    // The list never becomes empty: the first record stays and is reused for the first parameter,
    // and only the further ones are created.
    mp.KeepFirstTargetOnly();
    for (size_t j = 0; j < parameters.size(); ++j) {
      MMultiParameterParameter* t = j == 0 ? &mp.GetTarget(0) : new MMultiParameterParameter();
      t->index = parameters[j];
      t->name = adapter->GetParameterID(parameters[j]);
      t->enabled = 1;
      // Targets without a row, and slots past the end of a row, are not written here.
      if (j < banks.size())
        for (size_t b = 0; b < banks[j].size(); ++b) t->banks[b] = banks[j][b];
      if (j > 0) mp.AddTarget(t);
    }
    // An open window shows the new list, as after a paste.
    if (Editor* window = Window()) window->UpdateTargetControls();
  }
  std::vector<std::string> TargetNames() {
    std::vector<std::string> names;
    for (int32_t j = 0; j < Mp().GetTargetCount(); ++j) names.push_back(ToUTF8String(Mp().GetTarget(j).name));
    return names;
  }
  std::vector<float> Banks(int32_t target, int32_t n) {
    return std::vector<float>(Mp().GetTarget(target).banks, Mp().GetTarget(target).banks + n);
  }
  // Looks at direct children only. The bank columns repeat the same button ids, so a button of one
  // bank has to be sought inside its own column.
  static MControl* Child(MControl& parent, const char* id) {
    for (int32_t i = 0; i < parent.children.GetCount(); ++i)
      if (ToUTF8String(parent.children.GetAt(i)->id) == id) return static_cast<MControl*>(parent.children.GetAt(i));
    return nullptr;
  }
  // Searches depth first, beginning with the root itself, and returns the first button with the id
  // or null. Suited to ids that occur once in the window.
  static MButton* Find(MControl& root, const char* id) {
    if (auto* b = dynamic_cast<MButton*>(&root); b != nullptr && ToUTF8String(root.id) == id) return b;
    for (int32_t i = 0; i < root.children.GetCount(); ++i)
      if (MButton* found = Find(*static_cast<MControl*>(root.children.GetAt(i)), id)) return found;
    return nullptr;
  }
  // Fires the click event itself, without a mouse, so the window's handler has run when this
  // returns.
  static void Click(MButton& button) { button.onClick.Fire(MOnClickParams{nullptr, &button, 0, 0}); }
  void BankButton(Editor& window, int32_t bank, const char* id) {
    MButton* button = dynamic_cast<MButton*>(Child(*window.bankColumns[bank], id));
    ASSERT_NE(button, nullptr) << id;
    Click(*button);
  }
  void Select(Editor& window, int32_t row) {
    // The second argument asks for a notification. It arrives through the event queue, so without
    // the Deliver below the window would still work on the target selected before.
    window.targetList->SetSelected(row, true);
    Deliver();
  }
  // Changes the record only. A window that is already open shows the new mode or count after
  // UpdateModeControls or another opening.
  void BanksMode(int32_t n, double value) {
    Mp().mode = uint32_t(MMultiParameter::Mode::Banks);
    Mp().bankCount = n;
    Mp().valueRecord.asFloat.value = value;
  }
  // Finds the first parameter whose identifier contains the text, or gives -1; a short text may
  // therefore match an earlier parameter than the one meant.
  int32_t Parameter(const char* text) {
    for (int32_t i = 0; i < adapter->GetParameterCount(); ++i)
      if (ToUTF8String(adapter->GetParameterID(i)).find(text) != std::string::npos) return i;
    return -1;
  }

  ModalScript script;
  int32_t gain = -1;
};

TEST_F(MultiParameterEditorTest, AClickOnALearningMultiparameterEndsThePassAndAnotherOpeningReplacesTheWindow) {
  SetTargets({1, 2});
  // A pass under way takes the first opening for itself: it ends and no window appears. Only the
  // next call opens one.
  Mp().learning = 1;
  adapter->OpenMultiParameterEditor(0);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(Mp().learning, 0);

  adapter->OpenMultiParameterEditor(0);
  Editor* first = Window();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ToUTF8String(first->id), "MultiParameterEditor1");
  EXPECT_EQ(ToUTF8String(first->caption), "Multiparameter 1");
  EXPECT_TRUE(first->flags.windowCreated);
  // Marks the old window. The new one has to start at target 0 again, which shows the replacement
  // even if it were created at the same address.
  first->selectedTarget = 1;

  adapter->OpenMultiParameterEditor(0);
  Editor* second = Window();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(adapter->multiParameterEditorHolders[0].Get(), second);
  EXPECT_EQ(second->selectedTarget, 0);

  // Closing only clears the open pointer; the holder keeps the window.
  second->Close();
  EXPECT_EQ(adapter->multiParameterEditors[0], nullptr);
  EXPECT_EQ(adapter->multiParameterEditorHolders[0].Get(), second);
}

TEST_F(MultiParameterEditorTest, TheSelectorsTargetFollowsTheSelectedOneAndDeletingKeepsTheFirstRecord) {
  SetTargets({1, 2, 3});
  adapter->OpenMultiParameterEditor(0);
  Editor& window = *Window();
  // The new target goes in behind the selected one: with row 1 of three selected, it lands at
  // index 2 and the count becomes 4.
  Select(window, 1);
  const int32_t chosen = 5;
  // Set up first, because the selector is modal and OnAddTarget returns only after it has been
  // closed.
  script.During<SelectorWindow>([&](SelectorWindow& selector) {
    selector.SetCurrentItem(uint64_t(chosen));
    selector.CloseWithResult(1);
  });
  window.OnAddTarget(*std::make_unique<MOnClickParams>());
  ASSERT_TRUE(script.ran);
  ASSERT_EQ(Mp().GetTargetCount(), 4);
  EXPECT_EQ(Mp().GetTarget(2).index, chosen);
  EXPECT_EQ(window.selectedTarget, 2);
  EXPECT_EQ(window.targetList->selectedIndex, 2);
  // A new target starts with 0.5 in all its bank slots, not only in those the current count uses.
  for (int32_t b = 0; b < MMultiParameterParameter::kBankSlots; ++b) EXPECT_EQ(Mp().GetTarget(2).banks[b], 0.5f);

  // Deleting target 0 of A, B, C: the first record takes B's settings.
  SetTargets({1, 2, 3}, {{0.1f}, {0.2f}, {0.3f}});
  const std::string b = ToUTF8String(adapter->GetParameterID(2)), c = ToUTF8String(adapter->GetParameterID(3));
  // The address is kept to show that the first record itself survives: deleting target 0 moves B's
  // settings into it instead of removing the record.
  MMultiParameterParameter* first = &Mp().GetTarget(0);
  // Set directly, so the controls are brought in line by hand before the deletion, which works on
  // the selected target.
  window.selectedTarget = 0;
  window.UpdateTargetControls();
  window.OnDeleteTarget(*std::make_unique<MOnClickParams>());
  EXPECT_EQ(TargetNames(), (std::vector<std::string>{b, c}));
  EXPECT_EQ(&Mp().GetTarget(0), first);
  EXPECT_EQ(Mp().GetTarget(0).banks[0], 0.2f);
  EXPECT_EQ(window.targetList->GetCount(), 2);

  // A target without a name gets its parameter's identifier at the next
  // refill, and keeps it.
  Mp().GetTarget(1).name = MString();
  window.UpdateTargetControls();
  EXPECT_EQ(ToUTF8String(Mp().GetTarget(1).name), c);
  EXPECT_EQ(ToUTF8String(window.targetList->GetItemPointer(1)->text), c);

  // The last target is never deleted.
  SetTargets({1});
  window.UpdateTargetControls();
  // With a single target the deletion ends in a message box. The script closes it; otherwise the
  // modal call would wait for a user.
  script.During<MMessageDialogWindow>([](MMessageDialogWindow& dialog) { dialog.CloseWithResult(1); });
  window.OnDeleteTarget(*std::make_unique<MOnClickParams>());
  EXPECT_TRUE(script.ran);
  EXPECT_EQ(Mp().GetTargetCount(), 1);
}

TEST_F(MultiParameterEditorTest, ChecksEnableTargetsAndAPasteShowsTheCopiedMultiparameter) {
  SetTargets({1, 2});
  Mp(0).name = "Drive";
  Mp(0).group = "Main";
  adapter->OpenMultiParameterEditor(0);
  Editor& window = *Window(0);
  // State 0 takes the check off row 1, and the last argument sends the notification that carries
  // it to the target. Row 0 has to stay enabled.
  window.targetList->SetItemCheck(1, 0, true);
  Deliver();
  EXPECT_EQ(Mp(0).GetTarget(1).enabled, 0);
  EXPECT_EQ(Mp(0).GetTarget(0).enabled, 1);

  Mp(0).valueRecord.asFloat.value = 0.3;
  Click(*Find(window, "SetDefault"));
  EXPECT_DOUBLE_EQ(Mp(0).valueRecord.asFloat.defaultValue, 0.3);

  // Copied from the first multiparameter's window and pasted in the second's. The paste has to
  // change the record and also refill the name, the group and the list already on screen.
  window.OnCopy(*std::make_unique<MOnItemParams<MCaptionButton*>>());
  adapter->OpenMultiParameterEditor(1);
  Editor& other = *Window(1);
  EXPECT_EQ(ToUTF8String(other.caption), "Multiparameter 2");
  other.OnPaste(*std::make_unique<MOnItemParams<MCaptionButton*>>());
  EXPECT_EQ(ToUTF8String(adapter->multiParameters[1].name), "Drive");
  EXPECT_EQ(ToUTF8String(other.nameEdit->GetText()), "Drive");
  EXPECT_EQ(ToUTF8String(other.groupEdit->GetText()), "Main");
  EXPECT_EQ(other.targetList->GetCount(), 2);
}

TEST_F(MultiParameterEditorTest, UseFirstRangeAndIntervalDecideWhichTargetControlsAreEnabled) {
  SetTargets({1, 2, 3});
  adapter->OpenMultiParameterEditor(0);
  Editor& window = *Window();
  Select(window, 2);
  window.useFirstRangeCheck->Toggle(0, 0);
  Deliver();
  EXPECT_EQ(Mp().GetTarget(2).useFirstRange, 1);
  // A target that uses the first one's range has no range settings of its own to edit, so these
  // four are disabled together.
  for (MControl* control :
       {static_cast<MControl*>(window.rangeModeSwitcher), static_cast<MControl*>(window.valueControl),
        static_cast<MControl*>(window.maxValueControl), static_cast<MControl*>(window.depthControl)})
    EXPECT_FALSE(control->flags.enabled) << ToUTF8String(control->id);
  // Stays enabled, or the choice could not be taken back.
  EXPECT_TRUE(window.useFirstRangeCheck->flags.enabled);

  Select(window, 0);
  // Target 0 is the first range, so there is nothing for it to follow and its check is disabled.
  EXPECT_FALSE(window.useFirstRangeCheck->flags.enabled);
  EXPECT_TRUE(window.rangeModeSwitcher->flags.enabled);
  EXPECT_TRUE(window.valueControl->flags.enabled);

  // Interval enables the maximal value instead of the depth.
  for (uint32_t mode = 0; mode < 5; ++mode) {
    SCOPED_TRACE(mode);
    // SetStep changes the value without telling the window, so the switcher's event is fired by
    // hand after it. Step 4 is Interval.
    window.rangeModeSwitcher->GetValue()->SetStep(int32_t(mode));
    window.rangeModeSwitcher->changed.Fire(MOnNotifyParams{nullptr, window.rangeModeSwitcher});
    EXPECT_EQ(Mp().GetTarget(0).rangeMode, mode);
    EXPECT_EQ(window.maxValueControl->flags.enabled, mode == 4);
    EXPECT_EQ(window.depthControl->flags.enabled, mode != 4);
  }
}

// Records what reaches the host, index and value.
class ValueRecordingHost : public MAudioPluginAdapter {
 public:
  // Keeps every call in order, duplicates included, so a test can tell one notification from two.
  void SendAutomation(int32_t index, double value) override { sent.emplace_back(index, value); }
  void SendBypassAutomation(bool) override {}
  void GenerateMIDIEvent(int32_t, const uint8_t (&)[4]) override {}
  void ReportLatency() override {}
  bool ChangeEditorSize(const MVector2DT<int32_t>&) override { return true; }
  std::vector<std::pair<int32_t, double>> sent;
};

// The same three controls serve whichever target is selected, so the host parameter they report
// has to change with the row. A fixed index would pass for row 0 and fail for the others.
TEST_F(MultiParameterEditorTest, EachOfTheFirstFourTargetsFieldsReportsItsOwnHostParameter) {
  ValueRecordingHost host;
  adapter->hostAdapter = &host;
  SetTargets({1, 2, 3, 4});
  adapter->OpenMultiParameterEditor(0);
  Editor& window = *Window();
  MControlValue* const controls[] = {window.valueControl, window.maxValueControl, window.depthControl};
  const char* const fields[] = {"Value", "MaxValue", "Range"};
  for (int32_t row = 0; row < 4; ++row) {
    Select(window, row);
    for (int32_t field = 0; field < 3; ++field) {
      // What the host lists: the first target's fields by their names, the
      // others' as "Parameter N ...".
      const std::string listed = std::string("MultiParameter 1 - ") +
                                 (row == 0 ? "" : "Parameter " + std::to_string(row + 1) + " ") + fields[field];
      // Searched by the listed name and not computed, so the test does not repeat the adapter's
      // numbering. It stays -1 if the name is missing.
      int32_t expected = -1;
      for (int32_t i = 0; i < adapter->GetParameterCount() && expected < 0; ++i)
        if (ToUTF8String(adapter->GetParameterID(i)) == listed) expected = i;
      ASSERT_GE(expected, 0) << listed;
      // Emptied after the selection, so that only what the edit below sends is counted.
      host.sent.clear();
      // Gives each field a new value at each row, within 0.3 and 0.65: row 2, field 1 is set to
      // 0.3 + 0.1 + 0.1 = 0.5.
      controls[field]->GetValue()->SetNormalized(0.3 + 0.1 * field + 0.05 * row);
      controls[field]->PostNotify();
      Deliver();
      // Exactly one message: the edit must not be sent twice or reported for another field as
      // well.
      ASSERT_EQ(host.sent.size(), 1u) << listed;
      EXPECT_EQ(host.sent[0].first, expected) << listed;
      EXPECT_DOUBLE_EQ(host.sent[0].second, adapter->GetParameter(expected)) << listed;
    }
  }
  // The host is local to this test and goes before the adapter does, so it is detached here.
  adapter->hostAdapter = nullptr;
}

TEST_F(MultiParameterEditorTest, AValueTypedInTheTargetsUnitsIsClampedAndShownInThem) {
  const int32_t parameter = gain;
  ASSERT_GE(parameter, 0);
  SetTargets({parameter});
  adapter->OpenMultiParameterEditor(0);
  Editor& window = *Window();
  // A text in the parameter's own units, made from 0.25. Such a text may be rounded, so the check
  // below parses it again instead of expecting 0.25.
  const MString typed = adapter->GetParameterValueNameFrom01(parameter, 0.25);
  window.valueControl->GetValue()->SetText(typed);
  EXPECT_NEAR(Mp().GetTarget(0).value.asFloat.value.Load(), adapter->ParseParameterValueName(parameter, typed), 1e-9);
  EXPECT_EQ(
      ToUTF8String(window.valueControl->GetValue()->GetText()),
      ToUTF8String(adapter->GetParameterValueNameFrom01(parameter, Mp().GetTarget(0).value.asFloat.value.Load())));
}

TEST_F(MultiParameterEditorTest, BanksModeShowsExactlyTheBanksColumnsAndALoadedCountIsClamped) {
  SetTargets({1});
  BanksMode(5, 0.0);
  adapter->OpenMultiParameterEditor(0);
  Editor& window = *Window();
  EXPECT_TRUE(window.bankPage->flags.visible);
  EXPECT_FALSE(window.normalPage->flags.visible);
  // The columns exist up to kBanks and are only shown or hidden, here 0 to 4 for a count of 5.
  for (int32_t b = 0; b < Editor::kBanks; ++b) EXPECT_EQ(window.bankColumns[b]->flags.visible, b < 5) << b;
  EXPECT_FALSE(window.switchTimeTracker->flags.enabled);

  window.modeSwitcher->GetValue()->SetStep(0);
  window.modeSwitcher->changed.Fire(MOnNotifyParams{nullptr, window.modeSwitcher});
  EXPECT_TRUE(window.normalPage->flags.visible);
  EXPECT_FALSE(window.bankPage->flags.visible);
  // Each step is set and notified in turn; the switch time is enabled only at steps 1 and 2, and
  // so not on the normal or the bank page's mode.
  for (int32_t mode = 0; mode < 4; ++mode) {
    window.modeSwitcher->GetValue()->SetStep(mode);
    window.modeSwitcher->changed.Fire(MOnNotifyParams{nullptr, window.modeSwitcher});
    EXPECT_EQ(window.switchTimeTracker->flags.enabled, mode == 1 || mode == 2) << mode;
  }

  // Written past the limit, as a loaded record could hold it. Opening the window corrects the
  // stored count to 32, not just what is shown.
  Mp().bankCount = 40;
  adapter->OpenMultiParameterEditor(0);
  EXPECT_EQ(Mp().bankCount, 32);
  // Asks for the window again, since the opening above has replaced the one the reference was
  // taken from.
  for (int32_t b = 0; b < Editor::kBanks; ++b) EXPECT_TRUE(Window()->bankColumns[b]->flags.visible) << b;
}

TEST_F(MultiParameterEditorTest, OutsideBanksModeTheHiddenBankPageHoldsOnlyTheCountsColumns) {
  // The page switch is as wide as its widest page: all 32 columns on the
  // hidden bank page would make the window thousands of pixels wide.
  SetTargets({1});
  Mp().bankCount = 3;
  adapter->OpenMultiParameterEditor(0);
  Editor& window = *Window();
  EXPECT_TRUE(window.normalPage->flags.visible);
  EXPECT_FALSE(window.bankPage->flags.visible);
  for (int32_t b = 0; b < Editor::kBanks; ++b) EXPECT_EQ(window.bankColumns[b]->flags.visible, b < 3) << b;
}

TEST_F(MultiParameterEditorTest, TheGeneralGridsWideControlsSpanTheirColumns) {
  // Four columns: "Switch time" over three after its label, the two buttons
  // over two each; a button left in one cell would stretch a label's column.
  SetTargets({1});
  adapter->OpenMultiParameterEditor(0);
  Editor& window = *Window();
  // The grid is not a member of the window, so it is reached through the parent of a control known
  // to stand in it.
  auto* global = dynamic_cast<MControl*>(window.switchTimeTracker->parent);
  ASSERT_NE(global, nullptr);
  MLayoutGrid* grid = nullptr;
  for (int32_t i = 0; i < global->layouts.GetCount() && grid == nullptr; ++i)
    grid = dynamic_cast<MLayoutGrid*>(global->layouts.GetAt(i));
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetColumnCount(), 4);
  ASSERT_EQ(grid->GetRowCount(), 4);
  // Gives "-" for an empty cell. A control that spans columns is held by its first cell only, so
  // the cells it covers read "-".
  const auto id = [&](int32_t row, int32_t column) {
    const MControlBase* cell = grid->GetRow(row).cells[column];
    return cell == nullptr ? std::string("-") : ToUTF8String(cell->id);
  };
  EXPECT_EQ(id(2, 0), "SwitchTimeLabel");
  EXPECT_EQ(id(2, 1), "SwitchTime");
  EXPECT_EQ(id(2, 2), "-");
  EXPECT_EQ(id(2, 3), "-");
  EXPECT_EQ(id(3, 0), "SetDefault");
  EXPECT_EQ(id(3, 1), "-");
  EXPECT_EQ(id(3, 2), "Info");
  EXPECT_EQ(id(3, 3), "-");
  // The low 16 bits of the placement hold the number of columns spanned: 3 for the switch time
  // here and 2 for each button below.
  EXPECT_EQ(window.switchTimeTracker->placement & 0xFFFFu, 3u);
  EXPECT_EQ(grid->GetRow(3).cells[0]->placement & 0xFFFFu, 2u);
  EXPECT_EQ(grid->GetRow(3).cells[2]->placement & 0xFFFFu, 2u);
}

// A value stands at value * (banks - 1). For 4 banks and 0.5 that is 1.5, halfway between banks 1
// and 2, which share the 255 as 127 and 128. For 5 banks and 0.25 it is exactly 1, so bank 1 alone
// gets 255.
TEST_F(MultiParameterEditorTest, TheBankBoxesCrossFadeAroundTheValue) {
  SetTargets({1});
  struct Case {
    int32_t banks;
    double value;
    std::vector<int32_t> alphas;
  } cases[] = {
      {4, 0.5, {0, 127, 128, 0}},
      {4, 1.0, {0, 0, 0, 255}},
      {4, 0.0, {255, 0, 0, 0}},
      {5, 0.25, {0, 255, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    BanksMode(c.banks, c.value);
    // Opened again for each case, because BanksMode writes only the record and the boxes are set
    // when the window is built.
    adapter->OpenMultiParameterEditor(0);
    std::vector<int32_t> alphas;
    for (int32_t b = 0; b < c.banks; ++b) alphas.push_back(Window()->bankBoxes[b]->alpha);
    EXPECT_EQ(alphas, c.alphas);
    // Boxes beyond the count are left alone.
    EXPECT_EQ(Window()->bankBoxes[c.banks]->alpha, 255);
  }
}

TEST_F(MultiParameterEditorTest, LoadMoveReverseAndSortRearrangeTheBanks) {
  const std::vector<float> abcde = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  SetTargets({1, 2}, {abcde, {0.9f, 0.8f, 0.7f, 0.6f, 0.5f}});
  BanksMode(5, 0.0);
  adapter->OpenMultiParameterEditor(0);
  Editor& window = *Window();

  // Loading bank 2 of 5 moves the value to that bank's place, 2 / (5 - 1) = 0.5.
  BankButton(window, 2, "Load");
  EXPECT_DOUBLE_EQ(Mp().valueRecord.asFloat.value.Load(), 0.5);
  EXPECT_EQ(window.bankBoxes[2]->alpha, 255);

  // Bank 0 to position 3 through the Process menu.
  BankButton(window, 0, "Process");
  auto* menu = dynamic_cast<MMenu*>(window.bankMenu.Get());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(ToUTF8String(menu->id), "PresetProcessMenu");
  // The menu's value is the new position. The choice is stored before OnMoveBank is called, which
  // reads it from the menu.
  menu->chosenValue = 3;
  window.OnMoveBank(*std::make_unique<MOnNotifyParams>());
  // Bank 0 is taken out, banks 1 to 3 each move down by one and it goes back in at 3. Bank 4
  // stays, and both targets have to move alike or the banks would be mixed up.
  EXPECT_EQ(Banks(0, 5), (std::vector<float>{0.2f, 0.3f, 0.4f, 0.1f, 0.5f}));
  EXPECT_EQ(Banks(1, 5), (std::vector<float>{0.8f, 0.7f, 0.6f, 0.9f, 0.5f}));
  // The value follows the moved bank to its new place, 3 / (5 - 1) = 0.75.
  EXPECT_DOUBLE_EQ(Mp().valueRecord.asFloat.value.Load(), 0.75);
  // A menu closed without a choice moves nothing.
  menu->chosenValue = MMenuItem::kNoValue;
  window.OnMoveBank(*std::make_unique<MOnNotifyParams>());
  EXPECT_EQ(Banks(0, 5), (std::vector<float>{0.2f, 0.3f, 0.4f, 0.1f, 0.5f}));

  SetTargets({1, 2}, {abcde, {0.9f, 0.8f, 0.7f, 0.6f, 0.5f}});
  Click(*Find(window, "Reverse"));
  EXPECT_EQ(Banks(0, 5), (std::vector<float>{0.5f, 0.4f, 0.3f, 0.2f, 0.1f}));

  // SortDown on the selected target; the other target moves along.
  SetTargets({1, 2}, {{0.2f, 0.9f, 0.5f}, {0.1f, 0.2f, 0.3f}});
  Mp().bankCount = 3;
  // The count was changed in the record, so the open window is told before it sorts.
  window.UpdateModeControls();
  Select(window, 0);
  Click(*Find(window, "SortDown"));
  // The selected target sets the order: its values 0.9, 0.5, 0.2 come from banks 1, 2, 0. The
  // other target is taken in that same order, which turns 0.1, 0.2, 0.3 into 0.2, 0.3, 0.1.
  EXPECT_EQ(Banks(0, 3), (std::vector<float>{0.9f, 0.5f, 0.2f}));
  EXPECT_EQ(Banks(1, 3), (std::vector<float>{0.2f, 0.3f, 0.1f}));
  Click(*Find(window, "SortUp"));
  EXPECT_EQ(Banks(0, 3), (std::vector<float>{0.2f, 0.5f, 0.9f}));
}

TEST_F(MultiParameterEditorTest, SaveStoresTheParametersValuesAndAutoGainExistsOnlyWithCorrection) {
  SetTargets({1, 2});
  BanksMode(4, 0.0);
  // The two parameters get different values, so a bank that stored the wrong target's parameter
  // would show.
  adapter->SetParameter(1, 0.125, true);
  adapter->SetParameter(2, 0.75, true);
  adapter->OpenMultiParameterEditor(0);
  Editor& window = *Window();
  BankButton(window, 3, "Save");
  // Compared with what the adapter reports, not with the number set above, and as a float because
  // the bank slots are floats.
  EXPECT_FLOAT_EQ(Mp().GetTarget(0).banks[3], float(adapter->GetParameter(1)));
  EXPECT_FLOAT_EQ(Mp().GetTarget(1).banks[3], float(adapter->GetParameter(2)));
  EXPECT_NE(window.autoGainButton, nullptr);

  WithoutGainCorrection other;
  // Built directly on the second adapter and never opened. It is declared after that adapter, so
  // it is destroyed before it.
  Editor plain(0, other.multiParameters[0], other);
  EXPECT_EQ(plain.autoGainButton, nullptr);
  EXPECT_EQ(Find(plain, "Auto-gain"), nullptr);
}

TEST_F(MultiParameterEditorTest, AutoGainMeasuresEveryBankAndACancelKeepsWhatWasCorrected) {
  ASSERT_GE(gain, 0);
  SetTargets({gain}, {{0.5f, 0.5f, 0.5f}});
  BanksMode(3, 0.0);
  adapter->OpenMultiParameterEditor(0);
  Editor& window = *Window();

  window.RunAutoGain();
  // Each bank is measured over 40 waits, one bank after the other.
  EXPECT_EQ(FakeHost::Get().waits, 3 * 40);
  EXPECT_GT(FakeHost::Get().blocks.load(), 0);
  EXPECT_FALSE(adapter->outputGainAnalysis);
  // The banks start alike and hear the same signal, so each has to end at the value the last
  // correction left in the parameter.
  for (int32_t b = 0; b < 3; ++b) EXPECT_FLOAT_EQ(Mp().GetTarget(0).banks[b], float(adapter->GetParameter(gain)));
  EXPECT_EQ(MOutputGainProgressWindow::Current(), nullptr);

  // A cancel during the second bank: the first keeps its correction, the
  // others their values.
  SetTargets({gain}, {{0.25f, 0.25f, 0.25f}});
  FakeHost::Get().waits = 0;
  // Waits 1 to 40 belong to the first bank and 41 to 80 to the second, so 50 falls in the middle
  // of the second.
  FakeHost::Get().cancelAtWait = 50;
  window.OnAutoGain(*std::make_unique<MOnClickParams>());
  EXPECT_NE(Mp().GetTarget(0).banks[0], 0.25f);
  EXPECT_EQ(Mp().GetTarget(0).banks[1], 0.25f);
  EXPECT_EQ(Mp().GetTarget(0).banks[2], 0.25f);
  EXPECT_FALSE(adapter->outputGainAnalysis);

  // A stopped host: nothing is corrected and the user is told.
  SetTargets({gain}, {{0.25f, 0.25f, 0.25f}});
  const double before = adapter->GetParameter(gain);
  // Without blocks there is nothing to measure. The cancel is switched off as well, so that the
  // missing audio is the only reason to stop.
  FakeHost::Get().audio = false;
  FakeHost::Get().cancelAtWait = -1;
  script.During<MMessageDialogWindow>([](MMessageDialogWindow& dialog) { dialog.CloseWithResult(1); });
  window.RunAutoGain();
  EXPECT_TRUE(script.ran);
  EXPECT_DOUBLE_EQ(adapter->GetParameter(gain), before);
}

TEST_F(MultiParameterEditorTest, ACancelledOptimalGainThrowsAndAppliesNothing) {
  ASSERT_GE(gain, 0);
  const double before = adapter->GetParameter(gain);
  MOutputGainProgressWindow progress(nullptr, adapter.get());
  // Handed to the adapter by hand, as no window starts this measurement. The object is local, so
  // the pointer is cleared again before the test ends.
  adapter->outputGainProgress = &progress;
  FakeHost::Get().cancelAtWait = 10;
  try {
    adapter->ComputeOptimalOutputGain();
    ADD_FAILURE() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(ToUTF8String(e.GetMessage()), "Processing has been cancelled.");
  }
  adapter->outputGainProgress = nullptr;
  EXPECT_DOUBLE_EQ(adapter->GetParameter(gain), before);
  EXPECT_FALSE(adapter->outputGainAnalysis);
  // A full measurement takes 40 waits; fewer show that the cancel is noticed during it and not
  // only at its end.
  EXPECT_LT(FakeHost::Get().waits, 40);
}

TEST_F(MultiParameterEditorTest, TheAGCBatchSavesEveryPresetUntilCancelledAndOtherKeysRunTheOrdinaryOne) {
  MXMLItem root(adapter->pluginPresets.GetRootName());
  // A preset that is saved again loses the marker element it had.
  for (const char* name : {"one", "two", "three"}) {
    auto* preset = new MXMLItem(&root, "preset");
    preset->SetAttribute("name", name);
    new MXMLItem(preset, "marker");
  }
  MPresetStore::Write(root, adapter->pluginPresets.GetPresetsFilePath());
  // Reads the preset file afresh at each call. An entry is true once its preset has lost the
  // marker, which means that it was saved again.
  auto saved = [&] {
    MXMLItem read{MString()};
    MPresetItemList list;
    EXPECT_TRUE(adapter->pluginPresets.ReadPresetList(read, list));
    std::vector<bool> filled;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
      MXMLItem plain{MString()};
      UnpackPreset(*list[i], plain);
      bool marked = false;
      for (int32_t k = 0; k < plain.GetSubItemCount(); ++k)
        marked = marked || ToUTF8String(plain.GetSubItemAt(k)->GetName()) == "marker";
      filled.push_back(!marked);
    }
    return filled;
  };
  auto& backend = dynamic_cast<DispatchRecordingWindowSystem&>(*MWindows::GetInstance()->GetWindowSystem()).offscreen;
  MOnClickParams click;

  // Ctrl and Shift alone: the ordinary measurement, presets untouched.
  backend.set_modifiers(vellisant::platform::modifier_ctrl | vellisant::platform::modifier_shift);
  adapter->ProcessPresetsWithAGC(click);
  // One ordinary measurement takes 40 waits; the batch with its longer window needs 50 for each
  // preset.
  EXPECT_EQ(FakeHost::Get().waits, 40);
  EXPECT_EQ(saved(), (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(adapter->outputGainAnalysis);
  EXPECT_EQ(adapter->GetOutputGainAnalyser().GetInputWindow().GetLength(), 19200);  // 0.4 s

  // Cancelled while the second preset is measured: two are saved.
  backend.set_modifiers(vellisant::platform::modifier_ctrl | vellisant::platform::modifier_shift |
                        vellisant::platform::modifier_alt);
  FakeHost::Get().waits = 0;
  // At 50 waits per preset, wait 70 falls in the second, which covers 51 to 100. That preset is
  // still finished and saved, and the third is not begun, so the count stops at 100.
  FakeHost::Get().cancelAtWait = 70;
  adapter->ProcessPresetsWithAGC(click);
  EXPECT_EQ(saved(), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(FakeHost::Get().waits, 100);
  EXPECT_TRUE(adapter->outputGainAnalysis);
  // The batch measures over windows of 3 s (48000 Hz), not the usual 0.4 s.
  EXPECT_EQ(adapter->GetOutputGainAnalyser().GetInputWindow().GetLength(), 3 * 48000);
  EXPECT_EQ(adapter->GetOutputGainAnalyser().GetOutputWindow().GetLength(), 3 * 48000);

  FakeHost::Get().waits = 0;
  FakeHost::Get().cancelAtWait = -1;
  adapter->ProcessPresetsWithAGC(click);
  EXPECT_EQ(saved(), (std::vector<bool>{true, true, true}));
  // The new run begins again with the first preset and does not resume at the third: 3 * 50 = 150
  // waits.
  EXPECT_EQ(FakeHost::Get().waits, 150);
  // The window system outlives this test, so the keys are released for the tests that follow.
  backend.set_modifiers(0);
}

// The batch measures over 3 s and leaves the window it found (here 0.7 s)
// to the measurements after it, whether it ran to its end or was cancelled.
TEST_F(MultiParameterEditorTest, TheAGCBatchGivesBackTheWindowItFound) {
  MXMLItem root(adapter->pluginPresets.GetRootName());
  for (const char* name : {"one", "two"}) (new MXMLItem(&root, "preset"))->SetAttribute("name", name);
  MPresetStore::Write(root, adapter->pluginPresets.GetPresetsFilePath());
  auto& backend = dynamic_cast<DispatchRecordingWindowSystem&>(*MWindows::GetInstance()->GetWindowSystem()).offscreen;
  MOnClickParams click;
  // Neither the usual 0.4 s nor the batch's 3 s, so a window reset to a fixed length would not
  // pass for one given back.
  adapter->GetOutputGainAnalyser().SetWindowSeconds(0.7);
  // The first round runs to its end; in the second the cancel comes at wait 20, while the first
  // preset is being measured.
  for (const int32_t cancelAt : {-1, 20}) {
    FakeHost::Get().cancelAtWait = cancelAt;
    FakeHost::Get().waits = 0;
    backend.set_modifiers(vellisant::platform::modifier_ctrl | vellisant::platform::modifier_shift |
                          vellisant::platform::modifier_alt);
    adapter->ProcessPresetsWithAGC(click);
    // Taken at the last wait, because by the time the batch returns the analyser already has its
    // old window back.
    EXPECT_EQ(FakeHost::Get().windowLength, 3 * 48000) << cancelAt;
    EXPECT_EQ(adapter->GetOutputGainAnalyser().GetWindowSeconds(), 0.7) << cancelAt;
    // The user switches the measurement off; the ordinary one runs next.
    adapter->outputGainAnalysis = false;
    // Cleared so that the cancel meant for the batch cannot end the ordinary measurement.
    FakeHost::Get().cancelAtWait = -1;
    backend.set_modifiers(vellisant::platform::modifier_ctrl | vellisant::platform::modifier_shift);
    adapter->ProcessPresetsWithAGC(click);
    EXPECT_EQ(FakeHost::Get().windowLength, 33600) << cancelAt;  // 0.7 s at 48000 Hz
  }
  backend.set_modifiers(0);
}

}  // namespace
