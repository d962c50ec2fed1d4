/*
 * Reads the layered images of control parts and draws them. MStyleStateImage::LoadFromXML turns
 * one element into seven state images, giving each a fresh copy of the element's own attributes as
 * defaults. For drawing, Choose maps the interaction flags to one image and one alpha,
 * ChooseBitmap picks the bitmap that fits the rectangle, and DrawColours lays fill and outline
 * over it. An image owns its bitmaps, so copying it copies them, and a pointer from ChooseBitmap
 * is good only while the list is unchanged.
 */
#include "windowing/styles/MStyleImage.h"

#include "foundation/MException.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>

namespace {

bool SameNoCase(const MString& a, const MString& b) {
  return a.GetLength() == b.GetLength() && MString::CompareRange(a, 0, b, 0, a.GetLength()) == 0;
}

// The attribute's value, or null when the element lacks it.
const MString* Find(const MXMLItem& e, const char* key) {
  const MString name(key);
  for (int32_t i = 0, n = e.GetAttributeCount(); i < n; ++i)
    if (SameNoCase(e.GetAttributeAt(i).name, name)) return &e.GetAttributeAt(i).value;
  return nullptr;
}

// Only an absent attribute gives def; an empty one still goes to ToInteger, whereas ReadFill and
// ReadColor treat empty like absent.
int32_t ReadInt(const MXMLItem& e, const char* key, int32_t def) {
  const MString* v = Find(e, key);
  return v ? static_cast<int32_t>(MString::ToInteger(*v)) : def;
}

uint8_t ReadFill(const MXMLItem& e, const char* key, uint8_t def) {
  const MString* v = Find(e, key);
  if (!v || v->IsEmpty()) return def;
  return ParseBitmapFill(*v);
}

MColor ReadColor(const MXMLItem& e, const char* key, MColor def) {
  const MString* v = Find(e, key);
  return (!v || v->IsEmpty()) ? def : MColor::FromHexString(*v);
}

// Multiplies two alphas with a shift in place of a division by 255. Adding 1 to own makes full
// values neutral: own 255 returns alpha unchanged and alpha 255 returns own unchanged, while 128
// with 128 gives 129 * 128 >> 8 = 64.
uint8_t Scaled(uint8_t own, uint8_t alpha) { return static_cast<uint8_t>(((own + 1) * alpha) >> 8); }

MColor WithAlpha(MColor c, uint8_t alpha) {
  c.alpha = alpha;
  return c;
}

// Draws the fill first and the outline over it, skipping a part whose own alpha is 0. A cornersize
// of 1 or more takes the rounded path, which has no gradient whatever the caller asks for.
void DrawColours(const MStyleImage& image, MDrawer& drawer, const MRect& r, uint8_t alpha, bool gradient) {
  const MColorOp op = image.op;
  if (image.cornersize >= 1) {
    if (image.color.alpha > 0)
      drawer.FillRoundRectangle(r, image.cornersize, WithAlpha(image.color, Scaled(image.color.alpha, alpha)), op);
    if (image.rectanglecolor.alpha > 0)
      drawer.RoundRectangle(r, image.cornersize,
                            WithAlpha(image.rectanglecolor, Scaled(image.rectanglecolor.alpha, alpha)), op);
    return;
  }
  if (image.color.alpha > 0) {
    const MColor fill = WithAlpha(image.color, Scaled(image.color.alpha, alpha));
    if (!gradient || image.Gradient == 0) {
      drawer.FillRectangle(r, fill, op);
    } else {
      // The low byte of Gradient is a signed brightness step: 16 is +16 and 240 is -16. It is
      // turned round for colours whose largest channel exceeds 127, so by default dark fills get
      // lighter and bright ones darker.
      int32_t s = static_cast<int8_t>(image.Gradient & 0xff);
      const int32_t m = std::max({fill.red, fill.green, fill.blue});
      if (m > 127) s = -s;
      const int32_t m2 = (m + s) & 0xff;
      MColor second = fill;
      // The second colour keeps the hue by scaling all channels by m2 / m: (200, 100, 50) with
      // step 16 has m 200 and m2 184 and gives (184, 92, 46). Black has no ratio and would divide
      // by zero, so it becomes the grey m2. No channel exceeds m, so the results stay within a
      // byte.
      if (m == 0) {
        second.red = second.green = second.blue = static_cast<uint8_t>(m2);
      } else {
        second.red = static_cast<uint8_t>(fill.red * m2 / m);
        second.green = static_cast<uint8_t>(fill.green * m2 / m);
        second.blue = static_cast<uint8_t>(fill.blue * m2 / m);
      }
      // The gradient runs to the second colour at the middle and back again. Rectangles include
      // their last row, so the lower half starts at mid + 1: rows 0 to 19 split into 0 to 9 and 10
      // to 19.
      const int32_t mid = (r.top + r.bottom) / 2;
      drawer.FillRectangleGradient({r.left, r.top, r.right, mid}, fill, second, 2, op);
      drawer.FillRectangleGradient({r.left, mid + 1, r.right, r.bottom}, second, fill, 2, op);
    }
  }
  if (image.rectanglecolor.alpha > 0)
    drawer.Rectangle(r, WithAlpha(image.rectanglecolor, Scaled(image.rectanglecolor.alpha, alpha)), op);
}

}  // namespace

