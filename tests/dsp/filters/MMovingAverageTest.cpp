/*
 * Checks how a requested length becomes a window length and a buffer capacity, and that setting a
 * length clears the running state.
 */
#include "dsp/filters/MMovingAverage.h"

#include <gtest/gtest.h>

namespace {

TEST(MMovingAverageTest, SetLengthGivesAZeroedWindowOfAtLeastOneSample) {
  struct Case {
    double n;
    int32_t length;
    int32_t capacity;
  };
  // Fractions are cut off and anything below 1 becomes 1; the capacity is the next power of two,
  // so 1000.5 gives 1000 samples in 1024.
  const Case cases[] = {{0, 1, 1}, {-7, 1, 1}, {0.99, 1, 1}, {2.9, 2, 2}, {3, 3, 4}, {1000.5, 1000, 1024}};
  for (const Case& c : cases) {
    MMovingAverage average;
    average.SetLength(c.n);
    EXPECT_EQ(average.GetLength(), c.length) << c.n;
    EXPECT_EQ(average.GetCapacity(), c.capacity) << c.n;
    EXPECT_EQ(average.inverseLength, 1.0 / c.length);
    EXPECT_EQ(average.position, 0);
    EXPECT_EQ(average.sum, 0.0);
    for (int32_t i = 0; i < c.length; ++i) EXPECT_EQ(average.GetData()[i], 0.0f);
  }
}

TEST(MMovingAverageTest, ResettingClearsTheRunningStateAndTheWindowShrinksWithIt) {
  MMovingAverage average;
  average.SetLength(1000);
  average.GetData()[3] = 5.0f;
  average.position = 4;
  average.sum = 5.0;
  // Even an unchanged length has to clear samples, position and sum.
  average.SetLength(1000);
  EXPECT_EQ(average.GetData()[3], 0.0f);
  EXPECT_EQ(average.position, 0);
  EXPECT_EQ(average.sum, 0.0);

  average.SetLength(100);
  EXPECT_EQ(average.GetCapacity(), 128);
  average.SetLength(3000);
  EXPECT_EQ(average.GetCapacity(), 4096);
  // 2050 still needs 4096, while the 1 below gives the memory back.
  average.SetLength(2050);
  EXPECT_EQ(average.GetCapacity(), 4096);
  average.SetLength(1);
  EXPECT_EQ(average.GetCapacity(), 1);
}

}  // namespace
