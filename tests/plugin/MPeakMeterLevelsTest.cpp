/*
 * Checks the meter ballistics by feeding known levels with explicit sample counts, so that decay
 * and hold can be computed by hand. A channel has a power that decays exponentially and a held
 * level with its own sample counter. The eight-channel form adds a peak that stays until it is
 * reset, and the meter group fits its channel window and prepares its meters in Configure.
 */
#include "plugin/MPeakMeterLevels.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Added to the power by each SetLevel call: the tests below find it once after one call and twice
// after two.
constexpr double kFloor = 1.0000000036274937e-15;

}  // namespace

TEST(MPeakMeterLevelsTest, WithoutASampleRateTheBallisticsRunOn256Samples) {
  MPeakMeterLevels meter;
  EXPECT_DOUBLE_EQ(meter.GetCoefficient(0), std::exp(-1.0 / 256.0));
  EXPECT_EQ(meter.GetHoldSamples(1), 256);
  meter.SetSampleRate(48000.0);
  // At 48000 Hz the decay constant is 0.3 s, 14400 samples, and the hold 2 s, 96000 samples.
  EXPECT_DOUBLE_EQ(meter.GetCoefficient(0), std::exp(-1.0 / 14400.0));
  EXPECT_EQ(meter.GetHoldSamples(0), 96000);
}

TEST(MPeakMeterLevelsTest, TheFollowerDecaysIndependentlyOfTheBlockSizeAndTheHoldRestartsOnlyAbove) {
  MPeakMeterLevels meter;
  meter.SetLevel(0, 0.5, 64);
  EXPECT_DOUBLE_EQ(meter.GetPower(0), 0.25 + kFloor);
  // The first root turns power into amplitude, the second is the display's scale; the held level
  // is already an amplitude and gets one root.
  EXPECT_DOUBLE_EQ(meter.DisplayLevel(0), std::sqrt(std::sqrt(0.25 + kFloor)));
  // A block of 0 samples feeds level 0: no decay, no hold advance.
  meter.SetLevel(0, 0.0, 0);
  EXPECT_DOUBLE_EQ(meter.GetPower(0), 0.25 + 2 * kFloor);
  // Silence: one block of 128 decays as two of 64.
  MPeakMeterLevels other;
  other.SetLevel(0, 0.5, 64);
  // exp(-128/256) equals exp(-64/256) squared. The floor enters once on this side and twice on the
  // other, hence the tolerance.
  meter.SetLevel(0, 0.0, 128);
  other.SetLevel(0, 0.0, 64);
  other.SetLevel(0, 0.0, 64);
  EXPECT_NEAR(meter.GetPower(0), other.GetPower(0), 1e-14);
  // Hold: 0.5 held; an equal level does not restart it, so after 256
  // samples the held level falls to the level then fed.
  MPeakMeterLevels hold;
  hold.SetLevel(1, 0.5, 100);
  hold.SetLevel(1, 0.5, 100);
  EXPECT_EQ(hold.GetHeld(1), 0.5);
  hold.SetLevel(1, 0.2, 100);  // counter 200 < 256
  EXPECT_EQ(hold.GetHeld(1), 0.5);
  hold.SetLevel(1, 0.1, 56);  // counter 256
  EXPECT_EQ(hold.GetHeld(1), 0.1);
  EXPECT_DOUBLE_EQ(hold.DisplayHold(1), std::sqrt(0.1));
  hold.ResetState();
  EXPECT_EQ(hold.GetHeld(1), 0.0);
  EXPECT_EQ(hold.GetPower(1), 0.0);
}

TEST(MPeakMeterLevelsTest, TheBlockPeakIsTheLargestMagnitude) {
  const std::vector<float> samples = {0.1f, -0.7f, 0.3f, 0.69f, -0.2f, 0.0f, 0.5f};
  for (int32_t n : {0, 1, 2, 7}) {
    float expected = 0.0f;
    for (int32_t i = 0; i < n; ++i) expected = std::max(expected, std::fabs(samples[size_t(i)]));
    EXPECT_EQ(MPeakMeterLevels::BlockPeak(samples.data(), n), double(expected)) << n;
  }
  MPeakMeterLevels meter;
  meter.ProcessBlock(0, samples.data(), 7);
  EXPECT_EQ(meter.GetHeld(0), double(0.7f));
  // Out-of-range channels and non-finite levels are ignored or read as 0.
  meter.SetLevel(5, 1.0, 1);
  meter.SetLevel(1, std::nan(""), 1);
  EXPECT_EQ(meter.GetHeld(1), 0.0);
}

TEST(MPeakMeterLevelsTest, EightChannelLevelsKeepTheHighestLevelUntilResetPeak) {
  MPeakMeterLevels8 meter;
  EXPECT_EQ(meter.GetHoldSamples(7), 256);
  meter.SetLevel(7, 0.5, 64);
  meter.SetLevel(2, 0.25, 64);
  meter.SetLevel(8, 1.0, 64);  // no such channel
  EXPECT_EQ(meter.GetHeld(7), 0.5);
  EXPECT_EQ(meter.GetPeak(), 0.5);
  // The peak outlives the hold and the state reset.
  meter.SetLevel(7, 0.0, 1000);
  meter.ResetState();
  EXPECT_EQ(meter.GetHeld(7), 0.0);
  EXPECT_EQ(meter.GetPeak(), 0.5);
  meter.ResetPeak();
  EXPECT_EQ(meter.GetPeak(), 0.0);
  // A NaN kept as the peak would make later comparisons false, so 0.125 could never replace it.
  meter.SetLevel(0, std::nan(""), 1);
  EXPECT_EQ(meter.GetPeak(), 0.0);
  meter.SetLevel(0, 0.125, 1);
  EXPECT_EQ(meter.GetPeak(), 0.125);
}

TEST(MMultiBandMeterGroupTest, ConfigureKeepsTheWindowInsideTheChannelsAndClearsTheMeters) {
  MMultiBandMeterGroup group;
  MPeakMeterLevels meter;
  meter.SetLevel(0, 0.9, 10);
  group.items[MMultiBandMeterGroup::FirstBandMeter + 2] = &meter;
  // Six channels let a window of two start at 4 at most, so 5 is moved back; with one channel the
  // window is one wide and starts at 0.
  group.firstChannel = 5;
  group.Configure(6, 48000.0);
  EXPECT_EQ(group.meteredChannels, 2);
  EXPECT_EQ(group.firstChannel, 4);
  EXPECT_EQ(meter.GetHeld(0), 0.0);
  EXPECT_EQ(meter.GetHoldSamples(0), 96000);
  group.Configure(1, 44100.0);
  EXPECT_EQ(group.meteredChannels, 1);
  EXPECT_EQ(group.firstChannel, 0);
}
