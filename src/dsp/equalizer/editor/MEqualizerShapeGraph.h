#pragma once
// The equalizer's overall frequency response as a graph: per pixel column
// the magnitude of all band sections and both cut cascades together, drawn
// as a line over an area filled from a baseline.
//
// MEqualizerShapeGraphBase keeps a snapshot of the equalizer's sections,
// taken under the band lock at the start of every paint; the columns are
// then evaluated on the copy, so a recalculation never waits for a whole
// paint.
// MFunctionGraphT<G> adds the transform over 20 Hz to 20 kHz by the
// equalizer's display range (24 dB without one) and the drawing.
//
// Threads: GUI thread, inside the graph editor's paint.

#include "dsp/equalizer/MEqualizerBase.h"
#include "shapes/editor/MGraphWithRanges.h"

#include <cstdint>
#include <vector>

class MEqualizerShapeGraphBase : public MGraph {
 public:
  // The range a graph starts with (MGraphWithRanges asks for one); the
  // transform uses the run-time range of MFunctionGraphT.
  static constexpr double kMinX = 0.0;
  static constexpr double kMaxX = 1.0;
  static constexpr double kMinY = 0.0;
  static constexpr double kMaxY = 1.0;

  // Takes the snapshot. A failure is reported and the previous snapshot
  // stays.
  void Paint(MGraphEditorInterface& editor, MDrawer& drawer);
  void Draw(MGraphEditorInterface& editor, MDrawer& drawer) override { Paint(editor, drawer); }

  // The snapshot's response in dB at x = log10 of the frequency in Hz.
  // Throws MException "Complex division by zero." for a zero divisor.
  double EvaluateResponse(double x) const;

  MEqualizerBase* equalizer = nullptr;  // not owned
  double sampleRate = 0.0;
  // Only the first sectionCount bands and the active cuts are copied.
  MEqualizerBase::Sections snapshot;
  int32_t sectionCount = 0;
  bool highCutActive = false;  // the high-pass cascade
  bool lowCutActive = false;   // the low-pass cascade
  bool anyCutActive = false;
};

template <class G>
class MFunctionGraphT : public MGraphWithRanges<G> {
 public:
  explicit MFunctionGraphT(MEqualizerBase& owner) noexcept { this->equalizer = &owner; }

  // The display range in dB: the equalizer's value, 24 without one.
  double DisplayRange() const noexcept;

  // X log10(20) to log10(20000), Y -range to +range.
  void UpdateTransform(MGraphEditorInterface& editor) override;
  // The snapshot, then one column per pixel of the clip within the graph
  // rectangle. A response that cannot be evaluated draws the whole shape
  // flat on 0 dB.
  void Draw(MGraphEditorInterface& editor, MDrawer& drawer) override;

  double baseline = 0.0;  // dB; the fill runs between the curve and it
  bool drawLine = true;
  bool fill = true;
  uint8_t fillAlpha = 100;
  bool thickLine = false;

 private:
  std::vector<double> columns_;  // the values of one paint
};

extern template class MFunctionGraphT<MEqualizerShapeGraphBase>;
using MEqualizerShapeGraph = MFunctionGraphT<MEqualizerShapeGraphBase>;
