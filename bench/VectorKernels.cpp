// The vector kernels over one block, SSE path (arg 1) against the generic
// path (arg 0); items are samples.
#include "dsp/kernels/VectorKernels.h"

#include "dsp/kernels/ProcessorFeatures.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

constexpr int kBlock = 512;

struct Buffers {
  std::vector<float> a, b, c, d;
  // c and d start at zero and serve as outputs. a covers 0 to 5.11 radians, so it comes close to
  // both 1 and -1 and holds values of both signs.
  Buffers() : a(kBlock), b(kBlock), c(kBlock), d(kBlock) {
    for (int i = 0; i < kBlock; ++i) {
      a[i] = static_cast<float>(std::sin(0.01 * i));
      b[i] = static_cast<float>(std::cos(0.02 * i));
    }
  }
};

// Runs one kernel call per iteration on fresh buffers. The SSE flag is shared by the whole
// process, so it is set from the argument before the first call and put back at the end; otherwise
// one benchmark's choice would carry over into the next.
template <typename Body>
void Run(benchmark::State& state, Body body) {
  const bool saved = ProcessorFeatureFlags::SSE;
  ProcessorFeatureFlags::SSE = state.range(0) != 0;
  Buffers buf;
  for (auto _ : state) {
    body(buf);
    // Makes the compiler treat the buffers as read here, so the kernel's stores cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  ProcessorFeatureFlags::SSE = saved;
}

void BM_ScaleFloats(benchmark::State& s) {
  // The result goes back into a, so the factor compounds over the passes; being so close to one,
  // it still leaves about 37 % of the signal after 100 000 of them.
  Run(s, [](Buffers& b) { ScaleFloats(b.a.data(), kBlock, 0.99999f); });
}
void BM_ScaleVector(benchmark::State& s) {
  Run(s, [](Buffers& b) { ScaleVector(b.c.data(), b.a.data(), kBlock, 0.5f); });
}
void BM_AddScaledFloats(benchmark::State& s) {
  Run(s, [](Buffers& b) { AddScaledFloats(b.c.data(), b.a.data(), kBlock, 1e-3f); });
}
void BM_MixFloats(benchmark::State& s) {
  Run(s, [](Buffers& b) { MixFloats(b.c.data(), b.a.data(), 0.3f, b.b.data(), 0.7f, kBlock); });
}
void BM_MultiplyFloats(benchmark::State& s) {
  Run(s, [](Buffers& b) { MultiplyFloats(b.c.data(), b.a.data(), b.b.data(), kBlock); });
}
void BM_ApplyStereoBalance(benchmark::State& s) {
  Run(s, [](Buffers& b) { ApplyStereoBalance(b.c.data(), b.d.data(), b.a.data(), b.b.data(), kBlock, 0.9f, 0.3f); });
}
void BM_CopyWithGainRamp(benchmark::State& s) {
  Run(s, [](Buffers& b) { CopyWithGainRamp(b.c.data(), b.a.data(), kBlock, 0.2f, 1e-4f); });
}
void BM_ClampFloats(benchmark::State& s) {
  // Works in place: the first pass cuts the sine to ±0.5, and later passes meet values already in
  // range.
  Run(s, [](Buffers& b) { ClampFloats(b.a.data(), kBlock, -0.5f, 0.5f); });
}
void BM_SumFloats(benchmark::State& s) {
  // The sum is otherwise unused, so DoNotOptimize keeps the call from being removed.
  Run(s, [](Buffers& b) { benchmark::DoNotOptimize(SumFloats(b.a.data(), kBlock)); });
}
void BM_AbsMaxFloats(benchmark::State& s) {
  Run(s, [](Buffers& b) { benchmark::DoNotOptimize(AbsMaxFloats(b.a.data(), kBlock)); });
}

BENCHMARK(BM_ScaleFloats)->ArgName("sse")->Arg(0)->Arg(1);
BENCHMARK(BM_ScaleVector)->ArgName("sse")->Arg(0)->Arg(1);
BENCHMARK(BM_AddScaledFloats)->ArgName("sse")->Arg(0)->Arg(1);
BENCHMARK(BM_MixFloats)->ArgName("sse")->Arg(0)->Arg(1);
BENCHMARK(BM_MultiplyFloats)->ArgName("sse")->Arg(0)->Arg(1);
BENCHMARK(BM_ApplyStereoBalance)->ArgName("sse")->Arg(0)->Arg(1);
// Registered for the generic path only, with no SSE run to set beside it.
BENCHMARK(BM_CopyWithGainRamp)->ArgName("sse")->Arg(0);
BENCHMARK(BM_ClampFloats)->ArgName("sse")->Arg(0)->Arg(1);
BENCHMARK(BM_SumFloats)->ArgName("sse")->Arg(0)->Arg(1);
BENCHMARK(BM_AbsMaxFloats)->ArgName("sse")->Arg(0)->Arg(1);

}  // namespace
