/*
 * Checks the in-place window functions against their closed formulas, evaluated in double
 * precision, for blocks of 2 to 4096 samples, then pins exact values and the lengths that must
 * change nothing. The case table drives two of the tests, so a row added there is covered by both.
 */
#include "platform/dsp/windows.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace vellisant::platform {
namespace {

struct WindowCase {
  const char* name;
  void (*apply)(float*, int);
  // The factor expected for sample n. The formulas divide by length - 1, so length must be at
  // least 2.
  double (*weight)(int n, int length);
};

const double kPi = 3.14159265358979323846;

const WindowCase kCases[] = {
    {"Hann", window_hann_inplace_f32, [](int n, int N) { return 0.5 - 0.5 * std::cos(2 * kPi * n / (N - 1)); }},
    {"Blackman", window_blackman_inplace_f32,
     [](int n, int N) {
       return 0.42 - 0.5 * std::cos(2 * kPi * n / (N - 1)) + 0.08 * std::cos(4 * kPi * n / (N - 1));
     }},
    {"Bartlett", window_bartlett_inplace_f32, [](int n, int N) { return 1.0 - std::fabs(2.0 * n / (N - 1) - 1.0); }},
};

TEST(WindowsTest, MultipliesByTheWindowShape) {
  for (const WindowCase& c : kCases) {
    for (int length : {2, 3, 8, 17, 4096}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(length));
      std::vector<float> x(length);
      // A varying input tells multiplying by the window from overwriting with it.
      for (int i = 0; i < length; ++i) x[i] = 1.0f + 0.001f * static_cast<float>(i % 7);
      const std::vector<float> input = x;
      c.apply(x.data(), length);
      for (int i = 0; i < length; ++i) ASSERT_NEAR(x[i], input[i] * c.weight(i, length), 2e-7) << i;
    }
  }
}

TEST(WindowsTest, HannEndsAtZeroAndPeaksAtOneInTheMiddle) {
  std::vector<float> x(9, 1.0f);
  window_hann_inplace_f32(x.data(), 9);
  EXPECT_EQ(x[0], 0.0f);
  // Index 4 of 9 is the centre: 0.5 - 0.5 * cos(2 * pi * 4 / 8) = 1.
  EXPECT_EQ(x[4], 1.0f);
  EXPECT_NEAR(x[8], 0.0f, 1e-7);
}

TEST(WindowsTest, LengthsBelowTwoLeaveTheBlockAlone) {
  float x = 0.75f;
  for (const WindowCase& c : kCases) {
    c.apply(&x, 1);
    c.apply(&x, 0);
    EXPECT_EQ(x, 0.75f) << c.name;
  }
}

}  // namespace
}  // namespace vellisant::platform
