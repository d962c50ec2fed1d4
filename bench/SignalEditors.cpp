// The audio image graph's rendering of a ten-minute stereo buffer at 48 kHz
// into 1200 x 300 pixels (ms per render), and one paint of the signal
// generator viewer at 400 x 120 (µs per paint); both off-screen.
#include "dsp/audiofiles/MAudioData.h"
#include "editors/signal/MAudioImageGraph.h"
#include "editors/signal/MSignalGeneratorReference.h"
#include "editors/signal/MSignalGeneratorViewer.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "shapes/editor/MGraphEditorInterface.h"
#include "shapes/editor/MWaveformDrawer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>

namespace {

// A graph area without a window: no lock, no renderer.
class AreaOnly : public MGraphEditorInterface {
 public:
  // The right and bottom edges are the last pixels, so 0 to 1199 and 0 to 299 give 1200 by 300.
  MRect GetGraphRect() const override { return {0, 0, 1199, 299}; }
  MRect GetClientRect() const override { return GetGraphRect(); }
  VisibleFractions GetVisibleFractions() const override { return {}; }
  MVector2DT<int32_t> GetPositionInWindow() const override { return {}; }
  uint32_t GetHeldButtons() const override { return 0; }
  void InvalidateGraphs() override {}
  // This point lies outside the graph rectangle, so the mouse is over no part of the graph.
  MVector2DT<int32_t> GetMousePosition() override { return {-1, -1}; }
  bool SetCursorPosition(MVector2DT<int32_t>) override { return false; }
  void SetInfoText(const MString&, MColor) override {}
};

// The waveform drawer is installed before the first render. The graph is given a pointer to the
// audio, so data is declared before it and outlives it.
void BM_AudioImageRenderTenMinutesStereo(benchmark::State& state) {
  InstallWaveformDrawer();
  constexpr int32_t kLength = 10 * 60 * 48000;
  MAudioData data;
  data.Set(2, 48000.0, kLength, false);
  for (int32_t i = 0; i < kLength; ++i) {
    const double t = i / 48000.0;
    // The left channel is a 220 Hz tone that restarts every 4 seconds and decays from full level
    // to exp(-4), about 0.018. The right is a 331 Hz tone whose level swings between 0 and 1 about
    // every 6.3 seconds. The outline therefore varies along the whole width.
    data.channels[0][i] = static_cast<float>(std::sin(2 * M_PI * 220.0 * t) * std::exp(-std::fmod(t, 4.0)));
    data.channels[1][i] = static_cast<float>(std::sin(2 * M_PI * 331.0 * t) * 0.5 * (1 + std::sin(t)));
  }
  MAudioImageGraph graph;
  graph.SetAudio(&data);
  AreaOnly editor;
  for (auto _ : state) {
    graph.Render(editor);
    benchmark::DoNotOptimize(graph.GetImage().GetPixels());
  }
  // Counts the samples of both channels: 28,800,000 * 2 = 57,600,000 per render.
  state.SetItemsProcessed(state.iterations() * int64_t{kLength} * 2);
}
BENCHMARK(BM_AudioImageRenderTenMinutesStereo)->Unit(benchmark::kMillisecond);

void BM_SignalViewerPaint400x120(benchmark::State& state) {
  MSignalGeneratorReference reference;
  MSignalGeneratorViewer viewer(nullptr, MString("Viewer"), reference);
  // The viewer has no parent to size it, so its area is set by hand to match the 400 by 120
  // bitmap.
  viewer.clientRect = {0, 0, 399, 119};
  MBitmap bitmap({400, 120}, false);
  // The background is filled once, before the loop, so each later paint goes over the result of
  // the one before.
  std::fill_n(bitmap.GetPixels(), 400 * 120, MColor{230, 230, 230, 255});
  MDrawerToMBitmap drawer(&bitmap);
  for (auto _ : state) {
    viewer.DrawContent(drawer);
    benchmark::DoNotOptimize(bitmap.GetPixels());
  }
}
BENCHMARK(BM_SignalViewerPaint400x120)->Unit(benchmark::kMicrosecond);

}  // namespace
