/*
 * Frames the free area with four bands and four corner cells and returns the rectangle left
 * inside. Loading a target puts a control either in a corner slot, which goes with an entry in
 * this layout's own list, or into one of the bands, which are layouts themselves. ComputeBands
 * settles the four thicknesses from bands and corners together, and both Arrange and ComputeSize
 * start from its result.
 */
#include "windowing/layout/MLayoutCorner.h"

#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "foundation/Sorting.h"
#include "graphics/base/MStyle.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>

void MLayoutCorner::AppendControl(MControlBase&) {}

void MLayoutCorner::LoadControlPlacement(MControlBase& control, MXMLItem& item) {
  const MString target = item.GetRequiredAttribute(MString("target"));
  static const char* const kCorners[4] = {"corner0", "corner1", "corner2", "corner3"};
  for (int32_t i = 0; i < 4; ++i) {
    if (CompareNames(target, MString(kCorners[i])) != 0) continue;
    if (corners_[i]) RemoveControl(*corners_[i]);
    AddControl(control);
    control.layoutPlacement = 0;
    corners_[i] = &control;
    return;
  }
  MLayoutSideBase* band = nullptr;
  if (CompareNames(target, MString("left")) == 0) {
    band = &left_;
  } else if (CompareNames(target, MString("top")) == 0) {
    band = &top_;
  } else if (CompareNames(target, MString("right")) == 0) {
    band = &right_;
  } else if (CompareNames(target, MString("bottom")) == 0) {
    band = &bottom_;
  } else {
    throw MException(TranslateText(MString("Invalid target for corner layout.")));
  }
  // The band receives the control, not this layout's controls_, so RemoveControl of this class
  // would throw for it.
  band->AppendControl(control);
  band->LoadControlPlacement(control, item);
}

void MLayoutCorner::RemoveControl(MControlBase& control) {
  // Throws for a control that is not in this list before any slot is touched. The loop below takes
  // each slot by reference so that the slot itself becomes null.
  MLayout::RemoveControl(control);
  for (MControlBase*& corner : corners_) {
    if (corner == &control) corner = nullptr;
  }
}

MLayoutCorner::Bands MLayoutCorner::ComputeBands(MControlBase& owner) {
  // Each band is measured into fresh accumulators, so the used value across the band is its own
  // thickness and the inner value along it is the length it needs.
  Accumulators left, right, top, bottom;
  left_.ComputeMinimalSize(owner, left);
  right_.ComputeMinimalSize(owner, right);
  top_.ComputeMinimalSize(owner, top);
  bottom_.ComputeMinimalSize(owner, bottom);
  Bands bands;
  bands.left = left.usedWidth;
  bands.right = right.usedWidth;
  bands.top = top.usedHeight;
  bands.bottom = bottom.usedHeight;
  bands.needWidth = std::max(top.innerWidth, bottom.innerWidth);
  bands.needHeight = std::max(left.innerHeight, right.innerHeight);
  // A corner widens both bands it touches: a left band of 60 with a corner0 minimum of 80 x 30
  // gives left 80 and top at least 30. A hidden corner control counts too.
  if (const MControlBase* c = corners_[0]) {
    bands.left = std::max(bands.left, c->minimalSize.x);
    bands.top = std::max(bands.top, c->minimalSize.y);
  }
  if (const MControlBase* c = corners_[1]) {
    bands.right = std::max(bands.right, c->minimalSize.x);
    bands.top = std::max(bands.top, c->minimalSize.y);
  }
  if (const MControlBase* c = corners_[2]) {
    bands.left = std::max(bands.left, c->minimalSize.x);
    bands.bottom = std::max(bands.bottom, c->minimalSize.y);
  }
  if (const MControlBase* c = corners_[3]) {
    bands.right = std::max(bands.right, c->minimalSize.x);
    bands.bottom = std::max(bands.bottom, c->minimalSize.y);
  }
  return bands;
}

