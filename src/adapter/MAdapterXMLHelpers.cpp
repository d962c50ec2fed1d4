/*
 * Finds or removes an element's direct children by name, ignoring case, and writes 64-bit numbers
 * as decimal attributes.
 */
#include "adapter/MAdapterXMLHelpers.h"

#include "streams/xml/MXMLItem.h"
#include "streams/xml/MXMLText.h"

MXMLItem* FindSubItemByName(const MXMLItem& element, const MString& name) {
  if (element.GetSubItemCount() == 0) return nullptr;
  const MXMLText::NameKey search(name);
  for (MXMLItem* child = element.GetSubItemAt(0); child != nullptr; child = child->GetNextSibling())
    if (search.IsSameAs(child->name)) return child;
  return nullptr;
}

void RemoveSubItemsByName(MXMLItem& element, const MString& name) {
  // Backwards, so a deletion never shifts a child still to be visited.
  for (int32_t i = element.GetSubItemCount() - 1; i >= 0; --i) {
    MXMLItem* child = element.GetSubItemAt(i);
    if (MXMLText::EqualNoCase(child->GetName(), name)) MXMLItem::Delete(child);
  }
}

void SetAttributeU64(MXMLItem& element, const MString& name, uint64_t value) {
  char digits[21];
  int32_t n = 20;
  digits[n] = 0;
  // Digits are filled from the end, 407 as 7, 0, 4; the do-while gives zero its one digit.
  do {
    digits[--n] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  element.SetAttribute(name, MString::CreateCopy(digits + n));
}
