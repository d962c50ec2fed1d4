/*
 * Places the visible controls in one line, a row or a column, and for a side band cuts that band
 * off the free area. The band's thickness is the largest extent across the line. SumRow or
 * SumColumn then measures the fixed lengths and the ratio weight and writes the plastic sizes, and
 * ArrangeRow or ArrangeColumn hands out the cells from those sums, so the sums must come first.
 * ComputeSize takes the same sums, but turns them into a needed length and adds the band to the
 * accumulators.
 */
#include "windowing/layout/MLayoutSide.h"

#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "graphics/base/MStyle.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>

namespace {

// (ratio x free) / weight, truncated, in 32 bits; a weight sum of 0 (ratios
// that cancel out) gives no share instead of a division by zero.
int32_t ShareOf(int32_t ratio, int32_t free, int32_t weight) noexcept {
  if (weight == 0) return 0;
  // The product is formed in 64 bits because a ratio of 100 and a free length of 30,000,000 would
  // already overflow 32 bits; only the quotient is narrowed.
  return static_cast<int32_t>(static_cast<int64_t>(ratio) * free / weight);
}

// A collapsed control keeps its own height even when it has a ratio y. Rows make no such exception
// and look at ratio x alone.
bool StretchesInColumn(const MControlBase& control) noexcept {
  return control.layoutRatio.y != 0 && !control.flags.collapsed;
}

}  // namespace

void MLayoutSideBase::LoadControlPlacement(MControlBase& control, MXMLItem& item) {
  // A negative space is stored as its unsigned bit pattern. The line routines cast it back to
  // int32_t before adding, so it pulls the next control closer.
  if (item.HasAttribute(MString("space"))) control.placement = static_cast<uint32_t>(ReadInteger(item.GetAttribute()));
}

// Each visible control adds one spacing, the last one too, so fixed ends one spacing too long and
// the routines that use it give one back. Two fixed controls of 30 and 50 with spacing 4 and no
// extra space give 88, while the line itself needs 84.
MLayoutSideBase::LineSums MLayoutSideBase::SumRow(int32_t height, const SizeComputer& computer) {
  const int32_t s = GetSpacing();
  LineSums sums;
  for (MControlBase* control : controls_) {
    if (!control->flags.visible) continue;
    ++sums.count;
    if (control->flags.plastic) {
      // A plastic control's width follows from its height, which is the row height less the layout
      // border above and below: a row of 40 with a border of 3 asks for the width at height 34.
      control->size.x = control->GetPlasticCrossSize(1, height - 2 * control->layoutBorder.y);
      if (control->layoutRatio.x != 0) {
        sums.plasticWithRatio += control->size.x;
      } else {
        // Kept apart from fixed, so the caller decides whether to count it; MLayoutSide adds it to
        // fixed before it arranges or computes the length.
        sums.plasticWithoutRatio += control->size.x;
      }
      sums.weight += control->layoutRatio.x;
    } else if (control->layoutRatio.x != 0) {
      sums.weight += control->layoutRatio.x;
    } else {
      sums.fixed += computer.GetWidth(*control);
    }
    sums.fixed += static_cast<int32_t>(control->placement) + s;
  }
  return sums;
}

MLayoutSideBase::LineSums MLayoutSideBase::SumColumn(int32_t width, const SizeComputer& computer) {
  const int32_t s = GetSpacing();
  LineSums sums;
  for (MControlBase* control : controls_) {
    if (!control->flags.visible) continue;
    ++sums.count;
    if (control->flags.plastic) {
      // As in SumRow with the axes swapped: the height follows from the column width less the
      // border on both sides.
      control->size.y = control->GetPlasticCrossSize(0, width - 2 * control->layoutBorder.x);
      if (control->layoutRatio.y != 0) {
        sums.plasticWithRatio += control->size.y;
      } else {
        sums.plasticWithoutRatio += control->size.y;
      }
      sums.weight += control->layoutRatio.y;
    } else if (StretchesInColumn(*control)) {
      sums.weight += control->layoutRatio.y;
    } else {
      sums.fixed += computer.GetHeight(*control);
    }
    sums.fixed += static_cast<int32_t>(control->placement) + s;
  }
  return sums;
}

// Turns the sharing rule around: a control with ratio r gets r/weight of the free length, so its
// own width w needs a free length of w * weight / r, and the largest such need wins. Widths 40 and
// 60 with ratios 1 and 3 need 160 and 80, so 160 is taken.
int32_t MLayoutSideBase::RowLengthNeeded(int32_t fixed, int32_t weight, const SizeComputer& computer) const {
  const int32_t s = GetSpacing();
  // Nothing stretches, so only the surplus spacing comes off. The floor of 0 covers a line without
  // visible controls, where fixed is 0.
  if (weight < 1) return std::max(fixed - s, 0);
  int32_t m = 0;
  for (MControlBase* control : controls_) {
    // Plastic controls still count in weight but set no need here, since their width is itself
    // derived from the row height.
    if (!control->flags.visible || control->flags.plastic || control->layoutRatio.x == 0) continue;
    m = std::max(
        m, static_cast<int32_t>(static_cast<int64_t>(computer.GetWidth(*control)) * weight / control->layoutRatio.x));
  }
  return std::max(fixed + m - s, 0);
}

