/*
 * Fills the whole area with one line of controls and measures that line for the container's size.
 * Both paths first sum the line's fixed, plastic and weighted lengths with SumColumn or SumRow,
 * then either arrange the controls or ask for the length needed. Hidden controls count for neither
 * the thickness nor the plastic directions.
 */
#include "windowing/layout/MLayoutClient.h"

#include <algorithm>

MRect MLayoutClient::Arrange(MControlBase&, const MRect& area) {
  const CurrentSizeComputer computer;
  if (direction_ == kVertical) {
    const LineSums sums = SumColumn(area.right - area.left + 1, computer);
    if (sums.count > 0) ArrangeColumn(area, sums.fixed + sums.plasticWithoutRatio, sums.weight);
  } else {
    const LineSums sums = SumRow(area.bottom - area.top + 1, computer);
    if (sums.count > 0) ArrangeRow(area, sums.fixed + sums.plasticWithoutRatio, sums.weight);
  }
  return MRect::Empty();
}

void MLayoutClient::ComputeSize(MControlBase&, Accumulators& acc, const SizeComputer& computer) {
  if (controls_.IsEmpty()) return;
  const bool vertical = direction_ == kVertical;
  int32_t band = 0;
  bool anyVisible = false;
  for (MControlBase* control : controls_) {
    if (!control->flags.visible) continue;
    anyVisible = true;
    band = std::max(band, vertical ? computer.GetWidth(*control) : computer.GetHeight(*control));
  }
  if (anyVisible) {
    const int32_t s = GetSpacing();
    if (vertical) {
      const LineSums sums = SumColumn(band, computer);
      const int32_t need =
          ColumnLengthNeeded(sums.fixed + sums.plasticWithRatio + sums.plasticWithoutRatio, sums.weight, computer);
      // The band covers part of what the inside still required: with innerWidth 100, band 80 and
      // spacing 4, usedWidth grows by 84 and innerWidth falls to 16, never below 0.
      acc.usedWidth += band + s;
      acc.innerWidth = std::max(acc.innerWidth - band - s, 0);
      acc.innerHeight = std::max(acc.innerHeight, need);
    } else {
      const LineSums sums = SumRow(band, computer);
      const int32_t need =
          RowLengthNeeded(sums.fixed + sums.plasticWithRatio + sums.plasticWithoutRatio, sums.weight, computer);
      acc.usedHeight += band + s;
      acc.innerHeight = std::max(acc.innerHeight - band - s, 0);
      acc.innerWidth = std::max(acc.innerWidth, need);
    }
  }
  // Cleared even when all controls are hidden, but not for an empty layout, which returned at the
  // top.
  acc.trailLeft = 0;
  acc.trailTop = 0;
  acc.trailRight = 0;
  acc.trailBottom = 0;
}

uint8_t MLayoutClient::GetPlasticDirections() {
  uint8_t directions = 0;
  for (MControlBase* control : controls_) {
    if (!control->flags.visible) continue;
    const bool wantX = control->layoutRatio.x > 0;
    const bool wantY = control->layoutRatio.y > 0;
    if (!wantX && !wantY) continue;
    // Bit 1 is horizontal and bit 2 vertical; a control's own bit counts only along an axis on
    // which it stretches.
    const uint8_t own = control->GetPlasticDirections();
    if (wantX) directions |= own & 1;
    if (wantY) directions |= own & 2;
  }
  return directions;
}
