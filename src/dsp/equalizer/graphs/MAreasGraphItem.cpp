/*
 * Copies one area to or from an XML element, in the direction the context's mode gives. The
 * frequencies travel through the area's value objects, each in a sub-element, while everything
 * else is an attribute of the element itself. Loading changes the area in place, so bits and
 * fields the element does not supply can survive from before.
 */
#include "dsp/equalizer/graphs/MAreasGraphItem.h"

#include "streams/xml/MXMLItem.h"

namespace {

// The frequency range of the areas: log10 20 to log10 20000.
constexpr double kMinX = 1.3010299956639813;
constexpr double kMaxX = 4.301029995663981;

// An optional '-' and decimal digits up to the first other character.
int64_t ReadInteger(const MString& text) { return MString::ToInteger(text, 10); }

}  // namespace

// Both value objects are bound to this object's own doubles, so they stay valid only as long as
// the area is neither copied nor moved.
MAreasGraphItem::MAreasGraphItem()
    : minimum(MValueLink<double>(&minimumX), kMinX, kMaxX), maximum(MValueLink<double>(&maximumX), kMinX, kMaxX) {}

void StoreGraphRow(MAreasGraphItem& item, MXMLStoreContext& context) {
  MXMLItem& e = *context.current;
  const bool saving = context.mode != 0;
  MXMLItem& low = *e.GetOrAddSubItem(MString("Min"));
  if (saving) {
    item.minimum.Save(low);
  } else {
    item.minimum.Load(low);
  }
  MXMLItem& high = *e.GetOrAddSubItem(MString("Max"));
  if (saving) {
    item.maximum.Save(high);
  } else {
    item.maximum.Load(high);
  }

  if (saving) {
    e.SetAttribute(MString("Color"), MColor::ToHexString(item.color));
    e.SetIntAttribute(MString("Enabled"), item.GetEnabledState());
    e.SetIntAttribute(MString("Row"), item.row);
    e.SetIntAttribute(MString("Height"), item.height);
    e.SetAttribute(MString("Name"), item.name);
    return;
  }
  item.color = MColor::FromHexString(e.GetAttributeOrDefault(MString("Color"), MString()));
  const int64_t enabled = ReadInteger(e.GetAttributeOrDefault(MString("Enabled"), MString("1")));
  // Replaces only the two low bits: a new area's 0x27 loaded with "2" becomes 0x26, and a stored
  // "5" counts as 1.
  item.state =
      static_cast<uint8_t>((item.state & ~MAreasGraphItem::kEnabledMask) | (enabled & MAreasGraphItem::kEnabledMask));
  // GetAttribute() without a key reads the attribute HasAttribute has just found, so no other
  // lookup may come between the two.
  if (e.HasAttribute(MString("Row"))) item.row = static_cast<int32_t>(ReadInteger(e.GetAttribute()));
  if (e.HasAttribute(MString("Height"))) item.height = static_cast<int32_t>(ReadInteger(e.GetAttribute()));
  if (e.HasAttribute(MString("Name"))) item.name = e.GetAttribute();
}
