/*
 * Pushes blocks of many sizes through one window and compares its running sum with a sum taken
 * afresh from the whole history of pushed values.
 */
#include "dsp/filters/MMovingAverage.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The sum of the last `length` values pushed, computed directly.
double WindowSum(const std::vector<float>& pushed, int length) {
  double sum = 0;
  for (size_t i = pushed.size() > size_t(length) ? pushed.size() - size_t(length) : 0; i < pushed.size(); ++i)
    sum += pushed[i];
  return sum;
}

TEST(MMovingAveragePushTest, TheSumFollowsTheLastValuesInShortAndLongBlocks) {
  MMovingAverage window;
  window.SetLength(10.0);
  std::vector<float> pushed;
  int32_t next = 1;
  // The window holds 10: the first two blocks fill it to 7, the 9 runs past its end, and the 25
  // replaces it entirely.
  for (int32_t n : {3, 4, 9, 1, 25, 2, 10, 7}) {
    std::vector<float> block(static_cast<size_t>(n));
    for (float& v : block) v = float(next++);
    window.Push(block.data(), n);
    pushed.insert(pushed.end(), block.begin(), block.end());
    EXPECT_NEAR(window.sum, WindowSum(pushed, 10), 1e-3) << n;
  }
  // A long block leaves the window in order from position 0.
  std::vector<float> block(12);
  for (int i = 0; i < 12; ++i) block[size_t(i)] = float(100 + i);
  window.Push(block.data(), 12);
  EXPECT_EQ(window.position, 0);
  // Twelve values 100 … 111 went in, so the ten that remain start at 102.
  EXPECT_EQ(window.GetData()[0], 102.0f);
  EXPECT_EQ(window.GetData()[9], 111.0f);
}

}  // namespace
