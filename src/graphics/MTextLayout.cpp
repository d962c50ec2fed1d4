/*
 * Breaks a text into lines that fit a rectangle and places them one at a time. Initialize walks
 * the whole text once for the totals, then lays out the first line again, and each NextLine
 * continues from nextLineStart. The line functions read ahead through source.position, so the
 * callers set it before each measurement and put it back to the line's start for whoever draws. A
 * consumed count of 0 means there is no line and ends the walk. The MFont functions at the end
 * measure with the same character widths.
 */
#include "graphics/MTextLayout.h"

#include "graphics/MFont.h"

#include <algorithm>
#include <climits>

namespace {

// Sums are kept in 64 bits and clamped here, so a huge text or rectangle ends at the 32-bit limit
// instead of wrapping to the other sign.
int32_t Saturated(int64_t v) noexcept { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

int32_t MTextLayout::CharWidth(MFont& font, char16_t c) {
  return Saturated(int64_t{font.GetGlyph(c)->advanceX} + font.characterSpacing);
}

// Remembers the last blank while reading and falls back to it when a character no longer fits.
// With characters 10 wide and a rectangle of 35, "ab cd" reaches 30 after the space; the c would
// make 40, so the line ends with charCount 2, consumedCount 3 and width 20.
void MTextLayout::LayOutLine() {
  ascent = width = height = charCount = consumedCount = 0;
  spaceCount = justificationExtra = justificationRemainder = 0;
  endedByBreak = endOfText = false;
  // A text that ends in a line feed gets no extra empty line: the next start is already the end,
  // and the consumed count stays 0.
  if (source.AtEnd()) {
    endedByBreak = endOfText = true;
    ascent = -1;
    return;
  }
  MFont& font = *source.font;
  int32_t i = 0, a = 0, h = 0, breakCount = 0;
  int64_t w = 0;
  const auto endAtBreak = [&] {
    --spaceCount;
    charCount = breakCount - 1;
    consumedCount = breakCount;
  };
  const auto endAtWidth = [&] {
    charCount = consumedCount = i;
    width = Saturated(w);
    ascent = a;
    height = h;
  };
  for (;;) {
    const char16_t c = source.Read();
    h = std::max(h, font.GetLineHeight());
    a = std::max(a, font.GetAscent());
    bool measure = true;
    if (IsBlank(c)) {
      breakCount = i + 1;
      // The totals are saved before the blank is measured, so a line that breaks here does not
      // include the blank's width, which matters for right and centred lines.
      width = Saturated(w);
      ascent = a;
      height = h;
      if (c == u'\n') {
        endedByBreak = true;
        endAtBreak();
        return;
      }
      if (IsSpace(c)) ++spaceCount;
      if (IsSilent(c)) {
        ++i;
        measure = false;
      }
    }
    if (measure) {
      const int32_t cw = CharWidth(font, c);
      if (w + cw > rectWidth) {
        // A blank that does not fit itself also lands here, because breakCount already covers it:
        // it is swallowed by the break instead of starting the next line.
        if (breakCount > 0) {
          endAtBreak();
        } else {
          // One word is wider than the line, so it is cut before this character. If not even the
          // first character fits, the consumed count is 0 and the layout stops there.
          endAtWidth();
        }
        return;
      }
      w += cw;
      ++i;
    }
    if (source.AtEnd()) {
      endedByBreak = endOfText = true;
      endAtWidth();
      return;
    }
  }
}

// Never breaks at the rectangle's width, so the line may be wider than the rectangle; only a line
// feed or the end of the text ends it.
void MTextLayout::LayOutSingleLine() {
  lineCount = 1;
  source.position = 0;
  ascent = width = height = charCount = consumedCount = 0;
  spaceCount = justificationExtra = justificationRemainder = 0;
  endedByBreak = endOfText = false;
  MFont& font = *source.font;
  int64_t w = 0;
  bool read = false;
  while (!source.AtEnd()) {
    const char16_t c = source.Read();
    read = true;
    height = std::max(height, font.GetLineHeight());
    ascent = std::max(ascent, font.GetAscent());
    if (c == u'\n') {
      endedByBreak = true;
      break;
    }
    if (IsSpace(c)) ++spaceCount;
    if (!IsSilent(c)) w += CharWidth(font, c);
    ++charCount;
  }
  width = Saturated(w);
  if (source.AtEnd() && !endedByBreak) {
    endedByBreak = endOfText = true;
    const char16_t last = source.text.GetChar(source.text.GetLength() - 1);
    // A trailing blank is not drawn; the width keeps it.
    if (last >= 1 && last <= 0x20 && charCount > 0) --charCount;
  }
  // Taken after the trailing blank is dropped, so a text of one space counts 0 and Initialize
  // treats it as having no line.
  consumedCount = charCount;
  if (!read) ascent = -1;
}

void MTextLayout::Initialize(const MRect& rectangle, const MTextSource& textSource, uint8_t textFlags) {
  source = textSource;
  rect = rectangle;
  flags = textFlags;
  // The rectangle's edges are inclusive: left 0 and right 99 make a width of 100.
  rectWidth = Saturated(int64_t{rect.right} - rect.left + 1);
  rectHeight = Saturated(int64_t{rect.bottom} - rect.top + 1);
  justificationRemainder = spaceCount = lineIndex = 0;
  const bool single = (flags & kSingleLine) != 0;
  if (single) {
    LayOutSingleLine();
    totalHeight = height;
    widestLine = width;
  } else {
    lineCount = totalHeight = widestLine = 0;
    int32_t start = 0;
    int64_t total = 0;
    for (;;) {
      source.position = start;
      LayOutLine();
      if (consumedCount == 0) break;
      ++lineCount;
      total += height;
      widestLine = std::max(widestLine, width);
      start += consumedCount;
    }
    totalHeight = Saturated(total);
  }
  int64_t top = 0;
  if ((flags & kVerticalCentre) != 0) {
    top = (int64_t{rectHeight} - totalHeight) / 2;
  } else if ((flags & kBottom) != 0) {
    top = int64_t{rectHeight} - totalHeight;
  }
  // A block taller than the rectangle starts at its top, so the first lines stay visible: height
  // 100 with a total of 120 gives -10, raised to 0.
  if (top < 0) top = 0;
  nextLineTop = Saturated(top + rect.top);
  nextLineStart = 0;
  source.position = 0;
  // The loop above left the fields describing the end of the text, so the first line is measured
  // again.
  if (!single) LayOutLine();
  if (consumedCount == 0) return;
  nextLineStart = consumedCount;
  PlaceLine();
  y = nextLineTop;
  source.position = 0;
  nextLineTop = Saturated(int64_t{nextLineTop} + height);
}

void MTextLayout::PlaceLine() noexcept {
  const int64_t gap = int64_t{rectWidth} - width;
  switch (flags & 3) {
    case kCentre:
      // An odd gap rounds up: 5 spare pixels move the line by 3.
      x = Saturated(rect.left + ((gap + 1) >> 1));
      break;
    case kRight:
      x = Saturated(rect.left + gap);
      break;
    case kJustify:
      x = rect.left;
      // The last line and lines ended by a line feed are not stretched; they stay at the left.
      if (!endedByBreak && !endOfText && (flags & kSingleLine) == 0) {
        // The last consumed character gets no share, hence the minus 1. A gap of 15 with 3
        // consumed characters gives 7 after each and leaves a remainder of 1.
        justificationExtra = consumedCount <= 1 ? 0 : Saturated(gap / (consumedCount - 1));
        justificationRemainder = Saturated(gap - int64_t{consumedCount - 1} * justificationExtra);
      }
      break;
    default:
      x = rect.left;
      break;
  }
}

bool MTextLayout::NextLine() {
  // A line whose top is still on the bottom row is walked, though it may be cut off. Setting
  // lineIndex to lineCount makes HasLine false as well.
  if (nextLineTop > rect.bottom) {
    lineIndex = lineCount;
    return false;
  }
  const int32_t start = nextLineStart;
  source.position = start;
  if ((flags & kSingleLine) == 0) LayOutLine();
  if (consumedCount == 0 || (flags & kSingleLine) != 0) {
    // Single line: the text has this one line.
    lineIndex = lineCount;
    return false;
  }
  nextLineStart += consumedCount;
  PlaceLine();
  y = nextLineTop;
  source.position = start;
  nextLineTop = Saturated(int64_t{nextLineTop} + height);
  ++lineIndex;
  return lineIndex < lineCount;
}

// Measuring

int32_t MFont::GetTextWidth(const MString& text) {
  int64_t w = 0;
  for (int32_t i = 0; i < text.GetLength(); ++i) w += MTextLayout::CharWidth(*this, text.GetChar(i));
  return static_cast<int32_t>(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX));
}

// Follows the breaking rules of LayOutLine and returns the characters the line takes, its blank or
// line feed included. It can return 0 when the first character is too wide, so a caller that loops
// must handle that.
int32_t MFont::GetWordWrapCharCount(const MString& text, int32_t available, int32_t* widthUsed) {
  int32_t i = 0, breakCount = 0;
  int64_t w = 0, breakWidth = 0;
  const int32_t length = text.GetLength();
  while (i < length) {
    const char16_t c = text.GetChar(i);
    if (MTextLayout::IsBlank(c)) {
      breakCount = i + 1;
      breakWidth = w;
      if (c == u'\n') break;
      if (MTextLayout::IsSilent(c)) {
        ++i;
        continue;
      }
    }
    const int32_t cw = MTextLayout::CharWidth(*this, c);
    if (w + cw > available) break;
    w += cw;
    ++i;
  }
  // Reaching the end means everything fitted, so an earlier blank is no reason to cut.
  const bool cut = i < length && breakCount > 0;
  if (widthUsed != nullptr) *widthUsed = static_cast<int32_t>(cut ? breakWidth : w);
  return cut ? breakCount : i;
}

// Cuts at any character, not only at blanks, and stops before a line feed without counting it.
int32_t MFont::GetFittingCharCount(const MString& text, int32_t available, int32_t* widthUsed) {
  int32_t i = 0;
  int64_t w = 0;
  for (; i < text.GetLength(); ++i) {
    const char16_t c = text.GetChar(i);
    if (c == u'\n') break;
    if (!MTextLayout::IsSilent(c)) {
      const int32_t cw = MTextLayout::CharWidth(*this, c);
      if (w + cw > available) break;
      w += cw;
    }
  }
  if (widthUsed != nullptr) *widthUsed = static_cast<int32_t>(w);
  return i;
}

MVector2DT<int32_t> MFont::GetTextSize(const MString& text) {
  MTextLayout layout;
  // The edge stays below the 32-bit maximum so that adding 1 for the inclusive width does not
  // overflow.
  layout.Initialize(MRect{0, 0, 2147483645, 2147483645}, MTextSource{text, this, 0}, 0);
  return {layout.widestLine, layout.totalHeight};
}
