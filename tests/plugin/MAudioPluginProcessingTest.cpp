// Block processing as a host drives it: latency and tail figures, the
// up-sampled path, bypass with its dry delay, channel modes, sub-blocks
// with parameter ramps, in-place and accumulating calls, the single-try
// locks and the output gain analysis.

#include "foundation/MException.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MProcessingThreadScope.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A stereo effect of gain `gain` (1: neutral) with a declared latency; it
// records the length and musical position of every call.
class TestPlugin : public MAudioPlugin {
 public:
  TestPlugin() {
    inputChannelNames.Add(MString("In L"));
    inputChannelNames.Add(MString("In R"));
    outputChannelNames.Add(MString("Out L"));
    outputChannelNames.Add(MString("Out R"));
    calls.reserve(4096);
    positions.reserve(4096);
    rates.reserve(4096);
  }
  int32_t GetLatency() override { return latency; }
  int32_t GetTailSize() override { return tail; }
  double GetOutputClipLevel() override { return clip; }
  bool ApplyOutputGainCorrection(double factor) override {
    corrections.push_back(factor);
    return true;
  }
  void Process(float** in, float** out, int32_t n) override {
    if (record) {
      calls.push_back(n);
      positions.push_back(ppqPosition);
      rates.push_back(sampleRate);
      if (firstInput.empty()) firstInput.assign(in[0], in[0] + n);
    }
    for (int32_t c = 0; c < processed; ++c)
      for (int32_t i = 0; i < n; ++i) out[c][i] = gain * in[c][i];
    if (onProcess) onProcess(n);
  }
  // Host-side set-up: the rate, two channels, then processing.
  void Start(double rate = 44100.0) {
    SetSampleRate(rate);
    SetChannels(2, 2);
    InitProcessing();
  }
  MAutoGainControl& Analyser() { return outputGainAnalyser; }
  int32_t DryDelayLength() const { return dryDelayLength; }
  MArrayQueue<float>& DryQueue(int32_t slot) { return dryDelayQueues[slot]; }

  int32_t latency = 0;
  int32_t tail = 0;
  double clip = -1.0;
  float gain = 1.0f;
  int32_t processed = 2;
  bool record = true;
  std::vector<int32_t> calls;
  std::vector<double> positions;
  std::vector<double> rates;
  std::vector<float> firstInput;
  std::vector<double> corrections;
  std::function<void(int32_t)> onProcess;
};

// Two host channels of n samples with their pointer tables.
struct HostBlock {
  explicit HostBlock(int32_t n) : l(size_t(n)), r(size_t(n)), outL(size_t(n)), outR(size_t(n)) {}
  float** In() {
    in[0] = l.data();
    in[1] = r.data();
    return in;
  }
  float** Out() {
    out[0] = outL.data();
    out[1] = outR.data();
    return out;
  }
  std::vector<float> l, r, outL, outR;
  float* in[16] = {};
  float* out[16] = {};
};

// Runs `total` samples of the signal through the plug-in in blocks of n;
// returns the left output.
std::vector<float> Render(TestPlugin& plugin, const std::vector<float>& signal, int32_t n) {
  std::vector<float> result;
  HostBlock block(n);
  for (size_t done = 0; done + size_t(n) <= signal.size(); done += size_t(n)) {
    std::copy(signal.begin() + long(done), signal.begin() + long(done) + n, block.l.begin());
    std::copy(signal.begin() + long(done), signal.begin() + long(done) + n, block.r.begin());
    plugin.ProcessAudio(block.In(), block.Out(), n, true);
    result.insert(result.end(), block.outL.begin(), block.outL.end());
  }
  return result;
}

TEST(MAudioPluginProcessingTest, LatencyAndTailFollowTheFactorAndTheFilters) {
  struct Case {
    int32_t factor;
    bool hq;
    double rate;
    int32_t latency;
    int32_t expected;
  };
  // Without high quality the two passes of the order-20 Butterworth
  // cascade delay low frequencies by 2 x sum(1 - (a1 + 2 a2) / (1 + a1 + a2))
  // over its sections, divided by the factor: 7.38 host samples at factor
  // 2, 8.56 at factor 4 (any rate), reported rounded.
  const Case cases[] = {
      {2, true, 44100.0, 1000, 1268}, {2, false, 44100.0, 1000, 507}, {4, false, 48000.0, 0, 9},
      {1, true, 44100.0, 1000, 1000}, {8, true, 48000.0, 0, 768},     {4, true, 44100.0, 100, 409},
  };
  for (const Case& c : cases) {
    TestPlugin plugin;
    plugin.upsamplingFactor = c.factor;
    plugin.highQualityUpsampling = c.hq;
    plugin.latency = c.latency;
    plugin.Start(c.rate);
    EXPECT_EQ(plugin.GetTotalLatency(), c.expected) << c.factor << " " << c.hq;
    // The dry path of bypass is delayed by the same figure.
    EXPECT_EQ(plugin.DryDelayLength(), c.expected) << c.factor << " " << c.hq;
  }
  TestPlugin plugin;
  plugin.tail = -1;
  plugin.upsamplingFactor = 2;
  EXPECT_EQ(plugin.GetTotalTailSize(), -1);
  plugin.tail = 0;
  EXPECT_EQ(plugin.GetTotalTailSize(), 16384);
  plugin.tail = 1000;
  EXPECT_EQ(plugin.GetTotalTailSize(), 500 + 16384);
  plugin.upsamplingFactor = 1;
  EXPECT_EQ(plugin.GetTotalTailSize(), 1000);
}

TEST(MAudioPluginProcessingTest, AnImpulseThroughTheFactorTwoPathAppears768SamplesLater) {
  TestPlugin plugin;
  plugin.upsamplingFactor = 2;
  plugin.Start(44100.0);
  std::vector<float> signal(4096, 0.0f);
  signal[0] = 1.0f;
  const std::vector<float> out = Render(plugin, signal, 256);
  size_t peak = 0;
  for (size_t i = 1; i < out.size(); ++i)
    if (std::fabs(out[i]) > std::fabs(out[peak])) peak = i;
  EXPECT_EQ(peak, 768u);
  EXPECT_GT(out[peak], 0.9f);
  // The effect ran at twice the host rate on twice the samples.
  EXPECT_EQ(plugin.calls[0], 512);
  EXPECT_EQ(plugin.rates[0], 88200.0);
}

