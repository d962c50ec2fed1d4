// Packed real FFT, one forward plus one inverse transform per iteration.
#include "platform/dsp/real_fft.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

using namespace vellisant::platform;

// Both transforms work in place on x. With the inverse divided by n, each pair gives back about
// its input, so the values neither grow nor fade however many iterations run.
void BM_RealFFTForwardInverse(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  real_fft_setup* setup = real_fft_create(order, fft_scaling::divide_inverse_by_n);
  if (!setup) {
    state.SkipWithError("no FFT setup");
    return;
  }
  const int n = real_fft_size(setup);
  // The setup states how large the scratch buffer must be, so the setup has to exist before the
  // buffer is made.
  std::vector<unsigned char> work(real_fft_work_size(setup));
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(std::sin(0.37 * i));
  for (auto _ : state) {
    real_fft_forward(setup, x.data(), work.data());
    real_fft_inverse(setup, x.data(), work.data());
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
  real_fft_free(setup);
}

BENCHMARK(BM_RealFFTForwardInverse)->ArgName("order")->Arg(10)->Arg(12);

}  // namespace
