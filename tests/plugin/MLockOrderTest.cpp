// The debug check of the plug-in's lock order.

#include "plugin/AudioPluginTestSupport.h"
#include "plugin/MLockOrder.h"

#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A violation handler is a plain function without context, so the pairs it records go into one
// list that lives for the whole program; SetUp must clear it.
std::vector<std::pair<int, int>>& Violations() {
  static std::vector<std::pair<int, int>> violations;
  return violations;
}
void Record(MLockLevel held, MLockLevel wanted) { Violations().push_back({int(held), int(wanted)}); }

class LockOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here leaves out the test body, but GoogleTest still calls TearDown, which therefore
    // tests kChecked again before it puts a handler back.
    if (!MLockOrder::kChecked) GTEST_SKIP() << "the order is checked in debug builds";
    Violations().clear();
    previous_ = MLockOrder::SetViolationHandler(&Record);
  }
  void TearDown() override {
    if (MLockOrder::kChecked) MLockOrder::SetViolationHandler(previous_);
  }
  MLockOrder::ViolationHandler previous_ = nullptr;
  MAudioPlugin plugin_;
};

TEST_F(LockOrderTest, TheDocumentedOrderPasses) {
  {
    MOrderedLockGuard a(plugin_.pluginLock, MLockLevel::Plugin);
    MOrderedLockGuard b(plugin_.editorLock, MLockLevel::Editor);
    MOrderedLockGuard c(plugin_.processingLock, MLockLevel::Processing);
    MOrderedLockGuard again(plugin_.processingLock, MLockLevel::Processing);  // re-entrant
    EXPECT_EQ(MLockOrder::GetHeldLevel(), int(MLockLevel::Processing));
    plugin_.InitProcessing();  // takes the editor and processing locks again
    plugin_.NeedUpdateEditor(nullptr);
  }
  EXPECT_EQ(MLockOrder::GetHeldLevel(), 0);
  EXPECT_TRUE(Violations().empty());
}

TEST_F(LockOrderTest, ALockBelowOneHeldIsReported) {
  {
    MOrderedLockGuard processing(plugin_.processingLock, MLockLevel::Processing);
    MOrderedLockGuard plugin(plugin_.pluginLock, MLockLevel::Plugin);
  }
  MLock update;
  MLock other;
  {
    MOrderedLockGuard leaf(update, MLockLevel::Update);
    MOrderedLockGuard afterLeaf(other, MLockLevel::Modulators);
  }
  // Each pair is the level held, then the level wanted: Plugin (1) under Processing (3), then
  // Modulators (6) under Update (8).
  EXPECT_EQ(Violations(), (std::vector<std::pair<int, int>>{{3, 1}, {8, 6}}));

  // Each thread has its own record.
  MOrderedLockGuard processing(plugin_.processingLock, MLockLevel::Processing);
  // This thread still holds level 3. Were the held level shared between threads, asking for level
  // 1 in the new one would add a third pair.
  std::thread([&] { MOrderedLockGuard plugin(other, MLockLevel::Plugin); }).join();
  EXPECT_EQ(Violations().size(), 2u);
}

TEST_F(LockOrderTest, ASingleTryIsRecordedButNeverReported) {
  MOrderedLockGuard processing(plugin_.processingLock, MLockLevel::Processing);
  // A try that does not wait cannot take part in a deadlock, so level 1 under level 3 is accepted
  // here.
  MOrderedLockGuard tried(plugin_.pluginLock, MLockLevel::Plugin, MSynchronizer::kNoWait);
  EXPECT_TRUE(Violations().empty());
}

}  // namespace
