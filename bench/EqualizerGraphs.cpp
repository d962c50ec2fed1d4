// The equalizer editor's graphs on a 600 x 300 editor, off-screen: a full
// paint of the band-point graph (six bands, tinted point images), the two
// corner lines and five frequency areas (µs per paint), and how long the
// band-point graph holds the band lock that the equalizer's Recalculate
// takes (the counter "hold_us": µs per paint with the lock held). The shape
// graph's paint at 600 and 1200 columns over six peak bands and both cuts of
// slope 4, with the hold of its snapshot.
#include "dsp/equalizer/MEqualizerProcessor.h"
#include "dsp/equalizer/editor/MEqualizerBandGraph.h"
#include "dsp/equalizer/editor/MEqualizerShapeGraph.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "shapes/editor/MAreasGraphT.h"
#include "shapes/editor/MLineGraphVertical.h"
#include "streams/module/MModuleInstance.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>

namespace {

// Times the equalizer's graphs as they draw into a bitmap, with no window behind them. BenchEditor
// supplies fixed rectangles and a fixed pointer position, and TimedLock takes the place of the
// equalizer's band lock to add up how long it is held. Each benchmark hands that lock to the
// equalizer, sets the bands, fits the graphs to the editor with UpdateTransform, clears the lock's
// total and only then enters the timed loop. Afterwards the total is divided by the number of
// paints.
class BenchEditor : public MGraphEditorInterface {
 public:
  explicit BenchEditor(int32_t columns = 554) : columns_(columns) {}
  // Both edges belong to the rectangle: the default 554 columns run from 41 to 594, and 1200
  // columns run from 41 to 1240.
  MRect GetGraphRect() const override { return {41, 5, 40 + columns_, 282}; }
  MRect GetClientRect() const override { return {0, 0, 599, 299}; }
  VisibleFractions GetVisibleFractions() const override { return {}; }
  MVector2DT<int32_t> GetPositionInWindow() const override { return {}; }
  uint32_t GetHeldButtons() const override { return 0; }
  void InvalidateGraphs() override {}
  MVector2DT<int32_t> GetMousePosition() override { return {300, 150}; }
  bool SetCursorPosition(MVector2DT<int32_t>) override { return false; }
  void SetInfoText(const MString& text, MColor) override { info = text; }
  MRect GetPointRect() const override { return GetClientRect(); }

  MString info;

 private:
  int32_t columns_;
};

// The band lock, timing how long each holding lasts.
class TimedLock final : public MSynchronizer {
 public:
  // The clock starts after the inner lock has returned, so waiting is not counted, and it starts
  // for the outermost of nested calls only. Locked at 0 and 3 µs and unlocked at 5 and 8 µs, it
  // adds 8 µs, not 10.
  int32_t Lock(int32_t timeoutMs) override {
    const int32_t result = lock_.Lock(timeoutMs);
    if (depth_++ == 0) since_ = std::chrono::steady_clock::now();
    return result;
  }
  void Unlock() override {
    // Added before the inner lock is released, so the next holder cannot change the total at the
    // same moment.
    if (--depth_ == 0) held += std::chrono::steady_clock::now() - since_;
    lock_.Unlock();
  }
  std::chrono::steady_clock::duration held{};

