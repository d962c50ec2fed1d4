#include "editors/envelope/MEnvelopeEditor.h"

#include "controls/buttons/MButton.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "shapes/editor/PixelTruncation.h"

#include <cmath>

namespace {

constexpr uint32_t kExclusive = MERWLock::kExclusive;

void SetAxes(MAxisRendererPercents& x, MAxisRendererPercents& y, const MEnvelope* envelope) {
  if (envelope == nullptr) {
    x.SetRange(0, 100, 20);
    y.SetRange(0, 100, 20);
    return;
  }
  x.SetRange(EnvelopeAxisBound(envelope->MinX), EnvelopeAxisBound(envelope->MaxX), 20);
  y.SetRange(EnvelopeAxisBound(envelope->MinY), EnvelopeAxisBound(envelope->MaxY), 20);
}

MGraphEditor* AddGraphEditor(MControl& host, const char* id, MAxisRendererPercents& x, MAxisRendererPercents& y) {
  auto* editor = new MGraphEditor(&host, MString(id));
  MSynchronizationGuard guard(host.GetWindowLock(), kExclusive);
  editor->minimalClientSize = {300, 200};
  editor->xRenderer = &x;
  editor->yRenderer = &y;
  host.SetClientControl(editor);
  return editor;
}

// The editor's ranges come from the graph's envelope as it is now; no more
// points are inserted than a load of the envelope keeps.
void AddGraph(MControl& host, MGraphEditor& editor, MEnvelopeGraph& graph) {
  MSynchronizationGuard guard(host.GetWindowLock(), kExclusive);
  graph.MaxPointCount = MEnvelope::kMaxPoints;
  editor.AddGraph(&graph, true);
}

// The graph's pointers into the points go with a copy that replaces them.
void DropGesture(MEnvelopeGraph& graph) {
  graph.SetEnvelope(graph.GetEnvelope(), graph.HasFlags(MEnvelopeGraph::kOwnsEnvelope));
  graph.linePointA = nullptr;
  graph.linePointB = nullptr;
  graph.currentIndex = -1;
  graph.dragMode = MEnvelopeGraph::DragBand;
}

}  // namespace

int32_t EnvelopeAxisBound(double value) noexcept {
  const double scaled = value * 100.0;
  return std::isfinite(scaled) ? RoundPixel(scaled) : 0;
}

// A plain value class: its assignment copies points, ranges and settings.
void CopyEnvelopeContents(MEnvelope& to, const MEnvelope& from) {
  if (&to != &from) to = from;
}

// --- the control ---------------------------------------------------------------------

MEnvelopeEditorControl::MEnvelopeEditorControl(MControl* parent, const MString& id, MEnvelope* envelope)
    : MControl(parent, id), presetManager(&graph) {
  SetAxes(xAxis, yAxis, envelope);
  graphEditor = AddGraphEditor(*this, "Graph", xAxis, yAxis);
  graphEditor->SetControlType(MControlType::NoBackground);
  SetEnvelope(envelope);
  graph.OnChange.AddHandler(&changed, &NotifyEvent::Relay);
  AddGraph(*this, *graphEditor, graph);
  presetManager.SetView(this);
  presetManager.CreatePresetButtons(this, true, false);
}

MEnvelopeEditorControl::~MEnvelopeEditorControl() {
  // The graph editor refers to the member graph and axes: it goes while they
  // exist. A parent deleting this control has deleted the children already.
  DeleteChildren(0);
  graphEditor = nullptr;
}

void MEnvelopeEditorControl::SetEnvelope(MEnvelope* envelope) {
  auto* label = static_cast<MControl*>(linkedControl);
  if (envelope != nullptr) {
    {
      MSynchronizationGuard guard(GetWindowLock(), kExclusive);
      graph.SetEnvelope(envelope, false);
    }
    SetEnabled(true);
    if (label != nullptr) label->SetEnabled(true);
    Invalidate();
    return;
  }
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    graph.CreateEnvelope();
  }
  const bool focused = HasFocus();
  SetEnabled(false);
  if (label != nullptr) label->SetEnabled(false);
  if (focused) FocusNextControl();
}

// --- the window ----------------------------------------------------------------------

MEnvelopeEditor::MEnvelopeEditor(const MString& id, const MString& caption, MEnvelope* envelope)
    : MWindow(nullptr, id), target(envelope), presetManager(&graph) {
  InitAsWindow(nullptr, caption, true, {0, 0}, {1, 1});
  flags.savesubcontrolstate = false;
  SetShowHelp(helpFlags | kHelpButton);
  if (envelope != nullptr) CopyEnvelopeContents(saved, *envelope);
  SetAxes(xAxis, yAxis, envelope);
  if (envelope != nullptr) graph.SetEnvelope(envelope, false);
  // Applied first, so that the creator's handlers see the edited envelope.
  graph.OnChange.AddHandler(this, &MEnvelopeEditor::ApplyToTarget);
  graph.OnChange.AddHandler(&changed, &NotifyEvent::Relay);
  graphEditor = AddGraphEditor(*this, "graph", xAxis, yAxis);
  AddGraph(*this, *graphEditor, graph);

  buttons.emplace(this, true);
  // Cancel restores before it closes, so a modal caller finds the envelope
  // as it was.
  buttons->cancelButton->modalValue = MModalValue::None;
  buttons->cancelButton->onClick.AddHandler(this, &MEnvelopeEditor::OnCancel);

  presetManager.SetView(this);
  presetManager.CreatePresetButtons(this, true, false);
}

MEnvelopeEditor::~MEnvelopeEditor() {
  if (graphEditor != nullptr) {
    graphEditor->graphs.Clear();
    graphEditor->xRenderer = nullptr;
    graphEditor->yRenderer = nullptr;
  }
}

void MEnvelopeEditor::ApplyToTarget(MOnNotifyParams&) {
  MEnvelope* working = graph.GetEnvelope();
  if (target == nullptr || working == nullptr || working == target) return;
  CopyEnvelopeContents(*target, *working);
}

void MEnvelopeEditor::RestoreSaved() {
  if (target == nullptr) return;
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    MLockGuard lock(graph.GetLock());
    CopyEnvelopeContents(*target, saved);
    DropGesture(graph);
  }
  graphEditor->Invalidate();
  PostNotify();
}

void MEnvelopeEditor::OnCancel(MOnClickParams&) {
  RestoreSaved();
  CloseWithResult(uint32_t(MModalValue::Cancel));
}
