#pragma once
// A passive control showing axis labels (a dB or frequency scale beside a
// meter or a graph) that an axis renderer draws; the control decides only
// where and in which direction.
//
// Threads: GUI thread.

#include "controls/core/MControl.h"

#include <cstdint>

class MDrawer;
struct MRect;

// What the axis drawing is handed: the smallest gap in pixels between two
// labels, tick lines, the edge they start from (a horizontal axis: false
// the bottom, true the top) and their length.
struct MAxisRenderOptions {
  int32_t gap = 10;
  bool ticks = true;
  bool mirrored = false;
  int32_t tickLength = 2;
};

// The labels of a scale drawn along a rectangle; the scales themselves are
// made by the graph code.
class MAxisRenderer {
 public:
  virtual ~MAxisRenderer() = default;
  // Direction 1 horizontal, 2 vertical.
  virtual void DrawAxis(MDrawer& drawer, const MRect& rect, int32_t direction, const MAxisRenderOptions& options) = 0;
};

class MStaticAxis : public MControl {
 public:
  // The renderer is not owned; null draws no axis.
  MStaticAxis(MControl* parent, const MString& id, MAxisRenderer* renderer);

  // Horizontal when the client rectangle is wider than high.
  void DrawContent(MDrawer& drawer) override;

  MAxisRenderer* renderer;
  MAxisRenderOptions options;
};
