/*
 * Stacks its controls in one place: Arrange gives the cell to the first visible one, while
 * ComputeSize takes the largest width and height over all of them. ShowControl changes which
 * control is visible and leaves the placing to a later layout pass.
 */
#include "windowing/layout/MLayoutSwitch.h"

#include <algorithm>

MRect MLayoutSwitch::Arrange(MControlBase&, const MRect& area) {
  MControlBase* shown = nullptr;
  for (MControlBase* control : controls_) {
    if (control->flags.visible) {
      shown = control;
      break;
    }
  }
  if (!shown) return area;
  const int32_t s = GetSpacing();
  MRect result = area;
  MRect cell{area.left, area.top, area.right, area.bottom};
  // An axis without a ratio keeps the control's own length, cut off at the edge of the area; an
  // axis with a ratio fills the area.
  if (shown->layoutRatio.x == 0) {
    const int32_t w = shown->GetCurrentWidth();
    cell.right = std::min(area.right, area.left + w - 1);
    result.left = std::min(area.right, area.left + w + s - 1);
  }
  if (shown->layoutRatio.y == 0) {
    const int32_t h = shown->GetCurrentHeight();
    cell.bottom = std::min(area.bottom, area.top + h - 1);
    result.top = std::min(area.bottom, area.top + h + s - 1);
  }
  // A control that stretches both ways uses up everything, so nothing is left for what follows.
  if (shown->layoutRatio.x > 0 && shown->layoutRatio.y > 0) result = MRect::Empty();
  PlaceInCell(*shown, cell);
  return result;
}

void MLayoutSwitch::ComputeSize(MControlBase&, Accumulators& acc, const SizeComputer& computer) {
  int32_t height = 0;
  // The heights need their own pass, because a plastic control's width is asked for at the largest
  // height of all.
  for (MControlBase* control : controls_) height = std::max(height, computer.GetHeight(*control));
  int32_t width = 0;
  for (MControlBase* control : controls_) {
    width =
        std::max(width, control->flags.plastic ? control->GetPlasticCrossSize(1, height) : computer.GetWidth(*control));
  }
  acc.innerWidth = std::max(acc.innerWidth, width);
  acc.innerHeight = std::max(acc.innerHeight, height);
  acc.trailLeft = 0;
  acc.trailTop = 0;
  acc.trailRight = 0;
  acc.trailBottom = 0;
}

uint8_t MLayoutSwitch::GetPlasticDirections() {
  uint8_t directions = 0;
  for (MControlBase* control : controls_) directions |= control->GetPlasticDirections();
  return directions;
}

void MLayoutSwitch::ShowControl(MControlBase* control, bool update) {
  if (controls_.IsEmpty()) return;
  // The suspend guard needs some control even when null is passed to hide them all, so the first
  // one stands in.
  MControlBase& anchor = control ? *control : *controls_.GetAt(0);
  MControlBase* parent = anchor.parent;
  {
    // The inner block ends the guard's life before the parent is updated; with a wider scope the
    // update would run while layout is still suspended.
    MLayoutSuspendGuard suspend(anchor);
    for (MControlBase* each : controls_) each->SetVisible(each == control);
  }
  if (update && parent) parent->Update();
}
