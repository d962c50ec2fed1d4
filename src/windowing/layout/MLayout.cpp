/*
 * Keeps the list of controls a layout places and holds the rule that turns a cell into a control's
 * position and size. A plain MLayout takes no space: Arrange gives the area back whole and
 * ComputeSize adds nothing, so derived kinds override these two. Minimal and current size both run
 * through that one virtual ComputeSize and differ only in the SizeComputer passed to it. Adding
 * and removing keep the list, the layoutPlaced flag and the control's back pointer in step.
 */
#include "windowing/layout/MLayout.h"

#include "foundation/MException.h"
#include "graphics/base/MStyle.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>

int32_t MLayout::CurrentSizeComputer::GetWidth(const MControlBase& control) const {
  const int32_t width = control.flags.plastic ? control.minimalSize.x : control.GetCurrentWidth();
  return width + 2 * control.layoutBorder.x;
}

int32_t MLayout::CurrentSizeComputer::GetHeight(const MControlBase& control) const {
  const int32_t height = control.flags.plastic ? control.minimalSize.y : control.GetCurrentHeight();
  return height + 2 * control.layoutBorder.y;
}

int32_t MLayout::MinimalSizeComputer::GetWidth(const MControlBase& control) const {
  int32_t width = control.minimalSize.x;
  // A control that is neither plastic nor stretched cannot go below the width it has now, so that
  // width counts as its minimum.
  if (!control.flags.plastic && control.layoutRatio.x == 0) width = std::max(width, control.GetCurrentWidth());
  return width + 2 * control.layoutBorder.x;
}

int32_t MLayout::MinimalSizeComputer::GetHeight(const MControlBase& control) const {
  // Returns before the borders are added, so a collapsed control with a border of 3 claims 0, not
  // 6.
  if (control.flags.collapsed) return 0;
  int32_t height = control.minimalSize.y;
  if (!control.flags.plastic && control.layoutRatio.y == 0) height = std::max(height, control.size.y);
  return height + 2 * control.layoutBorder.y;
}

MLayout::MLayout(MControlBase* owner) {
  if (owner) owner->layouts.Add(this);
}

// Taking index 0 each time ends the loop because each removal shortens the list. The call names
// the base version, as the derived part of the object is already gone here.
MLayout::~MLayout() {
  while (!controls_.IsEmpty()) MLayout::RemoveControl(*controls_.GetAt(0));
}

void MLayout::LoadFromXML(MXMLItem& item) {
  if (item.HasAttribute(MString("layoutspace"))) space_ = ReadInteger(item.GetAttribute());
  if (item.HasAttribute(MString("deflayoutborderx"))) defaultBorderX_ = ReadInteger(item.GetAttribute());
  if (item.HasAttribute(MString("deflayoutbordery"))) defaultBorderY_ = ReadInteger(item.GetAttribute());
}

void MLayout::LoadControlPlacement(MControlBase&, MXMLItem&) {}

void MLayout::AddControl(MControlBase& control) {
  control.flags.layoutPlaced = true;
  // A default of 0 overrides the control's own border; only a negative one leaves it.
  if (defaultBorderX_ >= 0) control.layoutBorder.x = defaultBorderX_;
  if (defaultBorderY_ >= 0) control.layoutBorder.y = defaultBorderY_;
  control.layout = this;
  controls_.Add(&control);
}

void MLayout::RemoveControl(MControlBase& control) {
  int32_t index = 0;
  while (index < controls_.GetCount() && controls_.GetAt(index) != &control) ++index;
  // Thrown before anything changes, so a control of another layout keeps its flag and back
  // pointer.
  if (index == controls_.GetCount()) ThrowIndexOutOfRange();
  controls_.RemoveAt(index);
  control.flags.layoutPlaced = false;
  control.layout = nullptr;
}

void MLayout::AppendControl(MControlBase& control) {
  AddControl(control);
  control.placement = 0;
}

void MLayout::DetachControl(MControlBase& control) { RemoveControl(control); }

MRect MLayout::Arrange(MControlBase&, const MRect& area) { return area; }

void MLayout::ComputeSize(MControlBase&, Accumulators&, const SizeComputer&) {}

void MLayout::ComputeMinimalSize(MControlBase& owner, Accumulators& accumulators) {
  ComputeSize(owner, accumulators, MinimalSizeComputer());
}

void MLayout::ComputeCurrentSize(MControlBase& owner, Accumulators& accumulators) {
  ComputeSize(owner, accumulators, CurrentSizeComputer());
}

uint8_t MLayout::GetPlasticDirections() { return 0; }

int32_t MLayout::StyleSpacing(MStyle* style) { return style ? style->GetMetric(MStdMetric::DefLayoutSpace) : 0; }

int32_t MLayout::GetSpacing() const {
  if (controls_.IsEmpty()) return 0;
  return StyleSpacing(controls_.GetAt(0)->GetStyle()) + space_;
}

int32_t MLayout::ReadInteger(const MString& text) noexcept {
  return static_cast<int32_t>(MString::ToInteger(text, 10));
}

// Cell edges are inclusive. With left 10, right 109 and a border of 2, a stretched or plastic
// control gets x 12 and width 100 - 4 = 96. A fixed one 20 wide without alignment bits is centred
// at 10 + (109 - 10 - 20 + 1) / 2 = 50, and its border plays no part. Bit 1 is tested before 2,
// and 4 before 8, so the lower bit wins when both are set.
void MLayout::PlaceInCell(MControlBase& control, const MRect& cell) {
  const bool plastic = control.flags.plastic;
  const int32_t bx = control.layoutBorder.x;
  const int32_t by = control.layoutBorder.y;
  const uint8_t alignment = control.layoutPlacement;

  int32_t width = control.GetCurrentWidth();
  int32_t x;
  if (control.layoutRatio.x != 0 || plastic) {
    x = cell.left + bx;
    width = (cell.right - cell.left + 1) - 2 * bx;
  } else if (alignment & 1) {
    x = cell.left + bx;
  } else if (alignment & 2) {
    x = cell.right - bx - width;
  } else {
    x = cell.left + (cell.right - cell.left - width + 1) / 2;
  }

  int32_t height = control.GetCurrentHeight();
  int32_t y;
  if (control.layoutRatio.y != 0 || plastic) {
    y = cell.top + by;
    height = (cell.bottom - cell.top + 1) - 2 * by;
  } else if (alignment & 4) {
    y = cell.top + by;
  } else if (alignment & 8) {
    y = cell.bottom - by - height;
  } else {
    y = cell.top + (cell.bottom - cell.top - height + 1) / 2;
  }

  control.position = {x, y};
  control.size.x = width;
  if (!control.flags.collapsed) control.size.y = height;
  control.UpdateAbsolutePosition();
}
