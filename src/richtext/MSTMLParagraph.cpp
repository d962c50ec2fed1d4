/*
 * Turns a paragraph's runs into placed lines and painted glyphs. A cursor walks the runs character
 * by character with the current font and colour at hand; the line breaker pulls characters from it
 * until a line is complete, then places that line. The measuring operations loop over NextLine and
 * keep only totals, while Draw moves the breaker's own cursor back to the line's start and walks
 * the characters to be shown. Each line begins at the offset where the previous one stopped, so
 * lines come only in order.
 */
#include "graphics/MAlphaMask.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MStyle.h"
#include "richtext/MSTMLItem.h"
#include "richtext/MSTMLLineLayout.h"
#include "values/MColorOp.h"

#include <algorithm>
#include <climits>

using namespace MSTMLLayoutSupport;

namespace MSTMLLayoutSupport {

int32_t Clamp32(int64_t value) noexcept { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

MFont* GetFont(const MSTMLContext& context, int32_t number) {
  return context.drawer != nullptr ? context.drawer->GetFont(static_cast<MStdFont>(number)) : nullptr;
}

int32_t GetFontHeight(const MSTMLContext& context, int32_t number) {
  const MFont* font = GetFont(context, number);
  return font != nullptr ? font->GetLineHeight() : 0;
}

MColor GetColor(const MSTMLContext& context, int32_t number) {
  return context.drawer != nullptr ? context.drawer->GetColor(static_cast<MStdColor>(number)) : MColor{};
}

int32_t ResolveLength(const MSTMLContext& context, const MSTMLSize& size, bool vertical) {
  // Without a drawer there is no scale or style to ask: pixel values pass through as written and
  // style sizes count as 0.
  if (context.drawer == nullptr) return size.kind == MSTMLSize::kStyleSize ? 0 : size.value;
  if (size.kind == MSTMLSize::kStyleSize) return context.drawer->GetMetric(static_cast<MStdMetric>(size.styleSize));
  return vertical ? context.drawer->ScaleY(size.value) : context.drawer->ScaleX(size.value);
}

int32_t ClipBottom(const MSTMLContext& context) {
  if (context.drawer == nullptr) return INT32_MAX;
  const MRect clip = context.drawer->GetClipRect();
  // An empty clip is read as no clip, so callers that stop below the returned row stop nothing.
  return clip.IsEmpty() ? INT32_MAX : clip.bottom;
}

uint8_t ScaleAlpha(uint8_t alpha, int64_t factor) noexcept {
  // The + 1 lets full alpha keep the factor: 255 with 255 gives 256 * 255 >> 8 = 255, and 200 with
  // 128 gives 201 * 128 >> 8 = 100.
  return uint8_t(std::clamp<int64_t>(((int64_t{alpha} + 1) * factor) >> 8, 0, 255));
}

}  // namespace MSTMLLayoutSupport

namespace {

bool IsBlankOrTab(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

// --- cursor -----------------------------------------------------------------

MSTMLRunCursor::MSTMLRunCursor(const MSTMLContext& context, const MSTMLParagraph& paragraph)
    : context_(context), paragraph_(paragraph) {
  EnterRun();
}

void MSTMLRunCursor::EnterRun() {
  charIndex_ = 0;
  run_ = nullptr;
  const int32_t count = paragraph_.runs.GetCount();
  while (runIndex_ < count && paragraph_.runs.GetAt(runIndex_)->text.GetLength() == 0) ++runIndex_;
  if (runIndex_ >= count) return;
  run_ = paragraph_.runs.GetAt(runIndex_);
  highlight = run_->highlight;
  // An object run loads no text format: font, ascent and colour stay those of the last text run,
  // so callers test GetObject before they read them.
  if (run_->object != nullptr) return;
  font = GetFont(context_, run_->font == -1 ? context_.defaultFont : run_->font);
  fontAscent = font != nullptr ? font->GetAscent() : 0;
  fontHeight = font != nullptr ? font->GetLineHeight() : 0;
  color = run_->color == -1 ? context_.defaultColor : MSTMLLayoutSupport::GetColor(context_, run_->color);
  color.alpha = ScaleAlpha(color.alpha, run_->alpha);
}

// Seeks from the first run, subtracting whole run lengths: with runs of 3 and 4 characters, offset
// 5 skips the first and lands on index 2 of the second. An offset at or past the end leaves the
// cursor at the end.
void MSTMLRunCursor::MoveTo(int32_t offset) {
  if (offset == offset_) return;
  runIndex_ = 0;
  offset_ = 0;
  const int32_t count = paragraph_.runs.GetCount();
  while (runIndex_ < count) {
    const int32_t length = paragraph_.runs.GetAt(runIndex_)->text.GetLength();
    if (offset - offset_ < length) break;
    offset_ += length;
    ++runIndex_;
  }
  EnterRun();
  if (run_ != nullptr) {
    charIndex_ = offset - offset_;
    offset_ = offset;
  }
}

void MSTMLRunCursor::Next() {
  if (run_ == nullptr) return;
  ++offset_;
  if (++charIndex_ < run_->text.GetLength()) return;
  ++runIndex_;
  EnterRun();
}

int32_t MSTMLRunCursor::GetCharWidth() const { return font != nullptr ? MTextLayout::CharWidth(*font, GetChar()) : 0; }

// --- line breaking ----------------------------------------------------------

MSTMLLineLayout::MSTMLLineLayout(const MSTMLContext& context, const MSTMLParagraph& paragraph, const MRect& rect)
    : cursor(context, paragraph), context_(context), paragraph_(paragraph), rect_(rect), rectWidth_(rect.Width()) {
  nextY = rect.top;
}

bool MSTMLLineLayout::NextLine() {
  consumed = drawn = 0;
  if (paragraph_.IsSingleLine() && !first_) return false;
  start = nextStart_;
  // The breaker can read beyond the break it settles on, and Draw moves the same cursor, so every
  // line starts with a seek.
  cursor.MoveTo(start);
  if (paragraph_.IsSingleLine()) {
    BreakSingleLine();
  } else {
    BreakWrapping();
  }
  first_ = false;
  // Taking no character ends the paragraph, at the end of the text as well as where the next
  // character is wider than the rectangle, so the callers' loops terminate.
  if (consumed == 0) return false;
  nextStart_ = start + consumed;
  Place();
  totalHeight += height;
  widestLine = std::max(widestLine, width);
  ++lineCount;
  return true;
}

// Adds characters until one does not fit, remembering the latest break position with the width and
// heights reached there. "ab cd" with characters 10 wide in 40 pixels stops at d, since 50 > 40,
// and goes back to the blank: consumed 3, drawn 2, width 20, and the next line starts at c.
void MSTMLLineLayout::BreakWrapping() {
  int64_t w = 0;
  int32_t h = 0, a = 0, th = 0, count = 0, blankCount = 0;
  int32_t breakAt = -1, breakH = 0, breakA = 0, breakTh = 0;
  int64_t breakW = 0;
  endedAtLineFeed = endedText = false;
  for (;;) {
    if (cursor.AtEnd()) {
      endedText = true;
      break;
    }
    if (MSTMLObject* object = cursor.GetObject()) {
      const MVector2DT<int32_t> size = object->GetSize(const_cast<MSTMLContext&>(context_));
      // Objects set no break position, so one that touches a word moves to the next line together
      // with it.
      if (w + size.x > rectWidth_) break;
      w += size.x;
      h = std::max(h, size.y);
      ++count;
      cursor.Next();
      continue;
    }
    const char16_t c = cursor.GetChar();
    h = std::max(h, cursor.fontHeight);
    th = std::max(th, cursor.fontHeight);
    a = std::max(a, cursor.fontAscent);
    if (c > 32) {
      const int32_t cw = cursor.GetCharWidth();
      if (w + cw > rectWidth_) break;
      w += cw;
      ++count;
      cursor.Next();
      continue;
    }
    breakAt = count + 1;
    breakW = w;
    breakH = h;
    breakA = a;
    breakTh = th;
    if (c == u'\n') {
      endedAtLineFeed = true;
      break;
    }
    // Other control characters allow a break but take no width; Draw skips them in the same way.
    if (!IsBlankOrTab(c)) {
      ++count;
      cursor.Next();
      continue;
    }
    ++blankCount;
    const int32_t cw = cursor.GetCharWidth();
    // The break position is already set, so a blank that does not fit is swallowed at this line's
    // end and not carried to the next.
    if (w + cw > rectWidth_) break;
    w += cw;
    ++count;
    cursor.Next();
  }
  // At the end of the text everything read has fitted and is kept, closing blanks included.
  // Without a break position an overlong word is cut where it stopped fitting.
  if (!endedText && breakAt >= 0) {
    consumed = breakAt;
    drawn = breakAt - 1;
    w = breakW;
    h = breakH;
    a = breakA;
    th = breakTh;
    blankCount = std::max(0, blankCount - 1);
  } else {
    consumed = drawn = count;
  }
  if (th == 0) a = h - 1;
  width = Clamp32(w);
  height = h;
  ascent = a;
  textHeight = th;
  blanks = blankCount;
}

// Takes everything up to a line feed or the end without testing the rectangle's width, so the line
// can be wider than the rectangle.
void MSTMLLineLayout::BreakSingleLine() {
  int64_t w = 0, lastWidth = 0;
  int32_t h = 0, a = 0, th = 0, count = 0;
  bool lastSilent = false;
  endedAtLineFeed = false;
  endedText = true;
  blanks = 0;
  while (!cursor.AtEnd()) {
    if (MSTMLObject* object = cursor.GetObject()) {
      const MVector2DT<int32_t> size = object->GetSize(const_cast<MSTMLContext&>(context_));
      w += size.x;
      h = std::max(h, size.y);
      lastSilent = false;
    } else {
      const char16_t c = cursor.GetChar();
      h = std::max(h, cursor.fontHeight);
      th = std::max(th, cursor.fontHeight);
      a = std::max(a, cursor.fontAscent);
      if (c == u'\n') {
        endedAtLineFeed = true;
        endedText = false;
        break;
      }
      lastWidth = c < 32 && c != u'\t' ? 0 : cursor.GetCharWidth();
      w += lastWidth;
      lastSilent = c <= 32;
    }
    ++count;
    cursor.Next();
  }
  drawn = count;
  // The line feed and what follows it are never shown; a closing blank
  // without one is not drawn.
  consumed = endedAtLineFeed ? count + 1 : count;
  // Just one character is taken off: "ab" followed by two blanks, all 10 wide, keeps drawn 3 and
  // width 30.
  if (!endedAtLineFeed && lastSilent) {
    --drawn;
    w -= lastWidth;
  }
  if (th == 0) a = h - 1;
  width = Clamp32(w);
  height = h;
  ascent = a;
  textHeight = th;
}

void MSTMLLineLayout::Place() {
  int64_t offset = 0;
  const int32_t alignment = paragraph_.GetAlignment();
  if (alignment == 1) {
    // An odd spare pixel goes to the left: a line of 35 in 100 gets offset 33. A line much wider
    // than the rectangle gets a negative offset and starts left of it.
    offset = (rectWidth_ - width + 1) >> 1;
  } else if (alignment == 2) {
    offset = rectWidth_ - width;
  }
  x = Clamp32(rect_.left + offset);
  y = nextY;
  nextY = Clamp32(int64_t{y} + height);
  share = remainder = 0;
  // Only lines broken for lack of room are stretched: 13 spare pixels and 6 consumed characters
  // give a share of 13 / 5 = 2 and a remainder of 3, which Draw spreads over the blanks. The - 1
  // leaves out the swallowed blank.
  if (alignment == 3 && !endedAtLineFeed && !endedText && !paragraph_.IsSingleLine()) {
    const int64_t extra = rectWidth_ - width;
    const int64_t q = consumed < 2 ? 0 : extra / (consumed - 1);
    share = Clamp32(q);
    remainder = Clamp32(extra - int64_t{consumed - 1} * q);
  }
}

// An object of 30 pixels directly after a word of 20 makes 50, as no break position lies between
// them. The cursor is left at the end; NextLine seeks before it reads again.
int32_t MSTMLLineLayout::GetWidestWord() {
  cursor.MoveTo(0);
  int64_t widest = 0, word = 0;
  for (; !cursor.AtEnd(); cursor.Next()) {
    if (MSTMLObject* object = cursor.GetObject()) {
      word += object->GetSize(const_cast<MSTMLContext&>(context_)).x;
    } else if (cursor.GetChar() > 32) {
      word += cursor.GetCharWidth();
    } else {
      widest = std::max(widest, word);
      word = 0;
    }
  }
  return Clamp32(std::max(widest, word));
}

// --- paragraph operations ---------------------------------------------------

namespace {

// The paragraph's height from its lines, or its first run's font height
// for an empty one.
int32_t HeightOf(MSTMLContext& context, const MSTMLParagraph& paragraph, const MSTMLLineLayout& layout) {
  if (layout.totalHeight != 0) return Clamp32(layout.totalHeight);
  return paragraph.runs.IsEmpty() ? 0 : GetFontHeight(context, paragraph.runs.GetAt(0)->font);
}

}  // namespace

int32_t MSTMLParagraph::Layout(MSTMLContext& context, MVector2DT<int32_t> size) {
  // The rectangle's edges are inclusive, so 100 pixels run from 0 to 99. The breaker uses only the
  // left and top edges and the width, so the stored height can exceed size.y.
  MSTMLLineLayout layout(context, *this, MRect{0, 0, Clamp32(int64_t{size.x} - 1), Clamp32(int64_t{size.y} - 1)});
  while (layout.NextLine()) {
  }
  height = HeightOf(context, *this, layout);
  return height;
}

int32_t MSTMLParagraph::MeasureHeight(MSTMLContext& context, int32_t width, int32_t& usedWidth) {
  MSTMLLineLayout layout(context, *this, MRect{0, 0, Clamp32(int64_t{width} - 1), INT32_MAX - 1});
  while (layout.NextLine()) {
  }
  usedWidth = layout.widestLine;
  return HeightOf(context, *this, layout);
}

int32_t MSTMLParagraph::GetMinWidth(MSTMLContext& context) {
  MSTMLLineLayout layout(context, *this, MRect{0, 0, INT32_MAX - 1, INT32_MAX - 1});
  // A wrapping paragraph can be narrowed down to its widest word; a single line cannot be broken,
  // so its whole width is the minimum.
  if (!IsSingleLine()) return layout.GetWidestWord();
  layout.NextLine();
  return layout.width;
}

int32_t MSTMLParagraph::GetLineHeight(MSTMLContext& context) {
  int32_t tallest = 0;
  for (const MSTMLRun* run : runs) tallest = std::max(tallest, GetFontHeight(context, run->font));
  if (tallest == 0 && !runs.IsEmpty()) tallest = GetFontHeight(context, runs.GetAt(0)->font);
  return tallest;
}

void MSTMLParagraph::Draw(MSTMLContext& context, const MRect& rect, bool inverted) {
  if (context.drawer == nullptr) return;
  MDrawer& drawer = *context.drawer;
  MColor background = drawer.GetColor(MStdColor::Text);
  if (inverted) background = InvertChannels(background);
  const bool contentsInverted = DrawBackground(context, rect, inverted, 0, 255);
  // Lines outside the clip are only broken, not walked; a drawer without
  // a clip of its own (empty) gets every line.
  MRect clip = drawer.GetClipRect();
  if (clip.IsEmpty()) clip = MRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};

  MSTMLLineLayout layout(context, *this, rect);
  while (layout.NextLine()) {
    const int32_t top = layout.y;
    // Lines are stacked downwards, so the first one below the clip ends the loop. Those above it
    // must still be broken, because each start depends on the line before.
    if (top > clip.bottom) break;
    if (int64_t{top} + layout.height <= clip.top) continue;
    const int32_t bottom = Clamp32(int64_t{top} + layout.height - 1);
    MSTMLRunCursor& cursor = layout.cursor;
    cursor.MoveTo(layout.start);
    int64_t x = layout.x;
    int32_t remainder = layout.remainder;
    int32_t blanksLeft = layout.blanks;
    for (int32_t i = 0; i < layout.drawn && !cursor.AtEnd(); ++i, cursor.Next()) {
      if (MSTMLObject* object = cursor.GetObject()) {
        const int32_t objectWidth = object->GetSize(context).x;
        object->Draw(context, MRect{Clamp32(x), top, Clamp32(x + objectWidth - 1), bottom}, contentsInverted);
        x += int64_t{objectWidth} + layout.share;
        continue;
      }
      const char16_t c = cursor.GetChar();
      if (c < 32 && c != u'\t') continue;
      int64_t advance = cursor.GetCharWidth();
      if (IsBlankOrTab(c) && blanksLeft > 0) {
        // Dividing by the blanks still to come hands out the remainder without loss: 7 pixels over
        // 3 blanks go out as 2, 2 and 3.
        const int32_t part = remainder / blanksLeft;
        remainder -= part;
        --blanksLeft;
        advance += part;
      }
      MColor color = cursor.color;
      if (cursor.highlight) {
        drawer.FillRectangle(MRect{Clamp32(x), top, Clamp32(x + advance - 1), bottom}, background,
                             MColorOp::Alphablend);
        // Highlight and inverted contents cancel each other out: with both, the glyph keeps the
        // run's colour.
        if (!contentsInverted) color = InvertBrightness(color);
      } else if (contentsInverted) {
        color = InvertBrightness(color);
      }
      if (cursor.font != nullptr) {
        const MGlyph* glyph = cursor.font->GetGlyph(c);
        if (glyph->mask != nullptr && glyph->mask->GetWidth() > 0 && glyph->mask->GetHeight() > 0) {
          const int64_t gx = x + glyph->left;
          // Fonts of different size share one baseline: in a line with ascent 20, a font with
          // ascent 12 starts 8 rows lower.
          const int64_t gy = int64_t{top} + layout.ascent - cursor.fontAscent + glyph->top;
          drawer.AlphaMask(MRect{Clamp32(gx), Clamp32(gy), Clamp32(gx + glyph->mask->GetWidth() - 1),
                                 Clamp32(gy + glyph->mask->GetHeight() - 1)},
                           glyph->mask.get(), {0, 0}, color, MColorOp::Alphablend);
        }
      }
      x += advance + layout.share;
    }
  }
}
