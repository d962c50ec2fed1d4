// The native alpha blend and the Alphablend alpha-mask kernel, each beside
// pixman doing the same work: OVER of a premultiplied source through a
// solid mask (the constant alpha), and OVER of a solid colour through an a8
// mask. Compare the times of each pair in one run.
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/native/MNativeDC.h"
#include "graphics/raster/AlphaMaskKernel.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <pixman.h>
#include <vector>

namespace {

constexpr uint8_t kConstantAlpha = 200;

// A premultiplied source with every alpha, some transparent and some
// opaque stretches, as user-interface images have.
void FillSource(MBitmap& bitmap) {
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      const int a = ((x / 8 + y / 8) % 3 == 0) ? 0 : ((x / 8 + y / 8) % 3 == 1) ? 255 : (x * 7 + y * 13) & 255;
      bitmap.GetPixels()[y * bitmap.GetWidth() + x] = {static_cast<uint8_t>((x & 255) * a / 255),
                                                       static_cast<uint8_t>((y & 255) * a / 255),
                                                       static_cast<uint8_t>(a / 2), static_cast<uint8_t>(a)};
    }
  }
}

void FillTarget(MBitmap& bitmap) {
  const int64_t count = int64_t{bitmap.GetWidth()} * bitmap.GetHeight();
  for (int64_t i = 0; i < count; ++i) bitmap.GetPixels()[i] = {90, 140, 190, 255};
}

void BM_NativeAlphaBlend(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  MBitmap target({w, h}, true);
  FillTarget(target);
  MBitmap source({w, h}, true);
  FillSource(source);
  // Already premultiplied: the block itself is the blend source.
  MSysBitmap& sys = *source.GetSysBitmap();
  MNativeDC dst = MNativeDC::CreateMemoryDC(*target.GetSysBitmap());
  MNativeDC src = MNativeDC::CreateMemoryDC(sys);
  for (auto _ : state) {
    dst.AlphaBlend(0, 0, w - 1, h - 1, src, 0, 0, w - 1, h - 1, kConstantAlpha, true);
    benchmark::DoNotOptimize(target.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
  src.SelectObject(sys);
  dst.SelectObject(*target.GetSysBitmap());
}

void BM_PixmanOverSolidMask(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  MBitmap target({w, h}, false);
  FillTarget(target);
  MBitmap source({w, h}, false);
  FillSource(source);
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, reinterpret_cast<uint32_t*>(target.GetPixels()), w * 4);
  pixman_image_t* src =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, reinterpret_cast<uint32_t*>(source.GetPixels()), w * 4);
  const pixman_color_t alpha{0, 0, 0, static_cast<uint16_t>(kConstantAlpha * 257)};
  pixman_image_t* mask = pixman_image_create_solid_fill(&alpha);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::DoNotOptimize(target.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
  pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

// Anti-aliased discs in cells of 64 x 64, radius 24: empty and full
// sectors with blocks along the edges, as symbols and large glyphs have.
// Masks of one cell (a symbol) and of 8 x 8 cells.
uint8_t DiscCoverage(int u, int v) {
  const int cu = (u / 64) * 64 + 32, cv = (v / 64) * 64 + 32;
  const double d = std::hypot(u + 0.5 - cu, v + 0.5 - cv);
  const double c = 24.0 - d;
  return static_cast<uint8_t>(c <= 0 ? 0 : c >= 1 ? 255 : std::lround(c * 255));
}

void MakeMask(MAlphaMask& mask, int side, bool runList) {
  mask.Create(side, side);
  for (int v = 0; v < side; ++v) {
    for (int u = 0; u < side; ++u) mask.SetCoverage(u, v, DiscCoverage(u, v));
  }
  // Whole sectors of one value back to single bytes, as stored masks keep
  // them.
  for (int i = 0; i < mask.GetSectorsPerRow() * mask.GetSectorRows(); ++i) {
    MAlphaMaskSector& s = mask.GetSectors()[i];
    if (s.block == nullptr) continue;
    bool uniform = true;
    for (int k = 1; k < 256 && uniform; ++k) uniform = s.block[k] == s.block[0];
    if (uniform) {
      s.uniform = s.block[0];
      std::free(s.block);
      s.block = nullptr;
    }
  }
  if (runList) mask.BuildRunList();
}

const MColor kSolid{160, 80, 40, 255};

void BM_AlphaMaskKernelAlphablend(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const bool runList = state.range(1) != 0;
  MAlphaMask mask;
  MakeMask(mask, side, runList);
  MBitmap target({side, side}, false);
  FillTarget(target);
  for (auto _ : state) {
    MRect r{0, 0, side - 1, side - 1};
    AlphaMaskKernel<MColorOp::Alphablend>(target, r, mask, 0, 0, kSolid);
    benchmark::DoNotOptimize(target.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_PixmanOverA8Mask(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  std::vector<uint8_t> coverage(side * side);
  for (int v = 0; v < side; ++v) {
    for (int u = 0; u < side; ++u) coverage[v * side + u] = DiscCoverage(u, v);
  }
  MBitmap target({side, side}, false);
  FillTarget(target);
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side, reinterpret_cast<uint32_t*>(target.GetPixels()), side * 4);
  pixman_image_t* mask =
      pixman_image_create_bits(PIXMAN_a8, side, side, reinterpret_cast<uint32_t*>(coverage.data()), side);
  const pixman_color_t solid{static_cast<uint16_t>(kSolid.red * 257), static_cast<uint16_t>(kSolid.green * 257),
                             static_cast<uint16_t>(kSolid.blue * 257), 0xFFFF};
  pixman_image_t* src = pixman_image_create_solid_fill(&solid);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, side, side);
    benchmark::DoNotOptimize(target.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
  pixman_image_unref(src);
  pixman_image_unref(mask);
  pixman_image_unref(dst);
}

// The shortest of the repetitions is the least disturbed by other work on
// the machine: run with --benchmark_repetitions=N.
double Shortest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

BENCHMARK(BM_NativeAlphaBlend)->Args({64, 64})->Args({1024, 768})->ComputeStatistics("min", Shortest);
BENCHMARK(BM_PixmanOverSolidMask)->Args({64, 64})->Args({1024, 768})->ComputeStatistics("min", Shortest);
BENCHMARK(BM_AlphaMaskKernelAlphablend)
    ->ArgNames({"side", "runlist"})
    ->ArgsProduct({{64, 512}, {0, 1}})
    ->ComputeStatistics("min", Shortest);
BENCHMARK(BM_PixmanOverA8Mask)->ArgName("side")->Arg(64)->Arg(512)->ComputeStatistics("min", Shortest);

}  // namespace
