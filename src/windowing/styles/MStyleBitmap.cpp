/*
 * Finds style bitmaps by id in the style's resource pack and recolours them towards the style's
 * main colours. An image element first settles its layout defaults, then each "image" child
 * becomes a sized bitmap that is loaded, adjusted and mixed in that order. Numbers in attributes
 * go through a tolerant reader that yields finite values, which the later integer conversions rely
 * on. The style must hold a pack before anything is loaded.
 */
#include "windowing/styles/MStyleBitmap.h"

#include "graphics/MBitmap.h"
#include "graphics/base/MRenderer.h"
#include "streams/module/MResourcePack.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/styles/MBaseStyle.h"
#include "windowing/styles/MStyleImage.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The range covers only a's length, so without the length test "image" could match "images".
bool SameNoCase(const MString& a, const MString& b) {
  return a.GetLength() == b.GetLength() && MString::CompareRange(a, 0, b, 0, a.GetLength()) == 0;
}

// The leading decimal number of text (sign, digits, fraction, exponent);
// 0 when there is none. "inf", "nan" and hexadecimal forms are not numbers
// here, so a style file cannot steer the conversions below out of range.
float LeadingDecimal(const MString& text) {
  const int32_t n = text.GetLength();
  auto digit = [&](int32_t i) { return i < n && text[i] >= u'0' && text[i] <= u'9'; };
  int32_t i = 0;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) ++i;
  const int32_t start = i;
  while (digit(i)) ++i;
  if (i < n && text[i] == u'.') {
    ++i;
    while (digit(i)) ++i;
  }
  // No digit was read: the text is empty, a lone sign, or a point with nothing after it.
  if (i == start || (i == start + 1 && text[start] == u'.')) return 0.0f;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    int32_t j = i + 1;
    if (j < n && (text[j] == u'-' || text[j] == u'+')) ++j;
    // An exponent counts only when a digit follows, so "2em" reads as 2 while "2e3" reads as 2000.
    if (digit(j)) {
      while (digit(j)) ++j;
      i = j;
    }
  }
  const double v = MString::ToDouble(text.Mid(0, i));
  if (!std::isfinite(v)) return 0.0f;
  // The clamp keeps the narrowing to float finite; 1e300 becomes 1e30, which can still be
  // multiplied by 255 without overflowing.
  return static_cast<float>(std::clamp(v, -1e30, 1e30));
}

// The attribute's leading decimal number; def when missing.
float ReadReal(const MXMLItem& e, const char* key, float def) {
  // The first attribute that matches wins. One that is present but not numeric gives 0, not def.
  const MString name(key);
  for (int32_t i = 0, n = e.GetAttributeCount(); i < n; ++i)
    if (SameNoCase(e.GetAttributeAt(i).name, name)) return LeadingDecimal(e.GetAttributeAt(i).value);
  return def;
}

// trunc(v), saturated to the 32-bit range.
int32_t Truncate(float v) {
  // 2147483520 is the largest float below 2^31; casting a float beyond the int32_t range would be
  // undefined.
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483520.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Applies the main-colour amounts of layout to bitmap; true when any did.
bool ColorizeBitmap(const MBaseStyle& style, const MStyleBitmapLayout& layout, MBitmap& bitmap) {
  bool changed = false;
  for (int i = 0; i < 4; ++i) {
    const uint8_t k = layout.changecolortomain[i];
    if (k == 0) continue;
    MColor target = style.mainColors[i];
    // Scales the colour's alpha by the amount k: alpha 255 with k 128 gives 256 * 128 >> 8 = 128.
    // The result never exceeds 255.
    target.alpha = static_cast<uint8_t>(((target.alpha + 1) * k) >> 8);
    if (layout.colorizewithsaturation)
      bitmap.ColorizeHueAndSaturation(target);
    else
      bitmap.Colorize(target);
    changed = true;
  }
  return changed;
}

}  // namespace

