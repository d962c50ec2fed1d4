// The real-time promise of block processing beyond the steady state: the
// first blocks after a preparation, blocks growing up to and past the
// announced size, a changed up-sampling factor and changed channel modes
// allocate nothing on the audio thread; a configuration change waits for
// its initialisation instead of redesigning filters inside a block.

#include "plugin/MAudioPlugin.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// A stereo effect of gain 0.5 that records the length of every call in
// room reserved up front (recording must not allocate either).
class HalfGainPlugin : public MAudioPlugin {
 public:
  HalfGainPlugin() {
    inputChannelNames.Add(MString("In L"));
    inputChannelNames.Add(MString("In R"));
    outputChannelNames.Add(MString("Out L"));
    outputChannelNames.Add(MString("Out R"));
    calls.reserve(1 << 16);
    positions.reserve(1 << 16);
  }
  int32_t GetLatency() override { return latency; }
  void Process(float** in, float** out, int32_t n) override {
    // Within the reserved room only: a long run must not allocate here.
    if (calls.size() < calls.capacity()) {
      calls.push_back(n);
      positions.push_back(ppqPosition);
    }
    for (int32_t c = 0; c < 2; ++c)
      for (int32_t i = 0; i < n; ++i) out[c][i] = 0.5f * in[c][i];
  }
  void Start(double rate, int32_t announced) {
    SetSampleRate(rate);
    SetBlockSize(announced);
    SetChannels(2, 2);
    InitProcessing();
  }
  int32_t latency = 0;
  std::vector<int32_t> calls;
  std::vector<double> positions;
};

// Host buffers for blocks of up to `capacity` samples, input 1.0.
struct Host {
  explicit Host(int32_t capacity) : l(size_t(capacity), 1.0f), r(size_t(capacity), 1.0f), ol(l.size()), orr(l.size()) {
    in[0] = l.data();
    in[1] = r.data();
    out[0] = ol.data();
    out[1] = orr.data();
  }
  std::vector<float> l, r, ol, orr;
  float* in[16] = {};
  float* out[16] = {};
};

struct Case {
  int32_t factor;
  bool highQuality;
  int32_t mode;
  bool analysis;
  bool bypass;
  int32_t latency;
};

const Case kCases[] = {
    {1, true, 0, false, false, 0},  {1, true, 0, true, false, 100}, {2, true, 0, false, false, 0},
    {2, false, 3, true, false, 32}, {4, true, 6, false, false, 0},  {16, true, 0, true, false, 0},
    {8, true, 7, false, false, 64}, {1, true, 1, false, false, 50}, {2, true, 0, false, true, 200},
};

TEST(MAudioPluginRealTimeTest, BlocksGrowingPastTheAnnouncedSizeAllocateNothing) {
  for (const Case& c : kCases) {
    HalfGainPlugin plugin;
    plugin.upsamplingFactor = c.factor;
    plugin.highQualityUpsampling = c.highQuality;
    plugin.requestedChannelMode = c.mode;
    plugin.outputGainAnalysis = c.analysis;
    plugin.bypassed = c.bypass;
    plugin.latency = c.latency;
    plugin.Start(48000.0, 4096);
    ASSERT_EQ(plugin.GetPreparedBlockSize(), 4096);
    ASSERT_EQ(plugin.GetMaximumProcessBlock(), 4096 * c.factor);
    Host host(10000);
    // No warm-up: the very first blocks after the preparation count.
    vellisant::test::AllocationCounter counter;
    for (int32_t n : {1, 64, 4096, 10000, 3, 10000})
      for (bool replacing : {true, false}) plugin.ProcessAudio(host.in, host.out, n, replacing);
    EXPECT_EQ(counter.Allocations(), 0) << "factor " << c.factor << " mode " << c.mode << " bypass " << c.bypass;
    for (int32_t n : plugin.calls) EXPECT_LE(n, plugin.GetMaximumProcessBlock());
  }
}

