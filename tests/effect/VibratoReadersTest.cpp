#include "effect/SincKernel.h"
#include "effect/VibratoReaders.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A modulated line sized as the flanger sizes it: L = 2 M + w.
struct TestLine {
  MAudioFilters::Vibrato<float> line;

  TestLine(int32_t margin, int32_t window) {
    line.sweepMargin = margin;
    line.readWindow = window;
    line.Resize(2 * margin + window);
  }
  int32_t Length() const { return line.GetQueued(); }
  // Runs the flanger's write order for `values`: write, advance.
  void Feed(const std::vector<float>& values) {
    MVibratoRing ring = MVibratoRing::Of(line);
    for (float v : values) ring.Write(v);
    ring.StoreTo(line);
  }
};

// Sample written `back` steps ago when `history` was fed in order.
float Back(const std::vector<float>& history, int back) { return history[history.size() - back]; }

std::vector<float> Ramp(int n) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<float>(std::sin(0.37 * i) + 0.01 * i);
  return v;
}

TEST(DelayRingTest, LengthOneDelaysByOneAndNewLinesStartSilent) {
  MAudioFilters::Delay<float> line;
  line.Resize(1);
  MDelayRing ring = MDelayRing::Of(line);
  EXPECT_EQ(ring.Step(0.5f), 0.0f);
  EXPECT_EQ(ring.Step(0.25f), 0.5f);
  EXPECT_EQ(ring.Step(0.0f), 0.25f);

  MAudioFilters::Delay<float> longer;
  longer.Resize(5);
  MDelayRing five = MDelayRing::Of(longer);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(five.Step(1.0f + i), 0.0f);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(five.Step(0.0f), 1.0f + i);
}

TEST(VibratoReadersTest, CubicReadsThreeBackAtCentreAndInterpolatesFurther) {
  const int length = 2 * 7 + 5;
  // Every write position, the wrap point included.
  for (int shift = 0; shift < length + 3; ++shift) {
    std::vector<float> history = Ramp(length + shift);
    TestLine fresh(7, 5);
    fresh.Feed(history);
    EXPECT_EQ(ReadCubic(fresh.line, 0.0), Back(history, 3)) << shift;
    // Halfway between 4 and 5 back: Catmull-Rom through 3, 4, 5, 6 back at 1/2.
    const double p0 = Back(history, 6), p1 = Back(history, 5), p2 = Back(history, 4), p3 = Back(history, 3);
    // Reading further back: x0 is 5 back, x1 4 back (the point lies 3 - m back).
    const double tt = 0.5;
    const double expected =
        p1 + 0.5 * tt * (p2 - p0 + tt * (2 * p0 - 5 * p1 + 4 * p2 - p3 + tt * (3 * (p1 - p2) + p3 - p0)));
    EXPECT_NEAR(ReadCubic(fresh.line, -1.5), expected, 1e-5) << shift;
  }
}

TEST(VibratoReadersTest, SincAtCentreIsTheKernelSumAroundTwentyBack) {
  TestLine t(20, 39);
  for (int shift = 0; shift < t.Length() + 40; shift += 3) {
    std::vector<float> history = Ramp(t.Length() + shift);
    TestLine fresh(20, 39);
    fresh.Feed(history);
    double expected = 0.0;
    for (int k = -18; k <= 18; ++k) expected += Back(history, 20 - k) * SincKernel[128 * std::abs(k)];
    EXPECT_NEAR(ReadSinc(fresh.line, 0.0), expected, 1e-6) << shift;
  }
}

TEST(VibratoReadersTest, ConstantSignalKeepsItsLevelEverywhere) {
  for (int window : {5, 39}) {
    TestLine t(30, window);
    t.Feed(std::vector<float>(t.Length(), 0.75f));
    for (int step = 0; step < t.Length(); ++step) {
      for (double m : {0.0, -0.3, -17.5, -59.99}) {
        const float value = window == 5 ? ReadCubic(t.line, m) : ReadSinc(t.line, m);
        EXPECT_NEAR(value, 0.75, window == 5 ? 1e-6 : 0.75 * 3e-5) << window << " " << m;
      }
      t.Feed({0.75f});  // moves the write position round the ring
    }
  }
}

TEST(VibratoReadersTest, WrappedSincWindowEqualsTheInPlaceRead) {
  // A read near the wrap point copies the window; the result must equal the
  // direct kernel sum over the same samples.
  TestLine t(25, 39);
  std::vector<float> history = Ramp(3 * t.Length());
  std::vector<float> fed;
  MVibratoRing ring = MVibratoRing::Of(t.line);
  for (float v : history) {
    ring.Write(v);
    fed.push_back(v);
    if (fed.size() < static_cast<size_t>(t.Length())) continue;
    for (double m : {0.0, -12.25, -49.5}) {
      const double back = 20.0 - m;  // fractional distance behind the write position
      const int whole = static_cast<int>(std::floor(back));
      const double frac = back - whole;  // read point = whole + frac back
      // Samples around it: x[18] is (whole) back when frac == 0; in general
      // the read point lies t after x[18], t = 1 - frac unless frac == 0.
      const int b18 = frac == 0.0 ? whole : whole + 1;
      const double tt = frac == 0.0 ? 0.0 : 1.0 - frac;
      std::vector<float> x(37);
      for (int n = 0; n < 37; ++n) x[n] = Back(fed, b18 + 18 - n);
      EXPECT_NEAR(ReadSinc(ring, m), InterpolateSinc37(x.data(), tt), 1e-6) << fed.size() << " " << m;
    }
  }
}

}  // namespace
