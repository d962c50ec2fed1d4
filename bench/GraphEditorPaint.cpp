// The graph editor's paint (ms per paint) of a 300 x 200 and a 1200 x 600
// editor with a logarithmic frequency axis for X and the peak meters'
// decibel axis for Y, and one graph that counts its draws, into an
// off-screen image in the build's default style; and the layout of the
// 21-label decibel axis along 600 rows (µs per layout). The goal for the
// 1200 x 600 paint is 4 ms.
#include "controls/core/MControl.h"
#include "display/offscreen/offscreen_backend.h"
#include "editors/graph/MAxisRendererList.h"
#include "editors/graph/MGraphEditor.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "shapes/editor/MGraph.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MModule.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/styles/MTexturedStyle.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

// Counts its draws and draws one line across the graph rectangle, so the
// pass over the graphs is part of the paint.
class CountingGraph : public MGraph {
 public:
  void Draw(MGraphEditorInterface& editor, MDrawer& drawer) override {
    ++draws;
    const MRect g = editor.GetGraphRect();
    drawer.MoveTo({g.left, g.bottom});
    drawer.LineTo({g.right, g.top}, {40, 120, 200, 255}, MColorOp::Alphablend);
  }
  int64_t draws = 0;
};

struct Setup {
  Setup(int32_t width, int32_t height) : xAxis(std::log10(20.0), std::log10(20000.0)), yAxis(0) {
    system = new MNativeWindowSystem(std::make_unique<vellisant::platform::offscreen_backend>());
    auto* style = new MTexturedStyle;
    MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
    style->Load(file);
    MWindows::CreateInstance(&module, style, system);
    root = std::make_unique<MControl>(nullptr, MString("window"));
    root->InitAsWindow(nullptr, MString(), false, {0, 0}, {width + 100, height + 100});
    editor = new MGraphEditor(root.get(), MString("graph"));
    editor->xRenderer = &xAxis;
    editor->yRenderer = &yAxis;
    editor->AddGraph(&graph, false);
    root->OpenWindow();
    editor->position = {0, 0};
    editor->size = {width, height};
    editor->UpdateStyle();
    image.Create({width, height}, false);
  }
  ~Setup() {
    root.reset();
    delete MWindows::GetInstance();
    MWindows::SetInstance(nullptr);
  }
  void Paint() {
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(editor, &image, false);
    editor->DrawContent(drawer);
  }

  MModule module;  // FreeType
  MNativeWindowSystem* system = nullptr;
  MAxisRendererFrequencyLog xAxis;
  MAxisRendererVolumedB yAxis;
  CountingGraph graph;
  std::unique_ptr<MControl> root;
  MGraphEditor* editor = nullptr;
  MBitmap image;
};

void GraphEditorPaint(benchmark::State& state) {
  Setup setup(int32_t(state.range(0)), int32_t(state.range(1)));
  setup.Paint();
  if (setup.editor->graphRect.IsEmpty() || setup.graph.draws != 1) {
    state.SkipWithError("the editor was not laid out");
    return;
  }
  for (auto _ : state) {
    setup.Paint();
    benchmark::DoNotOptimize(setup.image.GetPixels());
  }
  state.counters["x_grid_lines"] = double(setup.editor->xGridValues.GetCount());
}
BENCHMARK(GraphEditorPaint)->Args({300, 200})->Args({1200, 600})->Unit(benchmark::kMillisecond);

void DecibelAxisRender(benchmark::State& state) {
  Setup setup(300, 600);
  MDrawerUsingStyle<MDrawerToMBitmap> drawer(setup.editor, &setup.image, false);
  const MRect band{0, 0, 40, 599};
  const double low = 0.0, high = 1.0;
  for (auto _ : state) {
    MAxisRenderResult result;
    setup.yAxis.Render(drawer, band, 2, result, MAxisRenderOptions{}, &low, &high);
    benchmark::DoNotOptimize(result.labels.GetCount());
  }
  state.counters["labels"] = double(setup.yAxis.labels.GetCount());
}
BENCHMARK(DecibelAxisRender)->Unit(benchmark::kMicrosecond);

}  // namespace
