// Repainting a window on the off-screen backend: a full repaint of a
// 1000 x 700 window of 300 controls five deep (renderer, composition and
// upload) and the repaint of one 48 x 48 control. The composition alone
// (every control's image copied into the window image) runs beside pixman
// copying the same rectangles; the ratio is our time over pixman's.
#include "display/offscreen/offscreen_backend.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/base/MControlBase.h"
#include "graphics/base/MStyle.h"
#include "graphics/base/TestStyle.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MRenderer_MBitmap.h"
#include "windowing/MWindowControl.h"
#include "windowing/MWindowDescriptor.h"
#include "windowing/MWindows.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <pixman.h>
#include <vector>

namespace {

// One renderer serves every control that uses this style. The controls point to the style, so it
// has to outlive them.
class BenchStyle : public vellisant::test::TestStyle {
 public:
  MRenderer* GetRenderer(const MControlBase&) override { return &renderer; }
  MRenderer_MBitmap renderer;
};

// Fills its part with a flat colour, as a panel background does.
class Panel : public MControlBase {
 public:
  Panel(MControlBase* parent, MColor fill) : MControlBase(parent, MString()), color(fill) {}
  // The cast is unchecked: this panel may only be drawn through an MDrawerToMBitmap, which the
  // style's bitmap renderer is there to supply. The clip's right and bottom are inclusive, so the
  // loop uses <= and the fill ends at right + 1.
  void DrawBackground(MDrawer& drawer) override {
    MBitmap* bitmap = static_cast<MDrawerToMBitmap&>(drawer).GetTarget();
    const MRect clip = bitmap->GetClipRect();
    for (int32_t y = clip.top; y <= clip.bottom; ++y) {
      MColor* row = bitmap->GetPixels() + int64_t(y) * bitmap->GetWidth();
      std::fill(row + clip.left, row + clip.right + 1, color);
    }
  }
  MColor color;
};

// 60 cells of 100 x 116, each a chain of five controls inset by 8 pixels.
struct Window {
  // Builds the window system and the MWindows instance before any control. That instance is global
  // and the destructor deletes it, so two Window objects must not be alive at the same time.
  Window() {
    system = new MNativeWindowSystem(std::make_unique<vellisant::platform::offscreen_backend>());
    MWindows::CreateInstance(nullptr, new vellisant::test::TestStyle, system);
    root = std::make_unique<Panel>(nullptr, MColor{20, 20, 20, 255});
    root->style = &style;
    root->controlType = MControlType::Window;
    root->size = {1000, 700};
    root->visibleRect = {0, 0, 999, 699};
    for (int cell = 0; cell < 60; ++cell) {
      MControlBase* parent = root.get();
      for (int depth = 0; depth < 5; ++depth) {
        auto* panel = new Panel(parent, MColor{uint8_t(40 * depth), uint8_t(cell * 4), 128, 255});
        // Only the outermost panel of a chain is placed on the grid; the others sit 8 pixels
        // inside their parent. Cell 23 starts at (300, 232), and the last row ends at 5 * 116 +
        // 112 = 692, within the 700 pixels.
        const int32_t inset = depth == 0 ? 0 : 8;
        panel->position =
            depth == 0 ? MControlBase::Point{(cell % 10) * 100, (cell / 10) * 116} : MControlBase::Point{inset, inset};
        // Each level loses 8 pixels on every side: widths run 96, 80, 64, 48, 32 and heights 112,
        // 96, 80, 64, 48.
        const int32_t w = 96 - 16 * depth, h = 112 - 16 * depth;
        panel->size = {w, h};
        panel->visibleRect = {0, 0, w - 1, h - 1};
        // Called from the outside inwards, so the parent's own position is already up to date when
        // the child's is worked out.
        panel->UpdateAbsolutePosition();
        parent = panel;
        // Holds all 300 panels, not just the innermost ones, in chain order: the panel at a given
        // cell and depth has index cell * 5 + depth, and a parent comes before its child.
        leaves.push_back(panel);
      }
    }
    system->CreateWindow(*root, MString(), false, {0, 0}, {1000, 700});
  }
  // The order matters: the native window goes while its root control still exists, the controls go
  // while the MWindows instance still exists, and the global pointer is cleared last because the
  // delete reads it.
  ~Window() {
    system->DestroyWindow(*root);
    root.reset();
    delete MWindows::GetInstance();
    MWindows::SetInstance(nullptr);
  }
  void FullRepaint() {
    // The flag is up only during this call, so that OneControl's later PaintWindow runs without
    // it.
    root->flags.fullRepaint = true;
    system->PaintWindow(*root, {0, 0, 1000, 700});
    root->flags.fullRepaint = false;
  }

