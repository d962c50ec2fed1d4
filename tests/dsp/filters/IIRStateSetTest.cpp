/*
 * Checks how filter states follow the sections they are built from, in three variants: single,
 * wide and mixed. Update compares a section's change count with the state's stamp and takes over
 * the coefficients when they differ or when no state exists; Filter then runs samples through that
 * state. The expected output comes from Reference, a plain difference equation that keeps its
 * history across a change of coefficients. Most tests go through the mixed variant, the one that
 * IIRStateSet::Update drives.
 */
#include "dsp/filters/IIRStateSet.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using MAudioFilters::Filter;

// A slow sine with a jump of 0.5 on every 13th sample, so the signal has high-frequency content as
// well and errors in any coefficient show up.
std::vector<float> Signal(int n) {
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(std::sin(0.07 * i) + (i % 13 == 0 ? 0.5 : 0.0));
  return x;
}

// The difference equation over double state with a change of section at
// sample `change`: what a state that keeps its delay line must produce.
std::vector<float> Reference(const std::vector<float>& x, const Filter<double>& a, const Filter<double>& b,
                             size_t change) {
  std::vector<float> y(x.size());
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    // Only the coefficients switch at `change`; x1, x2, y1 and y2 carry over. Passing x.size() as
    // `change` means b is not used at all.
    const Filter<double>& f = i < change ? a : b;
    // The feedback terms are added, not subtracted, because the section stores them negated.
    const double v = f.b0 * x[i] + f.b1 * x1 + f.b2 * x2 + f.minusA1 * y1 + f.minusA2 * y2;
    x2 = x1;
    x1 = x[i];
    y2 = y1;
    // The history keeps the unrounded double; only the output is rounded to float.
    y1 = v;
    y[i] = static_cast<float>(v);
  }
  return y;
}

TEST(IIRStateSetTest, ANewSetHoldsNoStates) {
  IIRStateSet set;
  EXPECT_EQ(set.single.Get(), nullptr);
  EXPECT_EQ(set.wide.Get(), nullptr);
  EXPECT_EQ(set.mixed.Get(), nullptr);
  // All bits set marks a state that has taken no coefficients yet. It differs from the count of 1
  // that a section has after its first Setup.
  EXPECT_EQ(set.single.Stamp(), 0xFFFFFFFFu);
  EXPECT_EQ(set.wide.Stamp(), 0xFFFFFFFFu);
  EXPECT_EQ(set.mixed.Stamp(), 0xFFFFFFFFu);
  for (double w : set.words) EXPECT_EQ(w, 0.0);
}

TEST(IIRStateSetTest, UpdateCreatesFromTheTapsAndFollowsOnlyChanges) {
  Filter<double> f;
  f.Setup(MAudioFilters::LowPass, 0.0, 2000.0, 44100.0, 0.9);
  IIRStateSet set;
  set.Update(f);
  const auto* s = set.mixed.Get();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(set.mixed.Stamp(), f.changeCount);
  EXPECT_EQ(s->b0, f.b0);
  EXPECT_EQ(s->b1, f.b1);
  EXPECT_EQ(s->b2, f.b2);
  EXPECT_EQ(s->a1, -f.minusA1);  // the offset travels with the tap
  EXPECT_EQ(s->a2, -f.minusA2);

  // Coefficients touched without a new change count are not picked up.
  f.b0 = 5.0;
  // b0 is now 5 but the count is unchanged, so Update has to leave the state alone. Code that
  // edits coefficients directly must move the count as well.
  set.Update(f);
  EXPECT_NE(set.mixed.Get()->b0, 5.0);
  f.Setup(MAudioFilters::HighPass, 0.0, 300.0, 44100.0, 0.5);
  set.Update(f);
  EXPECT_EQ(set.mixed.Get()->b0, f.b0);
  EXPECT_EQ(set.mixed.Stamp(), f.changeCount);
  EXPECT_EQ(set.single.Get(), nullptr);  // only the 32/64 variant is touched
}

