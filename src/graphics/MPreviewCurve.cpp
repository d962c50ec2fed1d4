/*
 * Joins one sample per column into a polyline, scaling values linearly to rows.
 */
#include "graphics/MPreviewCurve.h"

#include "graphics/MDrawer.h"

int32_t PreviewCurveWidth(const MDrawer& drawer) { return drawer.GetWidth() - 2; }

int32_t PreviewCurveHeight(const MDrawer& drawer) { return drawer.GetHeight() - 2; }

void DrawPreviewCurve(MDrawer& drawer, const double* values, double minY, double maxY, MColorOp op) {
  const int32_t w = PreviewCurveWidth(drawer), h = PreviewCurveHeight(drawer);
  if (w <= 0 || h <= 0 || values == nullptr) return;
  const MColor color = drawer.GetColor(static_cast<MStdColor>(1));
  // With h 100 and a range of 0 to 1, the value 0.25 lands on row 75. maxY must differ from minY.
  const double scale = h / (maxY - minY);
  drawer.MoveToF({1.0, h - (values[0] - minY) * scale});
  for (int32_t i = 0; i < w; ++i) drawer.LineToF({i + 1.0, h - (values[i] - minY) * scale}, color, op);
}
