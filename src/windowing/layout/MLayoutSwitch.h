#pragma once
// Several controls in the same place, one of them shown at a time
// (control XML "overlay"). Only the first visible control is arranged.

#include "windowing/layout/MLayout.h"

#include <cstdint>

class MLayoutSwitch : public MLayout {
 public:
  explicit MLayoutSwitch(MControlBase* owner) : MLayout(owner) {}

  MRect Arrange(MControlBase& owner, const MRect& area) override;
  // Sizes over every control, visible or not, so that switching never
  // changes the size needed.
  void ComputeSize(MControlBase& owner, Accumulators& accumulators, const SizeComputer& computer) override;
  uint8_t GetPlasticDirections() override;

  // Shows `control` and hides the others (null hides them all) with the
  // window's layout suspended; with `update`, the parent is then updated.
  void ShowControl(MControlBase* control, bool update);
};
