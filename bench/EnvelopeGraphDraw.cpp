// The envelope graph in a 1200 x 600 editor, off-screen: one paint of a
// 1024-point envelope (ms per paint; the goal is under 5 ms) and a point
// hit test over its 1024 points (µs), the pointer over none of them.
#include "editors/envelope/MEnvelopeGraph.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// The graph editor's rectangles for a 1200 x 600 client with the usual
// axes: 41 pixels left, 17 below, 5 above and right.
class BenchEditor final : public MGraphEditorInterface {
 public:
  MRect GetGraphRect() const override { return {41, 5, 1194, 582}; }
  MRect GetClientRect() const override { return {0, 0, 1199, 599}; }
  VisibleFractions GetVisibleFractions() const override { return {}; }
  MVector2DT<int32_t> GetPositionInWindow() const override { return {}; }
  uint32_t GetHeldButtons() const override { return 0; }
  void InvalidateGraphs() override {}
  MVector2DT<int32_t> GetMousePosition() override { return {}; }
  bool SetCursorPosition(MVector2DT<int32_t>) override { return false; }
  void SetInfoText(const MString&, MColor) override {}
};

// 1024 points over 0..1 with every type and some curvature and smoothing.
void FillEnvelope(MEnvelope& envelope) {
  envelope.ClearPoints();
  for (int i = 0; i < 1024; ++i) {
    MEnvelope::Point p;
    p.x = i / 1023.0;
    p.y = 0.5 + 0.45 * std::sin(i * 0.05);
    p.Type = i % MEnvelope::kPointTypeCount;
    p.c = (i % 5) * 0.2 - 0.4;
    p.SmoothX1 = p.SmoothX2 = (i % 3) * 0.3;
    if (i == 0 || i == 1023) p.Flags = MEnvelope::Point::kFixed;
    envelope.AddPoint(p);
  }
}

void BM_EnvelopeGraphDraw1024Points(benchmark::State& state) {
  BenchEditor editor;
  MEnvelopeGraph graph;
  graph.ownColor = {40, 200, 100, 255};
  FillEnvelope(*graph.GetEnvelope());
  graph.UpdateTransform(editor);
  MBitmap bitmap(MVector2DT<int32_t>{1200, 600}, false);
  MDrawerToMBitmap drawer(&bitmap);
  for (auto _ : state) {
    graph.Draw(editor, drawer);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EnvelopeGraphDraw1024Points)->Unit(benchmark::kMillisecond);

void BM_EnvelopeGraphHitTestPoint1024Points(benchmark::State& state) {
  BenchEditor editor;
  MEnvelopeGraph graph;
  FillEnvelope(*graph.GetEnvelope());
  graph.UpdateTransform(editor);
  for (auto _ : state) benchmark::DoNotOptimize(graph.HitTestPoint(editor, 600, 2));
}
BENCHMARK(BM_EnvelopeGraphHitTestPoint1024Points)->Unit(benchmark::kMicrosecond);

}  // namespace
