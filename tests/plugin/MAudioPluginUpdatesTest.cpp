// Editor update requests, the automation update thread and the editor's
// life as far as the plug-in object drives it.

#include "controls/core/MControlDialogs.h"
#include "controls/core/MXmlLoader.h"
#include "dialogs/MMessageDialogWindow.h"
#include "foundation/threads/ThreadTestTools.h"
#include "help/MHelpSeam.h"
#include "plugin/AudioPluginTestSupport.h"
#include "plugin/MAudioPluginEditor.h"
#include "plugin/MPluginWindowSystem.h"
#include "support/AllocationCounter.h"
#include "support/ManualGuiWakeup.h"
#include "support/TempHome.h"
#include "validate/LockWaitProbe.h"
#include "windowing/styles/MStyleDefinitionFile.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

using vellisant::test::ManualGuiWakeup;
using vellisant::test::RecordingBlock;
using vellisant::test::RecordingHostAdapter;

using vellisant::test::Sleep;
using vellisant::test::WaitUntil;
using vellisant::test::WaitUntilAsleepOnFutex;

// A window system that records the editor timers it is asked for.
class RecordingWindowSystem : public MPluginWindowSystem {
 public:
  RecordingWindowSystem() { SetPluginWindowSystem(this); }
  ~RecordingWindowSystem() { SetPluginWindowSystem(nullptr); }
  Rect GetMonitorWorkArea() override { return area; }
  void SetTimer(const void* editor, int32_t periodMs) override { timers.push_back({editor, periodMs}); }

  struct Timer {
    const void* editor;
    int32_t period;
  };
  Rect area{0, 0, 1919, 1079};
  std::vector<Timer> timers;
};

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto* block : {&a_, &b_}) {
      block->owned = false;
      block->notificationLog = &log_;
      plugin_.RegisterAutomationAdapter(block);
    }
    plugin_.IndexAutomationAdapters();
    plugin_.GetUpdateThread().owner = &plugin_;
  }
  void Deliver() { plugin_.GetUpdateThread().updateEvent.Fire(MOnNotifyParams{}); }

  RecordingBlock a_{2};
  RecordingBlock b_{1};
  std::vector<RecordingBlock*> log_;
  MAudioPlugin plugin_;
};

TEST_F(UpdateTest, EachPendingBlockIsNotifiedOnceInRequestOrder) {
  for (int i = 0; i < 10; ++i) plugin_.NeedUpdateEditor(&a_);
  EXPECT_EQ(plugin_.GetPendingUpdateCount(), 1);
  Deliver();
  EXPECT_EQ(log_, (std::vector<RecordingBlock*>{&a_}));

  log_.clear();
  plugin_.NeedUpdateEditor(&a_);
  plugin_.NeedUpdateEditor(&b_);
  plugin_.NeedUpdateEditor(&a_);
  plugin_.NeedUpdateEditor(nullptr);
  Deliver();
  EXPECT_EQ(log_, (std::vector<RecordingBlock*>{&a_, &b_}));
  EXPECT_EQ(plugin_.GetPendingUpdateCount(), 0);

  log_.clear();
  Deliver();
  EXPECT_TRUE(log_.empty());
}

// The audio thread asks for updates of modulated parameters: once the
// blocks are numbered, asking never allocates, also after deliveries, and
// never waits for a lock.
TEST_F(UpdateTest, RequestsAfterNumberingNeitherAllocateNorWait) {
  for (int round = 0; round < 3; ++round) {
    {
      vellisant::test::AllocationCounter counter;
      vellisant::validate::LockWaitProbe probe;
      plugin_.NeedUpdateEditor(&a_);
      plugin_.NeedUpdateEditor(&b_);
      plugin_.NeedUpdateEditor(&a_);
      EXPECT_EQ(counter.Allocations(), 0) << "round " << round;
      if (vellisant::validate::LockWaitProbe::Available()) {
        EXPECT_EQ(probe.Waits(), 0) << "round " << round;
      }
    }
    Deliver();
  }
  EXPECT_EQ(log_.size(), 6u);
}

