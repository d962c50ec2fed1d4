#pragma once
// The line layout of a text in a rectangle: lines broken at blanks within
// the rectangle's width (or one line under kSingleLine), each placed left,
// centred, right or justified, the whole block placed top, bottom or
// centred. Measuring and drawing share it, so what controls measure is
// what gets drawn.
//
// Widths are whole pixels: a character is its glyph's advance plus the
// font's character spacing. Blanks are the codes up to 0x20; silent ones
// (control characters other than tab and line feed) count in the line but
// have no width and are never drawn.
//
// A layout lives for one call and allocates nothing: Initialize computes
// the totals and the first line, a walker steps through the current line's
// characters and calls NextLine for the next one.

#include "foundation/MString.h"
#include "graphics/MRect.h"

#include <cstdint>

class MFont;

// The text being laid out and the index of the next character to read.
struct MTextSource {
  MString text;
  MFont* font = nullptr;
  int32_t position = 0;

  bool AtEnd() const noexcept { return position >= text.GetLength(); }
  char16_t Read() noexcept { return text.GetChar(position++); }
};

class MTextLayout {
 public:
  // Text flags: the two low bits align each line.
  static constexpr uint8_t kLeft = 0;
  static constexpr uint8_t kCentre = 1;
  static constexpr uint8_t kRight = 2;
  static constexpr uint8_t kJustify = 3;
  static constexpr uint8_t kBottom = 4;
  static constexpr uint8_t kVerticalCentre = 8;  // wins over kBottom
  static constexpr uint8_t kSingleLine = 16;

  static bool IsBlank(char16_t c) noexcept { return c <= 0x20; }
  static bool IsSilent(char16_t c) noexcept { return c < 0x20 && c != u'\t' && c != u'\n'; }
  static bool IsSpace(char16_t c) noexcept { return c == u' ' || c == u'\t'; }

  // Keeps the source, computes the line count, total height and widest
  // line, places the block and lays out and places the first line, the
  // source back at its start. A consumed count of 0 afterwards: no line.
  void Initialize(const MRect& rectangle, const MTextSource& source, uint8_t flags);
  // Measures the line that starts at the source's position.
  void LayOutLine();
  // The step of the walkers after a line's characters: lays out and places
  // the following line. False when the walk is over (no further line, or
  // its top lies below the rectangle).
  bool NextLine();
  // Whether lines remain to be walked.
  bool HasLine() const noexcept { return lineIndex < lineCount; }
  // The width of a character: its advance plus the character spacing.
  static int32_t CharWidth(MFont& font, char16_t c);

  int32_t x = 0;       // column where the current line starts
  int32_t y = 0;       // top row of the current line
  int32_t ascent = 0;  // the largest font ascent on the line
  int32_t width = 0;
  int32_t height = 0;
  int32_t charCount = 0;      // characters a walker steps through
  int32_t consumedCount = 0;  // characters the line takes, its break included
  bool endedByBreak = false;  // a line feed or the end of the text ended it
  bool endOfText = false;
  MTextSource source;
  int32_t spaceCount = 0;              // spaces still to take a share of the remainder
  int32_t justificationRemainder = 0;  // pixels still to be shared among them
  int32_t justificationExtra = 0;      // pixels after every character
  MRect rect;
  int32_t nextLineTop = 0;
  int32_t rectWidth = 0;
  int32_t rectHeight = 0;
  int32_t nextLineStart = 0;
  int32_t totalHeight = 0;
  int32_t widestLine = 0;
  int32_t lineCount = 0;
  int32_t lineIndex = 0;
  uint8_t flags = 0;

 private:
  void LayOutSingleLine();
  void PlaceLine() noexcept;
};
