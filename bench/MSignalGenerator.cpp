// One full rebuild of the signal generator's wave table, as the audio thread
// runs it at a block boundary after a shape change, in four settings: the
// plain shape blend; every layer with every operation and a short smoothing
// kernel (direct sum); the same with the widest kernel (by FFT); and the
// harmonics synthesis of 256 harmonics. Items are rebuilds. The lookup
// benchmark reads one block of 64 samples.
#include "shapes/generator/MSignalGenerator.h"

#include <benchmark/benchmark.h>

namespace {

void Everything(MSignalGenerator& g, double smoothness) {
  g.ShapePosition = 6.4;
  g.EnvelopeDepth = 0.5;
  g.StepDepth = 0.4;
  g.StepItemCount = 16;
  for (int k = 0; k < 16; ++k) g.Types[k] = int8_t(k * 2);
  g.CustomSampleEnabled = 1;
  g.Depth = 0.3;
  MSignalGenerator::Transformations& op = g.Operations;
  op.Phase = 0.1;
  op.Skew = 0.3;
  op.FullSkew = -0.2;
  op.Halve = 0.25;
  for (int h = 0; h < 7; ++h) {
    op.Harmonic[h] = 0.1;
    op.HarmonicPhase[h] = 0.05 * h;
  }
  op.TransformEnable = 1;
  op.AmplitudeTransformEnable = 1;
  g.Smoothness = smoothness;
}

void BM_Recalculate(benchmark::State& state) {
  MSignalGenerator g;
  switch (state.range(0)) {
    case 1:
      Everything(g, 0.1);
      break;
    case 2:
      Everything(g, 1.0);
      break;
    case 3:
      g.Mode = MSignalGenerator::kModeHarmonics;
      g.Harmonics.Count = 256;
      for (int k = 0; k < 256; ++k) {
        g.Harmonics.Magnitudes[k] = 1.0f / float(k + 1);
        g.Harmonics.Phases[k] = 0.01f * float(k);
      }
      break;
    default:
      g.ShapePosition = 5.5;
      break;
  }
  for (auto _ : state) {
    g.RecalculatePending = true;
    benchmark::DoNotOptimize(g.RecalculateIfNeeded());
    benchmark::DoNotOptimize(g.GetWaveTable()[100]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Recalculate)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ArgName("setting");

void BM_LookupBlock(benchmark::State& state) {
  MSignalGenerator g;
  float out[64];
  double phase = 0.0;
  for (auto _ : state) {
    for (float& v : out) {
      v = float(g.LookupTable(phase));
      phase += 0.00123;
      if (phase >= 1.0) phase -= 1.0;
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_LookupBlock);

}  // namespace
