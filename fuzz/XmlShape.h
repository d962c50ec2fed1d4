#pragma once
// Whether two element trees have the same names, attribute counts and
// children: what a save and load again must keep.

#include "streams/xml/MXMLItem.h"

inline bool SameShape(const MXMLItem& a, const MXMLItem& b) {
  if (MString::CompareRange(a.name, 0, b.name, 0, MString::kWholeLength) != 0) return false;
  if (a.GetAttributeCount() != b.GetAttributeCount() || a.GetSubItemCount() != b.GetSubItemCount()) return false;
  for (int32_t i = 0; i < a.GetSubItemCount(); ++i)
    if (!SameShape(*a.GetSubItemAt(i), *b.GetSubItemAt(i))) return false;
  return true;
}
