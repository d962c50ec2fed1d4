/*
 * Turns a preset's hexadecimal colour into a picture for a list row. DrawColorPreview runs the
 * whole path: read the colour, size a new bitmap by the style, fill it, and hand it to the
 * content. Until SetOwnedImage takes it, the raw bitmap belongs to the caller.
 */
#include "editors/misc/MColorPresets.h"

#include "graphics/MBitmap.h"
#include "graphics/base/MStyle.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>

MColor MColorPresets::ReadColor(const MXMLItem& preset, const MString& attribute, const MString& fallback) {
  return MColor::FromHexString(preset.GetAttributeOrDefault(attribute, fallback));
}

MBitmap* MColorPresets::CreateBitmap(int32_t width, int32_t height) {
  return new MBitmap(MVector2DT<int32_t>{width, height}, true);
}

void MColorPresets::FillPixels(MBitmap& bitmap, const MRect& rect, MColor color) noexcept {
  MColor* pixels = bitmap.GetPixels();
  if (pixels == nullptr) return;
  const int32_t width = bitmap.GetWidth();
  // Rectangle edges are inclusive, so a 48 x 24 swatch is passed as {0, 0, 47, 23}. A rectangle
  // wholly outside leaves the loops empty.
  const int32_t left = std::max(rect.left, 0), right = std::min(rect.right, width - 1);
  const int32_t top = std::max(rect.top, 0), bottom = std::min(rect.bottom, bitmap.GetHeight() - 1);
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = left; x <= right; ++x) pixels[size_t(y) * size_t(width) + size_t(x)] = color;
}

void MColorPresets::SetOwnedImage(MContentRef& content, MBitmap* bitmap) {
  MContentData& data = content.GetWritableData();
  // The user object carries the ownership (true); SetBitmap then names the same bitmap as the
  // picture.
  data.SetUserObject(bitmap, true);
  data.SetBitmap(bitmap);
}

void MColorPresets::DrawColorPreview(MStyle* style, const MXMLItem& preset, MContentRef& content) {
  const MColor color = ReadColor(preset, MString("value"));
  const int32_t width = style != nullptr ? style->ScaleX(kColorSwatchWidth) : kColorSwatchWidth;
  const int32_t height = style != nullptr ? style->ScaleY(kColorSwatchHeight) : kColorSwatchHeight;
  MBitmap* bitmap = CreateBitmap(width, height);
  FillPixels(*bitmap, {0, 0, width - 1, height - 1}, color);
  SetOwnedImage(content, bitmap);
}
