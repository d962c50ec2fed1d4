#pragma once
// Side layouts put their controls into a band along one edge of the free
// area and hand the rest on; client layouts (MLayoutClient.h) fill the whole
// free area with one row or column. Both place a line of controls: fixed
// controls keep their own length, stretchable ones share the free length by
// weight. A control's placement word is the extra space after it.

#include "windowing/layout/MLayout.h"

#include <cstdint>

// The direction word and the line routines shared by side and client layouts.
class MLayoutSideBase : public MLayout {
 public:
  MLayoutSideBase(MControlBase* owner, uint32_t direction) : MLayout(owner), direction_(direction) {}

  // "space": the extra space after the control.
  void LoadControlPlacement(MControlBase& control, MXMLItem& item) override;

  uint32_t GetDirection() const noexcept { return direction_; }

  // What a line of controls holds; the sums of visible controls only.
  struct LineSums {
    int32_t count = 0;
    int32_t weight = 0;  // sum of the stretch ratios along the line
    int32_t fixed = 0;   // fixed lengths, each with its placement word and the spacing
    int32_t plasticWithRatio = 0;
    int32_t plasticWithoutRatio = 0;
  };

  // A row of height `height` (a column of width `width`). Writes the width
  // (height) of every plastic control.
  LineSums SumRow(int32_t height, const SizeComputer& computer);
  LineSums SumColumn(int32_t width, const SizeComputer& computer);
  // The length the line needs: every stretchable control gets at least its
  // own length.
  int32_t RowLengthNeeded(int32_t fixed, int32_t weight, const SizeComputer& computer) const;
  int32_t ColumnLengthNeeded(int32_t fixed, int32_t weight, const SizeComputer& computer) const;
  void ArrangeRow(const MRect& row, int32_t fixed, int32_t weight);
  void ArrangeColumn(const MRect& column, int32_t fixed, int32_t weight);

 protected:
  uint32_t direction_;
};

// A band along one side: 0 left, 1 top, 2 right, 3 bottom. Other values make
// Arrange and ComputeSize throw "Invalid side-layout direction.".
class MLayoutSide : public MLayoutSideBase {
 public:
  enum Side : uint32_t { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

  MLayoutSide(MControlBase* owner, uint32_t side) : MLayoutSideBase(owner, side) {}

  MRect Arrange(MControlBase& owner, const MRect& area) override;
  void ComputeSize(MControlBase& owner, Accumulators& accumulators, const SizeComputer& computer) override;
  // A single visible plastic control first gets its minimal size across the
  // band from the owner's minimal client size.
  void ComputeMinimalSize(MControlBase& owner, Accumulators& accumulators) override;
  uint8_t GetPlasticDirections() override;

 private:
  // The only control, when it is visible and plastic; else null.
  MControlBase* SinglePlasticControl() const noexcept;
  void CheckSide() const;
};

class MLayoutLeft : public MLayoutSide {
 public:
  explicit MLayoutLeft(MControlBase* owner) : MLayoutSide(owner, kLeft) {}
};

class MLayoutTop : public MLayoutSide {
 public:
  explicit MLayoutTop(MControlBase* owner) : MLayoutSide(owner, kTop) {}
};

class MLayoutRight : public MLayoutSide {
 public:
  explicit MLayoutRight(MControlBase* owner) : MLayoutSide(owner, kRight) {}
};

class MLayoutBottom : public MLayoutSide {
 public:
  explicit MLayoutBottom(MControlBase* owner) : MLayoutSide(owner, kBottom) {}
};