// A block of huge finite values (up to the largest float) at every
// up-sampling factor, with either filter, in blocks of 7 and 64: every
// output sample is finite, and half a second after it the sine that goes on
// comes out as loud as before. Multiplied by the factor or summed in the
// FIR filter's transform such values overflowed, and the cascade kept the
// NaN for good.
TEST(MAudioPluginProcessingTest, AHugeFiniteBlockLeavesTheOutputFiniteAndTheSoundBack) {
  constexpr double kRate = 44100.0;
  constexpr size_t kLoud = 4096, kLoudLength = 64, kLength = 30000;
  std::vector<float> sine(kLength);
  for (size_t i = 0; i < kLength; ++i) sine[i] = 0.5f * float(std::sin(2.0 * M_PI * 997.0 * double(i) / kRate));
  for (int32_t factor : {1, 2, 4, 8, 16}) {
    for (bool hq : {true, false}) {
      for (float value : {std::numeric_limits<float>::max(), -3e38f, 1e36f}) {
        for (int32_t block : {7, 64}) {
          SCOPED_TRACE(testing::Message() << "factor " << factor << (hq ? " FIR" : " cascade") << " value " << value
                                          << " blocks of " << block);
          TestPlugin plugin;
          plugin.record = false;
          plugin.upsamplingFactor = factor;
          plugin.highQualityUpsampling = hq;
          plugin.Start(kRate);
          std::vector<float> signal = sine;
          std::fill(signal.begin() + long(kLoud), signal.begin() + long(kLoud + kLoudLength), value);
          const std::vector<float> out = Render(plugin, signal, block);
          const size_t latency = size_t(plugin.GetTotalLatency());
          for (size_t i = 0; i < out.size(); ++i) ASSERT_TRUE(std::isfinite(out[i])) << "sample " << i;
          const auto rms = [&](size_t from) {
            double sum = 0.0;
            for (size_t i = from; i < from + 2048; ++i) sum += double(out[i]) * out[i];
            return std::sqrt(sum / 2048.0);
          };
          const double before = rms(latency + 1024), after = rms(kLoud + kLoudLength + latency + size_t(kRate / 2));
          EXPECT_NEAR(after, before, 0.01 * before);
        }
      }
    }
  }
}

// A re-initialisation for a settings load keeps what an unchanged
// up-sampler holds: the impulse half-way through comes out on time. Any
// other re-initialisation, or a load that changes the up-sampling, starts
// the filters empty again.
TEST(MAudioPluginProcessingTest, ALoadsReinitialisationKeepsTheAudioInAnUnchangedUpsampler) {
  struct Case {
    bool keep;
    bool changeQuality;
    bool arrives;
  };
  for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
    TestPlugin plugin;
    plugin.upsamplingFactor = 2;
    plugin.Start(44100.0);
    std::vector<float> signal(4096, 0.0f);
    signal[0] = 1.0f;
    std::vector<float> out = Render(plugin, std::vector<float>(signal.begin(), signal.begin() + 512), 256);
    plugin.keepUpsamplerHistory = c.keep;
    if (c.changeQuality) plugin.highQualityUpsampling = false;
    plugin.InitProcessing();
    plugin.keepUpsamplerHistory = false;
    const std::vector<float> rest = Render(plugin, std::vector<float>(signal.begin() + 512, signal.end()), 256);
    out.insert(out.end(), rest.begin(), rest.end());
    float most = 0.0f;
    for (float x : out) most = std::max(most, std::fabs(x));
    EXPECT_EQ(most > 0.9f, c.arrives) << c.keep << " " << c.changeQuality;
    if (c.arrives) {
      EXPECT_GT(out[768], 0.9f);
    }
  }
}

TEST(MAudioPluginProcessingTest, FactorFourTurns64HostSamplesInto256) {
  TestPlugin plugin;
  plugin.upsamplingFactor = 4;
  plugin.highQualityUpsampling = false;
  plugin.clip = 0.5;
  plugin.Start(48000.0);
  const std::vector<float> out = Render(plugin, std::vector<float>(64 * 40, 1.0f), 64);
  EXPECT_EQ(plugin.calls[0], 256);
  EXPECT_EQ(plugin.rates[0], 192000.0);
  // The clip level bounds the down-sampled output.
  EXPECT_FLOAT_EQ(out.back(), 0.5f);
}

// A block of interpolated parameters kept as the host set them, with the
// modulated value written instead while a ramp runs.
class RampedBlock : public MAudioPlugin::AutomationAdapter {
 public:
  explicit RampedBlock(int32_t n) : value(size_t(n), 0.0), modulatedValue(size_t(n), 0.0), modulated(size_t(n), false) {
    count = n;
    owned = false;
  }
  void SetValue(int32_t local, double v, bool) override {
    (modulated[size_t(local)] ? modulatedValue : value)[size_t(local)] = v;
  }
  double GetValue(int32_t local) override {
    ++reads;
    return value[size_t(local)];
  }
  bool IsInterpolated(int32_t local) override { return local == 0; }
  void SetModulated(int32_t local, bool on) override { modulated[size_t(local)] = on; }
  double Seen(int32_t local) const {
    return modulated[size_t(local)] ? modulatedValue[size_t(local)] : value[size_t(local)];
  }
  std::vector<double> value, modulatedValue;
  std::vector<bool> modulated;
  int32_t reads = 0;
};

// Both values through the host's route, as a host sets them.
void SetFromHost(MAudioPlugin& plugin, double first, double second) {
  plugin.SetParameter(0, first, false);
  plugin.SetParameter(1, second, false);
}

TEST(MAudioPluginProcessingTest, RampingParametersSplitTheBlockAndMoveTheMusicalPosition) {
  RampedBlock block(2);  // outlives the plug-in, which does not own it
  TestPlugin plugin;
  plugin.RegisterAutomationAdapter(&block);
  plugin.IndexAutomationAdapters();
  plugin.Start(44100.0);
  plugin.tempo = 120.0;
  std::vector<double> seen;
  plugin.onProcess = [&](int32_t) { seen.push_back(block.Seen(0)); };

  HostBlock host(1024);
  SetFromHost(plugin, 0.2, 0.7);
  plugin.ProcessAudio(host.In(), host.Out(), 1024, true);  // the first long block only takes the snapshot
  SetFromHost(plugin, 0.6, 0.1);
  seen.clear();
  plugin.calls.clear();
  plugin.ProcessAudio(host.In(), host.Out(), 1024, true);
  ASSERT_EQ(seen.size(), 4u);
  const double expected[] = {0.2, 0.3, 0.4, 0.5};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(seen[size_t(i)], expected[i], 1e-12) << i;
  EXPECT_EQ(block.value[0], 0.6);
  EXPECT_FALSE(block.modulated[0]);
  // The parameter that is not interpolated jumped and was never written.
  EXPECT_EQ(block.value[1], 0.1);

  SetFromHost(plugin, 0.9, 0.1);
  plugin.calls.clear();
  plugin.positions.clear();
  plugin.ppqPosition = 8.0;
  HostBlock odd(1000);
  plugin.ProcessAudio(odd.In(), odd.Out(), 1000, true);
  EXPECT_EQ(plugin.calls, (std::vector<int32_t>{256, 256, 256, 232}));
  ASSERT_EQ(plugin.positions.size(), 4u);
  EXPECT_DOUBLE_EQ(plugin.positions[0], 8.0);
  EXPECT_NEAR(plugin.positions[3], 8.0 + 768 * 120.0 / (60.0 * 44100.0), 1e-12);

  // A block no longer than the sub-block: one call, the value jumps.
  SetFromHost(plugin, 0.1, 0.1);
  plugin.calls.clear();
  seen.clear();
  HostBlock shortBlock(200);
  plugin.ProcessAudio(shortBlock.In(), shortBlock.Out(), 200, true);
  EXPECT_EQ(plugin.calls, std::vector<int32_t>{200});
  EXPECT_EQ(seen, std::vector<double>{0.1});
}

