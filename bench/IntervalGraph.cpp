// The interval graph of a six-band editor of 1200 x 400, off-screen: one
// paint of its six intervals with three handles each (µs per paint), and
// one pointer move of a border drag, which pushes the neighbours it
// reaches apart (µs per move).
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "shapes/editor/MGraphIntervals.h"
#include "values/MValueNumber.h"

#include <benchmark/benchmark.h>
#include <cstdint>

namespace {

// Stands in for the editor around the graph with fixed answers, so that a run depends on neither a
// window nor a real mouse.
class BenchEditor : public MGraphEditorInterface {
 public:
  MRect GetGraphRect() const override { return {41, 5, 1194, 382}; }
  MRect GetClientRect() const override { return {0, 0, 1199, 399}; }
  VisibleFractions GetVisibleFractions() const override { return {}; }
  MVector2DT<int32_t> GetPositionInWindow() const override { return {}; }
  // Reported as held throughout, in keeping with the press that opens the drag benchmark; the
  // paint benchmark sees the same state.
  uint32_t GetHeldButtons() const override { return kLeftHeld; }
  void InvalidateGraphs() override {}
  MVector2DT<int32_t> GetMousePosition() override { return {600, 200}; }
  bool SetCursorPosition(MVector2DT<int32_t>) override { return false; }
  void SetInfoText(const MString& text, MColor) override { info = text; }

  MString info;
};

MValue* Position(double at) {
  return new MValueNumber<double, double, 0, 0>(MValueLink<double>::Holding(at), 0.0, 1.0);
}

void Build(MGraphIntervals& graph, BenchEditor& editor) {
  // Five borders separate six intervals, at 1/6 to 5/6. The one at list index 2 gets 3/6 = 0.5,
  // the position the drag benchmark presses on, so the two must change together.
  for (int i = 1; i < 6; ++i) {
    auto* border = new MGraphIntervals::Boundary;
    border->value = Position(i / 6.0);
    graph.boundaries.Add(border);
  }
  for (int i = 0; i < 6; ++i) {
    auto* interval = new MGraphIntervals::Interval;
    interval->value = Position(0.3 + 0.1 * i);
    interval->color = {static_cast<uint8_t>(40 * i), 120, 200, 255};
    // The top placement is listed twice on purpose of the count: each interval gets three handles,
    // two of them sharing a placement. The uint8_t braces give the list elements one common type,
    // which the loop needs to deduce it.
    for (uint8_t placement : {uint8_t{MGraphIntervals::kLabelTop}, uint8_t{MGraphIntervals::kLabelTop},
                              uint8_t{MGraphIntervals::kLabelRight | MGraphIntervals::kLabelBottom}})
      interval->labels.Add(new MTwoStateContent(nullptr, false, MContentRef(), MContentRef(), placement));
    graph.intervals.Add(interval);
  }
  graph.baseline = 0.5;
  graph.SetSelection(2);
  // Comes after the contents are in place and before the drag benchmark asks XToPixel for a
  // border's pixel.
  graph.UpdateTransform(editor);
}

void BM_IntervalGraphDrawSixIntervals(benchmark::State& state) {
  BenchEditor editor;
  MGraphIntervals graph;
  Build(graph, editor);
  MBitmap bitmap({1200, 400}, false);
  MDrawerToMBitmap drawer(&bitmap);
  for (auto _ : state) {
    graph.Draw(editor, drawer);
    benchmark::DoNotOptimize(bitmap.GetPixels());
  }
}
BENCHMARK(BM_IntervalGraphDrawSixIntervals)->Unit(benchmark::kMicrosecond);

void BM_IntervalGraphBorderDragMove(benchmark::State& state) {
  BenchEditor editor;
  MGraphIntervals graph;
  Build(graph, editor);
  // Border 2 taken and swung across its neighbours and back.
  const int32_t x = static_cast<int32_t>(graph.XToPixel(0.5));
  // No release follows, so the moves in the loop belong to this one press.
  graph.ProcessInput(editor, MInputEvent{kInputLeftDown, x, 100});
  int32_t step = 0;
  for (auto _ : state) {
    // The pointer runs from 100 to 1099 one pixel at a time, inside the graph's 41 to 1194, then
    // jumps back to 100 at step 1000. One move in a thousand is thus a long one.
    const int32_t to = 100 + (step++ % 1000);
    benchmark::DoNotOptimize(graph.ProcessInput(editor, MInputEvent{kInputMove, to, 100}));
  }
}
BENCHMARK(BM_IntervalGraphBorderDragMove)->Unit(benchmark::kMicrosecond);

}  // namespace
