#include "plugin/MParameterInterpolation.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/MException.h"
#include "foundation/MString.h"

namespace {

// Parameters as the automation adapters keep them: the host's value, and a
// modulated value that is written instead while the modulated flag is set.
class FakeBlocks : public MParameterInterpolation::Target {
 public:
  explicit FakeBlocks(int n) : value(size_t(n), 0.0), modulatedValue(size_t(n), 0.0), modulated(size_t(n), false) {}
  double GetValue(int32_t, int32_t local) override {
    if (throwOnRead) throw MException(MString("Index out of range."));
    return value[size_t(local)];
  }
  void SetModulated(int32_t, int32_t local, bool on) override { modulated[size_t(local)] = on; }
  void SetValue(int32_t, int32_t local, double v) override {
    (modulated[size_t(local)] ? modulatedValue : value)[size_t(local)] = v;
  }
  void UpdateEffectParameters() override { ++updates; }
  double Seen(int local) const { return modulated[size_t(local)] ? modulatedValue[size_t(local)] : value[size_t(local)]; }

  std::vector<double> value, modulatedValue;
  std::vector<bool> modulated;
  int updates = 0;
  bool throwOnRead = false;
};

// The sub-block loop of block processing: what parameter `local` is seen at
// in each sub-block of a block of n samples.
std::vector<double> RunBlock(MParameterInterpolation& ramps, FakeBlocks& blocks, int n, int sub, int local) {
  std::vector<double> seen;
  const bool ramping = n > sub && ramps.Prepare(blocks, n);
  const int length = ramping ? sub : n;
  for (int done = 0; done < n;) {
    const int m = std::min(length, n - done);
    seen.push_back(blocks.Seen(local));
    done += m;
    if (done < n) ramps.Process(blocks, m);
  }
  if (ramping) ramps.Finish(blocks);
  return seen;
}

MParameterInterpolation Table(int count, std::vector<bool> flags) {
  MParameterInterpolation ramps;
  for (int i = 0; i < count; ++i) ramps.Add(0, i, flags[size_t(i)]);
  return ramps;
}

TEST(MParameterInterpolationTest, AJumpRampsInStepsOfOneSubBlockAndLandsOnTheTarget) {
  MParameterInterpolation ramps = Table(2, {true, false});
  FakeBlocks blocks(2);
  blocks.value = {0.2, 0.1};
  // The first long block only takes the snapshot.
  EXPECT_EQ(RunBlock(ramps, blocks, 1024, 256, 0), std::vector<double>{0.2});
  blocks.value = {0.6, 0.9};
  const std::vector<double> seen = RunBlock(ramps, blocks, 1024, 256, 0);
  ASSERT_EQ(seen.size(), 4u);
  const double expected[] = {0.2, 0.3, 0.4, 0.5};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(seen[size_t(i)], expected[i], 1e-12) << i;
  EXPECT_FALSE(blocks.modulated[0]);
  EXPECT_EQ(blocks.value[0], 0.6);
  EXPECT_EQ(RunBlock(ramps, blocks, 1024, 256, 0), std::vector<double>{0.6});
  // The parameter that is not interpolated is never touched.
  EXPECT_EQ(blocks.value[1], 0.9);
  EXPECT_EQ(ramps.GetInterpolatedCount(), 1);
}

TEST(MParameterInterpolationTest, TinyChangesAccumulateAndShortBlocksKeepTheStartingPoint) {
  MParameterInterpolation ramps = Table(1, {true});
  FakeBlocks blocks(1);
  blocks.value = {0.5};
  RunBlock(ramps, blocks, 1024, 256, 0);
  // 5e-6 jumps with the block and leaves the previous value where it was.
  blocks.value = {0.500005};
  EXPECT_EQ(RunBlock(ramps, blocks, 1024, 256, 0).size(), 1u);
  blocks.value = {0.500012};
  std::vector<double> seen = RunBlock(ramps, blocks, 1024, 256, 0);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_NEAR(seen[0], 0.5, 1e-15);
  // A change during a short block ramps in the next long one from the old value.
  blocks.value = {0.8};
  EXPECT_EQ(RunBlock(ramps, blocks, 200, 256, 0).size(), 1u);
  seen = RunBlock(ramps, blocks, 512, 256, 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NEAR(seen[0], 0.500012, 1e-12);
  EXPECT_NEAR(seen[1], 0.500012 + (0.8 - 0.500012) / 2, 1e-12);
}

TEST(MParameterInterpolationTest, AFailingBlockAnswersFalseAndEveryPassUpdatesTheEffect) {
  MParameterInterpolation ramps = Table(1, {true});
  FakeBlocks blocks(1);
  RunBlock(ramps, blocks, 1024, 256, 0);
  blocks.value = {1.0};
  blocks.updates = 0;
  RunBlock(ramps, blocks, 1024, 256, 0);
  EXPECT_EQ(blocks.updates, 5);  // prepare, three steps, finish
  blocks.value = {0.0};
  blocks.throwOnRead = true;
  EXPECT_FALSE(ramps.Prepare(blocks, 1024));
}

}  // namespace
