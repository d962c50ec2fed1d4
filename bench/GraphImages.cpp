// The waveform picture of a ten-minute stereo buffer at 48 kHz in a
// 1200 x 200 bitmap (ms per picture), and the paint of a 300 x 200 bar
// graph of 256 values (µs per paint) at the full view, where its bars are
// under 2 pixels and nothing is drawn, and zoomed to half the range.
#include "dsp/audiofiles/MAudioData.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "shapes/editor/MBarGraph.h"
#include "shapes/editor/MWaveformDrawer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>

namespace {

void FillTarget(MBitmap& bitmap) {
  const int64_t count = int64_t{bitmap.GetWidth()} * bitmap.GetHeight();
  for (int64_t i = 0; i < count; ++i) bitmap.GetPixels()[i] = {230, 230, 230, 255};
}

void BM_DrawWaveformTenMinutesStereo(benchmark::State& state) {
  InstallWaveformDrawer();
  constexpr int32_t kLength = 10 * 60 * 48000;
  MAudioData data;
  data.Set(2, 48000.0, kLength, false);
  // A decaying tone with a slow beat, so that the ranges vary line by line.
  for (int32_t i = 0; i < kLength; ++i) {
    const double t = i / 48000.0;
    data.channels[0][i] = static_cast<float>(std::sin(2 * M_PI * 220.0 * t) * std::exp(-std::fmod(t, 4.0)));
    data.channels[1][i] = static_cast<float>(std::sin(2 * M_PI * 331.0 * t) * 0.5 * (1 + std::sin(t)));
  }
  MBitmap bitmap({1200, 200}, false);
  FillTarget(bitmap);
  const MColor left{200, 80, 40, 255}, right{40, 80, 200, 255};
  for (auto _ : state) {
    data.DrawWaveform(bitmap, false, 0, kLength - 1, -1.0f, 1.0f, &right, &left, static_cast<int32_t>(state.range(0)));
    benchmark::DoNotOptimize(bitmap.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kLength} * 2);
}
BENCHMARK(BM_DrawWaveformTenMinutesStereo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

class BenchGraphEditor : public MGraphEditorInterface {
 public:
  MRect GetGraphRect() const override { return {0, 0, 299, 199}; }
  MRect GetClientRect() const override { return GetGraphRect(); }
  VisibleFractions GetVisibleFractions() const override { return view; }
  MVector2DT<int32_t> GetPositionInWindow() const override { return {}; }
  uint32_t GetHeldButtons() const override { return 0; }
  void InvalidateGraphs() override {}
  MVector2DT<int32_t> GetMousePosition() override { return {-1, -1}; }
  bool SetCursorPosition(MVector2DT<int32_t>) override { return false; }
  void SetInfoText(const MString&, MColor) override {}

  VisibleFractions view;
};

// Argument: the visible part of the X range in percent.
void BM_BarGraphPaint256(benchmark::State& state) {
  float values[256];
  for (int i = 0; i < 256; ++i) values[i] = static_cast<float>(0.5 + 0.5 * std::sin(i * 0.1));
  int32_t count = 256;
  MBarGraph<MBarGraphArrayWithCountBase<float, 256>> graph;
  graph.values = values;
  graph.count = &count;
  graph.ownColor = {40, 120, 200, 255};
  BenchGraphEditor editor;
  editor.view.x1 = static_cast<double>(state.range(0)) / 100.0;
  MBitmap bitmap({300, 200}, false);
  FillTarget(bitmap);
  MDrawerToMBitmap drawer(&bitmap);
  for (auto _ : state) {
    graph.Draw(editor, drawer);
    benchmark::DoNotOptimize(bitmap.GetPixels());
  }
}
BENCHMARK(BM_BarGraphPaint256)->Arg(100)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
