#pragma once
// Four bands (left, top, right, bottom, each a client line) around the free
// area, and four corner cells. Controls enter only by their "target":
// "corner0" to "corner3" (top-left, top-right, bottom-left, bottom-right) or
// a band name, matched without regard to case.

#include "windowing/layout/MLayoutClient.h"

#include <cstdint>

class MLayoutCorner : public MLayout {
 public:
  explicit MLayoutCorner(MControlBase* owner) : MLayout(owner) {}

  // Does nothing: the target decides where a control goes.
  void AppendControl(MControlBase& control) override;
  // Requires "target"; an unknown one throws "Invalid target for corner
  // layout.". A corner cell's previous control leaves the layout.
  void LoadControlPlacement(MControlBase& control, MXMLItem& item) override;
  // Also empties the control's corner cell.
  void RemoveControl(MControlBase& control) override;
  MRect Arrange(MControlBase& owner, const MRect& area) override;
  void ComputeSize(MControlBase& owner, Accumulators& accumulators, const SizeComputer& computer) override;
  uint8_t GetPlasticDirections() override;

  MControlBase* GetCorner(int32_t index) const noexcept { return corners_[index]; }
  MLayoutVertical& GetLeftBand() noexcept { return left_; }
  MLayoutVertical& GetRightBand() noexcept { return right_; }
  MLayoutHorizontal& GetTopBand() noexcept { return top_; }
  MLayoutHorizontal& GetBottomBand() noexcept { return bottom_; }

  // Band thicknesses and the lengths the bands need along the area.
  struct Bands {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t needWidth = 0;
    int32_t needHeight = 0;
  };
  Bands ComputeBands(MControlBase& owner);

 private:
  // Attached to no owner; destroyed bottom, top, right, left.
  MLayoutVertical left_{nullptr};
  MLayoutVertical right_{nullptr};
  MLayoutHorizontal top_{nullptr};
  MLayoutHorizontal bottom_{nullptr};
  MControlBase* corners_[4] = {};
};
