// Sizing control contents with DejaVu Sans at 12 pixels: the width for a
// three-line height of a 300-character caption, beside the same halving
// search run with Pango's line breaking; and the size of 200 menu-item
// contents (text and icon), beside Pango measuring the same texts (time
// per content).

#include "controls/content/MContentDrawing.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "graphics/base/MStyle.h"
#include "streams/module/MModule.h"
#include "values/MContentRef.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <pango/pangocairo.h>
#include <string>
#include <vector>

namespace {

const char* const kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr double kSize = 12;

// Names the font by its file path, so that the measured font does not depend on a lookup by family
// name.
class FileDescriptor : public MFontDescriptor {
 public:
  explicit FileDescriptor(const char* path) { filePath_ = MString::CreateCopy(path); }
};

// Stands in for a real drawer while contents are measured: whichever standard font or icon is
// asked for, it hands out the one DejaVu font or the one 16 x 16 bitmap. Both belong to the
// drawer, so the pointers are good only as long as it lives.
class MeasureDrawer : public MDrawer {
 public:
  MeasureDrawer() {
    font.LoadFromFile(FileDescriptor(kRegular));
    font.SetSize(kSize, 0);
    icon.Create({16, 16}, false);
  }
  MFont* GetFont(MStdFont) const override { return &font; }
  int32_t GetMetric(MStdMetric metric) const override {
    // Spacing and border inside a content are 3 pixels, other metrics 1; these values enter the
    // measured sizes.
    return metric == MStdMetric::XSpaceInMContent || metric == MStdMetric::XBorderInMContent ? 3 : 1;
  }
  MBitmap* GetIcon(MStdIcon) const override { return &icon; }

  // Mutable because the const getters return non-const pointers to these members.
  mutable MFont font;
  mutable MBitmap icon;
};

// On false the benchmark is already marked as skipped, and the caller must return without entering
// its timed loop.
bool HaveFont(benchmark::State& state) {
  if (std::filesystem::exists(kRegular)) return true;
  state.SkipWithError("fonts-dejavu-core is not installed");
  return false;
}

std::string Caption300() {
  std::string caption;
  while (caption.size() < 300) caption += "Feedback of the band's flanger, in percent. ";
  // The sentence has 44 characters, so seven copies make 308 and the cut leaves 300; the text ends
  // inside the seventh copy, after "in p".
  caption.resize(300);
  return caption;
}

void BM_CaptionWidthForHeight(benchmark::State& state) {
  if (!HaveFont(state)) return;
  MModule module;
  {
    // The inner block destroys the drawer, and with it the font, before the module declared
    // outside it.
    MeasureDrawer drawer;
    const MTextSource source{MString::CreateCopy(Caption300().c_str()), &drawer.font, 0};
    // Taken from the font's own line height, so the search looks for a width at which the caption
    // fits in three lines.
    const int32_t height = 3 * drawer.font.GetLineHeight();
    int32_t width = 0;
    for (auto _ : state) {
      width = GetTextWidthForHeight(source, height, 0);
      benchmark::DoNotOptimize(width);
    }
    state.counters["width"] = width;
  }
}
BENCHMARK(BM_CaptionWidthForHeight)->Unit(benchmark::kMicrosecond);

// The same search: widest word and unwrapped width, then halving.
void BM_CaptionWidthForHeightPango(benchmark::State& state) {
  if (!HaveFont(state)) return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  cairo_t* cr = cairo_create(surface);
  // Pango sizes are in points: at the 96 dpi that Pango assumes for cairo by default, 9 points are
  // 12 pixels, matching kSize.
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 9");
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_font_description(layout, font);
  // Word wrapping never splits a word, so a word wider than the limit sticks out. The search
  // relies on this to read the widest word from a tiny width.
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  const std::string caption = Caption300();
  pango_layout_set_text(layout, caption.c_str(), -1);
  int lineHeight = 0;
  {
    int w = 0;
    // A width of -1 turns wrapping off; the caption has no line feeds, so the layout's height is
    // that of one line.
    pango_layout_set_width(layout, -1);
    pango_layout_get_pixel_size(layout, &w, &lineHeight);
  }
  const int height = 3 * lineHeight;
  int width = 0;
  for (auto _ : state) {
    pango_layout_set_width(layout, -1);
    int hi = 0, h = 0;
    pango_layout_get_pixel_size(layout, &hi, &h);
    int lo = 0;
    pango_layout_set_width(layout, 1);  // every word on its own line
    pango_layout_get_pixel_size(layout, &lo, &h);
    // hi is always a width at which the text fits, starting from the unwrapped one; lo starts at
    // the widest word and moves up to widths that were too narrow. The loop ends when they are at
    // most one pixel apart.
    while (hi - lo > 1) {
      const int mid = (hi + lo) / 2;
      pango_layout_set_width(layout, mid * PANGO_SCALE);
      int w = 0;
      pango_layout_get_pixel_size(layout, &w, &h);
      if (h <= height) {
        // Takes the width the lines really fill, not the limit tried, which skips widths that
        // would give the same breaks. With lo 60 and hi 1800, mid is 930; if the three lines reach
        // only 915, hi becomes 915.
        hi = w;
      } else {
        lo = mid;
      }
    }
    width = hi;
    benchmark::DoNotOptimize(width);
  }
  state.counters["width"] = width;
  g_object_unref(layout);
  pango_font_description_free(font);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CaptionWidthForHeightPango)->Unit(benchmark::kMicrosecond);

// For example, 17 gives "Preset 17  Ctrl+7".
std::string MenuText(int i) { return "Preset " + std::to_string(i) + "  Ctrl+" + std::to_string(i % 10); }

void BM_MenuItemContents(benchmark::State& state) {
  if (!HaveFont(state)) return;
  MModule module;
  {
    MeasureDrawer drawer;
    std::vector<MContentRef> contents;
    // The contents are built before the timed loop, so only their measuring is timed, not the
    // making of strings and references.
    for (int i = 0; i < 200; ++i) {
      contents.push_back(MContentRef::FromTextAndIcon(MString::CreateCopy(MenuText(i).c_str()), MStdIcon::Load,
                                                      MContentData::kLeftOfText));
    }
    for (auto _ : state) {
      for (const MContentRef& content : contents) {
        int32_t w = 0, h = 0;
        content.GetData().ComputeSize(content, drawer, w, h);
        // The sum depends on both results, which keeps the compiler from dropping either.
        benchmark::DoNotOptimize(w + h);
      }
    }
    // Counts single contents, 200 per iteration, so that the rate can be compared with the Pango
    // run, which counts its texts the same way.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(contents.size()));
  }
}
BENCHMARK(BM_MenuItemContents)->Unit(benchmark::kMicrosecond);

void BM_MenuItemContentsPango(benchmark::State& state) {
  if (!HaveFont(state)) return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  cairo_t* cr = cairo_create(surface);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 9");
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_font_description(layout, font);
  std::vector<std::string> texts;
  for (int i = 0; i < 200; ++i) texts.push_back(MenuText(i));
  for (auto _ : state) {
    for (const std::string& text : texts) {
      // Setting the text discards the layout's previous lines, so the size query below has to
      // shape and measure again. Only text is measured here; the icon has no counterpart.
      pango_layout_set_text(layout, text.c_str(), -1);
      int w = 0, h = 0;
      pango_layout_get_pixel_size(layout, &w, &h);
      benchmark::DoNotOptimize(w + h);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.size()));
  g_object_unref(layout);
  pango_font_description_free(font);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_MenuItemContentsPango)->Unit(benchmark::kMicrosecond);

}  // namespace
