// The bitmap drawer's transfers beside pixman doing the same work, in
// destination Mpixel/s: BitBlt Copy against SRC, BitBlt and PatBlt with
// Alphablend (software kernels and the native blend) against OVER of a
// premultiplied source, and StretchBlt with Alphablend up 2x and down 0.5x
// against bilinear-scaled OVER. Compare each pair in one run; the ratio is
// our time over pixman's.
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

namespace {

// A source with every alpha, some transparent and some opaque stretches,
// as user-interface images have.
void FillSource(MBitmap& bitmap, bool premultiplied) {
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      // Diagonal bands of 8 x 8 blocks cycle through clear, opaque and mixed alpha. At y = 0, x =
      // 0 gives 0, x = 8 gives 255, and x = 16 gives 16 * 7 = 112.
      const int a = ((x / 8 + y / 8) % 3 == 0) ? 0 : ((x / 8 + y / 8) % 3 == 1) ? 255 : (x * 7 + y * 13) & 255;
      // Straight colours go through with m = 255 unchanged. Premultiplied ones shrink by their own
      // alpha, the form OVER expects: at x = 16, y = 0 with alpha 112 the first channel becomes 16
      // * 112 / 255 = 7 and the third 128 * 112 / 255 = 56.
      const int m = premultiplied ? a : 255;
      bitmap.GetPixels()[y * bitmap.GetWidth() + x] = {static_cast<uint8_t>((x & 255) * m / 255),
                                                       static_cast<uint8_t>((y & 255) * m / 255),
                                                       static_cast<uint8_t>(128 * m / 255), static_cast<uint8_t>(a)};
    }
  }
}

void FillTarget(MBitmap& bitmap) {
  // The width is widened before the multiplication, so the pixel count is formed in 64 bits.
  const int64_t count = int64_t{bitmap.GetWidth()} * bitmap.GetHeight();
  // At alpha 255 straight and premultiplied colours are the same numbers, so both libraries can
  // start from identical target pixels.
  for (int64_t i = 0; i < count; ++i) bitmap.GetPixels()[i] = {90, 140, 190, 255};
}

// The image borrows the bitmap's pixels instead of copying them, so the bitmap must outlive it,
// and the caller has to unref it. The stride is given in bytes and assumes rows of four-byte
// pixels with no padding.
pixman_image_t* Wrap(MBitmap& bitmap) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, bitmap.GetWidth(), bitmap.GetHeight(),
                                  reinterpret_cast<uint32_t*>(bitmap.GetPixels()), bitmap.GetWidth() * 4);
}

enum class Transfer { BitBltCopy, BitBltAlphablend, NativeBlend, PatBlt };

void BM_Drawer(benchmark::State& state, Transfer transfer) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  // The flag is true for NativeBlend alone. That case makes the same BitBlt call as
  // BitBltAlphablend, so the target bitmap is what separates the two figures.
  MBitmap target({w, h}, transfer == Transfer::NativeBlend);
  FillTarget(target);
  const bool tile = transfer == Transfer::PatBlt;
  // The 32 x 32 tile must agree with the pattern rectangle {0, 0, 31, 31} given to PatBlt below
  // and with the tile size in BM_Pixman.
  MBitmap source({tile ? 32 : w, tile ? 32 : h}, false);
  FillSource(source, false);
  MDrawerToMBitmap drawer(&target);
  // The corners are inclusive, hence the minus one: a 64 x 64 target is {0, 0, 63, 63}.
  const MRect dst{0, 0, w - 1, h - 1};
  // The target is not refilled between iterations, which would add a fill to the timing. Each
  // blend therefore lands on the result of the one before, here and in the pixman peers.
  for (auto _ : state) {
    switch (transfer) {
      case Transfer::BitBltCopy:
        drawer.BitBlt(dst, &source, {0, 0}, 255, MColorOp::Copy);
        break;
      case Transfer::BitBltAlphablend:
      case Transfer::NativeBlend:
        drawer.BitBlt(dst, &source, {0, 0}, 255, MColorOp::Alphablend);
        break;
      case Transfer::PatBlt:
        drawer.PatBlt(dst, &source, {0, 0, 31, 31}, 255, MColorOp::Alphablend);
        break;
    }
    benchmark::DoNotOptimize(target.GetPixels());
  }
  // Items are destination pixels, 786432 per iteration at 1024 x 768, so the reported rate can be
  // set directly against the pixman one.
  state.SetItemsProcessed(state.iterations() * w * h);
}

