/*
 * Cuts four fixed margins off the free area and reports the same margins as space needed. No
 * control takes part: placement attributes are ignored and adding a control throws.
 */
#include "windowing/layout/MLayoutOccupyBorder.h"

#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>

void MLayoutOccupyBorder::LoadFromXML(MXMLItem& item) {
  MLayout::LoadFromXML(item);
  // GetAttribute() takes no name, so each read depends on the HasAttribute call just before it. A
  // missing key leaves that margin as the constructor set it.
  if (item.HasAttribute(MString("x1"))) left_ = ReadInteger(item.GetAttribute());
  if (item.HasAttribute(MString("y1"))) top_ = ReadInteger(item.GetAttribute());
  if (item.HasAttribute(MString("x2"))) right_ = ReadInteger(item.GetAttribute());
  if (item.HasAttribute(MString("y2"))) bottom_ = ReadInteger(item.GetAttribute());
}

void MLayoutOccupyBorder::LoadControlPlacement(MControlBase&, MXMLItem&) {}

void MLayoutOccupyBorder::AppendControl(MControlBase&) {
  throw MException(MStringFormatter::Create(TranslateText(MString("Service \"{0}\" is not implemented.")))
                       .AddArgument(TranslateText(MString("add control to occupy-space layout")))
                       .GetResult(),
                   MException::CodeNotImplemented);
}

MRect MLayoutOccupyBorder::Arrange(MControlBase&, const MRect& area) {
  MRect result = area;
  result.left += left_;
  result.top += top_;
  // Margins wider than the area can't turn the rectangle inside out: with an area from 0 to 9 and
  // left and right margins of 6, left becomes 6 and right is held at 6 instead of 3.
  result.right = std::max(area.right - right_, result.left);
  result.bottom = std::max(area.bottom - bottom_, result.top);
  return result;
}

void MLayoutOccupyBorder::ComputeSize(MControlBase&, Accumulators& acc, const SizeComputer&) {
  const int32_t s = GetSpacing();
  acc.usedHeight += top_ + s + bottom_;
  acc.innerHeight = std::max(acc.innerHeight - (top_ + s + bottom_), 0);
  acc.innerWidth = std::max(acc.innerWidth, left_ + right_);
  acc.usedWidth += left_ + right_ + s;
  acc.innerWidth = std::max(acc.innerWidth - (left_ + right_ + s), 0);
  acc.innerHeight = std::max(acc.innerHeight, top_ + bottom_);
  acc.trailLeft = 0;
  acc.trailTop = 0;
  acc.trailRight = 0;
  acc.trailBottom = 0;
}

uint8_t MLayoutOccupyBorder::GetPlasticDirections() { return 0; }
