// One host block through MAudioPlugin::ProcessAudio with a trivial effect
// (a copy): the cost of the processing core itself, per up-sampling factor
// and quality. Two channels, 48 kHz, 256-sample blocks.
#include "plugin/MAudioPlugin.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Times ProcessAudio around a plug-in whose own work is a plain copy of two channels. The
// constructor names two inputs and two outputs, in line with SetChannels(2, 2). The benchmark sets
// factor and quality first, then sample rate and channels, then calls InitProcessing, and feeds
// the same sine block in every iteration.
class CopyPlugin : public MAudioPlugin {
 public:
  CopyPlugin() {
    inputChannelNames.Add(MString("In L"));
    inputChannelNames.Add(MString("In R"));
    outputChannelNames.Add(MString("Out L"));
    outputChannelNames.Add(MString("Out R"));
  }
  void Process(float** in, float** out, int32_t n) override {
    for (int32_t c = 0; c < 2; ++c)
      for (int32_t i = 0; i < n; ++i) out[c][i] = in[c][i];
  }
};

void BM_ProcessAudio(benchmark::State& state) {
  constexpr int32_t kBlock = 256;
  auto plugin = std::make_unique<CopyPlugin>();
  plugin->upsamplingFactor = static_cast<int32_t>(state.range(0));
  plugin->highQualityUpsampling = state.range(1) != 0;
  plugin->SetSampleRate(48000.0);
  plugin->SetChannels(2, 2);
  plugin->InitProcessing();
  std::vector<float> l(kBlock), r(kBlock), outL(kBlock), outR(kBlock);
  for (int32_t i = 0; i < kBlock; ++i) l[size_t(i)] = r[size_t(i)] = static_cast<float>(std::sin(0.05 * i));
  // Only the first two of the sixteen slots are set; the other fourteen are null.
  float* in[16] = {l.data(), r.data()};
  float* out[16] = {outL.data(), outR.data()};
  for (auto _ : state) {
    plugin->ProcessAudio(in, out, kBlock, true);
    benchmark::DoNotOptimize(outL.data());
  }
  // Counts frames, not channel samples: 256 per iteration.
  state.SetItemsProcessed(state.iterations() * kBlock);
}

// Five factors times two quality settings give ten runs.
BENCHMARK(BM_ProcessAudio)->ArgNames({"factor", "hq"})->ArgsProduct({{1, 2, 4, 8, 16}, {0, 1}});

}  // namespace