// The position in kNames is the result, and DrawBitmapDefinition casts it to MBitmapFill, so the
// names must stay in the order of that enum.
uint8_t ParseBitmapFill(const MString& text) {
  if (text.IsEmpty()) return 0;
  static const char* const kNames[] = {"Stretch", "HPattern", "VPattern", "Pattern", "None"};
  for (uint8_t n = 0; n < 5; ++n)
    if (SameNoCase(text, MString(kNames[n]))) return n;
  throw MException(MString("Invalid MBitmapFill identifier to parse (") + text + MString(")."));
}

void MStyleBitmapLayout::LoadFromXML(MStyleBitmapLayout& target, const MXMLItem& e, const MStyleBitmapLayout& d) {
  const MStyleBitmapLayout def = d;  // target and defaults may be one record
  target.minw = ReadInt(e, "minw", def.minw);
  target.minh = ReadInt(e, "minh", def.minh);
  target.hcorner = ReadInt(e, "hcorner", def.hcorner);
  target.vcorner = ReadInt(e, "vcorner", def.vcorner);
  target.vfill = ReadFill(e, "vfill", def.vfill);
  target.hfill = ReadFill(e, "hfill", def.hfill);
  target.fill = ReadFill(e, "fill", def.fill);
  static const char* const kMain[] = {"changecolortomain0", "changecolortomain1", "changecolortomain2",
                                      "changecolortomain3"};
  for (int i = 0; i < 4; ++i)
    target.changecolortomain[i] = static_cast<uint8_t>(ReadInt(e, kMain[i], def.changecolortomain[i]));
  target.colorizewithsaturation =
      static_cast<uint8_t>(ReadInt(e, "colorizewithsaturation", def.colorizewithsaturation));
}

void MStyleImage::LoadAttributes(MStyleImageAttributes& t, const MXMLItem& e, const MStyleImageAttributes& d) {
  const MStyleImageAttributes def = d;
  t.width = ReadInt(e, "width", def.width);
  t.height = ReadInt(e, "height", def.height);
  t.minimalsizebycorners = static_cast<uint8_t>(ReadInt(e, "minimalsizebycorners", def.minimalsizebycorners));
  t.cornersize = ReadInt(e, "cornersize", def.cornersize);
  const MString* op = Find(e, "op");
  t.op = (!op || op->IsEmpty()) ? def.op : MEnumNames<MColorOp>::ParseName(*op);
  t.alpha = static_cast<uint8_t>(ReadInt(e, "alpha", def.alpha));
  t.color = ReadColor(e, "color", def.color);
  t.rectanglecolor = ReadColor(e, "rectanglecolor", def.rectanglecolor);
  t.rectangleborderx = ReadInt(e, "rectangleborderx", def.rectangleborderx);
  t.rectanglebordery = ReadInt(e, "rectanglebordery", def.rectanglebordery);
  t.Gradient = ReadInt(e, "Gradient", 16);
}

// The copy constructor also runs through here. The unique_ptr list rules out a memberwise copy, so
// the attributes are copied through the base class and the bitmaps by CopyBitmaps.
MStyleImage& MStyleImage::operator=(const MStyleImage& other) {
  if (this == &other) return *this;
  static_cast<MStyleImageAttributes&>(*this) = other;
  defined = other.defined;
  CopyBitmaps(*this, other);
  return *this;
}

