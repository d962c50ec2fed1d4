// The gallery's sample window (every control class, 800 x 600) in the
// build's default style on the off-screen backend, beside cairo drawing the
// same window's plates (one rounded rectangle with a vertical gradient and
// a border for each control) and texts (each control's text, in the style's
// font file and size) onto an image surface of the window's size, in the
// same run.
//
// "ratio": our full repaint over cairo's drawing of the same window (goal
// at most 1.5). "frames": the time from the window made to its first
// painted frame over one full repaint (goal at most 2).
#include "controls/content/MControlContent.h"
#include "controls/core/MControl.h"
#include "display/offscreen/offscreen_backend.h"
#include "gallery/SampleWindow.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MModule.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/styles/MTexturedStyle.h"

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ctime>
#include <filesystem>
#include <ft2build.h>
#include <memory>
#include <string>
#include <vector>
#include FT_FREETYPE_H

namespace {

// The painting thread's own CPU time: the ratios hold on a busy machine,
// where wall time also counts the other programs' turns.
struct Clock {
  using time_point = double;
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
  }
};

const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int32_t kWidth = 800, kHeight = 600;

struct Plate {
  double x, y, w, h;
  std::string text;
};

std::string Utf8(const MString& text) {
  std::string out;
  for (int32_t i = 0; i < text.GetLength(); ++i) out += char(text.GetChar(i) < 0x80 ? text.GetChar(i) : '?');
  return out;
}

void Collect(MControlBase& control, std::vector<Plate>& plates) {
  if (control.controlType != MControlType::Empty && control.flags.visible) {
    Plate plate{double(control.windowPosition.x), double(control.windowPosition.y), double(control.size.x),
                double(control.size.y), std::string()};
    if (auto* content = dynamic_cast<MControlContent*>(&control)) {
      const MContentRef ref = content->GetContent();
      if (!ref.IsNull()) plate.text = Utf8(ref.GetData().GetText());
    } else if (auto* c = dynamic_cast<MControl*>(&control)) {
      plate.text = Utf8(c->caption);
    }
    plates.push_back(plate);
  }
  for (int32_t i = 0; i < control.children.GetCount(); ++i) Collect(*control.children[i], plates);
}

// The GUI context on the off-screen backend with the default style.
struct Context {
  Context() {
    system = new MNativeWindowSystem(std::make_unique<vellisant::platform::offscreen_backend>());
    auto* style = new MTexturedStyle;
    MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
    style->Load(file);
    MWindows::CreateInstance(&module, style, system);
  }
  ~Context() {
    delete MWindows::GetInstance();
    MWindows::SetInstance(nullptr);
  }
  void FullRepaint(MControl& window) {
    window.flags.fullRepaint = true;
    system->PaintWindow(window, {0, 0, kWidth, kHeight});
    window.flags.fullRepaint = false;
  }
  MModule module;
  MNativeWindowSystem* system = nullptr;
};

// Cairo draws the window's plates and texts.
struct CairoWindow {
  explicit CairoWindow(const std::vector<Plate>& plates_) : plates(plates_) {
    FT_Init_FreeType(&library);
    FT_New_Face(library, kFontFile, 0, &face);
    fontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cr = cairo_create(surface);
    cairo_set_font_face(cr, fontFace);
    cairo_set_font_size(cr, 12);
    cairo_set_line_width(cr, 1);
  }
  ~CairoWindow() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(fontFace);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  void Draw() {
    for (const Plate& p : plates) {
      const double r = std::min(4.0, std::min(p.w, p.h) / 2);
      cairo_new_sub_path(cr);
      cairo_arc(cr, p.x + p.w - r, p.y + r, r, -1.5707963, 0);
      cairo_arc(cr, p.x + p.w - r, p.y + p.h - r, r, 0, 1.5707963);
      cairo_arc(cr, p.x + r, p.y + p.h - r, r, 1.5707963, 3.1415926);
      cairo_arc(cr, p.x + r, p.y + r, r, 3.1415926, 4.712389);
      cairo_close_path(cr);
      cairo_pattern_t* gradient = cairo_pattern_create_linear(0, p.y, 0, p.y + p.h);
      cairo_pattern_add_color_stop_rgb(gradient, 0, 0.42, 0.45, 0.5);
      cairo_pattern_add_color_stop_rgb(gradient, 1, 0.30, 0.33, 0.38);
      cairo_set_source(cr, gradient);
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(gradient);
      cairo_set_source_rgb(cr, 0.18, 0.2, 0.22);
      cairo_stroke(cr);
      if (!p.text.empty()) {
        cairo_set_source_rgb(cr, 0.94, 0.95, 0.96);
        cairo_move_to(cr, p.x + 6, p.y + p.h / 2 + 4);
        cairo_show_text(cr, p.text.c_str());
      }
    }
    cairo_surface_flush(surface);
  }
  std::vector<Plate> plates;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  cairo_font_face_t* fontFace = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
};

bool Ready(benchmark::State& state) {
  if (std::filesystem::exists(kFontFile)) return true;
  state.SkipWithError("fonts-dejavu-core is not installed");
  return false;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Our full repaint and cairo's drawing of the same window, each iteration
// one of each.
void FullRepaintBesideCairo(benchmark::State& state) {
  if (!Ready(state)) return;
  Context context;
  gallery::SampleWindow sample(kWidth, kHeight);
  MControl& window = sample.Window();
  window.ShowModeless(nullptr);
  context.FullRepaint(window);
  std::vector<Plate> plates;
  Collect(window, plates);
  CairoWindow cairo(plates);
  cairo.Draw();
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    context.FullRepaint(window);
    const auto t1 = Clock::now();
    cairo.Draw();
    const auto t2 = Clock::now();
    ours += Seconds(t0, t1);
    theirs += Seconds(t1, t2);
  }
  state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
  state.counters["cairo_ms"] = 1000 * theirs / double(state.iterations());
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  state.counters["controls"] = double(plates.size());
  window.Close();
}
BENCHMARK(FullRepaintBesideCairo)->Unit(benchmark::kMillisecond)->Iterations(50);

// From the window made (its controls built) to its first painted frame:
// shown, laid out and painted whole; beside one full repaint afterwards.
void FirstFrame(benchmark::State& state) {
  if (!Ready(state)) return;
  Context context;
  double first = 0, repaint = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto sample = std::make_unique<gallery::SampleWindow>(kWidth, kHeight);
    MControl& window = sample->Window();
    state.ResumeTiming();
    const auto t0 = Clock::now();
    window.ShowModeless(nullptr);
    context.FullRepaint(window);
    const auto t1 = Clock::now();
    context.FullRepaint(window);
    const auto t2 = Clock::now();
    first += Seconds(t0, t1);
    repaint += Seconds(t1, t2);
    state.PauseTiming();
    window.Close();
    sample.reset();
    state.ResumeTiming();
  }
  state.counters["first_ms"] = 1000 * first / double(state.iterations());
  state.counters["repaint_ms"] = 1000 * repaint / double(state.iterations());
  state.counters["frames"] = repaint > 0 ? first / repaint : 0;
}
BENCHMARK(FirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// Loading the default style definition file.
void StyleLoad(benchmark::State& state) {
  if (!Ready(state)) return;
  MModule module;
  for (auto _ : state) {
    MTexturedStyle style;
    MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
    style.Load(file);
    style.LoadDefinition(nullptr);
  }
}
BENCHMARK(StyleLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
