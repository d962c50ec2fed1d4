#include "lists/MListBoxItem.h"

#include "graphics/MTextLayout.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <climits>

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

int32_t MListBoxItemBaseWithFeatures::ReadNumber(const MString& text) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(MString::ToInteger(text, 10), INT32_MIN, INT32_MAX));
}

bool MListBoxItemBaseWithFeatures::ReadNumber(MXMLItem& element, const char* name, int32_t& value) {
  if (!element.HasAttribute(MString(name))) return false;
  value = ReadNumber(element.GetAttribute());
  return true;
}

void MListBoxItemBaseWithFeatures::LoadFlagsFromXML(MXMLItem& element, const FlagAttribute* attributes, int32_t count) {
  int32_t value = 0;
  if (ReadNumber(element, "check", value)) SetCheckState(uint8_t(value & kCheckMask));
  for (int32_t i = 0; i < count; ++i)
    if (ReadNumber(element, attributes[i].name, value))
      flags = uint8_t((value & 0xFF) != 0 ? flags | attributes[i].bit : flags & ~attributes[i].bit);
}

MContentRef MListBoxItem::GetContent(bool) const { return content; }

MString MListBoxItem::GetName() const {
  if (content.IsNull()) return MString();
  return content.GetData().GetText(content);
}

void MListBoxItem::LoadFromXML(MXMLItem& element) {
  content.GetWritableData().LoadFromXML(element);
  static const FlagAttribute kFlags[] = {{"hascheckbox", kHasCheckBox}, {"enabled", kEnabled}, {"selected", kSelected}};
  LoadFlagsFromXML(element, kFlags, 3);
}

MContentRef MStringListBoxItem::GetContent(bool) const { return MContentRef::FromText(text, kTextFlags); }
