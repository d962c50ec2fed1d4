#include "foundation/threads/MLock.h"
#include "host/MHostValueTable.h"

#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int32_t, double>> Drained(MHostValueTable& table) {
  std::vector<std::pair<int32_t, double>> out;
  table.Drain([&](int32_t index, double value) { out.emplace_back(index, value); });
  return out;
}

// Each index once, where it was first put, with its latest value; indices
// outside the table are ignored, and a drain leaves it empty for the next
// block.
TEST(MHostValueTable, KeepsEachIndexOnceInFirstPutOrderWithItsLatestValue) {
  MHostValueTable table;
  table.Resize(4);
  EXPECT_TRUE(table.IsEmpty());
  table.Put(2, 0.25);
  table.Put(0, 0.5);
  table.Put(2, 0.75);
  table.Put(-1, 1.0);
  table.Put(4, 1.0);
  EXPECT_FALSE(table.IsEmpty());
  const std::vector<std::pair<int32_t, double>> first{{2, 0.75}, {0, 0.5}};
  EXPECT_EQ(Drained(table), first);
  EXPECT_TRUE(table.IsEmpty());
  table.Put(0, 0.125);
  const std::vector<std::pair<int32_t, double>> second{{0, 0.125}};
  EXPECT_EQ(Drained(table), second);
}

// The block's step: the waiting values are applied only while both the
// plug-in and the processing lock are free to take, never by waiting; a busy
// one keeps them for the next block, and the block learns it.
TEST(MHostValueTable, AppliesTheWaitingValuesOnlyWhenBothLocksAreFree) {
  struct Case {
    bool pluginBusy;
    bool processingBusy;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    MLock pluginLock, processingLock;
    std::promise<void> taken, done;
    std::thread holder([&] {
      if (c.pluginBusy) pluginLock.Lock();
      if (c.processingBusy) processingLock.Lock();
      taken.set_value();
      done.get_future().wait();
      if (c.processingBusy) processingLock.Unlock();
      if (c.pluginBusy) pluginLock.Unlock();
    });
    taken.get_future().wait();
    MHostValueTable table;
    table.Resize(2);
    table.Put(1, 0.5);
    std::vector<std::pair<int32_t, double>> applied;
    int32_t thens = 0;
    bool heldInThen = false;
    table.ApplyWaiting(
        pluginLock, processingLock, [&](int32_t index, double value) { applied.emplace_back(index, value); },
        [&](bool held) {
          ++thens;
          heldInThen = held;
        });
    const bool bothFree = !c.pluginBusy && !c.processingBusy;
    const std::vector<std::pair<int32_t, double>> expected{{1, 0.5}};
    EXPECT_EQ(thens, 1);
    EXPECT_EQ(heldInThen, bothFree) << c.pluginBusy << c.processingBusy;
    EXPECT_EQ(applied.empty(), !bothFree) << c.pluginBusy << c.processingBusy;
    EXPECT_EQ(table.IsEmpty(), bothFree) << c.pluginBusy << c.processingBusy;
    done.set_value();
    holder.join();
    // The try left neither lock held.
    EXPECT_EQ(pluginLock.Lock(MSynchronizer::kNoWait), 0);
    pluginLock.Unlock();
    if (!bothFree) {
      EXPECT_EQ(Drained(table), expected);
    }
  }
}

}  // namespace
