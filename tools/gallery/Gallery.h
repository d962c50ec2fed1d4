#pragma once
// The gallery: a sample window of every control class in its states and the
// dialogs (question box, file dialog, progress window, help), shown on the
// X server of DISPLAY in the default style, each written as a PNG
// screenshot. While the windows paint, every text and check symbol that a
// control draws is recorded with the pixels it changed, so that a test can
// say whether a text was clipped, covers a symbol or lacks contrast, and
// whether a window kept resizing after it settled.
//
// Threads: GUI thread only; one gallery at a time (it owns the GUI context).

#include "graphics/MRect.h"
#include "values/MColor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MControlBase;

namespace gallery {

// One text as a control drew it, in the control's coordinates.
struct TextRecord {
  std::string window;   // the screenshot's name
  std::string control;  // the control's class and id
  std::string text;
  MRect controlRect;  // (0, 0, width - 1, height - 1)
  MRect drawn;        // the ink that reached the control's image (empty: none)
  MRect full;         // the ink the text has when nothing cuts it
  MRect clip;         // what the drawing was cut to (the image's clip)
  // A shown control inside this one that is drawn over the ink (a caption
  // button over a caption, say); empty when none is.
  std::string coveredBy;
  MColor color{};
  bool enabled = true;
  // WCAG contrast of the text colour against the pixels under the ink: the
  // ratio that 95 % of the ink pixels reach.
  double contrast = 0.0;
};

// The check symbol of a check box or radio button, in control coordinates.
struct SymbolRecord {
  std::string window;
  std::string control;
  uint8_t state = 0;  // 0 off, 1 on, 2 grayed
  bool radio = false;
  MRect ink;                   // pixels the symbol changed (empty: none)
  MRect area;                  // where it was drawn
  std::vector<MColor> pixels;  // the control's image over `area` after drawing
};

struct WindowRecord {
  std::string name;
  std::string screenshot;  // the PNG's path
  int32_t width = 0;
  int32_t height = 0;
  // Size changes seen in the second after the window settled (its size
  // unchanged for 300 ms), of the control and of the X window.
  int32_t resizesAfterSettling = 0;
  // Shown sibling controls that cover each other (overlay controls aside),
  // as "first / second".
  std::vector<std::string> overlaps;
};

struct Report {
  std::vector<WindowRecord> windows;
  std::vector<TextRecord> texts;
  std::vector<SymbolRecord> symbols;
  std::vector<std::string> problems;  // what kept the gallery from running
};

// Whether anything of the text's ink was cut off, or lies outside its
// control.
bool Clipped(const TextRecord& text);

// WCAG 2 relative luminance and contrast ratio of opaque colours.
double RelativeLuminance(MColor color);
double ContrastRatio(MColor a, MColor b);

// Opens the windows on DISPLAY with the style definition file, writes
// "<name>.png" for each into the folder (made when missing) and answers what
// was recorded.
Report Run(const std::string& styleFile, const std::string& folder);

}  // namespace gallery
