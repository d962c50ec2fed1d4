// Overlap-add filtering through a band queue, in host-sized blocks, for the
// small (513 taps) and the large (2049 taps) filter.
#include "dsp/filters/MFFTFilter.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

template <class Filter>
void BM_MFFTFilterProcess(benchmark::State& state) {
  const int32_t block = static_cast<int32_t>(state.range(0));
  auto filter = std::make_unique<Filter>();
  filter->DesignLowPass(20000.0f, 96000.0f, Filter::kernelTaps, -1.0, true);
  // Must follow the design, since it works on the taps just computed; both stay outside the
  // timing.
  filter->TransformKernel();
  auto queue = std::make_unique<MCrossoverBandQueue>();
  // The queue is set up with the filter's own hop, so one filter's queue should not be reused for
  // another size.
  queue->Reset(Filter::hop);
  std::vector<float> x(static_cast<size_t>(block));
  for (int32_t i = 0; i < block; ++i) x[size_t(i)] = static_cast<float>(std::sin(0.01 * i));
  for (auto _ : state) {
    // Runs in place: the output is the next input, and the queue carries its contents from block
    // to block.
    filter->Process(*queue, x.data(), x.data(), block);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * block);
}

BENCHMARK_TEMPLATE(BM_MFFTFilterProcess, MFFTFilterT<513, 1024>)->ArgName("block")->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK_TEMPLATE(BM_MFFTFilterProcess, MFFTFilterT<2049, 4096>)->ArgName("block")->Arg(64)->Arg(512)->Arg(4096);

}  // namespace
