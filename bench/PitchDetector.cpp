// FFT pitch detector: the cost of feeding one block of a harmonic tone, an
// FFT of 4096 points falling due every 2048 samples.
#include "dsp/pitch/MPitchDetectorFFT.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

void BM_PitchDetectorBlock(benchmark::State& state) {
  const int32_t block = static_cast<int32_t>(state.range(0));
  auto detector = std::make_unique<MPitchDetectorFFT>();
  detector->SetSampleRate(48000.0);
  // A few seconds of signal, cycled, so every frame sees fresh samples.
  std::vector<float> x(48000 * 4);
  for (size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / 48000.0;
    x[i] = static_cast<float>(0.5 * std::sin(2.0 * 3.141592653589793 * 220.0 * t) +
                              0.25 * std::sin(2.0 * 3.141592653589793 * 440.0 * t));
  }
  size_t at = 0;
  for (auto _ : state) {
    if (at + static_cast<size_t>(block) > x.size()) at = 0;
    detector->Process(x.data() + at, block);
    at += static_cast<size_t>(block);
    benchmark::DoNotOptimize(detector->pitch);
  }
  state.SetItemsProcessed(state.iterations() * block);
}

BENCHMARK(BM_PitchDetectorBlock)->ArgName("block")->Arg(64)->Arg(512)->Arg(2048);

}  // namespace
