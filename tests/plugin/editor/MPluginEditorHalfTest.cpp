/*
 * Checks that the query stored in MControl::tabletModeQuery gives back what SetTabletMode last
 * set, on and then off.
 */
#include "controls/core/MControl.h"
#include "plugin/MAudioPlugin.h"

#include <gtest/gtest.h>

namespace {

TEST(MPluginEditorHalfTest, TheControlsSeeTheTabletModeFlag) {
  const MControl::TabletModeQuery query = MControl::tabletModeQuery.load();
  ASSERT_NE(query, nullptr);
  SetTabletMode(1);
  EXPECT_TRUE(query());
  SetTabletMode(0);
  EXPECT_FALSE(query());
}

}  // namespace
