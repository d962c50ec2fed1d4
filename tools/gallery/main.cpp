// The control gallery: opens the sample window of every control class and
// the dialogs on the X server of DISPLAY (run it under xvfb-run), writes a
// PNG of each and lists what its checks would find.
//
//   vellisant-gallery [<output folder>] [<style file>]

#include "gallery/Gallery.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "gallery";
  const std::string style = argc > 2 ? argv[2] : VELLISANT_STYLE_FILE;
  const gallery::Report report = gallery::Run(style, folder);
  for (const std::string& problem : report.problems) std::fprintf(stderr, "%s\n", problem.c_str());
  for (const gallery::WindowRecord& w : report.windows) {
    std::printf("%s: %d x %d, %d resizes after settling\n", w.screenshot.c_str(), w.width, w.height,
                w.resizesAfterSettling);
    for (const std::string& overlap : w.overlaps) std::printf("%s: overlapping %s\n", w.name.c_str(), overlap.c_str());
  }
  for (const gallery::TextRecord& t : report.texts) {
    const bool clipped = gallery::Clipped(t);
    std::printf("%s %s \"%s\": ink (%d,%d)-(%d,%d) of (%d,%d)-(%d,%d) in %dx%d, contrast %.2f%s%s%s%s\n",
                t.window.c_str(), t.control.c_str(), t.text.c_str(), t.drawn.left, t.drawn.top, t.drawn.right,
                t.drawn.bottom, t.full.left, t.full.top, t.full.right, t.full.bottom, int(t.controlRect.right + 1),
                int(t.controlRect.bottom + 1), t.contrast, clipped ? " CLIPPED" : "", t.enabled ? "" : " (disabled)",
                t.coveredBy.empty() ? "" : " COVERED BY ", t.coveredBy.c_str());
  }
  for (const gallery::SymbolRecord& s : report.symbols)
    std::printf("%s %s symbol state %d: ink (%d,%d)-(%d,%d)\n", s.window.c_str(), s.control.c_str(), s.state,
                s.ink.left, s.ink.top, s.ink.right, s.ink.bottom);
  return report.problems.empty() ? 0 : 1;
}
