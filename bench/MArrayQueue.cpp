// The sample queue as a FIFO (host blocks in, fixed blocks out), the
// resampling resize of a modulated delay line, and the whole-block operations;
// items are samples.
#include "foundation/MArrayQueue.h"

#include "dsp/filters/BlockOperations.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

void BM_MArrayQueueWriteRead(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<float> block(static_cast<size_t>(n), 0.5f), out(static_cast<size_t>(n));
  MArrayQueue<float> queue;
  // One block is queued ahead, so the queue swings between n and 2n samples and never runs empty.
  // Each read returns the block written an iteration earlier.
  queue.Write(block.data(), n);
  for (auto _ : state) {
    queue.Write(block.data(), n);
    queue.Read(out.data(), n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MArrayQueueWriteRead)->Arg(64)->Arg(512)->Arg(2048);

void BM_MArrayQueueResize(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  MArrayQueue<float> ring;
  // Starts at the longer length so that the first timed Resize, to n, is already a real change.
  ring.Resize(n + 64);
  int32_t length = n;
  for (auto _ : state) {
    ring.Resize(length);
    // Alternating keeps every call a change of length: for 1024 the ring goes 1088, 1024, 1088 and
    // so on. Repeating one length would not exercise the resampling.
    length = length == n ? n + 64 : n;
    benchmark::DoNotOptimize(ring.GetData());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MArrayQueueResize)->Arg(1024)->Arg(44100);

void BM_ResampleBlockLinear(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<float> src(4096), dst(static_cast<size_t>(n));
  for (size_t i = 0; i < src.size(); ++i) src[i] = std::sin(0.001f * float(i));
  for (auto _ : state) {
    ResampleBlockLinear(dst.data(), n, src.data(), 4096);
    benchmark::DoNotOptimize(dst.data());
  }
  // Items are output samples; the source stays at 4096. With n = 2 the rate therefore mostly shows
  // the fixed cost of a call, while 8190 stretches the source to almost twice its length.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ResampleBlockLinear)->Arg(2)->Arg(8190);

void BM_MidSideEncode(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<float> left(static_cast<size_t>(n), 0.25f), right(static_cast<size_t>(n), -0.5f),
      mid(static_cast<size_t>(n)), side(static_cast<size_t>(n));
  // The outputs are separate buffers, so the inputs stay the same for every iteration.
  for (auto _ : state) {
    MidSideEncode(mid.data(), side.data(), left.data(), right.data(), n);
    benchmark::DoNotOptimize(side.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MidSideEncode)->Arg(512);

}  // namespace
