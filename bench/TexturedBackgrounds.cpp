// The textured style's control backgrounds of a 1000 x 700 window of 300
// controls of mixed kinds (frames with captions, buttons, caption buttons,
// trackers, progress bars, knobs, scroll bars, tab sets and menu bars),
// each drawn into the image of its own size that the renderer keeps, with
// the build's default style definition. The window's full repaint has a
// budget of 16 ms; "budget_share" is one pass over that budget.
#include "controls/arrange/MScrollBar.h"
#include "controls/core/MControl.h"
#include "controls/values/MProgressBar.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MModule.h"
#include "windowing/styles/MTexturedStyle.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr double kRepaintBudgetMs = 16.0;

struct Window {
  Window() {
    MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
    style.Load(file);
    style.LoadDefinition(nullptr);
    root = std::make_unique<MControl>(nullptr, MString("window"));
    root->style = &style;
    root->controlType = MControlType::Window;
    root->captionType = MCaptionType::Normal;
    root->caption = MString("Backgrounds");
    root->size = {1000, 700};
    controls.push_back(root.get());
    static const MControlType kKinds[] = {
        MControlType::Panel,       MControlType::Button, MControlType::CaptionButton, MControlType::Tracker,
        MControlType::ProgressBar, MControlType::Knob,   MControlType::HScrollBar,    MControlType::Edit,
        MControlType::TabSet,      MControlType::MenuBar};
    for (int i = 0; i < 299; ++i) {
      const MControlType kind = kKinds[i % 10];
      MControl* control = nullptr;
      if (kind == MControlType::HScrollBar) {
        control = new MScrollBar(root.get(), MString(), 1, 0, 99, i % 90, 10, 1);
      } else if (kind == MControlType::ProgressBar) {
        auto* bar = new MProgressBar(root.get(), MString());
        bar->value = i % 100;
        control = bar;
      } else {
        control = new MControl(root.get(), MString());
      }
      control->style = &style;
      control->controlType = kind;
      if (kind == MControlType::Panel) control->captionType = MCaptionType::Small;
      control->size = kind == MControlType::Panel ? MControlBase::Point{90, 60} : MControlBase::Point{80, 20};
      controls.push_back(control);
    }
    for (MControl* control : controls) {
      images.push_back(std::make_unique<MBitmap>());
      images.back()->Create({control->size.x, control->size.y}, false);
    }
  }

  void DrawAll() {
    for (size_t i = 0; i < controls.size(); ++i) {
      MDrawerToMBitmap drawer(images[i].get());
      style.DrawControlBackground(*controls[i], drawer);
    }
  }

  MModule module;  // FreeType
  MTexturedStyle style;
  std::unique_ptr<MControl> root;
  std::vector<MControl*> controls;
  std::vector<std::unique_ptr<MBitmap>> images;
};

void Backgrounds(benchmark::State& state) {
  Window window;
  window.DrawAll();
  for (auto _ : state) window.DrawAll();
  // Seconds per pass over the budget's seconds.
  state.counters["budget_share"] = benchmark::Counter(
      kRepaintBudgetMs / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(Backgrounds)->Unit(benchmark::kMillisecond);

}  // namespace
