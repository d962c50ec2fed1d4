/*
 * Fills the style's records for each control kind from XML elements. The style_xml helpers find
 * attributes and children by name and turn their text into bounded numbers or colours. On top of
 * them, each LoadFromXML hands its image parts to MStyleStateImage::LoadFromXML and reads its own
 * numbers; a frame also reads three captions this way. Records are written field by field, so a
 * throw for a missing part leaves the fields read before it already changed.
 */
#include "windowing/styles/MStyleDefinitions.h"

#include "foundation/MException.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/styles/MBaseStyle.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace style_xml {

namespace {

// CompareRange gets the length of a as its count, so without the length test "top" could match the
// start of "topborder".
bool SameNoCase(const MString& a, const MString& b) {
  return a.GetLength() == b.GetLength() && MString::CompareRange(a, 0, b, 0, a.GetLength()) == 0;
}

// Takes an optional minus and then digits up to the first other character: "-12px" gives -12,
// while "+5" and an empty text give 0.
int32_t ParseInt(const MString& v) {
  const int32_t n = v.GetLength();
  int32_t i = (n > 0 && v[0] == u'-') ? 1 : 0;
  const bool negative = i == 1;
  int64_t value = 0;
  // The running value is capped at 2^32 after each digit, so a long row of digits cannot overflow
  // int64_t. The cap lies beyond both int32_t limits, so the clamp below still saturates:
  // "5000000000" gives 2147483647.
  for (; i < n && v[i] >= u'0' && v[i] <= u'9'; ++i) value = std::min<int64_t>(value * 10 + (v[i] - u'0'), 1LL << 32);
  return static_cast<int32_t>(std::clamp<int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX));
}

}  // namespace

// The first match wins when a name occurs twice. The result points into the element, so it must
// not be kept longer than the attribute lives.
const MString* FindValue(const MXMLItem& e, const MString& key) {
  for (int32_t i = 0, n = e.GetAttributeCount(); i < n; ++i)
    if (SameNoCase(e.GetAttributeAt(i).name, key)) return &e.GetAttributeAt(i).value;
  return nullptr;
}

const MXMLItem* FindChild(const MXMLItem& e, const MString& name) {
  for (int32_t i = 0, n = e.GetSubItemCount(); i < n; ++i)
    if (SameNoCase(e.GetSubItemAt(i)->GetName(), name)) return e.GetSubItemAt(i);
  return nullptr;
}

const MXMLItem* FindChild(const MXMLItem& e, const char* name) { return FindChild(e, MString(name)); }

int32_t ReadInt(const MXMLItem& e, const MString& key, int32_t def) {
  const MString* v = FindValue(e, key);
  return v ? ParseInt(*v) : def;
}

int32_t ReadInt(const MXMLItem& e, const char* key, int32_t def) { return ReadInt(e, MString(key), def); }

int32_t ReadRequiredInt(const MXMLItem& e, const char* key) { return ParseInt(e.GetRequiredAttribute(MString(key))); }

// The default stands in for an absent attribute only; a present text that converts to NaN or
// infinity does not bring it back.
double ReadReal(const MXMLItem& e, const char* key, double def) {
  const MString* v = FindValue(e, MString(key));
  if (v == nullptr) return def;
  const double d = MString::ToDouble(*v);
  return std::isfinite(d) ? d : 0.0;
}

// The default is text and goes through the same parser as the attribute. An attribute that is
// present but empty is parsed as well and does not take the default.
MColor ReadColor(const MXMLItem& e, const char* key, const char* def) {
  const MString* v = FindValue(e, MString(key));
  return MColor::FromHexString(v ? *v : MString(def));
}