// Parameters whose ramps a part of the processing reads alone: parameter 0
// is part 0's; parameter 1 is read by nothing that could follow the steps.
class ReaderPlugin : public TestPlugin {
 public:
  int32_t GetRampReader(AutomationAdapter&, int32_t local) override { return local == 0 ? 0 : kRampNone; }
  bool ProcessReaderRamps(float** in, float** out, int32_t samples, int32_t sub) override {
    ++readerBlocks;
    for (int32_t done = 0; done < samples; done += sub) {
      if (done > 0) StepReaderRamps(0, sub);
      if (onStep) onStep();
    }
    Process(in, out, samples);
    return true;
  }
  void UpdateRampReader(int32_t reader) override { updates.push_back(reader); }
  void UpdateEffectParameters() override { ++everything; }

  int32_t readerBlocks = 0;
  int32_t everything = 0;
  std::vector<int32_t> updates;
  std::function<void()> onStep;
};

class BothRampedBlock : public RampedBlock {
 public:
  BothRampedBlock() : RampedBlock(2) {}
  bool IsInterpolated(int32_t) override { return true; }
};

// A ramp that one part reads steps that part alone through the sub-blocks
// (the values of the staircase as before), the block is not cut, and a
// parameter no part follows takes its value with the block. After a new
// activation the first block ramps nothing: nothing has played since.
TEST(MAudioPluginProcessingTest, ARampReadByOnePartStepsThatPartAloneAndAnActivationStartsAtRest) {
  BothRampedBlock block;
  ReaderPlugin plugin;
  plugin.RegisterAutomationAdapter(&block);
  plugin.IndexAutomationAdapters();
  plugin.Start(44100.0);
  std::vector<double> first, second;
  plugin.onStep = [&] {
    first.push_back(block.Seen(0));
    second.push_back(block.Seen(1));
  };
  HostBlock host(1024);
  SetFromHost(plugin, 0.2, 0.7);
  plugin.ProcessAudio(host.In(), host.Out(), 1024, true);  // the snapshot
  SetFromHost(plugin, 0.6, 0.1);
  plugin.calls.clear();
  plugin.ProcessAudio(host.In(), host.Out(), 1024, true);
  EXPECT_EQ(plugin.readerBlocks, 1);
  EXPECT_EQ(plugin.calls, std::vector<int32_t>{1024});
  const std::vector<double> expected = {0.2, 0.3, 0.4, 0.5};
  ASSERT_EQ(first.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(first[i], expected[i], 1e-12) << i;
  EXPECT_EQ(second, std::vector<double>(4, 0.1));
  EXPECT_EQ(block.value[0], 0.6);
  EXPECT_FALSE(block.modulated[0]);
  EXPECT_FALSE(block.modulated[1]);
  EXPECT_FALSE(plugin.updates.empty());
  for (int32_t reader : plugin.updates) EXPECT_EQ(reader, 0);
  EXPECT_EQ(plugin.everything, 0);

  // A change, then the host activates the plug-in again before the next
  // block: the value stands from that block's first sample.
  SetFromHost(plugin, 0.9, 0.1);
  plugin.InitProcessing();
  first.clear();
  std::vector<double> seen;
  plugin.onProcess = [&](int32_t) { seen.push_back(block.Seen(0)); };
  plugin.calls.clear();
  plugin.ProcessAudio(host.In(), host.Out(), 1024, true);
  EXPECT_EQ(plugin.readerBlocks, 1);
  EXPECT_EQ(plugin.calls, std::vector<int32_t>{1024});
  EXPECT_EQ(seen, std::vector<double>{0.9});
}

// The ramps look at the parameters only after a write was noted: blocks
// with no change read none of them, a change through the host's route or a
// block's noted write ramps in the very next block, and so does a write
// noted by a loader that wrote the values directly.
TEST(MAudioPluginProcessingTest, AWriteReachesTheNextBlocksRampAndUnchangedBlocksReadNothing) {
  RampedBlock block(2);
  TestPlugin plugin;
  plugin.RegisterAutomationAdapter(&block);
  plugin.IndexAutomationAdapters();
  plugin.Start(44100.0);
  std::vector<double> seen;
  plugin.onProcess = [&](int32_t) { seen.push_back(block.Seen(0)); };
  HostBlock host(1024);
  SetFromHost(plugin, 0.2, 0.7);
  plugin.ProcessAudio(host.In(), host.Out(), 1024, true);  // the snapshot
  plugin.ProcessAudio(host.In(), host.Out(), 1024, true);  // nothing moved: settled

  struct Step {
    const char* how;
    std::function<void()> write;
    double from, to;
  };
  const std::vector<Step> steps = {
      {"the host's route", [&] { plugin.SetParameter(0, 0.6, false); }, 0.2, 0.6},
      {"the host's route, only if changed", [&] { plugin.SetParameterIfChanged(0, 0.2, false); }, 0.6, 0.2},
      {"a direct write the writer notes",
       [&] {
         block.value[0] = 1.0;
         plugin.NoteParameterWrite();
       },
       0.2, 1.0},
  };
  for (const Step& step : steps) {
    for (int quiet = 0; quiet < 3; ++quiet) {
      block.reads = 0;
      seen.clear();
      plugin.ProcessAudio(host.In(), host.Out(), 1024, true);
      EXPECT_EQ(block.reads, 0) << step.how << ", quiet block " << quiet;
      EXPECT_EQ(seen, std::vector<double>{step.from}) << step.how << ", quiet block " << quiet;
    }
    step.write();
    seen.clear();
    plugin.ProcessAudio(host.In(), host.Out(), 1024, true);
    ASSERT_EQ(seen.size(), 4u) << step.how;
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(seen[size_t(i)], step.from + (step.to - step.from) * i / 4.0, 1e-12) << step.how << " " << i;
    EXPECT_EQ(block.value[0], step.to) << step.how;
    // The ramp's own writes make the next block look once more; it finds
    // the value where the ramp left it, and the one after reads nothing.
    plugin.ProcessAudio(host.In(), host.Out(), 1024, true);
  }
}

// Every parameter of the block interpolated (as every shape setting is),
// with the ramp's own writes counted per parameter.
class AllRampedBlock : public RampedBlock {
 public:
  explicit AllRampedBlock(int32_t n) : RampedBlock(n), writes(size_t(n), 0) {}
  void SetValue(int32_t local, double v, bool silent) override {
    if (silent) ++writes[size_t(local)];
    RampedBlock::SetValue(local, v, silent);
  }
  bool IsInterpolated(int32_t) override { return true; }
  std::vector<int32_t> writes;
};

// Among many interpolated parameters, the few that moved ramp across the
// block's sub-blocks and end unmodulated at their value, in each of two
// blocks in a row with different movers; the still ones are left alone.
TEST(MAudioPluginProcessingTest, OnlyTheParametersThatMovedRampAmongManyInterpolated) {
  constexpr int32_t kCount = 40;
  AllRampedBlock block(kCount);
  TestPlugin plugin;
  plugin.RegisterAutomationAdapter(&block);
  plugin.IndexAutomationAdapters();
  plugin.Start(44100.0);
  std::vector<std::vector<double>> seen;
  plugin.onProcess = [&](int32_t) {
    std::vector<double> now;
    for (int32_t i = 0; i < kCount; ++i) now.push_back(block.Seen(i));
    seen.push_back(now);
  };
  HostBlock host(1024);
  for (int32_t i = 0; i < kCount; ++i) plugin.SetParameter(i, 0.5, false);
  plugin.ProcessAudio(host.In(), host.Out(), 1024, true);  // the snapshot

  const std::vector<std::vector<std::pair<int32_t, double>>> moves = {{{3, 0.9}, {17, 0.1}, {39, 0.7}},
                                                                      {{0, 0.3}, {17, 0.5}}};
  std::vector<double> before(size_t(kCount), 0.5);
  for (const auto& move : moves) {
    for (const auto& [index, value] : move) plugin.SetParameter(index, value, false);
    std::fill(block.writes.begin(), block.writes.end(), 0);
    seen.clear();
    plugin.ProcessAudio(host.In(), host.Out(), 1024, true);
    ASSERT_EQ(seen.size(), 4u);
    std::vector<double> after = before;
    for (const auto& [index, value] : move) after[size_t(index)] = value;
    for (int32_t i = 0; i < kCount; ++i) {
      const bool moved = after[size_t(i)] != before[size_t(i)];
      // Start, three steps between the sub-blocks, the end.
      EXPECT_EQ(block.writes[size_t(i)], moved ? 5 : 0) << i;
      for (int k = 0; k < 4; ++k) {
        const double expected = before[size_t(i)] + (after[size_t(i)] - before[size_t(i)]) * k / 4.0;
        EXPECT_NEAR(seen[size_t(k)][size_t(i)], expected, 1e-12) << i << " in sub-block " << k;
      }
      EXPECT_FALSE(block.modulated[size_t(i)]) << i;
      EXPECT_EQ(block.Seen(i), after[size_t(i)]) << i;
    }
    before = after;
    // The ramp's own writes make the next block look once more.
    plugin.ProcessAudio(host.In(), host.Out(), 1024, true);
  }
}

// The two kinds of interpolated block a ramp meets: one whose writes
// inside the process call go to a copy in force while modulated (another
// thread's keep to the value), and one whose writes all go to the value
// (no copy, SetModulated does nothing).
class CopyRampedBlock : public RampedBlock {
 public:
  explicit CopyRampedBlock(int32_t n) : RampedBlock(n) {}
  void SetValue(int32_t local, double v, bool) override {
    const bool copy = modulated[size_t(local)] && MProcessingThreadScope::Active();
    (copy ? modulatedValue : value)[size_t(local)] = v;
  }
};
class PlainRampedBlock : public RampedBlock {
 public:
  explicit PlainRampedBlock(int32_t n) : RampedBlock(n) {}
  void SetModulated(int32_t, bool) override {}
};

// A value another thread writes while a block ramps the parameter (a
// VST 2.4 host's setParameter, an editor), through the host's route or
// straight into the block, is kept at the block's end: the ramp stops there
// and the next block sees the written value throughout. A write inside the
// process call (a modulator's) is the block's own: the ramp goes on over it
// and ends at its target.
TEST(MAudioPluginProcessingTest, AValueAnotherThreadWritesDuringARampSurvivesTheBlocksEnd) {
  enum How { kHostRoute, kDirect, kInsideTheCall };
  struct Case {
    const char* kind;
    std::function<std::unique_ptr<RampedBlock>()> make;
    How how;
    int32_t at;  // after this sub-block
  };
  const Case cases[] = {
      {"copy, host's route", [] { return std::make_unique<CopyRampedBlock>(2); }, kHostRoute, 1},
      {"copy, direct", [] { return std::make_unique<CopyRampedBlock>(2); }, kDirect, 1},
      {"copy, host's route in the last sub-block", [] { return std::make_unique<CopyRampedBlock>(2); }, kHostRoute, 3},
      {"copy, inside the process call", [] { return std::make_unique<CopyRampedBlock>(2); }, kInsideTheCall, 1},
      {"no copy, host's route", [] { return std::make_unique<PlainRampedBlock>(2); }, kHostRoute, 1},
      {"no copy, host's route in the last sub-block", [] { return std::make_unique<PlainRampedBlock>(2); }, kHostRoute,
       3},
      {"no copy, inside the process call", [] { return std::make_unique<PlainRampedBlock>(2); }, kInsideTheCall, 1},
  };
  for (const Case& c : cases) {
    std::unique_ptr<RampedBlock> block = c.make();
    TestPlugin plugin;
    plugin.RegisterAutomationAdapter(block.get());
    plugin.IndexAutomationAdapters();
    plugin.Start(44100.0);
    HostBlock host(1024);
    SetFromHost(plugin, 0.2, 0.7);
    plugin.ProcessAudio(host.In(), host.Out(), 1024, true);  // the snapshot
    plugin.SetParameter(0, 0.6, false);
    int32_t sub = 0;
    plugin.onProcess = [&](int32_t) {
      if (++sub != c.at) return;
      if (c.how == kInsideTheCall) {
        plugin.SetParameter(0, 0.9, false);
        return;
      }
      std::thread([&] {
        if (c.how == kDirect) {
          block->value[0] = 0.9;
          plugin.NoteParameterWrite();
        } else {
          plugin.SetParameter(0, 0.9, false);
        }
      }).join();
    };
    plugin.ProcessAudio(host.In(), host.Out(), 1024, true);
    const double stands = c.how == kInsideTheCall ? 0.6 : 0.9;
    EXPECT_EQ(block->value[0], stands) << c.kind;
    EXPECT_FALSE(block->modulated[0]) << c.kind;
    std::vector<double> seen;
    plugin.onProcess = [&](int32_t) { seen.push_back(block->Seen(0)); };
    plugin.ProcessAudio(host.In(), host.Out(), 1024, true);
    EXPECT_EQ(seen, std::vector<double>{stands}) << c.kind;
    EXPECT_EQ(block->value[0], stands) << c.kind;
  }
}

// Interpolated blocks over objects: two over one object share its write
// count, one has a count of its own, one has none.
// Every write noted, as the wrappers note theirs.
class CountedBlock : public AllRampedBlock {
 public:
  CountedBlock(int32_t n, std::atomic<uint32_t>* count) : AllRampedBlock(n), shared(count) {}
  void SetValue(int32_t local, double v, bool silent) override {
    AllRampedBlock::SetValue(local, v, silent);
    NoteWrite();
  }
  std::atomic<uint32_t>* GetSharedWriteCount() noexcept override { return shared; }
  std::atomic<uint32_t>* shared;
};

// After a write the ramps read only the blocks whose values it may have
// moved: the blocks over the written object, or every block without a
// count for a write through one of them, or all after a write noted for
// the whole plug-in. The written value ramps from where the last ramp left
// it however long its block went unread, and the ramp's own writes make
// no block read again in the next block.
TEST(MAudioPluginProcessingTest, AWriteMakesTheRampsReadOnlyTheBlocksOverWhatItWrote) {
  std::atomic<uint32_t> objectWrites{0}, otherWrites{0};
  CountedBlock a(2, &objectWrites), b(2, &objectWrites), c(2, &otherWrites), d(2, nullptr);
  CountedBlock* blocks[] = {&a, &b, &c, &d};
  TestPlugin plugin;
  for (CountedBlock* block : blocks) plugin.RegisterAutomationAdapter(block);
  plugin.IndexAutomationAdapters();
  plugin.Start(44100.0);
  HostBlock host(1024);
  for (int32_t i = 0; i < 8; ++i) plugin.SetParameter(i, 0.5, false);
  plugin.ProcessAudio(host.In(), host.Out(), 1024, true);  // the snapshot
  plugin.ProcessAudio(host.In(), host.Out(), 1024, true);
  plugin.ProcessAudio(host.In(), host.Out(), 1024, true);

  auto reads = [&] {
    std::vector<int32_t> r;
    for (CountedBlock* block : blocks) r.push_back(block->reads);
    return r;
  };
  struct Step {
    const char* how;
    std::function<void()> write;
    int32_t moved;  // the global index of the written parameter
    double to;
    std::vector<int32_t> read;  // reads per block in the next block to find what moved
  };
  const std::vector<Step> steps = {
      {"the host's route into a block over the object",
       [&] { plugin.SetParameter(1, 0.9, false); },
       1,
       0.9,
       {2, 2, 0, 0}},
      {"a block's own write of the object, noted",
       [&] {
         b.value[0] = 0.2;
         plugin.NoteBlockWrite(&objectWrites);
       },
       2,
       0.2,
       {2, 2, 0, 0}},
      {"the host's route into the block without a count",
       [&] { plugin.SetParameter(6, 0.1, false); },
       6,
       0.1,
       {0, 0, 0, 2}},
      {"the host's route into the other object", [&] { plugin.SetParameter(5, 0.8, false); }, 5, 0.8, {0, 0, 2, 0}},
      {"a direct write noted for the whole plug-in",
       [&] {
         c.value[0] = 0.3;
         plugin.NoteParameterWrite();
       },
       4,
       0.3,
       {2, 2, 2, 2}},
      {"the host's route into the first object again",
       [&] { plugin.SetParameter(0, 0.0, false); },
       0,
       0.0,
       {2, 2, 0, 0}},
  };
  std::vector<double> before(8, 0.5);
  for (const Step& step : steps) {
    std::vector<std::vector<double>> seen;
    plugin.onProcess = [&](int32_t) {
      std::vector<double> now;
      for (CountedBlock* block : blocks)
        for (int32_t i = 0; i < 2; ++i) now.push_back(block->Seen(i));
      seen.push_back(now);
    };
    step.write();
    for (CountedBlock* block : blocks) block->reads = 0;
    plugin.ProcessAudio(host.In(), host.Out(), 1024, true);
    // The moved parameter's ramp reads it back after its start, around each
    // of the three steps between sub-blocks and before its end, to find a
    // write made meanwhile.
    std::vector<int32_t> read = step.read;
    read[size_t(step.moved / 2)] += 8;
    EXPECT_EQ(reads(), read) << step.how;
    ASSERT_EQ(seen.size(), 4u) << step.how;
    const double from = before[size_t(step.moved)];
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(seen[size_t(k)][size_t(step.moved)], from + (step.to - from) * k / 4.0, 1e-12)
          << step.how << " " << k;
      for (int32_t i = 0; i < 8; ++i) {
        if (i == step.moved) continue;
        EXPECT_EQ(seen[size_t(k)][size_t(i)], before[size_t(i)]) << step.how << " " << i;
      }
    }
    before[size_t(step.moved)] = step.to;
    plugin.onProcess = nullptr;
    for (CountedBlock* block : blocks) block->reads = 0;
    plugin.ProcessAudio(host.In(), host.Out(), 1024, true);
    EXPECT_EQ(reads(), std::vector<int32_t>(4, 0)) << step.how << ", the block after";
    for (CountedBlock* block : blocks) block->reads = 0;
    plugin.ProcessAudio(host.In(), host.Out(), 1024, true);
    EXPECT_EQ(reads(), std::vector<int32_t>(4, 0)) << step.how << ", two blocks after";
  }
}

