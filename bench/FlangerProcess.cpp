// The flanger's block processing: time per sample and channel for each
// reader, with saturation and jet on or off, at three block sizes; and the
// real-time factor of six band instances of two channels at 48 kHz.

#include "effect/OndrelAudioEffectPlugin.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using P = OndrelAudioEffectPlugin;

std::unique_ptr<P> MakeFlanger(bool sinc, bool saturation, bool jet, int channels) {
  auto flanger = std::make_unique<P>();
  flanger->info.rampState.sinc = sinc ? 1 : 0;
  flanger->parameters[P::Feedback].asFloat.value = 0.6;
  flanger->parameters[P::Saturation].asFloat.value = saturation ? 0.5 : 0.0;
  flanger->parameters[P::Jet].asFloat.value = jet ? 0.5 : 0.0;
  flanger->parameters[P::Range].asFloat.value = 0.004;
  flanger->parameters[P::Rate].asFloat.value = std::log10(1.5);
  MPluginCallArgs args;
  const double rate = 48000.0;
  args.SetValue(0, channels);
  args.SetPointer(1, &rate);
  flanger->Dispatch(MAudioEffectPlugin::CommandPrepare, args);
  return flanger;
}

std::vector<std::vector<float>> Signal(int channels, int n) {
  std::vector<std::vector<float>> audio(channels, std::vector<float>(n));
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < n; ++i) audio[c][i] = static_cast<float>(0.5 * std::sin(0.05 * i + c));
  return audio;
}

// Args: sinc, saturation, jet, block size.
void BM_FlangerProcess(benchmark::State& state) {
  const int n = static_cast<int>(state.range(3));
  const int channels = 2;
  auto flanger = MakeFlanger(state.range(0) != 0, state.range(1) != 0, state.range(2) != 0, channels);
  auto audio = Signal(channels, n);
  auto output = Signal(channels, n);
  float* in[2] = {audio[0].data(), audio[1].data()};
  float* out[2] = {output[0].data(), output[1].data()};
  for (auto _ : state) {
    flanger->Process(nullptr, in, out, n);
    benchmark::DoNotOptimize(out[0][0]);
  }
  state.counters["time/sample/channel"] = benchmark::Counter(
      static_cast<double>(n) * channels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlangerProcess)
    ->ArgNames({"sinc", "saturation", "jet", "block"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}, {32, 256, 1024}});

// Six bands of two channels, one second of 48 kHz audio per iteration in
// blocks of `block` samples; the counter is audio time over processing time.
void BM_FlangerSixBandsRealTimeFactor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(1));
  const bool sinc = state.range(0) != 0;
  std::vector<std::unique_ptr<P>> bands;
  for (int b = 0; b < 6; ++b) bands.push_back(MakeFlanger(sinc, true, true, 2));
  auto audio = Signal(2, n);
  auto output = Signal(2, n);
  float* in[2] = {audio[0].data(), audio[1].data()};
  float* out[2] = {output[0].data(), output[1].data()};
  const int blocks = 48000 / n;
  for (auto _ : state) {
    for (int k = 0; k < blocks; ++k)
      for (auto& band : bands) band->Process(nullptr, in, out, n);
    benchmark::DoNotOptimize(out[0][0]);
  }
  state.counters["realtime_factor"] =
      benchmark::Counter(static_cast<double>(blocks) * n / 48000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FlangerSixBandsRealTimeFactor)->ArgNames({"sinc", "block"})->ArgsProduct({{0, 1}, {256}});

}  // namespace
