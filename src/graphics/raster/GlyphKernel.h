#pragma once
// Text through the alpha-mask kernels: AlignedTextOutKernel<Op> lays a text
// out in a rectangle and DrawGlyphKernel<Op> walks the layout line by line,
// drawing the coverage mask of every visible character with
// AlphaMaskKernel<Op> in the colour. Only the target's clip rectangle cuts
// the text, never the text rectangle. Masks carry their run lists, so only
// covered pixels are visited. An exception of the glyph cache passes.

#include "foundation/MString.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MFont.h"
#include "graphics/MRect.h"
#include "graphics/MTextLayout.h"
#include "graphics/raster/AlphaMaskKernel.h"
#include "values/MColorOp.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace glyphs {

// Pens far outside the bitmap stay far outside, without overflow.
inline int32_t Saturated(int64_t v) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace glyphs

template <MColorOp Op>
void DrawGlyphKernel(MBitmap& target, MTextLayout layout, const MColor& color) {
  MFont& font = *layout.source.font;
  while (layout.HasLine()) {
    int64_t penX = layout.x;
    int64_t penY = layout.y;
    while (layout.charCount > 0 && !layout.source.AtEnd()) {
      --layout.charCount;
      const char16_t c = layout.source.Read();
      if (MTextLayout::IsSilent(c) || c == u'\n') continue;
      const MGlyph* glyph = font.GetGlyph(c);
      const int64_t boxX = penX + glyph->left;
      const int64_t boxY = penY + layout.ascent - font.GetAscent() + glyph->top;
      int64_t advance = int64_t{glyph->advanceX} + font.characterSpacing;
      if (MTextLayout::IsSpace(c) && layout.spaceCount > 0) {
        const int32_t share = layout.justificationRemainder / layout.spaceCount;
        advance += share;
        --layout.spaceCount;
        layout.justificationRemainder -= share;
      }
      penY += glyph->advanceY;
      penX += layout.justificationExtra + advance;
      if (const MAlphaMask* mask = glyph->mask.get()) {
        MRect box{glyphs::Saturated(boxX), glyphs::Saturated(boxY), glyphs::Saturated(boxX + mask->GetWidth() - 1),
                  glyphs::Saturated(boxY + mask->GetHeight() - 1)};
        AlphaMaskKernel<Op>(target, box, *mask, 0, 0, color);
      }
    }
    layout.NextLine();
  }
}

template <MColorOp Op>
void AlignedTextOutKernel(MBitmap& target, const MRect& rectangle, const MString& text, MFont* font, uint8_t flags,
                          const MColor& color) {
  if (font == nullptr) return;
  MTextLayout layout;
  layout.Initialize(rectangle, MTextSource{text, font, 0}, flags);
  if (layout.consumedCount == 0) return;
  DrawGlyphKernel<Op>(target, layout, color);
}
