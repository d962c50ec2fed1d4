/*
 * Pins the constant three semitones above 440 Hz, which is a factor of 2 to the power 3/12.
 */
#include "foundation/ReferencePitch.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(ReferencePitchTest, IsTheFrequencyOfNote60) {
  EXPECT_EQ(ReferencePitchC5, std::pow(2.0, 0.25) * 440.0);
  EXPECT_NEAR(ReferencePitchC5, 523.2511306011972, 1e-12);
  // 440 Hz is note 57.
  EXPECT_NEAR(12.0 * std::log2(440.0 / ReferencePitchC5) + 60.0, 57.0, 1e-12);
}

}  // namespace
