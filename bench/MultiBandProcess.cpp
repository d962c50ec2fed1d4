// The whole multiband Process (per-block modulation, crossover split, band
// gain and panorama, one flanger per band, band dry/wet, sum, output gain)
// with 1, 3 and 6 bands, stereo, 48 kHz, at two block sizes. Counters: the
// real-time factor (audio time over processing time) and, measured in the
// same run, the ratio to the peer: the same number of bare flangers
// processing the same blocks, so the ratio is what the multiband path costs
// on top of its effects. BM_MultiBandIIRSplit times the IIR split alone (all
// bands of both channels, 24 dB/oct) in each of its loop kinds, so the
// crossover's share of the whole can be read off in the same run.

#include "dsp/kernels/ProcessorFeatures.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "multiband/MAudioEffectPluginToAudioPluginMultiBandAdapter.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
const int32_t kEditorSize[2] = {650, 0};

struct Stereo {
  explicit Stereo(int32_t n) : l(size_t(n)), r(size_t(n)), ol(size_t(n)), orr(size_t(n)) {
    for (int32_t i = 0; i < n; ++i) {
      l[size_t(i)] = float(0.5 * std::sin(0.05 * i));
      r[size_t(i)] = float(0.5 * std::sin(0.031 * i + 1.0));
    }
    in[0] = l.data();
    in[1] = r.data();
    out[0] = ol.data();
    out[1] = orr.data();
  }
  std::vector<float> l, r, ol, orr;
  float* in[128] = {};
  float* out[128] = {};
};

// Seconds per block of `count` bare flangers, stereo.
double PeerSecondsPerBlock(int32_t count, int32_t n) {
  std::vector<std::unique_ptr<OndrelAudioEffectPlugin>> flangers;
  for (int32_t b = 0; b < count; ++b) {
    auto flanger = std::make_unique<OndrelAudioEffectPlugin>();
    MPluginCallArgs args;
    args.SetValue(0, 2);
    args.SetPointer(1, &kRate);
    args.SetValue(2, n);
    flanger->Dispatch(MAudioEffectPlugin::CommandPrepare, args);
    flangers.push_back(std::move(flanger));
  }
  Stereo audio(n);
  const int32_t blocks = std::max(1, int32_t(kRate) / n);
  const auto start = std::chrono::steady_clock::now();
  for (int32_t k = 0; k < blocks; ++k) {
    for (auto& flanger : flangers) flanger->Process(nullptr, audio.in, audio.out, n);
    benchmark::DoNotOptimize(audio.ol[0]);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / blocks;
}

// Args: band count, block size.
void BM_MultiBandProcess(benchmark::State& state) {
  const int32_t bands = int32_t(state.range(0));
  const int32_t n = int32_t(state.range(1));
  MAudioEffectPluginToAudioPluginMultiBandAdapter adapter;
  adapter.Initialize("Vellisant", "Quorvane", &OndrelAudioEffectPluginInterface, kEditorSize);
  adapter.GetBands().CreateDefaultBands(bands, true);
  adapter.SetSampleRate(kRate);
  adapter.SetBlockSize(n);
  adapter.SetChannels(2, 2);
  adapter.InitProcessing();
  Stereo audio(n);
  const double peer = PeerSecondsPerBlock(bands, n);
  for (auto _ : state) {
    adapter.Process(audio.in, audio.out, n);
    benchmark::DoNotOptimize(audio.ol[0]);
  }
  state.counters["realtime"] = benchmark::Counter(double(n) / kRate, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["vs_bare_flangers"] =
      benchmark::Counter(peer, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MultiBandProcess)->ArgNames({"bands", "block"})->ArgsProduct({{1, 3, 6}, {64, 256, 512}});

// Args: band count, block size, loop kind (0 scalar, 1 SSE2, 2 AVX2).
void BM_MultiBandIIRSplit(benchmark::State& state) {
  const int32_t bands = int32_t(state.range(0));
  const int32_t n = int32_t(state.range(1));
  const auto kind = static_cast<MIIRLaneKind>(state.range(2));
  if (kind == MIIRLaneKind::AVX2 && !ProcessorFeatureFlags::AVX2) {
    state.SkipWithError("no AVX2");
    return;
  }
  const double frequencies[5] = {120.0, 500.0, 1600.0, 4500.0, 11000.0};
  MIIRCrossover crossover;
  crossover.SetBands(bands, frequencies, kRate, 1);
  MIIRCrossoverChannelState channel[2];
  MIIRCrossoverChannelState* states[2] = {&channel[0], &channel[1]};
  std::vector<double> input[2], split[2];
  double* bandPointers[2][6];
  double* const* tables[2] = {bandPointers[0], bandPointers[1]};
  const double* sources[2];
  for (int32_t c = 0; c < 2; ++c) {
    channel[c].Prepare(n);
    input[c].resize(size_t(n));
    split[c].resize(size_t(n) * 6);
    for (int32_t i = 0; i < n; ++i) input[c][size_t(i)] = 0.5 * std::sin(0.05 * i + c);
    for (int32_t b = 0; b < 6; ++b) bandPointers[c][b] = split[c].data() + size_t(b) * size_t(n);
    sources[c] = input[c].data();
  }
  for (auto _ : state) {
    crossover.ProcessBands(states, sources, tables, 2, bands, n, kind);
    benchmark::DoNotOptimize(split[0][0]);
  }
  state.counters["realtime"] = benchmark::Counter(double(n) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MultiBandIIRSplit)->ArgNames({"bands", "block", "kind"})->ArgsProduct({{6}, {64, 256, 512}, {0, 1, 2}});

}  // namespace
