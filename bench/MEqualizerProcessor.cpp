// One channel through the six-band equalizer, and one recalculation; items
// are samples.
#include "dsp/equalizer/MEqualizerProcessor.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// range(0): block length; range(1): harmonics depth x 10 of band 4 (0 is
// one section, 5 gives five sections at 48 kHz).
void BM_EqualizerProcessChannel(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto eq = std::make_unique<MEqualizerProcessor<6, 0, 0>>();
  // The corners are passed as log10 of the frequency, so 80 Hz goes in as about 1.903.
  const double highPass = std::log10(80.0), lowPass = std::log10(9000.0);
  eq->SetCornerValues(&highPass, &lowPass);
  {
    // The inner braces end the lock's life once the bands are set, before Prepare is called.
    auto lock = eq->LockBands();
    for (int i = 0; i < 6; ++i) eq->GetBand(i)->enabled = true;
    // Indices count from zero, so this is band 4. An argument of 5 becomes a harmonics depth of
    // 0.5.
    eq->GetBand(3)->y = 6.0;
    eq->GetBand(3)->harmonicsDepth = static_cast<double>(state.range(1)) / 10.0;
  }
  eq->Prepare(48000.0);
  auto channel = std::make_unique<MEqualizerBase::ChannelState>();
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(std::sin(0.01 * i));
  for (auto _ : state) {
    // Input and output are the same array, so each iteration filters the previous result again,
    // and the channel state runs on across blocks.
    eq->ProcessChannel(*channel, x.data(), x.data(), n);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
  // Shows how many sections the settings really produced, without which the timings of two depths
  // can't be compared.
  state.counters["sections"] = eq->GetSections().count;
}

void BM_EqualizerRecalculate(benchmark::State& state) {
  auto eq = std::make_unique<MEqualizerProcessor<6, 0, 0>>();
  {
    auto lock = eq->LockBands();
    for (int i = 0; i < 6; ++i) {
      eq->GetBand(i)->enabled = true;
      eq->GetBand(i)->harmonicsDepth = 0.9;
    }
  }
  // Sets the sample rate once, outside the timing; the loop then measures Recalculate alone.
  eq->Prepare(48000.0);
  for (auto _ : state) eq->Recalculate();
  state.counters["sections"] = eq->GetSections().count;
}

BENCHMARK(BM_EqualizerProcessChannel)->Args({64, 0})->Args({512, 0})->Args({512, 5});
BENCHMARK(BM_EqualizerRecalculate);

}  // namespace
