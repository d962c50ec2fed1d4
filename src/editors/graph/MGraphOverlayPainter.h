#pragma once
// The child control of a graph editor that paints one MGraph::kOwnOverlay
// graph by itself, so that the graph repaints (from any thread, through the
// painter's own invalidator) without the axes and the other graphs. It lies
// over the editor's overlay rectangle, has no background and lets the
// mouse through: cursor and input stay the editor's.
//
// The editor makes it in AddGraph and places it in every layout; it goes
// with the editor's child controls. The graph only holds it through its
// MGraph::MOverlayPainter pointer, which the editor clears when it goes.
//
// Threads: GUI thread, except InvalidateOverlay.

#include "controls/core/MControl.h"
#include "foundation/threads/MControlInvalidator.h"
#include "shapes/editor/MGraph.h"

class MGraphEditor;

class MGraphOverlayPainter : public MControl, public MGraph::MOverlayPainter {
 public:
  MGraphOverlayPainter(MGraphEditor& editor, const MString& id, MGraph& graph);
  ~MGraphOverlayPainter() override;

  void InvalidateOverlay() override { invalidator.InvalidateAll(); }
  // The graph through a view of the drawer that maps the editor's
  // coordinates onto the painter.
  void DrawContent(MDrawer& drawer) override;

  MGraph& graph;
  MGraphEditor& editor;
  MControlInvalidator invalidator{this};
};
