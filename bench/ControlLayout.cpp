// Laying out a window of 300 controls five deep from scratch (minimal-size
// detection, then the style pass with the client arrangement and the
// visible rectangles), a third of them plastic texts that wrap a label in a
// real font; and one repaint request of a 48 x 48 control followed by the
// repaint of the window, on the off-screen backend. Goal: the full pass in
// under 16 ms.
#include "controls/core/MControl.h"
#include "display/offscreen/offscreen_backend.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/MFont.h"
#include "graphics/base/TestStyle.h"
#include "streams/module/MModule.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MRenderer_MBitmap.h"
#include "windowing/MWindows.h"
#include "windowing/layout/MLayoutSide.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Shares one bitmap renderer among all controls and gives them no border: outer and inner
// rectangles both cover the whole control, with inclusive edges, so a width of 96 becomes 0 to 95.
class BenchStyle : public vellisant::test::TestStyle {
 public:
  MRenderer* GetRenderer(const MControlBase&) override { return &renderer; }
  void GetClientRects(const MControlBase& control, MRect& outer, MRect& inner) override {
    outer = inner = {0, 0, control.GetCurrentWidth() - 1, control.GetCurrentHeight() - 1};
  }
  MRenderer_MBitmap renderer;
};

class FontDescriptor : public MFontDescriptor {
 public:
  explicit FontDescriptor(const char* path) { filePath_ = MString::CreateCopy(path); }
};

// A label that wraps at blanks: its height follows its width.
class Text : public MControl {
 public:
  Text(MControl* parent, MFont& font) : MControl(parent, MString()), font_(font) {
    flags.plastic = true;
    flags.autodetectminimalsize = false;
    minimalSize = {40, 0};
  }
  // Axis 1 asks for the width and gets that of the unwrapped label, whatever the length. For the
  // other axis, length is the width on offer and the result is the height of the lines the label
  // wraps into there.
  int32_t ComputePlasticSize(int32_t axis, int32_t length) override {
    if (axis == 1) return font_.GetTextWidth(label_);
    int32_t lines = 0;
    for (int32_t start = 0; start < label_.GetLength() && lines < 100; ++lines) {
      const int32_t count =
          font_.GetWordWrapCharCount(label_.Mid(start, label_.GetLength() - start), std::max(length, 1));
      // Advances by at least one character even if none fits, so the loop ends for any width; the
      // label's 41 characters can then take at most 41 lines.
      start += std::max(count, 1);
    }
    return lines * font_.GetLineHeight();
  }
  uint8_t GetPlasticDirections() override { return 3; }

 private:
  MFont& font_;
  MString label_{"Crossover 1: 240 Hz, feedback 35 %, wet 0"};
};

// Builds the control tree under a root with its own style and lock, opens it on the off-screen
// backend and lays it out once, so that the benchmarks start from a finished window.
struct Window {
  Window() {
    system = new MNativeWindowSystem(std::make_unique<vellisant::platform::offscreen_backend>());
    MWindows::CreateInstance(nullptr, nullptr, system);
    font.LoadFromFile(FontDescriptor(kFontFile));
    font.SetSize(12, 0);
    root = std::make_unique<MControl>(nullptr, MString("bench"));
    root->style = &style;
    root->windowLock = new MERWLock;
    root->size = {1000, 700};
    int count = 0;
    // 60 cells of five nested controls give the 300. The cells form ten columns and six rows: cell
    // 23 has its top control at {300, 232}, and the last row ends at 5 * 116 + 112 = 692, inside
    // the window's 700.
    for (int cell = 0; cell < 60; ++cell) {
      MControl* parent = root.get();
      for (int depth = 0; depth < 5; ++depth, ++count) {
        MControl* control = nullptr;
        if (depth == 4 || count % 3 == 2) {
          control = new Text(parent, font);
        } else {
          control = new MControl(parent, MString());
          control->position = {(cell % 10) * 100, (cell / 10) * 116};
          // Each level is 16 pixels smaller than the one around it, from 96 x 112 at the top to 48
          // x 64 at depth 3.
          control->size = {96 - 16 * depth, 112 - 16 * depth};
        }
        if (depth > 0) {
          // Stacked on the parent's top edge.
          auto* side = new MLayoutSide(parent, MLayoutSide::kTop);
          side->AddControl(*control);
        }
        if (depth == 4) break;
        parent = control;
      }
    }
    system->CreateWindow(*root, MString(), false, {0, 0}, {1000, 700});
    root->flags.windowCreated = true;
    Layout();
    root->flags.laidOut = true;
  }
  ~Window() {
    // Teardown runs in this order on purpose: the native window goes while its root control still
    // exists, then the controls while the MWindows instance still does. The style and the font are
    // members and outlive the tree that points to them.
    root->flags.windowCreated = false;
    system->DestroyWindow(*root);
    root.reset();
    delete MWindows::GetInstance();
    MWindows::SetInstance(nullptr);
  }
  void Layout() {
    // The flag is raised for the length of the pass and then put back. In the constructor it
    // returns to false, which is why that sets it to true itself after its first call.
    const bool laidOut = root->flags.laidOut;
    root->flags.laidOut = true;
    root->DetectMinimalSize();
    root->UpdateStyleRecursive();
    root->flags.laidOut = laidOut;
  }

  // Declared before the font, so it is destroyed after it.
  MModule module;
  BenchStyle style;
  MFont font;
  MNativeWindowSystem* system = nullptr;
  std::unique_ptr<MControl> root;
};

bool HaveFont(benchmark::State& state) {
  if (std::filesystem::exists(kFontFile)) return true;
  state.SkipWithError("fonts-dejavu-core is not installed");
  return false;
}

void DetectAndLayOut(benchmark::State& state) {
  if (!HaveFont(state)) return;
  Window window;
  // The constructor has already run one pass, so this times repeated full passes over a tree that
  // is laid out.
  for (auto _ : state) window.Layout();
}
BENCHMARK(DetectAndLayOut)->Unit(benchmark::kMicrosecond);

void InvalidateAndRepaintOneControl(benchmark::State& state) {
  if (!HaveFont(state)) return;
  Window window;
  MControl* control = static_cast<MControl*>(window.root->children.GetAt(0));
  // Shrinks the control from its laid-out size; the layout pass and the window update that follow
  // come before timing, so their work is not charged to the first iteration.
  control->size = {48, 48};
  window.Layout();
  window.system->UpdateWindow(*window.root);
  for (auto _ : state) {
    MRect area{0, 0, 47, 47};
    // Clears what an earlier request may have left, so that each iteration begins with nothing
    // pending and its request is not merged into an old one.
    control->pendingDirty = false;
    control->pendingDirtyRect = MRect::Empty();
    control->InvalidateRect(area);
    control->UpdateWindowNow();
  }
}
BENCHMARK(InvalidateAndRepaintOneControl)->Unit(benchmark::kMicrosecond);

}  // namespace
