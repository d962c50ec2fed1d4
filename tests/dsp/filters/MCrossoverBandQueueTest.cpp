/*
 * Checks the queues that let a crossover band work in blocks of 2048 samples while its caller
 * delivers blocks of other sizes. Input collects until a whole block is present, the block passes
 * through the work buffer, and the output queue hands back as many samples as came in. Silence
 * queued in the output at the start covers the wait and sets the delay. The last tests cover the
 * delay lines, whose content survives a change of length.
 */
#include "dsp/filters/MAudioFiltersDelay.h"
#include "dsp/filters/MCrossoverBandQueue.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using vellisant::test::AllocationCounter;

TEST(MCrossoverBandQueueTest, StartsWithOneBlockOfSilenceInItsOutput) {
  MCrossoverBandQueue band;
  EXPECT_EQ(band.input.GetQueued(), 0);
  EXPECT_EQ(band.output.GetQueued(), 2048);
  for (float w : band.work) ASSERT_EQ(w, 0.0f);
  std::vector<float> out(2048, 1.0f);
  band.output.Read(out.data(), 2048);
  for (float v : out) ASSERT_EQ(v, 0.0f);

  // The constructor argument sets the amount of leading silence, and with it the delay.
  MCrossoverBandQueue small(512);
  EXPECT_EQ(small.output.GetQueued(), 512);
}

// Runs a signal through a band with an identity stage in whole 2048-sample
// blocks, fed in host blocks of the given size.
void RunIdentityStage(MCrossoverBandQueue& band, const float* in, float* out, int32_t n) {
  // Writing and processing must come before the read. Between calls the two queues together hold
  // 2048 samples, and under 2048 remain in the input after the loop, so at least n are ready to
  // read. With n = 1023 the input holds 1023, 2046, then 1021 samples, and the output 1025, 2,
  // then 1027.
  band.input.Write(in, n);
  while (band.input.GetQueued() >= 2048) {
    band.input.Read(band.work, 2048);
    band.output.Write(band.work, 2048);
  }
  band.output.Read(out, n);
}

TEST(MCrossoverBandQueueTest, OutputLagsTheInputByExactly2048Samples) {
  for (int32_t block : {1, 7, 31, 1023, 2048}) {
    MCrossoverBandQueue band;
    const int32_t total = 3 * 2048 + 5 * block;
    std::vector<float> in(static_cast<size_t>(total)), out(static_cast<size_t>(total));
    // Counting from 1 keeps every input sample distinct from the leading silence.
    for (int32_t i = 0; i < total; ++i) in[size_t(i)] = float(i + 1);
    for (int32_t done = 0; done + block <= total; done += block)
      RunIdentityStage(band, in.data() + done, out.data() + done, block);
    // The loop runs whole host blocks only. For block 7 the total is 6179, and the last 5 samples
    // are not processed.
    const int32_t processed = total - total % block;
    for (int32_t i = 0; i < processed; ++i) {
      const float expected = i < 2048 ? 0.0f : in[size_t(i - 2048)];
      ASSERT_EQ(out[size_t(i)], expected) << "block " << block << " sample " << i;
    }
  }
}

TEST(MCrossoverBandQueueTest, SteadyStateAllocatesNothing) {
  MCrossoverBandQueue band;
  std::vector<float> in(1000, 0.5f), out(1000);
  // The warm-up lets the queues reach their working size before counting starts. The measured
  // blocks of 1000, 667 and 334 samples are no larger than these.
  for (int i = 0; i < 8; ++i) RunIdentityStage(band, in.data(), out.data(), 1000);
  AllocationCounter counter;
  for (int i = 0; i < 100; ++i) RunIdentityStage(band, in.data(), out.data(), 1000 - (i % 3) * 333);
  EXPECT_EQ(counter.Allocations(), 0);
}

TEST(MAudioFiltersDelayTest, NewLinesAreEmptyAndTheVibratoReadWindowIsFive) {
  MAudioFilters::Delay<float> delay;
  EXPECT_EQ(delay.GetData(), nullptr);
  EXPECT_EQ(delay.GetQueued(), 0);
  MAudioFilters::Vibrato<float> vibrato;
  EXPECT_EQ(vibrato.readWindow, 5);
  EXPECT_EQ(vibrato.GetCapacity(), 0);
}

TEST(MAudioFiltersDelayTest, ARingDelaysByItsLengthAndKeepsItsContentWhenResized) {
  MAudioFilters::Delay<float> line;
  ASSERT_TRUE(line.Resize(3));
  // The flanger's plain delay step: y = data[p]; data[p] = x; p advances.
  auto step = [&line](float x) {
    float* data = line.GetData();
    const int32_t p = line.GetStart();
    const float y = data[p];
    data[p] = x;
    // After the third step p + 1 equals the length 3, so the step relies on SetStart to wrap it to
    // 0.
    line.SetStart(p + 1);
    return y;
  };
  std::vector<float> out;
  for (float x : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) out.push_back(step(x));
  EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 1, 2}));
  // Content in time order is 3 4 5; stretched onto 5 samples.
  ASSERT_TRUE(line.Resize(5));
  out.clear();
  for (int i = 0; i < 5; ++i) out.push_back(step(0.0f));
  // The ends are kept and the points between are interpolated linearly: new sample i reads old
  // position i * 2 / 4, so i = 1 falls midway between 3 and 4.
  EXPECT_EQ(out, (std::vector<float>{3, 3.5f, 4, 4.5f, 5}));
}

}  // namespace
