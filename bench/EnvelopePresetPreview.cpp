// The preview picture of a 64-point envelope preset (µs per picture): what
// a preset window pays for each row it fills.
#include "editors/envelope/MEnvelopeGraph.h"
#include "shapes/editor/MEnvelopePreviewDrawer.h"
#include "streams/xml/MXMLItem.h"
#include "values/MContentRef.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

void BM_DrawPresetPreview64Points(benchmark::State& state) {
  InstallEnvelopePreviewDrawer();
  MEnvelopeGraph graph;
  MEnvelope shape;
  for (int i = 0; i < 64; ++i) {
    MEnvelope::Point p;
    p.x = i / 63.0;
    p.y = 0.5 + 0.45 * std::sin(i * 0.7);
    p.Type = i % MEnvelope::kPointTypeCount;
    p.c = (i % 5) * 0.2 - 0.4;
    shape.AddPoint(p);
  }
  MXMLItem preset(MString("preset"));
  graph.SetEnvelope(&shape, false);
  graph.StorePreset(preset);
  graph.CreateEnvelope();

  MContentRef content;
  for (auto _ : state) {
    const bool drawn = graph.DrawPresetPreview(preset, content, nullptr);
    benchmark::DoNotOptimize(drawn);
  }
}
BENCHMARK(BM_DrawPresetPreview64Points)->Unit(benchmark::kMicrosecond);

}  // namespace
