// The software line and polygon kernels beside cairo's image surface doing
// the same work, in one run: LineKernel and LineFKernel with Alphablend over
// 1,000 random segments in 1024 x 768 against cairo's anti-aliased stroke
// of width 1, and FillPolygon of a 20-point star against cairo's fill with
// anti-aliasing off. The ratio is our time over cairo's.
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/raster/LineFKernel.h"
#include "graphics/raster/LineKernel.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Both libraries get a drawing area of this size.
constexpr int kWidth = 1024, kHeight = 768, kSegments = 1000;
// The members run blue, green, red, alpha: cairo's sources below give the same ink as red 220,
// green 160, blue 40, alpha 200.
const MColor kInk{40, 160, 220, 200};

struct Segment {
  double x0, y0, x1, y1;
};

// Built on the first call and kept, so the benchmarks that call it all draw one identical list.
// Coordinates stay below 1023 and 767, so an end point cut to whole pixels still lies inside the
// bitmap.
const std::vector<Segment>& Segments() {
  static const std::vector<Segment> segments = [] {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> x(0, kWidth - 1), y(0, kHeight - 1);
    std::vector<Segment> s(kSegments);
    // Braces evaluate their values left to right, so the two distributions draw from the generator
    // in a fixed order.
    for (Segment& g : s) g = {x(random), y(random), x(random), y(random)};
    return s;
  }();
  return segments;
}

void FillTarget(MBitmap& bitmap) {
  const int64_t count = int64_t{bitmap.GetWidth()} * bitmap.GetHeight();
  for (int64_t i = 0; i < count; ++i) bitmap.GetPixels()[i] = {90, 140, 190, 255};
}

// The summed Euclidean length stands for the number of pixels drawn: a segment from (0, 0) to (3,
// 4) counts 5. Used as the item count, it makes the rate roughly pixels per second.
int64_t SegmentLengths() {
  double total = 0;
  for (const Segment& g : Segments()) total += std::hypot(g.x1 - g.x0, g.y1 - g.y0);
  return static_cast<int64_t>(total);
}

void BM_LineKernelAlphablend(benchmark::State& state) {
  MBitmap bitmap({kWidth, kHeight}, false);
  FillTarget(bitmap);
  for (auto _ : state) {
    for (const Segment& g : Segments()) {
      // This kernel takes whole pixels, so the casts drop the fractions: 12.7 becomes 12.
      // LineFKernel below gets the unrounded ends.
      LineKernel<MColorOp::Alphablend>(bitmap, {static_cast<int32_t>(g.x0), static_cast<int32_t>(g.y0)},
                                       {static_cast<int32_t>(g.x1), static_cast<int32_t>(g.y1)}, kInk);
    }
    // Makes the compiler treat the pixels as read, so that it can't drop the drawing. The bitmap
    // isn't refilled, so later passes blend over earlier ones.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * SegmentLengths());
}
BENCHMARK(BM_LineKernelAlphablend);

void BM_LineFKernelAlphablend(benchmark::State& state) {
  MBitmap bitmap({kWidth, kHeight}, false);
  FillTarget(bitmap);
  for (auto _ : state) {
    for (const Segment& g : Segments()) LineFKernel<MColorOp::Alphablend>(bitmap, {g.x0, g.y0}, {g.x1, g.y1}, kInk);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * SegmentLengths());
}
BENCHMARK(BM_LineFKernelAlphablend);

void BM_CairoStroke(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  // The background of FillTarget, given here as red, green, blue.
  cairo_set_source_rgb(cr, 190 / 255.0, 140 / 255.0, 90 / 255.0);
  cairo_paint(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_line_width(cr, 1.0);
  cairo_set_source_rgba(cr, 220 / 255.0, 160 / 255.0, 40 / 255.0, 200 / 255.0);
  for (auto _ : state) {
    // One stroke per segment, as the kernels draw one segment per call.
    for (const Segment& g : Segments()) {
      cairo_move_to(cr, g.x0, g.y0);
      cairo_line_to(cr, g.x1, g.y1);
      // Stroking also clears the path, so the next segment starts from an empty one.
      cairo_stroke(cr);
    }
    // Any drawing cairo still holds back is finished inside the timed loop.
    cairo_surface_flush(surface);
  }
  state.SetItemsProcessed(state.iterations() * SegmentLengths());
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoStroke);

// A 20-point star (10 tips) filling most of the bitmap.
std::vector<MVector2DT<int32_t>> Star() {
  std::vector<MVector2DT<int32_t>> points;
  for (int i = 0; i < 20; ++i) {
    // Points lie 18 degrees apart, clockwise from the top, with tips at even i. i = 0 gives (512,
    // 4); i = 1, on the inner radius, gives (561, 231); i = 10 gives (512, 764), still inside the
    // 768 rows.
    const double angle = i * 3.14159265358979 / 10.0, radius = (i % 2 == 0) ? 380.0 : 160.0;
    points.push_back(
        {static_cast<int32_t>(512 + radius * std::sin(angle)), static_cast<int32_t>(384 - radius * std::cos(angle))});
  }
  return points;
}

void BM_FillPolygonStar(benchmark::State& state) {
  MBitmap bitmap({kWidth, kHeight}, false);
  FillTarget(bitmap);
  MDrawerToMBitmap drawer(&bitmap);
  MPointList points;
  for (auto p : Star()) points.Add(p);
  for (auto _ : state) {
    drawer.FillPolygon(points, kInk, MColorOp::Alphablend);
    benchmark::ClobberMemory();
  }
  // One item is one whole star here, not a pixel.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FillPolygonStar);

void BM_CairoFillStar(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 190 / 255.0, 140 / 255.0, 90 / 255.0);
  cairo_paint(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgba(cr, 220 / 255.0, 160 / 255.0, 40 / 255.0, 200 / 255.0);
  const auto star = Star();
  for (auto _ : state) {
    // The path is rebuilt in each pass because cairo_fill clears it. The outline doesn't cross
    // itself, so the winding and even-odd rules would fill the same area.
    cairo_move_to(cr, star[0].x, star[0].y);
    for (size_t i = 1; i < star.size(); ++i) cairo_line_to(cr, star[i].x, star[i].y);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_surface_flush(surface);
  }
  state.SetItemsProcessed(state.iterations());
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoFillStar);

}  // namespace
