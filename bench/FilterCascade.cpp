// The up-sampler's ten-section cascade over one internal block (a 512-sample
// host block at twice the rate), one channel alone and two side by side,
// and two side by side zero-stuffed on the way in from host samples, alone
// or two such pairs through one run; items are samples of one channel.
#include "dsp/filters/MFilterCascade.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

// Compares ways of running the same ten-section low-pass over several channels: one at a time, two
// in a call, and two or four in a call with zero-stuffed input. Signals holds what a pair of
// channels needs, which is one shared set of coefficients, a separate filter state for each
// channel and the two sample buffers. Each benchmark builds its Signals outside the timed loop and
// keeps the states from one iteration to the next. Items count the samples of all channels, so the
// rates of the variants can be compared directly.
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
    // Source and destination are the same buffer, so each iteration filters what the one before it
    // left there.
    s.cascade.Process(s.statesA, s.a.data(), s.a.data(), n);
    s.cascade.Process(s.statesB, s.b.data(), s.b.data(), n);
    benchmark::DoNotOptimize(s.a.data());
    benchmark::DoNotOptimize(s.b.data());
  }
  // Both channels count, as in the pair variants: 1024 samples make 2048 items per iteration.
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
  // Copies of the first half of each signal, since a and b are now the destinations and get
  // overwritten. The input thus stays the same in every iteration; 1024 output samples take 512
  // host samples at a factor of 2.
  std::vector<float> hostA(s.a.begin(), s.a.begin() + n / 2), hostB(s.b.begin(), s.b.begin() + n / 2);
  // Holds bare pointers into hostA and hostB, which must not be resized or destroyed while it is
  // in use.
  const StuffedPair stuffed{{hostA.data(), hostB.data()}, 2, 2.0f, 1e-15f};
  for (auto _ : state) {
    ProcessFilterCascadesStuffed(s.cascade, s.statesA, s.a.data(), s.cascade, s.statesB, s.b.data(), stuffed, n);
    benchmark::DoNotOptimize(s.a.data());
    benchmark::DoNotOptimize(s.b.data());
  }
  state.SetItemsProcessed(state.iterations() * 2 * n);
}

// Two stuffed pairs (a main and a side-chain bus) against each pair alone.
void BM_FilterCascadeTwoStuffedPairs(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const bool together = state.range(1) != 0;
  Signals main(n), side(n);
  // Ordered main a, main b, side a, side b, so pair p finds its inputs at 2p and 2p + 1; the side
  // pair reads entries 2 and 3.
  std::vector<float> host[4] = {{main.a.begin(), main.a.begin() + n / 2},
                                {main.b.begin(), main.b.begin() + n / 2},
                                {side.a.begin(), side.a.begin() + n / 2},
                                {side.b.begin(), side.b.begin() + n / 2}};
  Signals* signals[2] = {&main, &side};
  StuffedPairCascades pairs[2];
  for (int32_t p = 0; p < 2; ++p) {
    Signals& s = *signals[p];
    // Both channels of a pair use the same coefficients but have their own states. The entries
    // point into main, side and host, which have to outlive the pairs.
    pairs[p] = {{s.cascade.sections, s.cascade.sections},
                {s.statesA, s.statesB},
                {s.a.data(), s.b.data()},
                {{host[2 * p].data(), host[2 * p + 1].data()}, 2, 2.0f, 1e-15f}};
  }
  for (auto _ : state) {
    if (together) {
      // The 10 has to match the section count of the cascade and the length of the state arrays in
      // Signals. Both branches do the same work on the same data, so the difference in time comes
      // from joining the pairs.
      ProcessFilterCascadeTwoPairsStuffed(pairs[0], pairs[1], 10, n);
    } else {
      for (const StuffedPairCascades& p : pairs)
        ProcessFilterCascadePairStuffed(p.sections[0], p.states[0], p.destination[0], p.sections[1], p.states[1],
                                        p.destination[1], 10, p.stuffed, n);
    }
    benchmark::DoNotOptimize(main.a.data());
    benchmark::DoNotOptimize(side.a.data());
  }
  // Two pairs make four channels: 4096 items per iteration at 1024 samples, whether run together
  // or apart.
  state.SetItemsProcessed(state.iterations() * 4 * n);
}

BENCHMARK(BM_FilterCascadeOne)->ArgName("samples")->Arg(128)->Arg(1024);
BENCHMARK(BM_FilterCascadePair)->ArgName("samples")->Arg(128)->Arg(1024)->Arg(16384);
BENCHMARK(BM_FilterCascadeStuffedPair)->ArgName("samples")->Arg(1024);
BENCHMARK(BM_FilterCascadeTwoStuffedPairs)->ArgNames({"samples", "together"})->ArgsProduct({{128, 1024}, {0, 1}});

}  // namespace
