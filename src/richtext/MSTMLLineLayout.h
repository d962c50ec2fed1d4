#pragma once
// Paragraph layout: a cursor over a paragraph's runs that loads each run's
// font and colour as it enters it, and the line breaker that measures one
// line after another for a rectangle. Measuring and drawing both break the
// paragraph again from its text, so what is measured is what is drawn.
//
// Widths and heights are summed in 64 bits and clamped to 32: paragraphs
// are measured at width 2147483647.

#include "foundation/MString.h"
#include "graphics/MRect.h"
#include "richtext/MSTMLItem.h"
#include "values/MColor.h"

#include <cstdint>

class MFont;

namespace MSTMLLayoutSupport {

int32_t Clamp32(int64_t value) noexcept;
// The font of a number as the drawer answers it (-1: the drawer's own), or
// null.
MFont* GetFont(const MSTMLContext& context, int32_t number);
// The line height of that font, 0 without one.
int32_t GetFontHeight(const MSTMLContext& context, int32_t number);
// The drawer's colour of a standard colour number.
MColor GetColor(const MSTMLContext& context, int32_t number);
// A length in pixels: pixel values scaled (horizontally or vertically),
// style sizes from the style's metrics; percentages are the caller's.
int32_t ResolveLength(const MSTMLContext& context, const MSTMLSize& size, bool vertical);
// A value other than 0 pixels, or a style size.
inline bool IsExplicit(const MSTMLSize& size) { return size.kind == MSTMLSize::kStyleSize || size.value != 0; }
// The bottom of the drawer's clip; INT32_MAX for a drawer without one.
int32_t ClipBottom(const MSTMLContext& context);
// ((alpha + 1) * factor) >> 8, kept to a byte.
uint8_t ScaleAlpha(uint8_t alpha, int64_t factor) noexcept;

}  // namespace MSTMLLayoutSupport

// A position in a paragraph and the format of the run it is in.
class MSTMLRunCursor {
 public:
  MSTMLRunCursor(const MSTMLContext& context, const MSTMLParagraph& paragraph);

  // Moves to a character offset counted from the paragraph's start.
  void MoveTo(int32_t offset);
  // Steps past the current character, into the next non-empty run when the
  // run ends.
  void Next();
  bool AtEnd() const noexcept { return run_ == nullptr; }

  char16_t GetChar() const { return run_->text.GetChar(charIndex_); }
  MSTMLObject* GetObject() const noexcept { return run_->object; }
  // The character's width: its advance plus the font's spacing; 0 without
  // a font.
  int32_t GetCharWidth() const;
  int32_t GetOffset() const noexcept { return offset_; }

  MFont* font = nullptr;
  int32_t fontAscent = 0;
  int32_t fontHeight = 0;
  MColor color;
  bool highlight = false;

 private:
  // Skips empty runs from runIndex_ on and loads the format of the run
  // found; none left: the end.
  void EnterRun();

  const MSTMLContext& context_;
  const MSTMLParagraph& paragraph_;
  const MSTMLRun* run_ = nullptr;
  int32_t runIndex_ = 0;
  int32_t charIndex_ = 0;
  int32_t offset_ = 0;
};

// The breaker's state for one paragraph in one rectangle.
class MSTMLLineLayout {
 public:
  MSTMLLineLayout(const MSTMLContext& context, const MSTMLParagraph& paragraph, const MRect& rect);

  // Breaks the line that starts where the previous one ended and places
  // it; false when it consumes no character (the paragraph is done).
  bool NextLine();
  // Breaks every line, for the totals below; the layout then starts again.
  void BreakAll();
  // The widest word, objects counted in the word they touch.
  int32_t GetWidestWord();

  // The current line.
  int32_t ascent = 0;
  int32_t height = 0;
  int32_t textHeight = 0;
  int32_t width = 0;
  int32_t consumed = 0;
  int32_t drawn = 0;
  int32_t blanks = 0;
  bool endedAtLineFeed = false;
  bool endedText = false;
  int32_t x = 0;
  int32_t y = 0;
  int32_t nextY = 0;
  int32_t share = 0;      // extra pixels after every character
  int32_t remainder = 0;  // pixels handed out at the blanks
  int32_t start = 0;      // offset of the line's first character

  // The whole paragraph.
  int64_t totalHeight = 0;
  int32_t widestLine = 0;
  int32_t lineCount = 0;

  MSTMLRunCursor cursor;

 private:
  void BreakWrapping();
  void BreakSingleLine();
  void Place();

  const MSTMLContext& context_;
  const MSTMLParagraph& paragraph_;
  MRect rect_;
  int64_t rectWidth_ = 0;
  int32_t nextStart_ = 0;
  bool first_ = true;
};