int32_t MLayoutSideBase::ColumnLengthNeeded(int32_t fixed, int32_t weight, const SizeComputer& computer) const {
  const int32_t s = GetSpacing();
  if (weight < 1) return std::max(fixed - s, 0);
  int32_t m = 0;
  for (MControlBase* control : controls_) {
    if (!control->flags.visible || control->flags.plastic || !StretchesInColumn(*control)) continue;
    m = std::max(
        m, static_cast<int32_t>(static_cast<int64_t>(computer.GetHeight(*control)) * weight / control->layoutRatio.y));
  }
  return std::max(fixed + m - s, 0);
}

void MLayoutSideBase::ArrangeRow(const MRect& row, int32_t fixed, int32_t weight) {
  const int32_t s = GetSpacing();
  // Rectangles include their right edge, hence the + 1, and + s gives back the surplus spacing in
  // fixed. A row from 0 to 199 with fixed 88 and spacing 4 leaves 116 to share; an overfull row
  // leaves 0.
  int32_t free = std::max((row.right - row.left + 1) - fixed + s, 0);
  int32_t x = row.left;
  for (MControlBase* control : controls_) {
    if (!control->flags.visible) continue;
    int32_t length;
    if (control->layoutRatio.x != 0) {
      length = ShareOf(control->layoutRatio.x, free, weight);
      // Share and ratio both leave the remainder, so the rounding loss moves on to later controls
      // and the line is filled exactly. A free length of 100 with ratios 1, 1 and 1 gives 33, 33
      // and 34.
      free -= length;
      weight -= control->layoutRatio.x;
    } else {
      length = control->GetCurrentWidth();
    }
    // A length of 0 gives a right edge one less than the left edge, which is how an empty cell
    // looks with inclusive edges.
    PlaceInCell(*control, {x, row.top, x + length - 1, row.bottom});
    x += length + static_cast<int32_t>(control->placement) + s;
  }
}

void MLayoutSideBase::ArrangeColumn(const MRect& column, int32_t fixed, int32_t weight) {
  const int32_t s = GetSpacing();
  int32_t free = std::max((column.bottom - column.top + 1) - fixed + s, 0);
  int32_t y = column.top;
  for (MControlBase* control : controls_) {
    if (!control->flags.visible) continue;
    int32_t length;
    // Must use the same test as ColumnLengthNeeded, or a collapsed control would take a share here
    // that was not planned for there.
    if (StretchesInColumn(*control)) {
      length = ShareOf(control->layoutRatio.y, free, weight);
      free -= length;
      weight -= control->layoutRatio.y;
    } else {
      length = control->GetCurrentHeight();
    }
    PlaceInCell(*control, {column.left, y, column.right, y + length - 1});
    y += length + static_cast<int32_t>(control->placement) + s;
  }
}

void MLayoutSide::CheckSide() const {
  // The direction is unsigned, so this single comparison refuses every value except 0 to 3.
  if (direction_ > kBottom) throw MException(TranslateText(MString("Invalid side-layout direction.")));
}

MControlBase* MLayoutSide::SinglePlasticControl() const noexcept {
  // Hidden controls count too, so a second control turns this case off even while it is not
  // visible.
  if (controls_.GetCount() != 1) return nullptr;
  MControlBase* control = controls_.GetAt(0);
  return control->flags.plastic && control->flags.visible ? control : nullptr;
}

MRect MLayoutSide::Arrange(MControlBase&, const MRect& area) {
  CheckSide();
  const bool vertical = direction_ == kLeft || direction_ == kRight;
  // The extent across the band of a lone plastic control depends on the whole length of the area
  // along the band, so it is worked out before the band is measured.
  if (MControlBase* single = SinglePlasticControl()) {
    if (vertical) {
      single->minimalSize.x = single->GetPlasticCrossSize(1, area.bottom - area.top + 1);
    } else {
      single->minimalSize.y = single->GetPlasticCrossSize(0, area.right - area.left + 1);
    }
  }
  const CurrentSizeComputer computer;
  int32_t band = 0;
  bool anyVisible = false;
  for (MControlBase* control : controls_) {
    if (!control->flags.visible) continue;
    anyVisible = true;
    band = std::max(band, vertical ? computer.GetWidth(*control) : computer.GetHeight(*control));
  }
  // Without a band the area goes on untouched: no cell is placed and no spacing is taken.
  if (!anyVisible || band < 1) return area;

  const int32_t s = GetSpacing();
  MRect result = area;
  switch (direction_) {
    case kLeft: {
      const LineSums sums = SumColumn(band, computer);
      ArrangeColumn({area.left, area.top, area.left + band - 1, area.bottom}, sums.fixed + sums.plasticWithoutRatio,
                    sums.weight);
      // The spacing lies between the band and the rest: with left 0, band 50 and spacing 4 the
      // band covers 0 to 49 and the remaining area starts at 54.
      result.left += band + s;
      break;
    }
    case kRight: {
      const LineSums sums = SumColumn(band, computer);
      ArrangeColumn({area.right - band + 1, area.top, area.right, area.bottom}, sums.fixed + sums.plasticWithoutRatio,
                    sums.weight);
      result.right -= band + s;
      break;
    }
    case kTop: {
      const LineSums sums = SumRow(band, computer);
      ArrangeRow({area.left, area.top, area.right, area.top + band - 1}, sums.fixed + sums.plasticWithoutRatio,
                 sums.weight);
      result.top += band + s;
      break;
    }
    // CheckSide has let only 0 to 3 through, so this is kBottom.
    default: {
      const LineSums sums = SumRow(band, computer);
      ArrangeRow({area.left, area.bottom - band + 1, area.right, area.bottom}, sums.fixed + sums.plasticWithoutRatio,
                 sums.weight);
      result.bottom -= band + s;
      break;
    }
  }
  return result;
}