void BM_Pixman(benchmark::State& state, pixman_op_t op, bool tile) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  MBitmap target({w, h}, false);
  FillTarget(target);
  MBitmap source({tile ? 32 : w, tile ? 32 : h}, false);
  FillSource(source, true);
  pixman_image_t* dst = Wrap(target);
  pixman_image_t* src = Wrap(source);
  // Repeat makes source coordinates wrap every 32 pixels. Without it pixman reads transparent
  // outside the image, and all but the first 32 x 32 pixels of the target would be blended with
  // nothing.
  if (tile) pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
  for (auto _ : state) {
    // The null is the absent mask; the six zeros are the source, mask and destination origins.
    pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::DoNotOptimize(target.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
  // Unref frees the wrappers while the bitmaps they point into are still alive; the pixels
  // themselves go with the MBitmap objects at return.
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

// The scale follows from this and the registered sides: 512 is twice the source and 128 half of
// it. Changing it changes both ratios.
constexpr int kStretchSource = 256;

void BM_DrawerStretchBlt(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  MBitmap target({side, side}, false);
  FillTarget(target);
  MBitmap source({kStretchSource, kStretchSource}, false);
  FillSource(source, false);
  MDrawerToMBitmap drawer(&target);
  for (auto _ : state) {
    drawer.StretchBlt({0, 0, side - 1, side - 1}, &source, {0, 0, kStretchSource - 1, kStretchSource - 1}, 255,
                      MColorOp::Alphablend);
    benchmark::DoNotOptimize(target.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_PixmanBilinearOver(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  MBitmap target({side, side}, false);
  FillTarget(target);
  MBitmap source({kStretchSource, kStretchSource}, false);
  FillSource(source, true);
  pixman_image_t* dst = Wrap(target);
  pixman_image_t* src = Wrap(source);
  pixman_transform_t scale;
  // Pixman's transform maps destination to source, so the factor is the inverse of the
  // enlargement: side 512 gives 0.5 and side 128 gives 2.0. The cast matters, as 256 / 512 in
  // integers would be 0.
  const pixman_fixed_t factor = pixman_double_to_fixed(static_cast<double>(kStretchSource) / side);
  pixman_transform_init_scale(&scale, factor, factor);
  pixman_image_set_transform(src, &scale);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // Bilinear samples near the border reach past the source. At side 512 the first sample falls at
  // 0.25, left of the first pixel centre at 0.5; padding repeats the edge pixel there instead of
  // mixing in transparency.
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, side, side);
    benchmark::DoNotOptimize(target.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

// The text starts with an arrow because it continues the registration it follows. The first number
// of each pair arrives as range(0), the width, and the second as range(1), the height.
#define SIZES ->Args({64, 64})->Args({1024, 768})
BENCHMARK_CAPTURE(BM_Drawer, BitBltCopy, Transfer::BitBltCopy) SIZES;
BENCHMARK_CAPTURE(BM_Pixman, Src, PIXMAN_OP_SRC, false) SIZES;
BENCHMARK_CAPTURE(BM_Drawer, BitBltAlphablend, Transfer::BitBltAlphablend) SIZES;
BENCHMARK_CAPTURE(BM_Drawer, NativeBlend, Transfer::NativeBlend) SIZES;
BENCHMARK_CAPTURE(BM_Pixman, Over, PIXMAN_OP_OVER, false) SIZES;
BENCHMARK_CAPTURE(BM_Drawer, PatBlt, Transfer::PatBlt) SIZES;
BENCHMARK_CAPTURE(BM_Pixman, OverTiled, PIXMAN_OP_OVER, true) SIZES;
BENCHMARK(BM_DrawerStretchBlt)->ArgName("side")->Arg(512)->Arg(128);
BENCHMARK(BM_PixmanBilinearOver)->ArgName("side")->Arg(512)->Arg(128);

}  // namespace