TEST(MAudioPluginRealTimeTest, ALongerBlockThanAnnouncedRunsInPreparedPieces) {
  HalfGainPlugin plugin;
  plugin.tempo = 120.0;
  plugin.ppqPosition = 8.0;
  plugin.Start(48000.0, 4096);
  Host host(10000);
  for (int32_t i = 0; i < 10000; ++i) host.l[size_t(i)] = host.r[size_t(i)] = float(i % 7) - 3.0f;
  plugin.ProcessAudio(host.in, host.out, 10000, true);
  EXPECT_EQ(plugin.calls, (std::vector<int32_t>{4096, 4096, 1808}));
  // Each piece starts at its own musical position: 4096 samples at 120
  // beats per minute and 48 kHz are 4096 / 24000 beats.
  ASSERT_EQ(plugin.positions.size(), 3u);
  EXPECT_DOUBLE_EQ(plugin.positions[0], 8.0);
  EXPECT_NEAR(plugin.positions[1], 8.0 + 4096.0 / 24000.0, 1e-12);
  EXPECT_NEAR(plugin.positions[2], 8.0 + 8192.0 / 24000.0, 1e-12);
  // Every sample of the block was processed, across the piece borders.
  for (int32_t i : {0, 4095, 4096, 8191, 8192, 9999})
    EXPECT_NEAR(host.ol[size_t(i)], 0.5f * (float(i % 7) - 3.0f), 1e-6f) << i;
}

TEST(MAudioPluginRealTimeTest, WithoutAnnouncementTheDefaultSizeIsPrepared) {
  HalfGainPlugin plugin;
  plugin.Start(44100.0, 0);
  EXPECT_EQ(plugin.GetPreparedBlockSize(), MAudioPlugin::kDefaultBlockSize);
  plugin.SetBlockSize(1 << 30);
  plugin.InitProcessing();
  EXPECT_EQ(plugin.GetPreparedBlockSize(), MAudioPlugin::kMaxPreparedBlockSize);
}

TEST(MAudioPluginRealTimeTest, AnUnpreparedPluginDeliversSilence) {
  HalfGainPlugin plugin;
  Host host(64);
  std::fill(host.ol.begin(), host.ol.end(), 3.0f);
  vellisant::test::AllocationCounter counter;
  plugin.ProcessAudio(host.in, host.out, 64, true);
  EXPECT_EQ(counter.Allocations(), 0);
  EXPECT_TRUE(plugin.calls.empty());
  EXPECT_EQ(host.ol[0], 0.0f);
  EXPECT_EQ(host.ol[63], 0.0f);
}

TEST(MAudioPluginRealTimeTest, AChangedFactorWaitsForItsInitialisation) {
  HalfGainPlugin plugin;
  plugin.upsamplingFactor = 2;
  plugin.Start(44100.0, 512);
  Host host(512);
  plugin.ProcessAudio(host.in, host.out, 64, true);
  ASSERT_EQ(plugin.calls.back(), 128);

  // Written by the configuration code first: blocks keep the prepared
  // filters until InitProcessing has designed the new ones.
  plugin.upsamplingFactor = 4;
  plugin.highQualityUpsampling = false;
  plugin.SetSampleRate(96000.0);
  {
    vellisant::test::AllocationCounter counter;
    plugin.ProcessAudio(host.in, host.out, 64, true);
    EXPECT_EQ(counter.Allocations(), 0);
  }
  EXPECT_EQ(plugin.calls.back(), 128);
  ASSERT_NE(plugin.GetUpsampler(0), nullptr);
  EXPECT_EQ(plugin.GetUpsampler(0)->GetFactor(), 2);
  EXPECT_TRUE(plugin.GetUpsampler(0)->IsHighQuality());

  plugin.InitProcessing();
  EXPECT_EQ(plugin.GetUpsampler(0)->GetFactor(), 4);
  EXPECT_FALSE(plugin.GetUpsampler(0)->IsHighQuality());
  {
    vellisant::test::AllocationCounter counter;
    for (int32_t n : {64, 1, 512, 700}) plugin.ProcessAudio(host.in, host.out, std::min(n, 512), true);
    EXPECT_EQ(counter.Allocations(), 0);
  }
  EXPECT_EQ(plugin.calls[plugin.calls.size() - 4], 256);
}