MRect MLayoutCorner::Arrange(MControlBase& owner, const MRect& area) {
  // The window system's style, not that of a control's root.
  const int32_t s = StyleSpacing(GetDefaultStyle()) + space_;
  const Bands b = ComputeBands(owner);
  // Edges are inclusive, hence the - 1 and + 1. For an area from 0 to 199 across with left 40 and
  // right 30, the top band runs from 40 to 169. A band of thickness 0 gets a rectangle that ends
  // one before it starts.
  MRect leftRect{area.left, area.top + b.top, area.left + b.left - 1, area.bottom - b.bottom};
  MRect topRect{area.left + b.left, area.top, area.right - b.right, area.top + b.top - 1};
  MRect rightRect{area.right - b.right + 1, area.top + b.top, area.right, area.bottom - b.bottom};
  MRect bottomRect{area.left + b.left, area.bottom - b.bottom + 1, area.right - b.right, area.bottom};

  const auto place = [](MControlBase* control, const MRect& cell) {
    if (control->flags.visible) PlaceInCell(*control, cell);
  };
  // An occupied corner pushes the two adjoining strips back by the spacing, even if its control is
  // hidden and not placed.
  if (corners_[0]) {
    place(corners_[0], {area.left, area.top, area.left + b.left - 1, area.top + b.top - 1});
    leftRect.top += s;
    topRect.left += s;
  }
  if (corners_[1]) {
    place(corners_[1], {area.right - b.right + 1, area.top, area.right, area.top + b.top - 1});
    topRect.right -= s;
    rightRect.top += s;
  }
  if (corners_[2]) {
    place(corners_[2], {area.left, area.bottom - b.bottom + 1, area.left + b.left - 1, area.bottom});
    bottomRect.left += s;
    leftRect.bottom -= s;
  }
  if (corners_[3]) {
    place(corners_[3], {area.right - b.right + 1, area.bottom - b.bottom + 1, area.right, area.bottom});
    bottomRect.right -= s;
    rightRect.bottom -= s;
  }
  left_.Arrange(owner, leftRect);
  top_.Arrange(owner, topRect);
  right_.Arrange(owner, rightRect);
  bottom_.Arrange(owner, bottomRect);

  // A side of thickness 0 gives up no spacing: with left 40, right 0 and spacing 4, an area from 0
  // to 199 leaves 44 to 199.
  return {area.left + b.left + (b.left >= 1 ? s : 0), area.top + b.top + (b.top >= 1 ? s : 0),
          area.right - b.right - (b.right >= 1 ? s : 0), area.bottom - b.bottom - (b.bottom >= 1 ? s : 0)};
}

void MLayoutCorner::ComputeSize(MControlBase& owner, Accumulators& acc, const SizeComputer&) {
  const Bands b = ComputeBands(owner);
  const int32_t s = GetSpacing();
  const auto count = [this](int32_t i, int32_t j) { return (corners_[i] ? 1 : 0) + (corners_[j] ? 1 : 0); };
  const int32_t sx = s * std::max(count(0, 2), count(1, 3));
  const int32_t sy = s * std::max(count(2, 3), count(0, 1));
  acc.usedWidth += b.left + b.right + sx;
  acc.usedHeight += b.top + b.bottom + sy;
  acc.innerWidth = std::max(acc.innerWidth - (b.left + b.right + sx), 0);
  acc.innerHeight = std::max(acc.innerHeight - (b.top + b.bottom + sy), 0);
  // Applied after the subtraction, because the top and bottom bands lie between the side
  // thicknesses already counted in usedWidth and need their length in addition.
  acc.innerWidth = std::max(acc.innerWidth, b.needWidth);
  acc.innerHeight = std::max(acc.innerHeight, b.needHeight);
  acc.trailLeft = 0;
  acc.trailTop = 0;
  acc.trailRight = 0;
  acc.trailBottom = 0;
}

uint8_t MLayoutCorner::GetPlasticDirections() {
  // Corner controls add no direction; only the bands are asked.
  return left_.GetPlasticDirections() | top_.GetPlasticDirections() | right_.GetPlasticDirections() |
         bottom_.GetPlasticDirections();
}
