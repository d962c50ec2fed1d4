/*
 * Checks that Init puts every ramp of a channel array back to rest and turns a double length into
 * an int32_t count, even when the value doesn't fit.
 */
#include "dsp/filters/MDeclickRamps.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(MDeclickRampsTest, InitClearsEveryChannelAndTruncatesTheLength) {
  MDeclickRamp ramps[MDeclickRamps::kChannels];
  // Each field starts non-zero, so one that Init fails to clear can't pass by chance.
  for (MDeclickRamp& r : ramps) {
    r.previous2 = 1;
    r.previous1 = 2;
    r.offset = 3;
    r.step = 4;
    r.pending = 1;
    r.remaining = 9;
  }
  struct Case {
    double length;
    int32_t samples;
  };
  const Case cases[] = {{1000.7, 1000}, {44100, 44100}, {0.9, 0}, {-2.5, -2}};
  for (const Case& c : cases) {
    MDeclickRamps::Init(ramps, c.length);
    for (const MDeclickRamp& r : ramps) {
      EXPECT_EQ(r.previous2, 0.0f);
      EXPECT_EQ(r.previous1, 0.0f);
      EXPECT_EQ(r.offset, 0.0f);
      EXPECT_EQ(r.step, 0.0f);
      EXPECT_EQ(r.pending, 0);
      EXPECT_EQ(r.remaining, 0);
      EXPECT_EQ(r.length, c.samples) << c.length;
      // The reciprocal is taken before truncation: 0.9 gives 0 samples, yet an inverse of about
      // 1.11.
      EXPECT_EQ(r.inverseLength, 1.0 / c.length);
    }
  }
}

TEST(MDeclickRampsTest, OutOfRangeLengthsSaturate) {
  MDeclickRamp ramps[MDeclickRamps::kChannels];
  MDeclickRamps::Init(ramps, 1e300);
  EXPECT_EQ(ramps[7].length, std::numeric_limits<int32_t>::max());
  MDeclickRamps::Init(ramps, std::nan(""));
  EXPECT_EQ(ramps[0].length, 0);
}

}  // namespace
