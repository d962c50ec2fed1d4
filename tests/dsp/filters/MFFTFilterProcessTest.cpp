// Overlap-add filtering through band queues: delay, continuity across
// irregular blocks, agreement with direct convolution.
#include "dsp/filters/MCrossoverBandQueue.h"
#include "dsp/filters/MFFTFilter.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

using SmallFilter = MFFTFilterT<513, 1024>;
using LargeFilter = MFFTFilterT<2049, 4096>;

// The order matters: TransformKernel builds the spectrum from the taps DesignLowPass has just
// written. The width of -1.0 keeps the window at the full kernel length.
template <class Filter>
std::unique_ptr<Filter> Designed(float cutoff, float rate) {
  auto f = std::make_unique<Filter>();
  f->DesignLowPass(cutoff, rate, Filter::kernelTaps, -1.0, true);
  f->TransformKernel();
  return f;
}

// y[t] = sum h[j] x[t - delay - j]: what a pass must give.
std::vector<double> DirectConvolution(const float* h, int taps, const std::vector<float>& x, int delay) {
  std::vector<double> y(x.size(), 0.0);
  for (size_t t = 0; t < x.size(); ++t) {
    for (int j = 0; j < taps; ++j) {
      // Signed arithmetic lets the index go below zero near the start. Those terms are skipped,
      // which treats the input before the first sample as silence.
      const long k = long(t) - delay - j;
      if (k >= 0) y[t] += double(h[j]) * x[size_t(k)];
    }
  }
  return y;
}

// The response to a unit impulse is the kernel itself, moved back by one hop. Its largest tap is
// the centre one, so the peak lies at hop + taps / 2: 512 + 256 = 768 for the small size, 2048 +
// 1024 = 3072 for the large one.
template <class Filter>
void ExpectImpulseAtLatency(int latency) {
  auto f = Designed<Filter>(10000.0f, 44100.0f);
  MCrossoverBandQueue queue;
  queue.Reset(Filter::hop);
  std::vector<float> x(size_t(3 * Filter::fftPoints), 0.0f);
  x[0] = 1.0f;
  // Source and destination are the same buffer, so this also covers filtering in place.
  f->Process(queue, x.data(), x.data(), int32_t(x.size()));
  int peak = 0;
  for (int i = 1; i < int(x.size()); ++i)
    if (std::fabs(x[size_t(i)]) > std::fabs(x[size_t(peak)])) peak = i;
  EXPECT_EQ(peak, latency);
  for (int j = 0; j < Filter::kernelTaps; ++j) ASSERT_NEAR(x[size_t(Filter::hop + j)], f->kernel[j], 2e-6) << j;
  for (int i = 0; i < Filter::hop; ++i) ASSERT_NEAR(x[size_t(i)], 0.0f, 1e-6) << i;
}

TEST(MFFTFilterProcessTest, AnImpulseComesOutOneHopAndHalfAKernelLater) {
  ExpectImpulseAtLatency<SmallFilter>(768);
  ExpectImpulseAtLatency<LargeFilter>(3072);
}

TEST(MFFTFilterProcessTest, IrregularBlocksGiveTheDirectConvolution) {
  auto f = Designed<SmallFilter>(5000.0f, 48000.0f);
  f->outputScale = 0.5f;
  MCrossoverBandQueue queue(512);
  queue.Reset(SmallFilter::hop);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> x(6000);
  for (float& v : x) v = value(random);
  std::vector<float> y(x.size());
  // Short blocks first: they are answered from the leading hop of zeros.
  const int blocks[] = {64, 1000, 13, 1, 511, 2048, 7};
  size_t done = 0;
  for (int i = 0; done < x.size(); ++i) {
    // The seven sizes add up to 3644. The second round reaches 5233 after 511, so its 2048 block
    // is cut to the last 767 samples.
    const int n = std::min<int>(blocks[i % 7], int(x.size() - done));
    f->Process(queue, x.data() + done, y.data() + done, n);
    done += size_t(n);
  }
  const std::vector<double> expected = DirectConvolution(f->kernel, 513, x, 512);
  for (size_t t = 0; t < x.size(); ++t) ASSERT_NEAR(y[t], 0.5 * expected[t], 2e-5) << t;
}

TEST(MFFTFilterProcessTest, ResetRestartsFromSilenceAndSteadyStateAllocatesNothing) {
  auto f = Designed<LargeFilter>(8000.0f, 44100.0f);
  MCrossoverBandQueue queue;
  queue.Reset(LargeFilter::hop);
  std::vector<float> dc(1000, 0.25f), block(1000);
  // The 10000 samples outlast the 2048-sample delay plus the 2049 taps, so the last output has
  // settled at the DC gain. They also let the first-use allocations happen before the counter
  // starts.
  for (int i = 0; i < 10; ++i) f->Process(queue, dc.data(), block.data(), 1000);
  EXPECT_NEAR(block[999], 0.25f, 1e-4);
  {
    vellisant::test::AllocationCounter counter;
    for (int i = 0; i < 50; ++i) f->Process(queue, dc.data(), block.data(), 1000 - (i % 4) * 250);
    EXPECT_EQ(counter.Allocations(), 0);
  }
  queue.Reset(LargeFilter::hop);
  EXPECT_EQ(queue.input.GetQueued(), 0);
  EXPECT_EQ(queue.output.GetQueued(), 2048);
  std::fill(block.begin(), block.end(), 1.0f);
  // The 1000 samples asked for are fewer than the 2048 zeros that Reset queued, so the output must
  // be exactly zero. Anything left of the earlier 0.25 signal would show here.
  f->Process(queue, block.data(), block.data(), 1000);
  for (float v : block) ASSERT_EQ(v, 0.0f);
}

TEST(MFFTFilterProcessTest, ACopiedKernelFiltersLikeItsSource) {
  auto source = Designed<LargeFilter>(3000.0f, 48000.0f);
  auto copy = std::make_unique<LargeFilter>();
  copy->CopyKernel(*source);
  EXPECT_EQ(copy->fullLength, 2049);
  EXPECT_EQ(copy->effectiveLength, 2049);
  EXPECT_EQ(copy->window.length, source->window.length);
  // The copy has a window buffer of its own, so the two filters don't share that storage.
  EXPECT_NE(copy->window.buffer, source->window.buffer);
  EXPECT_EQ(copy->fftSize, 0);  // the spectrum is not copied
  copy->TransformKernel();
  for (int k = 0; k < 4096; ++k) ASSERT_EQ(copy->spectrum[k], source->spectrum[k]) << k;
}

}  // namespace