// The limits are tested before the cast, because converting an out-of-range double to int32_t is
// undefined in C++. NaN fails both comparisons and so needs its own test.
int32_t Truncate(double v) noexcept {
  if (std::isnan(v)) return 0;
  if (v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace style_xml

using namespace style_xml;

namespace {

const MXMLItem& Required(const MXMLItem& e, const char* name) { return *e.GetRequiredSubItem(MString(name)); }

}  // namespace

void MStyleCaption::LoadFromXML(MStyleCaption& c, const MXMLItem& e, MBaseStyle& style) {
  // The caption element is itself the state-image element: its "normal" child sits directly in it,
  // not inside an "image" child as with a frame.
  MStyleStateImage::LoadFromXML(c.image, e, style);
  c.textColor = ReadColor(e, "captiontextcolor", "FFFFFFFF");
  const MString op = e.GetAttributeOrDefault(MString("captiontextop"), MString());
  c.textOp = op.IsEmpty() ? MColorOp::Alphablend : MEnumNames<MColorOp>::ParseName(op);
  c.font = MEnumNames<MStdFont>::ParseName(e.GetAttributeOrDefault(MString("captionfont"), MString()));
  // This height must be set before captionImageHeight is read, which falls back on it. A
  // captionheight of 21 with ResizeY 1.25 gives 26.25, cut to 26.
  c.captionHeight = Truncate(ReadRequiredInt(e, "captionheight") * style.ResizeY);
  c.topBorder = ReadInt(e, "topborder", 0);
  // A defaulted image height is the scaled caption height, scaled again.
  c.captionImageHeight = Truncate(ReadInt(e, "captionimageheight", c.captionHeight) * style.ResizeY);
  c.contentTopBorder = ReadInt(e, "contenttopborder", 0);
  c.contentBottomBorder = ReadInt(e, "contentbottomborder", 0);
  c.contentLeftBorder = ReadInt(e, "contentleftborder", 0);
  c.contentRightBorder = ReadInt(e, "contentrightborder", 0);
  c.textOffset = ReadInt(e, "captiontextoffset", 0);
  c.backgroundUnderCaption = ReadInt(e, "backgroundundercaption", 0);
  c.centerText = ReadInt(e, "centertext", 1);
}

void MStyleFrameDefinition::LoadFromXML(MStyleFrameDefinition& f, const MXMLItem& e, MBaseStyle& style) {
  MStyleStateImage::LoadFromXML(f.image, Required(e, "image"), style);
  MStyleCaption::LoadFromXML(f.smallCaption, Required(e, "smallcaption"), style);
  MStyleCaption::LoadFromXML(f.normalCaption, Required(e, "normalcaption"), style);
  MStyleCaption::LoadFromXML(f.largeCaption, Required(e, "largecaption"), style);
}

void MStyleButtonDefinition::LoadFromXML(MStyleButtonDefinition& b, const MXMLItem& e, MBaseStyle& style) {
  MStyleStateImage::LoadFromXML(b.image, Required(e, "image"), style);
  b.contentmovex = ReadInt(e, "contentmovex", 0);
  b.contentmovey = ReadInt(e, "contentmovey", 0);
}

void MStyleSliderDefinition::LoadFromXML(MStyleSliderDefinition& s, const MXMLItem& e, MBaseStyle& style) {
  MStyleStateImage::LoadFromXML(s.image, Required(e, "image"), style);
  MStyleStateImage::LoadFromXML(s.selector, Required(e, "selector"), style);
  s.selectorOverlay = ReadInt(e, "selectoroverlay", 0);
  s.borderSize = ReadInt(e, "bordersize", 0);
  s.enableValueButton = ReadInt(e, "enablevaluebutton", 0);
  if (s.enableValueButton == 0) return;
  MStyleStateImage::LoadFromXML(s.valueButton, Required(e, "valuebutton"), style);
  auto& bitmaps = s.valueButton.images[MStyleStateImage::Normal].bitmaps;
  // Only the first bitmap of the normal state has its minimal width scaled: 40 with ResizeX 1.5
  // becomes 60, which ChooseBitmap then compares with the rectangle. The list can be empty, and
  // front() would then be undefined.
  if (!bitmaps.empty()) bitmaps.front()->minw = Truncate(bitmaps.front()->minw * style.ResizeX);
}

void MStyleRotaryDefinition::LoadFromXML(MStyleRotaryDefinition& r, const MXMLItem& e, MBaseStyle& style) {
  // Only the child itself is optional: once present, it must have its own "normal" part.
  if (const MXMLItem* c = FindChild(e, "image")) MStyleStateImage::LoadFromXML(r.image, *c, style);
  if (const MXMLItem* c = FindChild(e, "selector")) MStyleStateImage::LoadFromXML(r.selector, *c, style);
  if (const MXMLItem* c = FindChild(e, "valuebutton")) MStyleStateImage::LoadFromXML(r.valueButton, *c, style);
  // The default angle is pi / 4, or 45 degrees.
  r.baseAngle = ReadReal(e, "baseangle", 0.7853981633974483);
  r.selectorRatio = ReadReal(e, "selectorratio", 0.5);
}

void MStyleScrollBarDefinition::LoadFromXML(MStyleScrollBarDefinition& b, const MXMLItem& e, MBaseStyle& style) {
  MStyleStateImage::LoadFromXML(b.image, Required(e, "image"), style);
  MStyleStateImage::LoadFromXML(b.locator, Required(e, "locator"), style);
  b.arrowSize = ReadRequiredInt(e, "arrowsize");
  // Comes from the locator just loaded, so it has to follow that call. Horizontal and vertical
  // bars both use the height.
  b.minimalLocatorLength = b.locator.images[MStyleStateImage::Normal].height;
}

void MStyleItemListDefinition::LoadFromXML(MStyleItemListDefinition& l, const MXMLItem& e, MBaseStyle& style) {
  MStyleStateImage::LoadFromXML(l.image, Required(e, "image"), style);
  MStyleStateImage::LoadFromXML(l.item, Required(e, "item"), style);
  MStyleStateImage::LoadFromXML(l.selectedItem, Required(e, "selecteditem"), style);
}
