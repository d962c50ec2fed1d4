// The envelope computer: a wave-table render (8192 floats in one block), the
// per-sample cursor lookups of the modulators and followers, and a rebuild.
// Arg 1 selects the SSE variants of the polynomial kinds, arg 0 the plain
// ones; items are samples (or builds).
#include "dsp/kernels/ProcessorFeatures.h"
#include "shapes/envelope/MEnvelope.h"
#include "shapes/envelope/MEnvelopeComputer.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// A drawn shape with every smooth kind and smoothed corners.
MEnvelope Shape() {
  MEnvelope e;
  e.MinY = -1;
  const int types[] = {MEnvelope::kMode1,   MEnvelope::kMode2,   MEnvelope::kFree1, MEnvelope::kDouble1,
                       MEnvelope::kSmooth1, MEnvelope::kSmooth2, MEnvelope::kMode1, MEnvelope::kMode2};
  for (int i = 0; i <= 8; ++i) {
    MEnvelope::Point p;
    p.x = i / 8.0;
    p.y = (i % 2 == 0) ? -0.8 : 0.9;
    p.Type = types[i % 8];
    p.c = 0.4;
    p.cx = -0.3;
    p.SmoothX1 = 0.3;
    p.Flags = MEnvelope::Point::kLockSides;
    e.AddPoint(p);
  }
  return e;
}

template <typename Body>
void Run(benchmark::State& state, int items, Body body) {
  const bool saved = ProcessorFeatureFlags::SSE2;
  ProcessorFeatureFlags::SSE2 = state.range(0) != 0;
  const MEnvelope shape = Shape();
  MEnvelopeComputer computer;
  computer.SetEnvelope(shape);
  for (auto _ : state) body(computer, shape);
  state.SetItemsProcessed(state.iterations() * items);
  ProcessorFeatureFlags::SSE2 = saved;
}

void BM_EnvelopeTableRender(benchmark::State& s) {
  std::vector<float> table(8192);
  Run(s, 8192, [&](MEnvelopeComputer& c, const MEnvelope&) {
    c.SeekBack(0.0);
    c.ComputeBlockFloat(table.data(), 0.0, 1.0 / 8192, 8192);
    benchmark::ClobberMemory();
  });
}

void BM_EnvelopeCursorLookups(benchmark::State& s) {
  Run(s, 4096, [](MEnvelopeComputer& c, const MEnvelope&) {
    double sum = 0;
    for (int i = 0; i < 4096; ++i) sum += c.GetValueAt((i & 2047) / 2048.0);
    benchmark::DoNotOptimize(sum);
  });
}

void BM_EnvelopeRebuild(benchmark::State& s) {
  Run(s, 1, [](MEnvelopeComputer& c, const MEnvelope& shape) {
    c.SetEnvelope(shape);
    benchmark::ClobberMemory();
  });
}

BENCHMARK(BM_EnvelopeTableRender)->Arg(0)->Arg(1);
BENCHMARK(BM_EnvelopeCursorLookups)->Arg(0)->Arg(1);
BENCHMARK(BM_EnvelopeRebuild)->Arg(0)->Arg(1);

}  // namespace