  BenchStyle style;
  MNativeWindowSystem* system = nullptr;
  std::unique_ptr<Panel> root;
  std::vector<MControlBase*> leaves;
};

void FullRepaint(benchmark::State& state) {
  Window window;
  // The first repaint stays outside the timing, as it may include work that later ones do not
  // repeat.
  window.FullRepaint();
  for (auto _ : state) window.FullRepaint();
}
BENCHMARK(FullRepaint)->Unit(benchmark::kMillisecond);

void OneControl(benchmark::State& state) {
  Window window;
  window.FullRepaint();
  // The 48 x 48 control: the fourth of the first chain.
  MControlBase* control = window.leaves[3];
  // At depth 3 the panel is 48 x 64, so its height is cut to make it square; the repaint that
  // follows draws the new size before timing begins.
  control->size = {48, 48};
  control->visibleRect = {0, 0, 47, 47};
  window.FullRepaint();
  // Unlike visibleRect, the area given to PaintWindow ends one past the last pixel, just as
  // FullRepaint passes 1000 and 700.
  const MRect area{control->windowPosition.x, control->windowPosition.y, control->windowPosition.x + 48,
                   control->windowPosition.y + 48};
  for (auto _ : state) {
    MWindowControl::InvalidateWholeWindow(*control);
    window.system->PaintWindow(*window.root, area);
  }
}
BENCHMARK(OneControl)->Unit(benchmark::kMicrosecond);

// The composition step alone: our copy of each control's rectangle into the
// window image, and pixman's SRC composite of the same rectangles.
void CompositionBesidePixman(benchmark::State& state) {
  Window window;
  // The repaint has to come first, because the loop copies the images it leaves behind for each
  // control.
  window.FullRepaint();
  MBitmap& target = MWindowDescriptor::Of(*window.root)->backBuffer;
  std::vector<std::pair<MBitmap*, MControlBase*>> images;
  for (MControlBase* c : window.leaves) images.push_back({MRenderer_MBitmap::GetImage(*c), c});
  // The pixman images only wrap the bitmaps' pixels, so window must outlive them and unref frees
  // no pixel memory. The stride is in bytes: 1000 pixels of 4 bytes make 4000. Source and target
  // share one format, so SRC copies the pixels unchanged whatever their channel order.
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, 1000, 700, reinterpret_cast<uint32_t*>(target.GetPixels()), 4000);
  std::vector<pixman_image_t*> sources;
  for (auto& [image, c] : images)
    sources.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, image->GetWidth(), image->GetHeight(),
                                               reinterpret_cast<uint32_t*>(image->GetPixels()), image->GetWidth() * 4));
  MDrawerToMBitmap drawer(&target);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    // BitBlt takes an inclusive rectangle, hence the - 1, while pixman below takes width and
    // height; both cover the same pixels.
    for (auto& [image, c] : images)
      drawer.BitBlt({c->windowPosition.x, c->windowPosition.y, c->windowPosition.x + image->GetWidth() - 1,
                     c->windowPosition.y + image->GetHeight() - 1},
                    image, {0, 0}, 255, MColorOp::Copy);
    auto t1 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < images.size(); ++i)
      pixman_image_composite32(PIXMAN_OP_SRC, sources[i], nullptr, dst, 0, 0, 0, 0, images[i].second->windowPosition.x,
                               images[i].second->windowPosition.y, images[i].first->GetWidth(),
                               images[i].first->GetHeight());
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(t2 - t1).count();
  }
  // The ratio is taken from the summed times, so 3 ms against 2 ms gives 1.5. The benchmark's own
  // time per iteration covers both copies together.
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  for (pixman_image_t* s : sources) pixman_image_unref(s);
  pixman_image_unref(dst);
}
BENCHMARK(CompositionBesidePixman)->Unit(benchmark::kMicrosecond);

}  // namespace
