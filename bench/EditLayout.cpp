// The edit control's line layout with DejaVu Sans at 12 pixels: laying out
// a wrapped multi-line text of 100 KB in a 600-pixel area, and a keystroke
// in its middle (InsertChar, which lays the whole text out again), beside
// Pango wrapping the same text in the same width (time per call). Goal: a
// keystroke under 5 ms.

#include "controls/edit/MEdit.h"
#include "graphics/MFont.h"
#include "graphics/base/TestStyle.h"
#include "streams/module/MModule.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <pango/pangocairo.h>
#include <string>

namespace {

const char* const kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int32_t kWidth = 600;
constexpr size_t kTextSize = 100 * 1024;

class FileDescriptor : public MFontDescriptor {
 public:
  explicit FileDescriptor(const char* path) { filePath_ = MString::CreateCopy(path); }
};

class FontStyle : public vellisant::test::TestStyle {
 public:
  FontStyle() {
    font.LoadFromFile(FileDescriptor(kRegular));
    font.SetSize(12, 0);
  }
  MFont* GetFont(MStdFont, const MControlBase*, uint8_t) override { return &font; }
  MFont font;
};

bool HaveFont(benchmark::State& state) {
  if (std::filesystem::exists(kRegular)) return true;
  state.SkipWithError("fonts-dejavu-core is not installed");
  return false;
}

// Paragraphs of prose, a line feed after every fifth sentence.
std::string Text() {
  std::string text;
  for (int i = 0; text.size() < kTextSize; ++i) {
    text += "The flanger of band " + std::to_string(i % 6 + 1) +
            " sweeps its delay between the pre-delay and the depth, fed back through the saturation. ";
    if (i % 5 == 4) text += "\n";
  }
  text.resize(kTextSize);
  return text;
}

// An edit laid out like one of 600 x 400 pixels, without a window.
struct Fixture {
  Fixture() : previous(GetDefaultStyle()) {
    SetDefaultStyle(&style);
    edit = new MMultiLineEdit(nullptr, MString("edit"), MString::CreateCopy(Text().c_str()), false);
    edit->clientRect = {0, 0, kWidth - 1, 399};
  }
  ~Fixture() {
    delete edit;
    SetDefaultStyle(previous);
  }
  MStyle* previous;
  FontStyle style;
  MEdit* edit;
};

void BM_EditUpdateTextLines(benchmark::State& state) {
  if (!HaveFont(state)) return;
  MModule module;
  {
    Fixture f;
    for (auto _ : state) {
      f.edit->UpdateTextLines();
      benchmark::DoNotOptimize(f.edit->lines.GetCount());
    }
    state.counters["lines"] = f.edit->lines.GetCount();
  }
}
BENCHMARK(BM_EditUpdateTextLines)->Unit(benchmark::kMillisecond);

// 1,000 characters typed in the middle, one after the other.
void BM_EditInsertChar(benchmark::State& state) {
  if (!HaveFont(state)) return;
  MModule module;
  {
    Fixture f;
    double seconds = 0;
    int64_t calls = 0;
    for (auto _ : state) {
      state.PauseTiming();
      f.edit->SetText(MString::CreateCopy(Text().c_str()));
      f.edit->SetCursorPos(int32_t(kTextSize / 2));
      state.ResumeTiming();
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < 1000; ++i) f.edit->InsertChar(i % 7 == 6 ? u' ' : u'x');
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      calls += 1000;
    }
    state.counters["ms_per_call"] = 1000.0 * seconds / double(calls);
  }
}
BENCHMARK(BM_EditInsertChar)->Unit(benchmark::kMillisecond)->Iterations(3);

struct PangoFixture {
  PangoFixture() {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    cr = cairo_create(surface);
    font = pango_font_description_from_string("DejaVu Sans 9");
    layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_width(layout, kWidth * PANGO_SCALE);
  }
  ~PangoFixture() {
    g_object_unref(layout);
    pango_font_description_free(font);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  cairo_surface_t* surface;
  cairo_t* cr;
  PangoFontDescription* font;
  PangoLayout* layout;
};

void BM_EditUpdateTextLinesPango(benchmark::State& state) {
  if (!HaveFont(state)) return;
  PangoFixture f;
  const std::string text = Text();
  for (auto _ : state) {
    pango_layout_set_text(f.layout, text.c_str(), int(text.size()));
    benchmark::DoNotOptimize(pango_layout_get_line_count(f.layout));
  }
  state.counters["lines"] = pango_layout_get_line_count(f.layout);
}
BENCHMARK(BM_EditUpdateTextLinesPango)->Unit(benchmark::kMillisecond);

// The same keystrokes: the text changed in the middle, wrapped again (20
// of them: Pango takes a tenth of a second for each).
void BM_EditInsertCharPango(benchmark::State& state) {
  if (!HaveFont(state)) return;
  PangoFixture f;
  double seconds = 0;
  int64_t calls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = Text();
    size_t at = kTextSize / 2;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
      text.insert(at++, 1, i % 7 == 6 ? ' ' : 'x');
      pango_layout_set_text(f.layout, text.c_str(), int(text.size()));
      benchmark::DoNotOptimize(pango_layout_get_line_count(f.layout));
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    calls += 20;
  }
  state.counters["ms_per_call"] = 1000.0 * seconds / double(calls);
}
BENCHMARK(BM_EditInsertCharPango)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
