// Rich-text layout and painting with DejaVu Sans at 12 pixels: a help page
// of about 5 KB parsed, laid out and drawn 600 pixels wide, beside Pango
// laying out and drawing the same words with the same styles onto a cairo
// image surface; the width for a height of a 300-character caption; and
// sizing 200 menu captions (time per caption), beside Pango measuring
// them.

#include "foundation/MString.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MFont.h"
#include "graphics/base/MStyle.h"
#include "richtext/MSTML.h"
#include "streams/module/MModule.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <pango/pangocairo.h>
#include <string>
#include <vector>

namespace {

const char* const kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr double kSize = 12;
constexpr int kWidth = 600;
constexpr int kHeight = 4000;

// Fills in the base descriptor's path and nothing else, which lets the drawer load a font straight
// from a file.
class FileDescriptor : public MFontDescriptor {
 public:
  explicit FileDescriptor(const char* path) { filePath_ = MString::CreateCopy(path); }
};

// Fonts and colours as a style would answer them.
class BenchDrawer : public MDrawerToMBitmap {
 public:
  // The target may be null for benchmarks that measure text and never paint. Both fonts are loaded
  // here, so callers check HaveFonts first.
  explicit BenchDrawer(MBitmap* target) : MDrawerToMBitmap(target) {
    regular.LoadFromFile(FileDescriptor(kRegular));
    regular.SetSize(kSize, 0);
    bold.LoadFromFile(FileDescriptor(kBold));
    bold.SetSize(kSize, 0);
    icon.Create({16, 16}, false);
  }
  // Every request except Bold gets the regular face, so the two loaded fonts cover whatever a
  // document asks for.
  MFont* GetFont(MStdFont font) const override { return font == MStdFont::Bold ? &bold : &regular; }
  // The colour for everything but Text is 40, 80, 160, which is the #2850a0 of the Pango mark-up,
  // so both sides paint their coloured words alike.
  MColor GetColor(MStdColor color) const override {
    return color == MStdColor::Text ? MColor::FromRGBA(0, 0, 0, 255) : MColor::FromRGBA(40, 80, 160, 255);
  }
  // The 16 matches the width of the icon made in the constructor, and the help page asks for this
  // metric by name as its cell width. Other metrics answer 0.
  int32_t GetMetric(MStdMetric metric) const override { return metric == MStdMetric::MaxStdIconSizeX ? 16 : 0; }
  int32_t GetStateMetric() const override { return 255; }
  MBitmap* GetIcon(MStdIcon) const override { return &icon; }

