#pragma once
// What the colour and style-colour presets share: their elements hold
// colours as hexadecimal text (MColor::ToHexString, read back with
// MColor::FromHexString) instead of named settings, and every list shows
// such a preset as a picture of its colours, a bitmap that the row's
// content owns.
//
// Threads: GUI thread.

#include "foundation/MString.h"
#include "graphics/MRect.h"
#include "values/MColor.h"
#include "values/MContentRef.h"

#include <cstdint>

class MBitmap;
class MStyle;
class MXMLItem;

class MColorPresets {
 public:
  // Swatch sizes in style-unscaled pixels.
  static constexpr int32_t kColorSwatchWidth = 48;
  static constexpr int32_t kColorSwatchHeight = 24;
  static constexpr int32_t kStyleSwatchSize = 24;

  // The colour of an attribute; a missing one reads as fallback.
  static MColor ReadColor(const MXMLItem& preset, const MString& attribute, const MString& fallback = MString());

  // The preview of a colour preset ("value"): a bitmap of ScaleX(48) x
  // ScaleY(24) of the style (null: unscaled), every pixel the colour with
  // its alpha as stored. A packed element has no "value" of its own and
  // shows black.
  static void DrawColorPreview(MStyle* style, const MXMLItem& preset, MContentRef& content);

  // Fills the rectangle, clipped to the bitmap, with the colour as it is.
  static void FillPixels(MBitmap& bitmap, const MRect& rect, MColor color) noexcept;

  // Makes the bitmap the content's own image: a shared content is copied
  // first, an image object owned before is deleted.
  static void SetOwnedImage(MContentRef& content, MBitmap* bitmap);

  // A system bitmap of that size.
  static MBitmap* CreateBitmap(int32_t width, int32_t height);
};