void MLayoutSide::ComputeSize(MControlBase&, Accumulators& acc, const SizeComputer& computer) {
  // This return comes before CheckSide, so an invalid direction goes unreported here while the
  // layout is empty; Arrange checks it first.
  if (controls_.IsEmpty()) return;
  CheckSide();
  const bool vertical = direction_ == kLeft || direction_ == kRight;
  int32_t band = 0;
  bool anyVisible = false;
  for (MControlBase* control : controls_) {
    if (!control->flags.visible) continue;
    anyVisible = true;
    band = std::max(band, vertical ? computer.GetWidth(*control) : computer.GetHeight(*control));
  }
  if (!anyVisible) return;
  const int32_t s = GetSpacing();
  if (vertical) {
    const LineSums sums = SumColumn(band, computer);
    // The test follows SumColumn, so the heights of plastic controls are written even when the
    // band then adds nothing.
    if (band < 1) return;
    const int32_t need = ColumnLengthNeeded(sums.fixed + sums.plasticWithoutRatio, sums.weight, computer);
    acc.usedWidth += band + s;
    // innerWidth may fall below zero for a moment, and the shortfall tells how much of the
    // trailing spacing was newly added. With band 50 and spacing 4, an innerWidth of 0 gives -54
    // and a trail of 4, 52 gives -2 and a trail of 2, and 100 gives 46 and no trail. The clamp to
    // 0 must therefore come after the trail is taken.
    acc.innerWidth -= band + s;
    const int32_t trail = std::max(std::min(-acc.innerWidth, s), 0);
    if (direction_ == kLeft) {
      acc.trailLeft = trail;
    } else {
      acc.trailRight = trail;
    }
    acc.trailTop = 0;
    acc.trailBottom = 0;
    acc.innerWidth = std::max(acc.innerWidth, 0);
    acc.innerHeight = std::max(acc.innerHeight, need);
  } else {
    const LineSums sums = SumRow(band, computer);
    if (band < 1) return;
    const int32_t need = RowLengthNeeded(sums.fixed + sums.plasticWithoutRatio, sums.weight, computer);
    acc.usedHeight += band + s;
    acc.innerHeight -= band + s;
    acc.trailLeft = 0;
    acc.trailRight = 0;
    const int32_t trail = std::max(std::min(-acc.innerHeight, s), 0);
    if (direction_ == kTop) {
      acc.trailTop = trail;
    } else {
      acc.trailBottom = trail;
    }
    acc.innerHeight = std::max(acc.innerHeight, 0);
    acc.innerWidth = std::max(acc.innerWidth, need);
  }
}

void MLayoutSide::ComputeMinimalSize(MControlBase& owner, Accumulators& accumulators) {
  if (MControlBase* single = SinglePlasticControl()) {
    MStyle* style = owner.GetStyle();
    if (direction_ == kLeft || direction_ == kRight) {
      // The minimal client size goes through the style's scaling first; an owner without a style
      // uses it as it is.
      const int32_t height = style ? style->ScaleY(owner.minimalClientSize.y) : owner.minimalClientSize.y;
      single->minimalSize.x = single->GetPlasticCrossSize(1, height);
    } else if (direction_ == kTop || direction_ == kBottom) {
      const int32_t width = style ? style->ScaleX(owner.minimalClientSize.x) : owner.minimalClientSize.x;
      single->minimalSize.y = single->GetPlasticCrossSize(0, width);
    }
  }
  ComputeSize(owner, accumulators, MinimalSizeComputer());
}

// One visible control that stretches along the band and is itself plastic in that direction is
// enough: bit 2 for left and right, bit 1 for top and bottom.
uint8_t MLayoutSide::GetPlasticDirections() {
  for (MControlBase* control : controls_) {
    if (!control->flags.visible) continue;
    if ((direction_ == kLeft || direction_ == kRight) && control->layoutRatio.y > 0 &&
        (control->GetPlasticDirections() & 2)) {
      return 2;
    }
    if ((direction_ == kTop || direction_ == kBottom) && control->layoutRatio.x > 0 &&
        (control->GetPlasticDirections() & 1)) {
      return 1;
    }
  }
  return 0;
}
