#pragma once
// Client layouts fill the whole free area with one row (orientation 0) or
// one column (orientation 1) and leave nothing for later layouts or a client
// control.

#include "windowing/layout/MLayoutSide.h"

#include <cstdint>

class MLayoutClient : public MLayoutSideBase {
 public:
  enum Orientation : uint32_t { kHorizontal = 0, kVertical = 1 };

  MLayoutClient(MControlBase* owner, uint32_t orientation) : MLayoutSideBase(owner, orientation) {}

  // Always answers the empty rectangle.
  MRect Arrange(MControlBase& owner, const MRect& area) override;
  void ComputeSize(MControlBase& owner, Accumulators& accumulators, const SizeComputer& computer) override;
  uint8_t GetPlasticDirections() override;
};

class MLayoutHorizontal : public MLayoutClient {
 public:
  explicit MLayoutHorizontal(MControlBase* owner) : MLayoutClient(owner, kHorizontal) {}
};

class MLayoutVertical : public MLayoutClient {
 public:
  explicit MLayoutVertical(MControlBase* owner) : MLayoutClient(owner, kVertical) {}
};