// The attributes keep their old values; it is defined = 0 that makes Choose pass over the image.
void MStyleImage::Clear(MStyleImage& image) {
  ClearBitmaps(image);
  image.defined = 0;
}

void MStyleImage::ClearBitmaps(MStyleImage& image) { image.bitmaps.clear(); }

// The copies are built in a local list and moved in at the end, so an exception while copying
// leaves the target's bitmaps as they were.
void MStyleImage::CopyBitmaps(MStyleImage& target, const MStyleImage& source) {
  if (&target == &source) return;
  std::vector<std::unique_ptr<MStyleSizedBitmap>> copies;
  copies.reserve(source.bitmaps.size());
  for (const auto& b : source.bitmaps) {
    auto copy = std::make_unique<MStyleSizedBitmap>();
    static_cast<MStyleBitmapLayout&>(*copy) = *b;
    copy->bitmap.CopyFrom(b->bitmap);
    copies.push_back(std::move(copy));
  }
  target.bitmaps = std::move(copies);
}

// Order decides, not best fit: with minimal widths 100 and then 0, a rectangle 60 wide gets the
// second. Were the 0 entry first with no minimal height, the other would never be chosen.
MStyleSizedBitmap* MStyleImage::ChooseBitmap(const MRect& rect) const {
  for (const auto& b : bitmaps)
    if (b->minw <= rect.Width() && b->minh <= rect.Height()) return b.get();
  return nullptr;
}

// Image and alpha are chosen separately. The alpha follows the flags alone, so a clicked control
// without a clicked image can show the normal image with the clicked alpha. A missing enabled flag
// overrides the other flags.
const MStyleImage& MStyleStateImage::Choose(MDrawState s, uint8_t& alpha) const {
  const bool enabled = s & kDrawStateEnabled, focused = s & kDrawStateFocused, hl = s & kDrawStateHighlighted,
             clicked = s & kDrawStateClicked;
  auto has = [this](State st) { return images[st].defined != 0; };
  if (!enabled) {
    alpha = alphas[Disabled];
    return has(Disabled) ? images[Disabled] : images[Normal];
  }
  if (clicked)
    alpha = alphas[hl ? ClickedHL : Clicked];
  else if (focused)
    alpha = alphas[hl ? FocusedHL : Focused];
  else
    alpha = alphas[hl ? HL : Normal];
  // Each step falls through to the next when its image is undefined. A clicked, focused and
  // highlighted control tries ClickedHL, Clicked, FocusedHL, Focused and HL, and ends with Normal.
  if (clicked) {
    if (hl && has(ClickedHL)) return images[ClickedHL];
    if (has(Clicked)) return images[Clicked];
  }
  if (focused) {
    if (hl && has(FocusedHL)) return images[FocusedHL];
    if (has(Focused)) return images[Focused];
  }
  if (hl && has(HL)) return images[HL];
  return images[Normal];
}

void DrawBitmapDefinition(const MStyleImage& image, MDrawer& drawer, MRect& rect, uint8_t alpha) {
  if (const MStyleSizedBitmap* b = image.ChooseBitmap(rect)) {
    MBitmap* bitmap = const_cast<MBitmap*>(&b->bitmap);
    drawer.DrawBitmapFramed(rect, bitmap, {0, 0, bitmap->GetWidth() - 1, bitmap->GetHeight() - 1},
                            {b->hcorner, b->vcorner}, static_cast<MBitmapFill>(b->fill),
                            static_cast<MBitmapFill>(b->hfill), static_cast<MBitmapFill>(b->vfill),
                            Scaled(image.alpha, alpha), image.op);
  }
  // The bitmap has already been drawn over the full rectangle; the inset applies only to the fill
  // and outline that follow.
  rect.left += image.rectangleborderx;
  rect.right -= image.rectangleborderx;
  rect.top += image.rectanglebordery;
  rect.bottom -= image.rectanglebordery;
  DrawColours(image, drawer, rect, alpha, true);
}

void DrawBitmapDefinitionAligned(const MStyleImage& image, MDrawer& drawer, const MRect& rect, uint8_t alignment,
                                 uint8_t alpha) {
  if (const MStyleSizedBitmap* b = image.ChooseBitmap(rect)) {
    MBitmap* bitmap = const_cast<MBitmap*>(&b->bitmap);
    drawer.DrawBitmapAligned(rect, bitmap, {0, 0, bitmap->GetWidth() - 1, bitmap->GetHeight() - 1}, alignment,
                             Scaled(image.alpha, alpha), image.op);
  }
  DrawColours(image, drawer, rect, alpha, false);
}