// More blocks ask than the requests have room for before numbering: none
// is lost, and the ones that found room come first, in request order.
TEST(UpdateRequests, RequestsBeyondTheRoomAreDeliveredToo) {
  const int blocks = int(MAudioPlugin::kMinimumUpdateRing) + 6;
  std::vector<RecordingBlock*> log;
  std::vector<std::unique_ptr<RecordingBlock>> owned;
  MAudioPlugin plugin;
  for (int i = 0; i < blocks; ++i) {
    owned.push_back(std::make_unique<RecordingBlock>(1));
    owned.back()->owned = false;
    owned.back()->notificationLog = &log;
    plugin.RegisterAutomationAdapter(owned.back().get());
  }
  plugin.GetUpdateThread().owner = &plugin;
  for (int i = blocks - 1; i >= 0; --i) plugin.NeedUpdateEditor(owned[size_t(i)].get());
  EXPECT_EQ(plugin.GetPendingUpdateCount(), blocks);
  plugin.GetUpdateThread().updateEvent.Fire(MOnNotifyParams{});
  ASSERT_EQ(log.size(), size_t(blocks));
  for (size_t i = 0; i < MAudioPlugin::kMinimumUpdateRing; ++i) EXPECT_EQ(log[i], owned[size_t(blocks) - 1 - i].get());
  std::sort(log.begin(), log.end());
  EXPECT_EQ(std::unique(log.begin(), log.end()), log.end());
  EXPECT_EQ(plugin.GetPendingUpdateCount(), 0);
  plugin.ClearAutomationAdapters();
}

// Requests from a second thread while the GUI thread delivers: nothing
// stays pending unseen, and later requests are heard again.
TEST_F(UpdateTest, RequestsDuringDeliveriesAreNeverLost) {
  std::atomic<bool> done{false};
  std::thread audio([&] {
    for (int i = 0; i < 20000; ++i) plugin_.NeedUpdateEditor(i % 3 == 0 ? &b_ : &a_);
    done.store(true);
  });
  while (!done.load()) Deliver();
  audio.join();
  Deliver();
  EXPECT_EQ(plugin_.GetPendingUpdateCount(), 0);
  log_.clear();
  plugin_.NeedUpdateEditor(&b_);
  plugin_.NeedUpdateEditor(&a_);
  EXPECT_EQ(plugin_.GetPendingUpdateCount(), 2);
  Deliver();
  EXPECT_EQ(log_, (std::vector<RecordingBlock*>{&b_, &a_}));
}

TEST_F(UpdateTest, ARunningThreadPostsPendingRequestsToTheGuiThread) {
  ManualGuiWakeup gui;
  plugin_.StartUpdateThread();
  plugin_.NeedUpdateEditor(&b_);
  plugin_.GetUpdateThread().Wake();  // one cycle now rather than at the end of the period
  ASSERT_TRUE(WaitUntil([&] { return gui.Requests() > 0; }));
  EXPECT_TRUE(log_.empty());  // nothing runs off the GUI thread
  gui.Pump();
  EXPECT_EQ(log_, (std::vector<RecordingBlock*>{&b_}));
  plugin_.ClearAutomationAdapters();
}

TEST_F(UpdateTest, WithoutAWindowSystemRequestsWaitInTheList) {
  plugin_.StartUpdateThread();
  plugin_.NeedUpdateEditor(&a_);
  for (int i = 0; i < 3; ++i) plugin_.GetUpdateThread().Wake();
  plugin_.ClearAutomationAdapters();  // joins the thread after its cycles
  EXPECT_EQ(GetGlobalEventProcessor().GetPendingCount(), 0);
  EXPECT_TRUE(log_.empty());
}

