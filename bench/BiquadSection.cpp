// One biquad section over a block, per data variant; items are samples.
#include "platform/dsp/biquad.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

using namespace vellisant::platform;

// Read as three numerator taps and then three denominator taps, the gain at DC is 0.27 / 0.2698,
// about 1.
const double kTaps[6] = {0.0675, 0.135, 0.0675, 1.0, -1.143, 0.4128};

template <typename Data>
std::vector<Data> Input(int n) {
  std::vector<Data> x(n);
  for (int i = 0; i < n; ++i) x[i] = static_cast<Data>(std::sin(0.01 * i));
  return x;
}

template <typename State, typename Data>
void BM_BiquadSection(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Data> x = Input<Data>(n);
  State s;
  // Only the all-float state takes float taps; the mixed variant filters float data but is set up
  // from the double taps, like the double one.
  if constexpr (std::is_same_v<State, biquad_32f>) {
    float taps[6];
    for (int i = 0; i < 6; ++i) taps[i] = static_cast<float>(kTaps[i]);
    biquad_init(&s, taps);
  } else {
    biquad_init(&s, kTaps);
  }
  for (auto _ : state) {
    // The block is filtered in place and the state carries over, so only the first iteration sees
    // the sine; later ones filter the previous output.
    biquad_filter(&s, x.data(), x.data(), n);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK_TEMPLATE(BM_BiquadSection, biquad_64f_32f, float)->Arg(64)->Arg(512);
BENCHMARK_TEMPLATE(BM_BiquadSection, biquad_64f, double)->Arg(64)->Arg(512);
BENCHMARK_TEMPLATE(BM_BiquadSection, biquad_32f, float)->Arg(64)->Arg(512);

}  // namespace
