#include "adapter/MAdapterXMLHelpers.h"

#include "streams/xml/MXMLItem.h"
#include "streams/xml/MXMLText.h"

#include <cstring>

namespace {

// Whether a zero unit sits within the text, before its end.
bool HoldsZeroUnit(const MString& text) {
  if (const char* units = text.GetStaticText()) return std::strlen(units) != size_t(text.GetLength());
  const char16_t* units = text.GetWideText();
  for (int32_t i = 0; i < text.GetLength(); ++i)
    if (units[i] == 0) return true;
  return false;
}

// Whether the unit at `index`, within the text, is a zero.
bool ZeroAt(const MString& text, int32_t index) {
  if (const char16_t* units = text.GetWideText()) return units[index] == 0;
  const char* units = text.GetStaticText();
  return units != nullptr && units[index] == 0;
}

}  // namespace

MXMLItem* FindSubItemByName(const MXMLItem& element, const MString& name) {
  if (element.GetSubItemCount() == 0) return nullptr;
  // Names compare unit by unit, each folded to one unit that is zero only
  // for a zero, up to the zero unit both must reach together. So a child
  // of another length can equal a name without zero units only by holding
  // a zero unit where the name ends.
  const int32_t length = name.GetLength();
  const bool zeros = HoldsZeroUnit(name);
  for (MXMLItem* child = element.GetSubItemAt(0); child != nullptr; child = child->GetNextSibling()) {
    const MString& other = child->name;
    const int32_t otherLength = other.GetLength();
    if (otherLength != length && !zeros && (otherLength < length || !ZeroAt(other, length))) continue;
    if (MXMLText::EqualNoCase(other, name)) return child;
  }
  return nullptr;
}

MXMLItem& FindOrAddSubItem(MXMLItem& element, const MString& name) {
  if (MXMLItem* child = FindSubItemByName(element, name)) return *child;
  return *new MXMLItem(&element, name);
}

void RemoveSubItemsByName(MXMLItem& element, const MString& name) {
  for (int32_t i = element.GetSubItemCount() - 1; i >= 0; --i) {
    MXMLItem* child = element.GetSubItemAt(i);
    if (MXMLText::EqualNoCase(child->GetName(), name)) MXMLItem::Delete(child);
  }
}

void SetAttributeU64(MXMLItem& element, const MString& name, uint64_t value) {
  char digits[21];
  int32_t n = 20;
  digits[n] = 0;
  do {
    digits[--n] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  element.SetAttribute(name, MString::CreateCopy(digits + n));
}
