#include "platform/dsp/zeroed_floats.h"

#include <gtest/gtest.h>
#include <utility>

namespace vellisant::platform {
namespace {

// Small blocks come from the heap, large ones are mapped: both read as
// zeros, take writes, and move their ownership.
TEST(ZeroedFloatsTest, SmallAndLargeBlocksReadZeroAndMoveTheirOwnership) {
  for (std::size_t count : {std::size_t(1), std::size_t(1000), std::size_t(4096), std::size_t(1) << 20}) {
    zeroed_floats block(count);
    ASSERT_TRUE(block) << count;
    ASSERT_EQ(block.size(), count);
    for (std::size_t i = 0; i < count; i += 997) ASSERT_EQ(block.get()[i], 0.0f) << count << " at " << i;
    EXPECT_EQ(block.get()[count - 1], 0.0f) << count;
    block.get()[count - 1] = 2.5f;
    zeroed_floats moved(std::move(block));
    EXPECT_FALSE(block) << count;
    EXPECT_EQ(block.size(), 0u) << count;
    EXPECT_EQ(moved.get()[count - 1], 2.5f) << count;
    zeroed_floats assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.get()[count - 1], 2.5f) << count;
    assigned.reset();
    EXPECT_FALSE(assigned) << count;
  }
  zeroed_floats none(0);
  EXPECT_FALSE(none);
}

}  // namespace
}  // namespace vellisant::platform