TEST(MAudioPluginProcessingTest, BypassDelaysTheInputByTheDryDelay) {
  TestPlugin plugin;
  plugin.latency = 100;
  plugin.gain = 0.0f;  // anything processed would be silent
  plugin.Start(44100.0);
  ASSERT_EQ(plugin.DryDelayLength(), 100);
  plugin.bypassed = true;
  std::vector<float> signal(640);
  for (size_t i = 0; i < signal.size(); ++i) signal[i] = float(i + 1);
  const std::vector<float> out = Render(plugin, signal, 64);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], i < 100 ? 0.0f : signal[i - 100], 1e-4) << i;
  EXPECT_TRUE(plugin.calls.empty());

  // Re-initialising with a longer delay keeps the queued audio and appends
  // silence; a shorter one drops the oldest samples.
  const float newest = plugin.DryQueue(0).GetData()[(plugin.DryQueue(0).GetStart() + 99) % 100];
  plugin.latency = 150;
  plugin.InitProcessing();
  EXPECT_EQ(plugin.DryQueue(0).GetQueued(), 150);
  EXPECT_NEAR(plugin.DryQueue(0).GetData()[99], newest, 1e-4);
  EXPECT_EQ(plugin.DryQueue(0).GetData()[149], 0.0f);
  plugin.latency = 10;
  plugin.InitProcessing();
  EXPECT_EQ(plugin.DryQueue(0).GetQueued(), 10);
  EXPECT_EQ(plugin.DryQueue(0).GetData()[9], 0.0f);
}

