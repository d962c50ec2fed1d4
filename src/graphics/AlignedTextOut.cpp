/*
 * Draws the same text through the kernel up to twice, first as a shadow over a shifted rectangle,
 * then in its own colour, and skips a pass whose alpha is 0. Both passes run inside CallGuarded
 * because the function is noexcept.
 */
#include "graphics/AlignedTextOut.h"

#include "foundation/MException.h"
#include "graphics/MBitmap.h"
#include "graphics/MFont.h"
#include "graphics/raster/ColorOpDispatch.h"
#include "graphics/raster/GlyphKernel.h"

#include <climits>

namespace {

// One pixel right and down; edges at the end of the range stay.
MRect ShadowRect(const MRect& r) noexcept {
  // The test keeps v + 1 from overflowing, which is undefined for signed integers.
  const auto down = [](int32_t v) { return v < INT32_MAX ? v + 1 : v; };
  return {down(r.left), down(r.top), down(r.right), down(r.bottom)};
}

}  // namespace

MColor TextShadowColor(const MColor& color, uint8_t shadowStrength) noexcept {
  // Alpha 255 at strength 128 gives (256 * 128) >> 8 = 128; alpha 0 gives 0 at every strength, so
  // invisible text has no shadow.
  return {static_cast<uint8_t>(255 - color.blue), static_cast<uint8_t>(255 - color.green),
          static_cast<uint8_t>(255 - color.red), static_cast<uint8_t>(((color.alpha + 1) * shadowStrength) >> 8)};
}

void AlignedTextOutToBitmap(MBitmap* target, uint8_t shadowStrength, MFont* font, const MRect& rect,
                            const MString& text, uint8_t flags, MColor color, MColorOp op) noexcept {
  CallGuarded("MDrawerToMBitmap::AlignedTextOut", [&] {
    if (target == nullptr || font == nullptr) return;
    const MColor shadow = TextShadowColor(color, shadowStrength);
    DispatchColorOp(op, [&](auto k) {
      if (font->GetLineHeight() > 10 && shadow.alpha != 0) {
        AlignedTextOutKernel<k()>(*target, ShadowRect(rect), text, font, flags, shadow);
      }
      if (color.alpha != 0) AlignedTextOutKernel<k()>(*target, rect, text, font, flags, color);
    });
  });
}