  // Mutable because the const getters above hand out non-const pointers to these members.
  mutable MFont regular;
  mutable MFont bold;
  mutable MBitmap icon;
};

// On false the benchmark is already marked as skipped with a message, so the caller just returns,
// before it builds a drawer.
bool HaveFonts(benchmark::State& state) {
  if (std::filesystem::exists(kRegular) && std::filesystem::exists(kBold)) return true;
  state.SkipWithError("fonts-dejavu-core is not installed");
  return false;
}

// Shared by both help pages, so the STML and the Pango versions wrap the same sentence.
const char* const kKnob =
    "Turn it to set the value; double-click to type one. Drag up or down for coarse steps and hold Shift "
    "for fine ones.";

// The tag sets come first because the rows below use their names as tags. Whole rows are added
// until the mark-up reaches 5000 bytes, so the page ends at most one row past that. The limit
// counts tags as well as words.
std::string HelpPage() {
  std::string page =
      "<tagset name=\"controlname\"><b><cblue></tagset><tagset name=\"info\"><i></tagset>"
      "<tagset name=\"range\"><cgreen></tagset><l2>Help</l2><hline>";
  while (page.size() < 5000) {
    page +=
        "<tr padding=2 border=1><td valign=center width=MaxStdIconSizeX fillalpha=50 padding=3>"
        "<img icon=help></td><td><controlname>Knob</controlname> <info>" +
        std::string(kKnob) +
        "</info> Range <range>0 to 100</range>.</td></tr>"
        "<li size=1>Drag up or down.</li><li>Shift for fine steps.</li><p>";
  }
  return page;
}

// The same words and styles in Pango's mark-up; rows and items become
// paragraphs.
std::string HelpPagePango() {
  // The big heading stands in for the l2 title, and the bullet characters below for the li items.
  std::string page = "<big>Help</big>\n";
  while (page.size() < 5000) {
    page += "<b><span foreground=\"#2850a0\">Knob</span></b> <i>" + std::string(kKnob) +
            "</i> Range <span foreground=\"#2850a0\">0 to 100</span>.\n\u2022 Drag up or down.\n\u2022 Shift for fine "
            "steps.\n";
  }
  return page;
}

// One sentence is 44 characters with its trailing space, so seven copies make 308, and the resize
// cuts the last 8.
std::string Caption300() {
  std::string caption;
  while (caption.size() < 300) caption += "Feedback of the band's flanger, in percent. ";
  caption.resize(300);
  return caption;
}

// The image number 0 refers to the entry that BM_MenuCaptions adds to each document. The shortcut
// repeats every ten captions: number 137 reads Preset 137 with Ctrl+7.
std::string MenuCaption(int i) {
  return "<tr><td autosize=1><img number=0 align=center valign=center></td><td>Preset " + std::to_string(i) +
         " <cdark>Ctrl+" + std::to_string(i % 10) + "</cdark></td></tr>";
}

// The inner block makes the drawer, bitmap and text end before the module does. Keep new objects
// of this kind inside it.
void BM_HelpPage(benchmark::State& state) {
  if (!HaveFonts(state)) return;
  MModule module;
  {
    MBitmap target({kWidth, kHeight}, false);
    BenchDrawer drawer(&target);
    const MString text = MString::CreateCopy(HelpPage().c_str());
    for (auto _ : state) {
      // A fresh document in each iteration makes parsing and layout count along with the painting,
      // since no earlier result can be reused.
      MSTML document;
      document.SetText(text);
      // The rectangle names its last column and row, so 599 and 3999 cover the whole 600 by 4000
      // bitmap.
      document.DrawInto(drawer, MRect{0, 0, kWidth - 1, kHeight - 1}, -1, MColor{});
      benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.GetLength());
  }
}
BENCHMARK(BM_HelpPage)->Unit(benchmark::kMillisecond);

void BM_HelpPagePango(benchmark::State& state) {
  if (!HaveFonts(state)) return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  // Nine points at Pango's default 96 dots per inch are 9 * 96 / 72 = 12 pixels, the size kSize
  // gives the other side.
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 9");
  const std::string markup = HelpPagePango();
  for (auto _ : state) {
    // A layout keeps its computed lines, so a new one is made each time to repeat the full work,
    // as the new MSTML does in BM_HelpPage.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, font);
    // Pango takes the width in its own units of 1/1024 pixel, so 600 pixels become 614400.
    pango_layout_set_width(layout, kWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_justify(layout, TRUE);
    pango_layout_set_markup(layout, markup.c_str(), -1);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, layout);
    cairo_surface_flush(surface);
    g_object_unref(layout);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(markup.size()));
  pango_font_description_free(font);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_HelpPagePango)->Unit(benchmark::kMillisecond);

// The caption is parsed once before the loop, so only the search for the width is timed. The
// drawer needs no bitmap, as nothing is painted.
void BM_CaptionWidthForHeight(benchmark::State& state) {
  if (!HaveFonts(state)) return;
  MModule module;
  {
    BenchDrawer drawer(nullptr);
    MSTML document;
    document.SetText(MString::CreateCopy(Caption300().c_str()));
    // Three lines of text.
    const int32_t height = 3 * drawer.regular.GetLineHeight();
    int32_t width = 0;
    for (auto _ : state) {
      width = document.ComputeWidthForHeight(drawer, height, -1);
      benchmark::DoNotOptimize(width);
    }
    // Reports the width found, so a change in the result shows beside a change in the time.
    state.counters["width"] = width;
  }
}
BENCHMARK(BM_CaptionWidthForHeight)->Unit(benchmark::kMicrosecond);

// As a control sizes a caption: its line height, then the width for it.
void BM_MenuCaptions(benchmark::State& state) {
  if (!HaveFonts(state)) return;
  MModule module;
  {
    // The captions hold pointers to this drawer's icon. Declared before them, the drawer is
    // destroyed after them; keep that order.
    BenchDrawer drawer(nullptr);
    std::vector<std::unique_ptr<MSTML>> captions;
    for (int i = 0; i < 200; ++i) {
      captions.push_back(std::make_unique<MSTML>());
      // Registered under 0 to answer the number=0 in the caption's mark-up.
      captions.back()->AddImage(0, MSTMLImageEntry::kObject, &drawer.icon);
      captions.back()->SetText(MString::CreateCopy(MenuCaption(i).c_str()));
    }
    // The captions are already parsed here, so an iteration times the line height and the width of
    // all 200.
    for (auto _ : state) {
      for (auto& caption : captions) {
        MSTMLContext context{caption.get(), &drawer, 0, drawer.GetColor(MStdColor::Text)};
        const int32_t height = caption->GetLineHeight(context);
        benchmark::DoNotOptimize(caption->ComputeWidthForHeight(drawer, height, -1));
      }
    }
    // Counts 200 items per iteration, which turns the rate into captions per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(captions.size()));
  }
}
BENCHMARK(BM_MenuCaptions)->Unit(benchmark::kMicrosecond);

void BM_MenuCaptionsPango(benchmark::State& state) {
  if (!HaveFonts(state)) return;
  // Nothing is drawn on this surface. It only backs the context the layout is created from, so 16
  // by 16 pixels are enough.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  cairo_t* cr = cairo_create(surface);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 9");
  std::vector<std::string> captions;
  for (int i = 0; i < 200; ++i) {
    captions.push_back("Preset " + std::to_string(i) + " <span foreground=\"#2850a0\">Ctrl+" + std::to_string(i % 10) +
                       "</span>");
  }
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_font_description(layout, font);
  for (auto _ : state) {
    for (const std::string& caption : captions) {
      // One layout serves all captions. Setting new mark-up drops the lines computed for the
      // previous caption, and the mark-up is parsed inside the timed loop.
      pango_layout_set_markup(layout, caption.c_str(), -1);
      int w = 0, h = 0;
      // Asking for the size is what makes Pango lay the text out; without this call only the
      // parsing would be timed.
      pango_layout_get_pixel_size(layout, &w, &h);
      benchmark::DoNotOptimize(w + h);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(captions.size()));
  g_object_unref(layout);
  pango_font_description_free(font);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_MenuCaptionsPango)->Unit(benchmark::kMicrosecond);

}  // namespace
