/*
 * Supplies the neutral behaviour of a graph, so that a subclass overrides only what it needs, and
 * the passes an editor makes over its graphs. Painting runs backwards and questions run forwards,
 * so within a layer the graph painted last, on top, is asked first.
 */
#include "shapes/editor/MGraph.h"

#include "graphics/MDrawer.h"

#include <cmath>

MGraph::~MGraph() = default;

MColor MGraph::GetDrawColor(MGraphEditorInterface&, MDrawer& drawer) {
  MColor color = ownColor.alpha != 0 ? ownColor : drawer.GetColor(static_cast<MStdColor>(colorNumber));
  const float alpha = static_cast<float>(color.alpha) * opacity;
  // A NaN opacity counts as 0.
  const float clamped = alpha > 255.0f ? 255.0f : (alpha > 0.0f ? alpha : 0.0f);
  const auto truncated = static_cast<uint8_t>(std::trunc(clamped));
  // Even an opacity of 0 leaves alpha 1; 128 at opacity 0.5 gives 64.
  color.alpha = truncated != 0 ? truncated : 1;
  return color;
}

void MGraph::GetRange(double& minX, double& maxX, double& minY, double& maxY) {
  minX = 0.0;
  maxX = 1.0;
  minY = 0.0;
  maxY = 1.0;
}

void MGraph::Draw(MGraphEditorInterface&, MDrawer&) {}

int32_t MGraph::ProcessInput(MGraphEditorInterface&, const MInputEvent&) { return 0; }

int32_t MGraph::GetCursor(MGraphEditorInterface&, int32_t, int32_t, MCursor*&) { return -1; }

void MGraph::GetHelp(MXMLItem&) {}

void MGraph::UpdateTransform(MGraphEditorInterface&) {}

bool MGraph::Store(MXMLItem&) { return false; }

void MGraph::Load(MXMLItem&) {}

void DrawGraphs(std::span<MGraph* const> graphs, MGraphEditorInterface& editor, MDrawer& drawer) {
  // Two full passes, so that a top-layer graph covers the others wherever it stands in the list.
  for (const bool topLayer : {false, true}) {
    for (auto it = graphs.rbegin(); it != graphs.rend(); ++it) {
      MGraph* graph = *it;
      if (graph != nullptr && graph->IsPaintedByEditor() && graph->HasFlags(MGraph::kTopLayer) == topLayer)
        graph->Draw(editor, drawer);
    }
  }
}

int32_t OfferInputToGraphs(std::span<MGraph* const> graphs, MGraphEditorInterface& editor, const MInputEvent& event) {
  // List order alone decides here; kTopLayer gives no precedence.
  for (MGraph* graph : graphs) {
    if (graph == nullptr || !graph->TakesInput()) continue;
    if (const int32_t taken = graph->ProcessInput(editor, event); taken != 0) return taken;
  }
  return 0;
}

int32_t AskGraphsForCursor(std::span<MGraph* const> graphs, MGraphEditorInterface& editor, int32_t x, int32_t y,
                           MCursor*& custom) {
  for (MGraph* graph : graphs) {
    if (graph == nullptr || !graph->TakesInput()) continue;
    // Only -1 means no answer, so a cursor value of 0 ends the search.
    if (const int32_t cursor = graph->GetCursor(editor, x, y, custom); cursor != -1) return cursor;
  }
  return -1;
}