TEST(MAudioPluginProcessingTest, ModeSixInvertsTheRightChannel) {
  TestPlugin plugin;
  plugin.requestedChannelMode = 6;
  plugin.Start();
  HostBlock host(64);
  std::fill(host.l.begin(), host.l.end(), 0.25f);
  std::fill(host.r.begin(), host.r.end(), 0.25f);
  plugin.ProcessAudio(host.In(), host.Out(), 64, true);
  EXPECT_NEAR(host.outL[10], 0.25f, 1e-6);
  EXPECT_NEAR(host.outR[10], -0.25f, 1e-6);
}

// Left + Right leaves the channel modes out of the block; a mode chosen
// between two blocks applies from the next one, and Left + Right again
// leaves the channels as they come.
TEST(MAudioPluginProcessingTest, AChannelModeChosenBetweenBlocksAppliesFromTheNext) {
  TestPlugin plugin;
  plugin.Start();
  HostBlock host(64);
  std::fill(host.l.begin(), host.l.end(), 0.25f);
  std::fill(host.r.begin(), host.r.end(), 0.25f);
  const struct {
    int32_t mode;
    float right;
  } blocks[] = {{0, 0.25f}, {0, 0.25f}, {6, -0.25f}, {0, 0.25f}};
  for (const auto& b : blocks) {
    SCOPED_TRACE(b.mode);
    if (plugin.requestedChannelMode != b.mode) {
      plugin.requestedChannelMode = b.mode;
      plugin.InitProcessing();
    }
    plugin.ProcessAudio(host.In(), host.Out(), 64, true);
    EXPECT_NEAR(host.outL[10], 0.25f, 1e-6);
    EXPECT_NEAR(host.outR[10], b.right, 1e-6);
  }
}

