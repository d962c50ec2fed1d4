// One editor update of the meters (µs per update; the editor updates every
// 100 ms, the goal is under 1 ms), off-screen in the build's default style:
// the top panel's four meters of eight channels, and the band editor's ten
// two-channel meters. An update is UpdateDisplay on every meter and the
// repaint of its bars (200 pixels high) and, on the top panel, of its peak
// buttons.
#include "controls/buttons/MButton.h"
#include "controls/core/MControl.h"
#include "display/offscreen/offscreen_backend.h"
#include "editors/meters/MPeakMeter.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MModule.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/styles/MTexturedStyle.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// Each benchmark sets up a Context with a window system, a root window and one bitmap, creates its
// meters under that root and lets Feed push a block into every channel. Only then does the timed
// loop start, calling UpdateDisplay and Paint on one meter after another. All meters draw onto the
// same bitmap, so each overwrites the one before, and the result is a cost, not a picture.
constexpr int32_t kHeight = 200;

struct Context {
  Context() {
    system = new MNativeWindowSystem(std::make_unique<vellisant::platform::offscreen_backend>());
    auto* style = new MTexturedStyle;
    MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
    style->Load(file);
    MWindows::CreateInstance(&module, style, system);
    root = std::make_unique<MControl>(nullptr, MString("window"));
    root->InitAsWindow(nullptr, MString(), false, {0, 0}, {800, 300});
    image.Create({40, kHeight}, false);
  }
  // The root window goes first, while the window system is still there. The instance pointer is
  // cleared after the delete, so that the next benchmark's Context does not start with a dangling
  // one.
  ~Context() {
    root.reset();
    delete MWindows::GetInstance();
    MWindows::SetInstance(nullptr);
  }

  template <class Item>
  void Paint(Item& meter) {
    for (MBarMeter* bar : meter.bars) {
      // Empty slots and hidden bars cost no drawing, so the time depends on how many bars are
      // visible.
      if (bar == nullptr || !bar->flags.visible) continue;
      // The rectangle is set by hand to the size being measured; its bottom edge, 199, is the
      // bitmap's last row.
      bar->clientRect = {0, 0, 5, kHeight - 1};
      // A new drawer is made for every bar, so its construction is part of the measured time.
      MDrawerUsingStyle<MDrawerToMBitmap> drawer(bar, &image, false);
      bar->DrawContent(drawer);
    }
    if (meter.peakButton != nullptr) {
      meter.peakButton->clientRect = {0, 0, 31, 15};
      MDrawerUsingStyle<MDrawerToMBitmap> drawer(meter.peakButton, &image, false);
      meter.peakButton->DrawContent(drawer);
    }
  }

  MModule module;  // FreeType
  MNativeWindowSystem* system = nullptr;
  std::unique_ptr<MControl> root;
  MBitmap image;
};

template <class Item>
void Feed(Item& meter, int32_t channels) {
  std::vector<float> block(256);
  // A sawtooth with a period of 17 samples, rising in steps of 0.05: i = 0 gives -0.4, i = 16
  // gives 0.4, and i = 17 starts again at -0.4.
  for (size_t i = 0; i < block.size(); ++i) block[i] = float(i % 17) / 20.0f - 0.4f;
  for (int32_t c = 0; c < channels; ++c) meter.ProcessBlock(c, block.data(), int32_t(block.size()));
}

void TopPanelMeterUpdate(benchmark::State& state) {
  Context context;
  using Top = MTopPanelPeakMeter;
  std::vector<Top::Item*> meters = {new Top::PeakMeter(context.root.get(), MString("In")),
                                    new Top::PeakMeter(context.root.get(), MString("Side")),
                                    new Top::PeakMeter(context.root.get(), MString("Out")),
                                    new Top::GainReductionMeterLogarithmic(context.root.get(), MString("R"), 1, -20.0)};
  for (Top::Item* meter : meters) Feed(*meter, 8);
  // No audio is fed inside the loop, so the time covers display work alone.
  for (auto _ : state) {
    for (Top::Item* meter : meters) {
      meter->UpdateDisplay();
      context.Paint(*meter);
    }
    benchmark::DoNotOptimize(context.image.GetPixels());
  }
}
BENCHMARK(TopPanelMeterUpdate)->Unit(benchmark::kMicrosecond);

void BandEditorMeterUpdate(benchmark::State& state) {
  Context context;
  using Band = MBandPeakMeter;
  std::vector<Band::Item*> meters;
  for (int32_t i = 0; i < 10; ++i) meters.push_back(new Band::PeakMeter(context.root.get(), MString("Band")));
  for (Band::Item* meter : meters) Feed(*meter, 2);
  for (auto _ : state) {
    for (Band::Item* meter : meters) {
      meter->UpdateDisplay();
      context.Paint(*meter);
    }
    benchmark::DoNotOptimize(context.image.GetPixels());
  }
}
BENCHMARK(BandEditorMeterUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