void LoadStyleBitmap(MBaseStyle& style, MBitmap& bitmap, const MString& id, bool scale) {
  MResourcePack& pack = style.GetStyleResources();
  MResourcePack::Entry* entry = nullptr;
  // With duplicate ids the first entry is used.
  for (int32_t i = 0, n = pack.GetEntryCount(); i < n && entry == nullptr; ++i)
    if (SameNoCase(pack.GetEntryAt(i)->id, id)) entry = pack.GetEntryAt(i);
  if (entry != nullptr) {
    MBitmap::LoadTGAResource(bitmap, *entry, true);
  } else {
    bitmap.Create({1, 1}, true);
    if (bitmap.IsPalettised()) {
      std::fill_n(bitmap.GetPalette(), 256, MColor{});
    } else if (MColor* p = bitmap.GetPixels()) {
      *p = MColor{};
    }
  }
  if (!scale) return;
  const double lo = std::min(style.ResizeX, style.ResizeY), hi = std::max(style.ResizeX, style.ResizeY);
  // Factors 1.25 and 1.4 leave the bitmap as it is; 1.5 for both turns a width of 15 into 22, the
  // fraction being dropped.
  if (lo >= 1.0 && hi + 1e-50 < 1.5) return;
  bitmap.Resize({static_cast<int32_t>(bitmap.GetWidth() * style.ResizeX),
                 static_cast<int32_t>(bitmap.GetHeight() * style.ResizeY)});
}

MColor ColorizeTowardsMain(const MBaseStyle& style, const MStyleBitmapLayout& layout, MColor color) {
  MBitmap one({1, 1}, false);
  *one.GetPixels() = color;
  ColorizeBitmap(style, layout, one);
  MColor result = *one.GetPixels();
  result.alpha = color.alpha;
  return result;
}

void MStyleSizedBitmap::Load(MStyleSizedBitmap& target, const MXMLItem& element, MBaseStyle& style,
                             MStyleBitmapLayout defaults) {
  MStyleBitmapLayout::LoadFromXML(target, element, defaults);
  // Leaves at least one pixel between the corners: hcorner 4 with minw 8 raises minw to 9.
  if (target.minw <= 2 * target.hcorner) target.minw = 2 * target.hcorner + 1;
  if (target.minh <= 2 * target.vcorner) target.minh = 2 * target.vcorner + 1;
  LoadStyleBitmap(style, target.bitmap, element.GetRequiredAttribute(MString("id")), false);

  bool changed = false;
  const float c = ReadReal(element, "changecontrast", 1.0f), b = ReadReal(element, "changebrightness", 0.0f);
  if (std::fabs(c - 1.0f) >= 1e-20f || std::fabs(b) >= 1e-20f) {
    // Both values are scaled by 255 and truncated, so contrast 1.5 becomes 382 and brightness 0.1
    // becomes 25. The neutral pair 1 and 0 skips the call.
    target.bitmap.ChangeContrastAndBrightness(Truncate(c * 255.0f), Truncate(b * 255.0f));
    changed = true;
  }
  const float a = ReadReal(element, "changesaturation", 0.0f), m = ReadReal(element, "multiplysaturation", 1.0f);
  if (std::fabs(a) >= 1e-20f || std::fabs(m - 1.0f) >= 1e-20f) {
    target.bitmap.AdjustSaturation(Truncate(a), m);
    changed = true;
  }
  // The |= evaluates the call even when changed is already true; a short-circuiting || would skip
  // the colouring.
  changed |= ColorizeBitmap(style, target, target.bitmap);
  if (changed)
    if (MRenderer* renderer = style.GetStyleRenderer()) renderer->UpdateBitmap(target.bitmap);
}

void MStyleImage::LoadFromXML(MStyleImage& image, const MXMLItem& element, MBaseStyle& style,
                              MStyleImageDefaults& defaults) {
  LoadAttributes(image, element, defaults.image);
  // Updates the caller's defaults in place, so the children below inherit this element's layout,
  // and so does a later call given the same object.
  MStyleBitmapLayout::LoadFromXML(defaults.layout, element, defaults.layout);
  ClearBitmaps(image);
  for (int32_t i = 0, n = element.GetSubItemCount(); i < n; ++i) {
    const MXMLItem* child = element.GetSubItemAt(i);
    if (!SameNoCase(child->GetName(), MString("image"))) continue;
    image.bitmaps.push_back(std::make_unique<MStyleSizedBitmap>());
    MStyleSizedBitmap::Load(*image.bitmaps.back(), *child, style, defaults.layout);
  }
  // The first bitmap sets the image's size; without children, width and height stay as they were.
  if (!image.bitmaps.empty()) {
    image.width = image.bitmaps.front()->bitmap.GetWidth();
    image.height = image.bitmaps.front()->bitmap.GetHeight();
  }
  image.defined = 1;
  // Uses this element's layout, not a child's own amounts.
  image.color = ColorizeTowardsMain(style, defaults.layout, image.color);
  image.rectanglecolor = ColorizeTowardsMain(style, defaults.layout, image.rectanglecolor);
}