// A stop during the 100 ms wait ends the thread at once: the stop's wake-up
// ends the wait. Each cycle stops a thread that sleeps in its wait (so no
// wake-up is left over); had the wait run out its time instead, the stop's
// wake-up would still be there when the thread has ended.
TEST_F(UpdateTest, StoppingDoesNotWaitOutThePeriod) {
  ManualGuiWakeup gui;
  MAudioPlugin::AutomationUpdateRequestThread& thread = plugin_.GetUpdateThread();
  for (int cycle = 0; cycle < 5; ++cycle) {
    SCOPED_TRACE(cycle);
    const int before = gui.Requests();
    plugin_.StartUpdateThread();
    plugin_.NeedUpdateEditor(&a_);
    thread.Wake();
    ASSERT_TRUE(WaitUntil([&] { return gui.Requests() > before; }));
    ASSERT_TRUE(WaitUntilAsleepOnFutex(thread.GetSystemThreadId(), Sleep::kWithTimeOut));
    thread.RequestStop();
    ASSERT_TRUE(thread.WaitForEnd(MSynchronizer::kWaitForever));
    EXPECT_FALSE(thread.WaitForWake(0)) << "the stop's wake-up was taken by the wait";
    gui.Pump();
  }
}

// Work the audio thread defers (a preset step) runs on the update thread
// only while no window system exists; with one it is the GUI thread's.
TEST_F(UpdateTest, DeferredWorkRunsOnTheUpdateThreadOnlyWithoutAWindowSystem) {
  struct DeferringPlugin : MAudioPlugin {
    DeferringPlugin() { EnableDeferredWork(); }
    ~DeferringPlugin() override { StopUpdateThread(); }
    std::atomic<int> passes{0};
    void ServiceDeferredWork() override { ++passes; }
  };
  {
    DeferringPlugin plugin;
    plugin.StartUpdateThread();
    plugin.GetUpdateThread().Wake();
    ASSERT_TRUE(WaitUntil([&] { return plugin.passes.load() > 0; }));
  }
  ManualGuiWakeup gui;
  DeferringPlugin plugin;
  RecordingBlock block{1};
  block.owned = false;
  plugin.RegisterAutomationAdapter(&block);
  plugin.IndexAutomationAdapters();
  plugin.StartUpdateThread();
  plugin.NeedUpdateEditor(&block);
  plugin.GetUpdateThread().Wake();
  ASSERT_TRUE(WaitUntil([&] { return gui.Requests() > 0; }));
  EXPECT_EQ(plugin.passes.load(), 0);
  plugin.ClearAutomationAdapters();
}

TEST_F(UpdateTest, ClearingDropsDeliveriesStillQueuedForItsBlocks) {
  ManualGuiWakeup gui;
  auto* owned = new RecordingBlock(1);
  int destroyed = 0;
  owned->destroyed = &destroyed;
  owned->notificationLog = &log_;
  plugin_.RegisterAutomationAdapter(owned);
  plugin_.IndexAutomationAdapters();
  plugin_.StartUpdateThread();
  plugin_.NeedUpdateEditor(owned);
  plugin_.GetUpdateThread().Wake();
  ASSERT_TRUE(WaitUntil([&] { return gui.Requests() > 0; }));
  plugin_.ClearAutomationAdapters();
  EXPECT_EQ(destroyed, 1);
  gui.Pump();  // would reach the deleted block
  EXPECT_TRUE(log_.empty());
}

class EditorPlugin : public MAudioPlugin {
 public:
  class LoggingEditor : public MEditor {
   public:
    LoggingEditor(MAudioPlugin* plugin, std::vector<std::string>& log)
        : MEditor(nullptr, "Editor", plugin), log_(log) {}
    ~LoggingEditor() override { log_.push_back("editor"); }

   private:
    std::vector<std::string>& log_;
  };

  explicit EditorPlugin(std::vector<std::string>& log) : log_(log) {}
  MEditor* CreateEditorWindow(MEditor*, const MString&) override { return new LoggingEditor(this, log_); }
  void CreateEditorContents() override { ++contents; }
  void ReleaseEditorControls() override { log_.push_back("release controls"); }
  void ProcessUpdate() override { ++updates; }

  int contents = 0;
  int updates = 0;

 private:
  std::vector<std::string>& log_;
};

// Creating an editor reads the tablet mode from the configuration.
using EditorTest = vellisant::test::TempHome;