TEST(MAudioPluginProcessingTest, InPlaceBuffersAreCopiedAsideAndAccumulatingCallsAdd) {
  TestPlugin plugin;
  plugin.gain = 2.0f;
  plugin.Start();
  // The host processes in place: the effect's input must be the host's
  // signal, not what the effect has written so far.
  HostBlock host(32);
  std::fill(host.l.begin(), host.l.end(), 0.5f);
  std::fill(host.r.begin(), host.r.end(), 0.5f);
  float* shared[2] = {host.l.data(), host.r.data()};
  plugin.ProcessAudio(shared, shared, 32, true);
  EXPECT_NEAR(host.l[5], 1.0f, 1e-6);
  EXPECT_NEAR(plugin.firstInput[5], 0.5f, 1e-6);

  HostBlock acc(32);
  std::fill(acc.l.begin(), acc.l.end(), 0.5f);
  std::fill(acc.outL.begin(), acc.outL.end(), 0.25f);
  plugin.ProcessAudio(acc.In(), acc.Out(), 32, false);
  EXPECT_NEAR(acc.outL[7], 0.25f + 1.0f, 1e-6);
}

// A main pair and a side-chain; the effect notes the last sample it read
// on each of the four channels.
class SideChainReader : public TestPlugin {
 public:
  int32_t GetInputBusCount() override { return 2; }
  void Process(float** in, float** out, int32_t n) override {
    for (int32_t k = 0; k < 4; ++k) read[k] = in[kSlots[k]][n - 1];
    TestPlugin::Process(in, out, n);
  }
  static constexpr int32_t kSlots[4] = {0, 1, 8, 9};
  float read[4] = {};
};

// The host's buffers are the host's: VST 3 hosts may hand read-only ones,
// VST 2.4 hosts share or alias them. What the effect reads carries the
// 1e-15 offset; the host's buffers keep exactly what the host wrote, and a
// silent side-chain the host never rewrites stays silent.
TEST(MAudioPluginProcessingTest, TheHostsInputBuffersKeepWhatTheHostWrote) {
  struct Case {
    const char* name;
    int32_t factor;
    int32_t mode;
    bool bypass;
    bool replacing;
    bool inPlace;
  };
  const Case cases[] = {
      {"replacing", 1, 0, false, true, false},      {"accumulating", 1, 0, false, false, false},
      {"in place", 1, 0, false, true, true},        {"mid/side", 1, 3, false, true, false},
      {"right inverted", 1, 6, false, true, false}, {"up-sampled", 2, 0, false, true, false},
      {"bypassed", 1, 0, true, true, false},        {"bypassed, accumulating", 1, 0, true, false, false},
  };
  constexpr int32_t n = 64;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SideChainReader plugin;
    plugin.record = false;
    plugin.upsamplingFactor = c.factor;
    plugin.requestedChannelMode = c.mode;
    plugin.bypassed = c.bypass;
    plugin.Start(48000.0);
    HostBlock host(n), side(n);
    for (int32_t i = 0; i < n; ++i) {
      host.l[size_t(i)] = 0.25f + 0.001f * float(i);
      host.r[size_t(i)] = -0.5f + 0.002f * float(i);
    }
    const std::vector<float> l = host.l, r = host.r;
    float** in = host.In();
    float** out = c.inPlace ? in : host.Out();
    in[8] = side.l.data();
    in[9] = side.r.data();
    for (int32_t b = 0; b < 41; ++b) plugin.ProcessAudio(in, out, n, c.replacing);
    const std::vector<float> silence(size_t(n), 0.0f);
    EXPECT_EQ(side.l, silence);
    EXPECT_EQ(side.r, silence);
    if (!c.inPlace) {
      EXPECT_EQ(host.l, l);
      EXPECT_EQ(host.r, r);
    }
    if (c.factor == 1 && c.mode == 0 && !c.bypass) {
      // The offset is added once per block, not once per block so far.
      EXPECT_EQ(plugin.read[0], l[n - 1] + 1e-15f);
      EXPECT_EQ(plugin.read[1], r[n - 1] + 1e-15f);
      EXPECT_EQ(plugin.read[2], 1e-15f);
      EXPECT_EQ(plugin.read[3], 1e-15f);
    }
  }
}

