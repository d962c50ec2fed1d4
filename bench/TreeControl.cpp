// The tree control with its rows walked on every key: a hidden root over
// `folders` open folders of nine items each (10 000 items for 1 000
// folders) in a 200 x 400 client area. Down × 1 000 from the top through
// the key handling, and a full repaint of the visible rows into a drawer
// that only keeps its clip. The time per key must grow with the tree
// linearly (3 000 against 10 000 items: about 3.3 times), never with its
// square.

#include "QuietRenderer.h"
#include "graphics/MDrawer.h"
#include "graphics/base/MInputEvent.h"
#include "graphics/base/MRenderer.h"
#include "graphics/base/TestStyle.h"
#include "lists/MTreeControl.h"
#include "streams/module/MModule.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

class ClipDrawer : public MDrawer {
 public:
  MRect GetClipRect() const override { return clip; }
  void SetClipRect(const MRect& rect) override { clip = rect; }
  MDrawState GetDrawState() const override { return state; }
  void SetDrawState(MDrawState value) override { state = value; }
  MRect clip{0, 0, 199, 399};
  MDrawState state = 1;
};

class BenchStyle : public vellisant::test::TestStyle {
 public:
  MRenderer* GetRenderer(const MControlBase&) override { return &renderer; }
  int32_t GetMetric(MStdMetric metric) override {
    if (metric == MStdMetric::DefaultTreeItemHeight) return 20;
    if (metric == MStdMetric::TreeItemCheckBoxSize) return 13;
    return 0;
  }
  QuietRenderer<ClipDrawer> renderer;
};

MTreeControlItem* Link(MTreeControlItem* parent, const std::string& text) {
  auto* item = new MTreeControlItem(MContentRef::FromText(MString::CreateCopy(text.c_str()), 24));
  item->parent = parent;
  item->depth = parent->depth + 1;
  if (parent->children.GetCount() > 0) {
    MTreeControlItem* last = parent->children[parent->children.GetCount() - 1];
    last->nextSibling = item;
    item->previousSibling = last;
  }
  parent->children.Add(item);
  return item;
}

// A tree outside any window, its client area set as the layout would.
struct Fixture {
  explicit Fixture(int32_t folders) : scope(&style) {
    tree = new MTreeControl(nullptr, MString("tree"));
    tree->clientRect = {0, 0, 199, 399};
    tree->SetOption(MTreeControl::kShowRoot, false);
    tree->ResetRoot();
    for (int32_t f = 0; f < folders; ++f) {
      MTreeControlItem* folder = Link(tree->rootItem, "Folder " + std::to_string(f));
      for (int32_t i = 0; i < 9; ++i) Link(folder, "Preset " + std::to_string(i));
    }
    tree->Refresh();
  }
  ~Fixture() { delete tree; }

  MModule module;
  BenchStyle style;
  vellisant::test::ScopedDefaultStyle scope;
  MTreeControl* tree = nullptr;
};

void BM_TreeDown1000(benchmark::State& state) {
  Fixture fixture(int32_t(state.range(0)));
  MInputEvent down;
  down.type = kInputKeyDown;
  down.key = 40;
  for (auto _ : state) {
    fixture.tree->SetSelected(fixture.tree->GetFirstItem(), false);
    fixture.tree->SetFirstVisibleItem(fixture.tree->GetFirstItem());
    for (int i = 0; i < 1000; ++i) fixture.tree->HandleEvent(down);
    benchmark::DoNotOptimize(fixture.tree->selectedItem);
  }
  state.counters["per_key"] =
      benchmark::Counter(1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["row"] = fixture.tree->GetItemRow(fixture.tree->selectedItem);
}

void BM_TreeRepaint(benchmark::State& state) {
  Fixture fixture(int32_t(state.range(0)));
  fixture.tree->SetFirstVisibleItem(fixture.tree->GetItemByRow(int32_t(state.range(0)) * 5));
  ClipDrawer drawer;
  for (auto _ : state) fixture.tree->DrawContent(drawer);
}

// Argument: open folders of nine items each.
BENCHMARK(BM_TreeDown1000)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeRepaint)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
