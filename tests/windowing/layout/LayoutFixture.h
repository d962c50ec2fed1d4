#pragma once
// A window with a style of settable spacing, and children made to measure.

#include "graphics/base/TestStyle.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace vellisant::test {

class LayoutTest : public ::testing::Test {
 protected:
  LayoutTest() { window.style = &style; }

  // A child of the window: its size and stretch ratios.
  TestControl* Make(int32_t width, int32_t height, int32_t ratioX = 0, int32_t ratioY = 0) {
    return new TestControl(&window, width, height, ratioX, ratioY);
  }

  TestStyle style;
  TestControl window{nullptr, 400, 300};
};

}  // namespace vellisant::test