// A huge finite value on a main or a side-chain input reaches the effect
// held to +-1e6 (with the offset, which that absorbs); one within the bound
// comes as it is.
TEST(MAudioPluginProcessingTest, HugeInputValuesReachTheEffectHeldToTheBoundOnEveryBus) {
  SideChainReader plugin;
  plugin.record = false;
  plugin.Start(48000.0);
  constexpr int32_t n = 16;
  HostBlock host(n), side(n);
  host.l[n - 1] = std::numeric_limits<float>::max();
  host.r[n - 1] = 999999.0f;
  side.l[n - 1] = -3e38f;
  side.r[n - 1] = 1e36f;
  float** in = host.In();
  in[8] = side.l.data();
  in[9] = side.r.data();
  plugin.ProcessAudio(in, host.Out(), n, true);
  EXPECT_EQ(plugin.read[0], 1e6f);
  EXPECT_EQ(plugin.read[1], 999999.0f + 1e-15f);
  EXPECT_EQ(plugin.read[2], -1e6f);
  EXPECT_EQ(plugin.read[3], 1e6f);
}

// A channel the host left out is read from its neighbour's buffer; each
// still carries the offset once.
TEST(MAudioPluginProcessingTest, AChannelReadFromItsNeighboursBufferCarriesTheOffsetOnce) {
  SideChainReader plugin;
  plugin.Start();
  HostBlock host(64), side(64);
  float** in = host.In();
  in[1] = nullptr;
  in[8] = side.l.data();
  in[9] = side.r.data();
  plugin.ProcessAudio(in, host.Out(), 64, true);
  EXPECT_EQ(plugin.read[0], 1e-15f);
  EXPECT_EQ(plugin.read[1], 1e-15f);
  EXPECT_EQ(host.l[63], 0.0f);
}

TEST(MAudioPluginProcessingTest, ABusyLockDeliversSilenceWithoutWaiting) {
  for (MLock* (*which)(TestPlugin&) :
       {+[](TestPlugin& p) { return &p.pluginLock; }, +[](TestPlugin& p) { return &p.processingLock; }}) {
    TestPlugin plugin;
    plugin.Start();
    std::mutex m;
    std::condition_variable cv;
    int stage = 0;
    std::thread holder([&] {
      MLock& lock = *which(plugin);
      lock.Lock(MSynchronizer::kWaitForever);
      {
        std::unique_lock<std::mutex> g(m);
        stage = 1;
        cv.notify_all();
        cv.wait(g, [&] { return stage == 2; });
      }
      lock.Unlock();
    });
    {
      std::unique_lock<std::mutex> g(m);
      cv.wait(g, [&] { return stage == 1; });
    }
    HostBlock host(64);
    std::fill(host.l.begin(), host.l.end(), 1.0f);
    std::fill(host.outL.begin(), host.outL.end(), 3.0f);
    plugin.ProcessAudio(host.In(), host.Out(), 64, true);
    EXPECT_EQ(host.outL[0], 0.0f);
    EXPECT_TRUE(plugin.calls.empty());
    {
      std::lock_guard<std::mutex> g(m);
      stage = 2;
    }
    cv.notify_all();
    holder.join();
    plugin.ProcessAudio(host.In(), host.Out(), 64, true);
    EXPECT_NEAR(host.outL[0], 1.0f, 1e-6);
  }
}

TEST(MAudioPluginProcessingTest, AnEntryRewrittenInTheSameTablesIsFollowedUnderANewNumberOrWithoutNumbers) {
  for (const uint64_t first : {uint64_t(0), uint64_t(7)}) {
    SCOPED_TRACE(first);
    TestPlugin plugin;
    plugin.gain = 2.0f;
    plugin.Start();
    HostBlock host(64);
    std::fill(host.l.begin(), host.l.end(), 0.5f);
    std::fill(host.r.begin(), host.r.end(), 0.5f);
    float** in = host.In();
    float** out = host.Out();
    plugin.hostTablesVersion = first;
    plugin.ProcessAudio(in, out, 64, true);
    EXPECT_EQ(host.outL[9], 1.0f);
    // The same arrays, one entry rewritten (a numbering wrapper renumbers).
    std::vector<float> moved(64, 0.0f), quieter(64, 0.25f);
    out[0] = moved.data();
    in[1] = quieter.data();
    if (first != 0) plugin.hostTablesVersion = first + 1;
    plugin.ProcessAudio(in, out, 64, true);
    EXPECT_EQ(moved[9], 1.0f);
    EXPECT_EQ(host.outR[9], 0.5f);
  }
}

TEST(MAudioPluginProcessingTest, ANullInputTableIsServedAsSilence) {
  TestPlugin plugin;
  plugin.Start();
  HostBlock host(64);
  std::fill(host.outL.begin(), host.outL.end(), 3.0f);
  plugin.ProcessAudio(nullptr, host.Out(), 64, true);
  EXPECT_EQ(plugin.calls.size(), 1u);
  EXPECT_EQ(host.outL[3], 0.0f);
  // A null first output ends the call before any work.
  float* none[2] = {nullptr, nullptr};
  plugin.ProcessAudio(host.In(), none, 64, true);
  EXPECT_EQ(plugin.calls.size(), 1u);
}

TEST(MAudioPluginProcessingTest, ABusGoneSinceTheLastBlockIsNoLongerHandedOn) {
  class SideChainPlugin : public TestPlugin {
   public:
    int32_t GetInputBusCount() override { return inputBuses; }
    void Process(float** in, float**, int32_t) override { sideChain = in[8] != nullptr; }
    int32_t inputBuses = 2;
    bool sideChain = false;
  };
  SideChainPlugin plugin;
  plugin.Start();
  HostBlock host(64), side(64);
  float** in = host.In();
  in[8] = side.l.data();
  in[9] = side.r.data();
  plugin.ProcessAudio(in, host.Out(), 64, true);
  EXPECT_TRUE(plugin.sideChain);
  plugin.inputBuses = 1;
  plugin.ProcessAudio(in, host.Out(), 64, true);
  EXPECT_FALSE(plugin.sideChain);
}

