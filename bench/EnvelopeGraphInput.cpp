// The envelope graph's input handling in a 1200 x 600 editor: one mouse
// move of a selection drag of 256 selected points in a 1024-point envelope,
// validation included (µs per event). The moves go back and forth by one
// pixel, so the points stay where they started.
#include "editors/envelope/MEnvelopeGraph.h"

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
  uint32_t GetHeldButtons() const override { return kLeftHeld; }
  void InvalidateGraphs() override {}
  MVector2DT<int32_t> GetMousePosition() override { return {}; }
  bool SetCursorPosition(MVector2DT<int32_t>) override { return false; }
  void SetInfoText(const MString&, MColor) override {}
};

MInputEvent Mouse(uint32_t type, int32_t x, int32_t y) {
  MInputEvent event;
  event.type = type;
  event.x = x;
  event.y = y;
  event.modifiers = type == kInputMove ? 1 : 0;
  return event;
}

void BM_EnvelopeGraphDragSelection256Of1024(benchmark::State& state) {
  BenchEditor editor;
  MEnvelopeGraph graph;
  MEnvelope& envelope = *graph.GetEnvelope();
  for (int i = 0; i < 1024; ++i) {
    MEnvelope::Point p;
    p.x = i / 1023.0;
    p.y = 0.5 + 0.4 * std::sin(i * 0.05);
    if (i == 0 || i == 1023) p.Flags = MEnvelope::Point::kFixedX;
    envelope.AddPoint(p);
  }
  graph.UpdateTransform(editor);
  // Points lie closer than the hit reach: the grabbed one is the first in
  // reach of the press, and every fourth point from it is selected.
  const MVector2DT<int32_t> grabbed = graph.GetPointPixel(*envelope.GetPoint(510));
  const int32_t hit = graph.HitTestPoint(editor, grabbed.x, grabbed.y);
  for (int i = 0; i < 1024; ++i)
    if ((i - hit) % 4 == 0) envelope.GetPoint(i)->Flags |= MEnvelope::Point::kSelected;
  graph.ProcessInput(editor, Mouse(kInputLeftDown, grabbed.x, grabbed.y));
  if (graph.dragMode != MEnvelopeGraph::DragSelection) {
    state.SkipWithError("the press did not start a selection drag");
    return;
  }
  int32_t step = 0;
  for (auto _ : state) {
    step ^= 1;
    benchmark::DoNotOptimize(graph.ProcessInput(editor, Mouse(kInputMove, grabbed.x + step, grabbed.y - step)));
  }
  graph.ProcessInput(editor, Mouse(kInputLeftUp, grabbed.x, grabbed.y));
}
BENCHMARK(BM_EnvelopeGraphDragSelection256Of1024)->Unit(benchmark::kMicrosecond);

}  // namespace
