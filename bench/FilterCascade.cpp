// The up-sampler's ten-section cascade over one internal block (a 512-sample
// host block at twice the rate), one channel alone and two side by side,
// and two side by side zero-stuffed on the way in from host samples; items
// are samples of one channel.
#include "dsp/filters/MFilterCascade.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

struct Signals {
  explicit Signals(int32_t n) : a(size_t(n)), b(size_t(n)) {
    DesignLowPassCascade(cascade, 21768.7, 96000.0, 10);
    for (int32_t i = 0; i < n; ++i) {
      a[size_t(i)] = static_cast<float>(std::sin(0.01 * i));
      b[size_t(i)] = static_cast<float>(std::sin(0.03 * i));
    }
  }
  MFilterCascade<10> cascade;
  IIRStateSet statesA[10], statesB[10];
  std::vector<float> a, b;
};

void BM_FilterCascadeOne(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  Signals s(n);
  for (auto _ : state) {
    s.cascade.Process(s.statesA, s.a.data(), s.a.data(), n);
    s.cascade.Process(s.statesB, s.b.data(), s.b.data(), n);
    benchmark::DoNotOptimize(s.a.data());
    benchmark::DoNotOptimize(s.b.data());
  }
  state.SetItemsProcessed(state.iterations() * 2 * n);
}

void BM_FilterCascadePair(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  Signals s(n);
  for (auto _ : state) {
    ProcessFilterCascades(s.cascade, s.statesA, s.a.data(), s.a.data(), s.cascade, s.statesB, s.b.data(), s.b.data(),
                          n);
    benchmark::DoNotOptimize(s.a.data());
    benchmark::DoNotOptimize(s.b.data());
  }
  state.SetItemsProcessed(state.iterations() * 2 * n);
}

void BM_FilterCascadeStuffedPair(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  Signals s(n);
  std::vector<float> hostA(s.a.begin(), s.a.begin() + n / 2), hostB(s.b.begin(), s.b.begin() + n / 2);
  const StuffedPair stuffed{{hostA.data(), hostB.data()}, 2, 2.0f, 1e-15f};
  for (auto _ : state) {
    ProcessFilterCascadesStuffed(s.cascade, s.statesA, s.a.data(), s.cascade, s.statesB, s.b.data(), stuffed, n);
    benchmark::DoNotOptimize(s.a.data());
    benchmark::DoNotOptimize(s.b.data());
  }
  state.SetItemsProcessed(state.iterations() * 2 * n);
}

BENCHMARK(BM_FilterCascadeOne)->ArgName("samples")->Arg(128)->Arg(1024);
BENCHMARK(BM_FilterCascadePair)->ArgName("samples")->Arg(128)->Arg(1024)->Arg(16384);
BENCHMARK(BM_FilterCascadeStuffedPair)->ArgName("samples")->Arg(1024);

}  // namespace
