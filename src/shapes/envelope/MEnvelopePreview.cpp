/*
 * Samples the envelope across the preview's width with a temporary computer and hands the values
 * and the Y range to the shared curve drawing.
 */
#include "graphics/MPreviewCurve.h"
#include "shapes/envelope/MEnvelope.h"
#include "shapes/envelope/MEnvelopeComputer.h"

#include <vector>

void MEnvelope::DrawPreviewCurve(MDrawer& drawer, MColorOp op) const {
  const int32_t w = PreviewCurveWidth(drawer);
  if (w <= 0 || PreviewCurveHeight(drawer) <= 0) return;
  MEnvelopeComputer computer;
  computer.SetEnvelope(*this);
  std::vector<double> values(static_cast<size_t>(w));
  computer.ComputeBlock(values.data(), MinX, (MaxX - MinX) / w, w);
  ::DrawPreviewCurve(drawer, values.data(), MinY, MaxY, op);
}
