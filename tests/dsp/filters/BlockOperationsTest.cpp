/*
 * Checks block routines over float arrays: mid/side conversion, linear resampling and scaling to
 * the range 0 to 1. Many results are compared for exact equality, so the inputs are chosen to stay
 * exact or the expected values repeat the same arithmetic. Aliased buffers, single values and
 * empty blocks are covered next to the ordinary cases.
 */
#include "dsp/filters/BlockOperations.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(MidSideTest, EncodeThenDecodeRestoresThePairInEveryAliasing) {
  // An odd length leaves a remainder after any even-sized group of samples, so a loop working in
  // groups must also finish its tail.
  const int32_t n = 37;
  std::vector<float> left(n), right(n);
  for (int32_t i = 0; i < n; ++i) {
    left[size_t(i)] = float(i) * 0.25f - 3.0f;  // halving is exact for these
    right[size_t(i)] = float(i % 5) - 1.5f;
  }
  // Separate outputs, then the first output on an input (the scalar path).
  for (int mode = 0; mode < 3; ++mode) {
    // Mode 0 uses separate outputs, mode 1 writes over both inputs, and mode 2 writes mid over the
    // left input but side elsewhere. Both samples of a pair must therefore be read before either
    // result is written.
    std::vector<float> a = left, b = right, m(n), s(n);
    float* mid = mode == 0 ? m.data() : a.data();
    float* side = mode == 0 ? s.data() : (mode == 1 ? b.data() : s.data());
    MidSideEncode(mid, side, a.data(), b.data(), n);
    for (int32_t i = 0; i < n; ++i) {
      // Compared with the untouched originals because a and b may be overwritten by now. For i = 0
      // the pair -3 and -1.5 gives mid -2.25 and side -0.75; their sum and difference restore it.
      ASSERT_EQ(mid[i], (left[size_t(i)] + right[size_t(i)]) * 0.5f);
      ASSERT_EQ(side[i], (left[size_t(i)] - right[size_t(i)]) * 0.5f);
    }
    std::vector<float> l(n), r(n);
    float* outL = mode == 0 ? l.data() : mid;
    float* outR = mode == 0 ? r.data() : side;
    MidSideDecode(outL, outR, mid, side, n);
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(outL[i], left[size_t(i)]) << mode;
      ASSERT_EQ(outR[i], right[size_t(i)]) << mode;
    }
  }
}

TEST(MidSideTest, ZeroCountWritesNothing) {
  float a = 1, b = 2, m = 7, s = 8;
  MidSideEncode(&m, &s, &a, &b, 0);
  MidSideDecode(&m, &s, &a, &b, 0);
  EXPECT_EQ(m, 7);
  EXPECT_EQ(s, 8);
}

TEST(ResampleBlockLinearTest, StretchesWithExactEndPoints) {
  struct Case {
    std::vector<float> src;
    std::vector<float> dst;
  };
  // Output i reads source position i * (srcLength - 1) / (dstLength - 1), so five values reduced
  // to three use step 2 and pick 1, 5, 9. One source value fills the whole output, and a single
  // output takes the first source value.
  const Case cases[] = {
      {{0, 1}, {0, 0.25f, 0.5f, 0.75f, 1}}, {{4}, {4, 4, 4}},       {{1, 2, 3}, {1}}, {{1, 3, 5, 7, 9}, {1, 9}},
      {{1, 3, 5, 7, 9}, {1, 5, 9}},         {{1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    // No expected result contains -1, so an element left unwritten shows up.
    std::vector<float> dst(c.dst.size(), -1.0f);
    ResampleBlockLinear(dst.data(), int32_t(dst.size()), c.src.data(), int32_t(c.src.size()));
    EXPECT_EQ(dst, c.dst) << c.src.size() << " -> " << c.dst.size();
  }
}

TEST(ResampleBlockLinearTest, MatchesTheAccumulatedFormulaAtAwkwardSizes) {
  const int32_t sizes[] = {2, 7, 31, 1023};
  for (int32_t srcLength : sizes) {
    for (int32_t dstLength : sizes) {
      if (srcLength == dstLength) continue;
      std::vector<float> src(static_cast<size_t>(srcLength)), dst(static_cast<size_t>(dstLength));
      for (int32_t i = 0; i < srcLength; ++i) src[size_t(i)] = std::cos(0.1f * float(i)) * 2.0f;
      ResampleBlockLinear(dst.data(), dstLength, src.data(), srcLength);
      const double step = double(srcLength - 1) / double(dstLength - 1);
      double x = 0.0;
      for (int32_t i = 1; i < dstLength - 1; ++i) {
        // The position is summed step by step in double, as multiplying i by the step could round
        // differently and break the exact comparison. The end points stay outside the loop: at the
        // last one k + 1 would lie past the source.
        x += step;
        int32_t k = int32_t(std::floor(x));
        double f = x - k;
        float expected = float((1.0 - f) * src[size_t(k)] + f * src[size_t(k + 1)]);
        ASSERT_EQ(dst[size_t(i)], expected) << srcLength << " -> " << dstLength << " at " << i;
      }
      EXPECT_EQ(dst.front(), src.front());
      EXPECT_EQ(dst.back(), src.back());
    }
  }
}

// A zero length on either side must leave the destination alone, even when the other length is 1.
TEST(ResampleBlockLinearTest, EmptyBlocksReadAndWriteNothing) {
  float src = 3, dst = 5;
  ResampleBlockLinear(&dst, 1, &src, 0);
  ResampleBlockLinear(&dst, 0, &src, 1);
  EXPECT_EQ(dst, 5);
}

TEST(NormalizeToUnitRangeTest, MapsMinimumAndMaximumOntoZeroAndOne) {
  const float src[] = {-2, 0, 2};
  float dst[3] = {};
  NormalizeToUnitRange(dst, src, 3);
  EXPECT_EQ(dst[0], 0.0f);
  EXPECT_EQ(dst[1], 0.5f);
  EXPECT_EQ(dst[2], 1.0f);

  // Source and destination are the same array, so minimum 3 and maximum 7 must be found before
  // anything is overwritten. The scale is then 1/4, and 5 maps to (5 - 3) / 4 = 0.5.
  float inPlace[] = {3, 7, 5, 4};
  NormalizeToUnitRange(inPlace, inPlace, 4);
  const float scale = 1.0f / 4.0f;
  EXPECT_EQ(inPlace[0], 0.0f);
  EXPECT_EQ(inPlace[1], 1.0f);
  EXPECT_EQ(inPlace[2], 2.0f * scale);
  EXPECT_EQ(inPlace[3], 1.0f * scale);
}

// A flat block has a range of zero, which would mean dividing by zero, so nothing is written and
// the 9s remain.
TEST(NormalizeToUnitRangeTest, FlatOrEmptyBlocksLeaveTheDestinationUntouched) {
  const float flat[] = {1.5f, 1.5f, 1.5f};
  float dst[3] = {9, 9, 9};
  NormalizeToUnitRange(dst, flat, 3);
  NormalizeToUnitRange(dst, flat, 0);
  for (float v : dst) EXPECT_EQ(v, 9.0f);
}

}  // namespace