void DrawStateImage(const MStyleStateImage& set, MDrawer& drawer, const MRect& rect, MDrawState drawState) {
  uint8_t alpha = 0;
  const MStyleImage& image = set.Choose(drawState, alpha);
  // DrawBitmapDefinition insets the rectangle it is given, so it gets a copy.
  MRect r = rect;
  DrawBitmapDefinition(image, drawer, r, alpha);
}

void DrawStateImageTop(const MStyleStateImage& set, MDrawer& drawer, const MRect& rect, MDrawState drawState) {
  uint8_t alpha = 0;
  const MStyleImage& image = set.Choose(drawState, alpha);
  const MRect saved = drawer.GetClipRect();
  drawer.SetClipRect(MRect::Intersect(saved, rect));
  MRect r = rect;
  // The last row is included, so top 5 and height 20 give bottom 24. The height is the chosen
  // image's attribute, not the size of its bitmap, and the clip cuts whatever reaches beyond rect.
  r.bottom = r.top + image.height - 1;
  // The clip belongs to the drawer and outlives this call, so it is put back on the exception path
  // too.
  try {
    DrawBitmapDefinition(image, drawer, r, alpha);
  } catch (...) {
    drawer.SetClipRect(saved);
    throw;
  }
  drawer.SetClipRect(saved);
}

void DrawStateImageAligned(const MStyleStateImage& set, MDrawer& drawer, const MRect& rect, uint8_t alignment,
                           MDrawState drawState) {
  uint8_t alpha = 0;
  const MStyleImage& image = set.Choose(drawState, alpha);
  DrawBitmapDefinitionAligned(image, drawer, rect, alignment, alpha);
}

void MStyleStateImage::LoadFromXML(MStyleStateImage& set, const MXMLItem& element, MBaseStyle& style) {
  MStyleImageDefaults defaults;
  MStyleBitmapLayout::LoadFromXML(defaults.layout, element, defaults.layout);
  MStyleImage::LoadAttributes(defaults.image, element, defaults.image);

  // Loading a state writes its layout attributes into the defaults it is given. Each state
  // therefore starts from a new copy; otherwise the corners of one state would pass to the next.
  MStyleImageDefaults copy = defaults;
  MStyleImage::LoadFromXML(set.images[Normal], *element.GetRequiredSubItem(MString("normal")), style, copy);
  set.alphas[Normal] = static_cast<uint8_t>(ReadInt(element, "normalalpha", 255));

  // Both tables follow the State enum from Focused on, as entry s fills slot Focused + s:
  // "clicked" is entry 3 and lands in slot 4. A change in the enum must be made in both.
  static const char* const kStates[] = {"focused", "hl", "focusedhl", "clicked", "clickedhl", "disabled"};
  static const char* const kAlphas[] = {"Focusedalpha", "HLalpha",        "FocusedHLalpha",
                                        "Clickedalpha", "ClickedHLalpha", "Disabledalpha"};
  for (int32_t s = 0; s < 6; ++s) {
    MStyleImage& image = set.images[Focused + s];
    const MXMLItem* child = nullptr;
    for (int32_t i = 0, n = element.GetSubItemCount(); i < n && child == nullptr; ++i)
      if (SameNoCase(element.GetSubItemAt(i)->GetName(), MString(kStates[s]))) child = element.GetSubItemAt(i);
    if (child != nullptr) {
      copy = defaults;
      MStyleImage::LoadFromXML(image, *child, style, copy);
    } else {
      // A set can be loaded again, and an absent state must not keep its earlier image.
      MStyleImage::Clear(image);
    }
    // Read even when the state has no image, because Choose uses this alpha together with the
    // fallback image.
    set.alphas[Focused + s] = static_cast<uint8_t>(ReadInt(element, kAlphas[s], 255));
  }
  set.borderx = ReadInt(element, "borderx", 0);
  set.bordery = ReadInt(element, "bordery", 0);
  set.contentoffsetx = ReadInt(element, "contentoffsetx", 0);
  set.contentoffsety = ReadInt(element, "contentoffsety", 0);
}
