// Editor update requests and the automation update thread.

#include "foundation/threads/ThreadTestTools.h"
#include "plugin/AudioPluginTestSupport.h"
#include "plugin/MPluginWindowSystem.h"
#include "support/AllocationCounter.h"
#include "support/ManualGuiWakeup.h"
#include "validate/LockWaitProbe.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

using vellisant::test::ManualGuiWakeup;
using vellisant::test::RecordingBlock;

using vellisant::test::Sleep;
using vellisant::test::WaitUntil;
using vellisant::test::WaitUntilAsleepOnFutex;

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

}  // namespace
