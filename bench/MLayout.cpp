// Arranging and sizing a window of 300 controls: in side bands, in a grid and
// in one client column. The peer is writing the same 300 positions and sizes
// from a table, the least any layout pass must do; compare the times of one
// run as a ratio.
#include "graphics/base/MControlBase.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// Times layout passes over a window whose controls are built once per benchmark call, outside the
// timed loop. Three benchmarks attach the controls to layouts made on the window's root and hand
// over to Pass, which arranges and then measures through the root's layout list. The table
// benchmark bypasses the layouts and places the controls itself, yet counts items the same way, so
// the rates compare.
constexpr int32_t kControls = 300;
const MRect kArea{0, 0, 1919, 1079};

struct Window {
  std::unique_ptr<MControlBase> root = std::make_unique<MControlBase>(nullptr, MString("window"));
  // Plain pointers in creation order, which delete nothing; a control's index picks its band or
  // its table cell.
  std::vector<MControlBase*> controls;

  Window() {
    for (int32_t i = 0; i < kControls; ++i) {
      auto* control = new MControlBase(root.get(), MString());
      // Widths cycle through 40 to 46 and heights through 20 to 24, so a size pair returns only
      // after 35 controls; control 8 is 41 by 23.
      control->size = {40 + i % 7, 20 + i % 5};
      // Every third control stretches along its line.
      control->layoutRatio = {i % 3 == 0 ? 100 : 0, i % 3 == 0 ? 100 : 0};
      control->minimalSize = {10, 10};
      controls.push_back(control);
    }
  }
};

void Pass(benchmark::State& state, Window& window) {
  for (auto _ : state) {
    // Starts from the full area again; otherwise each iteration would arrange into what the last
    // one left over.
    MRect area = kArea;
    for (int32_t i = 0; i < window.root->layouts.GetCount(); ++i) {
      // Each layout gets the rectangle the one before it returned, so the order of the root's list
      // affects the result.
      area = MLayout::LayoutAt(*window.root, i)->Arrange(*window.root, area);
    }
    MLayout::Accumulators acc;
    for (int32_t i = 0; i < window.root->layouts.GetCount(); ++i) {
      MLayout::LayoutAt(*window.root, i)->ComputeCurrentSize(*window.root, acc);
    }
    benchmark::DoNotOptimize(area);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * kControls);
}

void BM_LayoutSideBands(benchmark::State& state) {
  Window window;
  MLayoutSide* bands[4] = {new MLayoutTop(window.root.get()), new MLayoutLeft(window.root.get()),
                           new MLayoutBottom(window.root.get()), new MLayoutRight(window.root.get())};
  // Deals the controls out in turn, 75 to a band; control 5 goes to the left band.
  for (int32_t i = 0; i < kControls; ++i) bands[i % 4]->AppendControl(*window.controls[i]);
  Pass(state, window);
}
BENCHMARK(BM_LayoutSideBands)->Unit(benchmark::kMicrosecond);

void BM_LayoutGrid(benchmark::State& state) {
  Window window;
  auto* grid = new MLayoutGrid(window.root.get(), 12, 0);
  for (MControlBase* control : window.controls) grid->AppendControl(*control);
  Pass(state, window);
}
BENCHMARK(BM_LayoutGrid)->Unit(benchmark::kMicrosecond);

void BM_LayoutClientColumn(benchmark::State& state) {
  Window window;
  auto* column = new MLayoutVertical(window.root.get());
  for (MControlBase* control : window.controls) column->AppendControl(*control);
  Pass(state, window);
}
BENCHMARK(BM_LayoutClientColumn)->Unit(benchmark::kMicrosecond);

void BM_PlaceFromTable(benchmark::State& state) {
  Window window;
  std::vector<MRect> cells;
  // Cells are ready before timing starts and overlap freely: cell 5 is {5, 5, 44, 24}.
  for (int32_t i = 0; i < kControls; ++i) cells.push_back({i, i, i + 39, i + 19});
  for (auto _ : state) {
    for (int32_t i = 0; i < kControls; ++i) MLayout::PlaceInCell(*window.controls[i], cells[i]);
    benchmark::DoNotOptimize(window.controls.data());
  }
  state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_PlaceFromTable)->Unit(benchmark::kMicrosecond);

}  // namespace
