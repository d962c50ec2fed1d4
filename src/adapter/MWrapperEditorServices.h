#pragma once
// What the automation wrappers need of the editors: the parameter panel's
// control refresh and re-layout, the refresh, views and change events of the
// shape editors, and repaints. The window layer installs an implementation;
// while none is installed (no window system) every editor is treated as
// closed, so the wrappers only change their objects and notify the effect.
// An editor reaches the wrappers, and comes back here, as the object it is;
// what it is beyond that is the implementation's business.
//
// Threads: GUI thread only, except Installed(), which any thread may read.

#include "foundation/threads/MEvent.h"

#include <cstdint>

class MWrapperEditorServices {
 public:
  // The view of a signal-generator editor that a wrapper re-lays out after
  // a refresh.
  enum View : int32_t { GeneratorView = 0, StepSequencerView = 1, HarmonicsView = 2 };
  // The change events of the shape editors that the wrappers listen to.
  enum EditorEvent : int32_t {
    EditorChanged = 0,              // any setting of the editor (generator, ADSR, envelope graph)
    TransformationsChanged = 1,     // all four transformation values
    PhaseChanged = 2,               // the transformation "Phase" alone
    HarmonicsGeneratorChanged = 3,  // the harmonics generator's settings
  };
  // Per-item events: the item is a step or a harmonic number.
  enum ItemEvent : int32_t {
    StepValueChanged = 0,
    StepTypeChanged = 1,
    ShapeHarmonicLevelChanged = 2,
    ShapeHarmonicPhaseChanged = 3,
    HarmonicLevelChanged = 4,
    HarmonicPhaseChanged = 5,
  };
  using NotifyEvent = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;
  using ItemEventType = MEvent<MOnItemParams<int32_t>, MHandlerNoAdditionals>;

  virtual ~MWrapperEditorServices() = default;

  // Refreshes the panel's controls bound to the parameter index.
  virtual void UpdateParameterControl(MObject* panel, int32_t index) = 0;
  // Re-lays out the panel (a switched group shows or hides its controls).
  virtual void UpdatePanel(MObject* panel) = 0;
  // The editor's Refresh, then, when the editor has that view, its re-layout.
  virtual void RefreshEditor(MObject* editor) = 0;
  virtual void UpdateEditorView(MObject* editor, View view) = 0;
  // Marks the control's whole area for repainting.
  virtual void InvalidateWholeControl(MObject* control) = 0;
  // The editor's events; null when it has none of that kind.
  virtual NotifyEvent* GetEditorEvent(MObject* editor, EditorEvent kind) = 0;
  virtual ItemEventType* GetItemEvent(MObject* editor, ItemEvent kind) = 0;
  // The change event of an envelope graph object (not a control), handed
  // over as its MEnvelopePresetBase.
  virtual NotifyEvent* GetEnvelopeGraphEvent(void* graph) = 0;
  // The synchronous change callbacks of an envelope graph: the graph
  // control's (envelope wrappers) or the graph object's.
  virtual void NotifyEnvelopeGraphChanged(void* graph) = 0;

  // The installed services; null while there is no window system.
  static MWrapperEditorServices*& Installed() {
    static MWrapperEditorServices* services = nullptr;
    return services;
  }
};
