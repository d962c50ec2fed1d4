#pragma once
// An envelope graph in a graph editor with percent axes and the envelope
// presets, two ways:
//
//   MEnvelopeEditorControl  a control inside other editors, handed the
//                           envelope to edit (or none) whenever their
//                           selection changes; disabled without one
//   MEnvelopeEditor         a top-level window with OK and Cancel that
//                           edits one envelope in place and can undo every
//                           edit: Cancel copies back the points, ranges and
//                           settings held at opening and announces it
//
// Both hand every change of the graph on as their own change event. The
// edited envelope belongs to the caller and is never freed here. The axes
// run from 100 times each range bound (rounded half up), 0 to 100 without
// an envelope, and are set once at construction.
//
// Threads: GUI thread.

#include "controls/content/MPanel.h"
#include "controls/core/MControl.h"
#include "controls/core/MOkCancelButtonBar.h"
#include "editors/envelope/MEnvelopeGraph.h"
#include "editors/envelope/MEnvelopeGraphPresetManager.h"
#include "editors/graph/MAxisRendererList.h"
#include "shapes/envelope/MEnvelope.h"

#include <cstdint>
#include <optional>

class MGraphEditor;

// The label bound of a range bound: 100 times it, halves going up.
int32_t EnvelopeAxisBound(double value) noexcept;
// Points (AssignPoints), the four ranges and the drawing settings.
void CopyEnvelopeContents(MEnvelope& to, const MEnvelope& from);

class MEnvelopeEditorControl : public MControl {
 public:
  MEnvelopeEditorControl(MControl* parent, const MString& id, MEnvelope* envelope);
  ~MEnvelopeEditorControl() override;

  // With an envelope the graph edits it in place and the control and its
  // caption label are enabled; with none the graph gets an empty envelope
  // of its own, both are disabled and a focus inside moves on.
  void SetEnvelope(MEnvelope* envelope);

  MAxisRendererPercents xAxis;
  MAxisRendererPercents yAxis;
  MEnvelopeGraph graph;
  MGraphEditor* graphEditor = nullptr;  // a child
  MEnvelopeGraphPresetManager presetManager;
};

class MEnvelopeEditor : public MWindow {
 public:
  // The envelope must outlive the window.
  MEnvelopeEditor(const MString& id, const MString& caption, MEnvelope* envelope);
  ~MEnvelopeEditor() override;

  // The graph's envelope copied into the edited one when the graph works
  // on another; connected to the graph's change event.
  void ApplyToTarget(MOnNotifyParams& params);
  // The saved envelope written back, the graph's gesture dropped, the
  // change posted.
  void RestoreSaved();

  std::optional<MOkCancelButtonBar> buttons;
  MEnvelope saved;  // as at opening
  MEnvelope* target = nullptr;
  MAxisRendererPercents xAxis;
  MAxisRendererPercents yAxis;
  MEnvelopeGraph graph;
  MGraphEditor* graphEditor = nullptr;  // a child
  MEnvelopeGraphPresetManager presetManager;

 private:
  void OnCancel(MOnClickParams& params);
};
