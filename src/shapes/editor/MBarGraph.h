#pragma once
// Bar graphs: an array of floats shown as bars side by side across the
// editor's graph rectangle, painted with the mouse. Dragging with the left
// button sets each bar under the pointer to the value under it, the right
// button resets bars to the default value. The values live with their
// owner; the graph reads them through pointers. MBarGraph<Base> draws and
// takes input over one of two data bases:
//
//   MBarGraphArrayWithCountBase<float, 256>  plain arrays (the harmonics'
//                                            magnitudes and phases)
//   MStepSequencerGraphBase                  the steps of a step sequence,
//                                            whose steps also get a type
//
// Geometry, with the graph rectangle (left, top, right, bottom), the view
// x0..x1, y0..y1 and n bars: pxX = (right - left + 1) / (x1 - x0), bar width
// pxX / n, offX = pxX * x0; pxY = (bottom - top + 1) / (y1 - y0), offY =
// pxY * y0; the row of value v is bottom - trunc((v - minimum) * pxY /
// (maximum - minimum) - offY). Below 2 pixels per bar (or without bars) the
// graph draws nothing and lets every event pass. The graph's range is
// MGraph's 0..1: it has no transform.
//
// Threads: GUI thread; the owner must not change the count while the graph
// draws. Changed values are posted (onValueChanged, the index; the record's
// source is null: the event tells which graph).

#include "foundation/MList.h"
#include "foundation/threads/MEvent.h"
#include "shapes/editor/MGraph.h"

#include <cstdint>

class MSignalGenerator;

template <class T, int32_t N>
class MBarGraphArrayWithCountBase {
 public:
  using ValueEvent = MEvent<MOnItemParams<int32_t>, MHandlerNoAdditionals>;
  static constexpr int32_t kCapacity = N;

  // *count as it is (the owner keeps it within its array); 0 without data.
  int32_t GetBarCount() const noexcept { return values != nullptr && count != nullptr ? *count : 0; }
  void SetStep(int32_t index, double value) noexcept { values[index] = static_cast<T>(value); }

  T* values = nullptr;
  int32_t* count = nullptr;
  // The value range over the graph's height.
  double minimum = 0.0;
  double maximum = 1.0;
  // What the right button sets, and where the bars start.
  double defaultValue = 0.0;
  ValueEvent onValueChanged;
  // Labels of the bars' axis (the owner's axis label objects), owned: the
  // graph deletes them, before its event.
  MObjectList axisLabels;
};

class MStepSequencerGraphBase {
 public:
  using ValueEvent = MEvent<MOnItemParams<int32_t>, MHandlerNoAdditionals>;
  using StepTypeEvent = MEvent<MOnItemParams<int32_t>, MHandlerNoAdditionals>;

  // *count limited to the steps of a signal generator (32): counts come
  // from presets and states; 0 without data.
  int32_t GetBarCount() const noexcept;
  // With a target and a current type of 0 or more, the step's type byte in
  // the target becomes the current type (at most the last step curve, 36)
  // and the notifier, when set, is posted the step index; then the value is
  // stored. An index outside the 32 steps is clamped into them.
  void SetStep(int32_t index, double value);

  float* values = nullptr;
  int32_t* count = nullptr;
  // The generator whose step types painting writes, or null.
  MSignalGenerator* target = nullptr;
  // The owner's step-type event (the signal-generator editor's), or null.
  StepTypeEvent* notifier = nullptr;
  // The type painting writes too; negative: values only.
  int32_t currentType = -1;
  double minimum = 0.0;
  double maximum = 1.0;
  double defaultValue = 0.0;
  ValueEvent onValueChanged;
};

template <class Base>
class MBarGraph : public Base, public MGraph {
 public:
  // Interactive and visible; range 0..1, default 0, no data.
  MBarGraph() noexcept = default;
  ~MBarGraph() override;

  // Clipped to the graph rectangle: bar i from the default's row to its
  // value's, filled in the draw colour at alpha ((a + 1) * 100) >> 8 (even
  // bars) or ((a + 1) * 80) >> 8 (odd ones), and outlined in the draw
  // colour itself while the graph is interactive.
  void Draw(MGraphEditorInterface& editor, MDrawer& drawer) override;
  // Takes a left or right press and a move while the left or right button
  // is held: the bar under the pointer gets the value under it (left,
  // clamped to the range) or the default (right), the change is posted and
  // the editor repainted. A press or move beside the bars is taken too but
  // changes nothing. Answers 1 for a taken event.
  int32_t ProcessInput(MGraphEditorInterface& editor, const MInputEvent& event) override;
};

extern template class MBarGraph<MBarGraphArrayWithCountBase<float, 256>>;
extern template class MBarGraph<MStepSequencerGraphBase>;
