// Drawing a style's state image with Alphablend, in microseconds per draw:
// a 120 x 40 nine-patch button and a 400 x 300 framed panel with a gradient
// fill and an outline.
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "windowing/styles/MStyleImage.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The colour varies from pixel to pixel and alpha stays between 128 and 255, so no source pixel is
// fully transparent and partly transparent ones need real blending. Pixel (10, 5) becomes {90, 35,
// 128, 143}; red wraps at 256, so x = 31 gives 279 - 256 = 23.
void FillSource(MBitmap& bitmap) {
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x)
      bitmap.GetPixels()[y * bitmap.GetWidth() + x] = {static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 7), 128,
                                                       static_cast<uint8_t>(128 + ((x + y) & 127))};
}

void DrawNinePatch(benchmark::State& state, int32_t w, int32_t h, int32_t source, int32_t corner, bool colours) {
  MStyleStateImage set;
  MStyleImage& image = set.images[MStyleStateImage::Normal];
  image.defined = 1;
  auto b = std::make_unique<MStyleSizedBitmap>();
  // The corners come off both ends of each axis: a 24-pixel source with corners of 8 keeps a
  // middle of 8, which has to fill 104 of the button's 120 pixels.
  b->hcorner = b->vcorner = corner;
  b->bitmap.Create({source, source}, false);
  FillSource(b->bitmap);
  image.bitmaps.push_back(std::move(b));
  if (colours) {
    image.color = MColor::FromRGBA(90, 110, 160, 160);
    image.rectanglecolor = MColor::FromRGBA(20, 20, 20, 255);
    image.rectangleborderx = image.rectanglebordery = 2;
  }
  MBitmap target({w, h}, false);
  MDrawerToMBitmap drawer(&target);
  for (auto _ : state) {
    // Right and bottom are inclusive, hence w - 1 and h - 1.
    DrawStateImage(set, drawer, {0, 0, w - 1, h - 1}, kDrawStateEnabled);
    benchmark::ClobberMemory();
  }
}

void BM_NinePatchButton120x40(benchmark::State& state) { DrawNinePatch(state, 120, 40, 24, 8, false); }
void BM_FramedPanel400x300(benchmark::State& state) { DrawNinePatch(state, 400, 300, 32, 10, true); }

BENCHMARK(BM_NinePatchButton120x40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FramedPanel400x300)->Unit(benchmark::kMicrosecond);

}  // namespace
