// The list box with 10 000 items, fixed-height text items and variable-height
// STML items measured with DejaVu Sans at 12 pixels, in a 200 x 400 client
// area: Refresh, a paint of the visible items into a measuring drawer (no
// pixels: the list's own walk, clipping and measuring), and 100 pages down
// by the first visible item (microseconds per whole run of each). The
// fixed-height figures run at 3 000 and 10 000 items and must not grow with
// the count.

#include "QuietRenderer.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "graphics/base/MRenderer.h"
#include "graphics/base/TestStyle.h"
#include "lists/MListBoxT.h"
#include "streams/module/MModule.h"
#include "values/MContentRef.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

namespace {

const char* const kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FileDescriptor : public MFontDescriptor {
 public:
  explicit FileDescriptor(const char* path) { filePath_ = MString::CreateCopy(path); }
};

class MeasureDrawer : public MDrawer {
 public:
  MeasureDrawer() {
    font.LoadFromFile(FileDescriptor(kRegular));
    font.SetSize(12, 0);
  }
  MFont* GetFont(MStdFont) const override { return &font; }
  int32_t GetMetric(MStdMetric) const override { return 1; }
  MRect GetClipRect() const override { return clip; }
  void SetClipRect(const MRect& rect) override { clip = rect; }
  MDrawState GetDrawState() const override { return state; }
  void SetDrawState(MDrawState value) override { state = value; }

  mutable MFont font;
  MRect clip{0, 0, 211, 399};
  MDrawState state = 1;
};

class BenchStyle : public vellisant::test::TestStyle {
 public:
  MRenderer* GetRenderer(const MControlBase&) override { return &renderer; }
  int32_t GetMetric(MStdMetric metric) override {
    if (metric == MStdMetric::DefaultListBoxItemHeight) return 20;
    if (metric == MStdMetric::ListBoxItemCheckBoxSize) return 13;
    return 0;
  }
  QuietRenderer<MeasureDrawer> renderer;
};

// A list of `count` items outside any window, its client area set as the
// layout would.
struct Fixture {
  Fixture(int32_t count, bool stml) : scope(&style) {
    list = new MListBox(nullptr, MString("list"));
    list->clientRect = {0, 0, 199, 399};
    list->itemHeight = stml ? 0 : 20;
    list->CreateItemList();
    for (int32_t i = 0; i < count; ++i) {
      const std::string text = std::to_string(i);
      if (stml) {
        MContentRef content;
        content.GetWritableData().SetSTML(MString::CreateCopy(
            ("<b>Preset " + text + "</b> of the flanger, with a longer description that wraps").c_str()));
        list->items->Add(new MListBoxItem(content));
      } else {
        list->items->Add(new MListBoxItem(MString::CreateCopy(("Preset " + text).c_str())));
      }
    }
    list->Refresh();
  }
  ~Fixture() { delete list; }

  MModule module;
  BenchStyle style;
  vellisant::test::ScopedDefaultStyle scope;
  MListBox* list = nullptr;
};

bool HaveFont(benchmark::State& state) {
  if (std::filesystem::exists(kRegular)) return true;
  state.SkipWithError("fonts-dejavu-core is not installed");
  return false;
}

void BM_ListRefresh(benchmark::State& state) {
  if (!HaveFont(state)) return;
  Fixture fixture(int32_t(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    fixture.list->Refresh();
    benchmark::DoNotOptimize(fixture.list->visibleCount);
  }
  state.counters["visible"] = fixture.list->visibleCount;
}

void BM_ListPaint(benchmark::State& state) {
  if (!HaveFont(state)) return;
  Fixture fixture(int32_t(state.range(0)), state.range(1) != 0);
  fixture.list->SetFirstVisible(int32_t(state.range(0)) / 2);
  MeasureDrawer drawer;
  for (auto _ : state) fixture.list->DrawContent(drawer);
}

// Page Down moves the view by a page of whole items; 100 of them from the
// top, and back to the top, per iteration.
void BM_ListPageDown100(benchmark::State& state) {
  if (!HaveFont(state)) return;
  Fixture fixture(int32_t(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    fixture.list->SetFirstVisible(0);
    for (int i = 0; i < 100; ++i)
      fixture.list->SetFirstVisible(fixture.list->firstVisibleIndex + fixture.list->fullyVisibleCount);
    benchmark::DoNotOptimize(fixture.list->firstVisibleIndex);
  }
  state.counters["first"] = fixture.list->firstVisibleIndex;
}

// Arguments: item count, 1 for variable-height STML items.
BENCHMARK(BM_ListRefresh)->Args({3000, 0})->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListPaint)->Args({3000, 0})->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListPageDown100)->Args({3000, 0})->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