TEST_F(EditorTest, NeedsAWindowSystemAndIsCreatedOnce) {
  std::vector<std::string> log;
  EditorPlugin plugin(log);
  EXPECT_FALSE(plugin.CreateEditor());
  EXPECT_EQ(plugin.GetEditor(), nullptr);

  RecordingWindowSystem windows;
  ManualGuiWakeup gui;
  EXPECT_TRUE(plugin.CreateEditor());
  ASSERT_NE(plugin.GetEditor(), nullptr);
  EXPECT_TRUE(plugin.GetUpdateThread().HasSystemThread());
  // The controls' help and documentation reach the help seam, which hands
  // questions and errors on to the message dialogs.
  EXPECT_NE(dynamic_cast<MHelpSeam*>(GetControlDialogs()), nullptr);
  // Window descriptions can name the lists' and the dialogs' controls.
  for (const char* name : {"listbox", "treecontrol", "menubar", "directorytree", "filelistbox", "fileselector"})
    EXPECT_NE(MControl::MXmlLoader::FindCreator(MString(name)), nullptr) << name;
  // The styles open their configuration windows.
  EXPECT_NE(GetBaseStyleConfigurator(), nullptr);
  EXPECT_NE(GetTexturedStyleConfigurator(), nullptr);
  EXPECT_FALSE(plugin.CreateEditor());
  EXPECT_EQ(plugin.contents, 1);

  plugin.GetEditor()->UpdateStyle();
  ASSERT_EQ(windows.timers.size(), 1u);
  EXPECT_EQ(windows.timers[0].period, MAudioPlugin::MEditor::kTimerPeriodMs);
  plugin.GetEditor()->OnTimer();
  EXPECT_EQ(plugin.updates, 0);  // not open yet
  plugin.SetEditorOpened(true);
  plugin.GetEditor()->OnTimer();
  EXPECT_EQ(plugin.updates, 1);

  plugin.DestroyEditor();
  EXPECT_EQ(plugin.GetEditor(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"release controls", "editor"}));
  ASSERT_EQ(windows.timers.size(), 2u);
  EXPECT_EQ(windows.timers[1].period, 0);
  plugin.ClearAutomationAdapters();
}

TEST_F(EditorTest, DestroyingThePluginDeletesTheEditorBeforeTheBlocks) {
  std::vector<std::string> log;
  RecordingWindowSystem windows;
  {
    EditorPlugin plugin(log);
    auto* block = new RecordingBlock(1);
    block->destructionLog = &log;
    plugin.RegisterAutomationAdapter(block);
    plugin.IndexAutomationAdapters();
    ASSERT_TRUE(plugin.CreateEditor());
  }
  EXPECT_EQ(log, (std::vector<std::string>{"editor", "block"}));
}

TEST_F(EditorTest, SizeChangesNeedTheHostsConsent) {
  std::vector<std::string> log;
  RecordingWindowSystem windows;
  EditorPlugin plugin(log);
  RecordingHostAdapter host;
  EXPECT_FALSE(plugin.ChangeEditorSize({640, 480}));  // no host adapter

  plugin.hostAdapter = &host;
  ASSERT_TRUE(plugin.CreateEditor());
  plugin.GetEditor()->SetSize({300, 200});
  host.acceptSize = false;
  EXPECT_FALSE(plugin.ChangeEditorSize({640, 480}));
  EXPECT_EQ(plugin.GetEditor()->GetSize(), (MVector2DT<int32_t>{300, 200}));
  host.acceptSize = true;
  EXPECT_TRUE(plugin.ChangeEditorSize({640, 480}));
  EXPECT_EQ(plugin.GetEditor()->GetSize(), (MVector2DT<int32_t>{640, 480}));
  EXPECT_TRUE(plugin.GetEditor()->ExternalHook({800, 600}));
  EXPECT_EQ(host.requestedSizes.back(), (MVector2DT<int32_t>{800, 600}));
  plugin.ClearAutomationAdapters();
}

}  // namespace
