/*
 * Checks the two generators of MRandom, a 32-bit state that gives draws from 0 to 32767 and a
 * 64-bit source of seeds, against numbers worked out by hand or by formula. Both are static and
 * shared by the whole program, so each test sets the one it checks before it compares exact
 * values, and the fixture restores both afterwards.
 */
#include "foundation/threads/MRandom.h"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Restores the shared state, so the draws here change nothing for others.
class MRandomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = MRandom::GetState();
    seed_ = MRandom::GetSeedSource();
  }
  void TearDown() override {
    MRandom::SetState(state_);
    MRandom::SetSeedSource(seed_);
  }

 private:
  uint32_t state_ = 0;
  uint64_t seed_ = 0;
};

TEST_F(MRandomTest, NextFollowsTheLinearCongruentialSequence) {
  MRandom::SetState(0);
  // 0 * 214013 + 2531011 = 2531011, and 2531011 >> 16 = 38; the state advances first and the draw
  // is taken from the new one.
  EXPECT_EQ(MRandom::Next(), 38);
  EXPECT_EQ(MRandom::Next(), 7719);

  // Further on, against the formula worked in 64 bits here.
  uint64_t expected = 0x12345678u;
  MRandom::SetState(0x12345678u);
  for (int i = 0; i < 1000; ++i) {
    expected = (expected * 214013u + 2531011u) % 4294967296u;
    ASSERT_EQ(MRandom::Next(), static_cast<int32_t>((expected >> 16) & 0x7FFF)) << i;
  }
  EXPECT_EQ(MRandom::GetState(), expected);
}

TEST_F(MRandomTest, CoinsAndStatesComeFromTheAdvancedState) {
  MRandom::SetState(0);
  EXPECT_EQ(MRandom::NextState(), 2531011u);
  MRandom::SetState(0);
  EXPECT_FALSE(MRandom::NextCoin()) << "2531011 has bit 16 clear (38 is even)";
  EXPECT_TRUE(MRandom::NextCoin()) << "the next state's high half gives 7719, odd";
}

TEST_F(MRandomTest, NewSeedAdvancesInSixtyFourBits) {
  MRandom::SetSeedSource(0);
  EXPECT_EQ(MRandom::NewSeed(), 2531011u);
  // The product is about 5.4e11, beyond 32 bits, so a state cut to 32 bits would fail here.
  EXPECT_EQ(MRandom::NewSeed(), 2531011ull * 214013ull + 2531011ull);
  MRandom::SetSeedSource(0xFFFFFFFFFFFFFFFFull);
  // The start value equals -1 modulo 2^64, so the result is 2531011 - 214013 = 2316998.
  EXPECT_EQ(MRandom::NewSeed(), 0xFFFFFFFFFFFFFFFFull * 214013ull + 2531011ull) << "wraps modulo 2^64";
}

TEST_F(MRandomTest, TheSeedSourceMixesTheLocalTime) {
  // 2000-01-01 is day 730119; 12:34:56.789.
  const uint64_t t = (730119ull * 86400 + 12 * 3600 + 34 * 60 + 56) * 1000000ull + 789ull * 1000;
  const uint64_t m = t * static_cast<uint64_t>(MRandom::kSeedMixingConstant);
  // t counts microseconds: 63082326896 seconds times 1000000, plus 789000. The products wrap
  // modulo 2^64 on both sides of the comparison.
  EXPECT_EQ(MRandom::SeedFromLocalTime(730119, 12, 34, 56, 789), (t + 1) * m);
  EXPECT_EQ(MRandom::SeedFromLocalTime(0, 0, 0, 0, 0), 0u) << "t = 0 gives m = 0";
}

TEST_F(MRandomTest, ConcurrentDrawsStayInRange) {
  std::atomic<int> outOfRange{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int n = 0; n < 20000; ++n) {
        const int32_t value = MRandom::Next();
        if (value < 0 || value > 32767) ++outOfRange;
        // Drawn in the same loop so that both shared states are advanced by four threads at once.
        MRandom::NewSeed();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(outOfRange, 0);
}

}  // namespace
