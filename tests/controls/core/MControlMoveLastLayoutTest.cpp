// MoveLastLayoutTo: the control's last layout moves to the position asked
// for (clamped into the list), the layouts in between shift by one.

#include "controls/core/ControlFixture.h"
#include "controls/core/MControl.h"
#include "windowing/layout/MLayoutSide.h"

#include <gtest/gtest.h>
#include <vector>

namespace vellisant::test {
namespace {

using MoveLastLayoutTest = ControlTest;

TEST_F(MoveLastLayoutTest, TheLastLayoutMovesToTheClampedPosition) {
  const struct {
    int32_t index;
    std::vector<int> order;  // 1-based numbers of the layouts as made
  } cases[] = {{0, {3, 1, 2}}, {1, {1, 3, 2}}, {2, {1, 2, 3}}, {9, {1, 2, 3}}, {-4, {3, 1, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    MControl control(nullptr, MString("owner"));
    MLayoutBase* made[3] = {new MLayoutTop(&control), new MLayoutBottom(&control), new MLayoutLeft(&control)};
    MControl::MoveLastLayoutTo(control, c.index);
    ASSERT_EQ(control.layouts.GetCount(), 3);
    std::vector<int> order;
    for (int32_t i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k)
        if (control.layouts[i] == made[k]) order.push_back(k + 1);
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(MoveLastLayoutTest, AControlWithoutLayoutsIsLeftAlone) {
  MControl control(nullptr, MString("owner"));
  MControl::MoveLastLayoutTo(control, 0);
  EXPECT_EQ(control.layouts.GetCount(), 0);
}

}  // namespace
}  // namespace vellisant::test
