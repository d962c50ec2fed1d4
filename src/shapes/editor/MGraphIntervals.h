#pragma once
// A range 0..1 divided into intervals by movable borders: interval i runs
// from border i - 1 (0 for the first) to border i (1 for the last), so
// there is one interval more than there are borders. Each interval is a
// column with a bar from the baseline to its value and a stack of two-state
// labels (mute, solo, bypass buttons and the like), the handles that report
// clicks. The band graph of the multiband editor derives from it.
//
// The user selects an interval by a click, drags a border, an interval's
// value line or the centre point of an inner interval (moving or resizing
// it, both its borders at once), turns the wheel over a value and
// double-clicks a value line. Borders stay ascending, at least kMinimumGap
// apart, within 0..1. With Ctrl a drag moves finely; a Ctrl interval drag
// puts the pointer back where it was, so it never runs out of screen.
//
// The lists and the value objects in them belong to the graph; the owner
// builds them, may point `selection` at an index of its own, and handles
// the events. The events are posted: their handlers run from the event
// queue, never inside ProcessInput.
//
// Threads: GUI thread.

#include "controls/content/MControlContent.h"
#include "foundation/MList.h"
#include "foundation/MVector2DT.h"
#include "foundation/threads/MEvent.h"
#include "shapes/editor/MGraphWithRanges.h"
#include "values/MColor.h"
#include "values/MValue.h"

#include <cstdint>

class MGraphIntervals : public MGraphWithRanges<MGraphWithRangesBase<0, 1, 0, 1>> {
 public:
  // Flag bits of the class: a click selects an interval; a click on the
  // selected one deselects it.
  static constexpr uint32_t kSelectByClick = 16;
  static constexpr uint32_t kDeselectByClick = 32;

  // Placement bits of a label (MTwoStateContent::kind); without a
  // horizontal (vertical) bit the label is centred on that axis.
  static constexpr uint8_t kLabelLeft = 1;
  static constexpr uint8_t kLabelRight = 2;
  static constexpr uint8_t kLabelTop = 4;
  static constexpr uint8_t kLabelBottom = 8;
  // Labels keep this far from the column's edges and from each other.
  static constexpr int32_t kLabelSpacing = 3;
  // Pixels within which the pointer hits a border, a value line or a
  // centre point.
  static constexpr int32_t kHitDistance = 4;
  // The least distance between two borders (normalized).
  static constexpr double kMinimumGap = 1e-5;
  // Per pixel of a Ctrl drag: of a value, of a border.
  static constexpr double kFineValueStep = 0.001;
  static constexpr double kFineBorderStep = 0.0002;
  // Per wheel step.
  static constexpr double kWheelStep = 0.01;

  struct Boundary {
    Boundary() noexcept = default;
    Boundary(const Boundary&) = delete;
    Boundary& operator=(const Boundary&) = delete;
    ~Boundary() { delete value; }

    // Owned; its normalized value is the boundary's X position.
    MValue* value = nullptr;
  };

  struct Interval {
    Interval() noexcept = default;
    Interval(const Interval&) = delete;
    Interval& operator=(const Interval&) = delete;
    ~Interval() { delete value; }

    // Owned, or null for a column without bar; its normalized value is the
    // bar's Y value.
    MValue* value = nullptr;
    // Alpha 0: the graph's draw colour (GetIntervalColor).
    MColor color;
    MOwnedList<MTwoStateContent> labels;
  };

  using ItemEvent = MEvent<MOnItemParams<int32_t>, MHandlerNoAdditionals>;
  using PairEvent = MEvent<MOnItemParams<MVector2DT<int32_t>>, MHandlerNoAdditionals>;
  using NotifyEvent = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;

  // Interactive and visible with kSelectByClick, no interval selected, no
  // drag.
  MGraphIntervals();
  // The events first, then the intervals and the boundaries with their
  // value objects.
  ~MGraphIntervals() override;

  // Draws the column of interval `index` between the pixel columns x0 and
  // x1: its bar in `color` with alpha ((alpha + 1) * (200 highlighted, else
  // 60)) >> 8; the dot of radius 2 in style colour 1 on the baseline of an
  // interval with a movable boundary on both sides; its labels inside the
  // column, 3 pixels in from its edges, each label's rectangle stored in
  // it. A label spans the largest width W and height H of the labels' off
  // contents (right = left + W, bottom = top + H); the right-aligned labels
  // and all others stack separately, a top-aligned label moving its stack's
  // top below it and any other its stack's bottom above it, 3 pixels apart.
  virtual void DrawInterval(MGraphEditorInterface& editor, MDrawer& drawer, MColor color, int32_t index, double x0,
                            double x1, bool highlighted);

