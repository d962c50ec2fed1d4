#pragma once
// Reserves fixed margins around the free area and holds no control.

#include "windowing/layout/MLayout.h"

#include <cstdint>

class MLayoutOccupyBorder : public MLayout {
 public:
  MLayoutOccupyBorder(MControlBase* owner, int32_t left, int32_t top, int32_t right, int32_t bottom)
      : MLayout(owner), left_(left), top_(top), right_(right), bottom_(bottom) {}

  // Base keys, then "x1", "y1", "x2", "y2" (left, top, right, bottom).
  void LoadFromXML(MXMLItem& item) override;
  void LoadControlPlacement(MControlBase& control, MXMLItem& item) override;
  // Throws "Service "add control to occupy-space layout" is not implemented.".
  void AppendControl(MControlBase& control) override;
  MRect Arrange(MControlBase& owner, const MRect& area) override;
  void ComputeSize(MControlBase& owner, Accumulators& accumulators, const SizeComputer& computer) override;
  uint8_t GetPlasticDirections() override;

 private:
  int32_t left_;
  int32_t top_;
  int32_t right_;
  int32_t bottom_;
};
