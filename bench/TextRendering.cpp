// Text output: a 40-character label drawn with cached glyphs, beside cairo
// drawing the same label in the same font file and size onto its image
// surface (glyphs per second, one run); rendering glyphs on first use; and
// the scan of this machine's font folders.

#include "foundation/MString.h"
#include "graphics/AlignedTextOut.h"
#include "graphics/MBitmap.h"
#include "graphics/MFont.h"
#include "streams/module/MModule.h"

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kLabel = "Crossover 1: 240 Hz, feedback 35 %, wet 0";  // 40 characters
constexpr double kSize = 12;
constexpr int kWidth = 400;
constexpr int kHeight = 20;

// Sets the inherited file path directly, so a font can be loaded from a known file without
// scanning the system's fonts first.
class TestDescriptor : public MFontDescriptor {
 public:
  explicit TestDescriptor(const char* path) { filePath_ = MString::CreateCopy(path); }
};

// SkipWithError only marks the run as failed and does not leave the benchmark, so callers must
// return at once when this gives false.
bool HaveFont(benchmark::State& state) {
  if (std::filesystem::exists(kFontFile)) return true;
  state.SkipWithError("fonts-dejavu-core is not installed");
  return false;
}

void BM_CachedLabel(benchmark::State& state) {
  if (!HaveFont(state)) return;
  MModule module;
  {
    MFont font;
    font.LoadFromFile(TestDescriptor(kFontFile));
    font.SetSize(kSize, 0);
    MBitmap target({kWidth, kHeight}, false);
    std::fill(target.GetPixels(), target.GetPixels() + kWidth * kHeight, MColor{0, 0, 0, 0});
    const MString label(kLabel);
    const MRect rect{0, 0, kWidth - 1, kHeight - 1};
    // One draw before the loop fills the glyph cache; without it the first timed pass would also
    // pay for the rendering that BM_FirstUseGlyphs measures.
    AlignedTextOutToBitmap(&target, 0, &font, rect, label, 0, {255, 255, 255, 255}, MColorOp::Alphablend);
    for (auto _ : state) {
      AlignedTextOutToBitmap(&target, 0, &font, rect, label, 0, {255, 255, 255, 255}, MColorOp::Alphablend);
      benchmark::ClobberMemory();
    }
    // One item is one character of the label; strlen may count them because the text is plain
    // ASCII, one byte each.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::strlen(kLabel)));
  }
}
BENCHMARK(BM_CachedLabel)->Iterations(10000);

void BM_CachedLabelCairo(benchmark::State& state) {
  if (!HaveFont(state)) return;
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  FT_Face face = nullptr;
  FT_New_Face(library, kFontFile, 0, &face);
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_font_face(cr, cairoFace);
  cairo_set_font_size(cr, kSize);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  // Cairo places text by its baseline, not its top edge, so y = 12 puts the letters inside the
  // 20-pixel surface.
  cairo_move_to(cr, 0, kSize);
  cairo_show_text(cr, kLabel);
  for (auto _ : state) {
    // cairo_show_text moves the current point to the end of the text, so each pass has to return
    // to the start or the label would run off the surface.
    cairo_move_to(cr, 0, kSize);
    cairo_show_text(cr, kLabel);
    // Finishes any drawing still pending on the surface, so that its cost falls inside the timed
    // pass.
    cairo_surface_flush(surface);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::strlen(kLabel)));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(cairoFace);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_CachedLabelCairo)->Iterations(10000);

void BM_FirstUseGlyphs(benchmark::State& state) {
  if (!HaveFont(state)) return;
  MModule module;
  {
    MFont font;
    font.LoadFromFile(TestDescriptor(kFontFile));
    const MString label(kLabel);
    for (auto _ : state) {
      // The timer stands still while the cache is emptied, which leaves only the glyph requests in
      // the result.
      state.PauseTiming();
      font.SetSize(kSize, 0);  // empties the cache
      state.ResumeTiming();
      for (int32_t i = 0; i < label.GetLength(); ++i) benchmark::DoNotOptimize(font.GetGlyph(label[i]));
    }
    // Items are glyph requests, not distinct glyphs: the second "o" of "Crossover" counts again
    // although its glyph was already requested in the same pass.
    state.SetItemsProcessed(state.iterations() * label.GetLength());
  }
}
BENCHMARK(BM_FirstUseGlyphs);

void BM_FontScan(benchmark::State& state) {
  MModule module;
  for (auto _ : state) {
    // Releasing first makes each pass build the list from nothing instead of meeting the one left
    // by the pass before.
    MFont::ReleaseSystemFonts();
    MFont::ReScanSystemFonts();
  }
  state.counters["faces"] = MFont::GetSystemFonts().GetCount();
}
BENCHMARK(BM_FontScan)->Unit(benchmark::kMillisecond);

}  // namespace