 private:
  MLock lock_;
  int32_t depth_ = 0;
  std::chrono::steady_clock::time_point since_;
};

void BM_EqualizerGraphsFullPaint(benchmark::State& state) {
  MCreateModuleInstance();
  LoadGlobalResourcePack();
  InstallEqualizerBandGraph();
  {
    // The inner scope ends the equalizer, the lines, the areas and the bitmap before
    // DeleteModuleInstance runs.
    MEqualizerProcessor<6, 0, 0> equalizer;
    TimedLock lock;
    equalizer.SetBandLock(&lock);
    equalizer.Prepare(48000.0);
    for (int32_t i = 0; i < 6; ++i) {
      auto band = equalizer.LockBands();
      equalizer.GetBand(i)->enabled = true;
      // Gives -6, 0 and 6 in turn, so the six points lie at three heights, two at each.
      equalizer.GetBand(i)->y = (i % 3 - 1) * 6.0;
    }
    BenchEditor editor;
    MEqualizerBandGraph& points = *MEqualizerBandGraph::Of(equalizer);
    points.UpdateTransform(editor);

    double highPass = 1.6, lowPass = 4.0;
    MLineGraphVerticalLogFrequency lines[2];
    // The lines keep pointers to these two locals, which therefore have to live as long as the
    // lines do.
    lines[0].value = &highPass;
    lines[1].value = &lowPass;
    for (auto& line : lines) line.UpdateTransform(editor);

    MAreasGraphT<MValueFrequencyLog> areas(&equalizer.GetAreas());
    for (int32_t i = 0; i < 5; ++i) {
      auto* area = new MAreasGraphItem;
      // Each area is 0.7 wide and starts 0.5 after the last, so neighbours overlap by 0.2 (1.5 to
      // 2.2, then 2.0 to 2.7). The row changes with each, so areas that share a row, such as the
      // first and the fourth, do not overlap.
      area->minimumX = 1.5 + 0.5 * i;
      area->maximumX = 2.2 + 0.5 * i;
      area->row = i % 3;
      area->name = MString("Area");
      area->state = 1;
      equalizer.GetAreas().areas.Add(area);
    }

    MBitmap bitmap({600, 300}, false);
    MDrawerToMBitmap drawer(&bitmap);
    // The set-up above took the lock too; clearing the total leaves just the holdings of the timed
    // paints.
    lock.held = {};
    for (auto _ : state) {
      areas.Draw(editor, drawer);
      for (auto& line : lines) line.Draw(editor, drawer);
      points.Draw(editor, drawer);
      benchmark::DoNotOptimize(bitmap.GetPixels());
    }
    state.counters["hold_us"] = benchmark::Counter(std::chrono::duration<double, std::micro>(lock.held).count() /
                                                   static_cast<double>(state.iterations()));
  }
  DeleteModuleInstance();
}
BENCHMARK(BM_EqualizerGraphsFullPaint)->Unit(benchmark::kMicrosecond);

void BM_EqualizerShapePaint(benchmark::State& state) {
  const auto columns = static_cast<int32_t>(state.range(0));
  MEqualizerProcessor<6, 0, 0> equalizer;
  TimedLock lock;
  equalizer.SetBandLock(&lock);
  equalizer.Prepare(48000.0);
  double highPass = 1.7, lowPass = 4.1;
  equalizer.SetCornerValues(&highPass, &lowPass);
  equalizer.SetSlopes(4, 4);
  for (int32_t i = 0; i < 6; ++i) {
    auto band = equalizer.LockBands();
    MEqualizerBase::BandPoint& point = *equalizer.GetBand(i);
    point.enabled = true;
    point.type = MAudioFilters::Peak;
    point.y = (i % 2 == 0 ? 6.0 : -6.0);
  }
  // Done once, ahead of the loop, so that the paints are timed without it.
  equalizer.Recalculate();
  BenchEditor editor(columns);
  MEqualizerShapeGraph shape(equalizer);
  shape.UpdateTransform(editor);
  // Wide enough for the graph's last column at 40 + columns: with 600 columns the graph ends at
  // 640 in a bitmap of 660.
  MBitmap bitmap({columns + 60, 300}, false);
  MDrawerToMBitmap drawer(&bitmap);
  lock.held = {};
  for (auto _ : state) {
    shape.Draw(editor, drawer);
    benchmark::DoNotOptimize(bitmap.GetPixels());
  }
  state.counters["hold_us"] = benchmark::Counter(std::chrono::duration<double, std::micro>(lock.held).count() /
                                                 static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EqualizerShapePaint)->Arg(600)->Arg(1200)->Unit(benchmark::kMicrosecond);

}  // namespace
