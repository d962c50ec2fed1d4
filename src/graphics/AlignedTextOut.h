#pragma once
// The text output of the bitmap drawer: the text laid out in the rectangle
// of the target with the font and text flags, each glyph drawn through the
// kernels of the colour operation (None and values above 16 draw nothing).
// Fonts whose line height is above 10 get a shadow when the strength is not
// 0: the text one pixel right and down, drawn first, in the complementary
// colour at alpha ((colour alpha + 1) * strength) >> 8. Text always takes
// the software path. Never throws: an MException ends the drawing quietly,
// any other is reported as "SYSTEM EXCEPTION! MDrawerToMBitmap::AlignedTextOut".
// Painting thread; fills the font's glyph cache.

#include "foundation/MString.h"
#include "graphics/MRect.h"
#include "values/MColor.h"
#include "values/MColorOp.h"

#include <cstdint>

class MBitmap;
class MFont;

void AlignedTextOutToBitmap(MBitmap* target, uint8_t shadowStrength, MFont* font, const MRect& rect,
                            const MString& text, uint8_t flags, MColor color, MColorOp op) noexcept;

// The shadow's colour for a text colour and strength.
MColor TextShadowColor(const MColor& color, uint8_t shadowStrength) noexcept;