  // The interval's colour, or the graph's draw colour when its alpha is 0.
  MColor GetIntervalColor(int32_t index, MGraphEditorInterface& editor, MDrawer& drawer);
  // Interval index's extent in 0..1 (see the top).
  void GetIntervalExtent(int32_t index, double& from, double& to) const;
  // Writes the selected index (-1: none) and marks the selection changed.
  void SetSelection(int32_t index) noexcept;

  // Points are in control coordinates. The interval under the point: the
  // number of borders whose pixel column is not right of it; -1 without
  // intervals.
  int32_t IntervalAt(MGraphEditorInterface& editor, MVector2DT<int32_t> point) const;
  // The first border from the left whose truncated pixel column lies within
  // kHitDistance of the point's, or -1.
  int32_t HitTestBorder(MGraphEditorInterface& editor, MVector2DT<int32_t> point) const;
  // Whether the interval has a value whose pixel row is less than
  // kHitDistance from the point's.
  bool HitTestValue(MGraphEditorInterface& editor, int32_t index, MVector2DT<int32_t> point) const;
  // Whether the point is less than kHitDistance from the centre point of an
  // inner interval (1 .. border count - 1): midway between its borders, at
  // the baseline.
  bool HitTestCentre(MGraphEditorInterface& editor, int32_t index, MVector2DT<int32_t> point) const;
  // The index of the interval's handle (label) whose rectangle holds the
  // point, or -1.
  int32_t HandleAt(int32_t index, MVector2DT<int32_t> point) const;
  // After border k moved: pushes the borders it reached, kMinimumGap apart,
  // first those to its left; when that would push one below 0, the set is
  // pushed right from the second border instead. Then those to its right;
  // when that would push one above 1, the set is pushed left from the last
  // but one border. Positions go through MValue::SetNormalized.
  void SeparateBorders(int32_t k);

  // --- MGraph ------------------------------------------------------------------------
  // The selected interval's fill, every column (DrawInterval), the border
  // lines, and the readout of the dragged item or of what the pointer is
  // over, clipped to the graph rectangle.
  void Draw(MGraphEditorInterface& editor, MDrawer& drawer) override;
  int32_t ProcessInput(MGraphEditorInterface& editor, const MInputEvent& event) override;
  // The drag's cursor during a drag; else by what lies under the point.
  int32_t GetCursor(MGraphEditorInterface& editor, int32_t x, int32_t y, MCursor*& custom) override;
  void GetHelp(MXMLItem& help) override;

  // Releases both contents of every label, frees the labels and the array.
  static void ClearIntervals(MOwnedList<MTwoStateContent>& labels) noexcept;
  // Deletes every interval's value object and labels and the interval, and
  // frees the array.
  static void ClearGroups(MOwnedList<Interval>& intervals) noexcept;

  // The graph's own place for the selected index; `selection` points to it
  // unless the owner redirects it.
  int32_t selectionStore = -1;
  int32_t* selection = &selectionStore;
  uint8_t selectionChanged = 1;
  // The value the bars start from.
  double baseline = 0.0;
  // -1 while idle: the border, the interval whose value, and the left
  // border of the interval being dragged.
  int32_t boundaryDrag = -1;
  int32_t valueDrag = -1;
  int32_t intervalDrag = -1;
  // The pointer's pixel distances to the left and right border in an
  // interval drag; moving the pointer up grows them.
  double dragOffsetLeft = 0.0;
  double dragOffsetRight = 0.0;
  // The last pointer point of a drag, for fine dragging (control
  // coordinates).
  MVector2DT<int32_t> lastPointer;
  MOwnedList<Boundary> boundaries;
  MOwnedList<Interval> intervals;
  ItemEvent OnBorderChange;      // the border index
  ItemEvent OnValueChange;       // the interval index
  ItemEvent OnValueDoubleClick;  // the interval index
  NotifyEvent OnSelect;
  PairEvent OnRightClick;   // the point released (control coordinates)
  PairEvent OnHandleClick;  // interval index, handle (label) index

 private:
  bool HasValue(int32_t index) const noexcept;
  double BorderAt(int32_t index) const noexcept;
  // Through MValue::SetNormalized, within 0..1.
  void SetBorder(int32_t index, double position);
  bool AnyDrag() const noexcept { return boundaryDrag >= 0 || valueDrag >= 0 || intervalDrag >= 0; }
  int32_t Move(MGraphEditorInterface& editor, MVector2DT<int32_t> point, bool fine);
};
