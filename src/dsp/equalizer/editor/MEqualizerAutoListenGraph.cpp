/*
 * Turns mouse events on the graph into the equalizer's listening state and shows that state as
 * hint text. The layer keeps no drag flag of its own: a press switches listening on through
 * ListenAt, and moves and the release act only while the equalizer reports it. Each change is made
 * with SetListening first and Recalculate after, since the filters are rebuilt from the stored
 * values.
 */
#include "dsp/equalizer/editor/MEqualizerAutoListenGraph.h"

#include "graphics/base/MInputEvent.h"
#include "values/ValueTexts.h"

#include <cmath>

namespace {

// NaN (a graph rectangle without width or height) counts as 0.
double Clamp01(double v) noexcept { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

}  // namespace

void MEqualizerAutoListenGraph::Draw(MGraphEditorInterface& editor, MDrawer&) {
  if (!equalizer->IsListening()) return;
  const double hz = equalizer->GetListeningFrequency();
  MString text = FormatFrequency(hz);
  text.Append("\n");
  text.Append(FormatFrequencyAsNote(hz));
  editor.SetInfoText(text, MColor());
}

int32_t MEqualizerAutoListenGraph::ProcessInput(MGraphEditorInterface& editor, const MInputEvent& event) {
  const MVector2DT<int32_t> origin = editor.GetPositionInWindow();
  const MVector2DT<int32_t> at{event.x - origin.x, event.y - origin.y};
  switch (event.type) {
    case kInputLeftDown:
      if (!editor.GetClientRect().Contains(at.x, at.y)) return 0;
      if (!equalizer->GetAutoListen() && (event.modifiers & kShiftHeld) == 0) return 0;
      ListenAt(editor, at);
      return 1;
    case kInputMove:
      if (!equalizer->IsListening()) return 0;
      ListenAt(editor, at);
      return 1;
    case kInputLeftUp:
      if (!equalizer->IsListening()) return 0;
      // Frequency and width are handed back unchanged, so only the listening switch changes.
      equalizer->SetListening(false, equalizer->GetListeningFrequency(), equalizer->GetListeningWidth());
      equalizer->Recalculate();
      editor.InvalidateGraphs();
      return 1;
    default:
      return 0;
  }
}

void MEqualizerAutoListenGraph::ListenAt(MGraphEditorInterface& editor, MVector2DT<int32_t> position) {
  const MRect rect = editor.GetGraphRect();
  const MGraphEditorInterface::VisibleFractions view = editor.GetVisibleFractions();
  // The visible fractions map a zoomed view onto the whole axis: with 0.25 to 0.75 visible, the
  // middle of the graph is 0.5. Clamping keeps drags beyond the edges in range.
  const double nx =
      Clamp01(view.x0 + (view.x1 - view.x0) * (double(position.x) - rect.left) / (double(rect.right) - rect.left));
  const double ny =
      Clamp01(view.y0 + (view.y1 - view.y0) * (double(rect.bottom) - position.y) / (double(rect.bottom) - rect.top));
  // The constant is log10(20) and the axis spans three decades, so nx = 0.5 gives about 632 Hz.
  const double hz = std::pow(10.0, 1.3010299956639813 + 3.0 * nx);
  equalizer->SetListening(true, hz, ny);
  equalizer->Recalculate();
  editor.InvalidateGraphs();
}
