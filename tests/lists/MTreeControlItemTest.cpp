/*
 * Checks that the content reference a tree item hands out is counted: each one a caller holds
 * raises the shared count by one and its end lowers it again, also when four threads do so at
 * once.
 */
#include "lists/MTreeControlItem.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace vellisant::test {
namespace {

TEST(MTreeControlItemTest, EachContentTakenRaisesTheCountByOneAndEachReleaseLowersIt) {
  MTreeControlItem item(MContentRef::FromText(MString("node"), 24));
  // Read here and not assumed to be one, so only changes from this start are judged.
  const int32_t held = item.content.GetRefCount();
  {
    const MContentRef first = item.GetContent();
    [[maybe_unused]] const MContentRef second = item.GetContent();
    EXPECT_EQ(item.content.GetRefCount(), held + 2);
    EXPECT_EQ(first.GetRefCount(), held + 2);
  }
  EXPECT_EQ(item.content.GetRefCount(), held);
}

TEST(MTreeControlItemTest, ContentsTakenAndReleasedOnSeveralThreadsLeaveTheCountAsItWas) {
  MTreeControlItem item(MContentRef::FromText(MString("node"), 24));
  const int32_t held = item.content.GetRefCount();
  std::vector<std::thread> painters;
  for (int32_t t = 0; t < 4; ++t)
    painters.emplace_back([&item] {
      for (int32_t i = 0; i < 20000; ++i) {
        [[maybe_unused]] const MContentRef content = item.GetContent();
        [[maybe_unused]] const MContentRef again = item.GetContent();
      }
    });
  // Every thread must have ended, and its references with it, before the count is read.
  for (std::thread& painter : painters) painter.join();
  EXPECT_EQ(item.content.GetRefCount(), held);
}

}  // namespace
}  // namespace vellisant::test
