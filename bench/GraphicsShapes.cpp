// The shape fronts of the bitmap drawer beside pixman and cairo's image
// surface doing the same work: plain fills against pixman's fill, blended
// fills against pixman's OVER of a solid colour, and the anti-aliased
// rounded rectangles and circles against cairo's anti-aliased fill and
// one-pixel stroke of the same shapes. Compare the times of each pair in
// one run.
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <pixman.h>

namespace {

// Members run blue, green, red, alpha, so this is the word 0xFFC87828 passed to pixman_fill below:
// C8 is red 200, 78 green 120, 28 blue 40.
constexpr MColor kOpaque{40, 120, 200, 255};
constexpr MColor kTranslucent{40, 120, 200, 200};
constexpr int kShapeWidth = 400, kShapeHeight = 200;

// The background is opaque, so its premultiplied and straight values are equal and pixman and
// cairo can read the pixels as they are. The count is multiplied in 64 bits.
void FillTarget(MBitmap& bitmap) {
  const int64_t count = int64_t{bitmap.GetWidth()} * bitmap.GetHeight();
  for (int64_t i = 0; i < count; ++i) bitmap.GetPixels()[i] = {90, 140, 190, 255};
}

// Views each four-byte pixel as one 32-bit word. With blue in the first byte, this matches
// a8r8g8b8 on a little-endian machine.
uint32_t* Bits(MBitmap& bitmap) { return reinterpret_cast<uint32_t*>(bitmap.GetPixels()); }

void BM_FillRectangleCopy(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  MBitmap target({w, h}, false);
  FillTarget(target);
  MDrawerToMBitmap drawer(&target);
  for (auto _ : state) {
    // The drawer's rectangles include their right and bottom edges: for w = 64 the columns are 0
    // to 63.
    drawer.FillRectangle({0, 0, w - 1, h - 1}, kOpaque, MColorOp::Copy);
    benchmark::DoNotOptimize(target.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}

void BM_PixmanFill(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  MBitmap target({w, h}, false);
  FillTarget(target);
  for (auto _ : state) {
    // The stride here counts 32-bit words, hence w; pixman_image_create_bits below wants bytes,
    // hence w * 4.
    pixman_fill(Bits(target), w, 32, 0, 0, w, h, 0xFFC87828u);
    benchmark::DoNotOptimize(target.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}

void BM_FillRectangleAlphablend(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  MBitmap target({w, h}, false);
  FillTarget(target);
  MDrawerToMBitmap drawer(&target);
  for (auto _ : state) {
    // Each pass blends onto the result of the one before, as the target is filled only once.
    drawer.FillRectangle({0, 0, w - 1, h - 1}, kTranslucent, MColorOp::Alphablend);
    benchmark::DoNotOptimize(target.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}

void BM_PixmanSolidOver(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  MBitmap target({w, h}, false);
  FillTarget(target);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, Bits(target), w * 4);
  // Multiplying by 257 spreads an 8-bit value over pixman's 16-bit range: 255 becomes 65535 and
  // 200 becomes 51400.
  const pixman_color_t colour{static_cast<uint16_t>(200 * 257), static_cast<uint16_t>(120 * 257),
                              static_cast<uint16_t>(40 * 257), static_cast<uint16_t>(200 * 257)};
  pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
  for (auto _ : state) {
    // The null mask means full coverage; the six zeros are the source, mask and target offsets.
    pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::DoNotOptimize(target.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
  pixman_image_unref(solid);
  pixman_image_unref(dst);
}

// The anti-aliased shapes, drawn in a translucent colour.
enum class Shape { FillRoundRectangle, RoundRectangle, FillCircle, Circle };

// The shape comes from the registrations at the end of the file. The switch runs inside the timed
// loop, as it does in BM_Cairo, so both sides carry its cost.
void BM_Drawer(benchmark::State& state, Shape shape) {
  MBitmap target({kShapeWidth, kShapeHeight}, false);
  FillTarget(target);
  MDrawerToMBitmap drawer(&target);
  const MRect rect{100, 70, 299, 129};  // 200 x 60
  for (auto _ : state) {
    switch (shape) {
      case Shape::FillRoundRectangle:
        drawer.FillRoundRectangle(rect, 8, kTranslucent, MColorOp::Alphablend);
        break;
      case Shape::RoundRectangle:
        drawer.RoundRectangle(rect, 8, kTranslucent, MColorOp::Alphablend);
        break;
      case Shape::FillCircle:
        // The middle pixel plus 50 on each side makes 101 pixels across, columns 150 to 250.
        drawer.FillCircle({200, 100}, 50, kTranslucent, MColorOp::Alphablend);
        break;
      case Shape::Circle:
        drawer.Circle({200, 100}, 50, kTranslucent, MColorOp::Alphablend);
        break;
    }
    benchmark::DoNotOptimize(target.GetPixels());
  }
}

// Pixel centres lie at half coordinates in cairo: the shapes are placed so
// that they cover the same pixels.
void RoundedPath(cairo_t* cr, double left, double top, double right, double bottom, double r) {
  // Starts without a current point, so the first arc isn't joined by a line to anything drawn
  // before.
  cairo_new_sub_path(cr);
  // Angles grow clockwise because y points down, and cairo_arc draws a line from the current point
  // to its start, which makes the straight sides. For (100, 70, 300, 130, 8) this arc runs from
  // (292, 70) to (300, 78), and the next one begins at (300, 122), which adds the right side.
  cairo_arc(cr, right - r, top + r, r, -M_PI / 2, 0);
  cairo_arc(cr, right - r, bottom - r, r, 0, M_PI / 2);
  cairo_arc(cr, left + r, bottom - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, left + r, top + r, r, M_PI, 3 * M_PI / 2);
  // The last arc ends on the top edge, so closing the path draws the top side.
  cairo_close_path(cr);
}

void BM_Cairo(benchmark::State& state, Shape shape) {
  MBitmap target({kShapeWidth, kShapeHeight}, false);
  FillTarget(target);
  // The surface draws straight into the bitmap's pixels without a copy, so the bitmap must outlive
  // it. The stride is in bytes.
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target.GetPixels()), CAIRO_FORMAT_ARGB32,
                                          kShapeWidth, kShapeHeight, kShapeWidth * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_line_width(cr, 1.0);
  // The same colour as kTranslucent, in red, green, blue order; cairo takes it unpremultiplied.
  cairo_set_source_rgba(cr, 200 / 255.0, 120 / 255.0, 40 / 255.0, 200 / 255.0);
  for (auto _ : state) {
    switch (shape) {
      case Shape::FillRoundRectangle:
        // Cairo's edges lie between pixels, so the inclusive columns 100 to 299 become 100 to 300.
        RoundedPath(cr, 100, 70, 300, 130, 8);
        cairo_fill(cr);
        break;
      case Shape::RoundRectangle:
        // A line of width 1 reaches half a pixel to each side of its path: the left side at 100.5
        // covers exactly column 100, the right side at 299.5 column 299.
        RoundedPath(cr, 100.5, 70.5, 299.5, 129.5, 8);
        cairo_stroke(cr);
        break;
      case Shape::FillCircle:
        // Radius 50.5 around 200.5 spans 150 to 251, the 101 columns of the drawer's disc.
        cairo_arc(cr, 200.5, 100.5, 50.5, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
      case Shape::Circle:
        // The stroke adds the outer half pixel itself, so the radius stays 50 and the ring's outer
        // edge still reaches 150 and 251.
        cairo_arc(cr, 200.5, 100.5, 50, 0, 2 * M_PI);
        cairo_stroke(cr);
        break;
    }
    // Cairo must finish its drawing before the pixels are read directly.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(target.GetPixels());
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace

// The two arguments arrive as range(0) and range(1), width and height.
BENCHMARK(BM_FillRectangleCopy)->Args({64, 64})->Args({1024, 768});
BENCHMARK(BM_PixmanFill)->Args({64, 64})->Args({1024, 768});
BENCHMARK(BM_FillRectangleAlphablend)->Args({64, 64})->Args({1024, 768});
BENCHMARK(BM_PixmanSolidOver)->Args({64, 64})->Args({1024, 768});
// The second argument becomes part of the benchmark's name, the third is passed on as the shape;
// equal names mark the pairs to compare.
BENCHMARK_CAPTURE(BM_Drawer, FillRoundRectangle, Shape::FillRoundRectangle);
BENCHMARK_CAPTURE(BM_Cairo, FillRoundRectangle, Shape::FillRoundRectangle);
BENCHMARK_CAPTURE(BM_Drawer, RoundRectangle, Shape::RoundRectangle);
BENCHMARK_CAPTURE(BM_Cairo, RoundRectangle, Shape::RoundRectangle);
BENCHMARK_CAPTURE(BM_Drawer, FillCircle, Shape::FillCircle);
BENCHMARK_CAPTURE(BM_Cairo, FillCircle, Shape::FillCircle);
BENCHMARK_CAPTURE(BM_Drawer, Circle, Shape::Circle);
BENCHMARK_CAPTURE(BM_Cairo, Circle, Shape::Circle);
