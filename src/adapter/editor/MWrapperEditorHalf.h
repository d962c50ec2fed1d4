#pragma once
// The automation wrappers' editor services (MWrapperEditorServices) over
// the parameter panels: a wrapper's refresh repaints the controls of its
// parameter in the panel and its advanced panel, a group wrapper's re-lays
// out both, and a repaint
// request repaints the whole control. The signal generator editor hands
// out its notify and item events and updates its child windows for the
// views; the ADSR and envelope editors hand out their change event, an
// envelope graph its OnChange. The product's library installs the half
// while its static objects are made.
//
// Threads: InstallWrapperEditor before any host entry (or a test's set-up);
// the services on the GUI thread.

#include "adapter/MWrapperEditorServices.h"

class MWrapperEditorHalf final : public MWrapperEditorServices {
 public:
  void UpdateParameterControl(MObject* panel, int32_t index) override;
  void UpdatePanel(MObject* panel) override;
  // The editor's Refresh.
  void RefreshEditor(MObject* editor) override;
  void UpdateEditorView(MObject* editor, View view) override;
  void InvalidateWholeControl(MObject* control) override;
  NotifyEvent* GetEditorEvent(MObject* editor, EditorEvent kind) override;
  ItemEventType* GetItemEvent(MObject* editor, ItemEvent kind) override;
  NotifyEvent* GetEnvelopeGraphEvent(void* graph) override;
  void NotifyEnvelopeGraphChanged(void* graph) override;
};

// Installs the half once per process; later calls change nothing.
void InstallWrapperEditor();
