#pragma once
// A range 0..1 divided into intervals by movable boundaries: interval i runs
// from boundary i - 1 (0 for the first) to boundary i (1 for the last), so
// there is one interval more than there are boundaries. Each interval is a
// column with a bar from the baseline to its value and a stack of two-state
// labels (mute, solo, bypass buttons and the like) inside it. The band graph
// of the multiband editor derives from it.
//
// This class holds the data, draws one column (DrawInterval) and clears its
// lists; drawing all columns, the mouse, the cursor and the help are the
// graph editors' (they read the fields below). The lists and the value
// objects in them belong to the graph; the owner builds them, may point
// `selection` at an index of its own, and handles the events, which the
// editors post.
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
  // -1 while idle: the boundary, the interval whose value, and the interval
  // whose two boundaries are being dragged.
  int32_t boundaryDrag = -1;
  int32_t valueDrag = -1;
  int32_t intervalDrag = -1;
  // The pointer's pixel distances to the left and right boundary when an
  // interval drag starts.
  double dragOffsetLeft = 0.0;
  double dragOffsetRight = 0.0;
  // For fine dragging.
  MVector2DT<int32_t> lastPointer;
  MOwnedList<Boundary> boundaries;
  MOwnedList<Interval> intervals;
  ItemEvent onBoundaryMoved;             // the boundary index
  ItemEvent onIntervalValueChanged;      // the interval index
  ItemEvent onValueHandleDoubleClicked;  // the interval index
  NotifyEvent onSelectionChanged;
  PairEvent onRightButtonReleased;
  PairEvent onLabelClicked;  // interval index, label index
};
