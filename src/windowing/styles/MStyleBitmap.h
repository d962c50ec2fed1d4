#pragma once
// Loading the bitmaps of a style by resource id.

#include "foundation/MString.h"

class MBaseStyle;
class MBitmap;

// Fills bitmap from the TGA resource named id (no case). An id the pack
// lacks gives a 1 x 1 transparent bitmap. With scale, the bitmap is resized
// by the style's size factors unless both lie in [1.0, 1.5). Throws "Style
// resources have not been loaded." without a pack; TGA errors pass on.
void LoadStyleBitmap(MBaseStyle& style, MBitmap& bitmap, const MString& id, bool scale);

// The colour mixed towards the main colours by the layout's amounts, as
// bitmap pixels are; its own alpha stays.
struct MStyleBitmapLayout;
struct MColor;
MColor ColorizeTowardsMain(const MBaseStyle& style, const MStyleBitmapLayout& layout, MColor color);