TEST(MAudioPluginRealTimeTest, ChannelModeChangesBetweenBlocksAllocateNothing) {
  HalfGainPlugin plugin;
  plugin.latency = 40;
  plugin.Start(48000.0, 4096);
  Host host(6000);
  for (int32_t mode : {3, 1, 7, 5, 0, 2, 4, 6, 7}) {
    plugin.requestedChannelMode = mode;
    if (mode == 7) plugin.requestedSurroundChannels[1] = !plugin.requestedSurroundChannels[1];
    plugin.InitProcessing();
    vellisant::test::AllocationCounter counter;
    for (int32_t n : {1, 64, 4096, 6000}) plugin.ProcessAudio(host.in, host.out, n, true);
    EXPECT_EQ(counter.Allocations(), 0) << "mode " << mode;
  }
}

// The configuration thread changes factor, quality, rate and block size
// and re-initialises while the audio thread keeps processing: every block
// runs at a prepared factor (or is silent while the locks are held), and
// the audio thread never allocates.
TEST(MAudioPluginRealTimeTest, ReconfigurationWhileBlocksFlow) {
  HalfGainPlugin plugin;
  plugin.upsamplingFactor = 2;
  plugin.Start(48000.0, 256);
  std::atomic<bool> done{false};
  std::atomic<int64_t> audioAllocations{0};
  std::atomic<int64_t> blocks{0};
  std::thread audio([&] {
    Host host(1024);
    vellisant::test::AllocationCounter counter;
    while (!done.load()) {
      plugin.ProcessAudio(host.in, host.out, 200, true);
      blocks.fetch_add(1);
    }
    audioAllocations = counter.Allocations();
  });
  const int32_t factors[] = {4, 1, 8, 2, 16, 3};
  for (int32_t round = 0; round < 24; ++round) {
    MLockGuard plugin_lock(plugin.pluginLock);
    MLockGuard editor(plugin.editorLock);
    MLockGuard processing(plugin.processingLock);
    plugin.upsamplingFactor = factors[round % 6];
    plugin.highQualityUpsampling = (round & 1) == 0;
    plugin.SetSampleRate(round % 3 == 0 ? 44100.0 : 48000.0);
    plugin.SetBlockSize(128 << (round % 3));
    plugin.InitProcessing();
  }
  while (blocks.load() < 50) std::this_thread::yield();
  done = true;
  audio.join();
  EXPECT_EQ(audioAllocations.load(), 0);
  // Process saw only lengths a prepared factor gives: pieces of at most
  // the prepared block times the factor.
  for (int32_t n : plugin.calls) EXPECT_LE(n, 512 * 16);
}

}  // namespace

// Without up-sampling no up-sampler exists; the first set-up that
// up-samples makes them, and the blocks then are those of a plug-in that
// up-sampled from the start.
TEST(MAudioPluginRealTimeTest, UpsamplersAreMadeByTheFirstSetUpThatUpsamples) {
  for (const bool highQuality : {true, false}) {
    SCOPED_TRACE(highQuality);
    HalfGainPlugin later;
    later.Start(48000.0, 256);
    EXPECT_EQ(later.GetUpsampler(0), nullptr);
    EXPECT_EQ(later.GetUpsampler(1), nullptr);
    later.upsamplingFactor = 2;
    later.highQualityUpsampling = highQuality;
    later.InitProcessing();
    ASSERT_NE(later.GetUpsampler(1), nullptr);
    EXPECT_EQ(later.GetUpsampler(1)->GetFactor(), 2);

    HalfGainPlugin from;
    from.upsamplingFactor = 2;
    from.highQualityUpsampling = highQuality;
    from.Start(48000.0, 256);
    EXPECT_EQ(later.GetTotalLatency(), from.GetTotalLatency());

    Host a(256), b(256);
    for (int32_t k = 0; k < 12; ++k) {
      for (int32_t i = 0; i < 256; ++i) {
        a.l[size_t(i)] = b.l[size_t(i)] = float(std::sin(0.05 * (k * 256 + i)));
        a.r[size_t(i)] = b.r[size_t(i)] = float(std::sin(0.31 * (k * 256 + i)));
      }
      later.ProcessAudio(a.in, a.out, 256, true);
      from.ProcessAudio(b.in, b.out, 256, true);
      ASSERT_EQ(a.ol, b.ol) << k;
      ASSERT_EQ(a.orr, b.orr) << k;
    }
    double peak = 0.0;
    for (float y : a.ol) peak = std::max(peak, double(std::fabs(y)));
    EXPECT_GT(peak, 0.1);
  }
}
