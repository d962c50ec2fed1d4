#pragma once
// The graph set of one equalizer's graph editor (band points, auto-listen,
// two shape graphs, frequency areas), which is also the equalizer's
// EditorLink. The editor half (MEqualizerEditorHalf) makes one per
// equalizer and sets it up in the graph editor; the equalizer holds it as
// an opaque object (Of casts it back).
//
// Threads: GUI thread.

#include "dsp/equalizer/MEqualizerBase.h"
#include "dsp/equalizer/editor/MEqualizerAutoListenGraph.h"
#include "dsp/equalizer/editor/MEqualizerShapeGraph.h"
#include "foundation/MObject.h"
#include "shapes/editor/MAreasGraphT.h"
#include "values/MUnitValues.h"

class MGraphEditor;

class MEqualizerEditorGraphs final : public MObject, public MEqualizerBase::EditorLink {
 public:
  explicit MEqualizerEditorGraphs(MEqualizerBase& owner);
  ~MEqualizerEditorGraphs() override;

  // The equalizer's graphs; null before its first graph editor set-up.
  static MEqualizerEditorGraphs* Of(const MEqualizerBase& equalizer) noexcept {
    return dynamic_cast<MEqualizerEditorGraphs*>(equalizer.GetEditorGraphs());
  }

  // Adds the five graphs to the editor (once per editor) and sets its
  // range, texts and help; the editor becomes the one repainted.
  void SetUp(MGraphEditor& target);

  // --- EditorLink ----------------------------------------------------------------------
  void RefreshBand(int32_t band) override;
  void RefreshAllBands() override;
  void OpenBandWindow(int32_t band) override;

  // Repaints the editor of the last set-up, if any.
  void Repaint();

  MEqualizerBase& equalizer;
  MEqualizerAutoListenGraph autoListen;
  MEqualizerShapeGraph shape;
  // Added hidden; nothing shows it yet.
  MEqualizerShapeGraph secondShape;
  MAreasGraphT<MValueFrequencyLog> areas;
  // Not owned: the editor of the last set-up, which lives as long as the
  // equalizer's editor window.
  MGraphEditor* editor = nullptr;
};