TEST(IIRStateSetTest, TapChangesKeepTheFilterMemory) {
  Filter<double> a, b;
  a.Setup(MAudioFilters::LowPass, 0.0, 1000.0, 44100.0, 0.7);
  // The copy matters: b inherits a's count of 1 and its own Setup raises it to 2. Set up
  // separately, both would have count 1, and Update(b) would see an unchanged stamp and keep a's
  // coefficients.
  b = a;
  b.Setup(MAudioFilters::Peak, 6.0, 3000.0, 44100.0, 1.5);
  const std::vector<float> x = Signal(600);
  const size_t change = 250;
  const std::vector<float> expected = Reference(x, a, b, change);

  IIRStateSet set;
  std::vector<float> y(x.size());
  set.Update(a);
  set.mixed.Filter(x.data(), y.data(), static_cast<int>(change));
  set.Update(b);
  // The second call continues at sample 250 with the remaining 350; a state that was rebuilt or
  // cleared by Update(b) would start from silence here and miss the reference.
  set.mixed.Filter(x.data() + change, y.data() + change, static_cast<int>(x.size() - change));
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], expected[i], 1e-6f * (1 + std::fabs(expected[i]))) << i;
}

TEST(IIRStateSetTest, ReleaseDropsStatesAndTheNextUpdateStartsSilent) {
  Filter<double> f;
  f.Setup(MAudioFilters::LowPass, 0.0, 1000.0, 44100.0, 0.7);
  IIRStateSet set;
  set.Update(f);
  set.wide.Update(f);
  set.single.Update(f);
  // Nonzero values, so that the zeros found after Release prove it cleared the words.
  for (double& w : set.words) w = 3.0;
  std::vector<float> x = Signal(64), y(64);
  set.mixed.Filter(x.data(), y.data(), 64);

  set.Release();
  EXPECT_EQ(set.mixed.Get(), nullptr);
  EXPECT_EQ(set.wide.Get(), nullptr);
  EXPECT_EQ(set.single.Get(), nullptr);
  // Since the stamp still equals the count, Update cannot rely on the stamp alone and must also
  // look for a missing state.
  EXPECT_EQ(set.mixed.Stamp(), f.changeCount);  // stamps stay
  for (double w : set.words) EXPECT_EQ(w, 0.0);
  set.Release();  // releasing twice is harmless

  set.Update(f);  // same change count, but no state: created afresh
  ASSERT_NE(set.mixed.Get(), nullptr);
  // The reference starts from zero history, so any memory left over from the first run would show
  // in the earliest samples.
  const std::vector<float> expected = Reference(x, f, f, x.size());
  set.mixed.Filter(x.data(), y.data(), 64);
  for (int i = 0; i < 64; ++i) ASSERT_NEAR(y[i], expected[i], 1e-6f) << i;
}

TEST(IIRStateSetTest, AllThreeVariantsFilter) {
  Filter<double> f;
  f.Setup(MAudioFilters::BandPass, 0.0, 800.0, 48000.0, 2.0);
  const std::vector<float> x = Signal(200);
  const std::vector<float> expected = Reference(x, f, f, x.size());
  IIRStateSet set;
  set.single.Update(f);
  set.wide.Update(f);
  set.mixed.Update(f);
  std::vector<float> ys(x.size()), ym(x.size());
  std::vector<double> xd(x.begin(), x.end()), yd(x.size());
  set.single.Filter(x.data(), ys.data(), 200);
  set.wide.Filter(xd.data(), yd.data(), 200);
  set.mixed.Filter(x.data(), ym.data(), 200);
  for (size_t i = 0; i < x.size(); ++i) {
    ASSERT_NEAR(ym[i], expected[i], 1e-7f) << i;
    ASSERT_NEAR(yd[i], expected[i], 1e-7) << i;
    // The single variant gets a tolerance a thousand times wider, since float arithmetic feeds its
    // rounding errors back through the recursion.
    ASSERT_NEAR(ys[i], expected[i], 1e-4f) << i;
  }
}

// A section whose design failed (no usable taps) gets no state; the samples
// pass unchanged rather than filling the delay line with NaN.
TEST(IIRStateSetTest, UnusableTapsLeaveNoStateAndPassTheSignal) {
  Filter<double> f;
  // A NaN sample rate makes w and every coefficient derived from it NaN. Setup does not throw for
  // it, so Update is where the section is turned away.
  f.Setup(MAudioFilters::LowPass, 0.0, 1000.0, std::numeric_limits<double>::quiet_NaN(), 0.7);
  IIRStateSet set;
  set.Update(f);
  EXPECT_EQ(set.mixed.Get(), nullptr);
  std::vector<float> x = Signal(16), y(16, 0.0f);
  set.mixed.Filter(x.data(), y.data(), 16);
  EXPECT_EQ(x, y);
  f.Setup(MAudioFilters::LowPass, 0.0, 1000.0, 44100.0, 0.7);
  set.Update(f);
  EXPECT_NE(set.mixed.Get(), nullptr);
}

}  // namespace
