/*
 * Checks the randomizing of harmonic settings by replaying the same random sequence in a local
 * copy and working out what each setting should become. An amount of 1.0 replaces the settings and
 * takes a new seed, while the smaller amounts tested shift the present values and leave the seed
 * alone. Draws are consumed in a fixed order, so the expected values must be computed in that
 * order too.
 */
#include "foundation/threads/MRandom.h"
#include "shapes/generator/MSignalGenerator.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// The shared generator's sequence, computed here from its formula.
struct Lcg {
  // Must stay 32 bits wide and unsigned, because the sequence relies on wrapping at 2^32.
  uint32_t state;
  int32_t Next() {
    state = state * 214013u + 2531011u;
    return int32_t((state >> 16) & 0x7FFF);
  }
  // Reaches both ends: a draw of 0 gives 0.0 and 32767 gives exactly 1.0.
  double Unit() { return Next() / 32767.0; }
};

using Sample = MSignalGenerator::CustomSample;

// The index order is the draw order, so reordering this list breaks both tests.
double* Field(Sample& h, int i) {
  double* fields[] = {&h.Harmonicity,
                      &h.Slope,
                      &h.Fullness,
                      &h.FundamentalMinimum,
                      &h.PostProcessSharpen,
                      &h.PostProcessNoise,
                      &h.PostProcessClean,
                      &h.PostProcessCompress,
                      &h.PostProcessHarmonize,
                      &h.SampleRatio};
  return fields[i];
}

// The random state and seed source are shared by the whole process, so they are put back for later
// tests.
class RandomizeHarmonicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedState = MRandom::GetState();
    savedSeed = MRandom::GetSeedSource();
  }
  void TearDown() override {
    MRandom::SetState(savedState);
    MRandom::SetSeedSource(savedSeed);
  }
  uint32_t savedState = 0;
  uint64_t savedSeed = 0;
};

TEST_F(RandomizeHarmonicsTest, FreshSettingsFollowTheDrawsAndAdvanceTheSeedOnce) {
  for (uint32_t start : {1u, 12345u, 0xDEADBEEFu, 777u}) {
    SCOPED_TRACE(start);
    MSignalGenerator generator;
    MRandom::SetState(start);
    MRandom::SetSeedSource(99);
    MSignalGenerator::RandomizeHarmonicsGenerator(generator, 1.0);

    Lcg r{start};
    Sample& h = generator.Harmonics;
    EXPECT_DOUBLE_EQ(h.Harmonicity, 2.0 * std::sqrt(r.Unit()) - 1.0);
    const double slope = r.Unit();
    EXPECT_DOUBLE_EQ(h.Slope, 2.0 * slope * slope - 1.0);
    EXPECT_DOUBLE_EQ(h.Fullness, r.Unit());
    EXPECT_DOUBLE_EQ(h.FundamentalMinimum, std::sqrt(r.Unit()));
    EXPECT_EQ(h.Seed, uint64_t(99) * 214013u + 2531011u);
    // A draw below 16384 switches the setting off and uses one number; otherwise a second draw
    // supplies the value.
    const double sharpen = r.Next() < 16384 ? -1.0 : 2.0 * r.Unit() - 1.0;
    EXPECT_DOUBLE_EQ(h.PostProcessSharpen, sharpen);
    for (int i = 5; i < 10; ++i) {
      const double expected = r.Next() < 16384 ? 0.0 : r.Unit();
      EXPECT_DOUBLE_EQ(*Field(h, i), expected) << i;
    }
    EXPECT_EQ(MRandom::GetState(), r.state);
  }
}

TEST_F(RandomizeHarmonicsTest, SmallAmountNudgesEverySettingWithinItsRangeAndKeepsTheSeed) {
  struct Case {
    double start;  // every setting
    double amount;
  };
  for (const Case& c : {Case{0.5, 0.1}, Case{1.0, 0.9}, Case{0.0, 0.5}, Case{-1.0, 0.9}}) {
    SCOPED_TRACE(c.start);
    MSignalGenerator generator;
    Sample& h = generator.Harmonics;
    for (int i = 0; i < 10; ++i) *Field(h, i) = c.start;
    h.Seed = 4242;
    MRandom::SetState(31337);
    MRandom::SetSeedSource(5);
    MSignalGenerator::RandomizeHarmonicsGenerator(generator, c.amount);

    Lcg r{31337};
    for (int i = 0; i < 10; ++i) {
      const double lowest = (i <= 1 || i == 4) ? -1.0 : 0.0;
      // The factor runs from -16383/16384 to exactly 1.0, so the start can move down by almost the
      // amount and up by all of it.
      const double moved = c.start + c.amount * (r.Next() - 16383) / 16384.0;
      EXPECT_DOUBLE_EQ(*Field(h, i), std::fmin(1.0, std::fmax(lowest, moved))) << i;
    }
    EXPECT_EQ(h.Seed, 4242u);
    EXPECT_EQ(MRandom::GetSeedSource(), 5u);
  }
}

}  // namespace
