#pragma once
// The equalizer's listening layer: holding Shift (or with the auto-listen
// switch on) and pressing the left button on the graph plays the signal
// through a band-pass at the frequency under the mouse, its width from the
// vertical position (the top is the widest), until the button is released.
// While listening the editor's hint shows the frequency and its note.
//
// Threads: GUI thread, inside the graph editor's input and paint; the
// listening fields are written under the band lock (SetListening).

#include "dsp/equalizer/MEqualizerBase.h"
#include "foundation/MVector2DT.h"
#include "shapes/editor/MGraph.h"

#include <cstdint>

class MEqualizerAutoListenGraph : public MGraph {
 public:
  static constexpr uint32_t kShiftHeld = 64;

  explicit MEqualizerAutoListenGraph(MEqualizerBase& owner) noexcept : equalizer(&owner) {}

  // Nothing but the hint text while listening.
  void Draw(MGraphEditorInterface& editor, MDrawer& drawer) override;
  // A left press inside the client rectangle with Shift or the switch on
  // starts listening; moves while listening follow the mouse; a left
  // release anywhere ends it.
  int32_t ProcessInput(MGraphEditorInterface& editor, const MInputEvent& event) override;
  // Listens at a control-relative position: 20 Hz at the left edge of the
  // whole axis to 20 kHz at its right, the width the vertical fraction,
  // both clamped to 0..1.
  void ListenAt(MGraphEditorInterface& editor, MVector2DT<int32_t> position);

  MEqualizerBase* equalizer;  // not owned
};