// Hosts mostly hand the same tables block after block; whatever changes
// between two blocks must reach the second one.
TEST(MAudioPluginProcessingTest, EachBlockFollowsWhatTheHostChangedSinceTheLastOne) {
  struct Case {
    const char* change;
    void (*apply)(TestPlugin&, float** in, float** out, HostBlock& other);
    float left, right;  // the second block's outputs, into out[0] and out[1]
  };
  const Case cases[] = {
      {"other output buffers in the same table",
       [](TestPlugin&, float**, float** out, HostBlock& other) {
         out[0] = other.outL.data();
         out[1] = other.outR.data();
       },
       0.5f, 0.25f},
      {"other input buffers in the same table",
       [](TestPlugin&, float** in, float**, HostBlock& other) {
         in[0] = other.l.data();
         in[1] = other.r.data();
       },
       0.75f, 0.125f},
      // A mono host: its one channel feeds both.
      {"one input channel instead of two", [](TestPlugin& p, float**, float**, HostBlock&) { p.SetChannels(1, 2); },
       0.5f, 0.5f},
      {"no input table", [](TestPlugin&, float**, float**, HostBlock&) {}, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    TestPlugin plugin;
    plugin.Start();
    HostBlock host(64), other(64);
    std::fill(host.l.begin(), host.l.end(), 0.5f);
    std::fill(host.r.begin(), host.r.end(), 0.25f);
    std::fill(other.l.begin(), other.l.end(), 0.75f);
    std::fill(other.r.begin(), other.r.end(), 0.125f);
    float** in = host.In();
    float** out = host.Out();
    plugin.ProcessAudio(in, out, 64, true);
    ASSERT_NEAR(host.outR[9], 0.25f, 1e-6);
    std::fill(host.outL.begin(), host.outL.end(), 3.0f);
    std::fill(host.outR.begin(), host.outR.end(), 3.0f);
    c.apply(plugin, in, out, other);
    const bool inputs = std::string(c.change) != "no input table";
    // The block after the change repairs the tables; the one after it
    // reuses that repair and must read the same buffers.
    for (const char* block : {"repairing", "reusing"}) {
      SCOPED_TRACE(block);
      plugin.ProcessAudio(inputs ? in : nullptr, out, 64, true);
      EXPECT_NEAR(out[0][9], c.left, 1e-6);
      EXPECT_NEAR(out[1][9], c.right, 1e-6);
      std::fill(out[0], out[0] + 64, 3.0f);
      std::fill(out[1], out[1] + 64, 3.0f);
    }
    // Buffers the host took back keep what they held.
    if (out[0] != host.outL.data()) {
      EXPECT_EQ(host.outL[9], 3.0f);
    }
  }
}

// An input the host left out reads silence in every block, whatever a
// block before wrote into it.
TEST(MAudioPluginProcessingTest, AMissingInputReadsSilenceAgainInEveryBlock) {
  class ScribblingPlugin : public TestPlugin {
   public:
    void Process(float** in, float** out, int32_t n) override {
      read.push_back(in[0][n - 1]);
      for (int32_t i = 0; i < n; ++i) in[0][i] = 7.0f;
      TestPlugin::Process(in, out, n);
    }
    std::vector<float> read;
  };
  for (const bool table : {false, true}) {
    SCOPED_TRACE(table ? "a table without the channel" : "no input table");
    ScribblingPlugin plugin;
    plugin.Start();
    HostBlock host(64);
    float* none[16] = {};
    for (int32_t b = 0; b < 3; ++b) plugin.ProcessAudio(table ? none : nullptr, host.Out(), 64, true);
    ASSERT_EQ(plugin.read.size(), 3u);
    // The denormal offset is all that is ever added.
    for (float x : plugin.read) EXPECT_LT(std::fabs(x), 1e-12f);
  }
}

TEST(MAudioPluginProcessingTest, SteadyStateAllocatesNothing) {
  struct Case {
    int32_t factor;
    bool hq;
    int32_t mode;
    bool bypass;
  };
  for (const Case& c : {Case{1, true, 0, false}, Case{2, true, 3, false}, Case{4, false, 6, false},
                        Case{16, true, 0, false}, Case{1, true, 0, true}}) {
    RampedBlock block(1);
    TestPlugin plugin;
    plugin.record = false;
    plugin.latency = 64;
    plugin.upsamplingFactor = c.factor;
    plugin.highQualityUpsampling = c.hq;
    plugin.requestedChannelMode = c.mode;
    plugin.outputGainAnalysis = true;
    plugin.bypassed = c.bypass;
    plugin.RegisterAutomationAdapter(&block);
    plugin.IndexAutomationAdapters();
    plugin.Start(48000.0);
    HostBlock host(512);
    auto blocks = [&] {
      for (int i = 0; i < 20; ++i) {
        block.value[0] = (i % 2) * 0.5;
        plugin.ProcessAudio(host.In(), host.Out(), i % 3 == 0 ? 512 : 300, i % 5 != 0);
      }
    };
    blocks();  // the first blocks size the buffers and queues
    vellisant::test::AllocationCounter counter;
    blocks();
    EXPECT_EQ(counter.Allocations(), 0) << c.factor << " " << c.mode;
  }
}

// Runs host blocks while the measurement waits, as a running host would.
class AudioDuringWait : public MAudioPlugin::OutputGainProgress {
 public:
  explicit AudioDuringWait(TestPlugin& plugin) : plugin_(plugin) {}
  void Show(const MString&, int32_t range) override { this->range = range; }
  void CheckCancelled() override {
    if (cancelAt == steps + 1) throw MException(MString("Processing has been cancelled."));
  }
  void SetProgress(int32_t value) override { steps = value; }
  void Wait(uint32_t ms) override {
    const int32_t blocks = audio ? int32_t(ms / 10) : 0;  // blocks of 10 ms at 44.1 kHz
    HostBlock host(441);
    for (int32_t b = 0; b < blocks; ++b) {
      for (int32_t i = 0; i < 441; ++i, ++t_)
        host.l[size_t(i)] = host.r[size_t(i)] = float(0.5 * std::sin(0.07 * double(t_)));
      plugin_.ProcessAudio(host.In(), host.Out(), 441, true);
    }
  }
  void Close() override { closed = true; }
  int32_t range = 0, steps = 0, cancelAt = -1;
  bool audio = true, closed = false;

 private:
  TestPlugin& plugin_;
  long t_ = 0;
};

TEST(MAudioPluginProcessingTest, OptimalOutputGainMeasuresWhileAudioFlows) {
  TestPlugin plugin;
  plugin.record = false;
  plugin.gain = 0.5f;
  plugin.Start(44100.0);
  AudioDuringWait progress(plugin);
  plugin.outputGainProgress = &progress;
  plugin.ComputeOptimalOutputGain();
  EXPECT_EQ(progress.range, 40);
  EXPECT_EQ(progress.steps, 40);
  EXPECT_TRUE(progress.closed);
  ASSERT_EQ(plugin.corrections.size(), 1u);
  EXPECT_NEAR(plugin.corrections[0], 2.0, 0.02);
  EXPECT_FALSE(plugin.outputGainAnalysis);

  // Without audio there is nothing to apply.
  progress.audio = false;
  plugin.ComputeOptimalOutputGain();
  EXPECT_EQ(plugin.corrections.size(), 1u);

  // A cancel leaves by the exception, with the analysis off again.
  progress.audio = true;
  progress.cancelAt = 5;
  EXPECT_THROW(plugin.ComputeOptimalOutputGain(), MException);
  EXPECT_EQ(plugin.corrections.size(), 1u);
  EXPECT_FALSE(plugin.outputGainAnalysis);
}

}  // namespace
